#pragma once
// frmReportDest (Select Report Options): the destination, paper and format
// of a report.
#include "reports/ReportDialogRules.h"

#include <array>
#include <cstdint>

namespace qiv {

struct ReportOptions {
  int16_t Dest = 0;
  int16_t Paper = 0;
  bool PrintMemos = false, PrintImages = false, Dashed = false, ColHeadings = false;
  bool LockTop = false, NoSpace = false, PageNumbers = false;
  int ZoomIndex = -1;  // into ZoomList, -1 none
  std::string QVWidth, TopMargin;
};
struct ReportDestLoad {
  ReportOptions Options;
  bool FileOutput = true;  // Printer and ASCII File may be chosen
  bool ViewOnly = false;   // only Cancel works
};
struct ReportDestRules {
  static const std::array<int16_t, 8>& ZoomList();
  static ReportDestLoad Load(const CatalogState& st);  // shows the no-format message
  // OK: every check first; then SingleListing, the members, the panel, the
  // report destination in QIV.INI and the catalog settings.
  static DialogStep Ok(CatalogState& st, const ReportOptions& o, MainWindowServices* main);
  static std::string DestText(int16_t dest);

private:
  static void StoreProgramOptions(const CatalogState& st, int16_t dest);
};

}  // namespace qiv
