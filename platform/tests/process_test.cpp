/*
 * Tests the process helpers against the test child program in a fresh temporary folder. Started
 * children must receive each argument unchanged, with nothing run by a shell, and must run in the
 * given folder. A missing, relative, non-executable or folder program, or a missing working
 * folder, gives an invalid handle and an error text. Further tests cover waits that pump UI
 * events, PATH search, collecting a child given up, detached starts, capturing output with a size
 * cap, and the executable-file check.
 */
#include "platform/Process.h"
#include "platform/ScriptedUi.h"

#include "testsupport/TempDir.h"

#include <filesystem>
#include <fstream>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace plat;
namespace fs = std::filesystem;

namespace {

class Processes : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = testsupport::TempRoot() + "/platform-proc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // The canonical path resolves links, so dir_ can be compared with the working folder the child
    // reports.
    dir_ = fs::canonical(tmpl).string();
  }
  void TearDown() override {
    // The error_code overload keeps teardown from throwing if removal fails.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Splits the dump on NUL terminators. Trailing text with no NUL after it is dropped, so a partly
  // written dump gives fewer parts.
  std::vector<std::string> ReadDump(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < all.size()) {
      size_t nul = all.find('\0', pos);
      if (nul == std::string::npos) break;
      parts.push_back(all.substr(pos, nul - pos));
      pos = nul + 1;
    }
    return parts;
  }
  std::string dir_;
};

}  // namespace

TEST_F(Processes, TheChildReceivesAwkwardArgumentsUnchangedInItsFolder) {
  const std::string out = dir_ + "/dump";
  const std::vector<std::string> awkward = {
      "two words", "\"quoted\"", "'single'",    "a;b", "$(touch " + dir_ + "/pwned)", "`id`", "line\nbreak",
      "",          "*",          "back\\slash", "-x",  std::string(100000, 'y'),  // long, within the kernel's limit for one argument
  };
  // The child is run in dump mode with the output file first. Per the checks below, it writes its
  // working folder and then each remaining argument, each ending in a NUL.
  std::vector<std::string> args = {"dump", out};
  args.insert(args.end(), awkward.begin(), awkward.end());
  fs::create_directory(dir_ + "/work dir");
  std::string error;
  ProcessHandle h = StartProgram(TEST_CHILD, args, dir_ + "/work dir", &error);
  ASSERT_TRUE(h.valid()) << error;
  EXPECT_EQ(WaitForProgram(h, false), 0);
  auto got = ReadDump(out);
  ASSERT_EQ(got.size(), awkward.size() + 1);
  EXPECT_EQ(got[0], dir_ + "/work dir");
  for (size_t i = 0; i < awkward.size(); ++i) EXPECT_EQ(got[i + 1], awkward[i]) << i;
  // The $(touch ...) argument arrived as plain text, and nothing ever ran it.
  EXPECT_FALSE(fs::exists(dir_ + "/pwned"));
}

TEST_F(Processes, AProgramThatCannotRunIsAFailure) {
  fs::path plain = dir_ + "/not-executable";
  std::ofstream(plain) << "#!/bin/sh\n";
  struct Row {
    std::string program;
    std::string workDir;
  } rows[] = {
      {dir_ + "/missing-program", ""},
      {"test_child", ""},  // not absolute
      {plain.string(), ""},
      {dir_, ""},  // a folder
      {TEST_CHILD, dir_ + "/missing-folder"},
  };
  // Every row must fail in the same way: an invalid handle, a non-empty error, a wait that returns
  // -1 and a poll that returns false.
  for (const auto& r : rows) {
    std::string error;
    ProcessHandle h = StartProgram(r.program, {"exit", "0"}, r.workDir, &error);
    EXPECT_FALSE(h.valid()) << r.program;
    EXPECT_FALSE(error.empty()) << r.program;
    EXPECT_EQ(WaitForProgram(h), -1);
    EXPECT_FALSE(PollProgram(h));
  }
}

TEST_F(Processes, WaitingPumpsEventsAndReportsTheExitStatus) {
  ScriptedUi ui;
  UiGuard guard(ui);
  const std::string flag = dir_ + "/go";
  // The child ends only once the wait has pumped events at least once.
  ui.onPump = [&] { std::ofstream(flag) << "x"; };
  ProcessHandle h = StartProgram(TEST_CHILD, {"await", flag});
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(WaitForProgram(h), 0);
  // The flag is written only from onPump, so a wait that did not pump events would never return.
  EXPECT_GE(ui.pumps, 1);
  EXPECT_TRUE(PollProgram(h));

  ProcessHandle e = StartProgram(TEST_CHILD, {"exit", "3"});
  ASSERT_TRUE(e.valid());
  // The exit status is both returned and stored in the handle's exitCode.
  EXPECT_EQ(WaitForProgram(e, false), 3);
  EXPECT_EQ(e.exitCode, 3);
}

