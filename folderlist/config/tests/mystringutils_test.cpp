/*
 * Tests ReplaceAll on a table of edge cases, WriteStringToFile's whole-file replacement, and the
 * centring arithmetic. Each WriteFile test works in its own mkdtemp folder, which TearDown
 * removes. After every write, whether it succeeds or fails, the test counts the folder's entries
 * to show no temporary file is left behind. The short-write test lowers the process's file size
 * limit so that the write cannot complete.
 */
#include "vantroc/FormCentering.h"
#include "vantroc/MyStringUtils.h"

#include "testsupport/ReadOnly.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each row gives the text, the substring to find, its replacement and the expected result.
TEST(ReplaceAll, Cases) {
  struct Row {
    const char* text;
    const char* from;
    const char* to;
    const char* out;
  } rows[] = {
      {"a\\b\\c", "\\", "\\\\", "a\\\\b\\\\c"},
      {"abc", "abcd", "x", "abc"},  // old longer than the text
      {"abc", "", "x", "abc"},      // empty old: unchanged
      {"", "a", "b", ""},
      {"aaaa", "aa", "b", "bb"},  // overlapping: left to right
      {"aaa", "aa", "b", "ba"},
      {"aXa", "a", "aa", "aaXaa"},                     // the new text is not searched again
      {"Path PATH path", "path", "P", "Path PATH P"},  // case counts
      {"abc", "b", "", "ac"},
  };
  for (auto& r : rows) EXPECT_EQ(ReplaceAll(r.text, r.from, r.to), r.out) << r.text << " / " << r.from;
  // The length form of the constructor keeps the embedded NUL, so the match is shown to work on
  // bytes, not on C strings.
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(ReplaceAll(withNul, std::string("\0", 1), "-"), "a-b");
}

// Reads the whole file in binary mode so that \r\n and high bytes come back unchanged.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class WriteFile : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = testsupport::TempRoot() + "/wstf.XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the writable buffer tmpl.data() is
    // passed.
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir); }
  // The count of entries directly inside dir; any figure above the files written means a leftover
  // temporary.
  size_t Entries() const { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  fs::path dir;
};

TEST_F(WriteFile, WritesBytesUnchangedAndReplaces) {
  const fs::path f = dir / "tree.reg";
  // The explicit length carries the string past the embedded NUL, where a plain C string would
  // stop.
  const std::string bytes = std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER]\r\n\0\xff\x80", 34);
  ASSERT_TRUE(WriteStringToFile(bytes, f));
  EXPECT_EQ(Slurp(f), bytes);
  // A shorter write must not leave the old file's tail behind.
  ASSERT_TRUE(WriteStringToFile("short", f));
  EXPECT_EQ(Slurp(f), "short");
  ASSERT_TRUE(WriteStringToFile("", f));
  EXPECT_EQ(fs::file_size(f), 0u);
  EXPECT_EQ(Entries(), 1u);  // no temporary file left behind

  // A replaced file keeps its permissions.
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteStringToFile("again", f));
  EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WriteFile, FailureLeavesTheOldFile) {
  const fs::path f = dir / "keep.reg";
  ASSERT_TRUE(WriteStringToFile("old", f));
  EXPECT_FALSE(WriteStringToFile("new", dir / "missing" / "x.reg"));
  EXPECT_FALSE(WriteStringToFile("new", dir));  // a folder is not replaced
  EXPECT_FALSE(WriteStringToFile("new", ""));
  {
    // The block keeps the folder read-only for this one write only; the old content is read back
    // after it ends.
    testsupport::ReadOnlyPath readOnly(dir.string());
    ASSERT_EQ(readOnly.Error(), "");
    EXPECT_FALSE(WriteStringToFile("new", f));
  }
  EXPECT_EQ(Slurp(f), "old");
  EXPECT_EQ(Entries(), 1u);
}

// A write that cannot complete (here the file size limit; a full disk is
// the same) never leaves a truncated file.
TEST_F(WriteFile, ShortWriteLeavesTheOldFile) {
  const fs::path f = dir / "keep.reg";
  ASSERT_TRUE(WriteStringToFile("old", f));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Ignoring SIGXFSZ makes writing past the limit fail the write call instead of ending the
  // process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // A 1000-byte limit, below the 5000 bytes written, so the write stops partway.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool wrote = WriteStringToFile(std::string(5000, 'x'), f);
  // The limit and the handler are restored before any check, so a failing EXPECT runs under normal
  // limits.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(Slurp(f), "old");
  EXPECT_EQ(Entries(), 1u);
}

TEST(FormCentering, Arithmetic) {
  // Halves are taken separately and truncated: 1024/2 - 359/2 = 512 - 179 = 333, not (1024 -
  // 359)/2 = 332.
  EXPECT_EQ(CenteredOnScreen(1024, 768, 359, 396), (FormPlace{512 - 179, 384 - 198}));
  // A form larger than the screen gets 800/2 - 801/2 = 400 - 400 = 0 on each axis.
  EXPECT_EQ(CenteredOnScreen(800, 600, 801, 601), (FormPlace{400 - 400, 300 - 300}));
  EXPECT_EQ(CenteredOn(100, 50, 359, 396, 200, 101), (FormPlace{100 + 179 - 100, 50 + 198 - 50}));
  // Negative positions work the same way: -300 + 10/2 - 40/2 = -315.
  EXPECT_EQ(CenteredOn(-300, -20, 10, 10, 40, 40), (FormPlace{-300 + 5 - 20, -20 + 5 - 20}));
}

}  // namespace
