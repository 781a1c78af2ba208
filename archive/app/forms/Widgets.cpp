/*
 * Small widgets and dialog helpers: a label that elides its text in the middle to fit, a
 * two-folder file animation, a label that emits click signals, a file-type combo built from a
 * filter string, and two functions that size a dialog and centre it.
 */
#include "Widgets.h"

#include "app/MainRules.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTabWidget>
#include <algorithm>

namespace arvok {

EllipsisPanel::EllipsisPanel(QWidget* parent) : QLabel(parent) {
  // An Ignored horizontal policy keeps long text from widening the layout; minimumSizeHint allows
  // the label to shrink to 20 px.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void EllipsisPanel::SetFullText(const QString& text) {
  full_ = text;
  setToolTip(text);
  Refit();
}

QSize EllipsisPanel::minimumSizeHint() const { return {20, QLabel::minimumSizeHint().height()}; }

void EllipsisPanel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  Refit();
}

void EllipsisPanel::mouseDoubleClickEvent(QMouseEvent* e) {
  QLabel::mouseDoubleClickEvent(e);
  emit doubleClicked();
}

void EllipsisPanel::Refit() {
  // The room is the content width less the margins and 4 px, never below 0: a width of 200 with no
  // margin gives 196.
  const int room = std::max(0, contentsRect().width() - 2 * margin() - 4);
  setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, room));
}

FileAnimation::FileAnimation(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(60);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Frames run 0..29 and wrap, so one trip takes 30 ticks of 60 ms.
    frame_ = (frame_ + 1) % 30;
    update();
  });
}

void FileAnimation::Start() {
  frame_ = 0;
  timer_.start();
  update();
}

void FileAnimation::Stop() {
  timer_.stop();
  frame_ = 26;
  update();
}

void FileAnimation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyle* st = style();
  const QIcon folder = st->standardIcon(QStyle::SP_DirIcon);
  const QIcon file = st->standardIcon(QStyle::SP_FileIcon);
  const int s = 32, y = (height() - s) / 2;
  p.drawPixmap(8, y, folder.pixmap(s, s));
  p.drawPixmap(width() - 8 - s, y, folder.pixmap(s, s));
  // The moving file is drawn only while the timer runs; a stopped animation shows the two folders
  // alone.
  if (timer_.isActive()) {
    const int span = width() - 16 - 2 * s;
    const double t = frame_ / 29.0;
    const int x = 8 + s / 2 + int(span * t);
    // The hop is a parabola: 0 at frames 0 and 29, and at its highest near mid-trip, where t = 0.5
    // gives 14*4*0.25 = 14 px.
    const int arc = int(14 * 4 * t * (1 - t));
    p.drawPixmap(x, y - arc, file.pixmap(24, 24));
  }
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // Only a left-button release inside the label counts, so dragging off before releasing cancels
  // the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    // Gives the label's bottom-left corner in global coordinates, where a popup can be anchored.
    emit released(mapToGlobal(rect().bottomLeft()));
    emit clicked();
  }
}

void ClickLabel::contextMenuEvent(QContextMenuEvent* e) { emit contextMenu(e->globalPos()); }

namespace {
const char* const kBrowserFilter =
    "All files (*.*)|*.*|Zip files (*.zip)|*.zip|Zip and executable files (*.zip;*.exe)|*.zip;*.exe";
}  // namespace

FileTypeBox::FileTypeBox(QWidget* parent) : QComboBox(parent) {
  for (const auto& item : ParseFilter(kBrowserFilter)) {
    QStringList masks;
    for (const auto& m : item.masks) {
      masks << plat::Q(m);
      // Each mask is added both as written and in upper case: "*.zip" gives "*.zip" and "*.ZIP"; a
      // bare "*" is added once.
      if (m != "*") masks << plat::Q(m).toUpper();
    }
    // The item keeps its mask list as data.
    addItem(plat::Q(item.text), masks);
  }
}

void FixedDialog(QDialog& d) {
  d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  d.adjustSize();
  // The size adjustSize settled on becomes fixed, so the dialog cannot be resized.
  d.setFixedSize(d.size());
  plat::CenterOnScreen(d);
}

void FitToContents(QDialog& d) {
  d.ensurePolished();
  // Texts set after the layout was made: every label keeps its whole text.
  for (QLabel* label : d.findChildren<QLabel*>()) label->setMinimumWidth(label->sizeHint().width());
  for (QLayout* l : d.findChildren<QLayout*>()) {
    // Invalidating and then activating makes every layout recompute with the new minimum widths.
    l->invalidate();
    l->activate();
  }
  int width = 0;
  for (QTabWidget* t : d.findChildren<QTabWidget*>())
    if (QWidget* page = t->currentWidget(); page && page->layout())
      width = std::max(width, page->layout()->minimumSize().width() + 40);
  // The dialog takes its size hint, grown to its minimum size and to that tab floor, then is
  // centred.
  QSize size = d.sizeHint().expandedTo(d.minimumSize());
  size.setWidth(std::max(size.width(), width));
  d.resize(size);
  plat::CenterOnScreen(d);
}

}  // namespace arvok
