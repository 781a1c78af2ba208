#pragma once
// frmCriteria: the start or end of an alphabetical range, a line row for each
// line. Its decisions are CriteriaRules (reports/CriteriaRules.h).
#include "ReportDialog.h"

#include <memory>

namespace Ui {
class frmCriteria;
}

namespace qiv {

class LineRows;

class frmCriteria : public ReportDialog {
  Q_OBJECT
public:
  explicit frmCriteria(ReportContext ctx, QWidget* parent = nullptr);
  ~frmCriteria() override;
  LineRows& Rows() { return *rows_; }
  void cmdOK_Click();

private:
  LineRows* rows_;
  std::unique_ptr<Ui::frmCriteria> ui_;
};

// Set Start and Set End of frmListAlpha and frmSearch: that end of the range,
// then its criteria in frmCriteria, modally.
void AskCriteria(ReportContext& ctx, QWidget* parent, bool start);

}  // namespace qiv
