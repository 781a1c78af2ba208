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
  Gauge1 = ui_->Gauge1;
  Label1 = ui_->Label1;
  Label2 = ui_->Label2;
  Label3 = ui_->Label3;
  lblMessage = ui_->lblMessage;
  cmdCancel = ui_->cmdCancel;
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  setFixedSize(sizeHint());
}

frmGauge::~frmGauge() {
  if (controller_.View() == this) controller_.SetView(nullptr);
}

void frmGauge::cmdCancel_Click() { controller_.CancelPressed(); }

void frmGauge::ShowProgress(double low, double high, const std::string& message, bool cancelEnabled) {
  rules_.Show(low, high, message, cancelEnabled);
  Gauge1->setRange(rules_.Low(), rules_.High());
  Gauge1->setValue(rules_.Value());
  lblMessage->setText(plat::Q(rules_.Message()));
  cmdCancel->setEnabled(rules_.CancelEnabled());
  CenterForm(*this);
  show();
  raise();
}

void frmGauge::SetProgressValue(double value) {
  rules_.SetValue(value);
  Gauge1->setValue(rules_.Value());
}

void frmGauge::CloseProgress() {
  rules_.Close();
  hide();
}

void frmGauge::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    if (rules_.EscapePressesCancel()) cmdCancel->click();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void frmGauge::closeEvent(QCloseEvent* e) {
  if (!rules_.MayClose()) e->ignore();
}

std::unique_ptr<frmGauge> InstallProgressBox(ProgressController& controller) {
  auto box = std::make_unique<frmGauge>(controller);
  controller.SetView(box.get());
  return box;
}

}  // namespace qiv
