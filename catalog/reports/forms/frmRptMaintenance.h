#pragma once
// frmRptMaintenance (Report Maintenance): the report formats of the program
// folder. Its decisions are ReportMaintenanceRules
// (reports/ReportMaintenanceRules.h); handlers are public so tests call them.
#include "ReportDialog.h"
#include "reports/ReportMaintenanceRules.h"

#include <memory>

class QStringListModel;

namespace Ui {
class frmRptMaintenance;
}

namespace qiv {

class frmRptMaintenance : public ReportDialog {
  Q_OBJECT
public:
  explicit frmRptMaintenance(ReportContext ctx, QWidget* parent = nullptr);
  ~frmRptMaintenance() override;
  void cmdNew_Click();
  void cmdEdit_Click();
  void cmdCopy_Click();
  void cmdRename_Click();
  void cmdDelete_Click();
  void cmdSelect_Click();
  void lstReports_DblClick() { cmdSelect_Click(); }
  void cmdExit_Click();
  ReportMaintenanceRules& Rules() { return rules_; }

private:
  void Show();
  void TakeHighlight();
  ReportMaintenanceRules rules_;
  std::unique_ptr<Ui::frmRptMaintenance> ui_;
  QStringListModel* model_;
};

}  // namespace qiv
