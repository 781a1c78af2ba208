/*
 * Checks the small helpers against fixed tables and the live platform: how a path ending is made,
 * a conditional int, the key state set by nested KeyGuard scopes, and the system directory.
 */
#include "folderlist/MyUtils.h"
#include "platform/KeyState.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A slash is added unless the text is empty or already ends in one, and a backslash counts as a
// plain character, so "a\" becomes "a\/".
TEST(MyUtils, AddBackslash) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"", ""}, {"/", "/"}, {"/home", "/home/"}, {"/home/", "/home/"}, {"rel", "rel/"}, {"a\\", "a\\/"},
  };
  // Streaming r.in names the failing input.
  for (auto& r : rows) EXPECT_EQ(AddBackslash(r.in), r.out) << r.in;
}

TEST(MyUtils, IfThenIntAndPlatform) {
  EXPECT_EQ(IfThenInt(true, 1, -2), 1);
  EXPECT_EQ(IfThenInt(false, 1, -2), -2);
  EXPECT_TRUE(IsWinNT());
}

TEST(MyUtils, IsKeyDownFollowsThePlatformKeyState) {
  {
    plat::KeyGuard keys({plat::VK_SHIFT});
    EXPECT_TRUE(IsKeyDown(plat::VK_SHIFT));
    EXPECT_FALSE(IsKeyDown(plat::VK_CONTROL));
    {
      // When the inner guard ends, Control is up again while Shift stays down, so each guard
      // brings back the key state it found.
      plat::KeyGuard both({plat::VK_SHIFT, plat::VK_CONTROL});
      EXPECT_TRUE(IsKeyDown(plat::VK_CONTROL));
    }
    EXPECT_FALSE(IsKeyDown(plat::VK_CONTROL));
  }
  EXPECT_FALSE(IsKeyDown(plat::VK_SHIFT));
}

TEST(MyUtils, GetSystemDirHoldsTheCLibrary) {
  std::string dir = GetSystemDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // A plain join works here because the directory was just shown to have no trailing slash.
  EXPECT_TRUE(std::filesystem::exists(AddBackslash(dir) + "libc.so.6"));
}

}  // namespace
