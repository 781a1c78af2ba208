#include "storage/SaveMark.h"
#include "storage/SaveMarkTesting.h"

#include "platform/FileIo.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qiv;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs work in a child process: its exit status, or -1 when it did not end
// within ten seconds (it was waiting for something) and was killed.
int InChild(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work());
  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// The mark is opened through the file helper: where NAME.SAVING is a FIFO
// (or another file that is not regular), making the mark fails at once
// with a reason, and never waits for the FIFO's other end.
TEST(SaveMark, AMarkThatIsNoRegularFileIsRefusedAtOnce) {
  testsupport::TempDir dir{"savemark"};
  const std::string mark = SaveMarkPath(dir.path(), "BOOKS");
  ASSERT_EQ(::mkfifo(mark.c_str(), 0600), 0);
  EXPECT_EQ(InChild([&] {
              SaveMark m(dir.path(), "BOOKS", MarkedChange::Sort);
              return !m.Made() && m.Error() != 0 ? 0 : 1;
            }),
            0);
  EXPECT_FALSE(plat::io::IsFile(mark));
  ::unlink(mark.c_str());
  {
    SaveMark m(dir.path(), "BOOKS", MarkedChange::Sort);
    EXPECT_TRUE(m.Made());
    EXPECT_EQ(Slurp(mark), "sort");
  }
  EXPECT_FALSE(plat::io::Exists(mark));
}

std::vector<std::string> gReached;
void Record(const char* point) { gReached.emplace_back(point); }

// A kill point calls the hook a test tool set, and nothing else: the
// program reads no test variable from its environment.
TEST(SaveMark, AKillPointCallsOnlyTheHookATestToolSet) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("QIV_TEST_KILL_AT", "save:entry", 1);
    KillPoint("save:entry");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the point read the environment: " << status;

  SetKillPointHook(&Record);
  KillPoint("sort:index");
  SetKillPointHook(nullptr);
  KillPoint("sort:links");
  EXPECT_EQ(gReached, std::vector<std::string>{"sort:index"});
}

}  // namespace
