#pragma once
// "Catalog Setup": the 21 lines of a definition with their names, widths,
// key and sum marks and formula labels, laid out in frmCatSetup.ui (a fixed
// 21 rows). The rules are CatSetupRules.
#include "setup/CatSetupRules.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QFrame;
class QComboBox;

namespace Ui {
class frmCatSetup;
}

namespace qiv {

class frmCatSetup : public QDialog {
  Q_OBJECT
public:
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }
  // aveCharWidthTw: the main window font's average character width (twips).
  frmCatSetup(CatalogState& st, int aveCharWidthTw, QWidget* parent = nullptr);
  ~frmCatSetup() override;

  CatSetupRules& Rules() { return rules_; }

  void Form_Load();
  void optField_Click(int i);
  void optKey_Click();
  void optSum_Click();
  void txtFieldLength_Change(int i);
  void txtFieldName_Change(int i);
  void cmdAddLength_Click();
  void cmdSubtractLength_Click();
  void cmdEditFormula_Click();
  void cmdRemoveFormula_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void ShowFormula(int i);
  // The places of the key and sum marks of a line (window pixels).
  QPoint KeyMarkAt(int i) const;
  QPoint SumMarkAt(int i) const;

protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;
  void reject() override;

private:
  void ShowSelection();
  void ShowSample();
  CatalogState& st_;
  std::unique_ptr<Ui::frmCatSetup> ui_;
  // The rows of the .ui by line (object names optField_<i>,
  // txtFieldName_<i>, txtFieldLength_<i>, lblFormula_<i>).
  std::array<QRadioButton*, kLineCount> optField{};
  std::array<QLineEdit*, kLineCount> txtFieldName{};
  std::array<QLineEdit*, kLineCount> txtFieldLength{};
  std::array<QLabel*, kLineCount> lblFormula{};
  CatSetupRules rules_;
  int aveCharWidthTw_;
  double twipsPerPixel_ = 15;
  bool showing_ = false;
};

}  // namespace qiv
