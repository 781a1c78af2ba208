#include "OperationDialogs.h"

#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"

namespace arvok {

namespace {
void FixedDialog(QDialog& d) {
  d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  d.adjustSize();
  d.setFixedSize(d.size());
  plat::CenterOnScreen(d);
}
}  // namespace

TDlgDelete::TDlgDelete(bool haveSelection, QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgDelete");
  rbSelected->setEnabled(haveSelection);
  (haveSelection ? rbSelected : rbEntire)->setChecked(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FixedDialog(*this);
}

TDlgRename::TDlgRename(const std::string& currentName, QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgRename");
  lblCurrentName->setText(plat::Q(currentName));
  edtNewName->setText(plat::Q(currentName));
  edtNewName->selectAll();
  connect(OKBtn, &QPushButton::clicked, this, &TDlgRename::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FixedDialog(*this);
  edtNewName->setFocus();
}

std::string TDlgRename::NewName() const { return plat::S(edtNewName->text()); }

void TDlgRename::OKBtnClick() {
  if (Validate && !Validate(NewName())) {
    edtNewName->setFocus();
    return;
  }
  accept();
}

TDlgInformation::TDlgInformation(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgInformation");
  Image1->setPixmap(QIcon(":/arvok/archive.svg").pixmap(32, 32));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  setMinimumWidth(340);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

TDlgProperties::TDlgProperties(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgProperties");
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  setMinimumWidth(340);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

}  // namespace arvok
