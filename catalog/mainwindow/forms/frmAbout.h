#pragma once
// The about box: the program's icon and notices, the memory, the
// processor and the system's version.
#include <QDialog>
#include <memory>

namespace Ui {
class frmAbout;
}

namespace qiv {

class frmAbout : public QDialog {
  Q_OBJECT
public:
  explicit frmAbout(QWidget* parent = nullptr);
  ~frmAbout() override;
  void Form_Load();
  void cmdOK_Click();

private:
  std::unique_ptr<Ui::frmAbout> ui_;
};

}  // namespace qiv
