#include "shellhost/Session.h"

#include "folderlist/FolderListTree.h"
#include "platform/FileOperation.h"
#include "platform/KeyState.h"
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Env.h"
#include "testsupport/Files.h"
#include "testsupport/ReadOnly.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace shellhost;
using plat::reg::Hive;
using plat::reg::Key;

namespace {

constexpr const char* kApproved = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr const char* kVantro = "{26E892A0-76A2-11D0-AF20-444553540000}";

class HostTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = dir_.path();
    env_.emplace_back("HOME", (root_ / "home").string());
    env_.emplace_back("XDG_CONFIG_HOME", (root_ / "home/.config").string());
    env_.emplace_back("XDG_DATA_HOME", (root_ / "home/.local/share").string());
    fs::create_directories(root_ / "home/Desktop");
    std::ofstream(root_ / "a.txt") << "a";
  }
  // A handler key for files with its class, library and approval.
  void Handler(const std::string& name, const std::string& clsid, const std::string& library, bool approve) {
    Key::Open(Hive::ClassesRoot, "*\\ShellEx\\ContextMenuHandlers\\" + name, true).WriteString("", clsid);
    Key::Open(Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", true).WriteString("", library);
    if (approve) Key::Open(Hive::LocalMachine, kApproved, true).WriteString(clsid, "x");
  }
  testsupport::TempDir dir_{"shellhost"};
  fs::path root_;
  std::deque<testsupport::ScopedEnv> env_;
  plat::reg::ScopedStore store_;
};

TEST_F(HostTest, OnlyApprovedHandlersWithARealLibraryAreFound) {
  std::ofstream(root_ / "lib.so") << "not really";
  fs::create_directories(root_ / "dir.so");
  Handler("Good", "{00000000-0000-0000-0000-000000000001}", (root_ / "lib.so").string(), true);
  Handler("Relative", "{00000000-0000-0000-0000-000000000002}", "lib.so", true);
  Handler("Missing", "{00000000-0000-0000-0000-000000000003}", (root_ / "gone.so").string(), true);
  Handler("NotApproved", "{00000000-0000-0000-0000-000000000004}", (root_ / "lib.so").string(), false);
  Handler("Folder", "{00000000-0000-0000-0000-000000000005}", (root_ / "dir.so").string(), true);
  Handler("NoClass", "not a class", (root_ / "lib.so").string(), true);
  auto found = FindHandlers(false);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].keyName, "Good");
  EXPECT_EQ(found[0].library, (root_ / "lib.so").string());
  EXPECT_TRUE(FindHandlers(true).empty());

  // A library that does not load is skipped quietly.
  Session s;
  EXPECT_EQ(s.Open({(root_ / "a.txt").string()}), 0);
  EXPECT_EQ(plat::menu::GetMenuItemCount(s.Menu()), 0);
}

TEST_F(HostTest, NamesResolveToAbsolutePaths) {
  std::vector<std::string> out;
  std::string bad;
  fs::current_path(root_);
  ASSERT_TRUE(ResolveNames({"a.txt", "./a.txt", root_.string() + "/"}, out, &bad));
  EXPECT_EQ(out, (std::vector<std::string>{(root_ / "a.txt").string(), (root_ / "a.txt").string(), root_.string()}));
  EXPECT_FALSE(ResolveNames({"a.txt", "missing"}, out, &bad));
  EXPECT_EQ(bad, "missing");
}

