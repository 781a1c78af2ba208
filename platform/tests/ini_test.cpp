/*
 * Tests the profile-file functions against a real file in a fresh temporary folder. Each table row
 * sets the file's bytes or removes the file, makes one read, write or delete call, and compares
 * the result as text and the file afterwards. Further tests cover listing keys and sections,
 * rereading the file on every call, and writes that keep permissions and go through a symbolic
 * link. Failed writes, whether to an unwritable folder or with injected ENOSPC errors, must report
 * false, leave the old contents and leave no extra file in the folder.
 */
#include "platform/Ini.h"

#include "platform/FileIoTesting.h"
#include "testsupport/ReadOnly.h"
#include "testsupport/TempDir.h"

#include <filesystem>
#include <fstream>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat;
namespace fs = std::filesystem;

namespace {

class IniFile : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = testsupport::TempRoot() + "/platform-ini-XXXXXX";
    // mkdtemp fills in the XXXXXX inside tmpl's own buffer, so tmpl then names the folder it
    // created.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/QIV.INI";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes in binary mode so CR LF line ends reach the file unchanged. Removing the file first
  // means nullopt leaves no file at all.
  void Put(const std::optional<std::string>& text) {
    fs::remove(path_);
    if (text) std::ofstream(path_, std::ios::binary) << *text;
  }
  std::optional<std::string> Get() const {
    std::ifstream in(path_, std::ios::binary);
    // A file that cannot be opened reads as nullopt, which is how the table's "no file" is
    // compared.
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Counts every entry in dir_, so a temporary file left beside path_ raises the count above one.
  size_t FilesInDir() const { return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }

  std::string dir_, path_;
};

enum class Op { Str, Int, Write, DelKey, DelSection };

struct Case {
  const char* what;
  std::optional<std::string> before;  // nullopt: no file
  Op op;
  const char* section;
  const char* key;
  const char* arg;                   // default (Str/Int) or value (Write)
  size_t buf;                        // Str: buffer size
  std::string result;                // Str: the text; Int: the number; others: "true"/"false"
  std::optional<std::string> after;  // the file afterwards (nullopt: no file)
};

// Mixes CR LF and LF lines, a comment, a blank line and a padded key with a trailing comment, so
// the write rows show which bytes a change keeps.
const std::string kCommented =
    "; settings\r\n"
    "[Reports]\r\n"
    "  ReportDest = 3  ; printer\r\n"
    "Other=x\r\n"
    "\r\n"
    "[Paths]\n"
    "Data=/srv/data\n";

}  // namespace

