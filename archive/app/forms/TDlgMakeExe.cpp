#include "TDlgMakeExe.h"

#include "TDlgCustomize.h"
#include "app/Desktop.h"
#include "app/Paths.h"
#include "platform/Process.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <QFileInfo>
#include <QStringListModel>

namespace arvok {

TDlgMakeExe::TDlgMakeExe(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgMakeExe");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  imgIcon->setPixmap(QIcon(":/arvok/archive.svg").pixmap(48, 48));
  SummaryModel = new QStringListModel(this);
  SummaryList->setModel(SummaryModel);
  SummaryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pnlInputFile->setMinimumWidth(200);
  edtCaption->setText(kSfxDefaultCaption);
  Machine.autoRunChecked = [this] { return cbAutoRun->isChecked(); };
  Machine.confirmAutoRun = [this] {
    return plat::Ui().MessageBox(kSfxAutoRunCaution, plat::S(windowTitle()), plat::MsgButtons::YesNo,
                                 plat::MsgIcon::Exclamation) == plat::MsgResult::Yes;
  };
  Machine.buildSummary = [this] { BuildSummary(); };
  Machine.create = [this] { return CreateProgram(); };
  connect(btnNext, &QPushButton::clicked, this, &TDlgMakeExe::btnNextClick);
  connect(btnBack, &QPushButton::clicked, this, &TDlgMakeExe::btnBackClick);
  connect(btnCreate, &QPushButton::clicked, this, &TDlgMakeExe::btnCreateClick);
  connect(btnCancel, &QPushButton::clicked, this, &TDlgMakeExe::btnCancelClick);
  connect(Button1, &QPushButton::clicked, this, &TDlgMakeExe::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TDlgMakeExe::Button2Click);
  ShowMachinePage();
  btnCreate->setFocus();
  // A fixed dialog border: the size the form was laid out for.
  setFixedSize(sizeHint().expandedTo(size()));
}

void TDlgMakeExe::SetZipFilename(const std::string& path) {
  zipFilename_ = path;
  pnlInputFile->SetFullText(plat::Q(path));
}

SfxFields TDlgMakeExe::Fields() const {
  SfxFields f;
  f.extractTo = plat::S(edtExtractTo->text());
  f.caption = plat::S(edtCaption->text());
  f.command = plat::S(edtCommand->text());
  f.params = plat::S(edtParams->text());
  f.runBox = cbRunBox->isChecked();
  f.autoRun = cbAutoRun->isChecked();
  f.overwrite = std::max(0, GroupIndex(rgOverwrite));
  return f;
}

void TDlgMakeExe::ShowMachinePage() {
  Notebook->setCurrentIndex(Machine.Page());
  const SfxButtons b = Machine.Buttons();
  btnNext->setEnabled(b.next);
  btnBack->setEnabled(b.back);
  btnCreate->setEnabled(b.create);
}

void TDlgMakeExe::btnNextClick() {
  Machine.Next();
  ShowMachinePage();
}

void TDlgMakeExe::btnBackClick() {
  Machine.Back();
  ShowMachinePage();
}

void TDlgMakeExe::btnCreateClick() {
  Machine.Create();
  ShowMachinePage();
}

void TDlgMakeExe::BuildSummary() {
  lblExeName->setText(plat::Q(SfxReadyText(ExeName())));
  QStringList lines;
  for (const auto& l : SfxSummaryLines(Fields())) lines << plat::Q(l);
  SummaryModel->setStringList(lines);
}

bool TDlgMakeExe::CreateProgram() {
  const std::string exe = ExeName();
  if (QFileInfo::exists(plat::Q(exe)) &&
      plat::Ui().MessageBox(SfxReplaceQuestion(exe), plat::S(windowTitle()), plat::MsgButtons::YesNo,
                            plat::MsgIcon::Exclamation) != plat::MsgResult::Yes)
    return false;
  return MakeSfx && MakeSfx(*this) == 0;
}

void TDlgMakeExe::Button1Click() {
  // The program is run itself: the desktop's opener would not run it.
  const std::string exe = ExeName();
  std::string why;
  const bool started = RunProgram ? RunProgram(exe, {}, FolderPart(exe), &why)
                                  : plat::StartDetached(exe, {}, FolderPart(exe), &why);
  if (!started)
    plat::Ui().MessageBox("There was a problem opening the Self-Extracting Zip file.", plat::S(windowTitle()),
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

void TDlgMakeExe::Button2Click() {
  if (!MailFile(ExeName()))
    plat::Ui().MessageBox("There was a problem mailing the Self-Extracting Zip file.", plat::S(windowTitle()),
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

}  // namespace arvok
