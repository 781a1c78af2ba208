// The print module: layout of an entry by the report format, the printed
// block with its page breaks, title, page numbers, headings, picture and
// memo, and the same block as lines of the ASCII file.
#include "reports/PrintModule.h"

#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "qivlib/TextOps.h"
#include "mainwindow/MainRules.h"
#include "storage/ReplacementFile.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

constexpr const char* kCrLf = "\r\n";

// Only spaces are removed; tabs and line ends stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Pads with spaces or cuts to exactly n characters; for example "Title" with n 3 gives "Tit".
std::string Fixed(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Mid$(row, column, n) = text: replaces at most n characters from column
// (1-based), never lengthening the row.
void Overlay(std::string& row, int column, size_t n, const std::string& text) {
  // A column past the row's end writes nothing. Otherwise n is cut to the text and to the room
  // left: on a row of 80, column 78 with a 5-character text replaces only 3 characters.
  if (column < 1 || size_t(column) > row.size()) return;
  const size_t at = size_t(column) - 1;
  n = std::min({n, text.size(), row.size() - at});
  row.replace(at, n, text, 0, n);
}

int16_t Clamp16(int v, int lo, int hi) { return int16_t(std::clamp(v, lo, hi)); }

}  // namespace

// Keeps each position within the line count and the print row width. Row and Column stay 0 when
// unplaced, which callers skip, and LinesPerEntry is at least 1.
ReportColumn ClampedColumn(const ReportColumn& c) {
  ReportColumn r = c;
  r.Row = Clamp16(c.Row, 0, kLineCount);
  r.Column = Clamp16(c.Column, 0, kPrintRowWidth);
  r.Width = Clamp16(c.Width, 0, kPrintRowWidth);
  r.LinesPerEntry = Clamp16(c.LinesPerEntry, 1, kLineCount);
  return r;
}

// Only the first column's lines-per-entry value counts.
int LinesPerEntryOf(const ReportColumns& columns) { return ClampedColumn(columns[0]).LinesPerEntry; }

// Keeps the first nonzero error; later ones are dropped until error_ is reset to 0.
void PrintModule::Fail(int number) {
  if (error_ == 0 && number != 0) error_ = number;
}

void PrintModule::ClearPrintLines() {
  // Every row becomes kPrintRowWidth blanks, so Overlay has full-width rows to write into.
  for (std::string& row : st_.Print.Lines) row.assign(kPrintRowWidth, ' ');
}

// Index kLineCount is the entry number, active formulas are computed, and other lines are taken as
// stored. With names on (option Width 1), each value gets a fixed-width name and ": " in front,
// and its room grows by 16. Totaled line types add their numeric value to the running totals as
// they are laid out.
void PrintModule::LayoutEntryLines(const EntryRecord& entry, float entryNo) {
  const bool names = st_.Report.CurrentReportOptions.Width == 1;
  for (int i = 0; i < kReportColumnCount; ++i) {
    const ReportColumn c = ClampedColumn(st_.Report.CurrentReport[size_t(i)]);
    if (c.Row == 0 || c.Column == 0) continue;
    std::string prefix;
    if (names)
      prefix = (i == kLineCount ? Fixed("Entry #", kLineNameSize)
                                : Fixed(st_.Catalog.LineDefs[size_t(i)].Name, kLineNameSize)) +
               ": ";
    std::string value;
    if (i == kLineCount) {
      value = plat::SingleToText(entryNo);
    } else if (st_.Catalog.Formulas[size_t(i)].Active) {
      value = CalcLineValue(st_.Catalog, entry, i);
    } else {
      value = entry.Lines[size_t(i)];
    }
    if (i < kLineCount && IsTotaledLine(st_.Catalog.LineDefs[size_t(i)].LineType))
      st_.Output.LineTotals[size_t(i)] += plat::Val(value);
    Overlay(st_.Print.Lines[size_t(c.Row)], c.Column, size_t(c.Width) + (names ? 16 : 0), prefix + value);
  }
}

// With LockTop 1 or 2, row 1 works as a group header. When it repeats the previous entry's, output
// starts at row 2 and skips it. When it changes, it is remembered and mode 1 puts a blank line
// first. Every other mode starts at row 1.
int PrintModule::StartRow(bool& blankLine) {
  blankLine = false;
  const int16_t mode = st_.Catalog.CurrentSettings.LockTop;
  if (mode != 1 && mode != 2) return 1;
  if (st_.Print.Lines[1] == st_.Print.LastGroupText) return 2;
  st_.Print.LastGroupText = st_.Print.Lines[1];
  blankLine = mode == 1;
  return 1;
}