TEST_F(IniFile, FollowsTheOldRules) {
  // Int rows keep their default as text in arg, and the result is compared as text, so a saturated
  // read is written as "2147483647". In the Str rows the result is cut to buf minus one
  // characters: buf 5 turns "abcdefgh" into "abcd".
  const Case cases[] = {
      {"missing file gives the default", std::nullopt, Op::Str, "reports", "reportdest", "def", 4096, "def",
       std::nullopt},
      {"missing file gives the int default", std::nullopt, Op::Int, "reports", "reportdest", "7", 0, "7", std::nullopt},
      {"names ignore case and blanks", "[reports]\r\n reportdest = 3 \r\n", Op::Int, " REPORTS ", "ReportDest", "0", 0,
       "3", "[reports]\r\n reportdest = 3 \r\n"},
      {"value loses blanks", "[a]\nk=  v w  \n", Op::Str, "a", "k", "", 4096, "v w", "[a]\nk=  v w  \n"},
      {"one pair of quotes removed", "[a]\r\nk=\" v \"\r\n", Op::Str, "a", "k", "", 4096, " v ",
       "[a]\r\nk=\" v \"\r\n"},
      {"single quotes too", "[a]\r\nk='q'\r\n", Op::Str, "a", "k", "", 4096, "q", std::nullopt},
      {"only one pair", "[a]\r\nk=\"\"x\"\"\r\n", Op::Str, "a", "k", "", 4096, "\"x\"", std::nullopt},
      {"unmatched quote stays", "[a]\r\nk=\"x\r\n", Op::Str, "a", "k", "", 4096, "\"x", std::nullopt},
      {"empty value is not the default for strings", "[a]\r\nk=\r\n", Op::Str, "a", "k", "def", 4096, "", std::nullopt},
      {"empty value gives the int default", "[a]\r\nk=\r\n", Op::Int, "a", "k", "5", 0, "5", std::nullopt},
      {"leading number of 12abc", "[a]\r\nk=12abc\r\n", Op::Int, "a", "k", "5", 0, "12", std::nullopt},
      {"negative number", "[a]\r\nk=-40\r\n", Op::Int, "a", "k", "5", 0, "-40", std::nullopt},
      {"no number reads 0", "[a]\r\nk=abc\r\n", Op::Int, "a", "k", "5", 0, "0", std::nullopt},
      {"huge number saturates", "[a]\r\nk=99999999999999\r\n", Op::Int, "a", "k", "5", 0, "2147483647", std::nullopt},
      {"first section and first key win", "[a]\r\nk=1\r\nk=2\r\n[A]\r\nk=3\r\nj=4\r\n", Op::Int, "a", "K", "0", 0, "1",
       std::nullopt},
      {"key only in a later duplicate section is missing", "[a]\r\nk=1\r\n[A]\r\nj=4\r\n", Op::Int, "a", "j", "9", 0,
       "9", std::nullopt},
      {"keys before any section belong to none", "k=1\r\n[a]\r\n", Op::Int, "a", "k", "9", 0, "9", std::nullopt},
      {"a comment line is no key", "[a]\r\n;k=1\r\n", Op::Int, "a", ";k", "9", 0, "9", std::nullopt},
      {"long value cut to the buffer", "[a]\r\nk=abcdefgh\r\n", Op::Str, "a", "k", "", 5, "abcd", std::nullopt},
      {"default cut too", std::nullopt, Op::Str, "a", "k", "abcdefgh", 3, "ab", std::nullopt},
      {"buffer 0 gives nothing", "[a]\r\nk=v\r\n", Op::Str, "a", "k", "", 0, "", std::nullopt},
      {"write replaces in place keeping the rest", kCommented, Op::Write, "REPORTS", "reportdest", "5", 0, "true",
       "; settings\r\n[Reports]\r\nreportdest=5\r\nOther=x\r\n\r\n[Paths]\nData=/srv/data\n"},
      {"replacing keeps an LF line end", kCommented, Op::Write, "paths", "data", "/x", 0, "true",
       "; settings\r\n[Reports]\r\n  ReportDest = 3  ; printer\r\nOther=x\r\n\r\n[Paths]\ndata=/x\n"},
      {"missing key goes after the section's last key", kCommented, Op::Write, "Reports", "New", "1", 0, "true",
       "; settings\r\n[Reports]\r\n  ReportDest = 3  ; printer\r\nOther=x\r\nNew=1\r\n\r\n[Paths]\nData=/srv/data\n"},
      {"missing key in an empty section goes after the header", "[a]\r\n\r\n[b]\r\n", Op::Write, "a", "k", "v", 0,
       "true", "[a]\r\nk=v\r\n\r\n[b]\r\n"},
      {"missing key at an unterminated end", "[a]\nx=1", Op::Write, "a", "k", "v", 0, "true", "[a]\nx=1\r\nk=v\r\n"},
      {"missing section appended at the end", kCommented, Op::Write, "New", "k", "v", 0, "true",
       kCommented + "[New]\r\nk=v\r\n"},
      {"missing section after an unterminated last line", "[a]\r\nx=1", Op::Write, "b", "k", "v", 0, "true",
       "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
      {"write creates the file", std::nullopt, Op::Write, "Reports", "ReportDest", "3", 0, "true",
       "[Reports]\r\nReportDest=3\r\n"},
      {"a value with a line break is refused", "[a]\r\n", Op::Write, "a", "k", "1\r\n[evil]", 0, "false", "[a]\r\n"},
      {"a key with = is refused", "[a]\r\n", Op::Write, "a", "k=j", "1", 0, "false", "[a]\r\n"},
      {"a section with ] is refused", std::nullopt, Op::Write, "a]b", "k", "1", 0, "false", std::nullopt},
      {"delete a key", kCommented, Op::DelKey, "reports", "other", "", 0, "true",
       "; settings\r\n[Reports]\r\n  ReportDest = 3  ; printer\r\n\r\n[Paths]\nData=/srv/data\n"},
      {"delete a missing key", kCommented, Op::DelKey, "reports", "none", "", 0, "true", kCommented},
      {"delete a section with its lines", kCommented, Op::DelSection, "reports", "", "", 0, "true",
       "; settings\r\n[Paths]\nData=/srv/data\n"},
      {"delete from a missing file", std::nullopt, Op::DelSection, "reports", "", "", 0, "true", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.before);
    std::string got;
    switch (c.op) {
      case Op::Str: got = GetPrivateProfileString(c.section, c.key, c.arg, path_, c.buf); break;
      // std::stoi turns the row's text default into the int passed to the call.
      case Op::Int: got = std::to_string(GetPrivateProfileInt(c.section, c.key, std::stoi(c.arg), path_)); break;
      case Op::Write: got = WritePrivateProfileString(c.section, c.key, c.arg, path_) ? "true" : "false"; break;
      case Op::DelKey: got = DeletePrivateProfileKey(c.section, c.key, path_) ? "true" : "false"; break;
      case Op::DelSection: got = DeletePrivateProfileSection(c.section, path_) ? "true" : "false"; break;
    }
    EXPECT_EQ(got, c.result);
    // Writes and deletes must leave the expected bytes, or no file at all. Reads must leave the
    // file exactly as Put wrote it.
    if (c.op != Op::Str && c.op != Op::Int) EXPECT_EQ(Get(), c.after);
    else EXPECT_EQ(Get(), c.before);  // a read never changes the file
    // The only entry allowed in the folder is the profile file itself.
    EXPECT_LE(FilesInDir(), 1u) << "a temporary file was left behind";
  }
}

// Names match without regard to case. The first [B] is the section used for "b", so q in the later
// [b] is not listed. Z repeats z and is dropped, and the comment line gives no key. Each section
// is listed once, under its first spelling.
TEST_F(IniFile, ListsKeysAndSectionsInFileOrder) {
  Put("[B]\r\nz=1\r\na=2\r\nZ=3\r\n;c=4\r\n[a]\r\n[b]\r\nq=1\r\n");
  EXPECT_EQ(GetPrivateProfileKeys("b", path_), (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(GetPrivateProfileSections(path_), (std::vector<std::string>{"B", "a"}));
  EXPECT_TRUE(GetPrivateProfileKeys("none", path_).empty());
}

// No cached copy is kept: rewriting the file between calls changes the result.
TEST_F(IniFile, EveryCallSeesTheFileAsItIsNow) {
  Put("[a]\r\nk=1\r\n");
  EXPECT_EQ(GetPrivateProfileInt("a", "k", 0, path_), 1);
  Put("[a]\r\nk=2\r\n");
  EXPECT_EQ(GetPrivateProfileInt("a", "k", 0, path_), 2);
}

// The target is set to 0640 and written through link. The link must still be a link, the target
// must hold the new bytes, and its mode must still be 0640.
TEST_F(IniFile, AWriteKeepsPermissionsAndFollowsALink) {
  Put("[a]\r\nk=1\r\n");
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const std::string link = dir_ + "/link.ini";
  fs::create_symlink(path_, link);
  ASSERT_TRUE(WritePrivateProfileString("a", "k", "2", link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Get(), "[a]\r\nk=2\r\n");
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // Masking with 0777 compares only the permission bits, not the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniFile, AFailedWriteReportsFailureAndLeavesTheFile) {
  EXPECT_FALSE(WritePrivateProfileString("a", "k", "v", dir_ + "/no/such/folder/x.ini"));
  Put("[a]\r\nk=1\r\n");
  {
    testsupport::ReadOnlyPath readOnly(dir_);
    // An empty Error() shows the read-only setup worked, so the refusals below come from the
    // writes themselves.
    ASSERT_EQ(readOnly.Error(), "");
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "2", path_));
    EXPECT_FALSE(WritePrivateProfileString("new", "k", "2", dir_ + "/NEW.INI"));
  }
  // A full disk: the new contents or their flush fail.
  for (int nth : {1, 2}) {
    // Each pass makes a fresh ScopedFaults and fails a different Write call, first the 1st and
    // then the 2nd.
    io::fault::ScopedFaults faults;
    io::fault::FailNthCall(nth, ENOSPC, true, io::fault::Op::Write);
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "2", path_)) << nth;
  }
  // After every failure the original bytes are still there, and only the profile file is in the
  // folder.
  EXPECT_EQ(Get(), "[a]\r\nk=1\r\n");
  EXPECT_EQ(FilesInDir(), 1u);
}
