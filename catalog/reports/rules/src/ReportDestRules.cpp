/*
 * Moves report output options between the stored catalog settings and the fields of the report
 * destination dialog. Load copies the settings and the session's output choice into a
 * ReportOptions with text fields, and Ok runs every check on the edited text before it changes
 * anything. Ok then writes all options into the settings in one Change call, updates the status
 * panel and stores the program options. Only the catalog setting parts that differ from a snapshot
 * taken beforehand are written back. ZoomList and DestText are the lookup tables used in both
 * directions.
 */
#include "reports/ReportDestRules.h"

#include "ReportDialogHelpers.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/Startup.h"

#include <cerrno>

namespace qiv {

using namespace reportdetail;

// Load and Ok both index this one list, so a zoom index read back from the dialog always maps to
// the same stored percentage.
const std::array<int16_t, 8>& ReportDestRules::ZoomList() {
  static const std::array<int16_t, 8> z{15, 25, 33, 50, 66, 75, 100, 150};
  return z;
}

// Codes outside 0..4 give an empty string; Ok clamps the destination before it calls this.
std::string ReportDestRules::DestText(int16_t dest) {
  switch (dest) {
    case 0: return "MAIN WINDOW";
    case 1: return "PRINTER";
    case 2: return "QUICK VIEW";
    case 3: return "ASCII FILE";
    case 4: return "DBASE III";
    default: return "";
  }
}

ReportDestLoad ReportDestRules::Load(const CatalogState& st) {
  ReportDestLoad l;
  // This only warns and turns file output off; the remaining options still load.
  if (st.Catalog.CurrentSettings.CurrentReportName.empty()) {
    Say("No report format selected. Printer and file output disabled.  Go to the Report Maintenance screen and "
        "select a report format.");
    l.FileOutput = false;
  }
  const CatalogSettings& s = st.Catalog.CurrentSettings;
  ReportOptions& o = l.Options;
  o.Dest = st.Output.ReportDest;
  o.Paper = st.Output.PaperMode;
  // Each stored flag counts as on only when it is exactly 1; any other value reads as off.
  o.PrintMemos = s.PrintMemos == 1;
  o.PrintImages = s.PrintImages == 1;
  o.Dashed = s.Dashed == 1;
  o.ColHeadings = s.ColHeadings == 1;
  // LockTop holds three states (0, 1, 2), so both booleans come from it here and Ok rebuilds the
  // one value from them.
  o.LockTop = s.LockTop >= 1;
  o.NoSpace = s.LockTop == 2;
  o.PageNumbers = s.PageNum == 2;
  // If the stored zoom is not in the list, ZoomIndex keeps its default; a stored 66 gives index 4.
  for (size_t i = 0; i < ZoomList().size(); ++i)
    if (ZoomList()[i] == s.ImageZoom) o.ZoomIndex = int(i);
  // Numbers become text so that the dialog edits strings and Ok can validate them as typed.
  o.QVWidth = std::to_string(s.QVColWidth);
  o.TopMargin = std::to_string(s.TopMargin);
  l.ViewOnly = ViewOnlyRun(st.Program);
  return l;
}

// QIV.INI's keys of the options: the destination only when the user changed
// it here, so that another program's choice stored since stays. A failure
// is told once; the choice holds for the session.
void ReportDestRules::StoreProgramOptions(const CatalogState& st, int16_t dest) {
  // The && short-circuits: when SaveSingleListing fails, the destination is not written, and an
  // unchanged destination skips WriteReportDest. Either failure leads to the one message below.
  const bool stored = SaveSingleListing(st.Paths, st.Catalog.CurrentSettings.SingleListing) &&
                      (dest == st.Output.ReportDest || WriteReportDest(st.Paths, dest));
  if (!stored)
    Say(WriteFailureText(st.Paths.IniPath, WriteFailureReason(st.Paths.IniPath, errno),
                         "The report destination will hold until the program ends, but could not be stored."),
        plat::MsgIcon::Exclamation);
}

DialogStep ReportDestRules::Ok(CatalogState& st, const ReportOptions& o, MainWindowServices* main) {
  // In a view-only run the dialog stays open with no focus change and nothing is stored.
  if (ViewOnlyRun(st.Program)) return Stay("");
  // Every check before anything changes.
  if (o.TopMargin.empty()) {
    Say("Top Margin is blank.");
    return Stay("txtTopMargin");
  }
  // A length limit of two digits keeps the margin within 0..99, so the int16_t cast below cannot
  // overflow.
  if (!AllDigits(o.TopMargin) || o.TopMargin.size() > 2) {
    Say("Top Margin must be greater than 0");
    return Stay("txtTopMargin");
  }
  if (o.QVWidth.empty()) {
    Say("Quick View column width is blank.");
    return Stay("txtQVWidth");
  }
  // Text that is not one or two digits becomes -1 so that the range check rejects it. For example,
  // "2" gives 2 and fails because it is below 3, and "100" is too long, so it gives -1.
  const double qv = AllDigits(o.QVWidth) && o.QVWidth.size() <= 2 ? Number(o.QVWidth) : -1;
  if (qv < 3 || qv > 64) {
    Say("Quick View column width must be between 3 and 64.");
    return Stay("txtQVWidth");
  }
  // This snapshot is what ChangedParts compares against after the Change call.
  const CatalogSettings before = st.Catalog.CurrentSettings;
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& s) {
    s.TopMargin = static_cast<int16_t>(Number(o.TopMargin));
    s.QVColWidth = static_cast<int16_t>(qv);
    // An out-of-range ZoomIndex leaves the stored zoom as it was.
    if (o.ZoomIndex >= 0 && o.ZoomIndex < int(ZoomList().size())) s.ImageZoom = ZoomList()[size_t(o.ZoomIndex)];
    s.PrintMemos = o.PrintMemos ? 1 : 0;
    s.PrintImages = o.PrintImages ? 1 : 0;
    s.Dashed = o.Dashed ? 1 : 0;
    s.ColHeadings = o.ColHeadings ? 1 : 0;
    s.PageNum = o.PageNumbers ? 2 : 1;
    // NoSpace counts only when LockTop is ticked: ticked with NoSpace gives 2, ticked alone gives
    // 1, and unticked gives 0.
    s.LockTop = !o.LockTop ? 0 : (o.NoSpace ? 2 : 1);
  });
  // Out-of-range codes are pulled to the nearest end, so 7 becomes 4 and -1 becomes 0.
  const int16_t dest = static_cast<int16_t>(std::clamp<int>(o.Dest, 0, 4));
  if (main) main->SetPanel("RptDest", DestText(dest));
  // This must run before ReportDest is updated, because StoreProgramOptions compares the new
  // destination with the old one to decide whether to write it.
  StoreProgramOptions(st, dest);
  st.Output.ReportDest = dest;
  st.Output.PaperMode = static_cast<int16_t>(std::clamp<int>(o.Paper, 0, 2));
  // Only the report-option parts that changed are stored; when none changed, StoreReportSettings
  // returns at once.
  StoreReportSettings(st, ChangedParts(before, st.Catalog.CurrentSettings) & kReportOptionParts, "The report options");
  return DialogStep{"", std::nullopt, true};
}

}  // namespace qiv
