#pragma once
// The password prompt of an add: the password twice; OK only when both
// are the same (case counts). Escape is Cancel.

#include <QDialog>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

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

// The password of an encrypted entry, asked while it is extracted, viewed
// or tested: the password once, OK, Skip (this entry only) or Cancel (the
// whole operation). Escape is Cancel.
class TDlgEntryPassword : public QDialog {
  Q_OBJECT
public:
  enum Answer { Use = QDialog::Accepted, Cancel = QDialog::Rejected, Skip = 2 };
  // again: the password given last was wrong.
  TDlgEntryPassword(const std::string& entry, bool again, QWidget* parent = nullptr);
  std::string Password() const;
  // Empties the box: the dialog keeps no copy.
  void ClearPassword();

private:
  QLabel* lblPrompt = nullptr;
  QLineEdit* EdtPassword = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* SkipBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

// Asks through the UI services; 0 with the password, 1 skip, -1 cancel.
int AskEntryPassword(const std::string& entry, bool again, std::string& password, QWidget* parent);

}  // namespace arvok
