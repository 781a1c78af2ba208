// Add, New Archive and the password prompt with the real engines: the Add
// dialog and its panel through a dialog handler, the archive written and
// read back.
#include "ArvokTestEnv.h"
#include "CustAddDlg.h"
#include "CustDlg.h"
#include "FormsTesting.h"
#include "TDlgPassword.h"
#include "TFrmMainTesting.h"
#include "app/Paths.h"
#include "platform/SimulatedDrive.h"
#include "platform/Volumes.h"
#include "testsupport/QtUi.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <filesystem>

using namespace arvok;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

struct AddTest : testsupport::QtUiTest {
  arvoktest::ScratchEnv env;
  std::string src;  // a tree to add: a.txt, .hidden, sub/b.txt
  AddTest() {
    TFrmMainTesting::FirstAddDialog() = true;
    src = env.Root() + "/src";
    env.Write(src + "/a.txt", std::string(3000, 'a'));
    env.Write(src + "/.hidden", "h");
    env.Write(src + "/sub/b.txt", "bee\n");
    fs::create_directories(env.Root() + "/out");
  }
  static V Names(TFrmMain& w) {
    V n;
    for (const auto& e : TFrmMainTesting::ZipArchiver(w).DirEntries) n.push_back(e.FileName);
    std::sort(n.begin(), n.end());
    return n;
  }
  // The Add dialog's panel, as its handler sees it.
  static CustAddDlg* Panel(QDialog& d) {
    auto& f = dynamic_cast<CustomFileDialog&>(d);
    return qobject_cast<CustAddDlg*>(f.Owner().Panel());
  }
  static std::string Cwd() {
    char b[4096];
    return ::getcwd(b, sizeof b) ? b : "";
  }
};

std::string AcceptText(QDialog& d) {
  for (QAbstractButton* b : d.findChild<QDialogButtonBox*>("buttonBox")->buttons())
    if (d.findChild<QDialogButtonBox*>("buttonBox")->buttonRole(b) == QDialogButtonBox::AcceptRole)
      return plat::S(b->text());
  return "";
}

}  // namespace

TEST_F(AddTest, TheAddDialogFillsItsPanelAndFileOKCopiesIt) {
  TFrmMain w;
  const std::string zip = env.Root() + "/out/new.zip";
  w.LoadArchive(zip);
  EXPECT_TRUE(TFrmMainTesting::mnuAdd(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::popAdd(w)->isEnabled());  // no entries yet
  std::string firstDir, secondDir;
  OnDialog("AddDialog", [&](QDialog& d) {
    CustAddDlg* p = Panel(d);
    EXPECT_NE(p, nullptr);
    if (!p) return 0;
    EXPECT_EQ(plat::S(d.windowTitle()), "Add files");
    EXPECT_EQ(AcceptText(d), "Add");
    EXPECT_EQ(Widget<QComboBox>(*p, "cb501")->count(), 4);
    EXPECT_EQ(plat::S(Widget<QComboBox>(*p, "cb501")->itemText(3)), "Update (and Add) Files");
    EXPECT_EQ(plat::S(Widget<QComboBox>(*p, "cb502")->itemText(0)), "Maximum (slowest)");
    EXPECT_EQ(Widget<QComboBox>(*p, "cb503")->count(), 1);
    EXPECT_EQ(plat::S(Widget<QComboBox>(*p, "cb503")->itemText(0)), "Removable media only");
    EXPECT_FALSE(Widget<QComboBox>(*p, "cb503")->isEnabled());
    EXPECT_FALSE(Widget<QCheckBox>(*p, "chk601")->isChecked());
    firstDir = plat::S(dynamic_cast<QFileDialog&>(d).directory().absolutePath());
    Widget<QComboBox>(*p, "cb502")->setCurrentIndex(4);  // None
    Widget<QCheckBox>(*p, "chk601")->setChecked(true);
    Widget<QCheckBox>(*p, "chk604")->setChecked(true);
    dynamic_cast<CustomFileDialog&>(d).AcceptPaths({plat::Q(src)});
    return d.result();
  });
  const std::string cwd = Cwd();
  w.BtnAddToArchiveClick();
  EXPECT_EQ(firstDir, SpecialFolderPath(SpecialFolder::MyComputer));
  EXPECT_EQ(TFrmMainTesting::AddCompressionIndex(w), 4);
  EXPECT_TRUE(TFrmMainTesting::AddIncludeFolders(w));
  EXPECT_TRUE(TFrmMainTesting::AddSystemFiles(w));
  EXPECT_FALSE(TFrmMainTesting::AddUsePassword(w));
  // One folder chosen: its files without its name, subfolders and hidden files too.
  EXPECT_EQ(Names(w), (V{".hidden", "a.txt", "sub/b.txt"}));
  for (const auto& e : TFrmMainTesting::ZipArchiver(w).DirEntries) EXPECT_EQ(e.CompressionMethod, 0) << e.FileName;
  EXPECT_EQ(Cwd(), cwd);
  EXPECT_TRUE(TFrmMainTesting::popAdd(w)->isEnabled());
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Password, "");

  // Later dialogs keep what the dialog holds.
  TFrmMainTesting::AddDialog(w)->SetInitialDir(env.Root() + "/");
  plat::ClearDialogHandlers();
  OnDialog("AddDialog", [&](QDialog& d) {
    secondDir = plat::S(dynamic_cast<QFileDialog&>(d).directory().absolutePath());
    return 0;
  });
  w.BtnAddToArchiveClick();
  EXPECT_EQ(secondDir, env.Root());
  EXPECT_EQ(Names(w).size(), 3u);
}

