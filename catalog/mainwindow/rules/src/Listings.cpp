// The four listings of the View menu (List Range, List Alphabetically,
// Global Search, Find Deleted), the five report destinations they and the
// searches send their hits to, the line totals, the print job, the ASCII
// file and the printing commands of the File and Reports menus.
#include "mainwindow/MainWindowRules.h"

#include "forms/Prompts.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/ReplacementFile.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace qiv {

namespace {

// The grouping and decimal characters StandardFormat uses, set by SetStandardSeparators; a
// grouping character of zero turns grouping off.
char gGroup = ',', gDecimal = '.';

// Pads with spaces or cuts to exactly n characters: "Price" with n 8 becomes "Price   ".
std::string Fixed(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// True when at least one line definition has a totaled type; Totals does nothing otherwise.
bool AnyTotaledLine(const CatalogState& st) {
  for (int i = 0; i < kLineCount; ++i)
    if (IsTotaledLine(st.Catalog.LineDefs[size_t(i)].LineType)) return true;
  return false;
}

// The value a totaled line adds: a calculated line its computed value.
double LineValue(const CatalogState& st, const EntryRecord& e, int i) {
  // Both branches go through plat::Val, so computed and stored values are summed the same way.
  if (st.Catalog.Formulas[size_t(i)].Active) return plat::Val(CalcLineValue(st.Catalog, e, i));
  return plat::Val(e.Lines[size_t(i)]);
}

// The window disabled, the busy pointer and the progress box of a listing:
// every way out gives all three back, once.
class ListingGuard {
public:
  ListingGuard(CatalogState& st, MainScreen& screen) : st_(st), screen_(screen) {}
  // End runs again on destruction, so every return from RunListingWalk or Totals restores the
  // pointer, the window and the progress box.
  ~ListingGuard() { End(); }
  // The hourglass, the window disabled and, when asked, the progress box.
  void Start(float count, const std::string& text, bool progress = true) {
    plat::Ui().SetBusy(true);
    screen_.SetMainWindowEnabled(false);
    // progress_ keeps a second Start from opening a second box.
    if (progress && !progress_) st_.Progress.BeginProgress(count, text, -1);
    progress_ = progress_ || progress;
    active_ = true;
  }
  // Only the box closes; the window stays disabled until End.
  void CloseProgress() {
    if (progress_) st_.Progress.EndProgress();
    progress_ = false;
  }
  // Calls after the first do nothing but the box check, since active_ is cleared first.
  void End() {
    CloseProgress();
    if (!active_) return;
    active_ = false;
    plat::Ui().SetBusy(false);
    screen_.SetMainWindowEnabled(true);
  }
  bool Active() const { return active_; }

private:
  CatalogState& st_;
  MainScreen& screen_;
  bool progress_ = false;
  bool active_ = false;
};

bool ValidEntry(const CatalogState& st, float n) {
  return n >= 1 && double(n) <= double(st.Catalog.CurrentHeader.EntryCount) && n == std::floor(n);
}

// ---- the destinations 1, 3 and 4

class ListingOutput : public SearchOutput {
public:
  // Global Search and Find Deleted: an output file without a hit goes.
  bool DeleteWhenEmpty = false;
  // Global Search: the dBase III summary counts the table's records.
  bool CountRecords = false;
};

// Sends each hit to the printer through BeginPrintJob, PrintEntry and EndPrintJob, adding the
// totals before the document ends.
class PrinterOutput : public ListingOutput {
public:
  PrinterOutput(MainWindowRules& w, CatalogState& st, NeighbourServices& n) : w_(w), st_(st), n_(n) {}
  bool Prepare() override {
    st_.Print.LastGroupText.clear();
    int16_t cancel = 0;
    // With PaperMode 2, BeginPrintJob returns at once and leaves cancel at 0, so Prepare succeeds
    // without the title form.
    w_.BeginPrintJob(cancel);
    return cancel == 0;
  }
  // Without a PrintEntry service each entry returns 0 and still counts as a hit.
  int16_t Output(float entryNo, const EntryRecord& entry) override { return n_.PrintEntry ? n_.PrintEntry(entryNo, entry) : 0; }
  void Finish(float count) override {
    // The totals are printed before the document ends, and the count message appears only when
    // EndPrintJob reports no error.
    w_.OutputTotals();
    if (!w_.EndPrintJob()) return;
    std::string prompt = "Printed" + plat::StrSingle(count) + " entries.";
    w_.ShowTotalsMessage(prompt);
  }
  void Abort() override { w_.EndPrintJob(); }

private:
  MainWindowRules& w_;
  CatalogState& st_;
  NeighbourServices& n_;
};

class AsciiOutput : public ListingOutput {
public:
  AsciiOutput(MainWindowRules& w, CatalogState& st, NeighbourServices& n) : w_(w), st_(st), n_(n) {}
  bool Prepare() override {
    st_.Print.LastGroupText.clear();
    // GetASCFile leaves AsciiPath empty on a cancelled dialog or a refused overwrite, which ends
    // Prepare.
    w_.GetASCFile(w_.AsciiPath);
    if (w_.AsciiPath.empty()) return false;
    // Written beside an existing file and put in its place when complete:
    // a failure leaves the old file as it was.
    file_ = std::make_unique<ReplacementFile>(w_.AsciiPath);
    if (!file_->Ready()) {
      FileErrorBox(int16_t(file_->Error()));
      return false;
    }
    // The file number refers to the temporary path; OutputTotals and PrintEntry write through
    // ExportFileNo until Close commits it to AsciiPath.
    st_.Print.ExportFileNo = OpenFileWithPrompt(*st_.Files, file_->TempPath(), kModeOutput, 0, 0);
    return st_.Print.ExportFileNo > 0;
  }
  int16_t Output(float entryNo, const EntryRecord& entry) override { return n_.PrintEntry ? n_.PrintEntry(entryNo, entry) : 0; }
  void Finish(float count) override {
    // The totals go in before Close, because OutputTotals writes to the file only while
    // ExportFileNo is open.
    w_.OutputTotals();
    if (!Close(true)) return;
    // The commit has already replaced any older file, so a run without hits leaves no file at
    // AsciiPath.
    if (count == 0 && DeleteWhenEmpty) {
      ::unlink(w_.AsciiPath.c_str());
      return;
    }
    std::string prompt = "Wrote" + plat::StrSingle(count) + " entries to ASCII file: " + w_.AsciiPath;
    w_.ShowTotalsMessage(prompt);
  }
  // The walk ended at an entry that could not be written (its failure has
  // been shown): the file goes without another word.
  void Abort() override { Close(false); }

private:
  // False after the file-error box when the file could not be completed.
  // keep: a complete file replaces the old one; otherwise it goes, silently.
  bool Close(bool keep) {
    // With no file open there is nothing to flush or close, and the result is true.
    if (st_.Print.ExportFileNo <= 0) return true;
    int err = st_.Files->Flush(st_.Print.ExportFileNo);
    const int closed = st_.Files->Close(st_.Print.ExportFileNo);
    // Both calls run so the file number is always released; a flush error takes precedence over a
    // close error.
    if (err == 0) err = closed;
    // Zeroed before the commit, so no later write goes to the closed number.
    st_.Print.ExportFileNo = 0;
    if (!keep) {
      file_.reset();
      return false;
    }
    if (err == 0 && !file_->Commit()) err = file_->Error();
    file_.reset();
    if (err == 0) return true;
    // Only an answer of 3 from FileErrorBox is followed by the numeric error and its runtime text.
    if (FileErrorBox(int16_t(err)) == 3)
      plat::Ui().Message("Error: " + plat::StrSingle(float(err)) + "   " + plat::RuntimeErrorText(err), kProgramTitle);
    return false;
  }
  MainWindowRules& w_;
  CatalogState& st_;
  NeighbourServices& n_;
  std::unique_ptr<ReplacementFile> file_;
};

class DbfOutput : public ListingOutput {
public:
  DbfOutput(MainWindowRules& w, CatalogState& st, Db3Export& x) : w_(w), st_(st), x_(x) {}
  bool Prepare() override {
    // An empty name from the dialog cancels the export.
    w_.DbfName = x_.Db3ExportDialog();
    if (w_.DbfName.empty()) return false;
    // The file is written to ProgramDir under the chosen name plus .DBF.
    path_ = JoinPath(st_.Paths.ProgramDir, w_.DbfName + ".DBF");
    x_.Db3CreateFromCatalog(path_, handle_, fields_);
    return handle_ != -1;
  }
  int16_t Output(float, const EntryRecord& entry) override {
    // A failed write returns -1, which the walk takes as an abort and answers with Abort.
    return x_.Db3WriteEntry(entry, handle_, fields_) ? 0 : -1;
  }
  void Finish(float count) override {
    const bool closed = x_.Db3Close(handle_);
    handle_ = -1;
    if (!closed) return;  // its message has been shown
    if (count == 0 && DeleteWhenEmpty) {
      ::unlink(path_.c_str());
      return;
    }
    // For Global Search the message shows DbfRecordCount instead of the number of hits.
    const float shown = CountRecords ? float(x_.DbfRecordCount()) : count;
    std::string prompt = "Wrote" + plat::StrSingle(shown) + " entries to DBASE III file: " + path_;
    w_.ShowTotalsMessage(prompt);
  }
  void Abort() override {
    // A handle that is already -1 is not discarded again.
    if (handle_ != -1) x_.Db3Discard(handle_);
    handle_ = -1;
  }

private:
  MainWindowRules& w_;
  CatalogState& st_;
  Db3Export& x_;
  std::string path_;
  int16_t handle_ = -1, fields_ = 0;
};

}  // namespace

// ---- numbers

void SetStandardSeparators(char group, char decimal) {
  gGroup = group;
  gDecimal = decimal;
}

// Example: -1234567.891 becomes "1234567.89"; the seven whole digits get separators before the 2nd
// and 5th, giving "-1,234,567.89".
std::string StandardFormat(double v) {
  if (!std::isfinite(v)) return plat::DoubleToText(v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", std::fabs(v));
  std::string digits(buf);
  const size_t dot = digits.find('.');
  std::string whole = digits.substr(0, dot), out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0 && gGroup) out += gGroup;
    out += whole[i];
  }
  // A value that rounds to zero loses its sign: -0.001 prints as "0.00".
  const bool negative = v < 0 && digits != "0.00";
  return (negative ? "-" : "") + out + gDecimal + digits.substr(dot + 1);
}

