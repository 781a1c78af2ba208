// Run by testsupport_tests (Isolation.ValuesATestSetsArePutBackForTheNextTest),
// never on its own by ctest: its two tests must run in one process, in this
// order, for the second to see what the first left.
#include "testsupport/Isolation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool Inside(const char* path, const std::string& root) {
  return path && !root.empty() && std::string(path).compare(0, root.size() + 1, root + "/") == 0;
}

TEST(Probe, SetsItsOwnValues) {
  ::setenv("XDG_DATA_HOME", "/nowhere", 1);
  ::unsetenv("HOME");
}

TEST(Probe, SeesTheScratchValuesAgain) {
  const std::string root = testsupport::ScratchRoot();
  EXPECT_TRUE(Inside(std::getenv("HOME"), root));
  EXPECT_TRUE(Inside(std::getenv("XDG_DATA_HOME"), root));
}

}  // namespace
