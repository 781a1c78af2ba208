// The Tools and Favorites commands through the main window: checkout,
// install, virus scan, the favourites menu and its dialogs.
#include "ArvokTestEnv.h"
#include "FavoritesModels.h"
#include "TDlgAddFavorite.h"
#include "TDlgCheckout.h"
#include "TDlgInstall.h"
#include "TDlgProgress.h"
#include "TFrmMainTesting.h"
#include "TdlgFavSearch.h"
#include "TdlgWait.h"
#include "Widgets.h"
#include "ZipFixture.h"
#include "app/Desktop.h"
#include "app/Settings.h"
#include "app/Tools.h"
#include "platform/Process.h"
#include "platform/QtUi.h"
#include "platform/Registry.h"
#include "platform/ScriptedUi.h"
#include "testsupport/QtUi.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QRadioButton>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace arvok;
namespace fs = std::filesystem;
using V = std::vector<std::string>;
using testsupport::ProcessEventsUntil;

namespace {

// The scripted user, who can also look around before answering a box.
struct HookedUi : plat::ScriptedUi {
  std::function<void(const std::string& text)> before;
  plat::MsgResult MessageBox(const std::string& text, const std::string& title, plat::MsgButtons buttons,
                             plat::MsgIcon icon, int defaultButton) override {
    if (before) before(text);
    return ScriptedUi::MessageBox(text, title, buttons, icon, defaultButton);
  }
};

struct Tools : ::testing::Test {
  arvoktest::ScratchEnv env;
  HookedUi ui;
  plat::UiGuard guard{ui};
  Tools() {
    testsupport::App();
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
    plat::ScriptDialogs(true);
  }
  ~Tools() override {
    plat::ClearDialogHandlers();
    plat::ScriptDialogs(false);
    TdlgFavSearch::DriveRoots = nullptr;
    TdlgFavSearch::ConfigureWalk = nullptr;
    SetAssociationHooks({});
    ClearAssociationCache();
  }
  // An archive of the files under src (made with zipcli, folder names kept).
  std::string MakeZip(const std::string& path, const std::string& src) {
    fs::create_directories(fs::path(path).parent_path());
    std::vector<std::string> args{"add", path, "--recurse", "--dirnames"};
    for (const auto& e : fs::directory_iterator(src)) args.push_back(e.path().filename().string());
    std::string why;
    plat::ProcessHandle h = plat::StartProgram(ZIPCLI_EXE, args, src, &why);
    EXPECT_TRUE(h.valid()) << why;
    EXPECT_EQ(plat::WaitForProgram(h, false), 0);
    return path;
  }
  static void Script(const std::string& path, const std::string& body) {
    testsupport::WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }
  static int ReadPid(const std::string& file) {
    std::ifstream f(file);
    int pid = 0;
    f >> pid;
    return pid;
  }
  // true once the pid names no process at all (ended and collected).
  static bool Gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }
  static char ProcState(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s;
    std::getline(f, s);
    const size_t p = s.rfind(')');
    return p == std::string::npos || p + 2 >= s.size() ? '?' : s[p + 2];
  }
  static void OnDialog(const std::string& name, plat::DialogHandler h) { plat::RegisterDialogHandler(name, std::move(h)); }
};

