#pragma once
// The exit picture: shown by the main window's unload; its EXIT button
// ends the program. The picture and the button are laid out in frmEnd.ui.
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class frmEnd;
}

namespace qiv {

class frmEnd : public QDialog {
  Q_OBJECT
public:
  frmEnd(std::function<void()> endProgram, QWidget* parent = nullptr);
  ~frmEnd() override;
  void Form_Load();
  void cmdOK_Click();

protected:
  void reject() override {}  // no control box: only EXIT ends it
  void closeEvent(QCloseEvent* e) override;

private:
  std::unique_ptr<Ui::frmEnd> ui_;
  std::function<void()> endProgram_;
  bool ending_ = false;
};

}  // namespace qiv
