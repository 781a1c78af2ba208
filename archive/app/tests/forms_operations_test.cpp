// The main window's entry commands (extract, view, open, test, delete) and
// archive file commands (move, copy, rename, delete, shortcut, mail,
// properties), on real archives with the real engines, scripted dialogs
// and a private home.
#include "ArvokTestEnv.h"
#include "FormsTesting.h"
#include "TDlgDelete.h"
#include "TDlgExtract.h"
#include "TDlgInformation.h"
#include "TDlgEntryPassword.h"
#include "TDlgPassword.h"
#include "TDlgProperties.h"
#include "TDlgRename.h"
#include "TFrmMain.h"
#include "TFrmMainTesting.h"
#include "TFrmView.h"
#include "TIniCombo.h"
#include "ZipFixture.h"
#include "app/Desktop.h"
#include "app/Paths.h"
#include "app/Settings.h"
#include "platform/Process.h"
#include "platform/QtUi.h"
#include "platform/ScriptedUi.h"
#include "testsupport/QtUi.h"
#include "testsupport/ZipBytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCheckBox>
#include <QClipboard>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <map>

using namespace arvok;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

// Builds a folder-browser answer with only its path set, for queueing with ui.PushBrowse; every
// other field keeps its default.
plat::FolderAnswer Pick(const std::string& path) {
  plat::FolderAnswer a;
  a.path = path;
  return a;
}

// The folder of the ARVOK_EXE build, which Window hands to the zip archiver as its engine library
// folder so every test runs the real engines.
std::string EngineDir() { return fs::path(ARVOK_EXE).parent_path().string(); }

// Bitwise CRC-32 as zip entries carry it: start with all ones, fold in each byte low bit first,
// and invert at the end. The term 0u - (c & 1u) is all ones when the bit shifted out is 1 and zero
// when it is 0, so the polynomial is XORed in only on a 1. Empty input returns ~0xFFFFFFFF, which
// is 0.
uint32_t Crc32(const std::string& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Shared fixture: each test gets its own scratch folder and home, a scripted UI that answers
// dialogs from queues, and a record of the programs the window tried to start instead of real
// launches.
struct Ops : ::testing::Test {
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  // Declared after ui so that ui is built first and destroyed last; the guard holds ui for the
  // fixture's whole life.
  plat::UiGuard guard{ui};
  // Program path and arguments of each launch the window asked for, in call order; startResult is
  // what the replacement reports back.
  std::vector<std::pair<std::string, V>> started;
  bool startResult = true;

  // Any UI request that finds no queued answer becomes a test failure through onUnexpected, and
  // dialogs are put in scripted mode so handlers registered with OnDialog answer them.
  Ops() {
    testsupport::App();
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
    plat::ScriptDialogs(true);
  }
  // Handlers are cleared so none carries over into the next test, and every queued answer must
  // have been used; if one is left, the whole transcript is reported to show where the script and
  // the code parted.
  ~Ops() override {
    plat::ScriptDialogs(false);
    plat::ClearDialogHandlers();
    EXPECT_TRUE(ui.QueueEmpty()) << "answers left unused";
    if (!ui.QueueEmpty())
      for (const auto& e : ui.Transcript()) ADD_FAILURE() << e.kind << ": " << e.text << " / " << e.title;
  }
  // The lambda captures this, so the window must not outlive the fixture. The replacement never
  // runs anything: it records the call and, when startResult is false, fills the reason with
  // "refused" if the caller passed a pointer for it.
  std::unique_ptr<TFrmMain> Window() {
    auto w = std::make_unique<TFrmMain>();
    TFrmMainTesting::ZipArchiver(*w).SetDLLDirectory(EngineDir());
    TFrmMainTesting::ReplaceProgramStart(*w, [this](const std::string& p, const V& a, std::string* why) {
      started.push_back({p, a});
      if (!startResult && why) *why = "refused";
      return startResult;
    });
    return w;
  }
  // Files under root/tree, then an archive of them made by the tool.
  std::string Tree(const std::map<std::string, std::string>& files, const std::string& name = "tree") {
    // Each map key is a path relative to the new folder root/name; the folder path is returned for
    // use as Zip's working folder.
    const std::string t = env.Root() + "/" + name;
    for (const auto& [path, text] : files) arvoktest::ScratchEnv::Write(t + "/" + path, text);
    return t;
  }
  // The tool runs with the tree as its working folder, so the specs and the stored names are
  // relative to it. Failures are EXPECTs, not ASSERTs, so the path is returned either way and the
  // test goes on to report what follows.
  std::string Zip(const std::string& zipPath, const std::string& tree, const V& specs) {
    V args = {"add", zipPath, "--recurse", "--dirnames"};
    args.insert(args.end(), specs.begin(), specs.end());
    std::string why;
    plat::ProcessHandle h = plat::StartProgram(ZIPCLI_EXE, args, tree, &why);
    EXPECT_TRUE(h.valid()) << why;
    EXPECT_EQ(plat::WaitForProgram(h, false), 0);
    return zipPath;
  }
  // Five files, three of them under Docs; the archive is named tools.zip, which is why the extract
  // dialog proposes root/tools.
  std::string Demo() {
    const std::string t = Tree({{"Readme.txt", "Hello from the readme.\n"},
                                {"Docs/Letters/Hello.txt", "Dear reader.\n"},
                                {"Docs/Letters/Old/1999.txt", "Old.\n"},
                                {"data.abc", "abc"},
                                {"run.sh", "#!/bin/sh\necho run\n"}});
    return Zip(env.Root() + "/tools.zip", t, {"Readme.txt", "Docs", "data.abc", "run.sh"});
  }
  // Linear search of the listing by exact Name; an absent name fails the test and returns -1.
  static int RowOf(TFrmMain& w, const std::string& name) {
    for (int r = 0; r < TFrmMainTesting::Listing(w).Count(); ++r)
      if (TFrmMainTesting::Listing(w)[r]->Name == name) return r;
    ADD_FAILURE() << "no row " << name;
    return -1;
  }
  // Sets the selection and then the current index with NoUpdate, so the current row agrees with
  // the selection without changing it; commands that read either see the same row.
  static void Select(TFrmMain& w, int row) {
    w.SelectRows({row});
    TFrmMainTesting::FileDisplay(w)->selectionModel()->setCurrentIndex(TFrmMainTesting::Model(w)->index(row, 0),
                                                                       QItemSelectionModel::NoUpdate);
  }
  // Handlers are keyed by the dialog's class name; the int they return stands as the dialog's
  // result, which is why most handlers click a button and return x.result().
  void OnDialog(const std::string& name, plat::DialogHandler h) { plat::RegisterDialogHandler(name, std::move(h)); }
  // Only paths containing "evil" count, and inside is a prefix test, so a trailing slash keeps a
  // sibling like target/inx from passing as inside. The iterator does not follow directory links,
  // so a file reached only through a link is not seen here; the tests check that separately.
  static bool Outside(const std::string& root, const std::string& inside) {
    // Anything under root that is not under inside (the archive and the tree excepted).
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string p = it->path().string();
      if (p.find("evil") != std::string::npos && p.rfind(inside, 0) != 0) return true;
    }
    return false;
  }
};

}  // namespace

