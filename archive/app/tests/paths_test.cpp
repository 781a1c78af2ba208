/*
 * Checks the path helpers: splitting and normalising names, resolving absolute paths, the error
 * text when a folder cannot be made, and the special folders placed under the scratch
 * environment's home.
 */
#include "ArvokTestEnv.h"
#include "app/Paths.h"
#include "testsupport/ReadOnly.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
namespace fs = std::filesystem;

// The split happens at the last slash, and the folder part keeps its slash. RemoveExtension looks
// only at the last component, so a dot in a folder name stays. Entry names get forward slashes and
// lower case.
TEST(Paths, NameParts) {
  EXPECT_EQ(FileNamePart("dir/sub/file.txt"), "file.txt");
  EXPECT_EQ(FolderPart("dir/sub/file.txt"), "dir/sub/");
  EXPECT_EQ(FileNamePart("file"), "file");
  EXPECT_EQ(FolderPart("file"), "");
  EXPECT_EQ(RemoveExtension("/dir.old/file"), "/dir.old/file");
  EXPECT_EQ(RemoveExtension("a.zip"), "a");
  EXPECT_EQ(NormalizeEntryName("Docs\\Sub/X.TXT"), "docs/sub/x.txt");
  EXPECT_EQ(CapitalizeName("README.TXT"), "Readme.txt");
  EXPECT_EQ(CapitalizeName(""), "");
}

// The path must exist. "." and ".." are resolved, and a relative path is taken from the current
// directory, which the test changes and then restores.
TEST(Paths, ExpandLongPath) {
  arvoktest::ScratchEnv env;
  const std::string d = env.Tmp() + "/Program Files";
  fs::create_directories(d + "/Sub");
  EXPECT_EQ(ExpandLongPath("/"), "/");
  EXPECT_EQ(ExpandLongPath(d + "/./Sub/../Sub"), d + "/Sub");
  const std::string cwd = fs::current_path();
  fs::current_path(env.Tmp());
  EXPECT_EQ(ExpandLongPath("Program Files"), d);
  fs::current_path(cwd);
  try {
    ExpandLongPath(d + "/missing/x");
    FAIL();
  } catch (const LongPathError& e) {
    EXPECT_EQ(std::string(e.what()), "Path " + d + "/missing/x does not exist!");
  }
}

// A folder that cannot be made is named with the system's reason.
TEST(Paths, AFolderThatCannotBeMadeIsSaidWithTheReason) {
  // Two failures are covered: a regular file used as a parent, and a read-only parent folder.
  arvoktest::ScratchEnv env;
  arvoktest::ScratchEnv::Write(env.Tmp() + "/file", "x");
  fs::create_directories(env.Tmp() + "/ro");
  testsupport::ReadOnlyPath ro(env.Tmp() + "/ro");
  ASSERT_EQ(ro.Error(), "");
  const struct {
    std::string path, first;  // the folder to make, the first of it that cannot be made
  } cases[] = {{env.Tmp() + "/file/sub", env.Tmp() + "/file/sub"}, {env.Tmp() + "/ro/a/b", env.Tmp() + "/ro/a"}};
  // The first missing component is made by hand to capture the system's own strerror text, which
  // ForceFolder must repeat after the full requested path.
  for (const auto& [path, first] : cases) {
    errno = 0;
    const bool made = ::mkdir(first.c_str(), 0755) == 0;
    ASSERT_FALSE(made) << first;
    const std::string reason = std::strerror(errno);
    try {
      ForceFolder(path);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to create directory " + path + ":\n" + reason);
    }
  }
}

// Desktop, applications and My Computer all resolve under the scratch home. A relative TMPDIR is
// ignored in favour of /tmp.
TEST(Paths, SpecialFolders) {
  arvoktest::ScratchEnv env;
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::DesktopDirectory), env.Root() + "/home/Desktop");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::Programs), env.Root() + "/home/.local/share/applications");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::MyComputer), env.Root() + "/home");
  env.Set("TMPDIR", "relative");
  EXPECT_EQ(TempPath(), "/tmp");
}