// The rows from StartRow through the lines per entry are joined with CR LF. The trailing pair is
// then removed, so the block ends on its last row's text.
std::string PrintModule::BuildEntryBlock(float entryNo) {
  std::string block;
  if (st_.Catalog.CurrentSettings.Dashed == 1) block += kSeparatorLine + plat::StrSingle(entryNo) + kCrLf;
  bool blank = false;
  const int start = StartRow(blank);
  if (blank) block += kCrLf;
  const int last = LinesPerEntryOf(st_.Report.CurrentReport);
  for (int r = start; r <= last; ++r) block += TrimRight(st_.Print.Lines[size_t(r)]) + kCrLf;
  if (block.size() >= 2 && block.compare(block.size() - 2, 2, kCrLf) == 0) block.resize(block.size() - 2);
  return block;
}

// With no export file number, the bad-file runtime error is recorded and the file layer is not
// called.
void PrintModule::WriteLine(const std::string& text) {
  if (st_.Print.ExportFileNo <= 0) {
    Fail(plat::rterr::BadFileNameOrNumber);
    return;
  }
  Fail(st_.Files->Print(st_.Print.ExportFileNo, text));
}

void PrintModule::WriteAsciiBlock(float entryNo) {
  if (st_.Catalog.CurrentSettings.Dashed == 1) WriteLine(kSeparatorLine + plat::StrSingle(entryNo));
  bool blank = false;
  const int start = StartRow(blank);
  // A blank line in the file is written as one space, as are empty rows below.
  if (blank) WriteLine(" ");
  const int last = LinesPerEntryOf(st_.Report.CurrentReport);
  for (int r = start; r <= last; ++r) {
    const std::string t = TrimRight(st_.Print.Lines[size_t(r)]);
    WriteLine(t.empty() ? " " : t);
  }
}

// Without a printer, kPrinterError is recorded; otherwise the printer's result at the current Y
// goes to Fail.
void PrintModule::PrintLineAt(const std::string& text, int tabColumn, const std::string& tabText) {
  if (!printer_) {
    Fail(kPrinterError);
    return;
  }
  Fail(printer_->Print(st_.Print.Y, text, tabColumn, tabText));
}

// Reuses the print rows. Each placed field gets its name, or "Entry #", at its column, with the
// name's own length as its room. Rows 1 through the lines per entry then go to the printer, moving
// Y by each line's height, or to the file. Because the rows are cleared here, the entry must be
// laid out after this.
void PrintModule::PrintHeadings() {
  ClearPrintLines();
  for (int i = 0; i < kReportColumnCount; ++i) {
    const ReportColumn c = ClampedColumn(st_.Report.CurrentReport[size_t(i)]);
    if (c.Row == 0 || c.Column == 0) continue;
    const std::string heading = i == kLineCount ? "Entry #" : TrimRight(st_.Catalog.LineDefs[size_t(i)].Name);
    Overlay(st_.Print.Lines[size_t(c.Row)], c.Column, heading.size(), heading);
  }
  const int last = LinesPerEntryOf(st_.Report.CurrentReport);
  for (int r = 1; r <= last; ++r) {
    std::string t = TrimRight(st_.Print.Lines[size_t(r)]);
    if (t.empty()) t = " ";
    if (ToPrinter()) {
      PrintLineAt(t);
      if (printer_) st_.Print.Y += printer_->TextHeight(t);
    } else {
      WriteLine(t);
    }
  }
  // TopOfPage 0 marks the headings as done for this page.
  st_.Print.TopOfPage = 0;
}

// PaperMode 1 first asks for a new sheet. Modes 0 and 1 start a new page; other modes only reset
// Y. With PageNum 2, the page counter rises, capped at INT16_MAX, and is printed at kPrintColumn
// on the top line. Any failure, including having no printer, gives one error message at the end.
void PrintModule::NewPrintPage() {
  bool failed = false;
  auto check = [&failed](int e) { failed = failed || e != 0; };
  if (!printer_) {
    failed = true;
  } else {
    if (st_.Output.PaperMode == 1)
      plat::Ui().Message("Insert a New Sheet of Paper in the Printer", kProgramTitle, plat::MsgIcon::Exclamation);
    if (st_.Output.PaperMode == 0 || st_.Output.PaperMode == 1) check(printer_->NewPage());
    ApplyPrinterFont(ss_, *printer_);
  }
  st_.Print.Y = 0;
  if (st_.Catalog.CurrentSettings.PageNum == 2) {
    if (st_.Print.PageNumber < INT16_MAX) ++st_.Print.PageNumber;
    const std::string number = plat::StrSingle(float(st_.Print.PageNumber));
    if (printer_) {
      check(printer_->Print(0, "", kPrintColumn, number));
      st_.Print.Y = printer_->TextHeight(number);
    }
  }
  // -1 makes the next entry print the top margin and headings.
  st_.Print.TopOfPage = -1;
  if (failed) {
    plat::Ui().Beep();
    plat::Ui().Message("Printer Error.", kProgramTitle);
  }
}

