// The file an export writes to replace another: beside the target, renamed
// over it once complete.
#include "storage/ReplacementFile.h"

#include "testsupport/Files.h"
#include "testsupport/LongName.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A target of the longest name the disk takes is replaced as any other:
// the work file's name beside it fits the name limit.
TEST(ReplacementFile, TheLongestNamesAreReplaced) {
  testsupport::TempDir dir{"replacement"};
  for (const bool wide : {false, true}) {
    const std::string path = dir.path() + "/" + testsupport::LongName(255, ".TXT", wide);
    testsupport::WriteFile(path, "old");
    {
      qiv::ReplacementFile file(path);
      ASSERT_TRUE(file.Ready()) << file.Error();
      testsupport::WriteFile(file.TempPath(), "new");
      ASSERT_TRUE(file.Commit()) << file.Error();
    }
    EXPECT_EQ(testsupport::ReadFile(path), "new");
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(entries, 1) << "a work file was left";
    std::filesystem::remove(path);
  }
}

}  // namespace
