/*
 * Exercises RunFileOperation, which copies or moves files, links and folders into an existing
 * target folder. SetUp installs TestFileOpUi and TearDown removes it along with any rename hook.
 * Each test therefore scripts replace and error answers in queues, then checks the questions asked
 * and the errors shown or skipped. A rename hook that fails with EXDEV forces the copy-then-delete
 * path used across file systems, and the io fault layer fails chosen reads or writes. Results are
 * judged by file contents, entries left in the folders and the exact error texts.
 */
#include "platform/FileOperation.h"
#include "platform/FileIoTesting.h"
#include "platform/FileOperationTesting.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Files.h"
#include "testsupport/LongName.h"
#include "testsupport/ReadOnly.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using plat::ReplaceAnswer;

namespace {

std::string Read(const fs::path& p) { return testsupport::ReadFile(p.string()); }
void Write(const fs::path& p, const std::string& text) { testsupport::WriteFile(p.string(), text); }

// Answers the replace question from a queue and records what was asked.
class TestFileOpUi : public plat::FileOperationUi {
public:
  // Records every target asked about. A question no test queued counts as a failure and is
  // answered Cancel, so the operation stops.
  ReplaceAnswer AskReplace(const std::string& target, const std::string&) override {
    asked.push_back(target);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected replace question for " << target;
      return ReplaceAnswer::Cancel;
    }
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  plat::ErrorAnswer ShowError(const std::string& text, const std::string&) override {
    errors.push_back(text);
    if (errorAnswers.empty()) return plat::ErrorAnswer::Skip;
    const plat::ErrorAnswer a = errorAnswers.front();
    errorAnswers.pop_front();
    return a;
  }
  void SkippedError(const std::string& text) override { skipped.push_back(text); }
  // Cancels on the Nth call when stepsBeforeCancel is N; for example 3 gives true, true, then
  // false. Starting at -1 the count only moves further below zero, so it never reaches 0.
  bool Step(const std::string&, uint64_t) override { return --stepsBeforeCancel != 0; }
  std::deque<ReplaceAnswer> answers;
  std::deque<plat::ErrorAnswer> errorAnswers;  // Skip when empty
  std::vector<std::string> asked, errors, skipped;
  int stepsBeforeCancel = -1;  // never
};

class FileOperationTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = dir_.path();
    src_ = root_ / "src";
    dst_ = root_ / "dst";
    fs::create_directories(src_);
    fs::create_directories(dst_);
    // Installed per test, so scripted answers never leak into the next test.
    plat::SetFileOperationUi(&ui_);
  }
  void TearDown() override {
    plat::SetFileOperationUi(nullptr);
    // An empty hook brings back the plain rename, so a forced EXDEV cannot reach later tests.
    plat::SetFileOperationRenameHook({});
  }
  plat::FileOperationOutcome Run(uint32_t op, std::vector<fs::path> sources, const fs::path& target) {
    std::vector<std::string> s;
    for (auto& p : sources) s.push_back(p.string());
    // Every run passes the same flag, so only op, sources and target vary.
    return plat::RunFileOperation(op, s, target.string(), plat::FOF_ALLOWUNDO);
  }
  testsupport::TempDir dir_{"fileop"};
  fs::path root_, src_, dst_;
  TestFileOpUi ui_;
};

TEST_F(FileOperationTest, CopyAndMoveFilesAndFolders) {
  Write(src_ / "a.txt", "A");
  Write(src_ / "tree/sub/b.txt", "B");
  auto r = Run(plat::FO_COPY, {src_ / "a.txt", src_ / "tree"}, dst_);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(Read(dst_ / "a.txt"), "A");
  EXPECT_EQ(Read(dst_ / "tree/sub/b.txt"), "B");
  EXPECT_TRUE(fs::exists(src_ / "a.txt"));

  // Removing the copy first means the move raises no replace question, which nothing here has
  // queued.
  fs::remove_all(dst_ / "tree");
  r = Run(plat::FO_MOVE, {src_ / "tree"}, dst_);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(Read(dst_ / "tree/sub/b.txt"), "B");
  EXPECT_FALSE(fs::exists(src_ / "tree"));
  EXPECT_TRUE(ui_.errors.empty());
}

