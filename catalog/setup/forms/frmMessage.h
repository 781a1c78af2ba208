#pragma once
// The timed message window.
#include <QDialog>
#include <QString>

class QLabel;
class QTimer;

namespace qiv {

// The timed message window: shown without waiting, closes itself.
class frmMessage : public QDialog {
  Q_OBJECT
public:
  explicit frmMessage(QWidget* parent = nullptr);
  QLabel* lblMessage;
  QTimer* Timer1;
  void Show(const QString& text, int ms);

protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace qiv
