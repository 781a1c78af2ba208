/*
 * Runs the self-extracting program wizard. Machine holds the page and button state and calls back
 * into the dialog through hooks set in the constructor. Each button handler first moves the
 * machine and then redraws the page and buttons through ShowMachinePage. Creation and test runs
 * use the MakeSfx and RunProgram hooks when they are set. A test run unpacks into a temporary
 * folder made for it, which is removed afterwards.
 */
#include "TDlgMakeExe.h"

#include "TDlgCustomize.h"
#include "app/Desktop.h"
#include "app/MainRules.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TDlgMakeExe.h"

#include <QProcess>
#include <QProgressDialog>
#include <QStringListModel>

#include <cstdlib>
#include <filesystem>

namespace arvok {

namespace fs = std::filesystem;

namespace {
const char* const kSfxTestCaption = "Test Self-Extracting Zip file";
}  // namespace

TDlgMakeExe::TDlgMakeExe(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgMakeExe>()) {
  ui_->setupUi(this);
  setObjectName("TDlgMakeExe");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ui_->imgIcon->setPixmap(QIcon(":/arvok/archive.svg").pixmap(48, 48));
  SummaryModel = new QStringListModel(this);
  ui_->SummaryList->setModel(SummaryModel);
  ui_->SummaryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ui_->pnlInputFile->setMinimumWidth(200);
  ui_->edtCaption->setText(kSfxDefaultCaption);
  // These hooks let Machine read the auto-run box, ask the yes/no caution, build the summary and
  // create the program; each one captures this.
  Machine.autoRunChecked = [this] { return ui_->cbAutoRun->isChecked(); };
  Machine.confirmAutoRun = [this] {
    return plat::Ui().MessageBox(kSfxAutoRunCaution, plat::S(windowTitle()), plat::MsgButtons::YesNo,
                                 plat::MsgIcon::Exclamation) == plat::MsgResult::Yes;
  };
  Machine.buildSummary = [this] { BuildSummary(); };
  Machine.create = [this] { return CreateProgram(); };
  connect(ui_->btnNext, &QPushButton::clicked, this, &TDlgMakeExe::btnNextClick);
  connect(ui_->btnBack, &QPushButton::clicked, this, &TDlgMakeExe::btnBackClick);
  connect(ui_->btnCreate, &QPushButton::clicked, this, &TDlgMakeExe::btnCreateClick);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &TDlgMakeExe::btnCancelClick);
  connect(ui_->Button1, &QPushButton::clicked, this, &TDlgMakeExe::Button1Click);
  connect(ui_->Button2, &QPushButton::clicked, this, &TDlgMakeExe::Button2Click);
  // The first page and the button states come from the machine, not from the form.
  ShowMachinePage();
  ui_->btnCreate->setFocus();
  // A fixed dialog border: the size the form was laid out for.
  setFixedSize(sizeHint().expandedTo(size()));
}

TDlgMakeExe::~TDlgMakeExe() = default;

int TDlgMakeExe::Page() const { return ui_->Notebook->currentIndex(); }

void TDlgMakeExe::SetZipFilename(const std::string& path) {
  zipFilename_ = path;
  ui_->pnlInputFile->SetFullText(plat::Q(path));
}

SfxFields TDlgMakeExe::Fields() const {
  SfxFields f;
  f.extractTo = plat::S(ui_->edtExtractTo->text());
  f.caption = plat::S(ui_->edtCaption->text());
  f.command = plat::S(ui_->edtCommand->text());
  f.params = plat::S(ui_->edtParams->text());
  f.runBox = ui_->cbRunBox->isChecked();
  f.autoRun = ui_->cbAutoRun->isChecked();
  // An overwrite group with nothing checked counts as 0 rather than -1.
  f.overwrite = std::max(0, GroupIndex(ui_->rgOverwrite));
  return f;
}

void TDlgMakeExe::ShowMachinePage() {
  ui_->Notebook->setCurrentIndex(Machine.Page());
  const SfxButtons b = Machine.Buttons();
  ui_->btnNext->setEnabled(b.next);
  ui_->btnBack->setEnabled(b.back);
  ui_->btnCreate->setEnabled(b.create);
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
  ui_->lblExeName->setText(plat::Q(SfxReadyText(ExeName())));
  QStringList lines;
  for (const auto& l : SfxSummaryLines(Fields())) lines << plat::Q(l);
  SummaryModel->setStringList(lines);
}

bool TDlgMakeExe::CreateProgram() {
  const std::string exe = ExeName();
  // A name that is there, a link that points nowhere too, is asked about.
  if (plat::io::Exists(exe, false) &&
      plat::Ui().MessageBox(SfxReplaceQuestion(exe), plat::S(windowTitle()), plat::MsgButtons::YesNo,
                            plat::MsgIcon::Exclamation) != plat::MsgResult::Yes)
    return false;
  // With MakeSfx unset nothing is built and creation fails; otherwise success means MakeSfx
  // returned 0.
  return MakeSfx && MakeSfx(*this) == 0;
}

