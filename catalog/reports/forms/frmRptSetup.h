#pragma once
// frmRptSetup (Edit Report Format): the designer that places the fields of a
// format on a character grid. Its decisions are ReportDesignRules
// (reports/ReportDesignRules.h); handlers are public so tests call them.
#include "ReportDialog.h"
#include "reports/ReportDesignRules.h"

#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class frmRptSetup;
}

namespace qiv {

class frmRptSetup : public ReportDialog {
  Q_OBJECT
public:
  explicit frmRptSetup(ReportContext ctx, QWidget* parent = nullptr);
  ~frmRptSetup() override;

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
  // What Save / Exit calls with the design in WorkReport: the window closes
  // only when it says true, and keeps the user's layout otherwise.
  void SetStore(std::function<bool()> store) { store_ = std::move(store); }
  // A field's label on the design area (made in code, "lblField_<field>").
  QLabel* FieldLabel(int field) const { return lblField_[size_t(field)]; }
  // Twips per pixel of the design area.
  static constexpr int kTwipsPerPixel = 15;

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  void LayoutLabels();
  void ShowSelection();
  std::unique_ptr<Ui::frmRptSetup> ui_;
  std::array<QLabel*, ReportDesignRules::kFieldCount> lblField_{};
  ReportDesignRules rules_;
  std::function<bool()> store_;
  bool syncing_ = false;
};

}  // namespace qiv
