#include "QivApp.h"

#include "Db3ExportDialog.h"
#include "ReportFormatForms.h"
#include "ReportForms.h"
#include "forms/Prompts.h"

#include "frmGauge.h"
#include "frmQIVMain.h"
#include "platform/QtUi.h"
#include "platform/SingleInstance.h"
#include "qivlib/Desktop.h"

#include <QApplication>
#include <QLineEdit>
#include <set>

namespace qiv {

bool AppNeighbours::Has(const std::string& name) const {
  static const std::set<std::string> kOffered = {
      "frmCatMaint",   "frmOpen",        "frmSrcDest",     "frmConfigCpy",     "PrepareExport",   "frmCatSetup",
      "frmSearch",     "frmCriteria",    "frmListRange",   "frmListAlpha",     "frmGlobalSearch",
      "frmReportDest", "frmRTitle",      "frmPrintReport", "frmSortSetup",     "frmSearchReplace",
      "Db3ExportDialog", "frmRptMaintenance", "frmMemo",  "frmEditMacro",   "frmPicSound",    "frmPicture"};
  return kOffered.count(name) > 0;
}

namespace {
template <class Form>
void ShowForm(ReportContext ctx, QWidget* owner) {
  Form f(ctx, owner);
  plat::ShowModal(f);
}
}  // namespace

void AppNeighbours::frmSearch() { ShowForm<qiv::frmSearch>({st_, &ss_, main_}, window_); }
void AppNeighbours::frmCriteria() { ShowForm<qiv::frmCriteria>({st_, &ss_, main_}, window_); }
void AppNeighbours::frmListRange() { ShowForm<qiv::frmListRange>({st_, &ss_, main_}, window_); }
void AppNeighbours::frmGlobalSearch() { ShowForm<qiv::frmGlobalSearch>({st_, &ss_, main_}, window_); }
void AppNeighbours::frmReportDest() { ShowForm<qiv::frmReportDest>({st_, &ss_, main_}, window_); }
void AppNeighbours::frmSortSetup() { ShowForm<qiv::frmSortSetup>({st_, &ss_, main_}, window_); }
void AppNeighbours::frmSearchReplace() { ShowForm<qiv::frmSearchReplace>({st_, &ss_, main_}, window_); }

void AppNeighbours::frmRptMaintenance() { ShowForm<qiv::frmRptMaintenance>({st_, &ss_, main_}, window_); }

void AppNeighbours::frmListAlpha() {
  // Without a keyed line the load has said so and cancelled: not shown.
  qiv::frmListAlpha f({st_, &ss_, main_}, window_);
  if (f.Loaded()) plat::ShowModal(f);
}

NeighbourServices::ReportTitle AppNeighbours::frmRTitle() {
  qiv::frmRTitle f({st_, &ss_, main_}, window_);
  plat::ShowModal(f);
  return {f.Tag, plat::ToAnsi(f.txtRptTitle->text())};
}

int AppNeighbours::frmPrintReport() {
  qiv::frmPrintReport f({st_, &ss_, main_}, window_);
  plat::ShowModal(f);
  return f.Tag;
}

std::string AppNeighbours::Db3ExportDialog() {
  std::string name;
  qiv::Db3ExportDialog(st_, name, window_);
  return name;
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
  AppNeighbours neighbours(st, ss);
  frmQIVMain main(st, ss, neighbours);
  neighbours.SetMain(&main, &main);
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