// Three extract runs on one window: the first proposal, a cancelled run, and a selection-only run,
// each checking what the dialog shows and what history keeps.
TEST_F(Ops, ExtractProposesTheFolderOnceAndExtracts) {
  auto w = Window();
  const std::string zip = Demo();
  w->LoadArchive(zip);
  ASSERT_GT(TFrmMainTesting::ZipArchiver(*w).Count(), 0);
  // Counts the dialog's showings, to prove one click shows it exactly once.
  int calls = 0;
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    ++calls;
    EXPECT_EQ(plat::S(x.windowTitle()), "Extract Files");
    // The proposal is the archive's path without its extension: root/tools.zip gives root/tools.
    EXPECT_EQ(plat::S(Widget<arvok::TIniCombo>(x, "ExtractDir")->currentText()), env.Root() + "/tools");
    // Nothing is selected yet, so only the all-entries choice is available and checked.
    EXPECT_FALSE(Widget<QRadioButton>(x, "rdExtractSelected")->isEnabled());
    EXPECT_TRUE(Widget<QRadioButton>(x, "rdExtractAll")->isChecked());
    EXPECT_TRUE(Widget<QCheckBox>(x, "ckOverwrite")->isChecked() && Widget<QCheckBox>(x, "ckUseDirNames")->isChecked());
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  w->BtnExtractClick();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/tools/Docs/Letters/Old/1999.txt"), "Old.\n");
  // The confirmed folder becomes the only history item, and no password is left on the archiver
  // after an archive without encrypted entries.
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Extract"), V{env.Root() + "/tools"});
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(*w).Password.empty());

  // Again for the same archive: the history's text; Escape cancels.
  plat::ClearDialogHandlers();
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    EXPECT_EQ(plat::S(Widget<arvok::TIniCombo>(x, "ExtractDir")->currentText()), env.Root() + "/tools");
    EXPECT_TRUE(Widget<QRadioButton>(x, "rdExtractSelected")->isEnabled() &&
                Widget<QRadioButton>(x, "rdExtractSelected")->isChecked());
    // The edited text is then dropped by Escape: the folder is never made, yet the window still
    // remembers the typed text as its last extract folder.
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/elsewhere"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&x, &esc);
    return x.result();
  });
  Select(*w, RowOf(*w, "Readme.txt"));
  w->BtnExtractClick();
  EXPECT_FALSE(fs::exists(env.Root() + "/elsewhere"));
  EXPECT_EQ(TFrmMainTesting::LastExtractFolder(), env.Root() + "/elsewhere");

  // Selected files only, into a new folder, without folder names.
  plat::ClearDialogHandlers();
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    EXPECT_EQ(plat::S(Widget<arvok::TIniCombo>(x, "ExtractDir")->currentText()),
              env.Root() + "/tools");  // history, not the proposal
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/sel/deep"));
    Widget<QCheckBox>(x, "ckUseDirNames")->setChecked(false);
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  // Moving into Docs lists its subfolder as the row letters; selecting that folder row extracts
  // its whole subtree.
  w->SelectTreeNode(TFrmMainTesting::DirTreeModel(*w)->item(0)->child(0));  // Docs
  Select(*w, RowOf(*w, "letters"));
  w->BtnExtractClick();
  // With folder names off, Hello.txt from Letters and 1999.txt from Letters/Old both land flat in
  // sel/deep, and the top-level Readme.txt stays out.
  EXPECT_TRUE(fs::exists(env.Root() + "/sel/deep/Hello.txt"));
  EXPECT_TRUE(fs::exists(env.Root() + "/sel/deep/1999.txt"));
  EXPECT_FALSE(fs::exists(env.Root() + "/sel/deep/Readme.txt"));
  // History is newest first, and the existing item is kept after the new one.
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Extract"), (V{env.Root() + "/sel/deep", env.Root() + "/tools"}));
}

