#pragma once
// What "Configure Copy" (frmConfigCpy) and its twin "Configure Export"
// (frmConfigExport) share: one row per target line, the source line mapped to
// it, exchanges through cboFieldName. Rows 1 to 20 are made at load from
// row 0 of the .ui file. The rules are LineMapRules.
#include "setup/CopyMapRules.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace qiv {

class LineMapForm : public QDialog {
  Q_OBJECT
public:
  std::array<QRadioButton*, kLineCount> optCopyFrom{};
  std::array<QLabel*, kLineCount> lblCopyFrom{}, lblCopyFromLen{}, lblCopyTo{}, lblCopyToLen{};
  QLabel *lblName1, *lblName2;
  QComboBox* cboFieldName;
  QPushButton *cmdOK, *cmdCancel;
  LineMapRules& Rules() { return rules_; }
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

  void optCopyFrom_Click(int row);
  void cboFieldName_Click(int item);
  virtual void cmdOK_Click() = 0;
  void cmdCancel_Click();
  // The colour of a row's To labels: red or grey.
  bool RowRed(int row) const { return rules_.Red(row); }

protected:
  LineMapForm(CatalogState& st, bool exportMap, QWidget* parent);
  // Builds the rows from row 0 and fills them.
  void Build();
  void ShowRow(int row);
  void reject() override { cmdCancel_Click(); }
  CatalogState& st_;
  LineMapRules rules_;
};

}  // namespace qiv
