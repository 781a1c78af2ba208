#pragma once
// The number prompt. The opener sets the caption, lblUserAction and the
// box's length or password character, shows it through Ask(), which says
// whether OK accepted it, then reads txtNumber. Its grey window and box are
// the .ui's palettes.
#include "PromptForm.h"

#include <memory>

namespace Ui {
class frmEnterNumber;
}

namespace qiv {

class frmEnterNumber : public PromptForm {
  Q_OBJECT
public:
  explicit frmEnterNumber(QWidget* parent = nullptr);
  ~frmEnterNumber() override;

  void cmdOK_Click() override;
  bool txtNumber_KeyPress(QChar key);

protected:
  bool BoxKeyPress(QChar key) override { return txtNumber_KeyPress(key); }
  QLabel* PromptLabel() const override;
  QLineEdit* Box() const override;
  QPushButton* OkButton() const override;
  QPushButton* CancelButton() const override;
  PromptRules& Rules() override { return rules_; }
  const PromptRules& Rules() const override { return rules_; }

private:
  std::unique_ptr<Ui::frmEnterNumber> ui_;
  EnterNumberRules rules_;
};

}  // namespace qiv
