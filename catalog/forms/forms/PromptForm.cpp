#include "PromptForm.h"

#include "FormUtils.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qiv {

PromptForm::PromptForm(QWidget* parent, const char* objectName, const char* promptCaption, const char* boxName)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(objectName);
  auto* v = new QVBoxLayout(this);
  lblUserAction = new QLabel(promptCaption, this);
  lblUserAction->setObjectName("lblUserAction");
  lblUserAction->setWordWrap(true);
  box_ = new QLineEdit(this);
  box_->setObjectName(boxName);
  box_->setFrame(false);
  QPalette pal = box_->palette();
  pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  box_->setPalette(pal);
  box_->installEventFilter(this);
  lblUserAction->setBuddy(box_);  // the box is named by its prompt
  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  v->addWidget(lblUserAction);
  v->addWidget(box_);
  auto* h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(cmdOK);
  h->addWidget(cmdCancel);
  v->addLayout(h);
  v->setContentsMargins(16, 12, 16, 12);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void PromptForm::SetPrompt(const QString& text) { lblUserAction->setText(text); }
void PromptForm::SetPromptWordWrap(bool on) { lblUserAction->setWordWrap(on); }
QString PromptForm::Prompt() const { return lblUserAction->text(); }
void PromptForm::SetText(const QString& text) { box_->setText(text); }
QString PromptForm::Text() const { return box_->text(); }
void PromptForm::SetMaxLength(int length) { box_->setMaxLength(length); }
void PromptForm::SelectAll() { box_->selectAll(); }
void PromptForm::SetPasswordEntry(QStyle* style) {
  box_->setEchoMode(QLineEdit::Password);
  box_->setStyle(style);
}

void PromptForm::Carry(const PromptStep& step) {
  if (!step.Message.empty()) plat::Ui().MessageBox(step.Message, "", plat::MsgButtons::OK, plat::MsgIcon::None);
  if (step.Beep) plat::Ui().Beep();
  if (step.FocusBox) box_->setFocus();
  if (step.SelectBox) box_->selectAll();
  if (step.Accept) Accept();
}

void PromptForm::Accept() {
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

void PromptForm::reject() { cmdCancel_Click(); }  // Escape

void PromptForm::closeEvent(QCloseEvent* e) {
  // The window's close box counts as Cancel.
  Rules().Cancelled();
  QDialog::closeEvent(e);
}

bool PromptForm::eventFilter(QObject* obj, QEvent* e) {
  if (obj == box_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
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
  return QFontMetrics(bold).horizontalAdvance(windowTitle()) + 120;
}

void PromptForm::showEvent(QShowEvent* e) {
  adjustSize();
  // Never narrower than the caption, or the title bar cuts it.
  if (width() < CaptionWidth()) resize(CaptionWidth(), height());
  CenterForm(*this);
  QDialog::showEvent(e);
  if (focusBoxOnShow_) box_->setFocus();
}

void PromptForm::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  DrawSunkenFrame(*this, *box_);
}

}  // namespace qiv
