// Linked into every test program. Run through ctest, the launcher has
// already moved HOME, the XDG folders, TMPDIR, the registry store and the
// program folder into a scratch folder of the process's own; run by hand,
// the program does it here, before main. After every test the variables
// get back the values they had before it, so a test that sets its own
// cannot leak them into the next one.
#include "testsupport/Isolation.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

pid_t g_owner = 0;
std::string g_root;

void RemoveOwnScratch() {
  if (::getpid() == g_owner && !std::getenv("SUITE_TEST_KEEP")) testsupport::RemoveTree(g_root);
}

class RestoreVariables : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    saved_.clear();
    for (const std::string& n : testsupport::IsolatedVariables()) {
      const char* v = std::getenv(n.c_str());
      saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const auto& [n, v] : saved_) {
      if (v) ::setenv(n.c_str(), v->c_str(), 1);
      else ::unsetenv(n.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

const bool g_isolated = [] {
  if (testsupport::ScratchRoot().empty()) {
    std::string root = testsupport::ScratchBase() + "/suite-test.XXXXXX";
    std::string why;
    if (!::mkdtemp(root.data()) || !testsupport::IsolateInto(root, &why)) {
      std::fprintf(stderr, "cannot make a scratch folder for the tests %s\n", why.c_str());
      std::abort();
    }
    g_root = root;
    g_owner = ::getpid();
    std::atexit(RemoveOwnScratch);
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreVariables);
  return true;
}();

}  // namespace