// Any name the disk takes is copied and moved: files, links and folders
// with 255-byte names (two-byte characters too), copied, moved, moved
// across file systems and copied over an old copy, leave nothing else.
TEST_F(FileOperationTest, TheLongestNamesAreCopiedAndMoved) {
  const std::string names[] = {testsupport::LongName(255, ".txt"), testsupport::LongName(255, "", true)};
  for (const std::string& name : names) {
    for (const bool otherDisk : {false, true}) {
      fs::remove_all(dst_);
      fs::create_directories(dst_);
      Write(src_ / name, "file");
      // Swapping the first character keeps each name at its full length while making it distinct.
      fs::create_symlink("file", src_ / ("L" + name.substr(1)));
      Write(src_ / ("D" + name.substr(1)) / name, "inner");
      const std::vector<fs::path> all = {src_ / name, src_ / ("L" + name.substr(1)), src_ / ("D" + name.substr(1))};
      // Either the real rename, or a rename that always fails with EXDEV so the move copies and
      // then deletes.
      plat::SetFileOperationRenameHook([otherDisk](const char* from, const char* to) {
        return otherDisk ? (errno = EXDEV, -1) : ::rename(from, to);
      });
      ui_.errors.clear();
      EXPECT_TRUE(Run(plat::FO_COPY, all, dst_).ok) << name.size() << (ui_.errors.empty() ? "" : ui_.errors[0]);
      // The move then has to replace all three earlier copies, and one YesToAll answers for every
      // one of them.
      Write(src_ / name, "newer");
      ui_.answers = {ReplaceAnswer::YesToAll};
      EXPECT_TRUE(Run(plat::FO_MOVE, all, dst_).ok) << (ui_.errors.empty() ? "" : ui_.errors[0]);
      EXPECT_EQ(Read(dst_ / name), "newer");
      EXPECT_EQ(fs::read_symlink(dst_ / ("L" + name.substr(1))), "file");
      EXPECT_EQ(Read(dst_ / ("D" + name.substr(1)) / name), "inner");
      EXPECT_TRUE(fs::is_empty(src_)) << "moved";
      // Exactly the three moved names: any temporary left by replacing would make a fourth entry.
      EXPECT_EQ(std::distance(fs::directory_iterator(dst_), fs::directory_iterator()), 3) << "no work file left";
    }
  }
}

// Each answer to the replace question, with two files that both exist.
TEST_F(FileOperationTest, ReplaceAnswers) {
  struct Case {
    std::deque<ReplaceAnswer> answers;
    const char* a;  // what dst/a.txt holds afterwards
    const char* b;
    size_t asked;
    bool cancelled;
  } cases[] = {
      {{ReplaceAnswer::Yes, ReplaceAnswer::Yes}, "new a", "new b", 2, false},
      {{ReplaceAnswer::YesToAll}, "new a", "new b", 1, false},
      {{ReplaceAnswer::No, ReplaceAnswer::Yes}, "old a", "new b", 2, false},
      {{ReplaceAnswer::Cancel}, "old a", "old b", 1, true},
  };
  // Each case restores both sources and both targets. The Cancel case stops before b is asked
  // about, so b keeps its old text.
  for (auto& c : cases) {
    Write(src_ / "a.txt", "new a");
    Write(src_ / "b.txt", "new b");
    Write(dst_ / "a.txt", "old a");
    Write(dst_ / "b.txt", "old b");
    ui_.answers = c.answers;
    ui_.asked.clear();
    auto r = Run(plat::FO_COPY, {src_ / "a.txt", src_ / "b.txt"}, dst_);
    EXPECT_EQ(Read(dst_ / "a.txt"), c.a);
    EXPECT_EQ(Read(dst_ / "b.txt"), c.b);
    EXPECT_EQ(ui_.asked.size(), c.asked);
    EXPECT_EQ(r.cancelled, c.cancelled);
    // Every queued answer was used, so none was asked too few times.
    EXPECT_TRUE(ui_.answers.empty());
  }
  // No temporary files are left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dst_), fs::directory_iterator()), 2);
}

TEST_F(FileOperationTest, FolderIsNeverMovedIntoItself) {
  Write(src_ / "f/x.txt", "x");
  fs::create_directories(src_ / "f/inner");
  // A move into the folder itself and into its own subfolder are both refused with a single error
  // naming the source.
  for (auto target : {src_ / "f", src_ / "f/inner"}) {
    ui_.errors.clear();
    auto r = Run(plat::FO_MOVE, {src_ / "f"}, target);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_NE(ui_.errors[0].find((src_ / "f").string()), std::string::npos) << ui_.errors[0];
  }
  // The same holds for a copy, which must also not start a partial copy inside the subfolder.
  auto r = Run(plat::FO_COPY, {src_ / "f"}, src_ / "f/inner");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Read(src_ / "f/x.txt"), "x");
  EXPECT_FALSE(fs::exists(src_ / "f/inner/f"));
}

