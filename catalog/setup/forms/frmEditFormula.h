#pragma once
// "Edit Formula": the formula of a calculated line, from frmCatSetup. Its
// decisions are EditFormulaRules (setup/EditFormulaRules.h).
#include "setup/EditFormulaRules.h"

#include <QDialog>
#include <memory>

namespace Ui {
class frmEditFormula;
}

namespace qiv {

class frmEditFormula : public QDialog {
  Q_OBJECT
public:
  frmEditFormula(CatalogState& st, const CatSetupRules& setup, QWidget* parent = nullptr);
  ~frmEditFormula() override;
  EditFormulaRules& Rules() { return rules_; }
  void cmdOK_Click();
  void cmdCancel_Click();

private:
  CatalogState& st_;
  std::unique_ptr<Ui::frmEditFormula> ui_;
  EditFormulaRules rules_;
};

}  // namespace qiv