// A hand-built archive with entries that try to leave the target folder, extracted next to one
// ordinary entry.
TEST_F(Ops, ExtractWritesNothingOutsideItsFolder) {
  using testsupport::zipbytes::TEntry;
  // Each entry carries a correct CRC, so the only ground to refuse one is its name or kind, not
  // damaged data.
  auto entry = [](const std::string& name, const std::string& data, uint32_t external = 0x81A40000) {
    TEntry e;
    e.name = name;
    e.data = data;
    e.crc = Crc32(data);
    e.external = external;
    return e;
  };
  const std::string outside = env.Root() + "/outside";
  fs::create_directories(outside);
  const std::string zip = env.Root() + "/slip.zip";
  // In order: a parent-relative name, an absolute name under the scratch root, an entry lnk whose
  // data is the outside folder's path and whose external attributes differ from the rest, a file
  // meant to be written through lnk, and one ordinary file.
  arvoktest::ScratchEnv::Write(
      zip, testsupport::zipbytes::BuildZip({entry("../evil1.txt", "x"), entry(env.Root() + "/evil2.txt", "x"),
                                            entry("lnk", outside, 0xA1FF0000), entry("lnk/evil3.txt", "x"),
                                            entry("good.txt", "fine")}));
  auto w = Window();
  ui.answerDefaults = true;  // the engines' refusals are reported
  w->LoadArchive(zip);
  // The listing keeps all five entries; the refusals happen only at extraction.
  ASSERT_EQ(TFrmMainTesting::ZipArchiver(*w).Count(), 5);
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/target/in"));
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  w->BtnExtractClick();
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/target/in/good.txt"), "fine");
  // Three separate checks: no evil file outside the target, nothing written into outside by way of
  // a link, and no link created in its place.
  EXPECT_FALSE(Outside(env.Root(), env.Root() + "/target/in/"));
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::is_symlink(env.Root() + "/target/in/lnk"));
}

// Docs and docs differ only by case, so the archive holds two spellings of one folder as the
// listing sees it.
TEST_F(Ops, TempExtractionOfFilesAndMixedCaseFolders) {
  const std::string t = Tree({{"Docs/Sub/a.txt", "a"}, {"docs/b.txt", "b"}, {"x.txt", "x"}});
  auto w = Window();
  w->LoadArchive(Zip(env.Root() + "/mixed.zip", t, {"Docs", "docs", "x.txt"}));
  const int docs = RowOf(*w, "docs");
  const std::string p = w->ExtractEntryToTemp(docs);
  ASSERT_FALSE(p.empty());
  EXPECT_TRUE(fs::is_directory(p));
  EXPECT_EQ(fs::path(p).filename(), "Docs");  // the first spelling
  EXPECT_TRUE(fs::exists(p + "/Sub/a.txt"));
  // A second request for the same row returns the same folder without extracting again, and the
  // count of tracked temporary paths stays at one.
  EXPECT_EQ(w->ExtractEntryToTemp(docs), p);
  EXPECT_EQ(TFrmMainTesting::TempPaths(*w).size(), 1u);
  // A file in a subfolder lands directly in the temporary folder.
  w->SelectTreeNode(TFrmMainTesting::DirTreeModel(*w)->item(0)->child(0)->child(0));  // Docs/Sub
  // File rows below a folder carry their full archive name, here Docs/Sub/a.txt; the file is
  // written straight into TempFolder with no Docs/Sub above it.
  const std::string a = w->ExtractEntryToTemp(RowOf(*w, "Docs/Sub/a.txt"));
  EXPECT_EQ(fs::path(a).parent_path().string(), TempFolder());
  EXPECT_EQ(testsupport::ReadFile(a), "a");
  EXPECT_EQ(TFrmMainTesting::TempPaths(*w).size(), 2u);
  // Closing the archive removes what was extracted to the temporary folder.
  w->mnuCloseArchiveClick();
  EXPECT_FALSE(fs::exists(p));
}

// The first hook gives .txt names a text type and the second an associated program for any type,
// so Readme.txt has a program and data.abc does not.
TEST_F(Ops, ActivationPopUpAndOpening) {
  SetAssociationHooks({[](const std::string& n) { return LowerAscii(n).ends_with(".txt") ? "text/plain" : ""; },
                       [](const std::string&) { return std::string("editor.desktop"); }});
  auto w = Window();
  w->LoadArchive(Demo());
  // readme.txt: the viewer, even though a program is associated.
  std::string shown, title;
  OnDialog("TFrmView", [&](QDialog& d) {
    auto& v = static_cast<TFrmView&>(d);
    shown = v.Text();
    title = plat::S(v.windowTitle());
    return 0;
  });
  Select(*w, RowOf(*w, "Readme.txt"));
  w->FileListMenuPopup();
  // The pop-up's default action, the one activation runs, is View for this row even with a program
  // associated.
  EXPECT_EQ(TFrmMainTesting::FileListMenu(*w)->defaultAction(), TFrmMainTesting::popView(*w));
  EXPECT_TRUE(TFrmMainTesting::popProperties(*w)->isVisible());
  w->ActivateEntry();
  EXPECT_EQ(shown, "Hello from the readme.\n");
  EXPECT_EQ(title, "Readme.txt");
  // The window's own viewer holds no text afterwards; the text went only to the scripted showing.
  EXPECT_TRUE(TFrmMainTesting::FrmView(*w)->Text().empty());

  // data.abc has no program: Open With, cancelled.
  Select(*w, RowOf(*w, "data.abc"));
  w->FileListMenuPopup();
  EXPECT_FALSE(TFrmMainTesting::popOpen(*w)->isVisible());
  EXPECT_EQ(TFrmMainTesting::FileListMenu(*w)->defaultAction(), TFrmMainTesting::popOpenWith(*w));
  // An empty file list answers the picker as cancelled.
  ui.PushFiles({});
  w->ActivateEntry();
  EXPECT_EQ(ui.Transcript().back().kind, "file");
  EXPECT_EQ(ui.Transcript().back().title, "Open with ...");
  // Picked: the program gets the extracted path.
  ui.PushFiles({"/usr/bin/editor"});
  w->OpenWithProgram();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, "/usr/bin/editor");
  // The chosen program gets the entry's temporary copy as its only argument.
  EXPECT_EQ(started[0].second, V{TempFolder() + "/data.abc"});

  // A folder row opens its archive folder.
  Select(*w, RowOf(*w, "docs"));
  w->FileListMenuPopup();
  EXPECT_TRUE(TFrmMainTesting::popOpen(*w)->isVisible());
  EXPECT_FALSE(TFrmMainTesting::popView(*w)->isVisible() || TFrmMainTesting::popOpenWith(*w)->isVisible() ||
               TFrmMainTesting::popProperties(*w)->isVisible());
  w->ActivateEntry();
  // Opening a folder row moves into that archive folder, whose first row is its subfolder letters.
  EXPECT_EQ(w->CurrentArchiveFolder(), "docs/");
  EXPECT_EQ(RowOf(*w, "letters"), 0);

  // Nothing selected: only Extract and Delete of the entry commands.
  w->SelectRows({});
  w->FileListMenuPopup();
  EXPECT_FALSE(TFrmMainTesting::popOpen(*w)->isVisible() || TFrmMainTesting::popView(*w)->isVisible());
  EXPECT_TRUE(TFrmMainTesting::popExtract(*w)->isEnabled() && TFrmMainTesting::popDelete(*w)->isEnabled());
  // Hooks are reset so later tests see the default associations.
  SetAssociationHooks({});
}

