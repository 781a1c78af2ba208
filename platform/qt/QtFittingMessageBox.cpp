#include "platform/QtFittingMessageBox.h"

#include <QAbstractButton>
#include <QScreen>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace plat {

namespace {

const QChar kEllipsis(0x2026);

// The steps by which a box too tall for the screen shortens its text: the
// most characters of a run without a blank at each step.
constexpr int kSteps[] = {1024, 512, 256, 128, 64, 32, 16};

// The text with places to break: a zero-width space after every "/" and
// within any run of 24 characters without one, so that a long path wraps
// inside the box instead of running past its edge (a label breaks lines
// only between words).
QString Breakable(const QString& text) {
  constexpr int kRun = 24;
  const QChar zeroWidthSpace(0x200B);
  QString out;
  out.reserve(text.size() + text.size() / 8);
  int run = 0;
  for (const QChar c : text) {
    if (run >= kRun && !c.isLowSurrogate() && !c.isMark()) {
      out += zeroWidthSpace;
      run = 0;
    }
    out += c;
    run = c.isSpace() ? 0 : run + 1;
    if (c == QLatin1Char('/')) {
      out += zeroWidthSpace;
      run = 0;
    }
  }
  return out;
}

// The start of the character at or before pos (a pair of surrogates and a
// letter with its marks are one character).
qsizetype CharacterStart(const QString& s, qsizetype pos) {
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
  f.setPosition(pos);
  if (!f.isAtBoundary()) f.toPreviousBoundary();
  return std::max<qsizetype>(f.position(), 0);
}

// s in at most n characters: its start and its end around one "...".
QString Middle(const QString& s, qsizetype n) {
  if (s.size() <= n) return s;
  const qsizetype keep = std::max<qsizetype>(n - 1, 2);
  const qsizetype head = CharacterStart(s, keep / 2);
  const qsizetype tail = CharacterStart(s, s.size() - (keep - keep / 2));
  return s.left(head) + kEllipsis + s.mid(tail);
}

// Every run without a blank of more than `most` characters shortened.
QString ShortenRuns(const QString& line, int most) {
  QString out;
  qsizetype start = 0;
  while (start < line.size()) {
    const bool blank = line.at(start).isSpace();
    qsizetype end = start;
    while (end < line.size() && line.at(end).isSpace() == blank) ++end;
    const QString run = line.mid(start, end - start);
    out += blank ? run : Middle(run, most);
    start = end;
  }
  return out;
}

}  // namespace

QString ShortenedForBox(const QString& text, int most) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) line = Middle(ShortenRuns(line, most), 4 * qsizetype(most));
  const qsizetype count = std::max(4, most / 4);
  if (lines.size() > count) {
    const qsizetype head = (count - 1) / 2, tail = count - 1 - head;
    lines = lines.mid(0, head) + QStringList{QString(kEllipsis)} + lines.mid(lines.size() - tail);
  }
  return lines.join(QLatin1Char('\n'));
}

FittingMessageBox::FittingMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                                     QWidget* parent, Breaks breaks)
    : QMessageBox(icon, title, QString(), buttons, parent), full_(text), breaks_(breaks) {
  setTextFormat(Qt::PlainText);
  setText(Shown(text));
}

QString FittingMessageBox::Shown(const QString& text) const {
  return breaks_ == Breaks::InPaths ? Breakable(text) : text;
}

void FittingMessageBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);  // sizes the box for its text
  FitToScreen();
}

void FittingMessageBox::resizeEvent(QResizeEvent* event) {
  QMessageBox::resizeEvent(event);
  // The details opened or closed: the box grew or shrank at its bottom.
  if (isVisible() && !fitting_) KeepOnScreen();
}

void FittingMessageBox::FitToScreen() {
  const QRect room = screen()->availableGeometry();
  fitting_ = true;
  for (const int most : kSteps) {
    if (Fits(room)) break;
    ShowShortened(most);
  }
  fitting_ = false;
  // Placed for the size it had before it was fitted: placed again.
  adjustPosition(parentWidget());
  KeepOnScreen();
}

void FittingMessageBox::ShowShortened(int most) {
  setText(Shown(ShortenedForBox(full_, most)));
  if (details_) return;
  const QList<QAbstractButton*> before = buttons();
  setDetailedText(full_);
  for (QAbstractButton* b : buttons())
    if (!before.contains(b)) details_ = b;
}

bool FittingMessageBox::Fits(const QRect& room) {
  const QSize frame = frameGeometry().size() - size();
  return width() + frame.width() <= room.width() && TallestHeight() + frame.height() <= room.height();
}

// The box's height with its details open, where it has details: the box
// must fit either way.
int FittingMessageBox::TallestHeight() {
  const int closed = height();
  if (!details_) return closed;
  details_->click();
  const int open = height();
  details_->click();
  return std::max(closed, open);
}

void FittingMessageBox::KeepOnScreen() {
  const QRect room = screen()->availableGeometry();
  const QRect frame = frameGeometry();
  QPoint at = frame.topLeft();
  at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frame.width())));
  at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - frame.height())));
  if (at != frame.topLeft()) move(at);
}

}  // namespace plat