TEST_F(HostTest, TheExtensionThroughTheHost) {
  testsupport::ScriptedUiScope ui;
  std::string error;
  ASSERT_TRUE(RegisterLibrary(VANTRO_LIBRARY, true, &error)) << error;
  EXPECT_EQ(Key::Open(Hive::ClassesRoot, std::string("CLSID\\") + kVantro + "\\InprocServer32").ReadString(""),
            fs::canonical(VANTRO_LIBRARY).string());
  fs::create_directories(root_ / "target");
  ASSERT_TRUE(folderlist::AddFolderToGroup(folderlist::kUngrouped, (root_ / "target").string()));

  Session s;
  ASSERT_EQ(s.Open({(root_ / "a.txt").string()}), 1);
  auto item = plat::menu::GetMenuItem(s.Menu(), 1);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text, "&Vantro (move)");
  EXPECT_EQ(s.HelpText(kFirstId + 5), "Moves selected files to " + (root_ / "target").string());
  EXPECT_EQ(s.Invoke(kFirstId + 5), plat::com::S_OK);
  EXPECT_TRUE(fs::exists(root_ / "target/a.txt"));
  EXPECT_EQ(s.Invoke(kFirstId + 6), plat::com::E_INVALIDARG);
  s.Close();

  // The file moved onto its own folder: the handler answers S_OK, but the
  // failure is counted for the host's exit code.
  Session again;
  ASSERT_EQ(again.Open({(root_ / "target/a.txt").string()}), 1);
  ui.ui.PushAnswer(plat::MsgResult::OK);
  const InvokeOutcome failed = again.InvokeAndCount(kFirstId + 5);
  EXPECT_EQ(failed.hr, plat::com::S_OK);
  EXPECT_EQ(failed.fileErrors, 1);
  EXPECT_EQ(failed.handlerErrors, std::vector<std::string>{});  // the file operation's box is counted once
  ASSERT_EQ(ui.ui.Messages().size(), 1u);
  EXPECT_NE(ui.ui.Messages()[0].find("the source and the target are the same"), std::string::npos);
  EXPECT_TRUE(fs::exists(root_ / "target/a.txt"));
  again.Close();
  EXPECT_EQ(s.KeptLoaded(), 0);

  // A folder finds the handler under Folder.
  Session f;
  EXPECT_EQ(f.Open({(root_ / "target").string()}), 1);
  f.Close();

  ASSERT_TRUE(RegisterLibrary(VANTRO_LIBRARY, false, &error)) << error;
  Session none;
  EXPECT_EQ(none.Open({(root_ / "target/a.txt").string()}), 0);
  EXPECT_FALSE(RegisterLibrary((root_ / "gone.so").string(), true, &error));
  EXPECT_NE(error.find("gone.so"), std::string::npos);
}

// Registration on a store that can only be read fails and says why.
TEST_F(HostTest, RegistrationOnAReadOnlyStoreSaysWhy) {
  ASSERT_TRUE(Key::Open(Hive::CurrentUser, "Software", true));
  plat::reg::CloseStore();
  testsupport::ReadOnlyPath readOnly(store_.Dir());
  ASSERT_EQ(readOnly.Error(), "");
  for (bool reg : {true, false}) {
    std::string error;
    EXPECT_FALSE(RegisterLibrary(VANTRO_LIBRARY, reg, &error));
    EXPECT_NE(error.find(": the settings file " + store_.File() + " cannot be changed: "), std::string::npos) << error;
  }
}

// A face of the file operation that answers from queues, as a person
// would, and notes what it was shown.
class AnsweringFace : public plat::FileOperationUi {
public:
  plat::ReplaceAnswer AskReplace(const std::string&, const std::string&) override {
    ++asked;
    return Next(replace, plat::ReplaceAnswer::Yes);
  }
  plat::ErrorAnswer ShowError(const std::string&, const std::string&) override {
    ++shown;
    return Next(errors, plat::ErrorAnswer::Skip);
  }
  bool Step(const std::string&, uint64_t) override { return steps-- != 0; }
  std::deque<plat::ReplaceAnswer> replace;
  std::deque<plat::ErrorAnswer> errors;
  int steps = -1;  // the Step that is cancelled (counting down); -1: none
  int asked = 0, shown = 0;

private:
  template <class T>
  static T Next(std::deque<T>& q, T otherwise) {
    if (q.empty()) return otherwise;
    const T a = q.front();
    q.pop_front();
    return a;
  }
};

// Moves through the extension onto a folder that already holds two of the
// three files (so that each of those fails as "the same"), the third
// meeting a folder of its name there.
class PickTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    std::string error;
    ASSERT_TRUE(RegisterLibrary(VANTRO_LIBRARY, true, &error)) << error;
    fs::create_directories(root_ / "target/c.txt");
    std::ofstream(root_ / "target/a.txt") << "a";
    std::ofstream(root_ / "target/b.txt") << "b";
    std::ofstream(root_ / "c.txt") << "c";
    ASSERT_TRUE(folderlist::AddFolderToGroup(folderlist::kUngrouped, (root_ / "target").string()));
    plat::SetFileOperationUi(&face_);
  }
  void TearDown() override { plat::SetFileOperationUi(nullptr); }
  InvokeOutcome Move(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const auto& n : names) paths.push_back((root_ / n).string());
    Session s;
    EXPECT_EQ(s.Open(paths), 1);
    return s.InvokeAndCount(kFirstId + 5);  // the folder "target": a move
  }
  testsupport::ScriptedUiScope ui_;
  AnsweringFace face_;
};

