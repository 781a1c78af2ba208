/*
 * Shows and collects the Customize settings. SetChoices pushes a CustomizeChoices value into the
 * controls and Choices reads the same fields back, with radio groups mapped to indexes by
 * GroupIndex and SetGroupIndex. The font lives in the Font member rather than in a control and
 * travels as QFont's string form. The two viewer radio buttons are kept opposite by hand and
 * decide whether the viewer controls are enabled. OK closes only through accept, and only when
 * OKBtnClick's program check passes.
 */
#include "TDlgCustomize.h"

#include "app/Paths.h"
#include "app/Programs.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TDlgCustomize.h"

#include <QFileInfo>
#include <QRadioButton>

namespace arvok {

// Buttons are found by the names <group name>_0, _1 and so on, and the search stops at the first
// missing number, so a gap hides every later button. Example: rgClickItems_0 and rgClickItems_1
// with the second checked returns 1; with none checked the lookup of rgClickItems_2 fails and -1
// is returned.
int GroupIndex(const QWidget* group) {
  for (int i = 0;; ++i) {
    auto* b = group->findChild<QRadioButton*>(group->objectName() + "_" + QString::number(i));
    if (!b) return -1;
    if (b->isChecked()) return i;
  }
}

// An index with no matching button does nothing, and the group keeps its current check.
void SetGroupIndex(QWidget* group, int index) {
  if (auto* b = group->findChild<QRadioButton*>(group->objectName() + "_" + QString::number(index)))
    b->setChecked(true);
}

TDlgCustomize::TDlgCustomize(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgCustomize>()) {
  ui_->setupUi(this);
  setObjectName("TDlgCustomize");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(ui_->OKBtn, &QPushButton::clicked, this, &TDlgCustomize::accept);
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &TDlgCustomize::reject);
  connect(ui_->BtnFonts, &QPushButton::clicked, this, &TDlgCustomize::BtnFontsClick);
  connect(ui_->rbInternalViewer, &QRadioButton::clicked, this, &TDlgCustomize::rbInternalViewerClick);
  connect(ui_->rbExternalViewer, &QRadioButton::clicked, this, &TDlgCustomize::rbExternalViewerClick);
  connect(ui_->btnViewBrowse, &QPushButton::clicked, this, &TDlgCustomize::btnViewBrowseClick);
  connect(ui_->Button1, &QPushButton::clicked, this, &TDlgCustomize::Button1Click);
  FormCreate();
}

TDlgCustomize::~TDlgCustomize() = default;

CustomizePage TDlgCustomize::CurrentPage() const { return CustomizePage(ui_->PageControl->currentIndex()); }

void TDlgCustomize::FormCreate() {
  // The key and subkey must be set before LoadHistory reads the viewer history from them.
  ui_->cbViewerName->RegKey = kHistoryKey;
  ui_->cbViewerName->RegSubKey = "Viewer";
  ui_->cbViewerName->LoadHistory();
  ui_->PageControl->setCurrentIndex(PageDisplay);
}

void TDlgCustomize::SetChoices(const CustomizeChoices& c) {
  SetGroupIndex(ui_->rgSelectFiles, c.selectFiles);
  SetGroupIndex(ui_->rgClickItems, c.clickItems);
  ui_->cbAllowHeaderDrag->setChecked(c.allowHeaderDrag);
  ui_->cbShowHeader->setChecked(c.showHeader);
  // An empty font string leaves Font as it was, so Choices then returns that font's string, not an
  // empty one.
  if (!c.font.empty()) Font.fromString(plat::Q(c.font));
  SetGroupIndex(ui_->rgArchiveStyle, c.archiveStyle);
  ui_->cbAssociate->setChecked(c.associate);
  ui_->cbEnableContextMenus->setChecked(c.contextMenus);
  SetGroupIndex(ui_->rgOpenArchives, c.openArchives);
  (c.externalViewer ? ui_->rbExternalViewer : ui_->rbInternalViewer)->setChecked(true);
  // setChecked does not emit clicked, so the click handlers do not run here and the viewer
  // controls are enabled directly.
  ViewerEnabled(c.externalViewer);
  ui_->cbViewerName->setEditText(plat::Q(c.viewer));
  ui_->cbScanProgram->setText(plat::Q(c.scanProgram));
  ui_->edtScanParams->setText(plat::Q(c.scanParams));
  ui_->cbMin->setChecked(c.scanMin);
  ShowPage(c.firstPage);
}