std::vector<std::string> Captions(QMenu* m) {
  std::vector<std::string> out;
  for (QAction* a : m->actions()) out.push_back(a->isSeparator() ? "-" : plat::S(a->text()));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- checkout

TEST_F(Tools, CheckoutBuildsTheGroupAndUndoesOnlyWhatItMade) {
  const std::string src = env.Root() + "/src";
  testsupport::WriteFile(src + "/readme.txt", "read me\n");
  testsupport::WriteFile(src + "/data.bin", "no program for it\n");
  testsupport::WriteFile(src + "/docs/guide.txt", "guide\n");
  Script(src + "/run.sh", "exit 0\n");
  const std::string zip = MakeZip(env.Root() + "/Downloads/tools.zip", src);
  // A folder of that name exists already, with a file of its own.
  const std::string folder = env.Root() + "/Downloads/tools";
  testsupport::WriteFile(folder + "/old.txt", "older\n");
  SetAssociationHooks({[](const std::string& n) { return n.ends_with(".txt") ? std::string("text/plain") : ""; },
                       [](const std::string&) { return std::string("editor.desktop"); }});
  ClearAssociationCache();

  TFrmMain w;
  TFrmMainTesting::OfferAssociation(w) = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  ASSERT_TRUE(TFrmMainTesting::mnuCheckout(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::mnuInstall(w)->isEnabled());
  EXPECT_EQ(plat::S(TFrmMainTesting::BtnCheckout(w)->text()), "Checkout");
  EXPECT_TRUE(TFrmMainTesting::mnuTools(w)->menuAction()->isVisible());
  // The side pane's menu offers both commands (tags 4 and 5).
  w.ShowSidePane(SideArchiveFolders);
  w.DirTreeMenuPopup();
  EXPECT_TRUE(TFrmMainTesting::dtCheckout(w)->isVisible() && TFrmMainTesting::dtCheckout(w)->isEnabled());
  EXPECT_TRUE(TFrmMainTesting::dtInstall(w)->isVisible() && !TFrmMainTesting::dtInstall(w)->isEnabled());
  int separators = 0;
  for (QAction* a : TFrmMainTesting::DirTreeMenu(w)->actions()) separators += a->isSeparator() && a->isVisible();
  EXPECT_EQ(separators, 2);  // move/copy/rename | checkout/install | shortcut

  V seen;
  OnDialog("TDlgCheckout", [&](QDialog& d) {
    auto& c = static_cast<TDlgCheckout&>(d);
    seen.push_back(c.Folder() + "|" + c.Group());
    EXPECT_FALSE(testsupport::Find<QPushButton>(&c, "btnBack")->isEnabled());
    // Browse: Cancel keeps the folder, a choice replaces it.
    ui.PushFolder("");
    c.BtnBrowseClick();
    EXPECT_EQ(c.Folder(), folder);
    ui.PushFolder(env.Root() + "/elsewhere");
    c.BtnBrowseClick();
    EXPECT_EQ(c.Folder(), env.Root() + "/elsewhere");
    testsupport::Find<QComboBox>(&c, "ExtractDir")->setEditText(plat::Q(folder));
    // A limit above 50 or no number: refused on the Options page.
    for (const char* bad : {"51", "ab", ""}) {
      testsupport::Find<QLineEdit>(&c, "NumIcons")->setText(bad);
      ui.PushAnswer(plat::MsgResult::OK);
      c.OKBtnClick();
      EXPECT_EQ(testsupport::Find<QStackedWidget>(&c, "Notebook")->currentIndex(), 1) << bad;
      EXPECT_TRUE(testsupport::Find<QPushButton>(&c, "btnBack")->isEnabled());
      EXPECT_FALSE(testsupport::Find<QPushButton>(&c, "btnNext")->isEnabled());
    }
    testsupport::Find<QLineEdit>(&c, "NumIcons")->setText("50");
    testsupport::Find<QLineEdit>(&c, "GroupName")->setText("../x");
    ui.PushAnswer(plat::MsgResult::OK);
    c.OKBtnClick();
    EXPECT_EQ(testsupport::Find<QStackedWidget>(&c, "Notebook")->currentIndex(), 0);
    EXPECT_EQ(c.result(), QDialog::Rejected);
    testsupport::Find<QLineEdit>(&c, "GroupName")->setText("tools");
    c.OKBtnClick();
    return c.result();
  });
  w.mnuCheckoutClick();
  EXPECT_EQ(seen, (V{folder + "|tools"}));
  EXPECT_EQ(ui.Messages(), (V{kMaxIconsMessage, kMaxIconsMessage, kMaxIconsMessage, kInvalidCheckoutNames}));
  // The history remembers the folder.
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Checkout"), (V{folder}));

  const std::string group = env.Root() + "/home/.local/share/applications/tools";
  EXPECT_EQ(TFrmMainTesting::CheckoutFolder(w), folder);
  EXPECT_EQ(TFrmMainTesting::CheckoutGroupFolder(w), group);
  EXPECT_TRUE(fs::exists(folder + "/docs/guide.txt"));
  V links;
  for (const auto& e : fs::directory_iterator(group)) links.push_back(e.path().filename().string());
  std::sort(links.begin(), links.end());
  EXPECT_EQ(links, (V{"guide.txt.desktop", "old.txt.desktop", "readme.txt.desktop", "run.sh.desktop"}));
  const std::string menu = env.Root() + "/home/.config/menus/applications-merged/arvok-tools.menu";
  EXPECT_TRUE(fs::exists(menu));
  // The group folder was opened with the desktop.
  bool opened = false;
  for (const auto& e : ui.Transcript()) opened |= e.kind == "open" && e.text == group;
  EXPECT_TRUE(opened);

  // No keeps everything and asks again at the next close.
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::No);
  w.mnuCloseArchiveClick();
  EXPECT_EQ(ui.Messages(), (V{"Delete checkout Folders?\n  " + folder + "\n  " + group}));
  EXPECT_TRUE(fs::exists(group));
  ui.PushAnswer(plat::MsgResult::No);
  w.LoadArchive(zip);
  ui.PushAnswer(plat::MsgResult::Yes);
  w.mnuCloseArchiveClick();
  EXPECT_EQ(ui.Messages().size(), 3u);
  EXPECT_FALSE(fs::exists(group));
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_FALSE(fs::exists(folder + "/docs"));
  EXPECT_FALSE(fs::exists(folder + "/readme.txt"));
  EXPECT_TRUE(fs::exists(folder + "/old.txt"));  // older files stay
  EXPECT_TRUE(fs::exists(zip));
  EXPECT_TRUE(TFrmMainTesting::CheckoutGroupFolder(w).empty());
  EXPECT_TRUE(ui.QueueEmpty());
}

// ---------------------------------------------------------------- install

TEST_F(Tools, InstallRunsTheSetupAndCleansUp) {
  const std::string src = env.Root() + "/src";
  // The setup notes its process number and ends.
  Script(src + "/disk1/setup.exe", "echo $$ > pid.tmp && mv pid.tmp pid\nexit 0\n");
  testsupport::WriteFile(src + "/disk1/data.txt", "data\n");
  const std::string zip = MakeZip(env.Root() + "/Install.zip", src);
  TFrmMain w;
  TFrmMainTesting::OfferAssociation(w) = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  ASSERT_TRUE(TFrmMainTesting::mnuInstall(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::mnuCheckout(w)->isEnabled());
  EXPECT_EQ(plat::S(TFrmMainTesting::BtnCheckout(w)->text()), "Install");
  const std::string base = TempFolder() + "/ZipInstall";

  std::string shown;
  OnDialog("TDlgInstall", [&](QDialog& d) {
    auto& i = static_cast<TDlgInstall&>(d);
    shown = plat::S(i.InstallFile());
    i.SetMinimize(false);
    return int(QDialog::Accepted);
  });
  // The user presses OK once the setup has ended.
  ui.before = [&](const std::string& text) {
    if (text.rfind("When ", 0) != 0) return;
    ASSERT_TRUE(ProcessEventsUntil([&] { return fs::exists(base + "/pid"); }));
    const int pid = ReadPid(base + "/pid");
    ASSERT_TRUE(ProcessEventsUntil([&] { return ProcState(pid) == 'Z'; }));
  };
  ui.PushAnswer(plat::MsgResult::OK);
  w.BtnCheckoutClick();
  EXPECT_EQ(shown, "disk1/setup.exe");
  EXPECT_EQ(ui.Messages(), (V{InstallWhenText("setup.exe")}));
  EXPECT_FALSE(fs::exists(base));
  EXPECT_TRUE(ui.QueueEmpty());
}

TEST_F(Tools, InstallStillRunningLeavesTheFilesAndReapsTheSetup) {
  const std::string src = env.Root() + "/src";
  Script(src + "/setup.exe", "echo $$ > pid.tmp && mv pid.tmp pid\nexec sleep 600\n");
  const std::string zip = MakeZip(env.Root() + "/Install.zip", src);
  TFrmMain w;
  TFrmMainTesting::OfferAssociation(w) = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  const std::string base = TempFolder() + "/ZipInstall";
  // Left from an earlier install: never overwritten.
  testsupport::WriteFile(base + "/keep.txt", "mine");
  OnDialog("TDlgInstall", [](QDialog&) { return int(QDialog::Accepted); });
  ui.before = [&](const std::string& text) {
    if (text.rfind("When ", 0) == 0) {
      ASSERT_TRUE(ProcessEventsUntil([&] { return fs::exists(base + "/pid"); }));
    }
  };
  const std::string running = InstallNotCompletedText("setup.exe");
  for (auto a : {plat::MsgResult::OK, plat::MsgResult::No, plat::MsgResult::OK, plat::MsgResult::Yes,
                 plat::MsgResult::OK})
    ui.PushAnswer(a);
  w.mnuInstallClick();
  EXPECT_EQ(ui.Messages(), (V{InstallWhenText("setup.exe"), running, InstallWhenText("setup.exe"), running,
                              "Files in " + base + " where not removed"}));
  EXPECT_TRUE(fs::exists(base + "/setup.exe"));
  EXPECT_EQ(testsupport::ReadFile(base + "/keep.txt"), "mine");
  EXPECT_FALSE(w.isMinimized());
  // The setup left running is collected once it ends.
  const int pid = ReadPid(base + "/pid");
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(ProcessEventsUntil([&] { return Gone(pid); }));
}

TEST_F(Tools, InstallWithoutARunnableSetupOrCancelledRunsNothing) {
  const std::string src = env.Root() + "/src";
  testsupport::WriteFile(src + "/setup.exe", "not a program");  // no executable bit
  for (int i = 0; i < 5; ++i) testsupport::WriteFile(src + "/f" + std::to_string(i) + ".txt", std::string(1000, 'x'));
  const std::string zip = MakeZip(env.Root() + "/Install.zip", src);
  TFrmMain w;
  TFrmMainTesting::OfferAssociation(w) = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  const std::string base = TempFolder() + "/ZipInstall";
  OnDialog("TDlgInstall", [](QDialog&) { return int(QDialog::Accepted); });
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuInstallClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Unable to start setup.exe:\n", 0), 0u) << ui.Messages()[0];
  EXPECT_FALSE(fs::exists(base));

  // Cancel in the progress dialog: nothing runs, the folder goes.
  ui.ClearTranscript();
  ui.onPump = [&] {
    if (w.Progress().ProgressActive() && !TFrmMainTesting::DlgProgress(w)->Cancelled())
      TFrmMainTesting::DlgProgress(w)->CancelBtnClick();
  };
  ui.answerDefaults = true;  // whatever the component says about the cancel
  w.mnuInstallClick();
  ui.onPump = nullptr;
  for (const auto& m : ui.Messages()) EXPECT_EQ(m.find("Unable to start"), std::string::npos) << m;
  EXPECT_FALSE(fs::exists(base));
}

// ---------------------------------------------------------------- virus scan

TEST_F(Tools, VirusScanWithoutScannerLeadsToCustomize) {
  const std::string zip = env.Root() + "/a.zip";
  arvoktest::WriteZip(zip, {{"x.txt"}});
  TFrmMain w;
  TFrmMainTesting::OfferAssociation(w) = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  int customize = 0;
  OnDialog("TDlgCustomize", [&](QDialog& d) {
    EXPECT_EQ(d.findChild<QTabWidget*>("PageControl")->currentIndex(), int(PageApplications));
    ++customize;
    return 0;
  });
  ui.PushAnswer(plat::MsgResult::No);
  ui.PushAnswer(plat::MsgResult::Yes);
  w.mnuVirusScanClick();
  w.mnuVirusScanClick();
  EXPECT_EQ(ui.Messages(), (V{NoScannerQuestion(), NoScannerQuestion()}));
  EXPECT_EQ(customize, 1);
}

TEST_F(Tools, VirusScanRunsTheScannerAndShowsItsReport) {
  const std::string src = env.Root() + "/src";
  testsupport::WriteFile(src + "/docs/a.txt", "a\n");
  const std::string zip = MakeZip(env.Root() + "/Data.zip", src);
  const std::string scanner = env.Root() + "/my tools/fake scan";
  Script(scanner, "printf 'Report of %s\\n' \"$2\" > \"$1\"\nls \"$2\" >> \"$1\"\n");
  WriteVirusSettings({scanner, "%f %d", false});
  TFrmMain w;
  TFrmMainTesting::OfferAssociation(w) = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  const std::string scan = TempFolder() + "/vs";

  // No at the question: nothing extracted.
  ui.PushAnswer(plat::MsgResult::No);
  w.mnuVirusScanClick();
  EXPECT_EQ(ui.Messages(), (V{"Scan the contents of Data.zip for virus infection?"}));
  EXPECT_FALSE(fs::exists(scan));

  std::string caption, report;
  OnDialog("TFrmView", [&](QDialog& d) {
    caption = plat::S(d.windowTitle());
    report = plat::S(d.findChild<QPlainTextEdit*>("TextViewer")->toPlainText());
    return 0;
  });
  OnDialog("TdlgWait", [](QDialog& d) {
    auto& wait = static_cast<TdlgWait&>(d);
    wait.FormActivate();
    EXPECT_TRUE(ProcessEventsUntil([&] { return wait.WaitEnded; }));
    return wait.result();
  });
  ui.PushAnswer(plat::MsgResult::Yes);
  w.mnuVirusScanClick();
  EXPECT_EQ(caption, kScanReportCaption);
  EXPECT_EQ(report, "Report of " + scan + "/\ndocs\n");
  EXPECT_FALSE(fs::exists(scan));

  // No report and a failing scanner: the completion message says so.
  Script(scanner, "exit 3\n");
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuVirusScanClick();
  EXPECT_EQ(ui.Messages().back(), "Virus scanning operation complete.\nThe scanner ended with status 3.");
  EXPECT_FALSE(fs::exists(TempFolder() + "/vsp.txt"));
}

TEST_F(Tools, VirusScanAbortAndStartFailure) {
  const std::string zip = env.Root() + "/a.zip";
  arvoktest::WriteZip(zip, {{"x.txt"}});
  const std::string scanner = env.Root() + "/endless";
  const std::string pidFile = env.Root() + "/scan.pid";
  Script(scanner, "echo $$ > '" + pidFile + ".tmp' && mv '" + pidFile + ".tmp' '" + pidFile + "'\nexec sleep 600\n");
  WriteVirusSettings({scanner, "", false});
  TFrmMain w;
  TFrmMainTesting::OfferAssociation(w) = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  std::string label;
  OnDialog("TdlgWait", [&](QDialog& d) {
    auto& wait = static_cast<TdlgWait&>(d);
    wait.FormActivate();
    EXPECT_TRUE(ProcessEventsUntil([&] { return fs::exists(pidFile); }));
    wait.reject();  // Escape and the close button are Abort
    label = plat::S(wait.LabelText());
    EXPECT_TRUE(wait.WaitEnded);
    return wait.result();
  });
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuVirusScanClick();
  EXPECT_EQ(label, "Returning to Arvok ...");
  EXPECT_EQ(ui.Messages().back(), kScanComplete);
  const int pid = ReadPid(pidFile);
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(Gone(pid));  // the scanner runs on
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(ProcessEventsUntil([&] { return Gone(pid); }));

  // A scanner that cannot start: the reason, and no wait.
  WriteVirusSettings({env.Root() + "/missing scanner", "", false});
  plat::ClearDialogHandlers();
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuVirusScanClick();
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1].rfind("Unable to start the virus scanner:\n", 0), 0u);
  EXPECT_FALSE(fs::exists(TempFolder() + "/vs"));
}

