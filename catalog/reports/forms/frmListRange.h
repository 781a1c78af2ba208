#pragma once
// frmListRange (List Range): the entry numbers a listing runs between. Its
// decisions are ListRangeRules (reports/ListRangeRules.h).
#include "ReportDialog.h"

#include <memory>

namespace Ui {
class frmListRange;
}

namespace qiv {

class frmListRange : public ReportDialog {
  Q_OBJECT
public:
  explicit frmListRange(ReportContext ctx, QWidget* parent = nullptr);
  ~frmListRange() override;
  void cmdOK_Click();
  void cmdReportSetup_Click() { OpenReportSetup(); }

private:
  std::unique_ptr<Ui::frmListRange> ui_;
};

}  // namespace qiv
