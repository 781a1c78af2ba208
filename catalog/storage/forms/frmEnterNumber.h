#pragma once
// The number prompt. The opener sets the caption, lblUserAction and the
// box's length or password character, shows it through plat::ShowModal,
// then reads DialogCancelled and txtNumber.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qiv {

class frmEnterNumber : public QDialog {
  Q_OBJECT
public:
  explicit frmEnterNumber(QWidget* parent = nullptr);

  QLabel* lblUserAction;
  QLineEdit* txtNumber;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  void cmdOK_Click();
  void cmdCancel_Click();
  bool txtNumber_KeyPress(QChar key);

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void reject() override;
};

}  // namespace qiv