// ---- totals

void MainWindowRules::ClearTotals() { st_.Output.LineTotals.fill(0); }

// The caller's prompt is kept and the totals appended; the TOTALS heading comes only before the
// first totaled line.
void MainWindowRules::ShowTotalsMessage(std::string& prompt) {
  bool first = true;
  for (int i = 0; i < kLineCount; ++i) {
    if (!IsTotaledLine(st_.Catalog.LineDefs[size_t(i)].LineType)) continue;
    if (first) prompt += "\n\nTOTALS:\n\n";
    first = false;
    prompt += Fixed(st_.Catalog.LineDefs[size_t(i)].Name, kLineNameSize) + "\t\t:\t" + StandardFormat(st_.Output.LineTotals[size_t(i)]) + "\n";
  }
  plat::Ui().Message(prompt, kProgramTitle);
}

void MainWindowRules::OutputTotals() {
  // PaperMode 2 writes no totals.
  if (st_.Output.PaperMode == 2) return;
  PrinterPort* printer = st_.Output.ReportDest == 1 ? NeighbourPrinter() : nullptr;
  auto line = [&](const std::string& text) {
    // For destinations other than the printer, lines go to the export file while one is open and
    // are otherwise dropped.
    if (st_.Output.ReportDest != 1) {
      if (st_.Print.ExportFileNo > 0) st_.Files->Print(st_.Print.ExportFileNo, text);
      return;
    }
    if (!printer) return;
    const int32_t h = printer->TextHeight(text);
    // A line that would pass ScaleHeight starts a new page, and Y starts again from 0.
    if (st_.Print.Y + h > printer->ScaleHeight()) {
      printer->NewPage();
      st_.Print.Y = 0;
    }
    printer->Print(st_.Print.Y, text);
    st_.Print.Y += h;
  };
  bool first = true;
  for (int i = 0; i < kLineCount; ++i) {
    if (!IsTotaledLine(st_.Catalog.LineDefs[size_t(i)].LineType)) continue;
    if (first) {
      // The heading and a blank line come once, before the first totaled line.
      line(std::string(10, ' ') + "TOTAL VALUE(S) BY LINE:");
      line(" ");
    }
    first = false;
    line(std::string(15, ' ') + Fixed(st_.Catalog.LineDefs[size_t(i)].Name, kLineNameSize) + ": " +
         StandardFormat(st_.Output.LineTotals[size_t(i)]));
  }
}