// A CR within the first width-1 characters ends a line. Otherwise the cut falls after the last
// space among the first width characters, or at width when there is no space. The added CR ends
// the final piece, so an empty memo gives one empty line. Example: width 10 turns "one two three
// four" into "one two ", "three ", "four".
std::vector<std::string> PrintModule::WrapMemo(const std::string& memo, int width) {
  width = std::max(1, width);
  std::vector<std::string> lines;
  std::string text = memo + "\r";
  size_t at = 0;
  // Each pass consumes at least one character, so the loop ends.
  while (at < text.size()) {
    const std::string_view rest(text.data() + at, text.size() - at);
    const size_t cr = rest.find('\r');
    std::string line;
    if (cr != std::string_view::npos && cr + 1 < size_t(width)) {
      line.assign(rest.substr(0, cr));
      at += cr + 1;
      if (at < text.size() && text[at] == '\n') ++at;  // a CR LF pair; a lone CR takes nothing more
    } else {
      const std::string_view head = rest.substr(0, size_t(width));
      const size_t blank = head.rfind(' ');
      const size_t n = blank == std::string_view::npos ? head.size() : blank + 1;
      line.assign(rest.substr(0, n));
      at += n;
    }
    // Line ends inside a cut never reach the output as characters.
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }), line.end());
    lines.push_back(std::move(line));
  }
  return lines;
}

// Counts how many "a" characters fit across the page less one tab, then takes 90% of that,
// rounding half-even each time. Example: page 9000, tab 600, "a" 100 gives 84, then 75.6, which
// rounds to 76. Without a printer or a positive "a" width the result is 1.
int PrintModule::PrinterWidthForMemo() {
  if (!printer_) return 1;
  const int32_t a = printer_->TextWidth("a");
  if (a <= 0) return 1;
  const double fit = plat::RoundHalfEven(double(printer_->ScaleWidth() - printer_->TextWidth("\t")) / a);
  return int(plat::RoundHalfEven(fit * 90 / 100));
}

void PrintModule::PrintMemo(float memoNo) {
  // Memo lines are indented by a tab, and file output wraps at 70 characters.
  const int width = ToPrinter() ? PrinterWidthForMemo() : 70;
  for (const std::string& part : WrapMemo(ReadMemo(st_, memoNo), width)) {
    const std::string line = "\t" + part;
    if (ToPrinter()) {
      const int32_t h = printer_ ? printer_->TextHeight(line) : 0;
      // Each memo line that would pass the page bottom starts a new page first.
      if (printer_ && st_.Print.Y + h > printer_->ScaleHeight()) NewPrintPage();
      PrintLineAt(line);
      st_.Print.Y += h;
    } else {
      WriteLine(line);
    }
  }
  if (ToPrinter()) {
    // The blank line that ends the memo is printed only where it fits; at
    // the bottom of the page its room is still taken, so what comes next
    // starts a new page.
    const int32_t h = printer_ ? printer_->TextHeight(" ") : 0;
    if (!printer_ || st_.Print.Y + h <= printer_->ScaleHeight()) PrintLineAt(" ");
    st_.Print.Y += h;
  } else {
    WriteLine(" ");
  }
}

// Returns -1 when the attachment name read from the line leads to a picture the printer can size.
// Its size is scaled by ImageZoom percent and rounded half-even, so zoom 50 on a 301 by 200
// picture gives 150 by 100. Otherwise it returns 0 with both sizes 0.
int16_t PrintModule::LoadEntryPicture(const std::string& line21, std::string& path, int32_t& height, int32_t& width) {
  height = width = 0;
  std::string buffer(65, ' ');
  if (qivlib::GetBMPName(line21, buffer) != 0 || !printer_) return 0;
  path = AttachmentPath(st_.Paths.CatalogDir, TrimRight(buffer));
  int32_t w = 0, h = 0;
  if (!printer_->PictureSize(path, w, h)) return 0;
  const double zoom = st_.Catalog.CurrentSettings.ImageZoom / 100.0;
  width = int32_t(plat::RoundHalfEven(zoom * w));
  height = int32_t(plat::RoundHalfEven(zoom * h));
  return -1;
}