TEST_F(FileOperationTest, MoveAcrossFileSystemsCopiesThenDeletes) {
  Write(src_ / "tree/a.txt", "A");
  Write(src_ / "tree/deep/b.txt", "B");
  fs::create_symlink("a.txt", src_ / "tree/link");
  int calls = 0;
  // Every rename fails with EXDEV; calls above zero show that a rename was still tried first.
  plat::SetFileOperationRenameHook([&](const char*, const char*) {
    ++calls;
    errno = EXDEV;
    return -1;
  });
  auto r = Run(plat::FO_MOVE, {src_ / "tree"}, dst_);
  EXPECT_TRUE(r.ok);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(Read(dst_ / "tree/a.txt"), "A");
  EXPECT_EQ(Read(dst_ / "tree/deep/b.txt"), "B");
  EXPECT_TRUE(fs::is_symlink(dst_ / "tree/link"));
  EXPECT_FALSE(fs::exists(src_ / "tree"));
}

TEST_F(FileOperationTest, IncompleteCrossDeviceMoveKeepsTheSource) {
  Write(src_ / "tree/a.txt", "A");
  Write(src_ / "tree/b.txt", "new b");
  Write(dst_ / "tree/b.txt", "old b");
  plat::SetFileOperationRenameHook([](const char*, const char*) {
    errno = EXDEV;
    return -1;
  });
  // The first Yes accepts merging into the existing dst/tree folder; No keeps the old b.txt.
  ui_.answers = {ReplaceAnswer::Yes, ReplaceAnswer::No};  // merge the folder, keep the old b
  auto r = Run(plat::FO_MOVE, {src_ / "tree"}, dst_);
  // Not everything moved, so the result fails and the source folder stays with b.txt in it.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Read(dst_ / "tree/a.txt"), "A");
  EXPECT_EQ(Read(dst_ / "tree/b.txt"), "old b");
  EXPECT_EQ(Read(src_ / "tree/b.txt"), "new b");  // not moved, so not deleted
  EXPECT_FALSE(fs::exists(src_ / "tree/a.txt"));
}

TEST_F(FileOperationTest, LinksAreCopiedAsLinks) {
  Write(root_ / "outside/secret.txt", "s");
  // A folder link pointing outside the sources; a copy that followed it would duplicate the
  // outside file.
  fs::create_directory_symlink(root_ / "outside", src_ / "dirlink");
  fs::create_symlink("missing-target", src_ / "dangling");
  auto r = Run(plat::FO_COPY, {src_ / "dirlink", src_ / "dangling"}, dst_);
  EXPECT_TRUE(r.ok);
  ASSERT_TRUE(fs::is_symlink(dst_ / "dirlink"));
  EXPECT_EQ(fs::read_symlink(dst_ / "dirlink"), root_ / "outside");
  EXPECT_EQ(fs::read_symlink(dst_ / "dangling"), "missing-target");
}

