// arvokshots OUTDIR ARCHIVE: renders the archive manager's main window on
// ARCHIVE (explorer and classic styles, the history page, its tool bar panel
// alone), the progress dialog, the About box, the Add dialog with its panel
// (on the demo's Loose folder beside ARCHIVE), the password prompt and Find
// Files with its results into PNG files.
#include "AboutBox.h"
#include "CustAddDlg.h"
#include "FormsTesting.h"
#include "Shots.h"
#include "TDlgCustomize.h"
#include "TDlgDragDrop.h"
#include "TDlgMakeExe.h"
#include "TDlgPassword.h"
#include "TDlgProgress.h"
#include "TDlgSelect.h"
#include "TFrmMainTesting.h"
#include "TIniCombo.h"
#include "app/Paths.h"
#include "platform/QtUi.h"
#include "platform/QtUiTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QTreeView>
#include <cstdio>

using namespace arvok;

// The Tools and Favorites windows (ToolShots.cpp).
bool ToolShots(TFrmMain& w, const QString& dir, const std::string& archive);

bool Save(QWidget& w, const QString& dir, const QString& name) {
  w.show();
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
  const QString path = dir + "/" + name + ".png";
  const bool ok = w.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
  return ok;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: arvokshots OUTDIR ARCHIVE\n");
    return 2;
  }
  const QString dir = argv[1];
  const std::string archive = argv[2];
  plat::QtUiServices ui;
  plat::SetUi(&ui);
  bool ok = true;

  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // no question over the pictures
  ui.SetMainWindow(&w);
  w.resize(780, 500);
  w.show();
  w.ShowSidePane(SideArchiveFolders);
  w.LoadArchive(archive);
  // At the root: folders, files and the encrypted entry; two files selected.
  if (QStandardItem* root = TFrmMainTesting::DirTreeModel(w)->item(0)) w.SelectTreeNode(root);
  w.SelectRows({TFrmMainTesting::Session(w).itemCount - 2, TFrmMainTesting::Session(w).itemCount - 1});
  ok &= Save(w, dir, "arvok-TFrmMain");
  // The tool bar panel of its own .ui file, as it stands in the window.
  if (QWidget* panel = w.findChild<QWidget*>("ToolPanel")) ok &= Save(*panel, dir, "arvok-TFrmMainToolBar");
  else ok = false;

  w.SetClassicStyle(true);
  w.SelectRows({});
  ok &= Save(w, dir, "arvok-classic");
  w.SetClassicStyle(false);

  w.ShowSidePane(SideHistory);
  ok &= Save(w, dir, "arvok-history");

  TDlgProgress& d = *TFrmMainTesting::DlgProgress(w);
  d.SetCounter("(2/3)");
  d.SetFileName("Docs/Reports/Report2.csv");
  d.SetFileBar(100, 40);
  d.SetBatchBar(100, 55);
  d.setWindowTitle("Zip Progress (55%)");
  d.StartAnimation();
  ok &= Save(d, dir, "arvok-TDlgProgress");
  d.StopAnimation();
  d.hide();

  AboutBox about(&w);
  ok &= Save(about, dir, "arvok-about");
  about.hide();

  // Add: the dialog on the loose files, two of them selected, with its panel.
  const QString loose = QString::fromStdString(FolderPart(archive)) + "Loose";
  plat::RegisterDialogHandler("AddDialog", [&](QDialog& d) {
    auto& f = static_cast<QFileDialog&>(d);
    f.setDirectory(loose);
    d.resize(640, 480);
    d.show();
    for (int i = 0; i < 30; ++i) {
      QApplication::processEvents();
      QThread::msleep(20);
    }
    f.selectFile("\"Notes\" \"ReadMe.txt\"");
    if (auto* p = d.findChild<CustAddDlg*>("CustAddDlg")) {
      Widget<QComboBox>(*p, "cb502")->setCurrentIndex(1);
      Widget<QCheckBox>(*p, "chk601")->setChecked(true);
    }
    ok &= Save(d, dir, "arvok-AddDialog");
    return 0;
  });
  w.BtnAddToArchiveClick();
  plat::ClearDialogHandlers();

  TDlgPassword password(&w);
  Widget<QLineEdit>(password, "EdtPassword")->setText("secret");
  ok &= Save(password, dir, "arvok-TDlgPassword");
  password.hide();

  // Find Files: the dialog after Find Now, and the main list's results.
  w.mnuSelectWithWildcardClick();
  TDlgSelect& find = *TFrmMainTesting::DlgSelect(w);
  Widget<arvok::TIniCombo>(find, "EdtWildcard")->setEditText("*.txt");
  find.btnFindClick();
  ok &= Save(find, dir, "arvok-TDlgSelect");
  find.hide();
  ok &= Save(w, dir, "arvok-search-results");
  find.btnCloseClick();

  ok &= ShotOperations(w, dir);
  {
    TDlgCustomize c(&w);
    c.SetChoices(FillCustomize(w.CurrentCustomizeState(), false));
    Widget<arvok::TIniCombo>(c, "cbViewerName")->setEditText("/usr/bin/less");
    Widget<QLineEdit>(c, "cbScanProgram")->setText("/usr/bin/clamscan");
    Widget<QLineEdit>(c, "edtScanParams")->setText("-r %d --log=%f");
    const char* pages[] = {"arvok-TDlgCustomize", "arvok-TDlgCustomize-System", "arvok-TDlgCustomize-Applications"};
    for (int p = 0; p < 3; ++p) {
      c.ShowPage(CustomizePage(p));
      ok &= Save(c, dir, pages[p]);
    }
    c.hide();
  }
  {
    TDlgMakeExe m(&w);
    m.SetZipFilename(TFrmMainTesting::ZipArchiver(w).ZipFilename());
    const std::pair<int, const char*> pages[] = {{SfxIntro, "arvok-TDlgMakeExe"},
                                                 {SfxOptions, "arvok-TDlgMakeExe-Options"},
                                                 {SfxSummary, "arvok-TDlgMakeExe-Summary"},
                                                 {SfxFinished, "arvok-TDlgMakeExe-Finished"}};
    Widget<QLineEdit>(m, "edtCommand")->setText("readme.txt");
    for (const auto& [page, name] : pages) {
      if (page == SfxSummary) m.BuildSummary();
      m.Machine.SetPage(page);
      m.ShowMachinePage();
      ok &= Save(m, dir, name);
    }
    m.hide();
  }
  {
    TDlgDragDrop g(&w);
    const std::string folder = FolderPart(archive);
    g.SetFiles({folder + "Budget 2024.xlsx", folder + "notes.txt", folder + "Photos", folder + "report.pdf"});
    w.InitDropDialog(g);
    g.SetTargetQuietly(archive);
    ok &= Save(g, dir, "arvok-TDlgDragDrop");
    g.hide();
  }
  w.ShowSidePane(SideArchiveFolders);
  ok &= ToolShots(w, dir, archive);
  w.close();
  return ok ? 0 : 1;
}
