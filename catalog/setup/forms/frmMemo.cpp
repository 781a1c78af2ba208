#include "frmMemo.h"

#include "FormUtils.h"
#include "forms/Prompts.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "setup/EditorRules.h"
#include "storage/FileProc.h"
#include "ui_frmEditMacro.h"
#include "ui_frmPicSound.h"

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

frmMemo::frmMemo(CatalogState& st, QWidget* parent) : QDialog(parent), st_(st) {
  setObjectName("frmMemo");
  setWindowTitle("Edit Memo");
  resize(480, 300);
  txtMemo = new QPlainTextEdit(this);
  txtMemo->setObjectName("txtMemo");
  txtMemo->setAccessibleName("Memo");
  txtMemo->setGeometry(12, 12, 456, 232);
  txtMemo->setFrameShape(QFrame::NoFrame);
  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setGeometry(284, 258, 88, 28);
  cmdOK->setAutoDefault(false);
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  cmdCancel->setGeometry(380, 258, 88, 28);
  cmdCancel->setAutoDefault(false);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(txtMemo, &QPlainTextEdit::textChanged, this, [this] { txtMemo_Change(); });
  Form_Load();
}

void frmMemo::Form_Load() {
  CenterForm(*this);
  accepted_ = plat::FromAnsi(CurrentMemoText(st_));
  txtMemo->setPlainText(accepted_);
}

void frmMemo::txtMemo_Change() {
  // The box takes no more than a memo record holds (line breaks as CR LF).
  const QString now = txtMemo->toPlainText();
  if (MemoForFile(plat::ToAnsi(now)).size() <= size_t(kMemoMaxBytes)) {
    accepted_ = now;
    return;
  }
  // The caret goes back to where the refused text began.
  const int caret = std::clamp(int(txtMemo->textCursor().position() - (now.size() - accepted_.size())), 0,
                               int(accepted_.size()));
  const QSignalBlocker block(txtMemo);
  txtMemo->setPlainText(accepted_);
  QTextCursor c = txtMemo->textCursor();
  c.setPosition(caret);
  txtMemo->setTextCursor(c);
  plat::Ui().Beep();
}

void frmMemo::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  txtMemo->setFocus();
}

void frmMemo::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  DrawSunkenFrame(*this, *txtMemo);
}

void frmMemo::cmdOK_Click() {
  const int16_t stored = StoreMemo(st_, plat::ToAnsi(txtMemo->toPlainText()));
  done(stored == 0 ? Accepted : Rejected);
}

void frmMemo::cmdCancel_Click() {
  done(Rejected);
}

}  // namespace qiv