TEST_F(FileOperationTest, TargetMustBeAnExistingAbsoluteFolder) {
  Write(src_ / "a.txt", "A");
  Write(root_ / "file", "f");
  for (std::string target :
       {(root_ / "missing").string(), std::string("dst"), std::string(), (root_ / "file").string()}) {
    ui_.errors.clear();
    auto r = plat::RunFileOperation(plat::FO_MOVE, {(src_ / "a.txt").string()}, target);
    EXPECT_FALSE(r.ok) << target;
    EXPECT_EQ(ui_.errors.size(), 1u) << target;
  }
  EXPECT_TRUE(fs::exists(src_ / "a.txt"));
  // The refused target is not created along the way.
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(FileOperationTest, OneErrorPerFailureNamingTheFile) {
  Write(src_ / "a.txt", "A");
  // Missing sources each get one error, and with the default Skip the present file between them is
  // still copied.
  auto r = Run(plat::FO_COPY, {src_ / "gone.txt", src_ / "a.txt", src_ / "gone2.txt"}, dst_);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(ui_.errors.size(), 2u);
  EXPECT_NE(ui_.errors[0].find("gone.txt"), std::string::npos);
  EXPECT_NE(ui_.errors[1].find("gone2.txt"), std::string::npos);
  EXPECT_EQ(Read(dst_ / "a.txt"), "A");
}

// A copy over a file checks every write and its flush before it takes the
// old file's name: a failure at any of them (once, or from there on as on
// a full disk) keeps the old file, leaves no temporary and is said once,
// naming the file.
TEST_F(FileOperationTest, AFailedCopyOverAFileKeepsTheOldFile) {
  namespace fault = plat::io::fault;
  const std::string data(3 << 20, 'n');  // three blocks of the copy
  Write(src_ / "a.txt", data);
  int64_t calls = 0;
  {
    Write(dst_ / "a.txt", "old a");
    ui_.answers = {ReplaceAnswer::Yes};
    fault::ScopedFaults faults;
    // A fault at call INT64_MAX is never reached, so this run only counts the write calls.
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    ASSERT_TRUE(Run(plat::FO_COPY, {src_ / "a.txt"}, dst_).ok);
    calls = fault::CallCount(fault::Op::Write);
  }
  ASSERT_EQ(Read(dst_ / "a.txt"), data);
  ASSERT_EQ(calls, 4);  // three writes and the flush
  // Fails each write position from 1 to 4, either just once or from then on.
  for (const bool persistent : {false, true}) {
    for (int64_t n = 1; n <= calls; ++n) {
      const std::string what = std::to_string(n) + (persistent ? " on" : " once");
      Write(dst_ / "a.txt", "old a");
      ui_.answers = {ReplaceAnswer::Yes};
      ui_.errors.clear();
      plat::FileOperationOutcome r;
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
        r = Run(plat::FO_COPY, {src_ / "a.txt"}, dst_);
      }
      EXPECT_FALSE(r.ok) << what;
      EXPECT_EQ(Read(dst_ / "a.txt"), "old a") << what;
      // Only the old file remains: the temporary was removed after the failure.
      EXPECT_EQ(std::distance(fs::directory_iterator(dst_), fs::directory_iterator()), 1) << what;
      ASSERT_EQ(ui_.errors.size(), 1u) << what;
      // One message names the source, the target folder and the system text for ENOSPC.
      EXPECT_EQ(ui_.errors[0], "Cannot copy \"" + (src_ / "a.txt").string() + "\" to \"" + dst_.string() +
                                   "\": No space left on device.")
          << what;
    }
  }
}

// A failure at the target names what was to go there and where to, the
// folder: the target itself was never made, and naming it as the thing
// that cannot be copied sends the user looking for a file that is not
// there. A failure at the source names the source alone.
TEST_F(FileOperationTest, AFailureAtTheTargetNamesTheSourceAndWhereItWasGoing) {
  Write(src_ / "f.txt", "f");
  fs::create_symlink("f.txt", src_ / "link");
  Write(src_ / "dir/inner.txt", "i");
  // Makes dst unwritable; an empty Error() means that setup worked.
  testsupport::ReadOnlyPath ro(dst_.string());
  ASSERT_EQ(ro.Error(), "");
  for (const bool otherDisk : {false, true}) {
    plat::SetFileOperationRenameHook(
        [otherDisk](const char* from, const char* to) { return otherDisk ? (errno = EXDEV, -1) : ::rename(from, to); });
    for (const uint32_t op : {plat::FO_COPY, plat::FO_MOVE}) {
      for (const char* name : {"f.txt", "link", "dir"}) {
        ui_.errors.clear();
        EXPECT_FALSE(Run(op, {src_ / name}, dst_).ok);
        ASSERT_EQ(ui_.errors.size(), 1u) << name;
        const std::string cause = plat::FileOperationErrorCause(ui_.errors[0]);
        // Either cause is accepted, depending on how the folder was made unwritable.
        EXPECT_TRUE(cause == "Read-only file system" || cause == "Permission denied") << ui_.errors[0];
        EXPECT_EQ(ui_.errors[0], std::string(op == plat::FO_MOVE ? "Cannot move \"" : "Cannot copy \"") +
                                     (src_ / name).string() + "\" to \"" + dst_.string() + "\": " + cause + ".");
        // symlink_status checks the link itself, so a kept link with a missing target still
        // counts.
        EXPECT_TRUE(fs::exists(fs::symlink_status(src_ / name))) << "kept";
      }
    }
  }
  ui_.errors.clear();
  Run(plat::FO_COPY, {src_ / "gone.txt"}, dst_);
  ASSERT_EQ(ui_.errors.size(), 1u);
  // A source that does not exist is named without any "to" part.
  EXPECT_EQ(ui_.errors[0], "Cannot copy \"" + (src_ / "gone.txt").string() + "\": No such file or directory.");
  // A source that cannot be read is the source's failure.
  ui_.errors.clear();
  {
    namespace fault = plat::io::fault;
    fault::ScopedFaults faults;
    // The first read fails with EIO, and no partial copy may be left in root_.
    fault::FailNthCall(1, EIO, false, fault::Op::Read);
    Run(plat::FO_COPY, {src_ / "f.txt"}, root_);
  }
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_EQ(ui_.errors[0], "Cannot copy \"" + (src_ / "f.txt").string() + "\": Input/output error.");
  EXPECT_FALSE(fs::exists(root_ / "f.txt"));
}

