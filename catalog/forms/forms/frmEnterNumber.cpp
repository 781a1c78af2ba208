#include "frmEnterNumber.h"

#include "platform/UiServices.h"

#include <QLineEdit>

namespace qiv {

frmEnterNumber::frmEnterNumber(QWidget* parent)
    : PromptForm(parent, "frmEnterNumber", "Label1", "txtNumber") {
  focusBoxOnShow_ = true;
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(grey);
}

bool frmEnterNumber::txtNumber_KeyPress(QChar key) {
  if (rules_.KeyPasses(key.unicode())) return true;
  plat::Ui().Beep();
  return false;
}

void frmEnterNumber::cmdOK_Click() { Carry(rules_.Ok(Box()->text().toStdU32String())); }

}  // namespace qiv
