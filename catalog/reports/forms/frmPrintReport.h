#pragma once
// frmPrintReport (Print Report): what a report lists, one button a choice.
// The buttons are PrintReportButtons (reports/PrintReportRules.h), made in
// code into the layout of frmPrintReport.ui.
#include "ReportDialog.h"

#include <memory>
#include <vector>

namespace Ui {
class frmPrintReport;
}

namespace qiv {

class frmPrintReport : public ReportDialog {
  Q_OBJECT
public:
  explicit frmPrintReport(ReportContext ctx, QWidget* parent = nullptr);
  ~frmPrintReport() override;
  // The buttons in PrintReportButtons' order.
  const std::vector<QPushButton*>& Buttons() const { return buttons_; }
  // Shows the dialog modally: the chosen button's tag (0: Cancel, Escape
  // or the close box).
  int AskChoice();
  // The tag of the button chosen last (0 when none was).
  int Answered() const { return tag_; }
  void Choose(int tag);
  void cmdCancel_Click() override { Choose(0); }

private:
  std::unique_ptr<Ui::frmPrintReport> ui_;
  std::vector<QPushButton*> buttons_;
  int tag_ = 0;
};

}  // namespace qiv
