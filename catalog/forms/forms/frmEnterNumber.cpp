/*
 * Number prompt: binds its .ui to PromptForm and checks keys and OK against EnterNumberRules. It
 * keeps no answer; the opener reads the box after Ask.
 */
#include "frmEnterNumber.h"

#include "platform/UiServices.h"

#include "ui_frmEnterNumber.h"

namespace qiv {

frmEnterNumber::frmEnterNumber(QWidget* parent) : PromptForm(parent), ui_(std::make_unique<Ui::frmEnterNumber>()) {
  ui_->setupUi(this);
  Bind();
  // Unlike the name prompt, this one puts the focus in its box when shown.
  focusBoxOnShow_ = true;
}

frmEnterNumber::~frmEnterNumber() = default;

QLabel* frmEnterNumber::PromptLabel() const { return ui_->lblUserAction; }
QLineEdit* frmEnterNumber::Box() const { return ui_->txtNumber; }
QPushButton* frmEnterNumber::OkButton() const { return ui_->cmdOK; }
QPushButton* frmEnterNumber::CancelButton() const { return ui_->cmdCancel; }

bool frmEnterNumber::txtNumber_KeyPress(QChar key) {
  if (rules_.KeyPasses(key.unicode())) return true;
  plat::Ui().Beep();
  return false;
}

// The rules' step alone decides whether the prompt closes.
void frmEnterNumber::cmdOK_Click() { Carry(rules_.Ok(Box()->text().toStdU32String())); }

}  // namespace qiv