// However it is cancelled (the failure box, the replace question, the
// progress), the pick ends as cancelled: status 3, no summary box.
TEST_F(PickTest, ACancelAnywhereEndsAsCancelled) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::deque<plat::ErrorAnswer> errors;
    std::deque<plat::ReplaceAnswer> replace;
    int steps;
  } cases[] = {
      {"the failure box", {"target/a.txt", "target/b.txt"}, {plat::ErrorAnswer::Cancel}, {}, -1},
      {"the failure box after a Skip",
       {"target/a.txt", "target/b.txt"},
       {plat::ErrorAnswer::Skip, plat::ErrorAnswer::Cancel},
       {},
       -1},
      {"the replace question", {"c.txt"}, {}, {plat::ReplaceAnswer::Cancel}, -1},
      {"the progress", {"c.txt", "a.txt"}, {}, {}, 0},
  };
  for (const auto& c : cases) {
    face_.errors = c.errors;
    face_.replace = c.replace;
    face_.steps = c.steps;
    const InvokeOutcome done = Move(c.names);
    EXPECT_TRUE(done.cancelled) << c.what;
    EXPECT_EQ(EndOf(done).status, kStatusCancelled) << c.what;
    EXPECT_EQ(EndOf(done).line, "cancelled") << c.what;
    EXPECT_EQ(FailureSummary(done), "") << c.what;
  }
  EXPECT_EQ(testsupport::ReadFile((root_ / "c.txt").string()), "c");
  EXPECT_EQ(testsupport::ReadFile((root_ / "a.txt").string()), "a");
}

// Skip All: the later failures come in no box but are counted, by cause;
// the end says how many were not moved and why.
TEST_F(PickTest, FailuresAreCountedByTheirCauseAndSummedUp) {
  face_.errors = {plat::ErrorAnswer::SkipAll};
  InvokeOutcome done = Move({"target/a.txt", "target/b.txt", "c.txt"});
  EXPECT_EQ(face_.shown, 1);
  EXPECT_EQ(face_.asked, 1);
  EXPECT_FALSE(done.cancelled);
  EXPECT_TRUE(done.moving);
  EXPECT_EQ(done.fileErrors, 3);
  ASSERT_EQ(done.causes.size(), 2u);
  EXPECT_EQ(done.causes[0].cause, "the source and the target are the same");
  EXPECT_EQ(done.causes[0].count, 2);
  EXPECT_EQ(done.causes[1].cause, "it is a folder");
  EXPECT_EQ(done.causes[1].count, 1);
  EXPECT_EQ(EndOf(done).status, kStatusFailed);
  EXPECT_EQ(EndOf(done).line, "the copy or move failed (3 errors)");
  EXPECT_EQ(FailureSummary(done),
            "3 files or folders were not moved:\n2: the source and the target are the same\n1: it is a folder");
  EXPECT_EQ(testsupport::ReadFile((root_ / "c.txt").string()), "c");

  // One failure, seen and skipped in its box: no second box about it.
  face_.shown = 0;
  done = Move({"target/a.txt"});
  EXPECT_EQ(face_.shown, 1);
  EXPECT_EQ(done.fileErrors, 1);
  EXPECT_EQ(EndOf(done).status, kStatusFailed);
  EXPECT_EQ(EndOf(done).line, "the copy or move failed (1 error)");
  EXPECT_EQ(FailureSummary(done), "");

  // Nothing failed: status 0, nothing said.
  done = Move({"a.txt"});
  EXPECT_EQ(done.fileErrors, 0);
  EXPECT_EQ(EndOf(done).status, 0);
  EXPECT_EQ(EndOf(done).line, "");
  EXPECT_EQ(FailureSummary(done), "");
}

