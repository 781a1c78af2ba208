#pragma once
// The password of an encrypted entry, asked while it is extracted, viewed
// or tested: the password once, OK, Skip (this entry only) or Cancel (the
// whole operation). Escape is Cancel.

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class TDlgEntryPassword;
}

namespace arvok {

class TDlgEntryPassword : public QDialog {
  Q_OBJECT
public:
  enum Answer { Use = QDialog::Accepted, Cancel = QDialog::Rejected, Skip = 2 };
  // again: the password given last was wrong.
  TDlgEntryPassword(const std::string& entry, bool again, QWidget* parent = nullptr);
  ~TDlgEntryPassword() override;
  std::string Password() const;
  // Empties the box: the dialog keeps no copy.
  void ClearPassword();

private:
  std::unique_ptr<Ui::TDlgEntryPassword> ui_;
};

// Asks through the UI services; 0 with the password, 1 skip, -1 cancel.
int AskEntryPassword(const std::string& entry, bool again, std::string& password, QWidget* parent);

}  // namespace arvok
