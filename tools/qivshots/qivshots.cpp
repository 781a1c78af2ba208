// qivshots OUTDIR: renders the catalog manager's forms into PNG files. The
// main window is shown on the program folder QIV_PROGRAM_DIR names (its
// third entry, which the demo gives a picture), when it is set.
#include "Db3ExportDialog.h"
#include "QivApp.h"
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
#include "storage/AuxFiles.h"
#include "frmAbout.h"
#include "frmBldIndex.h"
#include "frmEnd.h"
#include "frmEnterName.h"
#include "frmEnterNumber.h"
#include "frmGauge.h"
#include "frmQIVMain.h"
#include "frmStart.h"
#include "QtPrinterPort.h"
#include "frmQView.h"
#include "reports/PrintModule.h"
#include "storage/AuxFiles.h"
#include "frmOpen.h"
#include "frmOpenCat.h"
#include "frmSrcDest.h"
#include "frmConfigCpy.h"
#include "frmConfigExport.h"
#include "frmMessage.h"
#include "SetupForms.h"
#include "frmCatMaint.h"
#include "frmCatSetup.h"
#include "frmEditFormula.h"
#include "frmEditMacro.h"
#include "frmMemo.h"
#include "frmPicSound.h"
#include "frmPicture.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "platform/QtUi.h"
#include "platform/QtUiTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

using namespace qiv;

// Any box is a fault of the demo or of the tool: no one is there to answer
// it, so it is reported and refused instead of waiting for a click.
class ShotUi : public plat::QtUiServices {
public:
  // Report sets this on any box or input box, so main returns 1 even when every PNG was written.
  bool unexpected = false;
  // Gives the most cautious answer the button set allows (OK, Abort, No, otherwise Cancel), so any
  // question the demo asks is declined instead of confirmed.
  plat::MsgResult MessageBox(const std::string& text, const std::string& title, plat::MsgButtons buttons, plat::MsgIcon,
                             int) override {
    Report("box", title, text);
    switch (buttons) {
      case plat::MsgButtons::OK:
      case plat::MsgButtons::OKHelp: return plat::MsgResult::OK;
      case plat::MsgButtons::AbortRetryIgnore: return plat::MsgResult::Abort;
      case plat::MsgButtons::YesNo: return plat::MsgResult::No;
      default: return plat::MsgResult::Cancel;
    }
  }
  // No text comes back, just as from a prompt the user cancelled; the prompt is still reported as
  // unexpected.
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string&) override {
    Report("input box", title, prompt);
    return std::nullopt;
  }

private:
  // Both box kinds end here: the flag marks the run as failed and stderr names the box, its title
  // and its text.
  void Report(const char* what, const std::string& title, const std::string& text) {
    unexpected = true;
    std::fprintf(stderr, "qivshots: unexpected %s \"%s\": %s\n", what, title.c_str(), text.c_str());
  }
};

// Shows the widget and processes events so it is laid out and painted before grab(), writes
// DIR/NAME.png, prints wrote or FAILED, then hides it so the next form is not drawn over it;
// callers AND the result into their ok.
static bool Save(QWidget& w, const QString& dir, const QString& name) {
  w.show();
  QApplication::processEvents();
  const QString path = dir + "/" + name + ".png";
  const bool ok = w.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
  w.hide();
  return ok;
}

