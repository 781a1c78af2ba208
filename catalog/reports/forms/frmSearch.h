#pragma once
// frmSearch (Search): the search criteria, alphabetically by a key line or
// through the whole catalog. Its decisions are SearchRules
// (reports/SearchRules.h).
#include "ReportDialog.h"
#include "reports/SearchRules.h"

#include <memory>

namespace Ui {
class frmSearch;
}

namespace qiv {

class LineRows;

class frmSearch : public ReportDialog {
  Q_OBJECT
public:
  explicit frmSearch(ReportContext ctx, QWidget* parent = nullptr);
  ~frmSearch() override;
  LineRows& Rows() { return *rows_; }
  void optAlpha_Click();
  void optSequential_Click();
  void cboKeyFields_Click();
  void cmdSetStart_Click();
  void cmdSetEnd_Click();
  void cmdClear_Click();
  void cmdStartSearch_Click();
  void cmdReportSetup_Click() { OpenReportSetup(); }

private:
  int KeyLine() const;
  void ApplyKind(bool alpha);
  std::unique_ptr<Ui::frmSearch> ui_;
  LineRows* rows_;
  KeyedLines keys_;
};

}  // namespace qiv