void MainWindowRules::Totals() {
  if (!CatalogOpen() || !AnyTotaledLine(st_)) return;
  ListingGuard guard(st_, screen_);
  ClearTotals();
  guard.Start(st_.Catalog.CurrentHeader.EntryCount, "ADDING UP TOTALS...");
  EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
  EntryRecord e;
  const int64_t count = int64_t(st_.Catalog.CurrentHeader.EntryCount);
  for (int64_t n = 1; n <= count; ++n) {
    // A cancelled progress returns before the message; the guard's destructor restores the window.
    if (st_.Progress.StepProgress()) return;
    if (scan.Read(e, n) != -1) continue;
    for (int i = 0; i < kLineCount; ++i)
      if (IsTotaledLine(st_.Catalog.LineDefs[size_t(i)].LineType)) st_.Output.LineTotals[size_t(i)] += LineValue(st_, e, i);
  }
  guard.End();
  std::string prompt;
  // An empty prompt leaves only the totals in the message.
  ShowTotalsMessage(prompt);
}

// ---- the print job

void MainWindowRules::BeginPrintJob(int16_t& cancel) {
  // PaperMode 2 starts no job and leaves cancel as the caller set it.
  if (st_.Output.PaperMode == 2) return;
  cancel = 0;
  PrinterPort* printer = NeighbourPrinter();
  if (!printer) {
    plat::Ui().Message("Printer error. Please check printer and try again.", kProgramTitle);
    cancel = -1;
    return;
  }
  try {
    if (neighbours_.ApplyPrinterFont) neighbours_.ApplyPrinterFont();
    st_.Print.Y = 0;
    st_.Print.PageNumber = 1;
    st_.Print.TopOfPage = -1;
    st_.Print.PageNoPending = -1;
    // "No Title" never prints the title of an earlier job.
    st_.Print.TitlePending = 0;
    // A missing title form or an empty answer cancels the job.
    const auto title = neighbours_.frmRTitle ? neighbours_.frmRTitle() : std::nullopt;
    if (!title) {
      cancel = -1;
      return;
    }
    // Any tag except "1" marks the title pending and keeps at most 130 characters of it.
    if (title->Tag != "1") {
      st_.Print.TitlePending = -1;
      st_.Output.ReportTitle = title->Title.substr(0, 130);
    }
  } catch (...) {
    plat::Ui().Message("Printer error. Please check printer and try again.", kProgramTitle);
    cancel = -1;
  }
}