TEST_F(Ops, OpeningZipsProgramsAndViewers) {
  auto w = Window();
  // inner.zip holds only two bytes; opening it just starts a program with -r and its temporary
  // path, so it need not be a valid archive.
  const std::string t = Tree({{"inner.zip", "PK"}, {"run.sh", "#!/bin/sh\n"}, {"note.md", "# note\n"}});
  w->LoadArchive(Zip(env.Root() + "/outer.zip", t, {"inner.zip", "run.sh", "note.md"}));
  // A ".zip" entry: a window of its own.
  Select(*w, RowOf(*w, "inner.zip"));
  w->mnuOpenClick();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].second, (V{"-r", TempFolder() + "/inner.zip"}));
  // ... and when that cannot start, Open With.
  startResult = false;
  ui.PushFiles({});
  w->OpenWithShell(TempFolder() + "/inner.zip");
  EXPECT_EQ(ui.Transcript().back().title, "Open with ...");
  startResult = true;
  // A failing desktop open falls back to Open With too.
  ui.openResult = false;
  ui.PushFiles({});
  Select(*w, RowOf(*w, "note.md"));
  w->mnuOpenClick();
  EXPECT_EQ(ui.Transcript().back().title, "Open with ...");
  ui.openResult = true;
  // A program asks first; No does nothing.
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::No);
  Select(*w, RowOf(*w, "run.sh"));
  w->mnuOpenClick();
  ASSERT_EQ(ui.Messages(), V{"run.sh is a program. Do you want to run it?"});
  for (const auto& e : ui.Transcript()) EXPECT_NE(e.kind, "open");
  // The same selection is opened again; Yes lets the desktop open go ahead.
  ui.PushAnswer(plat::MsgResult::Yes);
  w->mnuOpenClick();
  EXPECT_EQ(ui.Transcript().back().kind, "open");

  // An outside viewer: its words, then the path; one that cannot start says so.
  TFrmMainTesting::Settings(*w).UseCustomViewer = true;
  WriteCustomViewer("\"/opt/my viewer/v\" --plain");
  Select(*w, RowOf(*w, "note.md"));
  w->mnuViewClick();
  EXPECT_EQ(started.back().first, "/opt/my viewer/v");
  EXPECT_EQ(started.back().second, (V{"--plain", TempFolder() + "/note.md"}));
  // The real detached start is put back, so the missing viewer program makes the start fail and
  // the window reports it with a Critical message.
  TFrmMainTesting::ReplaceProgramStart(*w, [](const std::string& p, const V& a, std::string* why) {
    return plat::StartDetached(p, a, "", why);
  });
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::OK);
  w->mnuViewClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Unable to start /opt/my viewer/v:\n", 0), 0u) << ui.Messages()[0];
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Critical);
}

// A two-entry archive with one byte of b.txt changed, run through the Test command, whose report
// is shown in a viewer dialog.
TEST_F(Ops, TestListsTheEnginesMessagesUnderTheFirstLine) {
  const std::string t = Tree({{"a.txt", std::string(4000, 'a')}, {"b.txt", "second file\n"}});
  const std::string zip = Zip(env.Root() + "/damaged.zip", t, {"a.txt", "b.txt"});
  // Flip a byte of b.txt's data.
  std::string bytes = testsupport::ReadFile(zip);
  // The first occurrence of the name is b.txt's local header, which comes before the central
  // directory, and a.txt's data holds only 'a' bytes; the changed byte is the third past that
  // name.
  const size_t at = bytes.find("b.txt");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 5 + 2] ^= 0x55;
  arvoktest::ScratchEnv::Write(zip, bytes);
  auto w = Window();
  // The engine's complaints during loading or testing are answered with defaults instead of queued
  // answers.
  ui.answerDefaults = true;
  w->LoadArchive(zip);
  std::string text, title;
  OnDialog("TFrmView", [&](QDialog& d) {
    text = static_cast<TFrmView&>(d).Text();
    title = plat::S(d.windowTitle());
    return 0;
  });
  w->mnuTestClick();
  EXPECT_EQ(title, "Test Results");
  // The report starts with a line naming the archive by its file name, and the damaged entry
  // appears below it.
  EXPECT_EQ(text.rfind("Testing damaged.zip ...\n", 0), 0u) << text;
  EXPECT_NE(text.find("b.txt"), std::string::npos) << text;
  // The window's own viewer keeps its default caption and no text, and the message callback set
  // for the run is empty again afterwards.
  EXPECT_EQ(plat::S(TFrmMainTesting::FrmView(*w)->windowTitle()), kViewerCaption);
  EXPECT_TRUE(TFrmMainTesting::FrmView(*w)->Text().empty());
  EXPECT_FALSE(TFrmMainTesting::ZipArchiver(*w).OnMessage);
}

