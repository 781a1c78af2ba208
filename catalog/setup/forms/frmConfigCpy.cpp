#include "frmConfigCpy.h"

#include "ui_frmConfigCpy.h"

#include "FormUtils.h"

#include "platform/QtUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace qiv {

frmConfigCpy::frmConfigCpy(CatalogState& st, QWidget* parent) : LineMapForm(st, false, parent) {
  Ui::frmConfigCpy ui;
  ui.setupUi(this);
  optCopyFrom[0] = ui.optCopyFrom_0;
  lblCopyFrom[0] = ui.lblCopyFrom_0;
  lblCopyFromLen[0] = ui.lblCopyFromLen_0;
  lblCopyTo[0] = ui.lblCopyTo_0;
  lblCopyToLen[0] = ui.lblCopyToLen_0;
  lblName1 = ui.lblName1;
  lblName2 = ui.lblName2;
  cboFieldName = ui.cboFieldName;
  cmdOK = ui.cmdOK;
  cmdCancel = ui.cmdCancel;
  std::array<int16_t, kLineCount> identity{};
  for (size_t i = 0; i < kLineCount; ++i) identity[i] = int16_t(i);
  rules_.Load(st.CatalogDir, st.CopySource, st.CatalogDir, st.CopyTarget, identity);
  Build();
}

void frmConfigCpy::cmdOK_Click() {
  st_.LineMap = rules_.Map;
  done(QDialog::Accepted);
}

}  // namespace qiv
