#pragma once
// The number prompt. The opener sets the caption, lblUserAction and the
// box's length or password character, shows it through Ask(), which says
// whether OK accepted it, then reads txtNumber.
#include "PromptForm.h"

namespace qiv {

class frmEnterNumber : public PromptForm {
  Q_OBJECT
public:
  explicit frmEnterNumber(QWidget* parent = nullptr);

  void cmdOK_Click() override;
  bool txtNumber_KeyPress(QChar key);

protected:
  bool BoxKeyPress(QChar key) override { return txtNumber_KeyPress(key); }
  PromptRules& Rules() override { return rules_; }
  const PromptRules& Rules() const override { return rules_; }

private:
  EnterNumberRules rules_;
};

}  // namespace qiv
