#include "frmEditMacro.h"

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

frmEditMacro::frmEditMacro(CatalogState& st, QWidget* parent)
    : QDialog(parent), st_(st), ui_(std::make_unique<Ui::frmEditMacro>()) {
  ui_->setupUi(this);
  cboKeys = ui_->cboKeys;
  txtMacroText = ui_->txtMacroText;
  cmdSave = ui_->cmdSave;
  cmdOK = ui_->cmdOK;
  keys_ = new QStringListModel(this);
  cboKeys->setModel(keys_);
  connect(cboKeys, &QComboBox::currentIndexChanged, this, [this](int) { cboKeys_Click(); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  Form_Load();
}

frmEditMacro::~frmEditMacro() = default;

void frmEditMacro::Form_Load() {
  CenterForm(*this);
  QStringList keys;
  for (const std::string& k : MacroKeyTexts()) keys << QString::fromStdString(k);
  keys_->setStringList(keys);
  cboKeys->setCurrentIndex(0);
  cboKeys_Click();
}

void frmEditMacro::cboKeys_Click() {
  txtMacroText->setText(plat::FromAnsi(MacroEditText(st_, cboKeys->currentIndex())));
}

void frmEditMacro::cmdSave_Click() {
  SaveMacro(st_, cboKeys->currentIndex(), plat::ToAnsi(txtMacroText->text()));
}

void frmEditMacro::cmdOK_Click() { done(Accepted); }

void frmEditMacro::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  txtMacroText->setFocus();
}

void frmEditMacro::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  DrawSunkenFrame(*this, *txtMacroText);
}

}  // namespace qiv
