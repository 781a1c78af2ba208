/*
 * Tests MoveToTrash against a trash under XDG_DATA_HOME, which each test points into a fresh
 * temporary folder. The expected layout is a files folder holding the moved file and an info
 * folder holding "<name>.trashinfo" with the percent-encoded original path. Repeated names get a
 * numeric suffix, the longest names are shortened, and failures leave the source file in place.
 */
#include "platform/Trash.h"

#include "testsupport/LongName.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes so that payloads compare exactly.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TrashTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = testsupport::TempRoot() + "/trash_test_XXXXXX";
    // mkdtemp fills in the XXXXXX inside tmpl's own buffer, so it needs a writable string.
    root_ = ::mkdtemp(tmpl.data());
    // Keeps the caller's XDG_DATA_HOME so that TearDown can restore it, or unset it if it was
    // absent. Later tests in the same process must not keep trashing into a deleted folder.
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) oldData_ = old, hadData_ = true;
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  void TearDown() override {
    if (hadData_) ::setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(root_);
  }
  fs::path root_;
  std::string oldData_;
  bool hadData_ = false;
};

TEST_F(TrashTest, FileGoesToFilesWithInfoRecordingItsPath) {
  fs::create_directories(root_ / "work dir");
  fs::path f = root_ / "work dir" / "a%b.zip";
  std::ofstream(f) << "payload";
  plat::TrashResult r = plat::MoveToTrash(f.string());
  ASSERT_EQ(r.error, 0) << r.message;
  EXPECT_FALSE(fs::exists(f));
  fs::path trash = root_ / "data" / "Trash";
  EXPECT_EQ(r.trashedAs, (trash / "files" / "a%b.zip").string());
  EXPECT_EQ(ReadFile(trash / "files" / "a%b.zip"), "payload");
  std::string info = ReadFile(trash / "info" / "a%b.zip.trashinfo");
  // rfind at position 0 tests whether the text starts with the info header.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  EXPECT_NE(info.find("Path=" + plat::TrashInfoPathEncode(f.string()) + "\n"), std::string::npos) << info;
  // The space in "work dir" must appear as %20 and the % in the name as %25.
  EXPECT_NE(info.find("/work%20dir/a%25b.zip"), std::string::npos) << info;
  EXPECT_NE(info.find("\nDeletionDate="), std::string::npos);
}

TEST_F(TrashTest, SecondFileOfTheSameNameGetsAFreeName) {
  for (int i = 0; i < 2; ++i) {
    std::ofstream(root_ / "x.zip") << i;
    plat::TrashResult r = plat::MoveToTrash((root_ / "x.zip").string());
    ASSERT_EQ(r.error, 0) << r.message;
  }
  fs::path trash = root_ / "data" / "Trash";
  EXPECT_EQ(ReadFile(trash / "files" / "x.zip"), "0");
  // The second x.zip gets ".2" appended, and its info file is named after that new name.
  EXPECT_EQ(ReadFile(trash / "files" / "x.zip.2"), "1");
  EXPECT_TRUE(fs::exists(trash / "info" / "x.zip.2.trashinfo"));
}

// A file of the longest name the disk takes goes to the trash, twice: its
// name there is cut short to leave room for the info file's ending and a
// number; the info file records the whole original path.
TEST_F(TrashTest, TheLongestNamesGoToTheTrash) {
  const fs::path trash = root_ / "data" / "Trash";
  for (const bool wide : {false, true}) {
    const std::string name = testsupport::LongName(255, ".zip", wide);
    for (const char* payload : {"first", "second"}) {
      const fs::path f = root_ / name;
      std::ofstream(f) << payload;
      const plat::TrashResult r = plat::MoveToTrash(f.string());
      ASSERT_EQ(r.error, 0) << r.message;
      EXPECT_FALSE(fs::exists(f));
      EXPECT_EQ(ReadFile(r.trashedAs), payload);
      // Each info file is named after its trashed file plus ".trashinfo", even after the name was
      // shortened.
      EXPECT_EQ(fs::path(r.infoFile).filename().string(), fs::path(r.trashedAs).filename().string() + ".trashinfo");
      EXPECT_NE(ReadFile(r.infoFile).find("Path=" + plat::TrashInfoPathEncode(f.string()) + "\n"), std::string::npos);
    }
  }
  // Two names trashed twice each leave four distinct entries in files.
  EXPECT_EQ(std::distance(fs::directory_iterator(trash / "files"), {}), 4);
}

TEST_F(TrashTest, MissingFileIsReportedAndNothingIsRecorded) {
  plat::TrashResult r = plat::MoveToTrash((root_ / "nothing.zip").string());
  // A missing source file reports ENOENT with a message and must not leave an info file behind.
  EXPECT_EQ(r.error, ENOENT);
  EXPECT_FALSE(r.message.empty());
  EXPECT_FALSE(fs::exists(root_ / "data" / "Trash" / "info" / "nothing.zip.trashinfo"));
}

TEST_F(TrashTest, UnusableTrashLeavesTheFileInPlace) {
  // A plain file where the trash folder should be: the trash fails, and
  // the file must not be deleted instead.
  fs::create_directories(root_ / "data");
  std::ofstream(root_ / "data" / "Trash") << "not a folder";
  std::ofstream(root_ / "keep.zip") << "keep";
  plat::TrashResult r = plat::MoveToTrash((root_ / "keep.zip").string());
  // A plain file in place of the Trash folder must make the call fail without removing keep.zip.
  EXPECT_NE(r.error, 0);
  EXPECT_EQ(ReadFile(root_ / "keep.zip"), "keep");
}

}  // namespace
