// qivback FOLDER/NAME: copies the catalog NAME of FOLDER (its four files
// that exist and the index files of its keyed lines) into a new dated
// folder backup/NAME-YYYYMMDD-HHMMSS under the working folder, then tells
// the user where in one message box. Exit 0 when the copy is complete.
#include "setup/CatalogOps.h"

#include "platform/QtUi.h"

#include <QApplication>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("qivback");
  // Without a screen (the offscreen platform) the message goes to the console.
  plat::QtUiServices ui;
  plat::ConsoleUi console;
  if (QApplication::platformName() == "offscreen") plat::SetUi(&console);
  else plat::SetUi(&ui);
  qiv::BackupResult r;
  if (argc != 2) {
    r.message = "Usage: qivback FOLDER/NAME";
  } else {
    char cwd[4096];
    const std::string work = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
    r = qiv::BackupCatalog(argv[1], work, std::time(nullptr));
  }
  plat::Ui().Message(r.message, "QIV Backup", r.ok ? plat::MsgIcon::Information : plat::MsgIcon::Exclamation);
  plat::SetUi(nullptr);
  return r.ok ? 0 : 1;
}
