#pragma once
// The password prompt of an add: the password twice; OK only when both
// are the same (case counts). Escape is Cancel.

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class TDlgPassword;
}

namespace arvok {

class TDlgPassword : public QDialog {
  Q_OBJECT
public:
  explicit TDlgPassword(QWidget* parent = nullptr);
  ~TDlgPassword() override;
  void OKBtnClick();
  std::string Password() const;

private:
  std::unique_ptr<Ui::TDlgPassword> ui_;
};

}  // namespace arvok
