/*
 * Progress box behind a ProgressController: InstallProgressBox registers it as the controller's
 * view. The Show, Set and Close calls pass through GaugeRules, which holds the range in hundredths
 * and decides about Cancel and closing. The widgets only mirror what the rules hold.
 */
#include "frmGauge.h"

#include "FormUtils.h"
#include "platform/QtUi.h"
#include "ui_frmGauge.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace qiv {

frmGauge::frmGauge(ProgressController& controller)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::frmGauge>()),
      controller_(controller) {
  ui_->setupUi(this);
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  // Fixed at the layout's size, so the box cannot be resized.
  setFixedSize(sizeHint());
}

frmGauge::~frmGauge() {
  // The view is cleared only while it is still this box, so a box installed later stays
  // registered.
  if (controller_.View() == this) controller_.SetView(nullptr);
}

void frmGauge::cmdCancel_Click() { controller_.CancelPressed(); }

void frmGauge::ShowProgress(double low, double high, const std::string& message, bool cancelEnabled) {
  rules_.Show(low, high, message, cancelEnabled);
  ui_->Gauge1->setRange(rules_.Low(), rules_.High());
  ui_->Gauge1->setValue(rules_.Value());
  ui_->lblMessage->setText(plat::Q(rules_.Message()));
  ui_->cmdCancel->setEnabled(rules_.CancelEnabled());
  // Centred again on each ShowProgress.
  CenterForm(*this);
  show();
  raise();
}

void frmGauge::SetProgressValue(double value) {
  rules_.SetValue(value);
  ui_->Gauge1->setValue(rules_.Value());
}

void frmGauge::CloseProgress() {
  rules_.Close();
  hide();
}

void frmGauge::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape clicks Cancel only while it is enabled, and is consumed either way, so it never
    // closes the box.
    if (rules_.EscapePressesCancel()) ui_->cmdCancel->click();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void frmGauge::closeEvent(QCloseEvent* e) {
  // A close is refused until CloseProgress has run; after that the event keeps its default
  // acceptance and the window closes.
  if (!rules_.MayClose()) e->ignore();
}

std::unique_ptr<frmGauge> InstallProgressBox(ProgressController& controller) {
  auto box = std::make_unique<frmGauge>(controller);
  // The controller holds only a raw pointer; the caller's unique_ptr owns the box.
  controller.SetView(box.get());
  return box;
}

}  // namespace qiv
