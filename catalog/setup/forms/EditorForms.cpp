/*
 * Builds and runs the catalog's editor dialogs: the memo, the macro keys, the attached sound and
 * picture names, and the picture viewer. The SetupForms calls at the end show each one modally.
 * Each form binds its widgets and loads its content in Form_Load, from the catalog state or from
 * the main window. It hands edits to StoreMemo, SaveMacro or CheckAttachmentSave. frmMemo and
 * frmPicSound set DialogCancelled as they close (0 on success, -1 on Cancel), and their SetupForms
 * callers set it to -1 before showing them. frmPicture is shown only when its Form_Load has read
 * the picture.
 */
#include "EditorForms.h"

#include "FormUtils.h"
#include "SetupForms.h"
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

// ---- frmMemo

frmMemo::frmMemo(CatalogState& st, QWidget* parent) : QDialog(parent), st_(st) {
  setObjectName("frmMemo");
  setWindowTitle("Edit Memo");
  resize(480, 300);
  txtMemo = new QPlainTextEdit(this);
  txtMemo->setObjectName("txtMemo");
  txtMemo->setAccessibleName("Memo");
  txtMemo->setGeometry(12, 12, 456, 232);
  // The box has no frame of its own; paintEvent draws a sunken frame around it.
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
  // This is connected before Form_Load, so the setPlainText there runs txtMemo_Change once, and
  // that text fits because it is already accepted_.
  connect(txtMemo, &QPlainTextEdit::textChanged, this, [this] { txtMemo_Change(); });
  Form_Load();
}

void frmMemo::Form_Load() {
  CenterForm(*this);
  // accepted_ always holds the last text that fitted, starting with the stored memo.
  accepted_ = plat::FromAnsi(CurrentMemoText(st_));
  txtMemo->setPlainText(accepted_);
}

void frmMemo::txtMemo_Change() {
  // The box takes no more than a memo record holds (line breaks as CR LF).
  const QString now = txtMemo->toPlainText();
  // The size is measured after MemoForFile's conversion, so each line break counts as the two
  // bytes CR LF.
  if (MemoForFile(plat::ToAnsi(now)).size() <= size_t(kMemoMaxBytes)) {
    accepted_ = now;
    return;
  }
  // The caret goes back to where the refused text began.
  const int caret = std::clamp(int(txtMemo->textCursor().position() - (now.size() - accepted_.size())), 0,
                               int(accepted_.size()));
  // The blocker stops the restore below from raising textChanged and re-entering this handler.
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
  // StoreMemo's result goes into DialogCancelled. Only 0 closes the dialog Accepted; any other
  // value closes it Rejected.
  DialogCancelled = StoreMemo(st_, plat::ToAnsi(txtMemo->toPlainText()));
  done(DialogCancelled == 0 ? Accepted : Rejected);
}

void frmMemo::cmdCancel_Click() {
  DialogCancelled = -1;
  done(Rejected);
}

// ---- frmEditMacro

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
  // The combo's index is the key number that MacroEditText and SaveMacro take.
  for (const std::string& k : MacroKeyTexts()) keys << QString::fromStdString(k);
  keys_->setStringList(keys);
  cboKeys->setCurrentIndex(0);
  // This is called directly, so the first key's text shows even if setting index 0 raises no
  // change.
  cboKeys_Click();
}

void frmEditMacro::cboKeys_Click() {
  txtMacroText->setText(plat::FromAnsi(MacroEditText(st_, cboKeys->currentIndex())));
}

void frmEditMacro::cmdSave_Click() {
  // Only Save stores the shown key's text. cmdOK_Click closes without calling SaveMacro.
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

// ---- frmPicSound

frmPicSound::frmPicSound(CatalogState& st, MainWindowServices& main, QWidget* parent)
    : QDialog(parent), st_(st), main_(main), ui_(std::make_unique<Ui::frmPicSound>()) {
  ui_->setupUi(this);
  txtWavFile = ui_->txtWavFile;
  txtBmpFile = ui_->txtBmpFile;
  cmdBrowseWav = ui_->cmdBrowseWav;
  cmdBrowsePic = ui_->cmdBrowsePic;
  btnOK = ui_->btnOK;
  btnCancel = ui_->btnCancel;
  connect(cmdBrowseWav, &QPushButton::clicked, this, [this] { cmdBrowseWav_Click(); });
  connect(cmdBrowsePic, &QPushButton::clicked, this, [this] { cmdBrowsePic_Click(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
  Form_Load();
}

frmPicSound::~frmPicSound() = default;

void frmPicSound::Form_Load() {
  CenterForm(*this);
  // An empty part of the attachment line leaves its box as it was.
  const AttachmentNames names = SplitAttachmentLine(main_.AttachmentText());
  if (!names.Sound.empty()) txtWavFile->setText(plat::FromAnsi(names.Sound));
  if (!names.Picture.empty()) txtBmpFile->setText(plat::FromAnsi(names.Picture));
}

void frmPicSound::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  DrawSunkenFrame(*this, *txtWavFile);
  DrawSunkenFrame(*this, *txtBmpFile);
}

void frmPicSound::cmdBrowsePic_Click() {
  plat::FileDialogRequest r;
  r.title = "Select Picture File";
  r.folder = st_.CatalogDir;
  r.filter = kPictureFilter;
  r.mustExist = true;
  const auto chosen = plat::Ui().FileDialog(r);
  // Only the first chosen file is used. An empty result, for example a cancelled dialog, changes
  // nothing.
  if (!chosen.empty()) txtBmpFile->setText(plat::FromAnsi(chosen.front()));
}

void frmPicSound::cmdBrowseWav_Click() {
  plat::FileDialogRequest r;
  r.title = "Select Sound File";
  r.folder = st_.CatalogDir;
  r.filter = kSoundFilter;
  r.defaultSuffix = "wav";
  r.mustExist = true;
  const auto chosen = plat::Ui().FileDialog(r);
  if (!chosen.empty()) txtWavFile->setText(plat::FromAnsi(chosen.front()));
}

void frmPicSound::btnOK_Click() {
  const auto line = CheckAttachmentSave(st_, plat::ToAnsi(txtWavFile->text()), plat::ToAnsi(txtBmpFile->text()));
  // When CheckAttachmentSave gives no line, the dialog stays open. Otherwise the checked line is
  // written back to the main window.
  if (!line) return;
  main_.SetAttachmentText(*line);
  DialogCancelled = 0;
  done(Accepted);
}

void frmPicSound::btnCancel_Click() {
  DialogCancelled = -1;
  done(Rejected);
}

// ---- frmPicture

frmPicture::frmPicture(CatalogState& st, QWidget* parent) : QDialog(parent), st_(st) {
  setObjectName("frmPicture");
  setWindowTitle("Picture");
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName("HScroll1");
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName("VScroll1");
  Command1 = new QPushButton(this);
  Command1->setObjectName("Command1");
  Command1->setAutoDefault(false);
  // These take no focus, so keys go to the dialog's keyPressEvent, which closes the viewer.
  for (QWidget* w : std::initializer_list<QWidget*>{HScroll1, VScroll1, Command1}) w->setFocusPolicy(Qt::NoFocus);
  HScroll1->setPageStep(10);
  VScroll1->setPageStep(10);
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int) { HScroll1_Change(); });
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int) { VScroll1_Change(); });
  Image1->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
}

