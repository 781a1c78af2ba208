#pragma once
// The report formats' windows: the maintenance list and the designer. Each
// binds its controls (laid out in its .ui file) and forwards to its rules
// (ReportFormatRules.h); handlers are public so tests call them.
#include "ReportForms.h"
#include "reports/ReportFormatRules.h"

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListView;
class QSpinBox;
class QStringListModel;
class QToolButton;

namespace qiv {

class frmRptMaintenance : public ReportDialog {
  Q_OBJECT
public:
  explicit frmRptMaintenance(ReportContext ctx, QWidget* parent = nullptr);
  QListView* lstReports;
  QLabel* lblCurrentName;
  QPushButton *cmdNew, *cmdEdit, *cmdCopy, *cmdRename, *cmdDelete, *cmdSelect, *cmdExit;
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
  QStringListModel* model_;
  ReportMaintenanceRules rules_;
};

class frmRptSetup : public ReportDialog {
  Q_OBJECT
public:
  explicit frmRptSetup(ReportContext ctx, QWidget* parent = nullptr);
  QFrame* picDesign;
  std::array<QLabel*, ReportDesignRules::kFieldCount> lblField{};
  QComboBox* cboFieldName;
  QSpinBox *spnWidth, *spnLines;
  QToolButton *cmdUp, *cmdDown, *cmdLeft, *cmdRight, *cmdScrollLeft, *cmdScrollRight;
  QPushButton *cmdRemove, *cmdSave, *cmdCancel;
  QCheckBox* chkShowTitles;
  QLabel *lblCol, *lblRow;

  void cboFieldName_Click();
  // A left click on the design area at (x, y) pixels.
  void picDesign_MouseDown(int x, int y);
  void lblField_MouseDown(int field);
  void cmdUp_Click();
  void cmdDown_Click();
  void cmdLeft_Click();
  void cmdRight_Click();
  void cmdScrollLeft_Click();
  void cmdScrollRight_Click();
  void spnWidth_Change();
  void spnLines_Change();
  void cmdRemove_Click();
  void chkShowTitles_Click();
  void cmdSave_Click();
  void cmdCancel_Click() override;
  ReportDesignRules& Rules() { return rules_; }
  // Twips per pixel of the design area.
  static constexpr int kTwipsPerPixel = 15;

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  void LayoutLabels();
  void ShowSelection();
  ReportDesignRules rules_;
  bool syncing_ = false;
};

}  // namespace qiv
