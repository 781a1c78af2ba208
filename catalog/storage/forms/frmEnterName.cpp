/*
 * A modal prompt for a name, checked both key by key and as a whole on OK, under the mode the
 * opener puts in Tag. Each printable key typed into txtName goes through eventFilter to
 * txtName_KeyPress, which asks NameKeyAccepted and beeps on a refusal. OK runs CheckNameOk on the
 * full text and the caption. Only an accepted name replaces Tag, sets DialogCancelled to 0 and
 * closes the dialog. Cancel, Escape and the close box all set DialogCancelled to -1 and leave Tag
 * holding the mode.
 */
#include "frmEnterName.h"

#include "FormUtils.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "storage/Prompts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qiv {

frmEnterName::frmEnterName(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmEnterName");
  auto* v = new QVBoxLayout(this);
  lblUserAction = new QLabel("Enter New Report", this);
  lblUserAction->setObjectName("lblUserAction");
  txtName = new QLineEdit(this);
  txtName->setObjectName("txtName");
  // The starting limit; the opener may set another length before showing the dialog.
  txtName->setMaxLength(8);
  // The box has no frame of its own; paintEvent draws a sunken one around it.
  txtName->setFrame(false);
  QPalette pal = txtName->palette();
  pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  txtName->setPalette(pal);
  // Key presses reach eventFilter before the line edit, so a refused character never enters the
  // text.
  txtName->installEventFilter(this);
  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  cmdCancel->setToolTip("Exit without creating a new report");
  v->addWidget(lblUserAction);
  v->addWidget(txtName);
  auto* h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(cmdOK);
  h->addWidget(cmdCancel);
  v->addLayout(h);
  v->setContentsMargins(16, 12, 16, 12);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

bool frmEnterName::txtName_KeyPress(QChar key) {
  // The mode is read from Tag on every key, which works only while Tag still holds the mode and
  // not yet the answer.
  if (NameKeyAccepted(PromptMode(Tag.toStdString()), key.unicode())) return true;
  plat::Ui().Beep();
  return false;
}

bool frmEnterName::eventFilter(QObject* obj, QEvent* e) {
  if (obj == txtName && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    // Backspace is let through unchecked, so deleting is always possible.
    if (k->key() == Qt::Key_Backspace) return false;
    // Only a single printable character is checked: returning true swallows the key. Arrows,
    // control keys and other events fall through to QDialog.
    if (t.size() == 1 && t[0].isPrint()) return !txtName_KeyPress(t[0]);
  }
  return QDialog::eventFilter(obj, e);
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
  // Tag takes the answer only here, after every check has passed.
  Tag = text;
  DialogCancelled = 0;
  done(QDialog::Accepted);
}

void frmEnterName::cmdCancel_Click() {
  DialogCancelled = -1;
  done(QDialog::Rejected);
}

// Escape calls reject, which is routed to Cancel so DialogCancelled is set.
void frmEnterName::reject() { cmdCancel_Click(); }  // Escape

void frmEnterName::closeEvent(QCloseEvent* e) {
  // The window's close box counts as Cancel.
  DialogCancelled = -1;
  QDialog::closeEvent(e);
}

void frmEnterName::showEvent(QShowEvent* e) {
  // The dialog is sized first so CenterForm centres it at its final size.
  adjustSize();
  CenterForm(*this);
  QDialog::showEvent(e);
}

void frmEnterName::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // The frame is drawn after the base paint so the dialog background does not cover it.
  DrawSunkenFrame(*this, *txtName);
}

}  // namespace qiv
