#pragma once
// The timed message window (frmMessage.ui).
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class frmMessage;
}

class QTimer;

namespace qiv {

// The timed message window: shown without waiting, closes itself.
class frmMessage : public QDialog {
  Q_OBJECT
public:
  explicit frmMessage(QWidget* parent = nullptr);
  ~frmMessage() override;
  void Show(const QString& text, int ms);

protected:
  void showEvent(QShowEvent* e) override;

private:
  std::unique_ptr<Ui::frmMessage> ui_;
  QTimer* Timer1;  // a child named "Timer1"
};

}  // namespace qiv
