#pragma once
// Rename Archive: the archive's new name, proposed as its current one.
// Centred on the screen; Escape is Cancel.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TDlgRename;
}

namespace arvok {

class TDlgRename : public QDialog {
  Q_OBJECT
public:
  explicit TDlgRename(const std::string& currentName, QWidget* parent = nullptr);
  ~TDlgRename() override;
  // Checks the text before the dialog closes: a refused name keeps it
  // open (the check shows its own message). Null: always accepted.
  std::function<bool(const std::string& text)> Validate;
  std::string NewName() const;
  void OKBtnClick();

private:
  std::unique_ptr<Ui::TDlgRename> ui_;
};

}  // namespace arvok
