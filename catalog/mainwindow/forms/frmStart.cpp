/*
 * A frameless splash dialog. The constructor builds it and calls Form_Load, which centres it and
 * starts a single-shot 7000 ms timer. The timeout, a press on the dialog or on Picture1, or any
 * key all reach Unload, which stops the timer and accepts the dialog.
 */
#include "frmStart.h"

#include "FormUtils.h"
#include "Resources.h"
#include "ui_frmStart.h"

#include <QEvent>

namespace qiv {

frmStart::frmStart(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::frmStart>()) {
  InitMainWindowResources();
  ui_->setupUi(this);
  ui_->Picture1->installEventFilter(this);
  Timer1.setObjectName("Timer1");
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  Form_Load();
}

frmStart::~frmStart() = default;

void frmStart::Form_Load() {
  CenterForm(*this);
  Timer1.start(7000);
}

void frmStart::Timer1_Timer() { Unload(); }

void frmStart::Unload() {
  Timer1.stop();
  accept();
}

void frmStart::mousePressEvent(QMouseEvent*) { Form_Click(); }
void frmStart::keyPressEvent(QKeyEvent*) { Form_KeyDown(); }

bool frmStart::eventFilter(QObject* obj, QEvent* e) {
  if (obj == ui_->Picture1 && e->type() == QEvent::MouseButtonPress) {
    Picture1_Click();
    // Returning true keeps the press from reaching Picture1 itself.
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

}  // namespace qiv