// A spanned set is tested as itself: named by its last part, without the
// lines of the copy the engine reads it through.
TEST_F(Ops, TestOfASpannedSetNamesTheSet) {
  std::string big;
  // Numbers i*7919 mod 100003 joined by spaces until the text passes 90000 bytes; i=13 gives
  // 102947 - 100003 = 2944. Stored at level 0, such a file cannot fit one 40k part.
  for (int i = 0; big.size() < 90000; ++i) big += std::to_string(i * 7919u % 100003u) + " ";
  const std::string t = Tree({{"a.txt", big}, {"b.txt", "second file\n"}});
  std::string why;
  plat::ProcessHandle h =
      plat::StartProgram(ZIPCLI_EXE, {"add", env.Root() + "/set.zip", "--level", "0", "--span", "40k", "a.txt", "b.txt"}, t, &why);
  ASSERT_TRUE(h.valid()) << why;
  ASSERT_EQ(plat::WaitForProgram(h, false), 0);
  std::string last;
  // Looks for parts set001 to set009 and keeps the last one that exists; the archive is opened by
  // that last part.
  for (int n = 1; n < 10; ++n) {
    char part[32];
    snprintf(part, sizeof part, "/set%03d.zip", n);
    if (fs::exists(env.Root() + part)) last = env.Root() + part;
  }
  // A set whose last part is set001 was never split, so the test would prove nothing.
  ASSERT_NE(last, env.Root() + "/set001.zip") << "not spanned";
  auto w = Window();
  w->LoadArchive(last);
  ASSERT_EQ(TFrmMainTesting::ZipArchiver(*w).Count(), 2);
  std::string text;
  OnDialog("TFrmView", [&](QDialog& d) {
    text = static_cast<TFrmView&>(d).Text();
    return 0;
  });
  w->mnuTestClick();
  // The report has no lines about copying the set and names the set by its last part's full path.
  EXPECT_EQ(text.find("Copying"), std::string::npos) << text;
  EXPECT_NE(text.find("No errors detected in compressed data of " + last), std::string::npos) << text;
}

TEST_F(Ops, ViewerFontCopyAndEscape) {
  TFrmView v;
  auto* viewer = v.findChild<QPlainTextEdit*>("TextViewer");
  auto* copy = v.findChild<QToolButton*>("BtnCopy");
  auto* fonts = v.findChild<QFontComboBox*>("FontCombo");
  ASSERT_TRUE(viewer && copy && fonts);
  viewer->setPlainText("line one\nline two");
  // The starting font size is even; twenty steps up stop at 24 and twenty steps down stop at 8.
  EXPECT_EQ(v.FontSize() % 2, 0);
  for (int i = 0; i < 20; ++i) v.BtnIncFontClick();
  EXPECT_EQ(v.FontSize(), 24);
  for (int i = 0; i < 20; ++i) v.BtnDecFontClick();
  EXPECT_EQ(v.FontSize(), 8);
  // Copy is off until the viewer has a selection.
  EXPECT_FALSE(copy->isEnabled());
  QTextCursor c = viewer->textCursor();
  // Positions 5 to 8 of "line one" select the characters o, n and e, so the copy yields "one".
  c.setPosition(5);
  c.setPosition(8, QTextCursor::KeepAnchor);
  viewer->setTextCursor(c);
  EXPECT_TRUE(copy->isEnabled());
  v.BtnCopyClick();
  // The scripted UI records what the viewer put on the clipboard.
  EXPECT_EQ(ui.clipboard, "one");
  fonts->setCurrentFont(QFont("Serif"));
  EXPECT_EQ(viewer->font().family(), fonts->currentFont().family());
  v.show();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&v, &press);
  EXPECT_TRUE(v.isVisible());  // closes on release
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&v, &release);
  EXPECT_FALSE(v.isVisible());
  // Once hidden, the viewer holds no text.
  EXPECT_TRUE(v.Text().empty());
}

// The Delete dialog twice: first with nothing selected, then from the Delete key with the docs
// folder row selected.
TEST_F(Ops, DeleteEntriesAndTheDeleteKey) {
  auto w = Window();
  w->LoadArchive(Demo());
  // Returning 0 leaves the dialog unaccepted, so this first call deletes nothing.
  OnDialog("TDlgDelete", [&](QDialog& d) {
    auto& x = static_cast<TDlgDelete&>(d);
    EXPECT_FALSE(Widget<QRadioButton>(x, "rbSelected")->isEnabled());
    EXPECT_TRUE(Widget<QRadioButton>(x, "rbEntire")->isChecked());
    return 0;
  });
  w->DeleteSelected();
  plat::ClearDialogHandlers();
  OnDialog("TDlgDelete", [&](QDialog& d) {
    auto& x = static_cast<TDlgDelete&>(d);
    EXPECT_TRUE(Widget<QRadioButton>(x, "rbSelected")->isEnabled() &&
                Widget<QRadioButton>(x, "rbSelected")->isChecked());
    Widget<QPushButton>(x, "OKBtn")->click();
    return x.result();
  });
  Select(*w, RowOf(*w, "docs"));
  w->FileDisplayKeyDown(Qt::Key_Delete);
  V names;
  for (const auto& e : TFrmMainTesting::ZipArchiver(*w).DirEntries) names.push_back(e.FileName);
  // Deleting the docs folder row removes every entry beneath it, nested folders included; only the
  // three top-level files remain.
  EXPECT_EQ(names, (V{"Readme.txt", "data.abc", "run.sh"}));
  // The selection is cleared and the list shows the three remaining rows.
  EXPECT_TRUE(w->SelectedRows().empty());
  EXPECT_EQ(TFrmMainTesting::ItemCount(*w), 3);
}