// ---------------------------------------------------------------- favourites

TEST_F(Tools, FavoritesMenuAndFolderDropDown) {
  const std::string fav = env.Root() + "/Archives";
  for (const char* d : {"alpha", "beta", "Tom & Jerry", "empty"}) fs::create_directories(fav + "/" + d);
  arvoktest::WriteZip(fav + "/Data.ZIP", {{"inside.txt"}});
  testsupport::WriteFile(fav + "/notes.txt", "x");
  TFrmMain w;
  TFrmMainTesting::OfferAssociation(w) = false;  // the association question has tests of its own
  EXPECT_TRUE(TFrmMainTesting::mnuFavorites(w)->menuAction()->isVisible());
  w.mnuFavoritesClick();
  EXPECT_EQ(Captions(TFrmMainTesting::mnuFavorites(w)), (V{"&Organize Favorites ...", "-"}));
  w.popFavDirsPopup();
  ASSERT_EQ(TFrmMainTesting::popFavDirs(w)->actions().size(), 1);
  EXPECT_EQ(TFrmMainTesting::popFavDirs(w)->actions()[0]->objectName(), "NoFavDirs");
  EXPECT_FALSE(TFrmMainTesting::popFavDirs(w)->actions()[0]->isEnabled());

  ASSERT_TRUE(SaveFavorites({fav, "/"}));
  w.mnuFavoritesClick();
  w.mnuFavoritesClick();  // rebuilt, not doubled
  EXPECT_EQ(Captions(TFrmMainTesting::mnuFavorites(w)), (V{"&Organize Favorites ...", "-", "Archives", "/"}));
  QMenu* sub = TFrmMainTesting::mnuFavorites(w)->actions()[2]->menu();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(Captions(sub), (V{"[empty]"}));
  emit sub->aboutToShow();
  // Subfolders in the reverse of the listing's byte order, then archives.
  EXPECT_EQ(Captions(sub), (V{"empty", "beta", "alpha", "Tom && Jerry", "Data"}));
  EXPECT_EQ(TFrmMain::GetFavoriteItemPath(sub->actions()[3]), fav + "/Tom & Jerry");
  QMenu* empty = sub->actions()[0]->menu();
  emit empty->aboutToShow();
  EXPECT_EQ(Captions(empty), (V{"[empty]"}));
  EXPECT_FALSE(empty->actions()[0]->isEnabled());
  emit sub->aboutToShow();  // opened again: the folder as it is now
  EXPECT_EQ(Captions(sub).size(), 5u);
  // The archive opens by its real name.
  sub->actions()[4]->trigger();
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), fav + "/Data.ZIP");
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Count(), 1);
  // Closing the archive empties the menu.
  w.mnuCloseArchiveClick();
  EXPECT_EQ(Captions(TFrmMainTesting::mnuFavorites(w)).size(), 2u);

  w.popFavDirsPopup();
  ASSERT_EQ(TFrmMainTesting::popFavDirs(w)->actions().size(), 2);
  EXPECT_EQ(TFrmMainTesting::popFavDirs(w)->actions()[0]->objectName(), "FavDir0");
  TFrmMainTesting::popFavDirs(w)->actions()[0]->trigger();
  EXPECT_EQ(w.BrowserFolder(), fav);
}

