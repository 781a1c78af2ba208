#pragma once
// TqUrlLabel: a bold, underlined blue label that opens its address when
// clicked (or given Space or Enter with the focus) and shows ActiveColor
// while the pointer is over it.
#include <QColor>
#include <QLabel>

class TqUrlLabel : public QLabel {
  Q_OBJECT
public:
  explicit TqUrlLabel(QWidget* parent = nullptr);

  QString URL() const { return url_; }
  // A label whose caption is still its name takes the address as caption.
  void setURL(const QString& url);
  QColor ActiveColor = QColor(0x80, 0x00, 0x80);

  // What a click opens: the URL trimmed, else the caption trimmed.
  QString Target() const;
  void Click();

signals:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  void SetColor(const QColor& c);
  QString url_;
  QColor saved_;
};
