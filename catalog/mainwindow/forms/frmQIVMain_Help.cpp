// The Help menu.
#include "frmQIVMain.h"

#include "frmAbout.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "qivlib/Desktop.h"
#include "storage/FileProc.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdlib>

namespace qiv {

std::string frmQIVMain::DataDir() {
  if (const char* d = std::getenv("QIV_DATA_DIR"); d && *d) return d;
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/qiv").toStdString();
}

namespace {
// Both help pages are web pages the desktop opens; when nothing opens
// one, the program says so.
void OpenHelpPage(const std::string& page) {
  const int16_t rc = qivlib::CallShellExecute(page);
  if (rc > 32) return;
  plat::Ui().Message("Could not open QIV Web Page. Err = " + std::to_string(rc), kProgramTitle);
}
}  // namespace

void frmQIVMain::mnuHContents_Click() { OpenHelpPage(DataDir() + "/" + kHelpContents); }

void frmQIVMain::mnuHWebSite_Click() { OpenHelpPage(DataDir() + "/" + ManualAddress); }

void frmQIVMain::mnuHAbout_Click() {
  frmAbout about(this);
  plat::ShowModal(about);
}

}  // namespace qiv
