#include "frmGauge.h"

#include "FormUtils.h"
#include "platform/QtUi.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

namespace qiv {

// The gauge works in hundredths so fractional ends (87.5) stay exact.
static int GaugeUnits(double v) { return static_cast<int>(std::lround(v * 100.0)); }

frmGauge::frmGauge(ProgressController& controller)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      controller_(controller) {
  setObjectName("frmGauge");
  setWindowTitle("QIV");
  auto* grid = new QGridLayout(this);
  Label1 = new QLabel("0%", this);
  Label2 = new QLabel("50%", this);
  Label3 = new QLabel("100%", this);
  Label2->setAlignment(Qt::AlignHCenter);
  Label3->setAlignment(Qt::AlignRight);
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setTextVisible(false);
  Gauge1->setMinimumWidth(320);
  lblMessage = new QLabel("Message", this);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setAlignment(Qt::AlignHCenter);
  lblMessage->setWordWrap(true);
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Label2, 0, 1);
  grid->addWidget(Label3, 0, 2);
  grid->addWidget(Gauge1, 1, 0, 1, 3);
  grid->addWidget(lblMessage, 2, 0, 1, 3);
  grid->addWidget(cmdCancel, 3, 1);
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  setFixedSize(sizeHint());
}

frmGauge::~frmGauge() {
  if (controller_.View() == this) controller_.SetView(nullptr);
}

void frmGauge::cmdCancel_Click() { controller_.CancelPressed(); }

void frmGauge::ShowProgress(double low, double high, const std::string& message, bool cancelEnabled) {
  Gauge1->setRange(GaugeUnits(low), GaugeUnits(high));
  Gauge1->setValue(GaugeUnits(low));
  lblMessage->setText(plat::Q(message));
  cmdCancel->setEnabled(cancelEnabled);
  closing_ = false;
  CenterForm(*this);
  show();
  raise();
}

void frmGauge::SetProgressValue(double value) {
  int v = GaugeUnits(value);
  Gauge1->setValue(std::min(std::max(v, Gauge1->minimum()), Gauge1->maximum()));
}

void frmGauge::CloseProgress() {
  closing_ = true;
  hide();
}

void frmGauge::keyPressEvent(QKeyEvent* e) {
  // Escape presses Cancel while it is enabled and never closes the box.
  if (e->key() == Qt::Key_Escape) {
    if (cmdCancel->isEnabled()) cmdCancel->click();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void frmGauge::closeEvent(QCloseEvent* e) {
  if (!closing_) e->ignore();  // no close box: only the loop ends the box
}

std::unique_ptr<frmGauge> InstallProgressBox(ProgressController& controller) {
  auto box = std::make_unique<frmGauge>(controller);
  controller.SetView(box.get());
  return box;
}

}  // namespace qiv