TEST_F(Processes, FindProgramLooksOnThePath) {
  // An absolute path is returned as it is, and an unknown or empty name gives "".
  EXPECT_EQ(FindProgram(TEST_CHILD), TEST_CHILD);
  EXPECT_EQ(FindProgram("surely-no-such-program-here"), "");
  EXPECT_EQ(FindProgram(""), "");
  const char* old = getenv("PATH");
  std::string saved = old ? old : "";
  const std::string childDir = fs::path(TEST_CHILD).parent_path().string();
  // The PATH has an empty entry and a relative one before the real folder. The expected result is
  // the absolute path in childDir.
  setenv("PATH", (":relative:" + childDir).c_str(), 1);
  const std::string name = fs::path(TEST_CHILD).filename().string();
  EXPECT_EQ(FindProgram(name), childDir + "/" + name);
  setenv("PATH", saved.c_str(), 1);
}

TEST_F(Processes, AChildGivenUpIsCollectedWhenItEnds) {
  const std::string sleep = FindProgram("sleep");
  ASSERT_FALSE(sleep.empty());
  // sleep 600 is still running while the handle is given up.
  ProcessHandle h = StartProgram(sleep, {"600"});
  ASSERT_TRUE(h.valid());
  const pid_t pid = h.pid;
  ReapInBackground(h);
  // After ReapInBackground the handle is invalid, yet the process runs on.
  EXPECT_FALSE(h.valid());
  EXPECT_EQ(::kill(pid, 0), 0);  // it runs on
  ::kill(pid, SIGTERM);
  // Once collected, the number names no process, not even a zombie.
  bool gone = false;
  // Polls for up to 1000 × 10 ms, or 10 s, until kill reports ESRCH.
  for (int i = 0; i < 1000 && !gone; ++i) {
    gone = ::kill(pid, 0) != 0 && errno == ESRCH;
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
}

TEST_F(Processes, ADetachedChildIsStarted) {
  const std::string out = dir_ + "/dump";
  ASSERT_TRUE(StartDetached(TEST_CHILD, {"dump", out, "x"}));
  EXPECT_FALSE(StartDetached(dir_ + "/missing", {}));
  // Nobody waits for a detached child: see its work done before the folder goes.
  std::vector<std::string> got;
  // Polls for up to 10 s until both the folder and "x" are in the dump.
  for (int i = 0; i < 1000 && got.size() < 2; ++i) {
    got = ReadDump(out);
    if (got.size() < 2) usleep(10000);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "x");
}

TEST_F(Processes, RunAndCaptureGivesTheOutputOfAProgramThatEndedWell) {
  // Standard input and error are /dev/null: the program neither waits on
  // ours nor writes into it.
  const auto fds = RunAndCapture("/bin/sh", {"-c", "readlink /proc/$$/fd/0 /proc/$$/fd/2; echo oops >&2"});
  ASSERT_TRUE(fds.has_value());
  EXPECT_EQ(*fds, "/dev/null\n/dev/null\n");

  // More than a pipe holds is read to the end; only the first maxOutput
  // bytes are kept, and the program still ends well.
  const auto all = RunAndCapture("/bin/sh", {"-c", "head -c 200000 /dev/zero"});
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->size(), 200000u);
  const auto capped = RunAndCapture("/bin/sh", {"-c", "head -c 200000 /dev/zero; echo done >" + dir_ + "/end"}, 65536);
  ASSERT_TRUE(capped.has_value());
  EXPECT_EQ(capped->size(), 65536u);
  // The end file shows the program went on past its output and finished even though the capture
  // was capped.
  EXPECT_TRUE(fs::exists(dir_ + "/end"));

  struct Case {
    std::string program;
    std::vector<std::string> args;
    const char* what;
  };
  // Each case must give no output at all: an error exit, death by a signal, a missing program, a
  // relative name, or a folder, even when some output was written first.
  for (const Case& c : std::vector<Case>{
           {"/bin/sh", {"-c", "echo partial; exit 2"}, "an error exit"},
           {"/bin/sh", {"-c", "kill -9 $$"}, "killed"},
           {dir_ + "/missing", {}, "a missing program"},
           {"sh", {"-c", "echo x"}, "a relative name"},
           {dir_, {}, "a folder"},
       })
    EXPECT_FALSE(RunAndCapture(c.program, c.args).has_value()) << c.what;
}

TEST_F(Processes, AnExecutableFileIsARegularFileThatMayRun) {
  const std::string tool = dir_ + "/tool", text = dir_ + "/text.txt", link = dir_ + "/link";
  std::ofstream(tool) << "#!/bin/sh\n";
  std::ofstream(text) << "text";
  fs::permissions(tool, fs::perms::owner_all);
  fs::permissions(text, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(tool, link);
  // dir_ is given execute bits, so it fails only because it is not a regular file.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  struct Case {
    std::string path;
    bool executable;
  };
  for (const Case& c : std::vector<Case>{
           {tool, true}, {link, true}, {text, false}, {dir_, false}, {dir_ + "/missing", false}, {"", false}})
    EXPECT_EQ(IsExecutableFile(c.path), c.executable) << c.path;
}
