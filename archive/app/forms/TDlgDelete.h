#pragma once
// Delete: the entire archive or the selected files. Without a selection
// only "Entire Archive" is offered. Centred on the screen; Escape is Cancel.
#include <QDialog>
#include <memory>

namespace Ui {
class TDlgDelete;
}

namespace arvok {

class TDlgDelete : public QDialog {
  Q_OBJECT
public:
  explicit TDlgDelete(bool haveSelection, QWidget* parent = nullptr);
  ~TDlgDelete() override;
  // True when "Entire Archive" is chosen.
  bool EntireArchive() const;

private:
  std::unique_ptr<Ui::TDlgDelete> ui_;
};

}  // namespace arvok
