// vantroc: the folder-list configuration program.
#include "FolderTreeModel.h"
#include "FormMain.h"
#include "vantroc/Strings.h"
#include "platform/QtUi.h"
#include "platform/Registry.h"
#include "vantroc/MyOneInstance.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("vantroc");
  app.setWindowIcon(FolderTreeModel::Image(2));
  CheckOneInstance();  // a second copy brings the first forward and ends here
  plat::QtUiServices ui;
  plat::SetUi(&ui);
  // A store that cannot be read would show an empty list as if it were the
  // user's, and a save would fail or go over another program's file: the
  // user is told which file and why, and the program ends, the file as it
  // was.
  if (const auto problem = plat::reg::StoreProblem()) {
    plat::Ui().MessageBox(vantroc::Fmt(vantroc::Strings::StoreUnusable, *problem), vantroc::Strings::Error,
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
    plat::SetUi(nullptr);
    return 1;
  }
  int rc = 0;
  {
    TfrmMain form;
    ui.SetMainWindow(&form);
    form.show();
    rc = app.exec();
    ui.SetMainWindow(nullptr);
  }
  plat::SetUi(nullptr);
  return rc;
}