TEST_F(Ops, MoveAndCopyTheArchive) {
  auto w = Window();
  const std::string zip = Demo();
  w->LoadArchive(zip);
  // The same folder, directly or through a link: nothing happens.
  fs::create_directory_symlink(env.Root(), env.Root() + "/alias");
  for (const std::string& f : {env.Root(), env.Root() + "/", env.Root() + "/alias"}) {
    ui.PushBrowse(Pick(f));
    w->MoveArchiveFile();
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), zip);
    EXPECT_TRUE(fs::exists(zip));
  }
  EXPECT_EQ(ui.lastFolderDialog.title, "Move tools.zip to:");
  EXPECT_EQ(ui.lastFolderDialog.start, env.Root());
  // An existing target: No keeps everything, Yes replaces it.
  const std::string other = env.Root() + "/other";
  // A file of that name already waits in the target folder; No leaves both files as they were.
  arvoktest::ScratchEnv::Write(other + "/tools.zip", "old");
  ui.PushBrowse(Pick(other));
  ui.PushAnswer(plat::MsgResult::No);
  w->MoveArchiveFile();
  EXPECT_EQ(testsupport::ReadFile(other + "/tools.zip"), "old");
  EXPECT_EQ(ui.Messages().back(), other + "/tools.zip\nThis file already exists.\nReplace existing file?");
  ui.PushBrowse(Pick(other));
  ui.PushAnswer(plat::MsgResult::Yes);
  w->MoveArchiveFile();
  // Yes replaces the old file: the archive is reopened from its new path, the old one is gone, and
  // the recent list holds only the new path.
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), other + "/tools.zip");
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_GT(TFrmMainTesting::ZipArchiver(*w).Count(), 0);
  EXPECT_EQ(TFrmMainTesting::Recent(*w), V{other + "/tools.zip"});
  // A copy that fails keeps the archive where it is, open.
  ui.PushBrowse(Pick("/proc"));  // no file can be made there, whoever runs the test
  ui.PushAnswer(plat::MsgResult::OK);
  w->MoveArchiveFile();
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Critical);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), other + "/tools.zip");
  EXPECT_TRUE(fs::exists(other + "/tools.zip"));
  // A copy that fails says so.
  ui.PushBrowse(Pick("/proc"));
  ui.PushAnswer(plat::MsgResult::OK);
  w->mnuCopyArchiveClick();
  EXPECT_EQ(ui.Messages().back(), "Unable to copy " + other + "/tools.zip to /proc/tools.zip.");
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Critical);
  // Copy leaves the archive open where it was.
  ui.PushBrowse(Pick(env.Root()));
  w->mnuCopyArchiveClick();
  EXPECT_EQ(ui.lastFolderDialog.title, "Copy tools.zip to:");
  EXPECT_EQ(testsupport::ReadFile(zip), testsupport::ReadFile(other + "/tools.zip"));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), other + "/tools.zip");
  // The tree's menu runs the same commands by tag.
  ui.PushBrowse(Pick(""));
  EXPECT_TRUE(w->DirtreeMenuClick(2));
}

TEST_F(Ops, RenameTheArchive) {
  auto w = Window();
  const std::string zip = Demo();
  arvoktest::ScratchEnv::Write(env.Root() + "/taken.zip", "x");
  w->LoadArchive(zip);
  // Text typed into the rename box and whether the dialog must refuse it.
  struct Step {
    std::string text;
    bool refused;
  };
  std::vector<Step> steps;
  OnDialog("TDlgRename", [&](QDialog& d) {
    auto& x = static_cast<TDlgRename&>(d);
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblCurrentName")->text()),
              FileNamePart(TFrmMainTesting::ZipArchiver(*w).ZipFilename()));
    // All steps run within one showing of the dialog: each refused name queues an OK for its error
    // message and leaves the dialog unaccepted, and the last step is accepted.
    for (const Step& s : steps) {
      Widget<QLineEdit>(x, "edtNewName")->setText(plat::Q(s.text));
      if (s.refused) ui.PushAnswer(plat::MsgResult::OK);
      Widget<QPushButton>(x, "OKBtn")->click();
      EXPECT_EQ(x.result() == QDialog::Accepted, !s.refused) << s.text;
    }
    return x.result();
  });
  // A parent path, a name with a slash and an empty name are refused; tools2 becomes tools2.zip.
  steps = {{"../x", true}, {"a/b", true}, {"", true}, {"tools2", false}};
  w->mnuRenameArchiveClick();
  EXPECT_EQ(ui.Messages(), (V{"Invalid file name.", "Invalid file name.", "Invalid file name."}));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), env.Root() + "/tools2.zip");
  EXPECT_FALSE(fs::exists(zip));
  // The archive's own extension is added to a name without one.
  for (const auto& [text, expect] : std::vector<std::pair<std::string, std::string>>{
           {"t.gz", "t.gz.zip"}, {"ab", "ab.zip"}, {"tools2.old", "tools2.old"}, {"ab", "ab.old"}}) {
    steps = {{text, false}};
    w->mnuRenameArchiveClick();
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), env.Root() + "/" + expect);
  }
  // Each rename replaced the recent entry, so only the last name remains.
  EXPECT_EQ(TFrmMainTesting::Recent(*w), V{env.Root() + "/ab.old"});
  ui.ClearTranscript();
  // taken.zip passes the dialog but then collides with the existing file: the message is shown,
  // that file keeps its content, and the archive keeps its name.
  steps = {{"taken.zip", false}};
  ui.PushAnswer(plat::MsgResult::OK);
  w->mnuRenameArchiveClick();
  EXPECT_EQ(ui.Messages(), V{env.Root() + "/taken.zip\nThis file already exists."});
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/taken.zip"), "x");
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), env.Root() + "/ab.old");
}