TEST_F(Tools, OrganizeFavoritesDialog) {
  {
    auto k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kFavoritesKey, true);
    k.WriteString("Item_0", "/a");
    k.WriteString("Item_1", env.Root() + "/B");
    k.WriteString("Item_3", "/d");
  }
  fs::create_directories(env.Root() + "/b");
  fs::create_directories(env.Root() + "/c");
  TDlgAddFavorite d(env.Root() + "/c");
  QAbstractItemModelTester tester(d.Favorites, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(d.Favorites->List(), (V{"/a", env.Root() + "/B"}));
  EXPECT_EQ(d.SelectedTreeFolder(), env.Root() + "/c");
  EXPECT_TRUE(testsupport::Find<QPushButton>(&d, "btnAdd")->isEnabled());
  EXPECT_FALSE(testsupport::Find<QPushButton>(&d, "BtnRemove")->isEnabled());
  d.btnAddClick();
  d.PointTreeAt(env.Root() + "/B");  // missing: stays on c
  d.AddFavoriteFolder(env.Root() + "/b");  // differs only in case: nothing added
  EXPECT_EQ(d.Favorites->List(), (V{"/a", env.Root() + "/B", env.Root() + "/c"}));
  testsupport::Find<QListView>(&d, "lvFavorites")->selectionModel()->select(d.Favorites->index(0), QItemSelectionModel::ClearAndSelect);
  EXPECT_TRUE(testsupport::Find<QPushButton>(&d, "BtnRemove")->isEnabled());
  d.popFavFoldersPopup();
  EXPECT_TRUE(d.popOpen2->isEnabled());
  d.BtnRemoveClick();
  EXPECT_EQ(d.Favorites->List(), (V{env.Root() + "/B", env.Root() + "/c"}));
  d.OKBtnClick();
  auto k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kFavoritesKey);
  EXPECT_EQ(k.ReadString("Item_0"), env.Root() + "/B");
  EXPECT_EQ(k.ReadString("Item_1"), env.Root() + "/c");
  EXPECT_FALSE(k.ValueExists("Item_2"));
  EXPECT_EQ(k.ReadString("Item_3"), "/d");
}