// Each failure's box says how to go on: Skip goes on to the next name,
// Skip All goes on without further boxes (the failures still count), and
// Cancel stops the operation there.
TEST_F(FileOperationTest, ErrorBoxSkipsSkipsAllOrCancels) {
  struct Case {
    plat::ErrorAnswer first;
    size_t shown, skipped;
    bool cancelled;
    int copied;
  } cases[] = {
      {plat::ErrorAnswer::Skip, 3, 0, false, 3},
      {plat::ErrorAnswer::SkipAll, 1, 2, false, 3},
      {plat::ErrorAnswer::Cancel, 1, 0, true, 0},
  };
  std::vector<fs::path> sources;
  // The names starting with g are never created, so missing and present sources alternate.
  for (const char* n : {"gone1", "a", "gone2", "b", "gone3", "c"}) {
    if (n[0] != 'g') Write(src_ / n, n);
    sources.push_back(src_ / n);
  }
  for (const Case& c : cases) {
    fs::remove_all(dst_);
    fs::create_directories(dst_);
    ui_.errors.clear();
    ui_.skipped.clear();
    ui_.errorAnswers = {c.first};
    const auto r = Run(plat::FO_COPY, sources, dst_);
    const int k = int(c.first);
    EXPECT_FALSE(r.ok) << k;
    EXPECT_EQ(r.cancelled, c.cancelled) << k;
    // Cancel stops at the first failure, so one error is counted; Skip and SkipAll count all
    // three.
    EXPECT_EQ(r.errors, c.cancelled ? 1 : 3) << k;
    EXPECT_EQ(ui_.errors.size(), c.shown) << k;
    // With SkipAll only the first failure shows a box; the later two go to SkippedError.
    EXPECT_EQ(ui_.skipped.size(), c.skipped) << k;
    int copied = 0;
    for (const char* n : {"a", "b", "c"}) copied += fs::exists(dst_ / n);
    EXPECT_EQ(copied, c.copied) << k;
  }
}

TEST_F(FileOperationTest, CancelInProgressStops) {
  for (int i = 0; i < 5; ++i) Write(src_ / ("f" + std::to_string(i)), "x");
  // The third step cancels, by which time two of the five files have moved.
  ui_.stepsBeforeCancel = 3;
  std::vector<fs::path> all;
  for (int i = 0; i < 5; ++i) all.push_back(src_ / ("f" + std::to_string(i)));
  auto r = Run(plat::FO_MOVE, all, dst_);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.ok);
  int moved = 0;
  for (int i = 0; i < 5; ++i) {
    bool there = fs::exists(dst_ / ("f" + std::to_string(i)));
    EXPECT_NE(there, fs::exists(src_ / ("f" + std::to_string(i))));  // each file is in exactly one place
    moved += there;
  }
  EXPECT_EQ(moved, 2);
}

TEST_F(FileOperationTest, CancelInsideALargeFileLeavesNothingHalfDone) {
  const std::string big(3 << 20, 'b');
  for (uint32_t op : {plat::FO_COPY, plat::FO_MOVE}) {
    fs::remove_all(dst_);
    fs::create_directories(dst_);
    Write(src_ / "big", big);
    // Across file systems a move copies too.
    plat::SetFileOperationRenameHook([](const char*, const char*) { return errno = EXDEV, -1; });
    ui_.stepsBeforeCancel = 2;  // the file's own step, then inside its copy
    auto r = Run(op, {src_ / "big"}, dst_);
    EXPECT_TRUE(r.cancelled) << op;
    EXPECT_FALSE(r.ok) << op;
    EXPECT_TRUE(ui_.errors.empty()) << op;
    // Both a copy and a move that copies must remove their unfinished output.
    EXPECT_TRUE(fs::is_empty(dst_)) << op;  // no partial file, no temporary
    EXPECT_EQ(fs::file_size(src_ / "big"), big.size()) << op;
  }
}

