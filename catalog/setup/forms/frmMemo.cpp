#include "frmMemo.h"

#include "FormUtils.h"
#include "forms/Prompts.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "setup/MemoRules.h"
#include "storage/FileProc.h"
#include "ui_frmMemo.h"

#include <QComboBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>

#include <algorithm>

namespace qiv {

frmMemo::~frmMemo() = default;

frmMemo::frmMemo(CatalogState& st, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmMemo>()), st_(st), editor_(st) {
  ui_->setupUi(this);
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(ui_->txtMemo, &QPlainTextEdit::textChanged, this, [this] { txtMemo_Change(); });
  Form_Load();
}

void frmMemo::Form_Load() {
  CenterForm(*this);
  accepted_ = plat::FromAnsi(editor_.Text());
  ui_->txtMemo->setPlainText(accepted_);
}

void frmMemo::txtMemo_Change() {
  // The box takes no more than a memo record holds (line breaks as CR LF).
  const QString now = ui_->txtMemo->toPlainText();
  if (MemoForFile(plat::ToAnsi(now)).size() <= size_t(kMemoMaxBytes)) {
    accepted_ = now;
    return;
  }
  // The caret goes back to where the refused text began.
  const int caret = std::clamp(int(ui_->txtMemo->textCursor().position() - (now.size() - accepted_.size())), 0,
                               int(accepted_.size()));
  const QSignalBlocker block(ui_->txtMemo);
  ui_->txtMemo->setPlainText(accepted_);
  QTextCursor c = ui_->txtMemo->textCursor();
  c.setPosition(caret);
  ui_->txtMemo->setTextCursor(c);
  plat::Ui().Beep();
}

void frmMemo::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ui_->txtMemo->setFocus();
}

void frmMemo::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  DrawSunkenFrame(*this, *ui_->txtMemo);
}

void frmMemo::cmdOK_Click() {
  // A memo that could not be stored (its message has been shown) stays in
  // the editor: the user may try again or cancel, but loses nothing unasked.
  if (editor_.Store(plat::ToAnsi(ui_->txtMemo->toPlainText())) != 0) {
    ui_->txtMemo->setFocus();
    return;
  }
  done(Accepted);
}

void frmMemo::cmdCancel_Click() { done(Rejected); }

}  // namespace qiv