TEST_F(Tools, FavoriteSearchFindsTicksAndStops) {
  const std::string r = env.Root() + "/disk";
  testsupport::WriteFile(r + "/one/a.zip", "");
  testsupport::WriteFile(r + "/one/b.zip", "");
  testsupport::WriteFile(r + "/two/deep/c.ZIP", "");
  SaveFavorites({r + "/ONE"});
  TdlgFavSearch::DriveRoots = [&] { return V{r}; };
  TdlgFavSearch::ConfigureWalk = [](FavoriteSearch& s) { s.searchable = [](const std::string&) { return true; }; };
  TDlgAddFavorite fav;
  TdlgFavSearch s(&fav);
  QAbstractItemModelTester tester(s.Results, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(s.StatusText(), " Folders Found: 0");
  EXPECT_FALSE(testsupport::Find<QComboBox>(&s, "cbDrives")->isEnabled());
  s.cbSpecDriveClick();
  EXPECT_TRUE(testsupport::Find<QComboBox>(&s, "cbDrives")->isEnabled());
  EXPECT_FALSE(testsupport::Find<QRadioButton>(&s, "cbAllDrives")->isChecked());
  testsupport::Find<QComboBox>(&s, "cbDrives")->setEditText(plat::Q(r));
  V statuses;
  ui.onPump = [&] { statuses.push_back(s.StatusText()); };
  TdlgFavSearch::ConfigureWalk = [](FavoriteSearch& w) {
    w.searchable = [](const std::string&) { return true; };
    w.pumpInterval = std::chrono::milliseconds(0);
  };
  s.btnFindClick();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses[0], "Searching: " + r);
  EXPECT_EQ(s.StatusText(), "Folders Found: 2");
  ASSERT_EQ(s.Results->Rows().size(), 2u);
  EXPECT_EQ(s.Results->Rows()[0].folder, r + "/one");
  EXPECT_TRUE(s.Results->Rows()[0].checked);  // already a favourite (case ignored)
  EXPECT_EQ(s.Results->Rows()[1].folder, r + "/two/deep");
  EXPECT_FALSE(s.Results->Rows()[1].checked);
  s.Results->sort(1, Qt::DescendingOrder);
  EXPECT_EQ(s.Results->Rows()[0].count, 2);
  s.Results->setData(s.Results->index(1, 0), Qt::Checked, Qt::CheckStateRole);
  s.OKBtnClick();
  EXPECT_EQ(fav.Favorites->List(), (V{r + "/ONE", r + "/two/deep"}));

  // Closing during a walk stops it; the dialog closes once the walk returns.
  TdlgFavSearch s2(&fav);
  ui.onPump = [&] { s2.reject(); };
  s2.cbSpecDriveClick();
  testsupport::Find<QComboBox>(&s2, "cbDrives")->setEditText(plat::Q(r));
  s2.btnFindClick();
  ui.onPump = nullptr;
  EXPECT_TRUE(s2.StopRequested);
  EXPECT_EQ(s2.result(), QDialog::Rejected);
  EXPECT_EQ(s2.Results->rowCount(), 0);
  EXPECT_TRUE(testsupport::Find<QPushButton>(&s2, "OKBtn")->isEnabled());
}