TEST_F(AddTest, ChoicesDecideWhatIsStored) {
  struct Case {
    const char* name;
    bool includeFolders, saveFolderInfo, systemFiles;
    int action;
    V want;
  } cases[] = {
      {"flat", false, false, false, 0, {"a.txt"}},
      {"hidden", false, false, true, 0, {".hidden", "a.txt"}},
      {"full", false, true, false, 0, {}},  // filled below: the full paths
  };
  std::string rel = src.substr(1);
  cases[2].want = {rel + "/a.txt"};
  for (auto& c : cases) {
    TFrmMain w;
    w.LoadArchive(env.Root() + "/out/" + c.name + ".zip");
    TFrmMainTesting::AddIncludeFolders(w) = c.includeFolders;
    TFrmMainTesting::AddSaveFolderInfo(w) = c.saveFolderInfo;
    TFrmMainTesting::AddSystemFiles(w) = c.systemFiles;
    TFrmMainTesting::AddActionIndex(w) = c.action;
    TFrmMainTesting::AddSpanIndex(w) = 2;
    const std::string cwd = Cwd();
    w.PerformAdd({src + "/"}, false);
    EXPECT_EQ(Names(w), c.want) << c.name;
    EXPECT_EQ(Cwd(), cwd) << c.name;
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).AddCompLevel, 9) << c.name;
  }
  // Files of two folders keep the folders below the common one; a kept
  // folder name (drop and quick add) keeps the folder's own name.
  TFrmMain w;
  w.LoadArchive(env.Root() + "/out/two.zip");
  TFrmMainTesting::AddSpanIndex(w) = 2;
  TFrmMainTesting::AddIncludeFolders(w) = true;
  w.PerformAdd({src + "/a.txt", src + "/sub/b.txt"}, false);
  EXPECT_EQ(Names(w), (V{"a.txt", "sub/b.txt"}));
  TFrmMain k;
  k.LoadArchive(env.Root() + "/out/kept.zip");
  TFrmMainTesting::AddSpanIndex(k) = 2;
  TFrmMainTesting::AddIncludeFolders(k) = true;
  k.PerformAdd({src}, true);
  EXPECT_EQ(Names(k), (V{"src/a.txt", "src/sub/b.txt"}));
}

