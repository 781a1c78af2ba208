#include "frmPicture.h"

#include "FormUtils.h"
#include "forms/Prompts.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "setup/EditorRules.h"
#include "storage/FileProc.h"
#include "ui_frmEditMacro.h"
#include "ui_frmPicSound.h"

#include <QComboBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>

#include <algorithm>

namespace qiv {

frmPicture::frmPicture(CatalogState& st, QWidget* parent) : QDialog(parent), st_(st) {
  setObjectName("frmPicture");
  setWindowTitle("Picture");
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setAccessibleName("Picture");
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName("HScroll1");
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName("VScroll1");
  Command1 = new QPushButton(this);
  Command1->setObjectName("Command1");
  Command1->setAccessibleName("Corner");
  Command1->setAutoDefault(false);
  for (QWidget* w : std::initializer_list<QWidget*>{HScroll1, VScroll1, Command1}) w->setFocusPolicy(Qt::NoFocus);
  HScroll1->setPageStep(10);
  VScroll1->setPageStep(10);
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int) { HScroll1_Change(); });
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int) { VScroll1_Change(); });
  Image1->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
}

bool frmPicture::Form_Load() {
  // The name comes from an entry: it is only read by the image readers.
  QImageReader reader(plat::FromAnsi(st_.PicturePath));
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    plat::Ui().Message("Error Loading Picture: " + st_.PicturePath, kProgramTitle);
    return false;
  }
  Image1->setPixmap(QPixmap::fromImage(image));
  Image1->resize(image.size());
  resize(640, 480);
  CenterForm(*this);
  Form_Resize();
  return true;
}

void frmPicture::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (sized_) return;
  sized_ = true;
  // 640 by 480 is the outer size: the frame comes off the inner size.
  const QSize frame = frameGeometry().size() - size();
  if (frame.width() > 0 || frame.height() > 0) {
    resize(QSize(640, 480) - frame);
    CenterForm(*this);
  }
  setFocus();
}

void frmPicture::Form_Resize() {
  Image1->move(0, 0);
  HScroll1->setValue(0);
  VScroll1->setValue(0);
  const int hBar = HScroll1->sizeHint().height(), vBar = VScroll1->sizeHint().width();
  const ScrollPlaces p = PictureScrollBars(Image1->width(), Image1->height(), width(), height(), hBar, vBar);
  HScroll1->setVisible(p.HShown);
  VScroll1->setVisible(p.VShown);
  if (p.HShown) {
    HScroll1->setGeometry(p.HLeft, p.HTop, p.HWidth, p.HHeight);
    HScroll1->setMaximum(p.HMax);
  }
  if (p.VShown) {
    VScroll1->setGeometry(p.VLeft, p.VTop, p.VWidth, p.VHeight);
    VScroll1->setMaximum(p.VMax);
  }
  Command1->setVisible(p.CornerShown);
  if (p.CornerShown) Command1->setGeometry(p.VLeft, p.HTop, p.VWidth, p.HHeight);
}

void frmPicture::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Form_Resize();
}

void frmPicture::HScroll1_Change() { Image1->move(-HScroll1->value(), Image1->y()); }
void frmPicture::VScroll1_Change() { Image1->move(Image1->x(), -VScroll1->value()); }

void frmPicture::Image1_Click() {
  Image1->hide();
  done(Accepted);
}

void frmPicture::Form_KeyDown() {
  Image1->hide();
  done(Accepted);
}

void frmPicture::keyPressEvent(QKeyEvent* e) {
  e->accept();
  Form_KeyDown();
}

bool frmPicture::eventFilter(QObject* obj, QEvent* e) {
  if (obj == Image1 && e->type() == QEvent::MouseButtonPress) {
    Image1_Click();
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

}  // namespace qiv
