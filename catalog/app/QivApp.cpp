#include "QivApp.h"

#include "frmGauge.h"
#include "frmQIVMain.h"
#include "platform/QtUi.h"
#include "platform/SingleInstance.h"
#include "qivlib/Desktop.h"

#include <QApplication>

namespace qiv {

bool AppNeighbours::Has(const std::string&) const {
  // The setup, maintenance, search and report windows join here as they land.
  return false;
}

int Main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("qiv");
  qivlib::FixRegistry();

  // A running copy is brought forward and this copy ends before it reads
  // or writes anything.
  plat::SingleInstance instance("qiv");
  if (!instance.TryBecomePrimary()) {
    instance.SendToPrimary("raise", 2000);
    return 0;
  }

  plat::QtUiServices ui;
  plat::SetUi(&ui);
  CatalogState st;
  const auto progressBox = InstallProgressBox(st.Progress);
  st.IniFileName = "QIV.INI";
  StartupState ss;
  AppNeighbours neighbours;
  frmQIVMain main(st, ss, neighbours);
  ui.SetMainWindow(&main);
  QObject::connect(&instance, &plat::SingleInstance::messageReceived, &main,
                   [&main](const QByteArray&) { main.ComeForward(); });
  if (!main.Form_Load()) {
    plat::SetUi(nullptr);
    return 0;
  }
  main.show();
  const int rc = app.exec();
  plat::SetUi(nullptr);
  return rc;
}

}  // namespace qiv
