#pragma once
// The progress dialog of archive operations: an animation, the file
// counter, the current file, a file bar and a batch bar, and Cancel.
// Modeless; no close button; Escape is Cancel.
#include "ui_TDlgProgress.h"

#include <QDialog>

namespace arvok {

class TDlgProgress : public QDialog, public Ui::TDlgProgress {
  Q_OBJECT
public:
  explicit TDlgProgress(QWidget* parent = nullptr);
  bool Cancelled() const { return cancelled_; }
  void ClearCancelled() { cancelled_ = false; }

  void CancelBtnClick();
  void FormCreate();
  void FormShow();
  void FormClose();

protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;  // Escape

private:
  bool cancelled_ = false;
};

}  // namespace arvok
