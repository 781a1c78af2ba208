/*
 * Edits the catalog's keyboard macros: a combo lists the macro keys, and picking one shows that
 * key's text from the macro state. Save writes the box's text for the current key; OK only closes,
 * so text not saved first is not stored.
 */
#include "frmEditMacro.h"

#include "FormUtils.h"
#include "forms/Prompts.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "setup/EditMacroRules.h"
#include "storage/FileProc.h"
#include "ui_frmEditMacro.h"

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
  // The model is a child of the dialog, so Qt deletes it with the dialog.
  keys_ = new QStringListModel(this);
  ui_->cboKeys->setModel(keys_);
  connect(ui_->cboKeys, &QComboBox::currentIndexChanged, this, [this](int) { cboKeys_Click(); });
  connect(ui_->cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  Form_Load();
}

frmEditMacro::~frmEditMacro() = default;

void frmEditMacro::Form_Load() {
  CenterForm(*this);
  QStringList keys;
  for (const std::string& k : MacroKeyTexts()) keys << QString::fromStdString(k);
  keys_->setStringList(keys);
  ui_->cboKeys->setCurrentIndex(0);
  // Called directly so the text shows even when setCurrentIndex(0) emits no change, as when the
  // index is already 0.
  cboKeys_Click();
}

void frmEditMacro::cboKeys_Click() {
  ui_->txtMacroText->setText(plat::FromAnsi(MacroEditText(st_.Macro, ui_->cboKeys->currentIndex())));
}

void frmEditMacro::cmdSave_Click() {
  // The text is saved under whichever key the combo shows at the moment of the click.
  SaveMacro(st_, ui_->cboKeys->currentIndex(), plat::ToAnsi(ui_->txtMacroText->text()));
}

void frmEditMacro::cmdOK_Click() { done(Accepted); }

void frmEditMacro::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Focus is set after the base show, so the caret is in the text box when the dialog appears.
  ui_->txtMacroText->setFocus();
}

void frmEditMacro::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // The frame is drawn after the base paint, so it lies over the dialog's background around the
  // text box.
  DrawSunkenFrame(*this, *ui_->txtMacroText);
}

}  // namespace qiv
