#pragma once
// What "Configure Copy" (frmConfigCpy) and its twin "Configure Export"
// (frmConfigExport) share: one row per target line, the source line mapped to
// it, exchanges through cboFieldName. The 21 rows are laid out in the form's
// .ui file ("optCopyFrom_N", "lblCopyFrom_N", "lblCopyFromLen_N",
// "lblCopyTo_N", "lblCopyToLen_N"). The base reaches the .ui's widgets by the
// names both layouts share. The rules are LineMapRules.
#include "setup/LineMapRules.h"

#include <QDialog>

#include <array>

class QLabel;
class QRadioButton;

namespace qiv {

class LineMapForm : public QDialog {
  Q_OBJECT
public:
  LineMapRules& Rules() { return rules_; }
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

  void optCopyFrom_Click(int row);
  void cboFieldName_Click(int item);
  virtual void cmdOK_Click() = 0;
  void cmdCancel_Click();

protected:
  LineMapForm(CatalogState& st, bool exportMap, QWidget* parent);
  // Picks up the .ui's rows and fills them.
  void Build();
  void ShowRow(int row);
  // After an exchange: the export's Copy? boxes follow the rules.
  virtual void ShowCopyBoxes() {}
  void reject() override { cmdCancel_Click(); }
  // The .ui's widget of that name.
  template <class W>
  W* Child(const char* name) const {
    return findChild<W*>(QString::fromLatin1(name));
  }
  CatalogState& st_;
  LineMapRules rules_;

private:
  // The rows of the .ui by line.
  std::array<QRadioButton*, kLineCount> optCopyFrom_{};
  std::array<QLabel*, kLineCount> lblCopyFrom_{}, lblCopyFromLen_{}, lblCopyTo_{}, lblCopyToLen_{};
};

}  // namespace qiv