TEST_F(AddTest, AnEmptyFileOrEndRecordMakesWayAnythingElseStays) {
  std::string end = "PK\x05\x06";
  end.append(18, '\0');
  const std::string text = "twenty-two bytes here.";
  struct Case {
    const char* name;
    std::string bytes;
    bool replaced;
  } cases[] = {{"empty.zip", "", true}, {"end.zip", end, true}, {"text.zip", text, false}};
  for (const auto& c : cases) {
    const std::string zip = env.Root() + "/out/" + c.name;
    env.Write(zip, c.bytes);
    TFrmMain w;
    w.LoadArchive(zip);
    ASSERT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), zip) << c.name;
    TFrmMainTesting::AddSpanIndex(w) = 2;
    ui.answerDefaults = true;  // the engine's refusal of a file that is no archive
    w.PerformAdd({src + "/a.txt"}, false);
    ui.answerDefaults = false;
    if (c.replaced) {
      EXPECT_EQ(Names(w), V{"a.txt"}) << c.name;
    } else {
      EXPECT_EQ(testsupport::ReadFile(zip), c.bytes) << c.name;
      EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).FilesProcessed, 0) << c.name;
      EXPECT_NE(TFrmMainTesting::ZipArchiver(w).LastEngineError, 0)
          << c.name << " " << TFrmMainTesting::ZipArchiver(w).LastMessage;
      // The refusal is shown, never passed over in silence.
      ASSERT_FALSE(ui.Messages().empty()) << c.name;
      EXPECT_EQ(ui.Messages().back().rfind("Some files could not be added:\n", 0), 0u) << ui.Messages().back();
    }
    ui.ClearTranscript();
  }
}

TEST_F(AddTest, PasswordsMustMatchAndCancelAddsNothing) {
  TFrmMain w;
  const std::string zip = env.Root() + "/out/secret.zip";
  w.LoadArchive(zip);
  TFrmMainTesting::AddSpanIndex(w) = 2;
  TFrmMainTesting::AddUsePassword(w) = true;
  OnDialog("TDlgPassword", [&](QDialog& d) {
    auto& p = dynamic_cast<TDlgPassword&>(d);
    EXPECT_EQ(Widget<QLineEdit>(p, "EdtPassword")->maxLength(), 80);
    EXPECT_EQ(Widget<QLineEdit>(p, "EdtPassword")->echoMode(), QLineEdit::Password);
    Widget<QLineEdit>(p, "EdtPassword")->setText("Secret");
    Widget<QLineEdit>(p, "EdtConfirm")->setText("secret");
    p.OKBtnClick();  // case counts: refused, both emptied, the dialog stays
    EXPECT_EQ(Widget<QLineEdit>(p, "EdtPassword")->text(), "");
    EXPECT_EQ(Widget<QLineEdit>(p, "EdtConfirm")->text(), "");
    EXPECT_EQ(p.result(), 0);
    Widget<QLineEdit>(p, "EdtPassword")->setText("Secret");
    Widget<QLineEdit>(p, "EdtConfirm")->setText("Secret");
    p.OKBtnClick();
    return p.result();
  });
  ui.PushAnswer(plat::MsgResult::OK);
  w.PerformAdd({src + "/a.txt"}, false);
  EXPECT_EQ(ui.Messages(), V{"Your password and confirmation do not match, please re-enter."});
  ASSERT_EQ(Names(w), V{"a.txt"});
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).DirEntries[0].Flag & 1, 1);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Password, "");

  // Cancel: nothing added, nothing said.
  plat::ClearDialogHandlers();
  OnDialog("TDlgPassword", [](QDialog&) { return 0; });
  ui.ClearTranscript();
  TFrmMain c;
  const std::string other = env.Root() + "/out/cancelled.zip";
  c.LoadArchive(other);
  TFrmMainTesting::AddSpanIndex(c) = 2;
  TFrmMainTesting::AddUsePassword(c) = true;
  c.PerformAdd({src + "/a.txt"}, false);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(AddTest, TheSpanningListFollowsTheDriveAndTheFile) {
  plat::SimulatedDrive drive(env.Root() + "/floppy", env.Root() + "/store");
  drive.Insert(drive.AddDisk({"DISK1"}));
  plat::SetVolumes(&drive);
  struct Reset {
    ~Reset() { plat::SetVolumes(nullptr); }
  } reset;
  struct Case {
    std::string zip;
    bool exists;
    int items;
    bool enabled;
    int pick;
    int index;
  } cases[] = {
      {env.Root() + "/floppy/new.zip", false, 3, true, 1, 1},
      {env.Root() + "/floppy/old.zip", true, 1, false, 0, 2},
      {env.Root() + "/out/hd.zip", false, 1, false, 0, 2},
  };
  for (const auto& c : cases) {
    if (c.exists) env.Write(c.zip, "");
    TFrmMain w;
    w.LoadArchive(c.zip);
    plat::ClearDialogHandlers();
    OnDialog("AddDialog", [&](QDialog& d) {
      CustAddDlg* p = Panel(d);
      EXPECT_EQ(Widget<QComboBox>(*p, "cb503")->count(), c.items) << c.zip;
      EXPECT_EQ(Widget<QComboBox>(*p, "cb503")->isEnabled(), c.enabled) << c.zip;
      EXPECT_EQ(Widget<QComboBox>(*p, "cb503")->currentIndex(), 0) << c.zip;
      Widget<QComboBox>(*p, "cb503")->setCurrentIndex(c.pick);
      w.AddDialogFileOK(dynamic_cast<CustomFileDialog&>(d).Owner());
      return 0;
    });
    w.BtnAddToArchiveClick();
    EXPECT_EQ(TFrmMainTesting::AddSpanIndex(w), c.index) << c.zip;
  }
}

