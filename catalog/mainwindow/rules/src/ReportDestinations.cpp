// The destinations 1, 3 and 4 of the searches and listings (the printer,
// an ASCII file, a dBase III file), the line totals, the print job and the
// ASCII file's choice.
#include "mainwindow/ReportDestinations.h"

#include "forms/Prompts.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/ReplacementFile.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace qiv {

namespace {

// These separators are used by StandardFormat and changed only through SetStandardSeparators. A
// group character of zero turns digit grouping off.
char gGroup = ',', gDecimal = '.';

// Pads with spaces or truncates to exactly n characters, so the totals' names line up in one
// column.
std::string Fixed(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// ---- the destinations 1, 3 and 4

class ListingOutput : public SearchOutput {
public:
  // The options are kept for Finish: DeleteWhenEmpty and, for dBase, CountRecords.
  explicit ListingOutput(OutputOptions options) : options_(options) {}

protected:
  const OutputOptions options_;
};

// Each entry goes through the neighbour's PrintEntry hook. Without the hook, Output returns 0, so
// the walk goes on and prints nothing.
class PrinterOutput : public ListingOutput {
public:
  PrinterOutput(ReportDestinations& w, CatalogState& st, NeighbourServices& n, OutputOptions o)
      : ListingOutput(o), w_(w), st_(st), n_(n) {}
  bool Prepare() override {
    // The last group text is cleared so that no group from an earlier run carries into this job.
    st_.Print.LastGroupText.clear();
    int16_t cancel = 0;
    w_.BeginPrintJob(cancel);
    // BeginPrintJob sets cancel to -1 when there is no printer, when it fails or when the title
    // form is declined.
    return cancel == 0;
  }
  int16_t Output(float entryNo, const EntryRecord& entry) override {
    return n_.PrintEntry ? n_.PrintEntry(entryNo, entry) : 0;
  }
  void Finish(float count) override {
    // Totals are printed before EndDoc so they end up in the same document. The count message
    // appears only when the job ends with no error.
    w_.OutputTotals();
    if (!w_.EndPrintJob()) return;
    std::string prompt = "Printed" + plat::StrSingle(count) + " entries.";
    w_.ShowTotalsMessage(prompt);
  }
  // After an abort the document is still ended, so the printer is not left mid-job. Any error text
  // still shows, but no count.
  void Abort() override { w_.EndPrintJob(); }

private:
  ReportDestinations& w_;
  CatalogState& st_;
  NeighbourServices& n_;
};

class AsciiOutput : public ListingOutput {
public:
  AsciiOutput(ReportDestinations& w, CatalogState& st, WindowState& state, NeighbourServices& n, OutputOptions o)
      : ListingOutput(o), w_(w), st_(st), state_(state), n_(n) {}
  bool Prepare() override {
    st_.Print.LastGroupText.clear();
    // An empty path means the dialog was cancelled or the overwrite was refused.
    w_.GetASCFile(state_.AsciiPath);
    if (state_.AsciiPath.empty()) return false;
    // Written beside an existing file and put in its place when complete:
    // a failure leaves the old file as it was.
    file_ = std::make_unique<ReplacementFile>(state_.AsciiPath);
    if (!file_->Ready()) {
      FileErrorBox(int16_t(file_->Error()));
      return false;
    }
    // Entries and totals are written to the temporary path through ExportFileNo. A value above
    // zero means that file is open.
    st_.Print.ExportFileNo = OpenFileWithPrompt(*st_.Files, file_->TempPath(), kModeOutput, 0, 0);
    st_.Print.ExportPath = state_.AsciiPath;
    return st_.Print.ExportFileNo > 0;
  }
  int16_t Output(float entryNo, const EntryRecord& entry) override {
    return n_.PrintEntry ? n_.PrintEntry(entryNo, entry) : 0;
  }
  void Finish(float count) override {
    w_.OutputTotals();
    if (!Close(true)) return;
    // When DeleteWhenEmpty is set, an empty listing is committed first and then removed, so
    // neither the old file nor an empty one remains.
    if (count == 0 && options_.DeleteWhenEmpty) {
      ::unlink(state_.AsciiPath.c_str());
      return;
    }
    std::string prompt = "Wrote" + plat::StrSingle(count) + " entries to ASCII file: " + state_.AsciiPath;
    w_.ShowTotalsMessage(prompt);
  }
  // The walk ended at an entry that could not be written (its failure has
  // been shown): the file goes without another word.
  void Abort() override { Close(false); }

private:
  // False after the file-error box when the file could not be completed.
  // keep: a complete file replaces the old one; otherwise it goes, silently.
  bool Close(bool keep) {
    // With nothing open there is nothing to close, and this counts as success.
    if (st_.Print.ExportFileNo <= 0) return true;
    // The file is flushed before it is closed. The flush error wins over the close error, so the
    // first failure is the one reported.
    int err = st_.Files->Flush(st_.Print.ExportFileNo);
    const int closed = st_.Files->Close(st_.Print.ExportFileNo);
    if (err == 0) err = closed;
    // The export number and path are cleared at once, so OutputTotals and later writes no longer
    // reach the closed file.
    st_.Print.ExportFileNo = 0;
    st_.Print.ExportPath.clear();
    if (!keep) {
      file_.reset();
      return false;
    }
    // Commit is tried only when the flush and close both succeeded.
    if (err == 0 && !file_->Commit()) err = file_->Error();
    file_.reset();
    if (err == 0) return true;
    // When the error box returns 3, a second message gives the replacement failure text for the
    // target path.
    if (FileErrorBox(int16_t(err)) == 3)
      plat::Ui().Message(ReplacementFailureText(err, state_.AsciiPath), kProgramTitle);
    return false;
  }
  ReportDestinations& w_;
  CatalogState& st_;
  WindowState& state_;
  NeighbourServices& n_;
  std::unique_ptr<ReplacementFile> file_;
};

class DbfOutput : public ListingOutput {
public:
  DbfOutput(ReportDestinations& w, CatalogState& st, WindowState& state, Db3Export& x, OutputOptions o)
      : ListingOutput(o), w_(w), st_(st), state_(state), x_(x) {}
  // The dBase file is named by its dialog and always placed in the program folder with ".DBF"
  // added. A handle of -1 means creation failed.
  bool Prepare() override {
    state_.DbfName = x_.Db3ExportDialog();
    if (state_.DbfName.empty()) return false;
    path_ = JoinPath(st_.Paths.ProgramDir, state_.DbfName + ".DBF");
    x_.Db3CreateFromCatalog(path_, handle_, fields_);
    return handle_ != -1;
  }
  int16_t Output(float, const EntryRecord& entry) override {
    // A failed write returns -1, which makes RunSearch stop the walk and call Abort.
    return x_.Db3WriteEntry(entry, handle_, fields_) ? 0 : -1;
  }
  void Finish(float count) override {
    const bool closed = x_.Db3Close(handle_);
    handle_ = -1;
    if (!closed) return;  // its message has been shown
    if (count == 0 && options_.DeleteWhenEmpty) {
      ::unlink(path_.c_str());
      return;
    }
    // With CountRecords set, the message shows the export's own record count instead of the number
    // of entries passed in.
    const float shown = options_.CountRecords ? float(x_.DbfRecordCount()) : count;
    std::string prompt = "Wrote" + plat::StrSingle(shown) + " entries to DBASE III file: " + path_;
    w_.ShowTotalsMessage(prompt);
  }
  // The partly written file is handed to Db3Discard, and the handle is cleared so that a second
  // Abort does nothing.
  void Abort() override {
    if (handle_ != -1) x_.Db3Discard(handle_);
    handle_ = -1;
  }

private:
  ReportDestinations& w_;
  CatalogState& st_;
  WindowState& state_;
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

std::string StandardFormat(double v) {
  if (!std::isfinite(v)) return plat::DoubleToText(v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", std::fabs(v));
  std::string digits(buf);
  const size_t dot = digits.find('.');
  std::string whole = digits.substr(0, dot), out;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A separator goes before digit i when the digits left, size - i, are a multiple of three. For
    // "1234567" that happens at i = 1 and i = 4.
    if (i > 0 && (whole.size() - i) % 3 == 0 && gGroup) out += gGroup;
    out += whole[i];
  }
  // The sign is judged after rounding, so -0.001 prints as "0.00" and not "-0.00".
  const bool negative = v < 0 && digits != "0.00";
  return (negative ? "-" : "") + out + gDecimal + digits.substr(dot + 1);
}

// ---- totals

void ReportDestinations::ClearTotals() { st_.Output.LineTotals.fill(0); }

// The totals section is added only when at least one line is a totaled type, and its heading
// appears once. The prompt is then shown, changed in place.
void ReportDestinations::ShowTotalsMessage(std::string& prompt) {
  bool first = true;
  for (int i = 0; i < kLineCount; ++i) {
    if (!IsTotaledLine(st_.Catalog.LineDefs[size_t(i)].LineType)) continue;
    if (first) prompt += "\n\nTOTALS:\n\n";
    first = false;
    prompt += Fixed(st_.Catalog.LineDefs[size_t(i)].Name, kLineNameSize) + "\t\t:\t" +
              StandardFormat(st_.Output.LineTotals[size_t(i)]) + "\n";
  }
  plat::Ui().Message(prompt, kProgramTitle);
}

void ReportDestinations::OutputTotals() {
  // PaperMode 2 skips the totals for every destination.
  if (st_.Output.PaperMode == 2) return;
  PrinterPort* printer = st_.Output.ReportDest == 1 ? NeighbourPrinter() : nullptr;
  auto line = [&](const std::string& text) {
    // Any destination other than 1 writes the totals to the export file, and only while one is
    // open. Otherwise the lines are dropped.
    if (st_.Output.ReportDest != 1) {
      if (st_.Print.ExportFileNo > 0) st_.Files->Print(st_.Print.ExportFileNo, text);
      return;
    }
    if (!printer) return;
    const int32_t h = printer->TextHeight(text);
    // A line that would pass the bottom starts a new page first. With Y 980, height 30 and a 1000
    // page, the line prints at 0 and Y becomes 30.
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
      line(std::string(10, ' ') + "TOTAL VALUE(S) BY LINE:");
      line(" ");
    }
    first = false;
    line(std::string(15, ' ') + Fixed(st_.Catalog.LineDefs[size_t(i)].Name, kLineNameSize) + ": " +
         StandardFormat(st_.Output.LineTotals[size_t(i)]));
  }
}

// ---- the print job

void ReportDestinations::BeginPrintJob(int16_t& cancel) {
  // In PaperMode 2 the caller's cancel value is left as it was. PrinterOutput sets it to 0, so the
  // job goes ahead.
  if (st_.Output.PaperMode == 2) return;
  cancel = 0;
  PrinterPort* printer = NeighbourPrinter();
  if (!printer) {
    plat::Ui().Message("Printer error. Please check printer and try again.", kProgramTitle);
    cancel = -1;
    return;
  }
  try {
    // Page state is reset for each job, with the title and page number marked as pending.
    if (neighbours_.ApplyPrinterFont) neighbours_.ApplyPrinterFont();
    st_.Print.Y = 0;
    st_.Print.PageNumber = 1;
    st_.Print.TopOfPage = -1;
    st_.Print.PageNoPending = -1;
    // "No Title" never prints the title of an earlier job.
    st_.Print.TitlePending = 0;
    // A missing title form, or a form that returns nothing, cancels the job.
    const auto title = neighbours_.frmRTitle ? neighbours_.frmRTitle() : std::nullopt;
    if (!title) {
      cancel = -1;
      return;
    }
    // Tag "1" leaves TitlePending at 0. Any other tag stores at most 130 characters of the title.
    if (title->Tag != "1") {
      st_.Print.TitlePending = -1;
      st_.Output.ReportTitle = title->Title.substr(0, 130);
    }
  } catch (...) {
    plat::Ui().Message("Printer error. Please check printer and try again.", kProgramTitle);
    cancel = -1;
  }
}

// With no printer the job counts as a success. Y is reset in every case, so the next job starts at
// the top.
bool ReportDestinations::EndPrintJob() {
  int error = 0;
  if (PrinterPort* printer = NeighbourPrinter()) {
    error = printer->EndDoc();
    // A document that never reached its printer or file is not a success.
    if (error != 0)
      plat::Ui().Message("Error: " + plat::StrSingle(float(error)) + "   " + printer->ErrorText(error), kProgramTitle);
  }
  st_.Print.Y = 0;
  return error == 0;
}

PrinterPort* ReportDestinations::NeighbourPrinter() { return neighbours_.Printer ? neighbours_.Printer() : nullptr; }

// ---- the ASCII file

void ReportDestinations::GetASCFile(std::string& path) {
  // The dialog suggests "<catalog name>.txt" in the program folder. Its own overwrite check is
  // off, so the user is asked only once.
  plat::FileDialogRequest req;
  req.title = "ASCII File";
  req.folder = st_.Paths.ProgramDir;
  req.fileName = JoinPath(st_.Paths.ProgramDir, st_.Catalog.CatalogName + ".txt");
  req.filter = "Text (*.txt)";
  req.defaultSuffix = "txt";
  req.save = true;
  req.confirmOverwrite = false;  // the question below is the one asked
  path.clear();
  std::vector<std::string> chosen;
  // An exception from the dialog is treated the same as a cancel.
  try {
    chosen = plat::Ui().FileDialog(req);
  } catch (...) {
    chosen.clear();
  }
  if (chosen.empty() || chosen.front().empty()) return;
  path = chosen.front();
  if (FileExists(path)) {
    const auto answer = plat::Ui().MessageBox("ASCII File: " + path + " already exists, OVERWRITE?", kProgramTitle,
                                              plat::MsgButtons::YesNo, plat::MsgIcon::Question);
    if (answer != plat::MsgResult::Yes) {
      path.clear();
      return;
    }
  }
  // Print position and top-of-page state are reset only for a path that was accepted.
  st_.Print.Y = 0;
  st_.Print.TopOfPage = -1;
}

// ---- destinations

SearchOutput* ReportDestinations::OutputFor(int16_t reportDest, OutputOptions options) {
  // A neighbour hook may supply its own output, which is returned untouched. Otherwise
  // state_.Output owns a new object, and the pointer returned is valid until the next call.
  if (SearchOutput* own = neighbours_.SearchOutputFor ? neighbours_.SearchOutputFor(reportDest) : nullptr) return own;
  std::shared_ptr<SearchOutput>& output = state_.Output;
  // The reset destroys the previous run's output before a new one is built.
  output.reset();
  switch (reportDest) {
    case 1: output = std::make_shared<PrinterOutput>(*this, st_, neighbours_, options); break;
    case 3: output = std::make_shared<AsciiOutput>(*this, st_, state_, neighbours_, options); break;
    // Without a dBase exchange, destination 4 yields null, and so does any unknown destination.
    // RunSearch treats null as "not ready".
    case 4:
      if (Db3Export* x = neighbours_.Db3Exchange ? neighbours_.Db3Exchange() : nullptr)
        output = std::make_shared<DbfOutput>(*this, st_, state_, *x, options);
      break;
    default: break;
  }
  return output.get();
}

}  // namespace qiv
