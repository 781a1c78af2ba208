#pragma once
// The shared progress box: shown without waiting while a long loop runs.
// It has no parent, so disabling the main window never disables Cancel.
// Its layout is frmGauge.ui; its state and decisions are GaugeRules.
#include "forms/GaugeRules.h"
#include "storage/Progress.h"

#include <QWidget>
#include <memory>

namespace Ui {
class frmGauge;
}

namespace qiv {

class frmGauge : public QWidget, public ProgressView {
  Q_OBJECT
public:
  explicit frmGauge(ProgressController& controller);
  ~frmGauge() override;

  void cmdCancel_Click();

  void ShowProgress(double low, double high, const std::string& message, bool cancelEnabled) override;
  void SetProgressValue(double value) override;
  void CloseProgress() override;

  const GaugeRules& Rules() const { return rules_; }

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  std::unique_ptr<Ui::frmGauge> ui_;
  ProgressController& controller_;
  GaugeRules rules_;
};

// A frmGauge installed as controller's box (the caller keeps it for the
// run; destroying it takes it out of the controller).
std::unique_ptr<frmGauge> InstallProgressBox(ProgressController& controller);

}  // namespace qiv
