#pragma once
// The name prompt. The opener sets the caption, lblUserAction, the box's
// length and the mode in Tag ("0", "1", "2"), shows it through
// Ask(), which says whether OK accepted it, then reads txtName (or Tag).
#include "PromptForm.h"

#include <memory>

#include <QString>

namespace Ui {
class frmEnterName;
}

namespace qiv {

class frmEnterName : public PromptForm {
  Q_OBJECT
public:
  explicit frmEnterName(QWidget* parent = nullptr);
  ~frmEnterName() override;

  QString Tag;  // the mode in, the answer out

  void cmdOK_Click() override;
  // The KeyPress rule of txtName: true when the key passes.
  bool txtName_KeyPress(QChar key);

protected:
  bool BoxKeyPress(QChar key) override { return txtName_KeyPress(key); }
  QLabel* PromptLabel() const override;
  QLineEdit* Box() const override;
  QPushButton* OkButton() const override;
  QPushButton* CancelButton() const override;
  PromptRules& Rules() override { return rules_; }
  const PromptRules& Rules() const override { return rules_; }

private:
  std::unique_ptr<Ui::frmEnterName> ui_;
  EnterNameRules rules_;
};

}  // namespace qiv