// A move onto its own folder is refused with the same message as a copy:
// doing nothing silently looks like a move that worked.
TEST_F(FileOperationTest, CopyingOrMovingOntoItselfIsRefusedAndSaysSo) {
  // The sources already live in dst, so moving or copying them into dst points each at itself.
  Write(dst_ / "a.txt", "A");
  fs::create_directories(dst_ / "sub");
  for (uint32_t op : {plat::FO_MOVE, plat::FO_COPY}) {
    for (const char* name : {"a.txt", "sub"}) {
      ui_.errors.clear();
      const auto r = Run(op, {dst_ / name}, dst_);
      EXPECT_FALSE(r.ok) << op << name;
      ASSERT_EQ(ui_.errors.size(), 1u) << op << name;
      EXPECT_NE(ui_.errors[0].find("the source and the target are the same"), std::string::npos) << ui_.errors[0];
      EXPECT_NE(ui_.errors[0].find(op == plat::FO_MOVE ? "Cannot move" : "Cannot copy"), std::string::npos);
    }
  }
  EXPECT_EQ(Read(dst_ / "a.txt"), "A");
  EXPECT_TRUE(fs::is_directory(dst_ / "sub"));
}

TEST_F(FileOperationTest, DefaultFaceAsksThroughTheUiServices) {
  // With no file-operation UI set, the default face must ask through the UiServices, scripted here
  // by the scope.
  plat::SetFileOperationUi(nullptr);
  testsupport::ScriptedUiScope scope;
  plat::ScriptedUi& ui = scope.ui;
  Write(src_ / "a.txt", "new");
  Write(dst_ / "a.txt", "old");
  // No answers the replace question for a.txt, and OK answers the error box for the missing file.
  ui.PushAnswer(plat::MsgResult::No);
  ui.PushAnswer(plat::MsgResult::OK);
  Run(plat::FO_COPY, {src_ / "a.txt", src_ / "missing"}, dst_);
  EXPECT_EQ(Read(dst_ / "a.txt"), "old");
  ASSERT_EQ(ui.Messages().size(), 2u);
  // The second message is the error box, shown with the critical icon.
  EXPECT_EQ(ui.Transcript()[1].icon, plat::MsgIcon::Critical);
  // Its error box: OK goes on, Cancel stops.
  ui.PushAnswer(plat::MsgResult::Cancel);
  const auto r = Run(plat::FO_COPY, {src_ / "missing", src_ / "a.txt"}, dst_);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(ui.Transcript().back().buttons, plat::MsgButtons::OKCancel);
}

// Failures are counted by their cause, read back from the text without
// the names, which may hold anything (quotes, "\": ", a full stop).
TEST_F(FileOperationTest, TheCauseOfAFailureIsReadWithoutItsNames) {
  Write(src_ / "a.txt", "A");
  fs::create_directories(dst_ / "dir.txt");
  Write(src_ / "dir.txt", "file");
  ui_.answers = {ReplaceAnswer::Yes};
  // The odd source name holds a quote, a colon and a full stop; copying dir.txt onto the existing
  // folder with Yes fails because the target is a folder.
  Run(plat::FO_COPY, {src_ / "we\": ird.", src_ / "dir.txt"}, dst_);
  // The target folder does not exist and its name contains the same separators.
  Run(plat::FO_MOVE, {src_ / "a.txt"}, root_ / "gone\": there");
  // Moving dst/dir.txt onto its own folder gives the same-path cause.
  Run(plat::FO_MOVE, {dst_ / "dir.txt"}, dst_);
  const std::vector<std::string> causes = {"No such file or directory", "it is a folder", "the folder does not exist",
                                           "the source and the target are the same"};
  ASSERT_EQ(ui_.errors.size(), causes.size());
  for (size_t i = 0; i < causes.size(); ++i)
    EXPECT_EQ(plat::FileOperationErrorCause(ui_.errors[i]), causes[i]) << ui_.errors[i];
  // A text with no cause after the names is its own cause.
  EXPECT_EQ(plat::FileOperationErrorCause("Cannot copy \"/\"."), "Cannot copy \"/\"");
  // An empty text gives an empty cause.
  EXPECT_EQ(plat::FileOperationErrorCause(""), "");
}

}  // namespace
