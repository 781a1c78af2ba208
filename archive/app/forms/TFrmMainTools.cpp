// The main window's Tools and Favorites commands: checkout to a menu group,
// install from an archive, virus scan, and the favourite folders.
#include "TDlgAddFavorite.h"
#include "TDlgCheckout.h"
#include "TDlgInstall.h"
#include "TFrmMain.h"
#include "TdlgWait.h"
#include "Widgets.h"
#include "app/Misc.h"
#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TDlgCheckout.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvok {

namespace {

bool PathExists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// A report file of our own temporary folder, at most 16 MB of it.
std::string ReadReport(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[65536];
  ssize_t n;
  while (out.size() < (16u << 20) && (n = plat::io::Read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  ::close(fd);
  return out;
}

// The plain text window that shows a report until the viewer is joined in.
void ShowPlainReport(QWidget* owner, const std::string& caption, const std::string& text) {
  QDialog d(owner);
  d.setObjectName("ReportView");
  d.setWindowTitle(plat::Q(caption));
  auto* v = new QVBoxLayout(&d);
  auto* t = new QPlainTextEdit(&d);
  t->setObjectName("TextViewer");
  t->setReadOnly(true);
  t->setPlainText(plat::Q(text));
  t->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  v->addWidget(t);
  auto* b = new QDialogButtonBox(QDialogButtonBox::Close, &d);
  QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  v->addWidget(b);
  d.resize(640, 420);
  plat::ShowModal(d);
}

// Takes an item out of every menu that shows it.
void Detach(QAction* item) {
  for (QObject* o : item->associatedObjects())
    if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(item);
}

// Extracts the whole archive into folder; true when the user cancelled it
// in the progress dialog. The component's cancel request is watched at
// every report, since a report that comes after the cancel would start the
// progress machine afresh and lose its flag.
bool ExtractWhole(TFrmMain& w, const std::string& folder, zip::ExtrOpts options) {
  w.ZipArchiver.ExtrBaseDir = folder;
  w.ZipArchiver.FSpecArgs = {"*.*"};
  w.ZipArchiver.ExtrOptions = options;
  bool cancelled = false;
  struct Watch {
    zip::TZipArchiver& z;
    zip::TProgressEvent previous;
    Watch(zip::TZipArchiver& archiver, bool& flag) : z(archiver), previous(archiver.OnProgress) {
      z.OnProgress = [this, &flag](zip::TZipArchiver& a, zip::ProgressType t, const std::string& n, int64_t v) {
        if (previous) previous(a, t, n, v);
        flag |= a.CancelRequested;
      };
    }
    ~Watch() { z.OnProgress = previous; }
  } watch(w.ZipArchiver, cancelled);
  w.RunComponentCall([&w] { w.ZipArchiver.ExtractFiles(); });
  return cancelled || w.Progress().OperationCancelled();
}

}  // namespace

// ---------------------------------------------------------------- building

void TFrmMain::BuildToolsAndFavorites() {
  QStyle* st = style();
  auto act = [this](const char* name, const char* text, const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setShortcut(key);
    return a;
  };
  mnuCheckout = act("mnuCheckout", "&Checkout ...", QKeySequence(Qt::SHIFT | Qt::Key_C));
  mnuInstall = act("mnuInstall", "&Install ...", QKeySequence(Qt::SHIFT | Qt::Key_I));
  mnuVirusScan = act("mnuVirusScan", "Virus &Scan", QKeySequence(Qt::SHIFT | Qt::Key_S));
  connect(mnuCheckout, &QAction::triggered, this, &TFrmMain::mnuCheckoutClick);
  connect(mnuInstall, &QAction::triggered, this, &TFrmMain::mnuInstallClick);
  connect(mnuVirusScan, &QAction::triggered, this, &TFrmMain::mnuVirusScanClick);
  mnuTools->addAction(mnuCheckout);
  mnuTools->addAction(mnuInstall);
  mnuTools->addSeparator();
  mnuTools->addAction(mnuVirusScan);
  mnuTools->menuAction()->setVisible(true);

  mnuAddFav = new QAction("&Organize Favorites ...", this);
  mnuAddFav->setObjectName("mnuAddFav");
  connect(mnuAddFav, &QAction::triggered, this, &TFrmMain::mnuAddToFavClick);
  mnuFavorites->addAction(mnuAddFav);
  mnuFavorites->addSeparator();
  mnuFavorites->menuAction()->setVisible(true);
  connect(mnuFavorites, &QMenu::aboutToShow, this, &TFrmMain::mnuFavoritesClick);

  // The toolbar's Checkout button sits before the separator ahead of Back.
  BtnCheckout = new QAction(st->standardIcon(QStyle::SP_DirLinkIcon), "Checkout", this);
  BtnCheckout->setObjectName("BtnCheckout");
  BtnCheckout->setToolTip("Checkout");
  connect(BtnCheckout, &QAction::triggered, this, &TFrmMain::BtnCheckoutClick);
  const QList<QAction*> bar = ToolBar->actions();
  const qsizetype back = bar.indexOf(BtnBack);
  ToolBar->insertAction(back > 0 ? bar[back - 1] : BtnBack, BtnCheckout);

  dirTreeCommands_[4] = [this] { mnuCheckoutClick(); };
  dirTreeCommands_[5] = [this] { mnuInstallClick(); };

  popFavDirs = new QMenu(this);
  popFavDirs->setObjectName("popFavDirs");
  connect(popFavDirs, &QMenu::aboutToShow, this, &TFrmMain::popFavDirsPopup);
  btnFavDirs = ToolBar3->addAction(st->standardIcon(QStyle::SP_DirHomeIcon), "Favorite Folders");
  btnFavDirs->setObjectName("btnFavDirs");
  btnFavDirs->setToolTip("Favorite Folders");
  if (auto* b = qobject_cast<QToolButton*>(ToolBar3->widgetForAction(btnFavDirs))) {
    b->setMenu(popFavDirs);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  connect(btnFavDirs, &QAction::triggered, this, &TFrmMain::btnFavDirsClick);
}

void TFrmMain::UpdateToolCommands() {
  if (!mnuCheckout) return;
  mnuCheckout->setEnabled(commands_.checkoutMenu);
  mnuInstall->setEnabled(commands_.installMenu);
  mnuVirusScan->setEnabled(commands_.archiveOpen);
  BtnCheckout->setEnabled(commands_.checkoutButton);
  const bool install = commands_.checkoutFaceInstall;
  BtnCheckout->setText(install ? "Install" : "Checkout");
  BtnCheckout->setToolTip(BtnCheckout->text());
  BtnCheckout->setIcon(style()->standardIcon(install ? QStyle::SP_DialogApplyButton : QStyle::SP_DirLinkIcon));
}

void TFrmMain::BtnCheckoutClick() {
  if (commands_.checkoutFaceInstall) mnuInstallClick();
  else mnuCheckoutClick();
}

// ---------------------------------------------------------------- checkout

void TFrmMain::mnuCheckoutClick() {
  const std::string zip = ZipArchiver.ZipFilename();
  if (zip.empty()) return;
  TDlgCheckout dlg(this);
  const CheckoutProposal p = ProposeCheckout(zip);
  if (zip.size() > 4) dlg.ui->ExtractDir->setEditText(plat::Q(p.folder));
  dlg.ui->GroupName->setText(plat::Q(p.group));
  dlg.ShowPage(0);
  if (plat::ShowModal(dlg) != QDialog::Accepted) return;

  CheckoutLimit = dlg.Limit();
  CheckoutChoice = dlg.IconChoice();
  CheckoutRecord rec;
  rec.folder = dlg.Folder();
  rec.groupFolder = SpecialFolderPath(SpecialFolder::Programs) + "/" + dlg.Group();
  CheckoutFolder = rec.folder;
  CheckoutGroupFolder = rec.groupFolder;

  rec.folderMade = !PathExists(rec.folder);
  const std::vector<std::string> before = rec.folderMade ? std::vector<std::string>{} : SnapshotTree(rec.folder);
  CheckoutMade = rec;
  try {
    ForceFolder(rec.folder);
  } catch (const std::exception& e) {
    plat::Ui().MessageBox(e.what(), InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
    CheckoutMade = {};
    CheckoutFolder.clear();
    CheckoutGroupFolder.clear();
    return;
  }
  ExtractWhole(*this, rec.folder, {zip::ExtrOptsEnum::ExtrDirNames, zip::ExtrOptsEnum::ExtrOverWrite});
  if (!rec.folderMade) rec.added = AddedPaths(rec.folder, before);

  rec.groupMade = !PathExists(rec.groupFolder);
  bool group = true;
  try {
    ForceFolder(rec.groupFolder);
  } catch (const std::exception&) {
    group = false;  // no group: the shortcuts have nowhere to go
    rec.groupMade = false;
  }
  CheckoutMade = rec;
  if (!group) return;
  plat::Ui().OpenWithDesktop(rec.groupFolder);
  CreateCheckoutIcons(rec.folder);
}

void TFrmMain::CreateCheckoutIcons(const std::string& folder) {
  CheckoutWalker w;
  w.choice = CheckoutChoice;
  w.limit = CheckoutLimit;
  w.groupFolder = CheckoutGroupFolder;
  w.CreateCheckoutIcons(folder);
  if (!CheckoutMade.groupMade)
    for (const auto& s : w.written)
      if (std::find(CheckoutMade.shortcuts.begin(), CheckoutMade.shortcuts.end(), s) == CheckoutMade.shortcuts.end() &&
          PathExists(s))
        CheckoutMade.shortcuts.push_back(s);
  const GroupMenuFiles m = WriteGroupMenu(FileNamePart(CheckoutGroupFolder), CheckoutGroupFolder);
  CheckoutMade.directoryFile = m.directoryFile;
  CheckoutMade.menuFile = m.menuFile;
}

// ---------------------------------------------------------------- install

void TFrmMain::mnuInstallClick() {
  const int32_t index = Listing.SetupIndex;
  if (index < 0 || index >= int32_t(ZipArchiver.DirEntries.size())) return;
  bool clean = true;
  const std::string tf = TempFolder();
  if (tf.empty()) {
    plat::Ui().MessageBox("Unable to create a temporary folder in " + TempPath() + ".", InitialCaption,
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
    return;
  }
  const std::string base = tf + "/ZipInstall";
  const std::string stored = ZipArchiver.DirEntries[size_t(index)].FileName;
  std::string why;
  const std::string setup = InstallSetupPath(base, stored, &why);
  const std::string name = FileNamePart(stored);

  TDlgInstall dlg(this);
  dlg.lblInstallFile->SetFullText(plat::Q(stored));
  if (plat::ShowModal(dlg) != QDialog::Accepted) return;
  const bool minimise = dlg.cbMinimize->isChecked();

  try {
    ForceFolder(base);
  } catch (const std::exception& e) {
    plat::Ui().MessageBox(e.what(), InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
    return;
  }
  if (!ExtractWhole(*this, base, {zip::ExtrOptsEnum::ExtrDirNames})) {
    plat::ProcessHandle h;
    if (!setup.empty() && SetupReady(setup, &why)) h = plat::StartProgram(setup, {}, base, &why);
    if (!h.valid()) {
      plat::Ui().MessageBox("Unable to start " + name + ":\n" + why, InitialCaption, plat::MsgButtons::OK,
                            plat::MsgIcon::Critical);
    } else {
      if (minimise) showMinimized();
      for (;;) {
        plat::Ui().MessageBox(InstallWhenText(name), InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Information);
        if (plat::PollProgram(h)) break;
        if (plat::Ui().MessageBox(InstallNotCompletedText(name), InitialCaption, plat::MsgButtons::YesNo,
                                  plat::MsgIcon::Question) == plat::MsgResult::Yes) {
          clean = false;
          plat::ReapInBackground(h);
          break;
        }
      }
    }
  }
  if (clean) {
    if (RecycleFile(base, false) == -1)
      plat::Ui().MessageBox(kInstallCleanFailed, InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Information);
  } else {
    plat::Ui().MessageBox(InstallLeftText(base), InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Information);
  }
  showNormal();
}

// ---------------------------------------------------------------- virus scan

void TFrmMain::mnuVirusScanClick() {
  const std::string zip = ZipArchiver.ZipFilename();
  if (zip.empty()) return;
  VirusSettings v;
  ReadVirusSettings(v);
  if (v.command.empty()) {
    if (plat::Ui().MessageBox(NoScannerQuestion(), InitialCaption, plat::MsgButtons::YesNo, plat::MsgIcon::Critical) ==
            plat::MsgResult::Yes &&
        CustomizeApplications)
      CustomizeApplications();
    return;
  }
  const std::string tf = TempFolder();
  if (tf.empty()) {
    plat::Ui().MessageBox("Unable to create a temporary folder in " + TempPath() + ".", InitialCaption,
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
    return;
  }
  const std::string scan = tf + "/vs";
  const std::string report = tf + "/vsp.txt";
  if (PathExists(report)) RecycleFile(report, false);
  const std::vector<std::string> args = ScanArguments(v.params, scan, report);
  if (plat::Ui().MessageBox(ScanQuestion(zip), InitialCaption, plat::MsgButtons::YesNo, plat::MsgIcon::None) !=
      plat::MsgResult::Yes)
    return;

  try {
    ForceFolder(scan);
  } catch (const std::exception& e) {
    plat::Ui().MessageBox(e.what(), InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
    return;
  }
  ExtractWhole(*this, scan, {zip::ExtrOptsEnum::ExtrDirNames, zip::ExtrOptsEnum::ExtrOverWrite});

  std::string why;
  const std::string program = ScannerProgram(v.command);
  plat::ProcessHandle h;
  if (program.empty()) why = v.command + ": no such program";
  else h = plat::StartProgram(program, args, "", &why);
  if (!h.valid()) {
    plat::Ui().MessageBox("Unable to start the virus scanner:\n" + why, InitialCaption, plat::MsgButtons::OK,
                          plat::MsgIcon::Critical);
  } else {
    int status = -1;
    {
      TdlgWait wait(this);
      wait.ProcessHandle = h;
      plat::ShowModal(wait);
      if (wait.ProcessHandle.finished) status = wait.ProcessHandle.exitCode;
      else plat::ReapInBackground(wait.ProcessHandle);  // aborted: the scanner runs on
    }
    if (PathExists(report)) {
      const std::string text = ReportText(ReadReport(report));
      if (ShowTextReport) ShowTextReport(kScanReportCaption, text);
      else ShowPlainReport(this, kScanReportCaption, text);
    } else {
      std::string msg = kScanComplete;
      if (status > 0) msg += "\nThe scanner ended with status " + std::to_string(status) + ".";
      plat::Ui().MessageBox(msg, InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Information);
    }
  }
  if (PathExists(scan)) RecycleFile(scan, false);
}

// ---------------------------------------------------------------- favourites

void TFrmMain::mnuAddToFavClick() {
  const std::string zip = ZipArchiver.ZipFilename();
  TDlgAddFavorite dlg(zip.empty() ? std::string() : FolderPart(zip), this);
  plat::ShowModal(dlg);
}

void TFrmMain::mnuFavoritesClick() {
  ClearFavoritesMenu();
  BuildFavoritesMenu(true, mnuFavorites, {});
}

void TFrmMain::ClearFavoritesMenu() {
  if (!mnuFavorites) return;
  QList<QAction*> items = mnuFavorites->actions();
  for (qsizetype i = 2; i < items.size(); ++i) FreeMenuTree(items[i]);
}

void TFrmMain::FreeMenuTree(QAction* item) {
  if (QMenu* sub = item->menu()) {
    for (QAction* child : sub->actions()) FreeMenuTree(child);
    Detach(item);
    sub->deleteLater();
    return;
  }
  Detach(item);
  item->deleteLater();
}

void TFrmMain::BuildFavoritesMenu(bool root, QMenu* parent, const std::string& path) {
  if (root) {
    FavCounter = 0;
    LoadFavoritesMenu();
  } else {
    ScanFavoriteFolder(path, parent);
  }
}

void TFrmMain::LoadFavoritesMenu() {
  for (const auto& f : LoadFavorites()) AddFavoritesMenuItem(FavoriteCaption(f), true, mnuFavorites, f);
}

void TFrmMain::AddFavoritesMenuItem(const std::string& name, bool isFolder, QMenu* parent, const std::string& path) {
  ++FavCounter;
  if (!isFolder) {
    auto* a = new QAction(plat::Q(EscapeMenuText(FavoriteArchiveCaption(name))), parent);
    a->setObjectName(QString("Fav%1").arg(FavCounter));
    a->setData(plat::Q(path));
    a->setIcon(QIcon(":/arvok/archive.svg"));
    connect(a, &QAction::triggered, this, [this, a] { FavItemClick(a); });
    parent->addAction(a);
    return;
  }
  auto* sub = new QMenu(plat::Q(EscapeMenuText(name)), parent);
  QAction* item = sub->menuAction();
  item->setObjectName(QString("Fav%1").arg(FavCounter));
  sub->setObjectName(item->objectName() + "Menu");
  item->setData(plat::Q(path));
  item->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
  ++FavCounter;
  QAction* empty = sub->addAction("[empty]");
  empty->setObjectName(QString("Fav%1").arg(FavCounter));
  empty->setEnabled(false);
  connect(sub, &QMenu::aboutToShow, this, [this, sub] { FavFolderClick(sub); });
  parent->addMenu(sub);
}

void TFrmMain::FavFolderClick(QMenu* item) {
  // Rebuilt from the disk at every opening; a folder with nothing to show
  // keeps its placeholder.
  for (QAction* child : item->actions()) FreeMenuTree(child);
  ScanFavoriteFolder(GetFavoriteItemPath(item->menuAction()), item);
  if (item->actions().isEmpty()) {
    ++FavCounter;
    QAction* empty = item->addAction("[empty]");
    empty->setObjectName(QString("Fav%1").arg(FavCounter));
    empty->setEnabled(false);
  }
}

void TFrmMain::ScanFavoriteFolder(const std::string& path, QMenu* parent) {
  for (const auto& e : arvok::ScanFavoriteFolder(path))
    AddFavoritesMenuItem(e.name, e.folder, parent, JoinPath(path, e.name));
}

std::string TFrmMain::GetFavoriteItemPath(const QAction* item) { return plat::S(item->data().toString()); }

void TFrmMain::FavItemClick(const QAction* item) { LoadArchive(GetFavoriteItemPath(item)); }

void TFrmMain::popFavDirsPopup() {
  for (QAction* a : popFavDirs->actions()) {
    popFavDirs->removeAction(a);
    a->deleteLater();
  }
  const std::vector<std::string> favs = LoadFavorites();
  for (size_t i = 0; i < favs.size(); ++i) {
    QAction* a = popFavDirs->addAction(plat::Q(EscapeMenuText(favs[i])));
    a->setObjectName(QString("FavDir%1").arg(i));
    a->setData(plat::Q(favs[i]));
    connect(a, &QAction::triggered, this, [this, a] { FavDirClick(a); });
  }
  if (favs.empty()) {
    QAction* a = popFavDirs->addAction("(Empty)");
    a->setObjectName("NoFavDirs");
    a->setEnabled(false);
  }
}

void TFrmMain::FavDirClick(const QAction* item) { NavigateBrowser(plat::S(item->data().toString())); }

void TFrmMain::btnFavDirsClick() {
  QWidget* b = ToolBar3->widgetForAction(btnFavDirs);
  popFavDirs->popup(b ? b->mapToGlobal(b->rect().bottomLeft()) : QCursor::pos());
}

}  // namespace arvok