int16_t PrintModule::PrintEntryToFile(float entryNo, const EntryRecord& entry) {
  // The headings use the rows too, so they go first and the entry is laid
  // out after them (the file's first block is the entry, not the headings).
  if (st_.Print.TopOfPage && st_.Catalog.CurrentSettings.ColHeadings == 1) PrintHeadings();
  st_.Print.TopOfPage = 0;
  ClearPrintLines();
  LayoutEntryLines(entry, entryNo);
  WriteAsciiBlock(entryNo);
  // The memo follows only when the block was written without error.
  if (entry.MemoNo >= 1 && st_.Catalog.CurrentSettings.PrintMemos != 0 && error_ == 0) PrintMemo(entry.MemoNo);
  // File output never prints a title or page number, so both pending flags are just cleared.
  st_.Print.TitlePending = 0;
  st_.Print.PageNoPending = 0;
  if (error_ != 0) {
    // A file that cannot take the block ends the walk, and the user is told.
    if (FileErrorBox(int16_t(error_)) == 3)
      plat::Ui().Message(ReplacementFailureText(error_, st_.Print.ExportPath), kProgramTitle);
    return -1;
  }
  return 0;
}

// Resets the error and hands file output to PrintEntryToFile. For the printer it lays out and
// measures the block, breaks the page when the block does not fit, and then prints the margin, the
// title or page number, the headings, the block, the picture and the memo. Returns -1 after an
// error and 0 otherwise; an empty block prints nothing and returns 0.
int16_t PrintModule::PrintEntry(float entryNo, const EntryRecord& entry) {
  error_ = 0;
  if (!ToPrinter()) return PrintEntryToFile(entryNo, entry);

  ClearPrintLines();
  LayoutEntryLines(entry, entryNo);
  const std::string block = BuildEntryBlock(entryNo);
  if (block.empty()) return 0;
  int32_t blockHeight = printer_ ? printer_->TextHeight(block) : 0;
  std::string picture;
  int32_t picHeight = 0, picWidth = 0;
  bool hasPicture = false;
  if (st_.Catalog.CurrentSettings.PrintImages != 0 &&
      LoadEntryPicture(entry.Lines[kLineCount - 1], picture, picHeight, picWidth)) {
    hasPicture = true;
    // The block takes the taller of its text and its picture.
    blockHeight = std::max(blockHeight, picHeight);
  }
  if (printer_ && printer_->ScaleHeight() < st_.Print.Y + blockHeight) NewPrintPage();
  const int32_t blankHeight = printer_ ? printer_->TextHeight(" ") : 0;
  // Top margin lines are printed one blank-line height apart, only at a page top.
  if (st_.Catalog.CurrentSettings.TopMargin > 0 && st_.Print.TopOfPage) {
    const int32_t top = st_.Print.Y;
    for (int k = 0; k < st_.Catalog.CurrentSettings.TopMargin; ++k) {
      st_.Print.Y = top + k * blankHeight;
      PrintLineAt(" ");
    }
    st_.Print.Y = top + st_.Catalog.CurrentSettings.TopMargin * blankHeight;
  }
  const bool pageNumbers = st_.Catalog.CurrentSettings.PageNum == 2;
  // The first title carries page number 1 at kPrintColumn when pages are numbered. A blank line
  // follows, and Y ends two blank heights below where the title began.
  if (st_.Print.TitlePending) {
    PrintLineAt(st_.Output.ReportTitle, pageNumbers ? kPrintColumn : 0, pageNumbers ? "1" : "");
    const int32_t top = st_.Print.Y;
    st_.Print.Y =
        top + (printer_ ? printer_->TextHeight(st_.Output.ReportTitle.empty() ? " " : st_.Output.ReportTitle) : 0);
    PrintLineAt(" ");
    st_.Print.Y = top + 2 * blankHeight;
    st_.Print.TitlePending = 0;
  } else if (st_.Print.PageNoPending && pageNumbers) {
    PrintLineAt("", kPrintColumn, "1");
    if (printer_) st_.Print.Y += printer_->TextHeight("1");
  }
  st_.Print.PageNoPending = 0;
  if (st_.Catalog.CurrentSettings.ColHeadings == 1 && st_.Print.TopOfPage) PrintHeadings();
  st_.Print.TopOfPage = 0;
  // Errors from the margin, title and headings are cleared here; only the block, the picture and
  // the memo set the result.
  error_ = 0;

  PrintLineAt(block);
  if (hasPicture && printer_)
    Fail(printer_->PaintPicture(picture, printer_->ScaleWidth() - picWidth, st_.Print.Y, picWidth, picHeight));
  st_.Print.Y += blockHeight;
  if (error_ != 0) {
    const std::string text = printer_ ? printer_->ErrorText(error_) : "Printer error";
    plat::Ui().Message("Error: " + plat::StrSingle(float(error_)) + "   " + text, kProgramTitle);
  }
  if (entry.MemoNo >= 1 && st_.Catalog.CurrentSettings.PrintMemos != 0 && error_ == 0) PrintMemo(entry.MemoNo);
  return error_ != 0 ? -1 : 0;
}

}  // namespace qiv
