#include "frmEnterNumber.h"

#include "platform/UiServices.h"
#include "forms/Prompts.h"

#include <QLineEdit>

namespace qiv {

frmEnterNumber::frmEnterNumber(QWidget* parent)
    : PromptForm(parent, "frmEnterNumber", "Label1", "txtNumber"), txtNumber(Box()) {
  focusBoxOnShow_ = true;
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(grey);
}

bool frmEnterNumber::txtNumber_KeyPress(QChar key) {
  if (NumberKeyAccepted(key.unicode())) return true;
  plat::Ui().Beep();
  return false;
}

void frmEnterNumber::cmdOK_Click() {
  const QString text = txtNumber->text();
  if (text.isEmpty()) {
    plat::Ui().MessageBox("Number cannot be blank.", "", plat::MsgButtons::OK, plat::MsgIcon::None);
    txtNumber->setFocus();
    return;
  }
  if (!NumberTextAccepted(text.toStdU32String())) {
    // Pasted text the keys would not have let in.
    plat::Ui().Beep();
    txtNumber->setFocus();
    txtNumber->selectAll();
    return;
  }
  Accept();
}

}  // namespace qiv
