/*
 * Sets up the catalog manager and starts it. AppNeighbours fills each NeighbourServices slot with
 * a lambda that either forwards to SetupForms or builds a form on the stack, shows it over the
 * main window and returns its answer. Main starts Qt, lets only one copy run, installs the Qt UI
 * services and the locale's separators, then makes the catalog state, the neighbours and the main
 * window in that order. The main window takes the neighbours when it is built, and the neighbours
 * need the main window for their dialogs, so SetMain closes that loop before Form_Load.
 */
#include "QivApp.h"

#include "Db3ExportDialog.h"
#include "frmCriteria.h"
#include "frmGlobalSearch.h"
#include "frmListAlpha.h"
#include "frmListRange.h"
#include "frmPrintReport.h"
#include "frmRTitle.h"
#include "frmReportDest.h"
#include "frmRptMaintenance.h"
#include "frmRptSetup.h"
#include "frmSearch.h"
#include "frmSearchReplace.h"
#include "frmSortSetup.h"
#include "frmQView.h"
#include "forms/Prompts.h"

#include "frmGauge.h"
#include "frmQIVMain.h"
#include "platform/QtUi.h"
#include "platform/SingleInstance.h"
#include "qivlib/Desktop.h"

#include <QApplication>
#include <QLocale>
#include <QLineEdit>

namespace qiv {

template <class Form>
bool AppNeighbours::Show() {
  // The form gets the catalog state, the startup state and the main window's services, with
  // window_ as its owner. Before SetMain both of these are nullptr.
  Form f({st_, &ss_, main_}, window_);
  plat::ShowModal(f);
  return f.WasAccepted();
}

AppNeighbours::AppNeighbours(CatalogState& st, StartupState& ss) : setup_(st, ss), st_(st), ss_(ss) {
  // Catalog setup and maintenance.
  frmCatMaint = [this] { setup_.ShowCatMaint(); };
  frmOpen = [this] { setup_.ShowOpen(); };
  frmSrcDest = [this] { return setup_.ShowSrcDest(); };
  frmConfigCpy = [this] { return setup_.ShowConfigCpy(); };
  PrepareExport = [this] { return setup_.DoPrepareExport(); };
  ExportEntries = [this] { setup_.DoExportEntries(); };
  frmCatSetup = [this] { setup_.ShowCatSetup(); };
  frmMemo = [this] { return setup_.ShowMemo(); };
  frmEditMacro = [this] { setup_.ShowEditMacro(); };
  frmPicSound = [this] { return setup_.ShowPicSound(); };
  frmPicture = [this] { setup_.ShowPicture(); };

  // Search, lists and reports.
  frmSearch = [this] { return Show<qiv::frmSearch>(); };
  frmCriteria = [this] { Show<qiv::frmCriteria>(); };
  frmListRange = [this] { return Show<qiv::frmListRange>(); };
  frmGlobalSearch = [this] { return Show<qiv::frmGlobalSearch>(); };
  frmReportDest = [this] { Show<qiv::frmReportDest>(); };
  frmSortSetup = [this] { return Show<qiv::frmSortSetup>(); };
  frmSearchReplace = [this] { return Show<qiv::frmSearchReplace>(); };
  frmRptMaintenance = [this] { Show<qiv::frmRptMaintenance>(); };
  frmListAlpha = [this] {
    // Without a keyed line the load has said so and cancelled: not shown.
    qiv::frmListAlpha f({st_, &ss_, main_}, window_);
    if (!f.Loaded()) return false;
    plat::ShowModal(f);
    return f.WasAccepted();
  };
  // A cancelled title gives nullopt; otherwise the form's tag and title are copied into a
  // ReportTitle.
  frmRTitle = [this]() -> std::optional<ReportTitle> {
    qiv::frmRTitle f({st_, &ss_, main_}, window_);
    const auto answer = f.AskTitle();
    if (!answer) return std::nullopt;
    return ReportTitle{answer->tag, answer->title};
  };
  frmPrintReport = [this] {
    qiv::frmPrintReport f({st_, &ss_, main_}, window_);
    return f.AskChoice();
  };

  // The quick view, the print module and the printer.
  frmQView = [this] {
    // The quick view is given the neighbours themselves, so it can ask for other forms.
    qiv::frmQView f(st_, ss_, this, main_, window_);
    plat::ShowModal(f);
  };
  // Every lambda captures this. The class forbids copying, so no copy can keep lambdas that point
  // at the original object.
  PrintEntry = [this](float entryNo, const EntryRecord& entry) { return print_.PrintEntry(entryNo, entry); };
  Printer = [this]() -> PrinterPort* { return &printer_; };
  PrinterSetup = [this] { printer_.Setup(); };
  ApplyPrinterFont = [this] { qiv::ApplyPrinterFont(ss_, printer_); };
  // The dBase III export.
  Db3ExportDialog = [this] {
    std::string name;
    qiv::Db3ExportDialog(st_, name, window_);
    return name;
  };
  Db3Exchange = [this]() -> Db3Export* { return &db3_; };
  // SearchOutputFor stays empty: the main window's own outputs serve.
}

int Main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("qiv");
  qivlib::FixRegistry();

  // A running copy is brought forward and this copy ends before it reads
  // or writes anything.
  plat::SingleInstance instance("qiv");
  if (!instance.TryBecomePrimary()) {
    // A later copy asks the running one to come forward and ends with 0, whether or not the
    // message got through.
    instance.SendToPrimary("raise", 2000);
    return 0;
  }

  plat::QtUiServices ui;
  plat::SetUi(&ui);
  {
    const QLocale locale;
    const QString group = locale.groupSeparator(), decimal = locale.decimalPoint();
    // A separator is used only if it is a single ASCII character. A non-breaking space (U+00A0) as
    // the group separator falls back to ' ', and a decimal point that is not plain ASCII falls
    // back to '.'.
    const auto ascii = [](const QString& s, char fallback) {
      return s.size() == 1 && s[0].unicode() < 0x80 ? char(s[0].unicode()) : fallback;
    };
    SetStandardSeparators(ascii(group, ' '), ascii(decimal, '.'));
  }
  CatalogState st;
  // Held for the whole of Main, so progress stays shown through st.Progress.
  const auto progressBox = InstallProgressBox(st.Progress);
  st.Paths.IniFileName = "QIV.INI";
  StartupState ss;
  AppNeighbours neighbours(st, ss);
  frmQIVMain main(st, ss, neighbours);
  neighbours.SetMain(&main, &main);
  ui.SetMainWindow(&main);
  // Each message from a later copy brings the window forward. The message's content is ignored.
  QObject::connect(&instance, &plat::SingleInstance::messageReceived, &main,
                   [&main](const QByteArray&) { main.ComeForward(); });
  // If loading fails, the UI services are reset and the program ends with 0, without showing the
  // window.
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
