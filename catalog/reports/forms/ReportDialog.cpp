/*
 * Holds the behaviour shared by the report dialogs. Close and closeEvent together record whether
 * the dialog was accepted, with closing_ telling a programmatic close apart from the close box.
 * showEvent centres the dialog and focuses firstBox_. Carry applies a DialogStep by object name,
 * and an event filter keeps the registered boxes to digits.
 */
#include "ReportDialog.h"

#include "FormUtils.h"
#include "frmReportDest.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace qiv {

// A zero or missing measurement from start-up falls back to the widest character of w's own font.
int MaxCharPx(const ReportContext& ctx, const QWidget& w) {
  if (ctx.ss && ctx.ss->MaxCharWidthPx > 0) return ctx.ss->MaxCharWidthPx;
  return w.fontMetrics().maxWidth();
}

// ---- ReportDialog

ReportDialog::ReportDialog(ReportContext ctx, const char* name, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ctx_(ctx) {
  setObjectName(name);
  setWindowTitle(caption);
}

QPushButton* ReportDialog::Button(const QString& name, const QString& caption) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

void ReportDialog::cmdCancel_Click() { Close(false); }

// closing_ is set before done() so that closeEvent, if it runs, keeps the result set here instead
// of clearing it.
void ReportDialog::Close(bool accepted) {
  accepted_ = accepted;
  closing_ = true;
  done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void ReportDialog::closeEvent(QCloseEvent* e) {
  // A close that did not come through Close, such as the close box, always counts as not accepted.
  if (!closing_) accepted_ = false;
  QDialog::closeEvent(e);
}

void ReportDialog::showEvent(QShowEvent* e) {
  // closing_ is reset on each show, so the close box of a reused dialog counts as cancel again.
  closing_ = false;
  QDialog::showEvent(e);
  CenterForm(*this);
  if (firstBox_) firstBox_->setFocus();
}

// The widget is found by its object name anywhere under the dialog. SetText applies only when that
// widget is a QLineEdit. When a Focus is also named, the focus is set before Close is called.
void ReportDialog::Carry(const DialogStep& step) {
  if (!step.Focus.empty()) {
    if (auto* w = findChild<QWidget*>(QString::fromStdString(step.Focus))) {
      if (step.SetText)
        if (auto* box = qobject_cast<QLineEdit*>(w)) box->setText(plat::FromAnsi(*step.SetText));
      w->setFocus();
    }
  }
  if (step.Close) {
    Close(true);
  }
}

void ReportDialog::DigitsOnly(QLineEdit* box) {
  digitBoxes_.push_back(box);
  box->installEventFilter(this);
}

// Backspace always passes. A single printable character that is not a digit beeps and is
// swallowed. Other keys pass on, including arrows, control characters and text longer than one
// character.
bool ReportDialog::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    for (QLineEdit* b : digitBoxes_) {
      if (obj != b) continue;
      auto* k = static_cast<QKeyEvent*>(e);
      const QString t = k->text();
      if (k->key() == Qt::Key_Backspace) return false;
      if (t.size() == 1 && t[0].isPrint() && !DigitKey(t[0].unicode())) {
        plat::Ui().Beep();
        return true;
      }
    }
  }
  return QDialog::eventFilter(obj, e);
}

void ReportDialog::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  for (QLineEdit* b : findChildren<QLineEdit*>())
    if (b->isVisible() && b->parentWidget() == this) DrawSunkenFrame(*this, *b);
}

void ReportDialog::OpenReportSetup() {
  frmReportDest dest(ctx_, this);
  plat::ShowModal(dest);
}

}  // namespace qiv
