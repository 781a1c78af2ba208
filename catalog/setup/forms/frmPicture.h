#pragma once
#include <string>

#include <QDialog>

#include <memory>

namespace Ui {
class frmPicture;
}

namespace qiv {

// "Picture": the picture at path (PicturePath) at its own size, with scroll
// bars.
class frmPicture : public QDialog {
  Q_OBJECT
public:
  explicit frmPicture(const std::string& path, QWidget* parent = nullptr);
  ~frmPicture() override;
  // false after "Error Loading Picture: " (the window is not to be shown).
  bool Form_Load();
  void Form_Resize();
  void HScroll1_Change();
  void VScroll1_Change();
  void Image1_Click();
  void Form_KeyDown();

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  std::unique_ptr<Ui::frmPicture> ui_;
  std::string path_;
  bool sized_ = false;
};

}  // namespace qiv
