/*
 * Builds the print-report choice buttons. Five fixed search kinds return 1 to 5, and Cancel
 * returns 0. Three speed-search buttons return 6 to 8; they stay hidden, with default captions,
 * unless a main window is given and reports them visible, in which case their captions come from
 * it.
 */
#include "reports/PrintReportRules.h"

#include "ReportDialogHelpers.h"

namespace qiv {

using namespace reportdetail;

std::vector<PrintChoiceButton> PrintReportButtons(const MainWindowServices* main) {
  std::vector<PrintChoiceButton> b = {
      {"cmdListRange", "List &Range", 1, true},
      {"cmdListAlpha", "List &Alphabetically", 2, true},
      {"cmdSearch", "&Search", 3, true},
      {"cmdGlobal", "&Global Search", 4, true},
      {"cmdFindDeleted", "&Find Deleted", 5, true},
  };
  for (int k = 0; k < 3; ++k) {
    PrintChoiceButton s{"cmdSpeed" + std::to_string(k + 1), "Find Field" + std::to_string(k + 1), 6 + k, false};
    if (main && main->SpeedSearchVisible(k)) {
      s.Visible = true;
      s.Caption = TrimRightBlanks(main->SpeedSearchCaption(k));
    }
    b.push_back(s);
  }
  b.push_back({"cmdCancel", "&Cancel", 0, true});
  return b;
}

}  // namespace qiv