bool MainWindowRules::EndPrintJob() {
  int error = 0;
  if (PrinterPort* printer = NeighbourPrinter()) {
    // Any nonzero EndDoc result is shown with its text and makes the job a failure; without a
    // printer the result is true.
    error = printer->EndDoc();
    // A document that never reached its printer or file is not a success.
    if (error != 0)
      plat::Ui().Message("Error: " + plat::StrSingle(float(error)) + "   " + printer->ErrorText(error), kProgramTitle);
  }
  // Y goes back to 0 whether or not a printer was found.
  st_.Print.Y = 0;
  return error == 0;
}

void MainWindowRules::EjectPage() { EndPrintJob(); }

void MainWindowRules::PrinterSetup() {
  if (neighbours_.PrinterSetup) neighbours_.PrinterSetup();
}

// Null when the neighbour services give no Printer.
PrinterPort* MainWindowRules::NeighbourPrinter() { return neighbours_.Printer ? neighbours_.Printer() : nullptr; }

void MainWindowRules::ReportMaintenance() {
  if (neighbours_.frmRptMaintenance) neighbours_.frmRptMaintenance();
}

void MainWindowRules::PrintCurrentEntry() {
  if (!CatalogOpen()) return;
  if (st_.Report.CurrentReportName.empty()) {
    plat::Ui().Message("No report format has been selected.", kProgramTitle);
    return;
  }
  const int16_t saved = st_.Output.ReportDest;
  // The print goes to the printer whatever the chosen destination; the saved value is restored
  // even after an error.
  st_.Output.ReportDest = 1;
  try {
    st_.Print.LastGroupText.clear();
    if (neighbours_.ApplyPrinterFont) neighbours_.ApplyPrinterFont();
    // throw 0 sends a missing printer or PrintEntry service to the same message as a failed print.
    if (!NeighbourPrinter() || !neighbours_.PrintEntry) throw 0;
    neighbours_.PrintEntry(st_.Catalog.CurrentEntryNo, st_.Catalog.CurrentEntry);
  } catch (...) {
    plat::Ui().Message("Printer Error.", kProgramTitle);
  }
  st_.Output.ReportDest = saved;
}

