#include "CustAddDlg.h"

#include "CustDlg.h"

namespace arvok {

CustAddDlg::CustAddDlg(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  setObjectName("CustAddDlg");
}

void CustAddDlg::Register() {
  TCustomOpenDialog::RegisterTemplate("CustAddDlg", [](QWidget* parent) -> QWidget* { return new CustAddDlg(parent); });
}

}  // namespace arvok