// The report maintenance list and the designer on a card layout: title and
// author on the first row, the entry number and the year below.
static bool SaveReportFormatForms(CatalogState& st, StartupState& ss, frmQIVMain& main, const QString& dir) {
  bool ok = true;
  ReportContext ctx{st, &ss, &main};
  ReportColumns card{};
  ReportColumn options;
  // Starts from the catalog's default columns and options; the lines below only change lines per
  // entry and the positions of five columns.
  DefaultReportFormat(st.Catalog, card, options);
  // Each column gets three lines per entry, so rows 1 to 3 set below fall inside one entry.
  for (ReportColumn& c : card) c.LinesPerEntry = 3;
  // Columns 0, 1, 21, 3 and 4 are placed by index: two on row 1 at columns 1 and 33, two on row 2,
  // one on row 3.
  card[0].Row = 1, card[0].Column = 1;
  card[1].Row = 1, card[1].Column = 33;
  card[21].Row = 2, card[21].Column = 1;
  card[3].Row = 2, card[3].Column = 9;
  card[4].Row = 3, card[4].Column = 9;
  // The current report name is restored at the end, so the dialogs shot after this see the same
  // setting as before.
  const std::string saved = st.Catalog.CurrentSettings.CurrentReportName;
  // All three formats are written with the same layout so the maintenance list has several names;
  // a fresh copy is passed each time because WriteReportFormat takes a non-const reference.
  for (const char* name : {"CARD", "LIST", "SHELF"}) {
    ReportColumns c = card;
    WriteReportFormat(st.Paths, name, c, options);
  }
  st.Catalog.CurrentSettings.ChangeReport("LIST");
  {
    frmRptMaintenance f(ctx, &main);
    ok &= Save(f, dir, "qiv-frmRptMaintenance");
  }
  // The setup form edits the work report, so it is set to the card layout rather than whatever
  // LIST holds.
  st.Report.WorkReport = card;
  st.Report.WorkReportOptions = options;
  {
    frmRptSetup f(ctx, &main);
    f.setWindowTitle("Edit Report Format   (CARD)");
    f.lblField_MouseDown(1);
    ok &= Save(f, dir, "qiv-frmRptSetup");
  }
  st.Catalog.CurrentSettings.ChangeReport(saved);
  return ok;
}

// The search, list and report dialogs on the open demo catalog.
static bool SaveReportDialogs(CatalogState& st, StartupState& ss, frmQIVMain& main, const QString& dir) {
  bool ok = true;
  ReportContext ctx{st, &ss, &main};
  // An empty name is replaced by LIST so the forms below find a format instead of raising a box,
  // which ShotUi would count as a failure.
  if (st.Catalog.CurrentSettings.CurrentReportName.empty())
    st.Catalog.CurrentSettings.ChangeReport("LIST");  // no box about a missing format
  // The range spans every entry, from 1 to the header's entry count.
  st.Search.RangeStart = 1;
  st.Search.RangeEnd = st.Catalog.CurrentHeader.EntryCount;
  {
    frmListRange f(ctx, &main);
    ok &= Save(f, dir, "qiv-frmListRange");
  }
  // With no keyed lines the alphabetical list is skipped, not counted as a failure.
  if (!KeyedLinesOf(st.Catalog, st.Search).Items.empty()) {
    frmListAlpha f(ctx, &main);
    ok &= Save(f, dir, "qiv-frmListAlpha");
  }
  st.Search.Kind = 0;
  st.Search.Criteria[0] = {1, "Dickens"};
  st.Search.CriteriaCount = 1;
  {
    frmSearch f(ctx, &main);
    ok &= Save(f, dir, "qiv-frmSearch");
  }
  st.Search.CriteriaMode = 0;
  {
    frmCriteria f(ctx, &main);
    ok &= Save(f, dir, "qiv-frmCriteria");
  }
  st.Search.Text = "island";
  {
    frmGlobalSearch f(ctx, &main);
    ok &= Save(f, dir, "qiv-frmGlobalSearch");
  }
  {
    frmSearchReplace f(ctx, &main);
    ok &= Save(f, dir, "qiv-frmSearchReplace");
  }
  {
    frmReportDest f(ctx, &main);
    ok &= Save(f, dir, "qiv-frmReportDest");
  }
  {
    frmRTitle f(ctx, &main);
    f.findChild<QLineEdit*>("txtRptTitle")->setText("Books by author");
    ok &= Save(f, dir, "qiv-frmRTitle");
  }
  {
    frmPrintReport f(ctx, &main);
    ok &= Save(f, dir, "qiv-frmPrintReport");
  }
  {
    frmSortSetup f(ctx, &main);
    // Levels are rebuilt from the first three items at most; the remove and add that follow then
    // change them as a user would, and the combo is set to its last field before the add.
    f.Rules().Levels.clear();
    for (const auto& item : f.Rules().Items) {
      if (f.Rules().Levels.size() == 3) break;
      f.Rules().Levels.push_back(item.Line);
    }
    f.cmdRemove_Click();
    auto* fields = f.findChild<QComboBox*>("cboFieldName");
    // On an empty combo count()-1 is -1, which clears the selection rather than picking a field.
    fields->setCurrentIndex(fields->count() - 1);
    f.cmdAdd_Click();
    ok &= Save(f, dir, "qiv-frmSortSetup");
  }
  ok &= SaveReportFormatForms(st, ss, main, dir);
  return ok;
}