// ---- the ASCII file

void MainWindowRules::GetASCFile(std::string& path) {
  plat::FileDialogRequest req;
  req.title = "ASCII File";
  req.folder = st_.Paths.ProgramDir;
  // The suggested file is the catalog's name with .txt in ProgramDir.
  req.fileName = JoinPath(st_.Paths.ProgramDir, st_.Catalog.CatalogName + ".txt");
  req.filter = "Text (*.txt)";
  req.defaultSuffix = "txt";
  req.save = true;
  req.confirmOverwrite = false;  // the question below is the one asked
  path.clear();
  std::vector<std::string> chosen;
  try {
    chosen = plat::Ui().FileDialog(req);
  } catch (...) {
    // An exception from the dialog is treated as a cancel.
    chosen.clear();
  }
  if (chosen.empty() || chosen.front().empty()) return;
  path = chosen.front();
  // An existing file is kept unless the answer is Yes, in which case path is emptied and the
  // caller stops.
  if (FileExists(path)) {
    const auto answer = plat::Ui().MessageBox("ASCII File: " + path + " already exists, OVERWRITE?", kProgramTitle,
                                              plat::MsgButtons::YesNo, plat::MsgIcon::Question);
    if (answer != plat::MsgResult::Yes) {
      path.clear();
      return;
    }
  }
  // The print position is reset only when a path is kept.
  st_.Print.Y = 0;
  st_.Print.TopOfPage = -1;
}

// ---- destinations

