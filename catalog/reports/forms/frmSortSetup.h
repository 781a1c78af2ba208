#pragma once
// frmSortSetup (Sort Setup): the sort levels of the listings, drawn as a
// staircase. Its decisions are SortSetupRules (reports/SortSetupRules.h).
#include "ReportDialog.h"
#include "reports/SortSetupRules.h"

#include <memory>
#include <vector>

class QLabel;

namespace Ui {
class frmSortSetup;
}

namespace qiv {

class frmSortSetup : public ReportDialog {
  Q_OBJECT
public:
  explicit frmSortSetup(ReportContext ctx, QWidget* parent = nullptr);
  ~frmSortSetup() override;
  void cmdAdd_Click();
  void cmdRemove_Click();
  void cmdClearAll_Click();
  void cmdOK_Click();
  void cmdCancel_Click() override;
  SortSetupRules& Rules() { return rules_; }
  // The staircase: a label a level, an arrow from each level to the next.
  const std::vector<QLabel*>& LevelLabels() const { return lblLevel_; }
  const std::vector<QLabel*>& ArrowLabels() const { return imgArrow_; }

private:
  void ShowLevels();
  std::unique_ptr<Ui::frmSortSetup> ui_;
  SortSetupRules rules_;
  std::vector<QLabel*> lblLevel_;
  std::vector<QLabel*> imgArrow_;
};

}  // namespace qiv
