#pragma once
// "Arvok is waiting ...": shown while an outside program runs; it closes
// by itself once the program has ended, or at once on Abort (the program
// then runs on and is collected in the background).
#include "platform/Process.h"

#include <QDialog>
#include <QTimer>
#include <memory>

namespace Ui {
class TdlgWait;
}

namespace arvok {

class TdlgWait : public QDialog {
  Q_OBJECT
public:
  explicit TdlgWait(QWidget* parent = nullptr);
  ~TdlgWait() override;

  plat::ProcessHandle ProcessHandle;  // set by the opener before the dialog shows
  bool Finished = false;              // the program ended, or the user aborted
  bool WaitEnded = false;
  bool Aborted = false;

  void FormCreate();
  void FormDestroy();
  void FormActivate();
  void OKBtnClick();
  // One round of the polling: asks whether the program has ended and
  // closes the dialog once the wait is over.
  void CheckFinished();

  void reject() override;  // Escape and the close button are Abort
  QString LabelText() const;

protected:
  void showEvent(QShowEvent* e) override;

private:
  std::unique_ptr<Ui::TdlgWait> ui_;
  QTimer poll_;
};

}  // namespace arvok