void TDlgMakeExe::Button1Click() {
  // The program is run itself: the desktop's opener would not run it. It
  // unpacks into a folder of the test's own, removed when its report has
  // been read, so a test leaves nothing behind in the temporary folder or
  // in the folder the program proposes.
  const std::string exe = ExeName();
  std::string why;
  std::string into = TempFolder();
  if (!into.empty()) {
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder; if it fails,
    // or there is no temporary folder, into is emptied and nothing runs.
    into += "/test-XXXXXX";
    if (!::mkdtemp(into.data())) into.clear();
  }
  bool started = false;
  if (!into.empty()) {
    const std::vector<std::string> args{"-d", into};
    // RunProgram, when set, runs the program in its own folder; otherwise TestProgram runs it here
    // and waits for it to end.
    started = RunProgram ? RunProgram(exe, args, FolderPart(exe), &why) : TestProgram(exe, args, &why);
    RemoveTestFolder(into);
  }
  // Shown both when no folder could be made and when the program did not start.
  if (!started)
    plat::Ui().MessageBox("There was a problem opening the Self-Extracting Zip file.", plat::S(windowTitle()),
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

void TDlgMakeExe::RemoveTestFolder(const std::string& folder) {
  // What was unpacked may be read-only folders: opened up first (links are
  // never followed), then removed with everything in them.
  std::error_code ec;
  // An error ends the walk early, and the removal still runs afterwards.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  RecycleFile(folder, false);
}

bool TDlgMakeExe::TestProgram(const std::string& exe, const std::vector<std::string>& args, std::string* why) {
  // The program asks on a terminal; a window has none, so it gets no input
  // and its output is shown once it ends.
  QProcess run;
  run.setProgram(plat::Q(exe));
  QStringList list;
  for (const std::string& a : args) list << plat::Q(a);
  run.setArguments(list);
  run.setWorkingDirectory(plat::Q(FolderPart(exe)));
  run.setStandardInputFile(QProcess::nullDevice());
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start();
  // The wait has no time limit; a program that cannot start leaves its error text in why.
  if (!run.waitForStarted(-1)) {
    *why = plat::S(run.errorString());
    return false;
  }
  const QString name = plat::Q(FileNamePart(exe));
  QByteArray out;
  // Output is collected as it arrives. Once it passes 4 MiB, only the newest 2 MiB is kept, after
  // a "..." line; for example 5 MiB becomes "...\n" plus the last 2 MiB.
  connect(&run, &QProcess::readyRead, this, [&] {
    out += run.readAll();
    if (out.size() > (4 << 20)) out = "...\n" + out.right(2 << 20);
  });
  if (run.state() != QProcess::NotRunning) {
    // A busy indicator (range 0 to 0) with Cancel runs while the program lives, and the finished
    // signal closes it.
    QProgressDialog wait("Running " + name + " ...", "Cancel", 0, 0, this);
    wait.setWindowTitle(windowTitle());
    wait.setMinimumDuration(0);
    connect(&run, &QProcess::finished, &wait, &QDialog::accept);
    // The state is checked again so that exec does not wait for a finished signal that was already
    // sent.
    if (run.state() != QProcess::NotRunning) wait.exec();
    if (wait.wasCanceled() && run.state() != QProcess::NotRunning) {
      // Cancel kills the program and waits for it to end, so the report below still gets an exit
      // status.
      run.kill();
      run.waitForFinished(-1);
    }
  }
  // Drains whatever output is left once the program has ended.
  run.waitForFinished(-1);
  out += run.readAll();
  std::string dir = FolderPart(exe);
  // A trailing slash is dropped except from the root: /tmp/ becomes /tmp, and / stays /.
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  QString text = name + " in " + plat::Q(dir) + ":\n\n" + QString::fromUtf8(out);
  if (!text.endsWith('\n')) text += '\n';
  // A crash or kill is reported as stopped; otherwise the exit code is given.
  if (run.exitStatus() != QProcess::NormalExit) text += "\n" + name + " was stopped.";
  else text += "\n" + name + " ended with status " + QString::number(run.exitCode()) + ".";
  text += "\nWhat it unpacked is removed when this window closes.";
  // ShowReport, when set, takes the report; otherwise it is shown in a message box.
  if (ShowReport) ShowReport(kSfxTestCaption, plat::S(text));
  else plat::Ui().MessageBox(plat::S(text), kSfxTestCaption, plat::MsgButtons::OK, plat::MsgIcon::Information);
  return true;
}

void TDlgMakeExe::Button2Click() {
  std::string why;
  // The failure message adds MailFile's reason after a line break.
  if (!MailFile(ExeName(), &why))
    plat::Ui().MessageBox("There was a problem mailing the Self-Extracting Zip file.\n" + why, plat::S(windowTitle()),
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

}  // namespace arvok
