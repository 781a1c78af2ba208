#pragma once
// The name prompt. The opener sets the caption, lblUserAction, the box's
// length and the mode ("0", "1", "2"), and shows it through AskText(),
// which returns the text OK accepted.
#include "PromptForm.h"

#include <memory>
#include <optional>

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

  // The mode: "0" letters and digits, "1" any text, "2" the catalog
  // number (see PromptMode).
  void SetMode(const QString& mode) { mode_ = mode; }
  // Shows the prompt modally: the text OK accepted, nullopt after Cancel,
  // Escape or the close box.
  std::optional<QString> AskText();
  // The text the last OK accepted (nullopt before, and when the prompt was
  // not accepted).
  std::optional<QString> Answer() const;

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
  QString mode_;
  QString answer_;
};

}  // namespace qiv