// A radio group with nothing checked is returned as -1.
CustomizeChoices TDlgCustomize::Choices() const {
  CustomizeChoices c;
  c.selectFiles = GroupIndex(ui_->rgSelectFiles);
  c.clickItems = GroupIndex(ui_->rgClickItems);
  c.allowHeaderDrag = ui_->cbAllowHeaderDrag->isChecked();
  c.showHeader = ui_->cbShowHeader->isChecked();
  c.font = plat::S(Font.toString());
  c.archiveStyle = GroupIndex(ui_->rgArchiveStyle);
  c.associate = ui_->cbAssociate->isChecked();
  c.contextMenus = ui_->cbEnableContextMenus->isChecked();
  c.openArchives = GroupIndex(ui_->rgOpenArchives);
  c.externalViewer = ui_->rbExternalViewer->isChecked();
  c.viewer = plat::S(ui_->cbViewerName->currentText());
  c.scanProgram = plat::S(ui_->cbScanProgram->text());
  c.scanParams = plat::S(ui_->edtScanParams->text());
  c.scanMin = ui_->cbMin->isChecked();
  c.firstPage = CurrentPage();
  return c;
}

void TDlgCustomize::ShowPage(CustomizePage page) { ui_->PageControl->setCurrentIndex(int(page)); }

void TDlgCustomize::BtnFontsClick() {
  plat::FontSpec spec;
  spec.faceName = plat::S(Font.family());
  // A font sized in pixels reports pointSizeF as -1, so the dialog is offered 9 points instead.
  spec.pointSize = Font.pointSizeF() > 0 ? Font.pointSizeF() : 9;
  spec.weight = Font.weight();
  spec.italic = Font.italic();
  spec.underline = Font.underline();
  spec.strikeOut = Font.strikeOut();
  auto chosen = plat::Ui().FontDialog(spec, "Font");
  // A cancelled font dialog leaves Font unchanged.
  if (!chosen) return;
  QFont f(plat::Q(chosen->faceName));
  if (chosen->pointSize > 0) f.setPointSizeF(chosen->pointSize);
  // The weight is clamped to 1..1000, the range QFont::Weight takes; for example 0 becomes 1.
  f.setWeight(QFont::Weight(std::clamp(chosen->weight, 1, 1000)));
  f.setItalic(chosen->italic);
  f.setUnderline(chosen->underline);
  f.setStrikeOut(chosen->strikeOut);
  Font = f;
}

void TDlgCustomize::ViewerEnabled(bool on) {
  // Disabled controls take the button-face colour by themselves.
  ui_->cbViewerName->setEnabled(on);
  ui_->btnViewBrowse->setEnabled(on);
}

void TDlgCustomize::rbInternalViewerClick() {
  // Each button sets the other to the opposite state, and the viewer box and Browse are enabled
  // only for the external viewer.
  ui_->rbExternalViewer->setChecked(!ui_->rbInternalViewer->isChecked());
  ViewerEnabled(ui_->rbExternalViewer->isChecked());
}

void TDlgCustomize::rbExternalViewerClick() {
  ui_->rbInternalViewer->setChecked(!ui_->rbExternalViewer->isChecked());
  ViewerEnabled(ui_->rbExternalViewer->isChecked());
}

namespace {
// The file dialog starts in the folder of the command's first word; an empty command gives no
// starting folder. It returns the first file chosen, or an empty string on cancel, which both
// callers treat as no change.
std::string Locate(const std::string& title, const std::string& current) {
  plat::FileDialogRequest req;
  req.title = title;
  req.filter = "All Files (*)";
  const std::vector<std::string> words = SplitCommand(current);
  if (!words.empty()) req.folder = FolderPart(words[0]);
  auto files = plat::Ui().FileDialog(req);
  return files.empty() ? std::string() : files.front();
}
}  // namespace

void TDlgCustomize::btnViewBrowseClick() {
  const std::string f = Locate("Locate File Viewer", plat::S(ui_->cbViewerName->currentText()));
  if (!f.empty()) ui_->cbViewerName->setEditText(plat::Q(f));
}

void TDlgCustomize::Button1Click() {
  const std::string f = Locate("Locate Scan Program", plat::S(ui_->cbScanProgram->text()));
  if (!f.empty()) ui_->cbScanProgram->setText(plat::Q(f));
}

// On a failed check the message is shown and the Applications page is opened, with focus on the
// box the check names; the false result keeps the dialog open there.
bool TDlgCustomize::OKBtnClick() {
  const CustomizeOkCheck check =
      CheckCustomizePrograms(plat::S(ui_->cbViewerName->currentText()), plat::S(ui_->cbScanProgram->text()));
  if (!check.ok) {
    plat::Ui().MessageBox(check.message, plat::S(windowTitle()), plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
    ShowPage(PageApplications);
    if (check.focus == CustomizeOkCheck::Viewer) ui_->cbViewerName->setFocus();
    else ui_->cbScanProgram->setFocus();
  }
  // The viewer's history keeps what was typed, checked or not.
  if (!ui_->cbViewerName->currentText().isEmpty()) ui_->cbViewerName->RememberCurrentText();
  return check.ok;
}

void TDlgCustomize::accept() {
  // OK's click is wired to accept, so the program check runs on every way of accepting.
  if (OKBtnClick()) QDialog::accept();
}

}  // namespace arvok
