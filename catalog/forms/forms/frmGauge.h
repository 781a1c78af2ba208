#pragma once
// The shared progress box: shown without waiting while a long loop runs.
// It has no parent, so disabling the main window never disables Cancel.
#include "storage/Progress.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qiv {

class frmGauge : public QWidget, public ProgressView {
  Q_OBJECT
public:
  explicit frmGauge(ProgressController& controller);

  QProgressBar* Gauge1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* lblMessage;
  QPushButton* cmdCancel;

  void cmdCancel_Click();

  void ShowProgress(double low, double high, const std::string& message, bool cancelEnabled) override;
  void SetProgressValue(double value) override;
  void CloseProgress() override;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  ProgressController& controller_;
  bool closing_ = false;
};

// Installs a frmGauge as the program's progress box (for the run).
void InstallProgressBox();

}  // namespace qiv
