#include "frmEnterName.h"

#include "platform/UiServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qiv {

frmEnterName::frmEnterName(QWidget* parent)
    : PromptForm(parent, "frmEnterName", "Enter New Report", "txtName") {
  lblUserAction->setWordWrap(false);
  Box()->setMaxLength(8);
  cmdCancel->setToolTip("Exit without creating a new report");
}

bool frmEnterName::txtName_KeyPress(QChar key) {
  rules_.SetTag(Tag.toStdString());
  if (rules_.KeyPasses(key.unicode())) return true;
  plat::Ui().Beep();
  return false;
}

void frmEnterName::cmdOK_Click() {
  rules_.SetTag(Tag.toStdString());
  const QString text = Box()->text();
  const PromptStep step = rules_.Ok(windowTitle().toStdString(), text.toStdU32String());
  if (step.Accept) Tag = text;
  Carry(step);
}

}  // namespace qiv
