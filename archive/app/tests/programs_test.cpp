/*
 * Checks how a command line is split into words and that a failed process start is reported.
 */
#include "ArvokTestEnv.h"
#include "app/Programs.h"

#include <gtest/gtest.h>

using namespace arvok;

// Double quotes group words, a backslash escapes a quote and empty quotes give an empty word. No
// shell expansion happens, so $HOME, * and ; stay literal.
TEST(Programs, SplitCommand) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  \"/opt/my prog\"  \"x y\" z ", {"/opt/my prog", "x y", "z"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"a \"\" b", {"a", "", "b"}},
      {"$HOME *.txt ;ls", {"$HOME", "*.txt", ";ls"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommand(c.text), c.words) << c.text;
}

// A failed start gives an invalid handle and an error naming the program. "true" starts, and the
// wait returns its exit code 0.
TEST(Programs, StartProcessReportsAFailedStart) {
  std::string err;
  EXPECT_FALSE(StartProcess("no-such-program-here --x", &err).valid());
  EXPECT_NE(err.find("no-such-program-here"), std::string::npos);
  plat::ProcessHandle h = StartProcess("true");
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(plat::WaitForProgram(h, false), 0);
}
