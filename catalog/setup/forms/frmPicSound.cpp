/*
 * Edits the sound and picture names attached to the entry in the main window. It splits the main
 * window's attachment text into the two names and lets the user type them or browse for existing
 * files, starting in the catalogs' folder. On OK, CheckAttachmentSave builds a new line from the
 * boxes; only when one comes back is it written to the main window and the dialog accepted,
 * otherwise the dialog stays open.
 */
#include "frmPicSound.h"

#include "FormUtils.h"
#include "forms/Prompts.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "setup/PicSoundRules.h"
#include "storage/FileProc.h"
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

frmPicSound::frmPicSound(CatalogState& st, MainWindowServices& main, QWidget* parent)
    : QDialog(parent), st_(st), main_(main), ui_(std::make_unique<Ui::frmPicSound>()) {
  ui_->setupUi(this);
  connect(ui_->cmdBrowseWav, &QPushButton::clicked, this, [this] { cmdBrowseWav_Click(); });
  connect(ui_->cmdBrowsePic, &QPushButton::clicked, this, [this] { cmdBrowsePic_Click(); });
  connect(ui_->btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
  connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
  Form_Load();
}

frmPicSound::~frmPicSound() = default;

void frmPicSound::Form_Load() {
  CenterForm(*this);
  const AttachmentNames names = SplitAttachmentLine(main_.AttachmentText());
  // An empty name leaves its box as the .ui set it.
  if (!names.Sound.empty()) ui_->txtWavFile->setText(plat::FromAnsi(names.Sound));
  if (!names.Picture.empty()) ui_->txtBmpFile->setText(plat::FromAnsi(names.Picture));
}

void frmPicSound::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  DrawSunkenFrame(*this, *ui_->txtWavFile);
  DrawSunkenFrame(*this, *ui_->txtBmpFile);
}

void frmPicSound::cmdBrowsePic_Click() {
  plat::FileDialogRequest r;
  r.title = "Select Picture File";
  r.folder = st_.Paths.CatalogDir;
  r.filter = kPictureFilter;
  r.mustExist = true;
  const auto chosen = plat::Ui().FileDialog(r);
  // An empty result leaves the box unchanged; otherwise the first path returned is used.
  if (!chosen.empty()) ui_->txtBmpFile->setText(plat::FromAnsi(chosen.front()));
}

void frmPicSound::cmdBrowseWav_Click() {
  plat::FileDialogRequest r;
  r.title = "Select Sound File";
  r.folder = st_.Paths.CatalogDir;
  r.filter = kSoundFilter;
  r.defaultSuffix = "wav";
  r.mustExist = true;
  const auto chosen = plat::Ui().FileDialog(r);
  // An empty result leaves the box unchanged; otherwise the first path returned is used.
  if (!chosen.empty()) ui_->txtWavFile->setText(plat::FromAnsi(chosen.front()));
}

void frmPicSound::btnOK_Click() {
  const auto line =
      CheckAttachmentSave(st_.Catalog, plat::ToAnsi(ui_->txtWavFile->text()), plat::ToAnsi(ui_->txtBmpFile->text()));
  // With no line the dialog stays open and the main window's text is untouched.
  if (!line) return;
  main_.SetAttachmentText(*line);
  done(Accepted);
}

void frmPicSound::btnCancel_Click() { done(Rejected); }

}  // namespace qiv