SearchOutput* MainWindowRules::OutputFor(int16_t reportDest) {
  // A neighbour's own output is used first and is not held in output_.
  if (SearchOutput* own = neighbours_.SearchOutputFor ? neighbours_.SearchOutputFor(reportDest) : nullptr)
    return own;
  // Replacing output_ frees the previous output, so a returned pointer lasts only until the next
  // OutputFor call.
  output_.reset();
  switch (reportDest) {
    case 1: output_ = std::make_shared<PrinterOutput>(*this, st_, neighbours_); break;
    case 3: output_ = std::make_shared<AsciiOutput>(*this, st_, neighbours_); break;
    case 4:
      // Destination 4 without Db3Exchange, and destinations 0 and 2, give null; RunListingWalk
      // then shows the dBase III message.
      if (Db3Export* x = neighbours_.Db3Exchange ? neighbours_.Db3Exchange() : nullptr) output_ = std::make_shared<DbfOutput>(*this, st_, *x);
      break;
    default: break;
  }
  return output_.get();
}

// ---- the listings

struct MainWindowRules::ListingKind {
  int16_t SearchKind = 0;
  int16_t BrowseMode = 0;
  const char* ProgressText = "";
  bool ProgressFirst = false;  // destination prepared first, progress for every destination
  bool DeleteWhenEmpty = false;
  bool CountRecords = false;
  const char* NoHit = nullptr;  // with a beep
};

void MainWindowRules::RunListingTag(int tag) {
  // Tags other than 1, 2, 4 and 5 do nothing.
  switch (tag) {
    case 1: ListRange(); break;
    case 2: ListAlpha(); break;
    case 4: GlobalSearch(); break;
    case 5: FindDeleted(); break;
    default: break;
  }
}

void MainWindowRules::ListRange() {
  if (!CatalogOpen() || !neighbours_.frmListRange) return;
  // A refused or missing form ends here; PumpEvents lets pending events run before the window is
  // disabled.
  const bool accepted = neighbours_.frmListRange();
  plat::Ui().PumpEvents();
  if (!accepted) return;
  RunListingWalk({2, 5, "Creating list of entries...", false, false, false, nullptr});
}

void MainWindowRules::ListAlpha() {
  if (!CatalogOpen() || !neighbours_.frmListAlpha) return;
  // AlphaKey is emptied before the form, so the walk and quick view never see a key from an
  // earlier run.
  AlphaKey.clear();
  const bool accepted = neighbours_.frmListAlpha();
  plat::Ui().PumpEvents();
  if (!accepted) return;
  RunListingWalk({3, 6, "Creating alphabetical list...", false, false, false, nullptr});
}

void MainWindowRules::GlobalSearch() {
  if (!CatalogOpen() || !neighbours_.frmGlobalSearch) return;
  const bool accepted = neighbours_.frmGlobalSearch();
  plat::Ui().PumpEvents();
  if (!accepted) return;
  RunListingWalk({6, 4, "Global search in progress...", true, true, true, "No Matches Found"});
}

void MainWindowRules::FindDeleted() {
  // Returns without walking when ViewOnly or SecurityCode holds -1.
  if (!CatalogOpen() || st_.Program.ViewOnly == -1 || st_.Program.SecurityCode == -1) return;
  RunListingWalk({5, 7, "Finding Deleted Entries...", true, true, false, "No Deleted Records Found"});
}

