/*
 * Name prompt: binds its .ui to PromptForm. It checks keys and OK against EnterNameRules under the
 * mode the opener set, and keeps the text OK accepted for AskText and Answer.
 */
#include "frmEnterName.h"

#include "platform/UiServices.h"

#include "ui_frmEnterName.h"

namespace qiv {

frmEnterName::frmEnterName(QWidget* parent) : PromptForm(parent), ui_(std::make_unique<Ui::frmEnterName>()) {
  ui_->setupUi(this);
  Bind();
}

frmEnterName::~frmEnterName() = default;

QLabel* frmEnterName::PromptLabel() const { return ui_->lblUserAction; }
QLineEdit* frmEnterName::Box() const { return ui_->txtName; }
QPushButton* frmEnterName::OkButton() const { return ui_->cmdOK; }
QPushButton* frmEnterName::CancelButton() const { return ui_->cmdCancel; }

bool frmEnterName::txtName_KeyPress(QChar key) {
  // The mode is handed to the rules again on each key and on OK, so SetMode may be called at any
  // time before the prompt is shown.
  rules_.SetMode(mode_.toStdString());
  if (rules_.KeyPasses(key.unicode())) return true;
  plat::Ui().Beep();
  return false;
}

void frmEnterName::cmdOK_Click() {
  rules_.SetMode(mode_.toStdString());
  const QString text = Box()->text();
  const PromptStep step = rules_.Ok(windowTitle().toStdString(), text.toStdU32String());
  // Stored only on acceptance. Answer and AskText also check the accepted flag, so a refused OK
  // never returns the new text.
  if (step.Accept) answer_ = text;
  Carry(step);
}

std::optional<QString> frmEnterName::AskText() {
  if (!Ask()) return std::nullopt;
  return answer_;
}

std::optional<QString> frmEnterName::Answer() const {
  if (!WasAccepted()) return std::nullopt;
  return answer_;
}

}  // namespace qiv