TEST_F(Ops, DeleteShortcutMailAndProperties) {
  auto w = Window();
  const std::string zip = Demo();
  w->LoadArchive(zip);
  // Shortcut: named after the archive, working folder its folder.
  const std::string links = env.Root() + "/links";
  fs::create_directories(links);
  ui.PushBrowse(Pick(links));
  w->mnuCreateShortcutClick();
  EXPECT_EQ(ui.lastFolderDialog.title, "Create Shortcut to tools.zip in:");
  // The link is a desktop file named after the archive, whose working folder is the archive's
  // folder with a trailing slash and whose content names the archive's path.
  const std::string lnk = testsupport::ReadFile(links + "/tools.desktop");
  EXPECT_NE(lnk.find("Path=" + env.Root() + "/\n"), std::string::npos) << lnk;
  EXPECT_NE(lnk.find(zip), std::string::npos) << lnk;

  // Mail: the mail program gets the subject and the attachment.
  const std::string bin = env.Root() + "/bin";
  arvoktest::ScratchEnv::Write(bin + "/xdg-email", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + env.Root() + "/mail.args\"\n");
  ::chmod((bin + "/xdg-email").c_str(), 0755);
  env.Set("PATH", bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : ""));
  w->mnuMailArchiveClick();
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/mail.args"), "--subject\ntools.zip\n--attach\n" + zip + "\n");

  // Entry properties.
  OnDialog("TDlgProperties", [&](QDialog& d) {
    auto& x = static_cast<TDlgProperties&>(d);
    EXPECT_EQ(plat::S(x.windowTitle()), "Readme.txt Properties");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "LblName")->text()), "Readme.txt");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "LblLocation")->text()), "Tools");
    // The readme is 23 bytes, and 23 / 1024 is about 0.022, shown as 0.02 KB.
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "LblSize")->text()), "0.02 KB (23 bytes)");
    EXPECT_FALSE(Widget<QLabel>(x, "LblModified")->text().isEmpty());
    EXPECT_FALSE(Widget<QLabel>(x, "FileIconImage")->pixmap().isNull());
    return 0;
  });
  Select(*w, RowOf(*w, "Readme.txt"));
  w->popPropertiesClick();

  // Delete: after closing, to the Trash, out of the recent list.
  ui.PushAnswer(plat::MsgResult::Yes);
  w->mnuDeleteArchiveClick();
  EXPECT_EQ(ui.Messages().back(), "Delete " + zip + " ?");
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_TRUE(fs::exists(env.Root() + "/home/.local/share/Trash/files/tools.zip"));
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(*w).ZipFilename().empty());
  EXPECT_TRUE(TFrmMainTesting::Recent(*w).empty());
  EXPECT_EQ(plat::S(w->windowTitle()), "Arvok");
}

TEST_F(Ops, InformationOfAnEmptyArchive) {
  auto w = Window();
  const std::string zip = env.Root() + "/EMPTY.ZIP";
  // An archive with no entries, under an upper-case name; the dialog's title shows Empty.zip.
  arvoktest::WriteZip(zip, {});
  w->LoadArchive(zip);
  OnDialog("TDlgInformation", [&](QDialog& d) {
    auto& x = static_cast<TDlgInformation&>(d);
    EXPECT_EQ(plat::S(x.windowTitle()), "Empty.zip Properties");
    // With zero bytes the ratio shows as 100%, and the folder is given with a trailing slash.
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblSize")->text()), "0 KB (0 bytes)");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblRatio")->text()), "100%");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblFiles")->text()), "0");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblFolder")->text()), env.Root() + "/");
    EXPECT_FALSE(Widget<QLabel>(x, "lblDate")->text().isEmpty());
    return 0;
  });
  w->mnuArchiveInfoClick();
  // The entry commands are off without entries.
  EXPECT_FALSE(TFrmMainTesting::mnuExtract(*w)->isEnabled() || TFrmMainTesting::mnuDelete(*w)->isEnabled() ||
               TFrmMainTesting::BtnViewFile(*w)->isEnabled());
  EXPECT_TRUE(TFrmMainTesting::mnuTest(*w)->isEnabled() && TFrmMainTesting::mnuMoveArchive(*w)->isEnabled());
}

TEST_F(Ops, EntriesThatCannotBeExtractedAreReported) {
  const std::string t = Tree({{"plain.txt", "plain\n"}, {"secret.txt", "hidden\n"}});
  // plain.txt goes in unencrypted, and a second run of the tool adds secret.txt under a password.
  const std::string zip = Zip(env.Root() + "/locked.zip", t, {"plain.txt"});
  {
    std::string why;
    plat::ProcessHandle h = plat::StartProgram(ZIPCLI_EXE, {"add", zip, "--password", "pw", "secret.txt"}, t, &why);
    ASSERT_EQ(plat::WaitForProgram(h, false), 0) << why;
  }
  auto w = Window();
  w->LoadArchive(zip);
  // The password is asked for; an entry skipped there is not extracted.
  OnDialog("TDlgEntryPassword", [](QDialog&) { return int(TDlgEntryPassword::Skip); });
  // Viewing: nothing to show, and the reason.
  ui.PushAnswer(plat::MsgResult::OK);
  Select(*w, RowOf(*w, "secret.txt"));
  w->mnuViewClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  // Viewing the skipped entry shows nothing and gives one message that begins with the entry's
  // name.
  EXPECT_EQ(ui.Messages()[0].rfind("Unable to extract secret.txt:\n", 0), 0u) << ui.Messages()[0];
  // Extracting everything: the rest arrives, the refusal is said.
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/out"));
    Widget<QRadioButton>(x, "rdExtractAll")->setChecked(true);
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  ui.PushAnswer(plat::MsgResult::OK);
  w->BtnExtractClick();
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/out/plain.txt"), "plain\n");
  EXPECT_FALSE(fs::exists(env.Root() + "/out/secret.txt"));
  // The plain entry arrives; the skipped one is reported in a closing summary with an Exclamation
  // icon.
  EXPECT_EQ(ui.Messages().back().rfind("Some files could not be extracted:\n", 0), 0u) << ui.Messages().back();
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
}

// A wrong password for entry that the engine rejects at its check. The
// classic encryption checks a password by one byte (our reader takes either
// of the two check bytes writers use), and the header is random per write,
// so a fixed wrong password passes that check now and then; the one typed
// is probed with the tool, through the same engine, until one is refused.
static std::string PasswordRejectedFor(const std::string& zip, const std::string& entry, const std::string& scratch) {
  // Candidates wrong0 to wrong199, each extracted into its own probe folder; stdout and stderr are
  // joined, and the first candidate whose output names the entry with "wrong password" is
  // returned. waitForFinished(-1) waits with no time limit.
  for (int k = 0; k < 200; ++k) {
    const std::string cand = "wrong" + std::to_string(k);
    QProcess probe;
    probe.start(ZIPCLI_EXE, {"extract", plat::Q(zip), plat::Q(scratch + "/probe" + std::to_string(k)), "--password",
                             plat::Q(cand), plat::Q(entry)});
    probe.waitForFinished(-1);
    const std::string said = (probe.readAllStandardOutput() + probe.readAllStandardError()).toStdString();
    if (said.find(": " + entry + ": wrong password\n") != std::string::npos) return cand;
  }
  // No candidate was refused: the test is marked failed and a plain fallback is returned.
  ADD_FAILURE() << "no wrong password found that the check rejects for " << entry;
  return "wrong";
}

