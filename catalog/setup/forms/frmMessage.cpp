/*
 * Shows a text in a small window that a single-shot timer closes; it deletes itself on close.
 */
#include "frmMessage.h"

#include "FormUtils.h"
#include "ui_frmMessage.h"

#include <QTimer>

namespace qiv {

frmMessage::frmMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), ui_(std::make_unique<Ui::frmMessage>()) {
  ui_->setupUi(this);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { close(); });
  setAttribute(Qt::WA_DeleteOnClose);
}

frmMessage::~frmMessage() = default;

void frmMessage::Show(const QString& text, int ms) {
  ui_->lblMessage->setText(text);
  ui_->lblMessage->adjustSize();
  Timer1->setInterval(ms);
  show();
  Timer1->start();
}

void frmMessage::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ui_->lblMessage->move(20, 16);
  // The label gets 20 pixels each side and 16 above and below: a 200 by 20 label gives a 240 by 52
  // window.
  resize(ui_->lblMessage->width() + 40, ui_->lblMessage->height() + 32);
  CenterForm(*this);
}

}  // namespace qiv
