// The library's dynamic symbol table holds the 19 exports and nothing else.
#include "glimra/Glimra.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

TEST(GlimraExports, DynamicSymbolsAreExactlyTheNineteen) {
  std::set<std::string> want;
  for (const auto& e : glimra::kExports) want.insert(e.name);
  ASSERT_EQ(want.size(), 19u);

  // nm -D --defined-only prints one line per defined dynamic symbol, with the name last; its
  // errors are discarded.
  FILE* p = popen("nm -D --defined-only '" GLIMRA_LIBRARY "' 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> got;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    // A line with no space gives npos, and npos + 1 wraps to 0, so the whole line is taken as the
    // name.
    got.insert(l.substr(l.rfind(' ') + 1));
  }
  int rc = pclose(p);
  if (got.empty() && rc != 0) GTEST_SKIP() << "nm is not available";
  EXPECT_EQ(got, want);
}
