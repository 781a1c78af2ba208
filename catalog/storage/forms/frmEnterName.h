#pragma once
// The name prompt. The opener sets the caption, lblUserAction, the box's
// length and the mode in Tag ("0", "1", "2"), shows it through
// plat::ShowModal, then reads DialogCancelled and txtName (or Tag).
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qiv {

class frmEnterName : public QDialog {
  Q_OBJECT
public:
  explicit frmEnterName(QWidget* parent = nullptr);

  QLabel* lblUserAction;
  QLineEdit* txtName;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QString Tag;  // the mode in, the answer out

  void cmdOK_Click();
  void cmdCancel_Click();
  // The KeyPress rule of txtName: true when the key passes.
  bool txtName_KeyPress(QChar key);

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void reject() override;
};

}  // namespace qiv
