#include "storage/SaveMark.h"
#include "storage/SaveMarkTesting.h"

#include "platform/FileIo.h"
#include "platform/FileIoTesting.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qiv;
namespace fault = plat::io::fault;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The mark is made, read and removed through the file helper, so a test
// can fail each of its calls: a word that cannot be written leaves an
// empty mark (read as a save's), a removal that fails leaves the mark for
// the next open.
TEST(SaveMark, ItsWritesGoThroughTheFileHelper) {
  testsupport::TempDir dir{"savemark"};
  const std::string mark = SaveMarkPath(dir.path(), "BOOKS");
  fault::ScopedFaults faults;
  {
    SaveMark m(dir.path(), "BOOKS", MarkedChange::Sort);
    ASSERT_TRUE(m.Made());
    EXPECT_EQ(Slurp(mark), "sort");
    fault::FailNthCall(1, EIO, true, fault::Op::Write);
  }
  EXPECT_TRUE(plat::io::IsFile(mark)) << "the failed removal took the mark";
  fault::ClearFaults();
  ASSERT_TRUE(plat::io::RemoveFile(mark));
  fault::FailNthCall(1, ENOSPC, false, fault::Op::Write);
  SaveMark m(dir.path(), "BOOKS", MarkedChange::Sort);
  EXPECT_TRUE(m.Made());
  EXPECT_EQ(Slurp(mark), "") << "the word was written past a failed write";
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
