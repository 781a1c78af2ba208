/*
 * A modal prompt for a number, checked key by key and again as a whole on OK. Each printable key
 * typed into txtNumber goes through eventFilter to txtNumber_KeyPress, which asks
 * NumberKeyAccepted and beeps on a refusal. OK refuses blank text with a message, and text
 * NumberTextAccepted rejects with a beep. Otherwise it sets DialogCancelled to 0 and closes the
 * dialog. Cancel, Escape and the close box set DialogCancelled to -1; the opener reads the answer
 * from txtNumber.
 */
#include "frmEnterNumber.h"

#include "FormUtils.h"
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

frmEnterNumber::frmEnterNumber(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmEnterNumber");
  // Without auto-fill the grey Window colour set below would not be painted.
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(grey);
  auto* v = new QVBoxLayout(this);
  lblUserAction = new QLabel("Label1", this);
  lblUserAction->setObjectName("lblUserAction");
  lblUserAction->setWordWrap(true);
  txtNumber = new QLineEdit(this);
  txtNumber->setObjectName("txtNumber");
  // The box has no frame of its own; paintEvent draws a sunken one around it.
  txtNumber->setFrame(false);
  QPalette pal = txtNumber->palette();
  pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  txtNumber->setPalette(pal);
  // Key presses reach eventFilter before the line edit, so a refused character never enters the
  // text.
  txtNumber->installEventFilter(this);
  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  v->addWidget(lblUserAction);
  v->addWidget(txtNumber);
  auto* h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(cmdOK);
  h->addWidget(cmdCancel);
  v->addLayout(h);
  v->setContentsMargins(16, 12, 16, 12);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

bool frmEnterNumber::txtNumber_KeyPress(QChar key) {
  if (NumberKeyAccepted(key.unicode())) return true;
  plat::Ui().Beep();
  return false;
}

bool frmEnterNumber::eventFilter(QObject* obj, QEvent* e) {
  if (obj == txtNumber && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    // Backspace is let through unchecked, so deleting is always possible.
    if (k->key() == Qt::Key_Backspace) return false;
    // Only a single printable character is checked: returning true swallows the key. Other keys
    // and events fall through to QDialog.
    if (t.size() == 1 && t[0].isPrint()) return !txtNumber_KeyPress(t[0]);
  }
  return QDialog::eventFilter(obj, e);
}

void frmEnterNumber::cmdOK_Click() {
  const QString text = txtNumber->text();
  // An empty box is refused before the character check, with a message instead of a beep.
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
  DialogCancelled = 0;
  done(QDialog::Accepted);
}

void frmEnterNumber::cmdCancel_Click() {
  DialogCancelled = -1;
  done(QDialog::Rejected);
}

// Escape calls reject, which is routed to Cancel so DialogCancelled is set.
void frmEnterNumber::reject() { cmdCancel_Click(); }

void frmEnterNumber::closeEvent(QCloseEvent* e) {
  DialogCancelled = -1;
  QDialog::closeEvent(e);
}

void frmEnterNumber::showEvent(QShowEvent* e) {
  adjustSize();
  CenterForm(*this);
  QDialog::showEvent(e);
  // Focus is set after the base showEvent so it lands in the box once the dialog is shown.
  txtNumber->setFocus();  // Activate: the focus goes to the box
}

void frmEnterNumber::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  DrawSunkenFrame(*this, *txtNumber);
}

}  // namespace qiv
