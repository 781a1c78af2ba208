#pragma once
// Small widgets of the archive manager's windows: a label that shortens a
// path in the middle, the progress dialog's file animation, and a picture
// that reports clicks; and the placing of the small fixed dialogs.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace arvok {

// Shows its text shortened in the middle when too long for its width.
class EllipsisPanel : public QLabel {
  Q_OBJECT
public:
  explicit EllipsisPanel(QWidget* parent = nullptr);
  void SetFullText(const QString& text);
  QString FullText() const { return full_; }
  QSize minimumSizeHint() const override;

signals:
  void doubleClicked();

protected:
  void resizeEvent(QResizeEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
  void Refit();
  QString full_;
};

// A page flying from one folder to another while running.
class FileAnimation : public QWidget {
  Q_OBJECT
public:
  explicit FileAnimation(QWidget* parent = nullptr);
  void Start();
  void Stop();
  bool Active() const { return timer_.isActive(); }
  QSize sizeHint() const override { return {272, 60}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QTimer timer_;
  int frame_ = 26;  // the stop frame
};

// A picture that says when it was clicked (the idle picture, the history button).
class ClickLabel : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;
signals:
  void clicked();
  void released(QPoint globalPos);
  void contextMenu(QPoint globalPos);

protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
};

// The file browser's "Files of type" box: the browser's file types, each
// with its masks (in both cases) as the item's data. It holds them from the
// start, so the side pane is measured with them.
class FileTypeBox : public QComboBox {
  Q_OBJECT
public:
  explicit FileTypeBox(QWidget* parent = nullptr);
};

// A dialog of fixed size (no resizing border), sized to its layout and
// centred on the screen.
void FixedDialog(QDialog& d);
// Sizes a filled dialog to its texts and centres it on the screen.
void FitToContents(QDialog& d);

}  // namespace arvok
