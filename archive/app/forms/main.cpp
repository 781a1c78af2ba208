// The archive manager. Before any window exists it decides whether a
// running main window takes over the archive named on the command line.
#include "TFrmMain.h"
#include "app/Desktop.h"
#include "app/NumberText.h"
#include "app/StartupRules.h"
#include "app/VerbRules.h"
#include "platform/QtUi.h"
#include "platform/Registry.h"
#include "platform/SimulatedDrive.h"

#include <QApplication>
#include <QLocale>
#include <QMetaObject>
#include <QMimeDatabase>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string text = arvok::CommandLineText(args);
  // The running window has a current folder of its own: a relative name is
  // handed over as this start means it.
  if (!text.empty() && text[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) text = std::string(cwd) + "/" + text;
  }

  // A verb without its argument fails in its own run (a box says so); a
  // start from a terminal reads it there too.
  if (args.size() == 1 && arvok::IsVerbSwitch(args[0]) && args[0] != "-s")
    std::fprintf(stderr, "arvok: %s\n", arvok::LoneVerbText(args[0]).c_str());

  // One argument and reuse on: hand over to a running window of ours, the
  // most recently activated first.
  if (arvok::MayHandOver(args) && arvok::ReadReuseWindows()) {
    for (const std::string& sock : arvok::PeerSockets()) {
      arvok::PeerConnection probe;
      bool dead = false;
      if (!probe.Connect(sock, &dead)) {
        if (dead) ::unlink(sock.c_str());
        continue;
      }
      auto id = probe.Identify();
      if (!id || *id != arvok::kIdentityValue) continue;
      std::string why;
      const int rc = arvok::HandOverCommandLine(sock, text, args.size(), &why);
      if (rc == 0) return 0;
      if (rc == 1) {
        std::fprintf(stderr, "arvok: %s\n", why.c_str());
        return 1;
      }
    }
  }

  // A test that drives this program may put a simulated removable drive
  // in place of the machine's drives.
  std::unique_ptr<plat::SimulatedDrive> simulatedDrive;
  try {
    simulatedDrive = plat::SimulatedDriveFromEnvironment();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "arvok: %s\n", e.what());
    return 2;
  }
  if (simulatedDrive) plat::SetVolumes(simulatedDrive.get());

  QApplication app(argc, argv);
  QApplication::setApplicationName("Arvok");
  QApplication::setOrganizationName("Kestro");
  plat::QtUiServices ui;
  plat::SetUi(&ui);
  const QLocale locale;
  arvok::SetNumberFormat({plat::S(locale.groupSeparator()), plat::S(locale.decimalPoint())});
  arvok::SetAssociationHooks({[](const std::string& name) {
                                static QMimeDatabase db;
                                QMimeType t = db.mimeTypeForFile(plat::Q(name), QMimeDatabase::MatchExtension);
                                return t.isDefault() ? std::string() : plat::S(t.name());
                              },
                              {}});

  // A settings store that cannot be used is named once, with its cause;
  // the archives are still the user's to work on, with the default
  // settings, and the file is left as it is.
  if (const std::optional<std::string> problem = plat::reg::StoreProblem()) {
    std::fprintf(stderr, "arvok: %s\n", problem->c_str());
    if (arvok::CommandLineStepOf(args) != arvok::CommandLineStep::RunVerb)
      plat::Ui().MessageBox("The settings cannot be read or saved: " + *problem +
                                ".\n\nArvok works with its default settings and keeps no changes to them.",
                            "Arvok", plat::MsgButtons::OK, plat::MsgIcon::Exclamation, 1);
  }
  arvok::TFrmMain w(args);
  ui.SetMainWindow(&w);
  // A verb runs hidden and ends the run with a queued exit.
  if (const std::optional<int> code = w.CommandLineStep())
    QMetaObject::invokeMethod(
        &app, [c = *code] { QCoreApplication::exit(c); }, Qt::QueuedConnection);
  return app.exec();
}