void MainWindowRules::RunListingWalk(const ListingKind& kind) {
  // Totals start at zero, since OutputTotals at Finish prints what this walk adds up.
  ClearTotals();
  // ReportDest and EntryCount are read once, so the walk keeps the same values throughout.
  const int16_t dest = st_.Output.ReportDest;
  const bool toOutput = dest == 1 || dest == 3 || dest == 4;
  const double count = st_.Catalog.CurrentHeader.EntryCount;
  ListingGuard guard(st_, screen_);
  const bool alpha = kind.SearchKind == 3;

  // ---- the walk's start
  float first = 0;
  if (kind.SearchKind == 2) {
    first = st_.Search.RangeStart;
  } else if (alpha) {
    EraseScreen();
    // Without start criteria the whole index is opened from IdxFirst; otherwise StartAlphaSearch
    // positions at AlphaKey and sets the handle and first.
    if (st_.Search.StartCriteriaCount < 1) {
      st_.Indexes.AlphaIndexHandle = OpenLineIndex(st_.Paths, st_.Search.Line, st_.Catalog.CurrentHeader, st_.Catalog.CatalogName, 0);
      if (st_.Indexes.AlphaIndexHandle == -1) return;
      first = IdxFirst(st_.Indexes.AlphaIndexHandle);
    } else {
      StartAlphaSearch(st_.Indexes.AlphaIndexHandle, first);
      if (st_.Indexes.AlphaIndexHandle == -1) return;
      if (first == 0) {
        plat::Ui().Message("No Matches Found", kProgramTitle);
        return;
      }
    }
    if (!(first > 0)) return;  // an empty or failing index has said why
  } else {
    first = 1;
  }

  // ---- the destination and the progress box
  SearchOutput* out = nullptr;
  // A range counts its own steps, e.g. RangeStart 5 to RangeEnd 12 gives 8; other listings count
  // all entries.
  const float progressCount = kind.SearchKind == 2 ? st_.Search.RangeEnd - st_.Search.RangeStart + 1 : float(count);
  auto prepare = [&]() -> bool {
    if (!toOutput) return true;
    out = OutputFor(dest);
    if (!out) {
      plat::Ui().Beep();
      plat::Ui().Message("The dBase III export is not available.", kProgramTitle);
      return false;
    }
    // Only ListingOutput subclasses take the two flags; a neighbour's output is used as it is.
    if (auto* lo = dynamic_cast<ListingOutput*>(out)) {
      lo->DeleteWhenEmpty = kind.DeleteWhenEmpty;
      lo->CountRecords = kind.CountRecords;
    }
    // The pointer is normal while Prepare shows its dialogs and busy again only after success.
    plat::Ui().SetBusy(false);
    bool ok = false;
    try {
      ok = out->Prepare();
    } catch (...) {
      plat::Ui().Message("Printer Error.", kProgramTitle);
    }
    if (ok) plat::Ui().SetBusy(true);
    return ok;
  };
  // Global Search and Find Deleted run the destination's dialogs before the progress box; the
  // others open the box first for an output, or only disable the window for the screen and the
  // quick view.
  if (kind.ProgressFirst) {
    if (!prepare()) return;
    guard.Start(progressCount, kind.ProgressText);
  } else {
    if (toOutput) guard.Start(progressCount, kind.ProgressText);
    if (!prepare()) return;
    if (!guard.Active()) guard.Start(progressCount, kind.ProgressText, false);
  }

  // ---- the walk
  float hits = 0;
  bool aborted = false, stopped = false;
  EntryRecord entry;
  EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
  // Handles one hit: false ends the walk.
  auto hit = [&](float n, const EntryRecord& e) -> bool {
    // The first hit becomes the current entry and is shown with its entry panel and browse mode;
    // the guard ends first so the window is usable.
    if (dest == 0) {
      guard.End();
      st_.Catalog.CurrentEntryNo = n;
      st_.Catalog.CurrentEntry = e;
      ShowEntry(st_.Catalog.CurrentEntry);
      screen_.SetPanel("Entry", EntryPanelText(n));
      BrowseMode = kind.BrowseMode;
      screen_.SetPanel("SearchMode", BrowseModeText(BrowseMode));
      stopped = true;
      return false;
    }
    if (dest == 2) {
      // The progress box and pointer go, but the window stays disabled until the guard ends after
      // the walk.
      guard.CloseProgress();
      plat::Ui().SetBusy(false);
      st_.QView.ListPosition = n;
      st_.Search.Kind = kind.SearchKind;
      st_.QView.AlphaKey = AlphaKey;
      if (neighbours_.frmQView) neighbours_.frmQView();
      stopped = true;
      return false;
    }
    if (!toOutput || !out) return false;
    int16_t r = 0;
    try {
      // An exception leaves r at 0, so after the message the entry still counts and the walk goes
      // on.
      r = out->Output(n, e);
    } catch (...) {
      plat::Ui().Message("Printer Error.", kProgramTitle);
    }
    if (r == -1) {
      aborted = true;
      return false;
    }
    hits += 1;
    if (dest == 1) plat::Ui().PumpEvents();
    return true;
  };

  if (kind.SearchKind == 2) {
    // Bounded by RangeEnd and the entry count; a read result other than -1 ends the range, while
    // the full walk below skips such entries.
    for (int64_t n = int64_t(st_.Search.RangeStart); n <= int64_t(st_.Search.RangeEnd) && n <= int64_t(count); ++n) {
      if (st_.Progress.StepProgress()) break;
      if (scan.Read(entry, n) != -1) break;
      if (!hit(float(n), entry)) break;
    }
  } else if (alpha) {
    float n = first;
    // At most count + 1 index steps are taken, and an IdxNext result of zero or less ends the
    // walk.
    for (double steps = 0; n > 0 && steps <= count; ++steps) {
      if (st_.Progress.StepProgress()) break;
      if (!ValidEntry(st_, n) || ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) != -1) break;
      if (st_.Search.EndCriteriaCount > 0 && PastRangeEnd(st_.Search, entry) != 0) break;
      if (!hit(n, entry)) break;
      if (st_.Indexes.AlphaIndexHandle < 0) break;
      n = IdxNext(st_.Indexes.AlphaIndexHandle);
    }
  } else {
    for (int64_t n = 1; n <= int64_t(count); ++n) {
      if (st_.Progress.StepProgress()) break;
      // An unreadable entry is skipped; kind 6 tests text, any other kind looks for deleted
      // entries.
      if (scan.Read(entry, n) != -1) continue;
      const bool wanted = kind.SearchKind == 6 ? GlobalTextTest(st_.Search, st_.Catalog, entry) != 0 : entry.Status == kStatusDeleted;
      if (wanted && !hit(float(n), entry)) break;
    }
  }

  // ---- the end
  guard.End();
  if (dest == 0 && stopped) return;  // Next and Previous go on from here
  // Releases the alphabetical index and zeroes both criteria counts, so the next alphabetical
  // listing opens the whole index again.
  auto closeAlpha = [&] {
    if (!alpha) return;
    if (st_.Indexes.AlphaIndexHandle >= 0) {
      IdxClose(st_.Indexes.AlphaIndexHandle);
      st_.Indexes.AlphaIndexHandle = -1;
    }
    st_.Search.StartCriteriaCount = 0;
    st_.Search.EndCriteriaCount = 0;
  };
  // After the quick view the index is released and the screen erased.
  if (dest == 2 && stopped) {
    closeAlpha();
    EraseScreen();
    return;
  }
  // An output that refused an entry is abandoned through Abort instead of Finish.
  if (aborted) {
    try {
      out->Abort();
    } catch (...) {
      plat::Ui().Message("Printer Error.", kProgramTitle);
    }
    closeAlpha();
    EraseScreen();
    return;
  }
  const bool noHit = hits == 0 && !stopped;
  // The beep and message appear only for kinds with NoHit text.
  if (noHit && kind.NoHit) {
    plat::Ui().Beep();
    plat::Ui().Message(kind.NoHit, kProgramTitle);
  }
  if (!toOutput || !out) {
    // Without an output, the alphabetical index is released except for destination 0.
    if (alpha && dest != 0) closeAlpha();
    return;
  }
  try {
    // Finish gets the hit count for its message and for the empty-file rule.
    out->Finish(hits);
  } catch (...) {
    plat::Ui().Message("Printer Error.", kProgramTitle);
  }
  closeAlpha();
  EraseScreen();
}

}  // namespace qiv
