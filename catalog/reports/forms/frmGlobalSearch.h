#pragma once
// frmGlobalSearch (Global Search): one text looked for in every line. Its
// decisions are GlobalSearchRules (reports/GlobalSearchRules.h).
#include "ReportDialog.h"

#include <memory>

namespace Ui {
class frmGlobalSearch;
}

namespace qiv {

class frmGlobalSearch : public ReportDialog {
  Q_OBJECT
public:
  explicit frmGlobalSearch(ReportContext ctx, QWidget* parent = nullptr);
  ~frmGlobalSearch() override;
  void chkCaseSensitive_Click();
  void cmdOK_Click();
  void cmdReportSetup_Click() { OpenReportSetup(); }

private:
  std::unique_ptr<Ui::frmGlobalSearch> ui_;
};

}  // namespace qiv
