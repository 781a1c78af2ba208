#pragma once
// The print module: one catalog entry at a time, laid out by the selected
// report format, to the printer (ReportDest 1) or into the open ASCII file
// ExportFileNo (any other destination). The print job's state is the
// CatalogState's PrintJob part (st.Print: Y, PageNumber, TopOfPage,
// TitlePending, ...); the starters of a job set it up and end the job.
#include "mainwindow/PrinterPort.h"
#include "storage/CatalogState.h"
#include "storage/Startup.h"

#include <cstdint>
#include <string>

namespace qiv {

// The separator line before the entry number.
inline constexpr const char* kSeparatorLine = "-----------------------------------------------------------ENTRY:     ";
inline constexpr int kPrintRowWidth = 255;
inline constexpr int kPrintColumn = 64;  // the tab column of page numbers

// A report format as the layout may use it: rows 1 to 21, columns 1 to 255,
// widths 0 to 255, lines per entry 1 to 21. A damaged file can hold
// anything; every layout goes through this first.
ReportColumn ClampedColumn(const ReportColumn& c);
int LinesPerEntryOf(const ReportColumns& columns);

class PrintModule {
public:
  // printer may be null: printer output then fails with the printer error.
  PrintModule(CatalogState& st, const StartupState& ss, PrinterPort* printer) : st_(st), ss_(ss), printer_(printer) {}
  void SetPrinter(PrinterPort* printer) { printer_ = printer; }
  PrinterPort* Printer() const { return printer_; }

  // -1 when an error occurred while the entry was output (the caller ends
  // its walk), else 0.
  int16_t PrintEntry(float entryNo, const EntryRecord& entry);
  void NewPrintPage();

  // The memo wrap: the lines of text at width (at least 1) as PrintMemo
  // outputs them, without the leading TAB.
  static std::vector<std::string> WrapMemo(const std::string& memo, int width);

private:
  friend struct PrintModuleTesting;  // reports/PrintModuleTesting.h
  // The steps of PrintEntry.
  void ClearPrintLines();
  void LayoutEntryLines(const EntryRecord& entry, float entryNo);
  std::string BuildEntryBlock(float entryNo);
  void WriteAsciiBlock(float entryNo);
  // The entry as a block of the ASCII file; -1 when the file refused it
  // (the user was told).
  int16_t PrintEntryToFile(float entryNo, const EntryRecord& entry);
  void PrintHeadings();
  void PrintMemo(float memoNo);
  // -1 when the entry's 21st line names a picture that could be read; its
  // path and zoomed size (twips) in the out-parameters.
  int16_t LoadEntryPicture(const std::string& line21, std::string& path, int32_t& height, int32_t& width);

  bool ToPrinter() const { return st_.Output.ReportDest == 1; }
  void Fail(int number);
  int PrinterWidthForMemo();
  void PrintLineAt(const std::string& text, int tabColumn = 0, const std::string& tabText = "");
  void WriteLine(const std::string& text);
  // The first row a block starts at (lock-top rule) and whether a blank
  // line goes before the rows.
  int StartRow(bool& blankLine);

  CatalogState& st_;
  const StartupState& ss_;
  PrinterPort* printer_;
  int error_ = 0;  // the first error of the current step sequence
};

}  // namespace qiv
