/*
 * A label that acts as a link: bold, underlined blue text, a pointing-hand cursor and Tab focus. A
 * left release inside it, or Space, Return or Enter, calls Click. Click emits clicked and opens
 * Target through MainRules::OpenUrl. Entering saves the text colour and shows ActiveColor, and
 * leaving restores it. While it has the focus, a focus frame is drawn around the contents.
 */
#include "qUrlLabel.h"

#include "vantroc/ControlRules.h"
#include "vantroc/MainRules.h"
#include "platform/QtUi.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

TqUrlLabel::TqUrlLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  // In the Tab order like a link: Space or Enter opens the address.
  setFocusPolicy(Qt::StrongFocus);
  QFont f = font();
  f.setBold(true);
  f.setUnderline(true);
  setFont(f);
  SetColor(Qt::blue);
}

void TqUrlLabel::SetColor(const QColor& c) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, c);
  setPalette(p);
}

void TqUrlLabel::setURL(const QString& url) {
  url_ = url;
  // Example: a label named "lblHome" whose text is still "lblHome" takes the address as its text;
  // any other caption stays.
  if (text() == objectName()) setText(url);
}

QString TqUrlLabel::Target() const { return plat::Q(vantroc::UrlLabelTarget(plat::S(url_), plat::S(text()))); }

void TqUrlLabel::Click() {
  // clicked is emitted even when there is nothing to open.
  emit clicked();
  const QString target = Target();
  if (!target.isEmpty()) vantroc::MainRules::OpenUrl(plat::S(target));
}

void TqUrlLabel::mouseReleaseEvent(QMouseEvent* e) {
  // A press that ends outside the label does not click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Click();
  QLabel::mouseReleaseEvent(e);
}

void TqUrlLabel::enterEvent(QEnterEvent* e) {
  // The colour is saved at each enter, so a colour set while the pointer was outside comes back on
  // leave.
  saved_ = palette().color(QPalette::WindowText);
  SetColor(ActiveColor);
  QLabel::enterEvent(e);
}

void TqUrlLabel::leaveEvent(QEvent* e) {
  // saved_ stays invalid until the first enter, so a leave before that changes nothing.
  if (saved_.isValid()) SetColor(saved_);
  QLabel::leaveEvent(e);
}

void TqUrlLabel::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: Click(); return;
    default: QLabel::keyPressEvent(e);
  }
}

void TqUrlLabel::paintEvent(QPaintEvent* e) {
  QLabel::paintEvent(e);
  // The focus frame is drawn after, and over, the label's own painting.
  if (!hasFocus()) return;
  QStylePainter p(this);
  QStyleOptionFocusRect o;
  o.initFrom(this);
  o.rect = contentsRect();
  p.drawPrimitive(QStyle::PE_FrameFocusRect, o);
}
