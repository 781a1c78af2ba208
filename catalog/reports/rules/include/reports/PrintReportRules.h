#pragma once
// frmPrintReport: the buttons that choose what a report lists.
#include "reports/ReportDialogRules.h"

#include <vector>

namespace qiv {

struct PrintChoiceButton {
  std::string Name;  // control name
  std::string Caption;
  int Tag = 0;
  bool Visible = true;
};
std::vector<PrintChoiceButton> PrintReportButtons(const MainWindowServices* main);

}  // namespace qiv