TEST_F(AddTest, NewArchiveNamesAndAnExistingFile) {
  const std::string dir = env.Root() + "/out";
  struct Case {
    const char* typed;
    const char* opened;
  } cases[] = {{"Backup", "Backup.zip"}, {"BACKUP.ZIP", "BACKUP.ZIP.zip"}, {"a.zip", "a.zip"},
               {"my.zipper.zip", "my.zipper.zip"}};
  int adds = 0;
  OnDialog("AddDialog", [&](QDialog&) {
    ++adds;
    return 0;
  });
  for (const auto& c : cases) {
    TFrmMain w;
    ui.PushFiles({dir + "/" + c.typed});
    w.BtnNewArchiveClick();
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), dir + "/" + c.opened) << c.typed;
  }
  EXPECT_EQ(adds, 4);

  // An existing file: No keeps it and opens nothing; Yes sends it to the Trash.
  const std::string old = dir + "/old.zip";
  env.Write(old, "keep me");
  TFrmMain w;
  ui.PushFiles({old});
  ui.PushAnswer(plat::MsgResult::No);
  EXPECT_FALSE(w.NewArchiveDialog());
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), "");
  EXPECT_EQ(ui.Transcript().back().text, old + "\nThis file already exists.\n\nReplace existing file?");
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
  ui.PushFiles({old});
  ui.PushAnswer(plat::MsgResult::Yes);
  EXPECT_TRUE(w.NewArchiveDialog());
  EXPECT_FALSE(fs::exists(old));
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/home/.local/share/Trash/files/old.zip"), "keep me");
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), old);
  // Cancel changes nothing.
  ui.PushFiles({});
  EXPECT_FALSE(w.NewArchiveDialog());
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), old);
}

