#pragma once
// The exit picture: shown by the main window's unload; its EXIT button
// ends the program.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace qiv {

class frmEnd : public QDialog {
  Q_OBJECT
public:
  frmEnd(std::function<void()> endProgram, QWidget* parent = nullptr);
  void Form_Load();
  void cmdOK_Click();

protected:
  void reject() override {}  // no control box: only EXIT ends it
  void closeEvent(QCloseEvent* e) override;

private:
  QLabel* Picture1;
  QPushButton* cmdOK;
  std::function<void()> endProgram_;
  bool ending_ = false;
};

}  // namespace qiv
