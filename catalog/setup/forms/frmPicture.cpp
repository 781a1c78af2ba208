/*
 * Shows one picture file in a scrollable window. Form_Load reads the image, sizes the label to it
 * and lays out scroll bars around it; it reports a failed read and returns false, so it must
 * succeed before the window is shown. The bars move the label by negative offsets to show its
 * other parts, and any key or a click on the picture closes the window accepted.
 */
#include "frmPicture.h"

#include "FormUtils.h"
#include "forms/Prompts.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "setup/PictureRules.h"
#include "storage/FileProc.h"
#include "ui_frmPicture.h"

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

frmPicture::~frmPicture() = default;

frmPicture::frmPicture(const std::string& path, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmPicture>()), path_(path) {
  ui_->setupUi(this);
  connect(ui_->HScroll1, &QScrollBar::valueChanged, this, [this](int) { HScroll1_Change(); });
  connect(ui_->VScroll1, &QScrollBar::valueChanged, this, [this](int) { VScroll1_Change(); });
  ui_->Image1->installEventFilter(this);
}

bool frmPicture::Form_Load() {
  // The name comes from an entry: it is only read by the image readers.
  QImageReader reader(plat::FromAnsi(path_));
  // Applies the orientation stored in the file, so the label is sized to the upright image.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    plat::Ui().Message("Error Loading Picture: " + path_, kProgramTitle);
    return false;
  }
  ui_->Image1->setPixmap(QPixmap::fromImage(image));
  ui_->Image1->resize(image.size());
  // Taken as the inner size here; showEvent corrects it once for the window frame.
  resize(640, 480);
  CenterForm(*this);
  Form_Resize();
  return true;
}

void frmPicture::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Only the first show fixes the size, so a later show keeps any size the window has by then.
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
  ui_->Image1->move(0, 0);
  // The label goes back to 0,0 and the bars to 0 first, so picture and bars agree before the new
  // ranges are set.
  ui_->HScroll1->setValue(0);
  ui_->VScroll1->setValue(0);
  const int hBar = ui_->HScroll1->sizeHint().height(), vBar = ui_->VScroll1->sizeHint().width();
  // From the picture and window sizes it decides which bars show, their places and ranges, and
  // whether the corner between them is filled.
  const ScrollPlaces p = PictureScrollBars(ui_->Image1->width(), ui_->Image1->height(), width(), height(), hBar, vBar);
  ui_->HScroll1->setVisible(p.HShown);
  ui_->VScroll1->setVisible(p.VShown);
  if (p.HShown) {
    ui_->HScroll1->setGeometry(p.HLeft, p.HTop, p.HWidth, p.HHeight);
    ui_->HScroll1->setMaximum(p.HMax);
  }
  if (p.VShown) {
    ui_->VScroll1->setGeometry(p.VLeft, p.VTop, p.VWidth, p.VHeight);
    ui_->VScroll1->setMaximum(p.VMax);
  }
  ui_->Command1->setVisible(p.CornerShown);
  // Command1 fills the corner where the vertical bar's column meets the horizontal bar's row.
  if (p.CornerShown) ui_->Command1->setGeometry(p.VLeft, p.HTop, p.VWidth, p.HHeight);
}

void frmPicture::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Form_Resize();
}

// A value v moves the picture to -v: value 100 shows it from its 100th pixel column.
void frmPicture::HScroll1_Change() { ui_->Image1->move(-ui_->HScroll1->value(), ui_->Image1->y()); }
void frmPicture::VScroll1_Change() { ui_->Image1->move(ui_->Image1->x(), -ui_->VScroll1->value()); }

void frmPicture::Image1_Click() {
  ui_->Image1->hide();
  done(Accepted);
}

void frmPicture::Form_KeyDown() {
  ui_->Image1->hide();
  done(Accepted);
}

void frmPicture::keyPressEvent(QKeyEvent* e) {
  // Every key is taken here and closes the window.
  e->accept();
  Form_KeyDown();
}

bool frmPicture::eventFilter(QObject* obj, QEvent* e) {
  if (obj == ui_->Image1 && e->type() == QEvent::MouseButtonPress) {
    Image1_Click();
    // The press is consumed, so the label does nothing more with it.
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

}  // namespace qiv
