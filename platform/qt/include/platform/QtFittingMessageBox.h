#pragma once
// The message box every box of the suite is made as: it stays within the
// screen it shows on, whatever its text holds (paths of thousands of
// bytes, many lines).
//
// The text is plain text, never markup (a file name may hold "<b>"). A run
// without a place to break (a path) wraps anywhere once it is wider than
// the box may grow; with Breaks::InPaths it wraps after every "/" and
// every 24 characters instead, so the box stays narrow (such a text then
// holds zero-width spaces). When the box would still be taller
// than the screen, the text is shortened in the middle ("...") one step
// at a time (long runs, long lines, then the number of lines) until the
// box fits with its details open; the whole text is then behind
// "Show Details...", in a scrolling area the user can select and copy
// from. The box is placed and kept within the screen, also when its
// details open.
#include <QMessageBox>

namespace plat {

class FittingMessageBox : public QMessageBox {
public:
  enum class Breaks { AtBlanks, InPaths };
  FittingMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons = NoButton,
                    QWidget* parent = nullptr, Breaks breaks = Breaks::AtBlanks);

  // The text as it was given, whole (what the details show once the box
  // had to shorten it).
  const QString& FullText() const { return full_; }
  // The button that shows and hides the whole text; null while the text is
  // shown whole.
  QAbstractButton* DetailsButton() const { return details_; }

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void FitToScreen();
  void ShowShortened(int most);
  bool Fits(const QRect& room);
  int TallestHeight();
  void KeepOnScreen();
  QString Shown(const QString& text) const;

  QString full_;
  Breaks breaks_;
  QAbstractButton* details_ = nullptr;
  bool fitting_ = false;
};

// The text as a box shows it with at most `most` characters in a run
// without a blank, at most 4 x `most` in a line and at most `most` / 4
// lines (4 at least); what is left out is marked "..." (one character) in
// the middle of the run, the line or the lines. Characters are never cut
// apart.
QString ShortenedForBox(const QString& text, int most);

}  // namespace plat
