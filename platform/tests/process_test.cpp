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
    dir_ = fs::canonical(tmpl).string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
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
      "two words", "\"quoted\"", "'single'", "a;b", "$(touch " + dir_ + "/pwned)", "`id`",
      "line\nbreak", "", "*", "back\\slash", "-x", std::string(100000, 'y'),  // long, within the kernel's limit for one argument
  };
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
  EXPECT_FALSE(fs::exists(dir_ + "/pwned"));
}

TEST_F(Processes, AProgramThatCannotRunIsAFailure) {
  fs::path plain = dir_ + "/not-executable";
  std::ofstream(plain) << "#!/bin/sh\n";
  struct Row { std::string program; std::string workDir; } rows[] = {
      {dir_ + "/missing-program", ""},
      {"test_child", ""},  // not absolute
      {plain.string(), ""},
      {dir_, ""},  // a folder
      {TEST_CHILD, dir_ + "/missing-folder"},
  };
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
  EXPECT_GE(ui.pumps, 1);
  EXPECT_TRUE(PollProgram(h));

  ProcessHandle e = StartProgram(TEST_CHILD, {"exit", "3"});
  ASSERT_TRUE(e.valid());
  EXPECT_EQ(WaitForProgram(e, false), 3);
  EXPECT_EQ(e.exitCode, 3);
}

TEST_F(Processes, FindProgramLooksOnThePath) {
  EXPECT_EQ(FindProgram(TEST_CHILD), TEST_CHILD);
  EXPECT_EQ(FindProgram("surely-no-such-program-here"), "");
  EXPECT_EQ(FindProgram(""), "");
  const char* old = getenv("PATH");
  std::string saved = old ? old : "";
  const std::string childDir = fs::path(TEST_CHILD).parent_path().string();
  setenv("PATH", (":relative:" + childDir).c_str(), 1);
  const std::string name = fs::path(TEST_CHILD).filename().string();
  EXPECT_EQ(FindProgram(name), childDir + "/" + name);
  setenv("PATH", saved.c_str(), 1);
}

TEST_F(Processes, AChildGivenUpIsCollectedWhenItEnds) {
  const std::string sleep = FindProgram("sleep");
  ASSERT_FALSE(sleep.empty());
  ProcessHandle h = StartProgram(sleep, {"600"});
  ASSERT_TRUE(h.valid());
  const pid_t pid = h.pid;
  ReapInBackground(h);
  EXPECT_FALSE(h.valid());
  EXPECT_EQ(::kill(pid, 0), 0);  // it runs on
  ::kill(pid, SIGTERM);
  // Once collected, the number names no process, not even a zombie.
  bool gone = false;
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
  for (int i = 0; i < 1000 && got.size() < 2; ++i) {
    got = ReadDump(out);
    if (got.size() < 2) usleep(10000);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "x");
}
