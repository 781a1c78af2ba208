/*
 * Shows the formula of a calculated line as two field combos and an operator combo filled from
 * EditFormulaRules, and writes the choices back into the rules on OK. The dialog closes only when
 * the rules accept them; otherwise it beeps and stays open.
 */
#include "frmEditFormula.h"

#include "FormUtils.h"
#include "ui_frmEditFormula.h"

#include "platform/QtUi.h"
#include "platform/UiServices.h"

namespace qiv {

frmEditFormula::frmEditFormula(CatalogState& st, const CatSetupRules& setup, QWidget* parent)
    : QDialog(parent), st_(st), ui_(std::make_unique<Ui::frmEditFormula>()) {
  ui_->setupUi(this);
  rules_.Load(st, setup);
  // Both field combos get the same items in the same order, so an index means the same item in
  // either, with the item's data as user data.
  for (const auto& item : rules_.Items) {
    ui_->cboField1->addItem(plat::FromAnsi(item.Text), int(item.Data));
    ui_->cboField2->addItem(plat::FromAnsi(item.Text), int(item.Data));
  }
  for (size_t k = 0; k < rules_.Operators.size(); ++k) ui_->cboOperator->addItem(plat::Q(rules_.Operators[k]), int(k));
  ui_->cboField1->setCurrentIndex(rules_.Field1);
  ui_->cboField2->setCurrentIndex(rules_.Field2);
  ui_->cboOperator->setCurrentIndex(rules_.Operator);
  ui_->lblFieldName->setText(plat::FromAnsi(rules_.FieldName));
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
}

frmEditFormula::~frmEditFormula() = default;

void frmEditFormula::cmdOK_Click() {
  rules_.Field1 = ui_->cboField1->currentIndex();
  rules_.Field2 = ui_->cboField2->currentIndex();
  // An operator index of -1 (no selection) becomes 0, the first operator.
  rules_.Operator = std::max(0, ui_->cboOperator->currentIndex());
  if (!rules_.Ok(st_)) {
    plat::Ui().Beep();
    return;
  }
  done(QDialog::Accepted);
}

void frmEditFormula::cmdCancel_Click() { done(QDialog::Rejected); }

}  // namespace qiv
