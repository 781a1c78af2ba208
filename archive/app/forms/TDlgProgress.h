#pragma once
// The progress dialog of archive operations: an animation, the file
// counter, the current file, a file bar and a batch bar, and Cancel.
// Modeless; no close button; Escape is Cancel.

#include <QDialog>
#include <memory>

namespace Ui {
class TDlgProgress;
}

namespace arvok {

class TDlgProgress : public QDialog {
  Q_OBJECT
public:
  explicit TDlgProgress(QWidget* parent = nullptr);
  ~TDlgProgress() override;
  bool Cancelled() const { return cancelled_; }
  void ClearCancelled() { cancelled_ = false; }

  // What the progress machine shows (TFrmMain's ProgressView).
  bool AnimationRunning() const;
  void StartAnimation();
  void StopAnimation();
  void SetCounter(const QString& text);
  void SetFileName(const QString& name);
  void SetFileBar(int max, int position);
  void SetFileBarPosition(int position);  // kept within the bar
  void SetBatchBar(int max, int position);
  void SetBatchBarPosition(int position);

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
  std::unique_ptr<Ui::TDlgProgress> ui_;
};

}  // namespace arvok
