#include "frmStart.h"

#include "FormUtils.h"
#include "Resources.h"

#include <QEvent>
#include <QLabel>

namespace qiv {

frmStart::frmStart(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  InitMainWindowResources();
  setObjectName("frmStart");
  Picture1 = new QLabel(this);
  Picture1->setObjectName("Picture1");
  Picture1->setPixmap(QPixmap(":/qiv/start.png"));
  Picture1->installEventFilter(this);
  Timer1.setObjectName("Timer1");
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  Form_Load();
}

void frmStart::Form_Load() {
  Picture1->move(0, 0);
  Picture1->resize(Picture1->pixmap().size());
  setFixedSize(Picture1->size());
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
  if (obj == Picture1 && e->type() == QEvent::MouseButtonPress) {
    Picture1_Click();
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

}  // namespace qiv
