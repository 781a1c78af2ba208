#include "frmEnterName.h"

#include "platform/UiServices.h"
#include "forms/Prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qiv {

frmEnterName::frmEnterName(QWidget* parent)
    : PromptForm(parent, "frmEnterName", "Enter New Report", "txtName"), txtName(Box()) {
  lblUserAction->setWordWrap(false);
  txtName->setMaxLength(8);
  cmdCancel->setToolTip("Exit without creating a new report");
}

bool frmEnterName::txtName_KeyPress(QChar key) {
  if (NameKeyAccepted(PromptMode(Tag.toStdString()), key.unicode())) return true;
  plat::Ui().Beep();
  return false;
}

void frmEnterName::cmdOK_Click() {
  const int mode = PromptMode(Tag.toStdString());
  const QString text = txtName->text();
  switch (CheckNameOk(mode, windowTitle().toStdString(), text.toStdU32String())) {
    case NameOk::InvalidName:
      plat::Ui().MessageBox("Invalid name", "", plat::MsgButtons::OK, plat::MsgIcon::None);
      return;
    case NameOk::InvalidCode:
      plat::Ui().MessageBox("Invalid Code", "", plat::MsgButtons::OK, plat::MsgIcon::None);
      return;
    case NameOk::BadCharacters:
      // Pasted text the keys would not have let in.
      plat::Ui().Beep();
      txtName->setFocus();
      txtName->selectAll();
      return;
    case NameOk::Accept:
      break;
  }
  Tag = text;
  Accept();
}

}  // namespace qiv
