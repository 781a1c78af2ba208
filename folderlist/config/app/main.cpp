// vantroc: the folder-list configuration program.
#include "FolderTreeModel.h"
#include "FormMain.h"
#include "vantroc/Strings.h"
#include "platform/QtUi.h"
#include "vantroc/MyOneInstance.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("vantroc");
  app.setWindowIcon(FolderTreeModel::Image(2));
  CheckOneInstance();  // a second copy brings the first forward and ends here
  plat::QtUiServices ui;
  plat::SetUi(&ui);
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
