#pragma once
// Where the searches and listings send their hits: the printer (ReportDest
// 1), an ASCII file (3) or a dBase III file (4), with the line totals, the
// print job and the choice of the ASCII file.
#include "mainwindow/EntryScreen.h"
#include "mainwindow/Services.h"

#include <cstdint>
#include <string>

namespace qiv {

// What a listing asks of the window's own outputs.
struct OutputOptions {
  // An output file without a hit goes (Global Search, Find Deleted).
  bool DeleteWhenEmpty = false;
  // The dBase III summary counts the table's records (Global Search).
  bool CountRecords = false;
};

class ReportDestinations {
public:
  explicit ReportDestinations(WindowParts parts) : st_(parts.st), neighbours_(parts.neighbours), state_(parts.state) {}

  // The output of ReportDest 1, 3 or 4 for one run: the neighbours' when
  // they offer one, else the window's own (null: none).
  SearchOutput* OutputFor(int16_t reportDest, OutputOptions options = {});

  // The ASCII file of a run: the path chosen, "" when cancelled or refused.
  void GetASCFile(std::string& path);
  // Appends the totals block to prompt and shows it.
  void ShowTotalsMessage(std::string& prompt);
  // The totals block at the end of a printed list or ASCII file.
  void OutputTotals();
  void ClearTotals();
  // cancel -1 when the job must not go on.
  void BeginPrintJob(int16_t& cancel);
  // Ends the printer document; false (after the printer error box) when
  // it did not reach the printer or its file.
  bool EndPrintJob();
  // The neighbours' printer, or nullptr when none is offered.
  PrinterPort* NeighbourPrinter();

private:
  CatalogState& st_;
  NeighbourServices& neighbours_;
  WindowState& state_;
};

// The "Standard" number format: thousands separators and two decimals, in
// the separators the program set (",", "." until then).
std::string StandardFormat(double v);
void SetStandardSeparators(char group, char decimal);

}  // namespace qiv