bool frmPicture::Form_Load() {
  // The name comes from an entry: it is only read by the image readers.
  QImageReader reader(plat::FromAnsi(st_.PicturePath));
  // Auto-transform applies the image's stored orientation before display.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  // On failure the message names the path, and the false return makes ShowPicture skip showing the
  // form.
  if (image.isNull()) {
    plat::Ui().Message("Error Loading Picture: " + st_.PicturePath, kProgramTitle);
    return false;
  }
  Image1->setPixmap(QPixmap::fromImage(image));
  Image1->resize(image.size());
  resize(640, 480);
  CenterForm(*this);
  Form_Resize();
  return true;
}

void frmPicture::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (sized_) return;
  sized_ = true;
  // 640 by 480 is the outer size: the frame comes off the inner size.
  const QSize frame = frameGeometry().size() - size();
  if (frame.width() > 0 || frame.height() > 0) {
    resize(QSize(640, 480) - frame);
    CenterForm(*this);
  }
  setFocus();
}

void frmPicture::Form_Resize() {
  Image1->move(0, 0);
  // The image and both bars return to the top-left on every resize.
  HScroll1->setValue(0);
  VScroll1->setValue(0);
  const int hBar = HScroll1->sizeHint().height(), vBar = VScroll1->sizeHint().width();
  // PictureScrollBars decides which bars show, and where, from the image size, the window size and
  // the bar thicknesses.
  const ScrollPlaces p = PictureScrollBars(Image1->width(), Image1->height(), width(), height(), hBar, vBar);
  HScroll1->setVisible(p.HShown);
  VScroll1->setVisible(p.VShown);
  if (p.HShown) {
    HScroll1->setGeometry(p.HLeft, p.HTop, p.HWidth, p.HHeight);
    HScroll1->setMaximum(p.HMax);
  }
  if (p.VShown) {
    VScroll1->setGeometry(p.VLeft, p.VTop, p.VWidth, p.VHeight);
    VScroll1->setMaximum(p.VMax);
  }
  Command1->setVisible(p.CornerShown);
  // Command1 fills the corner where the two bars meet, at the vertical bar's left and the
  // horizontal bar's top.
  if (p.CornerShown) Command1->setGeometry(p.VLeft, p.HTop, p.VWidth, p.HHeight);
}

void frmPicture::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Form_Resize();
}

// The image moves by the negative of the scroll value: a value of 30 puts its left edge at -30.
void frmPicture::HScroll1_Change() { Image1->move(-HScroll1->value(), Image1->y()); }
void frmPicture::VScroll1_Change() { Image1->move(Image1->x(), -VScroll1->value()); }

void frmPicture::Image1_Click() {
  Image1->hide();
  done(Accepted);
}

void frmPicture::Form_KeyDown() {
  Image1->hide();
  done(Accepted);
}

void frmPicture::keyPressEvent(QKeyEvent* e) {
  // Any key is taken and closes the viewer.
  e->accept();
  Form_KeyDown();
}

bool frmPicture::eventFilter(QObject* obj, QEvent* e) {
  if (obj == Image1 && e->type() == QEvent::MouseButtonPress) {
    Image1_Click();
    // Returning true consumes the press after the viewer closes.
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

}  // namespace qiv

// ---- as the program opens them

namespace qiv {

void SetupForms::ShowMemo() {
  frmMemo f(st_, window_);
  // DialogCancelled starts at -1, so a memo dialog that does not store reads as cancelled.
  DialogCancelled = -1;
  plat::ShowModal(f);
}

void SetupForms::ShowEditMacro() {
  frmEditMacro f(st_, window_);
  plat::ShowModal(f);
}

void SetupForms::ShowPicSound() {
  DialogCancelled = -1;
  // With no main window services, nothing is shown and DialogCancelled stays -1.
  if (!main_) return;
  frmPicSound f(st_, *main_, window_);
  plat::ShowModal(f);
}

void SetupForms::ShowPicture() {
  frmPicture f(st_, window_);
  // The viewer is shown only when Form_Load has read the picture.
  if (f.Form_Load()) plat::ShowModal(f);
}

}  // namespace qiv
