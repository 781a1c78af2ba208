/*
 * Base dialog for the name and number prompts: a subclass hands over its .ui widgets and rules
 * object, then calls Bind. Printable keys in the box go to the subclass's BoxKeyPress through the
 * event filter. OK runs the subclass's cmdOK_Click, which asks its rules for a PromptStep that
 * Carry carries out. Each cancel path, and Accept, records the outcome on the rules before
 * closing, and Ask reads it back after the modal run.
 */
#include "PromptForm.h"

#include "FormUtils.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qiv {

PromptForm::PromptForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

void PromptForm::Bind() {
  // Must come after setupUi, because the accessors return the .ui's widgets.
  Box()->installEventFilter(this);
  connect(OkButton(), &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(CancelButton(), &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void PromptForm::SetPrompt(const QString& text) { PromptLabel()->setText(text); }
void PromptForm::SetPromptWordWrap(bool on) { PromptLabel()->setWordWrap(on); }
QString PromptForm::Prompt() const { return PromptLabel()->text(); }
void PromptForm::SetText(const QString& text) { Box()->setText(text); }
QString PromptForm::Text() const { return Box()->text(); }
void PromptForm::SetMaxLength(int length) { Box()->setMaxLength(length); }
void PromptForm::SelectAll() { Box()->selectAll(); }
void PromptForm::SetPasswordEntry(QStyle* style) {
  Box()->setEchoMode(QLineEdit::Password);
  Box()->setStyle(style);
}

void PromptForm::Carry(const PromptStep& step) {
  if (!step.Message.empty()) plat::Ui().MessageBox(step.Message, "", plat::MsgButtons::OK, plat::MsgIcon::None);
  if (step.Beep) plat::Ui().Beep();
  if (step.FocusBox) Box()->setFocus();
  if (step.SelectBox) Box()->selectAll();
  // Accept comes last, so the message, beep and refocus happen before the dialog closes.
  if (step.Accept) Accept();
}

void PromptForm::Accept() {
  // Recorded before done() so WasAccepted is already true when Ask returns.
  Rules().Accepted();
  done(QDialog::Accepted);
}

bool PromptForm::Ask() {
  plat::ShowModal(*this);
  return WasAccepted();
}

void PromptForm::cmdCancel_Click() {
  Rules().Cancelled();
  done(QDialog::Rejected);
}

// Escape reaches reject(), which runs the same path as the Cancel button.
void PromptForm::reject() { cmdCancel_Click(); }  // Escape

void PromptForm::closeEvent(QCloseEvent* e) {
  // The window's close box counts as Cancel.
  Rules().Cancelled();
  QDialog::closeEvent(e);
}

bool PromptForm::eventFilter(QObject* obj, QEvent* e) {
  if (obj == Box() && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    // Backspace goes to the box unfiltered. A single printable character is swallowed (true) when
    // BoxKeyPress refuses it; every other key, Enter included, gets the default handling.
    if (k->key() == Qt::Key_Backspace) return false;
    if (t.size() == 1 && t[0].isPrint()) return !BoxKeyPress(t[0]);
  }
  return QDialog::eventFilter(obj, e);
}

int PromptForm::CaptionWidth() const {
  // The title bar's font is at most the bold of the window's; its buttons and
  // icon take about 120 pixels beside the caption.
  QFont bold = font();
  bold.setBold(true);
  // Example: a caption 200 px wide in bold gives 320.
  return QFontMetrics(bold).horizontalAdvance(windowTitle()) + 120;
}

void PromptForm::showEvent(QShowEvent* e) {
  adjustSize();
  // Never narrower than the caption, or the title bar cuts it.
  if (width() < CaptionWidth()) resize(CaptionWidth(), height());
  CenterForm(*this);
  QDialog::showEvent(e);
  if (focusBoxOnShow_) Box()->setFocus();
}

void PromptForm::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // Painted after the base paint, so the frame sits over the background.
  DrawSunkenFrame(*this, *Box());
}

}  // namespace qiv