TEST_F(AddTest, CommandsSitInTheirMenusAndToolbar) {
  TFrmMain w;
  const QList<QAction*> tools = TFrmMainTesting::ToolBar(w)->actions();
  ASSERT_GE(tools.size(), 3);
  EXPECT_EQ(tools[0], TFrmMainTesting::BtnNewArchive(w));
  EXPECT_EQ(tools[1], TFrmMainTesting::BtnOpen(w));
  EXPECT_EQ(tools[2], TFrmMainTesting::BtnAddToArchive(w));
  EXPECT_EQ(TFrmMainTesting::mnuNewArchive(w)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(TFrmMainTesting::mnuAdd(w)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_A));
  EXPECT_EQ(TFrmMainTesting::mnuSelectWithWildcard(w)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  EXPECT_TRUE(TFrmMainTesting::mnuFile(w)->actions().contains(TFrmMainTesting::mnuNewArchive(w)));
  EXPECT_TRUE(TFrmMainTesting::mnuEdit(w)->actions().contains(TFrmMainTesting::mnuAdd(w)));
  EXPECT_TRUE(TFrmMainTesting::FileListMenu(w)->actions().contains(TFrmMainTesting::popAdd(w)));
  // No archive: no Add, no Find; New always.
  EXPECT_FALSE(TFrmMainTesting::BtnAddToArchive(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::mnuSelectWithWildcard(w)->isEnabled());
  EXPECT_TRUE(TFrmMainTesting::BtnNewArchive(w)->isEnabled());
}

TEST_F(AddTest, TheAcceptButtonTakesFilesAndFolders) {
  // What the dialog's own Add button does with a typed file and a folder.
  struct Case {
    const char* typed;
    V want;
  } cases[] = {{"a.txt", {"a.txt"}}, {"sub", {"b.txt"}}};
  for (const auto& c : cases) {
    TFrmMain w;
    w.LoadArchive(env.Root() + "/out/typed-" + std::string(c.typed) + ".zip");
    plat::ClearDialogHandlers();
    OnDialog("AddDialog", [&](QDialog& d) {
      auto& f = dynamic_cast<CustomFileDialog&>(d);
      f.setDirectory(plat::Q(src));
      f.selectFile(c.typed);
      f.accept();
      return d.result();
    });
    w.BtnAddToArchiveClick();
    EXPECT_EQ(Names(w), c.want) << c.typed;
    ASSERT_EQ(TFrmMainTesting::AddDialog(w)->Files().size(), 1u);
    EXPECT_EQ(TFrmMainTesting::AddDialog(w)->Files()[0], src + "/" + c.typed);
    EXPECT_EQ(TFrmMainTesting::AddDialog(w)->FilterIndex, 1);
  }
}

TEST_F(AddTest, TheDialogKeepsItsFolderAndTypedFoldersAreOpened) {
  TFrmMain w;
  w.LoadArchive(env.Root() + "/out/kept.zip");
  std::vector<std::string> startedIn;
  bool typedAFolder = false;
  plat::ClearDialogHandlers();
  OnDialog("AddDialog", [&](QDialog& d) {
    auto& f = dynamic_cast<CustomFileDialog&>(d);
    startedIn.push_back(plat::S(f.directory().absolutePath()));
    if (!typedAFolder) {
      // A folder's path typed and Enter: the dialog goes there, adds nothing.
      auto* edit = f.findChild<QLineEdit*>("fileNameEdit");
      // As typed: the box is modified, and Enter is the accept button.
      edit->setText(plat::Q(src + "/sub"));
      edit->setModified(true);
      f.accept();
      EXPECT_NE(d.result(), QDialog::Accepted);
      EXPECT_EQ(plat::S(f.directory().absolutePath()), src + "/sub");
      typedAFolder = true;
      f.selectFile("b.txt");
      f.accept();
      return d.result();
    }
    return int(QDialog::Rejected);
  });
  w.BtnAddToArchiveClick();
  EXPECT_EQ(Names(w), V{"b.txt"});
  // The next Add starts where the last one took its files from.
  w.BtnAddToArchiveClick();
  ASSERT_EQ(startedIn.size(), 2u);
  EXPECT_EQ(startedIn[1], src + "/sub");
}