// The summary stays a few lines long however many causes there were; a
// copy says "copied"; a command the handler failed ends with its result.
TEST(InvokeEnd, TheSummaryIsBoundedAndTheStatusFollowsTheOutcome) {
  InvokeOutcome many;
  many.fileErrors = 2000;
  many.causes = {{"Read-only file system", 2000}};
  EXPECT_EQ(FailureSummary(many), "2000 files or folders were not copied: Read-only file system.");
  many.causes.clear();
  for (int i = 0; i < 8; ++i) many.causes.push_back({"cause " + std::to_string(i), i == 0 ? 1993 : 1});
  EXPECT_EQ(FailureSummary(many),
            "2000 files or folders were not copied:\n1993: cause 0\n1: cause 1\n1: cause 2\n1: cause 3\n1: cause 4\n"
            "3: 3 other causes");
  InvokeOutcome failed;
  failed.hr = plat::com::E_INVALIDARG;
  EXPECT_EQ(EndOf(failed).status, kStatusFailed);
  EXPECT_EQ(EndOf(failed).line, "the command failed (0x80070057)");
  // A box of the handler's, of several lines, is one line on standard
  // error, its control characters written out.
  InvokeOutcome boxed;
  boxed.handlerErrors = {"Running configuration program failed with the following error message:\nno \x1b[2Jsuch", "x"};
  EXPECT_EQ(EndOf(boxed).status, kStatusFailed);
  EXPECT_EQ(EndOf(boxed).line,
            "the command failed: Running configuration program failed with the following error message: no "
            "\\x1b[2Jsuch");
}

// Opening a folder of the list (Shift and Ctrl held) that cannot be
// opened: the handler shows its box, or the desktop takes nothing, and
// answers S_OK all the same; the pick ends as failed, and the user is told
// once.
TEST_F(HostTest, AFolderThatCannotBeOpenedEndsThePickAsFailed) {
  testsupport::ScriptedUiScope ui;
  std::string error;
  ASSERT_TRUE(RegisterLibrary(VANTRO_LIBRARY, true, &error)) << error;
  const std::string tooLong = "/" + std::string(4903, 'x');  // past what a path may hold
  const std::string gone = (root_ / "gone").string();
  const std::string there = (root_ / "there").string();
  fs::create_directories(there);
  const plat::KeyStateSource before =
      plat::SetKeyStateSource([](int vk) { return vk == plat::VK_SHIFT || vk == plat::VK_CONTROL; });
  const struct {
    const char* what;
    std::string folder;
    bool desktopOpens;
    std::string line;     // on standard error
    std::string summary;  // the box the host shows at the end
  } cases[] = {
      {"a path too long for the system", tooLong, true,
       "the command failed: The folder \"" + tooLong + "\" cannot be opened: the path is too long", ""},
      {"a folder that is gone", gone, true, "the command failed: The folder \"" + gone + "\" does not exist.", ""},
      {"a folder the desktop does not open", there, false, "the desktop did not open " + there,
       "The desktop did not open the folder \"" + there + "\""},
      {"a folder the desktop opens", there, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plat::reg::DeleteKeyTree(Hive::CurrentUser, std::string(folderlist::kTreeKey) + "\\Folders");
    ASSERT_TRUE(folderlist::AddFolderToGroup(folderlist::kUngrouped, c.folder));
    ui.ui.openResult = c.desktopOpens;
    if (c.desktopOpens && c.folder != there) ui.ui.PushAnswer(plat::MsgResult::OK);
    Session s;
    ASSERT_EQ(s.Open({(root_ / "a.txt").string()}), 1);
    const InvokeOutcome done = s.InvokeAndCount(kFirstId + 5);
    EXPECT_EQ(done.hr, plat::com::S_OK);
    const InvokeEnd end = EndOf(done);
    EXPECT_EQ(end.status, c.line.empty() ? 0 : kStatusFailed);
    EXPECT_EQ(end.line.substr(0, c.line.size()), c.line);
    EXPECT_EQ(FailureSummary(done).substr(0, c.summary.size()), c.summary);
    EXPECT_EQ(FailureSummary(done).empty(), c.summary.empty());
  }
  EXPECT_EQ(ui.ui.Messages().size(), 2u);  // the handler's own boxes, nothing more
  plat::SetKeyStateSource(before);
}

TEST_F(HostTest, MissingNamesAreAllFoundInTheirOrderAndWrittenOut) {
  std::vector<std::string> paths;
  const std::vector<std::string> missing =
      SplitMissing({"gone", (root_ / "a.txt").string(), "two\nlines", (root_ / "a.txt/b").string()}, paths);
  EXPECT_EQ(missing, (std::vector<std::string>{"gone", "two\\x0alines", (root_ / "a.txt/b").string()}));
  EXPECT_EQ(paths, std::vector<std::string>{(root_ / "a.txt").string()});
  EXPECT_EQ(MissingHeading(1), "This file or folder cannot be found:");
  EXPECT_EQ(MissingHeading(2000), "These 2000 files or folders cannot be found:");
}

}  // namespace
