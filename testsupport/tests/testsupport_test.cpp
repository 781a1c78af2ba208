#include "testsupport/Env.h"
#include "testsupport/Files.h"
#include "testsupport/Isolation.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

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

// Runs after the test above in the same process (ctest runs them apart):
// what a test sets is put back after it.
TEST(Isolation, ATestThatSetsItsOwnValuesLeavesThemBehind) {
  ::setenv("XDG_DATA_HOME", "/nowhere", 1);
  ::unsetenv("HOME");
}
TEST(Isolation, TheNextTestSeesTheScratchValuesAgain) {
  ASSERT_NE(std::getenv("HOME"), nullptr);
  EXPECT_TRUE(Inside(std::getenv("HOME"), ScratchRoot()));
  EXPECT_TRUE(Inside(std::getenv("XDG_DATA_HOME"), ScratchRoot()));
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