// Encrypted entries ask for their password: once for all entries that
// share it, again after a wrong one; Skip and Cancel; nothing is kept.
TEST_F(Ops, EncryptedEntriesAskForTheirPassword) {
  const std::string secret = "Tr0ub4dor&3x";
  const std::string t = Tree({{"plain.txt", "plain\n"}, {"one.txt", "first secret\n"}, {"two.txt", "second\n"}});
  // plain.txt is stored unencrypted, then one.txt and two.txt are added in one run under the same
  // password.
  const std::string zip = Zip(env.Root() + "/locked.zip", t, {"plain.txt"});
  {
    std::string why;
    plat::ProcessHandle h =
        plat::StartProgram(ZIPCLI_EXE, {"add", zip, "--password", secret, "one.txt", "two.txt"}, t, &why);
    ASSERT_EQ(plat::WaitForProgram(h, false), 0) << why;
  }
  auto w = Window();
  w->LoadArchive(zip);
  // The folder is captured by value because the handler stays registered after extractAll returns
  // and must not refer to its parameter.
  auto extractAll = [&](const std::string& folder) {
    OnDialog("TDlgExtract", [&, folder](QDialog& d) {
      auto& x = static_cast<TDlgExtract&>(d);
      Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(folder));
      Widget<QRadioButton>(x, "rdExtractAll")->setChecked(true);
      Widget<QCheckBox>(x, "ckOverwrite")->setChecked(true);
      Widget<QPushButton>(x, "BtnOkay")->click();
      return x.result();
    });
    w->BtnExtractClick();
  };
  // A wrong password is asked again; the right one serves the next entry too.
  std::vector<std::string> prompts;
  // The first answer is a password the engine's check refuses, the second the right one; once the
  // queue is empty, prompts are cancelled.
  std::vector<std::string> typed = {PasswordRejectedFor(zip, "one.txt", env.Root()), secret};
  OnDialog("TDlgEntryPassword", [&](QDialog& d) {
    prompts.push_back(plat::S(Widget<QLabel>(d, "lblPrompt")->text()));
    EXPECT_EQ(Widget<QLineEdit>(d, "EdtPassword")->echoMode(), QLineEdit::Password);
    if (typed.empty()) return int(TDlgEntryPassword::Cancel);
    Widget<QLineEdit>(d, "EdtPassword")->setText(plat::Q(typed.front()));
    typed.erase(typed.begin());
    return int(TDlgEntryPassword::Use);
  });
  extractAll(env.Root() + "/out");
  // Exactly two prompts: the first names one.txt, the second says the password was wrong, and
  // two.txt opens with the password already given.
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_NE(prompts[0].find("one.txt"), std::string::npos) << prompts[0];
  EXPECT_NE(prompts[1].find("wrong"), std::string::npos) << prompts[1];
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/out/one.txt"), "first secret\n");
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/out/two.txt"), "second\n");
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/out/plain.txt"), "plain\n");
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
  // Never kept: the next run asks again, and the password is nowhere stored.
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(*w).Password.empty());
  // Cancel ends the operation at that entry.
  prompts.clear();
  // With typed empty, the first prompt is cancelled and nothing encrypted arrives; any message
  // that follows gets a default answer.
  ui.answerDefaults = true;
  extractAll(env.Root() + "/again");
  ui.answerDefaults = false;
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_FALSE(fs::exists(env.Root() + "/again/one.txt"));
  EXPECT_FALSE(fs::exists(env.Root() + "/again/two.txt"));
  // The test asks too, and passes with the password.
  typed = {secret};
  prompts.clear();
  std::string text;
  OnDialog("TFrmView", [&](QDialog& d) {
    text = static_cast<TFrmView&>(d).Text();
    return 0;
  });
  w->mnuTestClick();
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_NE(text.find("No errors detected"), std::string::npos) << text;
  // Unattended: no one is asked; the entries fail as before.
  TFrmMainTesting::ZipArchiver(*w).Unattended = true;
  prompts.clear();
  ui.answerDefaults = true;
  extractAll(env.Root() + "/quiet");
  ui.answerDefaults = false;
  EXPECT_TRUE(prompts.empty());
  EXPECT_FALSE(fs::exists(env.Root() + "/quiet/one.txt"));
  EXPECT_TRUE(fs::exists(env.Root() + "/quiet/plain.txt"));
  // Every regular file under the scratch root, except those in /out/ and the archive itself, is
  // scanned to check that the password text appears in none of them.
  for (const auto& f : fs::recursive_directory_iterator(env.Root())) {
    if (f.is_regular_file() && f.path().string().find("/out/") == std::string::npos && f.path() != zip) {
      EXPECT_EQ(testsupport::ReadFile(f.path().string()).find(secret), std::string::npos) << f.path();
    }
  }
}

TEST_F(Ops, EnterInTheFolderBoxExtractsAndTopsTheHistory) {
  // History is seeded with two folders before the dialog is filled with a proposal.
  SaveHistoryItems(kHistoryKey, "Extract", {"/old/one", "/old/two"});
  TDlgExtract d;
  d.Fill(env.Root() + "/typed", false);
  d.show();
  Widget<arvok::TIniCombo>(d, "ExtractDir")->setFocus();
  // Shown, the box keeps the proposal over the history's first item.
  EXPECT_EQ(plat::S(Widget<arvok::TIniCombo>(d, "ExtractDir")->currentText()), env.Root() + "/typed");
  // Return in the combo's line edit accepts the dialog, and the typed folder is put at the top of
  // the history ahead of the seeded items.
  QTest::keyClick(Widget<arvok::TIniCombo>(d, "ExtractDir")->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Extract"), (V{env.Root() + "/typed", "/old/one", "/old/two"}));
}
