/*
 * Writes the desktop entry for three program paths, one with a space and one with a quote and a
 * dollar sign, and has desktop-file-validate check each file; the test is skipped when that
 * validator cannot be found.
 */
#include "ArvokTestEnv.h"
#include "app/Association.h"
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <filesystem>

using namespace arvok;

TEST(DesktopEntry, PassesTheValidator) {
  const std::string validator = plat::FindProgram("desktop-file-validate");
  if (validator.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  arvoktest::ScratchEnv env;
  const std::string p = env.Root() + "/arvok.desktop";
  // Each path holds characters the Exec key must quote or escape, so a validator exit status other
  // than 0 points at the quoting.
  for (const char* program : {"/opt/my apps/arvok", "/usr/bin/arvok", "/tmp/a\"b$c/arvok"}) {
    arvoktest::ScratchEnv::Write(p, DesktopEntryText(program));
    plat::ProcessHandle h = plat::StartProgram(validator, {p});
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(plat::WaitForProgram(h, false), 0) << program;
  }
}