// The quick view of the whole demo catalog, and the demo's report printed
// into OUTDIR/qiv-report.pdf (the script renders its first page).
static bool SavePrintShots(CatalogState& st, StartupState& ss, frmQIVMain& main, const QString& dir) {
  bool ok = true;
  // The quick view covers all entries from position 1 and opens without a pending catalog change.
  st.Search.RangeStart = 1;
  st.Search.RangeEnd = st.Catalog.CurrentHeader.EntryCount;
  st.QView.ListPosition = 1;
  st.Search.Kind = 2;
  st.QView.NewCatalog = -1;
  {
    frmQView f(st, ss, nullptr, &main, &main);
    f.resize(760, 480);
    ok &= Save(f, dir, "qiv-frmQView");
  }
  // ReadReportFormat returning -1 is the success this code waits for; with no report name or any
  // other result the PDF is skipped and the quick view's result returned.
  if (st.Catalog.CurrentSettings.CurrentReportName.empty() ||
      ReadReportFormat(*st.Files, st.Paths, st.Catalog.CurrentSettings.CurrentReportName, st.Report.CurrentReport,
                       st.Report.CurrentReportOptions) != -1)
    return ok;
  // The print module draws into this PDF writer; the shell script renders its first page.
  PdfWriterPort pdf((dir + "/qiv-report.pdf").toStdString());
  PrintModule prn(st, ss, &pdf);
  // ReportDest 1 holds only while printing; it is set back to 0 before returning.
  st.Output.ReportDest = 1;
  // Print state starts at page 1, top of the page, with page number, title and top-of-page flags
  // all at -1.
  st.Print.Y = 0;
  st.Print.PageNumber = 1;
  st.Print.TopOfPage = -1;
  st.Print.PageNoPending = -1;
  st.Print.TitlePending = -1;
  st.Output.ReportTitle = "Books on nature and the sea";
  st.Print.LastGroupText.clear();
  // The settings are changed through Change with column headings, no dashes, page numbering 2 and
  // a top margin of 2.
  st.Catalog.CurrentSettings.Change([](CatalogSettings& s) {
    s.ColHeadings = 1;
    s.Dashed = 0;
    s.PageNum = 2;
    s.TopMargin = 2;
  });
  EntryRecord e;
  // Entries are numbered from 1; an entry whose ReadEntry is not -1 is skipped quietly, and only a
  // nonzero PrintEntry marks the run as failed.
  for (float n = 1; n <= st.Catalog.CurrentHeader.EntryCount; ++n)
    if (ReadEntry(st, e, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo) == -1 && prn.PrintEntry(n, e) != 0)
      ok = false;
  // EndDoc returning 0 counts as success; the wrote or FAILED line reflects every page as well.
  ok &= pdf.EndDoc() == 0;
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", (dir + "/qiv-report.pdf").toUtf8().constData());
  st.Output.ReportDest = 0;
  return ok;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qivshots OUTDIR\n");
    return 2;
  }
  const QString dir = argv[1];
  ShotUi ui;
  // From here on every box goes to ShotUi; it is detached before ui goes out of scope.
  plat::SetUi(&ui);
  bool ok = true;

  ProgressController pc;
  pc.SetYield([] {});
  frmGauge gauge(pc);
  // The gauge is shot at 30 of 75; the yield set above does nothing, so showing progress processes
  // no other work.
  gauge.ShowProgress(1, 75, "Building index for TITLE", true);
  gauge.SetProgressValue(30);
  ok &= Save(gauge, dir, "qiv-frmGauge");

  frmBldIndex saving;
  saving.ShowSaving(12);
  ok &= Save(saving, dir, "qiv-frmBldIndex");

  frmEnterName name;
  name.setWindowTitle("New Catalog");
  name.SetPrompt("Enter New Catalog Name");
  name.SetMode("0");
  name.SetText("BOOKS");
  ok &= Save(name, dir, "qiv-frmEnterName");

  frmEnterNumber number;
  number.setWindowTitle("Select Number");
  number.SetPrompt("Enter the number of the entry you wish to display.");
  number.SetText("42");
  ok &= Save(number, dir, "qiv-frmEnterNumber");

  frmAbout about;
  ok &= Save(about, dir, "qiv-frmAbout");

  frmStart start;
  // The start form's timer is stopped so the form is still up when it is grabbed.
  start.Timer1.stop();
  ok &= Save(start, dir, "qiv-frmStart");

  frmEnd end(nullptr);
  ok &= Save(end, dir, "qiv-frmEnd");

  if (std::getenv("QIV_PROGRAM_DIR")) {
    // The start picture closes at once; Select Number answers 3.
    plat::RegisterDialogHandler("frmStart", [](QDialog&) { return 1; });
    // Each time Select Number opens, the handler enters 3 and presses OK, so the main window shows
    // entry 3.
    plat::RegisterDialogHandler("frmEnterNumber", [](QDialog& d) {
      auto& f = static_cast<frmEnterNumber&>(d);
      f.SetText("3");
      f.cmdOK_Click();
      return 1;
    });
    CatalogState st;
    StartupState ss;
    AppNeighbours neighbours(st, ss);
    frmQIVMain main(st, ss, neighbours);
    // Closing the main window must not end the tool, because the second block still runs after it.
    main.EndProgram = [] {};
    // If Form_Load fails, no main-window or report shots are taken, but the window is still
    // unloaded below.
    if (main.Form_Load()) {
      main.show();
      QApplication::processEvents();
      main.mnuVSelNumber_Click();
      ok &= Save(main, dir, "qiv-frmQIVMain");
      ok &= SaveReportDialogs(st, ss, main, dir);
      // Entry 5 carries a sound and a picture: the player's controls as
      // they stand while its sound plays.
      plat::RegisterDialogHandler("frmEnterNumber", [](QDialog& d) {
        auto& f = static_cast<frmEnterNumber&>(d);
        f.SetText("5");
        f.cmdOK_Click();
        return 1;
      });
      main.show();
      main.mnuVSelNumber_Click();
      main.ShowPlayerControls(true);
      main.SetPositionMax(2);
      main.SetPositionValue(1);
      ok &= Save(main, dir, "qiv-frmQIVMain-player");
      ok &= SavePrintShots(st, ss, main, dir);
    }
    // The closing form is answered at once so Form_Unload does not wait; the handlers are then
    // cleared for the second block.
    plat::RegisterDialogHandler("frmEnd", [](QDialog&) { return 1; });
    main.Form_Unload();
    plat::ClearDialogHandlers();
  }
  // The second block uses a fresh state whose paths are set by hand instead of through the main
  // window's load.
  if (const char* programDir = std::getenv("QIV_PROGRAM_DIR")) {
    // The setup, maintenance and transfer windows on the demo catalogs.
    CatalogState st;
    StartupState ss;
    st.Paths.ProgramDir = programDir;
    st.Paths.IniPath = st.Paths.ProgramDir + "/QIV.INI";
    st.Paths.CatalogDir = st.Paths.ProgramDir + "/catalogs";
    // The BOOKS catalog file number is kept in state for the entry reads below.
    st.Catalog.CatalogFileNo = OpenCatalog(st, st.Paths.CatalogDir, "BOOKS");
    st.Catalog.CatalogName = "BOOKS";
    SetupForms host(st, ss);

    frmCatMaint maint(st, host, 40);
    ok &= Save(maint, dir, "qiv-frmCatMaint");

    // The definition is read into the setup copy first; the catalog's own copy is read again
    // before the entries.
    ReadCatalogDefinition(st, st.Paths.CatalogDir, "BOOKS", st.Setup.LineDefs, st.Setup.Header);
    frmCatSetup setup(st, 100);
    setup.setWindowTitle("Catalog Setup  (BOOKS)");
    setup.optField_Click(4);
    ok &= Save(setup, dir, "qiv-frmCatSetup");

    st.Setup.FormulaLine = 6;
    frmEditFormula formula(st, setup.Rules());
    ok &= Save(formula, dir, "qiv-frmEditFormula");

    frmOpen open(st.Paths);
    open.TablesOnly();
    ok &= Save(open, dir, "qiv-frmOpen");

    frmSrcDest srcDest(st);
    srcDest.findChild<QComboBox*>("cboCopyTo")->setCurrentIndex(1);
    ok &= Save(srcDest, dir, "qiv-frmSrcDest");

    st.Copy.Source = "BOOKS";
    st.Copy.Target = "RECORDS";
    frmConfigCpy copy(st);
    copy.optCopyFrom_Click(2);
    copy.cboFieldName_Click(3);
    ok &= Save(copy, dir, "qiv-frmConfigCpy");

    frmOpenCat openCat(st.Paths);
    openCat.lstDBFiles_Click(1);
    ok &= Save(openCat, dir, "qiv-frmOpenCat");

    st.Copy.Source = "RECORDS";
    st.Copy.Target = "BOOKS";
    // The line map sends each line to the line of the same number.
    for (size_t i = 0; i < st.Copy.LineMap.size(); ++i) st.Copy.LineMap[i] = int16_t(i);
    frmConfigExport exportMap(st, st.Paths.CatalogDir);
    ok &= Save(exportMap, dir, "qiv-frmConfigExport");

    // The editors and the picture window on entry 5 (a sound and a
    // picture) and entry 3 (a memo).
    struct Attachments : MainWindowServices {
      std::string text;
      void SetPanel(const std::string&, const std::string&) override {}
      std::string Panel(const std::string&) const override { return {}; }
      std::string AttachmentText() const override { return text; }
      void SetAttachmentText(const std::string& t) override { text = t; }
      void EnableCatalogCommands() override {}
      void DisableBrowse() override {}
      bool SpeedSearchVisible(int) const override { return false; }
      std::string SpeedSearchCaption(int) const override { return {}; }
      void SetMainWindowEnabled(bool) override {}
    } attachments;
    ReadCatalogDefinition(st, st.Paths.CatalogDir, "BOOKS", st.Catalog.LineDefs, st.Catalog.CurrentHeader);
    ReadEntry(st, st.Catalog.CurrentEntry, st.Catalog.CurrentHeader, 3, st.Catalog.CatalogFileNo);
    st.Catalog.CurrentEntryNo = 3;
    {
      frmMemo f(st);
      ok &= Save(f, dir, "qiv-frmMemo");
    }
    ReadMacros(st);
    {
      frmEditMacro f(st);
      ok &= Save(f, dir, "qiv-frmEditMacro");
    }
    EntryRecord five;
    ReadEntry(st, five, st.Catalog.CurrentHeader, 5, st.Catalog.CatalogFileNo);
    attachments.text = five.Lines[20];
    {
      frmPicSound f(st, attachments);
      ok &= Save(f, dir, "qiv-frmPicSound");
    }
    st.PicturePath = st.Paths.CatalogDir + "/landscape.png";
    {
      frmPicture f(st.PicturePath);
      // The picture is shot only if the form loads the file; otherwise it is skipped without
      // failing.
      if (f.Form_Load()) ok &= Save(f, dir, "qiv-frmPicture");
    }

    // The dBase III export's name prompt, grabbed while it is up.
    plat::RegisterDialogHandler("frmEnterName", [&ok, &dir](QDialog& d) {
      ok &= Save(d, dir, "qiv-Db3ExportDialog");
      return 0;
    });
    std::string exportName;
    Db3ExportDialog(st, exportName);
    plat::ClearDialogHandlers();

    // The message's Timer1 is stopped right after Show so the message cannot close before the
    // grab.
    auto* message = new frmMessage;
    message->Show("Moved 3 entries to BOOKS", 1500);
    message->findChild<QTimer*>("Timer1")->stop();
    ok &= Save(*message, dir, "qiv-frmMessage");
    delete message;
  }
  plat::SetUi(nullptr);
  // Exit 0 only when every save worked and no box appeared.
  return ok && !ui.unexpected ? 0 : 1;
}
