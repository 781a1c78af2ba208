#include "testsupport/Env.h"
#include "testsupport/Files.h"
#include "testsupport/FuzzScratch.h"
#include "testsupport/Isolation.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

bool Inside(const std::string& path, const std::string& root) {
  return !root.empty() && path.compare(0, root.size() + 1, root + "/") == 0;
}

TEST(Isolation, EveryMovedVariablePointsIntoTheScratchFolder) {
  const std::string root = ScratchRoot();
  ASSERT_FALSE(root.empty());
  for (const std::string& name : IsolatedVariables()) {
    const char* v = std::getenv(name.c_str());
    ASSERT_NE(v, nullptr) << name;
    EXPECT_TRUE(Inside(v, root)) << name << "=" << v;
  }
  struct stat st {};
  ASSERT_EQ(::stat(std::getenv("XDG_RUNTIME_DIR"), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(Inside(TempRoot(), root));
}

// What a test sets is put back before the next test of the program. ctest
// runs every test in a process of its own, so the pair that shows it (one
// test sets and unsets variables, the next expects the scratch values) runs
// together in a probe program.
TEST(Isolation, ValuesATestSetsArePutBackForTheNextTest) {
  TempDir dir("probe");
  const std::string log = dir / "probe.log";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl(ISOLATION_PROBE_EXE, ISOLATION_PROBE_EXE,
            "--gtest_filter=Probe.SetsItsOwnValues:Probe.SeesTheScratchValuesAgain", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string said = ReadFile(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_NE(said.find("[  PASSED  ] 2 tests."), std::string::npos) << said;
}

// A catalog's paths hold at most 65 characters: a long $TMPDIR must not
// push a test's files past that. Tests compare paths as text with what the
// programs show, which is in its plain form: however $TMPDIR is spelt, a
// test's folders are named without "//", "/./" or a trailing "/".
TEST(TempDirs, AScratchFolderIsMadeUnderAShortFolderWhateverTmpdirIs) {
  const std::string longer = "/tmp/" + std::string(120, 'd');
  const struct {
    std::string tmpdir, root, base;
  } cases[] = {
      {longer, longer, "/tmp"},
      {"/var/tmp", "/var/tmp", "/var/tmp"},
      {"/tmp/WWWWWWWWWWW", "/tmp/WWWWWWWWWWW", "/tmp/WWWWWWWWWWW"},  // the longest kept
      {"/tmp/WWWWWWWWWWWW", "/tmp/WWWWWWWWWWWW", "/tmp"},
      {"/var/tmp/", "/var/tmp", "/var/tmp"},
      {"/var//tmp///", "/var/tmp", "/var/tmp"},
      {"/var/./tmp/../tmp", "/var/tmp", "/var/tmp"},
      {"/", "/tmp", "/tmp"},
      {"relative", "/tmp", "/tmp"},
  };
  for (const auto& c : cases) {
    ScopedEnv tmp("TMPDIR", c.tmpdir.c_str());
    EXPECT_EQ(TempRoot(), c.root) << c.tmpdir;
    EXPECT_EQ(ScratchBase(), c.base) << c.tmpdir;
  }
  const std::string spelt = TempRoot() + "//./";
  ScopedEnv tmp("TMPDIR", spelt.c_str());
  TempDir dir("plain");
  EXPECT_EQ(dir.path().find("//"), std::string::npos) << dir.path();
  EXPECT_EQ(dir.path().find("/./"), std::string::npos) << dir.path();
}

TEST(TempDirs, AreRemovedWithReadOnlyContents) {
  std::string kept;
  {
    TempDir dir("ro");
    kept = dir.path();
    EXPECT_TRUE(Inside(kept, TempRoot()));
    WriteFile(dir / "a/b/c.txt", "abc");
    EXPECT_EQ(ReadFile(dir / "a/b/c.txt"), "abc");
    ::chmod((dir / "a/b").c_str(), 0500);
    ::chmod((dir / "a").c_str(), 0);
  }
  EXPECT_FALSE(Exists(kept));
}

TEST(ScopedEnvs, PutBackWhatWasThere) {
  ::setenv("TS_PROBE", "old", 1);
  {
    ScopedEnv e("TS_PROBE", nullptr);
    EXPECT_EQ(std::getenv("TS_PROBE"), nullptr);
    ScopedEnv f("TS_PROBE", std::string("new"));
    EXPECT_STREQ(std::getenv("TS_PROBE"), "new");
  }
  EXPECT_STREQ(std::getenv("TS_PROBE"), "old");
  ::unsetenv("TS_PROBE");
}

}  // namespace

// A fuzz target's folder lies under TMPDIR and goes when the target is
// killed, although no exit handler runs then.
TEST(FuzzScratchDirs, GoWhenTheTargetIsKilled) {
  TempDir base("fuzzbase");
  ScopedEnv tmp("TMPDIR", base.path());
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string& dir = FuzzScratchDir("target");
    WriteFile(dir + "/input", "bytes");
    if (write(out[1], dir.data(), dir.size()) != ssize_t(dir.size())) _exit(1);
    for (;;) pause();
  }
  close(out[1]);
  char buf[4096];
  const ssize_t n = read(out[0], buf, sizeof buf);
  close(out[0]);
  ASSERT_GT(n, 0);
  const std::string dir(buf, size_t(n));
  EXPECT_EQ(dir.compare(0, base.path().size() + 1, base.path() + "/"), 0) << dir;
  EXPECT_TRUE(Exists(dir + "/input"));
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_DELETE_SELF), 0);
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  pollfd p{watch, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 20000), 1) << "the folder is still there";  // the limit only stops a hang
  close(watch);
  EXPECT_FALSE(Exists(dir));
}
