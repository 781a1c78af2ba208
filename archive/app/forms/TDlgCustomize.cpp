#include "TDlgCustomize.h"

#include "app/Paths.h"
#include "app/Programs.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <QFileInfo>
#include <QRadioButton>

namespace arvok {

int GroupIndex(const QWidget* group) {
  for (int i = 0;; ++i) {
    auto* b = group->findChild<QRadioButton*>(group->objectName() + "_" + QString::number(i));
    if (!b) return -1;
    if (b->isChecked()) return i;
  }
}

void SetGroupIndex(QWidget* group, int index) {
  if (auto* b = group->findChild<QRadioButton*>(group->objectName() + "_" + QString::number(index)))
    b->setChecked(true);
}

TDlgCustomize::TDlgCustomize(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgCustomize");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(OKBtn, &QPushButton::clicked, this, &TDlgCustomize::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &TDlgCustomize::reject);
  connect(BtnFonts, &QPushButton::clicked, this, &TDlgCustomize::BtnFontsClick);
  connect(rbInternalViewer, &QRadioButton::clicked, this, &TDlgCustomize::rbInternalViewerClick);
  connect(rbExternalViewer, &QRadioButton::clicked, this, &TDlgCustomize::rbExternalViewerClick);
  connect(btnViewBrowse, &QPushButton::clicked, this, &TDlgCustomize::btnViewBrowseClick);
  connect(Button1, &QPushButton::clicked, this, &TDlgCustomize::Button1Click);
  FormCreate();
}

void TDlgCustomize::FormCreate() {
  cbViewerName->RegKey = kHistoryKey;
  cbViewerName->RegSubKey = "Viewer";
  cbViewerName->LoadHistory();
  PageControl->setCurrentIndex(PageDisplay);
}

void TDlgCustomize::SetChoices(const CustomizeChoices& c) {
  SetGroupIndex(rgSelectFiles, c.selectFiles);
  SetGroupIndex(rgClickItems, c.clickItems);
  cbAllowHeaderDrag->setChecked(c.allowHeaderDrag);
  cbShowHeader->setChecked(c.showHeader);
  if (!c.font.empty()) Font.fromString(plat::Q(c.font));
  SetGroupIndex(rgArchiveStyle, c.archiveStyle);
  cbAssociate->setChecked(c.associate);
  cbEnableContextMenus->setChecked(c.contextMenus);
  SetGroupIndex(rgOpenArchives, c.openArchives);
  (c.externalViewer ? rbExternalViewer : rbInternalViewer)->setChecked(true);
  ViewerEnabled(c.externalViewer);
  cbViewerName->setEditText(plat::Q(c.viewer));
  cbScanProgram->setText(plat::Q(c.scanProgram));
  edtScanParams->setText(plat::Q(c.scanParams));
  cbMin->setChecked(c.scanMin);
  ShowPage(c.firstPage);
}

CustomizeChoices TDlgCustomize::Choices() const {
  CustomizeChoices c;
  c.selectFiles = GroupIndex(rgSelectFiles);
  c.clickItems = GroupIndex(rgClickItems);
  c.allowHeaderDrag = cbAllowHeaderDrag->isChecked();
  c.showHeader = cbShowHeader->isChecked();
  c.font = plat::S(Font.toString());
  c.archiveStyle = GroupIndex(rgArchiveStyle);
  c.associate = cbAssociate->isChecked();
  c.contextMenus = cbEnableContextMenus->isChecked();
  c.openArchives = GroupIndex(rgOpenArchives);
  c.externalViewer = rbExternalViewer->isChecked();
  c.viewer = plat::S(cbViewerName->currentText());
  c.scanProgram = plat::S(cbScanProgram->text());
  c.scanParams = plat::S(edtScanParams->text());
  c.scanMin = cbMin->isChecked();
  c.firstPage = CurrentPage();
  return c;
}

void TDlgCustomize::ShowPage(CustomizePage page) { PageControl->setCurrentIndex(int(page)); }

void TDlgCustomize::BtnFontsClick() {
  plat::FontSpec spec;
  spec.faceName = plat::S(Font.family());
  spec.pointSize = Font.pointSizeF() > 0 ? Font.pointSizeF() : 9;
  spec.weight = Font.weight();
  spec.italic = Font.italic();
  spec.underline = Font.underline();
  spec.strikeOut = Font.strikeOut();
  auto chosen = plat::Ui().FontDialog(spec, "Font");
  if (!chosen) return;
  QFont f(plat::Q(chosen->faceName));
  if (chosen->pointSize > 0) f.setPointSizeF(chosen->pointSize);
  f.setWeight(QFont::Weight(std::clamp(chosen->weight, 1, 1000)));
  f.setItalic(chosen->italic);
  f.setUnderline(chosen->underline);
  f.setStrikeOut(chosen->strikeOut);
  Font = f;
}

void TDlgCustomize::ViewerEnabled(bool on) {
  // Disabled controls take the button-face colour by themselves.
  cbViewerName->setEnabled(on);
  btnViewBrowse->setEnabled(on);
}

void TDlgCustomize::rbInternalViewerClick() {
  rbExternalViewer->setChecked(!rbInternalViewer->isChecked());
  ViewerEnabled(rbExternalViewer->isChecked());
}

void TDlgCustomize::rbExternalViewerClick() {
  rbInternalViewer->setChecked(!rbExternalViewer->isChecked());
  ViewerEnabled(rbExternalViewer->isChecked());
}

namespace {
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
  const std::string f = Locate("Locate File Viewer", plat::S(cbViewerName->currentText()));
  if (!f.empty()) cbViewerName->setEditText(plat::Q(f));
}

void TDlgCustomize::Button1Click() {
  const std::string f = Locate("Locate Scan Program", plat::S(cbScanProgram->text()));
  if (!f.empty()) cbScanProgram->setText(plat::Q(f));
}

bool TDlgCustomize::OKBtnClick() {
  const CustomizeOkCheck check =
      CheckCustomizePrograms(plat::S(cbViewerName->currentText()), plat::S(cbScanProgram->text()));
  if (!check.ok) {
    plat::Ui().MessageBox(check.message, plat::S(windowTitle()), plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
    ShowPage(PageApplications);
    if (check.focus == CustomizeOkCheck::Viewer)
      cbViewerName->setFocus();
    else
      cbScanProgram->setFocus();
  }
  // The viewer's history keeps what was typed, checked or not.
  if (!cbViewerName->currentText().isEmpty()) cbViewerName->RememberCurrentText();
  return check.ok;
}

void TDlgCustomize::accept() {
  if (OKBtnClick()) QDialog::accept();
}

}  // namespace arvok
