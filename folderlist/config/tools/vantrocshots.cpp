// vantrocshots OUTDIR: renders the configuration program's windows into PNG
// files: the main window on the store SUITE_REGISTRY names, the options
// dialog, the About box and the folder dialog (over HOME).
#include "vantroc/BrowseFolder.h"
#include "FormAbout.h"
#include "FormMain.h"
#include "FormOptions.h"
#include "vantroc/Strings.h"
#include "platform/QtFolderDialog.h"
#include "platform/QtUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs the event loop for ms milliseconds, in slices of at most 20 ms, so that layout and paint
// events are handled before a grab.
void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Shows w, lets it settle, grabs it into DIR/NAME.png and hides it again; prints "wrote" or
// "FAILED" with the path and returns whether the save worked.
bool Save(QWidget& w, const QString& dir, const QString& name, int settleMs = 200) {
  w.show();
  Settle(settleMs);
  const QString path = dir + "/" + name + ".png";
  const bool ok = w.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
  w.hide();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("vantroc");
  if (argc < 2) {
    std::fprintf(stderr, "usage: vantrocshots OUTDIR\n");
    return 2;
  }
  const QString dir = argv[1];
  plat::QtUiServices ui;
  // The windows below reach message boxes and similar services through these installed UI
  // services.
  plat::SetUi(&ui);
  bool ok = true;
  {
    TfrmMain main;
    ui.SetMainWindow(&main);
    main.resize(380, 420);
    // Expands the groups so the shot shows their folders, then selects row 0.
    main.pmnuTreeExpandGroupsClick();
    auto* tree = main.findChild<QTreeView*>("Tree");
    tree->setCurrentIndex(tree->model()->index(0, 0));
    main.findChild<QLabel*>("lblHelp")->setText(plat::Q(vantroc::Strings::TreeHint));
    ok &= Save(main, dir, "vantroc-main");

    // The options dialog opens on the main window's current options.
    TfrmOptions options(main.Rules().options);
    ok &= Save(options, dir, "vantroc-options");

    TfrmAbout about;
    ok &= Save(about, dir, "vantroc-about");

    const char* home = std::getenv("HOME");
    plat::FolderDialogRequest req;
    req.title = "Select a directory you want to add to the group \"Work\":";
    // Without HOME the dialog's tree starts at /; the start folder is the Projects/Reports folder
    // that vantroc-demo-store makes below its FOLDER.
    req.root = home ? home : "/";
    req.start = req.root + "/Projects/Reports";
    req.extra = plat::FolderDialogExtra::CheckBox;
    req.extraCaption = "Include &Subfolders";
    // Each selection change puts a shortened form of the path into the dialog's status text.
    req.onSelectionChanged = [](plat::FolderDialogHost& h, const std::string& p) {
      h.SetStatusText(vantroc::ShortenPath(p, '/', "...", 35));
    };
    plat::QtFolderDialog folder(req, &main);
    folder.Open();
    // The folder dialog gets 800 ms to settle instead of the 200 ms default the other windows use.
    ok &= Save(folder, dir, "vantroc-folder-dialog", 800);
    ui.SetMainWindow(nullptr);
  }
  plat::SetUi(nullptr);
  // Exit code 1 if any one of the four grabs failed to save.
  return ok ? 0 : 1;
}
