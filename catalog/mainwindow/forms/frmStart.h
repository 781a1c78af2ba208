#pragma once
// The start picture: shown while the main window loads; it closes itself
// after seven seconds, on a click or on any key. The picture is laid out in
// frmStart.ui.
#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class frmStart;
}

namespace qiv {

class frmStart : public QDialog {
  Q_OBJECT
public:
  explicit frmStart(QWidget* parent = nullptr);
  ~frmStart() override;
  QTimer Timer1;
  void Form_Load();
  void Timer1_Timer();
  void Form_Click() { Unload(); }
  void Picture1_Click() { Unload(); }
  void Form_KeyDown() { Unload(); }

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  void Unload();
  std::unique_ptr<Ui::frmStart> ui_;
};

}  // namespace qiv
