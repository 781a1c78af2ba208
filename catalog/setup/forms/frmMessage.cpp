#include "frmMessage.h"

#include "FormUtils.h"

#include "platform/QtUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace qiv {

frmMessage::frmMessage(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint) {
  setObjectName("frmMessage");
  lblMessage = new QLabel(this);
  lblMessage->setObjectName("lblMessage");
  QFont f = lblMessage->font();
  f.setPointSize(12);
  f.setBold(true);
  lblMessage->setFont(f);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { close(); });
  setAttribute(Qt::WA_DeleteOnClose);
}

void frmMessage::Show(const QString& text, int ms) {
  lblMessage->setText(text);
  lblMessage->adjustSize();
  Timer1->setInterval(ms);
  show();
  Timer1->start();
}

void frmMessage::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  lblMessage->move(20, 16);
  resize(lblMessage->width() + 40, lblMessage->height() + 32);
  CenterForm(*this);
}

}  // namespace qiv
