// Self-extractors and whole-file operations: the header and its option
// byte, conversions both ways, refusals, short writes, the stub search,
// copying and erasing.
#include "CallsTestUtil.h"
#include "ZipTestUtil.h"

#include "zip/ZipSfx.h"
#include "testsupport/LongName.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace zip;
using namespace zipdir::layout;
using calls::KeepCwd;

namespace {

namespace fs = std::filesystem;

// The four bytes an ELF executable starts with, then letters a to z repeating up to 1500 bytes, so
// every stub byte is known and can be checked at the front of a program.
std::string FakeStub() {
  std::string s =
      "\x7f"
      "ELF";
  for (int i = 0; s.size() < 1500; ++i) s += char('a' + i % 26);
  return s;
}

// Names directly inside dir, not recursive; tests compare a listing before and after to show an
// operation left no file behind.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class Sfx : public ::testing::Test {
protected:
  // XDG_DATA_HOME is pointed into the temporary tree so the trash lands under dir/xdg, where tests
  // read Trash/files and Trash/info; every message is kept for checking.
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    stub = FakeStub();
    ztest::WriteFile(dir / "stub.bin", stub);
    z.Unattended = true;
    z.SFXPath = dir / "stub.bin";
    z.OnMessage = [this](TZipArchiver&, int, const std::string& m) { messages.push_back(m); };
  }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  // Writes a two-entry archive with the given comment and answers its bytes for exact comparisons.
  std::string Zip(const std::string& name, const std::string& comment = "") {
    std::string bytes = ztest::BuildZip(ztest::TwoEntries(), comment);
    ztest::WriteFile(dir / name, bytes);
    return bytes;
  }

  ztest::TempDir dir;
  KeepCwd cwd;
  std::string stub;
  TZipArchiver z;
  std::vector<std::string> messages;
};

TEST(SfxHeader, OptionByteTable) {
  using S = SFXOptsEnum;
  struct Case {
    SFXOpts options;
    OvrOpts overwrite;
    uint8_t byte;
  } cases[] = {
      {{S::SFXCheckSize}, OvrOpts::OvrConfirm, 0x00},
      {{S::SFXAutoRun}, OvrOpts::OvrNever, 0x70},
      {{S::SFXCheckSize, S::SFXAskCmdLine}, OvrOpts::OvrConfirm, 0x01},
      {{S::SFXAskFiles}, OvrOpts::OvrConfirm, 0x22},
      {{S::SFXCheckSize, S::SFXHideOverWriteBox}, OvrOpts::OvrAlways, 0x0C},
      {{S::SFXAskCmdLine, S::SFXAskFiles, S::SFXAutoRun, S::SFXHideOverWriteBox}, OvrOpts::OvrAlways, 0x6F},
  };
  // The byte is printed as a number when a case fails.
  for (const Case& c : cases) EXPECT_EQ(SfxOptionByte(c.options, c.overwrite), c.byte) << int(c.byte);
}

TEST_F(Sfx, HeaderHoldsTheTextsBackToBack) {
  Zip("a.zip");
  z.SetZipFilename(dir / "a.zip");
  z.SFXCaption = std::string(100, 'c');
  z.SFXDefaultDir = std::string(100, 'd');
  z.SFXCommandLine = std::string(49, 'x');
  z.SFXOverWriteMode = OvrOpts::OvrNever;
  z.SFXOptions = {SFXOptsEnum::SFXAutoRun};
  ASSERT_EQ(z.MakeSelfExtracting(), 0) << (messages.empty() ? "" : messages.back());
  std::string exe = ztest::ReadFile(dir / "a.exe");
  // The header sits right after the stub: three signature bytes, the option byte, three length
  // bytes, then the texts.
  ASSERT_GT(exe.size(), stub.size() + 256);
  std::string h = exe.substr(stub.size(), 256);
  std::string expect = "MPU";
  expect += char(0x70);
  expect += char(100);
  expect += char(100);
  expect += char(49);
  expect += std::string(100, 'c') + std::string(100, 'd') + std::string(49, 'x');
  EXPECT_EQ(h, expect);  // 7 + 249 = 256: the texts end at the last byte
  EXPECT_EQ(exe.substr(0, stub.size()), stub);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "a.exe").c_str(), &st), 0);
  // The program is written executable.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(Sfx, DefaultHeaderIsCaptionOnly) {
  Zip("a.zip");
  z.SetZipFilename(dir / "a.zip");
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  // The expected header is rebuilt from the archiver's own options and caption with an empty
  // folder and command line, so only the caption's length is nonzero and the texts are zero-padded
  // to 256 bytes.
  auto h = BuildSfxHeader(z.SFXOptions, z.SFXOverWriteMode, z.SFXCaption, "", "");
  std::string exe = ztest::ReadFile(dir / "a.exe");
  EXPECT_EQ(exe.substr(stub.size(), 256), std::string(h.begin(), h.end()));
  EXPECT_EQ(h[3], 0x00);
  EXPECT_EQ(h[4], z.SFXCaption.size());
  EXPECT_EQ(std::string(h.begin() + 7 + z.SFXCaption.size(), h.end()),
            std::string(256 - 7 - z.SFXCaption.size(), '\0'));
}

TEST_F(Sfx, ZipToProgramAndBackIsByteIdentical) {
  for (std::string comment : {"", "an archive comment"}) {
    SCOPED_TRACE(comment);
    const std::string original = Zip("b.zip", comment);
    z.SetZipFilename(dir / "b.zip");
    ASSERT_EQ(z.Count(), 2);
    ASSERT_EQ(z.MakeSelfExtracting(), 0);
    EXPECT_EQ(ztest::ReadFile(dir / "b.zip"), original);  // the source stays
    const std::string exe = ztest::ReadFile(dir / "b.exe");
    // The program is exactly stub, 256-byte header and archive.
    ASSERT_EQ(exe.size(), stub.size() + 256 + original.size());
    // The program's end record: offset shifted, comment kept.
    const size_t shift = stub.size() + 256;
    // The end record is 22 bytes plus the comment; its field at 16 holds the central directory's
    // start, which grows by the prefix size (1500 + 256 = 1756), and its field at 20 holds the
    // comment length.
    const size_t end = exe.size() - 22 - comment.size();
    const auto* e = reinterpret_cast<const uint8_t*>(exe.data()) + end;
    const auto* o = reinterpret_cast<const uint8_t*>(original.data()) + original.size() - 22 - comment.size();
    EXPECT_EQ(Get32(e + 16), Get32(o + 16) + shift);
    EXPECT_EQ(Get16(e + 20), comment.size());
    EXPECT_EQ(exe.substr(exe.size() - comment.size()), comment);

    ::unlink((dir / "b.zip").c_str());
    z.SetZipFilename(dir / "b.exe");
    // Reopened, the program reports its archive as starting after the prefix, with offsets already
    // counting that prefix, so they are not marked as shifted.
    EXPECT_EQ(z.ZipDataOffset, int64_t(shift));
    EXPECT_FALSE(Internals(z).OffsetsShifted);
    // Converting back gives the original bytes, removes the program and switches ZipFilename to
    // the new archive.
    ASSERT_EQ(z.MakeZipFromSelfExtracting(), 0);
    EXPECT_EQ(ztest::ReadFile(dir / "b.zip"), original);
    EXPECT_FALSE(fs::exists(dir / "b.exe"));
    EXPECT_EQ(z.ZipFilename(), dir / "b.zip");
    EXPECT_EQ(z.Count(), 2);
  }
}

// Archives of the longest names the disk takes are converted both ways:
// the work file beside the output fits the name limit.
TEST_F(Sfx, TheLongestNamesAreConvertedBothWays) {
  for (const bool wide : {false, true}) {
    // A base name of 251 characters, so with ".zip" or ".exe" the name is 255 long, in both
    // LongName variants.
    const std::string base = testsupport::LongName(251, "", wide);
    const std::string original = Zip(base + ".zip");
    z.SetZipFilename(dir / (base + ".zip"));
    ASSERT_EQ(z.MakeSelfExtracting(), 0) << (messages.empty() ? "" : messages.back());
    ::unlink((dir / (base + ".zip")).c_str());
    z.SetZipFilename(dir / (base + ".exe"));
    ASSERT_EQ(z.MakeZipFromSelfExtracting(), 0) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(ztest::ReadFile(dir / (base + ".zip")), original);
    ::unlink((dir / (base + ".zip")).c_str());
    // Only the stub and the trash folder remain: no work file is left behind.
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"stub.bin", "xdg"}));
  }
}

TEST_F(Sfx, UnshiftedPrefixProgramIsCopiedBackUnchanged) {
  const std::string original = Zip("c.zip");
  // A program laid together by hand: the archive is unchanged, so its offsets count from the
  // archive's start, not the file's, and the reader marks them as shifted.
  ztest::WriteFile(dir / "c.exe", stub + std::string(256, 'h') + original);
  z.SetZipFilename(dir / "c.exe");
  ASSERT_TRUE(Internals(z).OffsetsShifted);
  ::unlink((dir / "c.zip").c_str());
  // The archive part is copied out unchanged.
  ASSERT_EQ(z.MakeZipFromSelfExtracting(), 0);
  EXPECT_EQ(ztest::ReadFile(dir / "c.zip"), original);
}

TEST_F(Sfx, ReplacedProgramGoesToTheTrash) {
  Zip("d.zip");
  ztest::WriteFile(dir / "d.exe", "old program");
  z.SetZipFilename(dir / "d.zip");
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  // The replaced program is moved into the trash with its info record instead of being
  // overwritten.
  EXPECT_EQ(ztest::ReadFile(dir / "xdg/Trash/files/d.exe"), "old program");
  EXPECT_TRUE(fs::exists(dir / "xdg/Trash/info/d.exe.trashinfo"));
}

// A program whose first entry's offset was turned to point into the stub:
// the archive it would give fails to read back, so the conversion fails
// and the program stays where it is.
TEST_F(Sfx, TamperedProgramIsRefusedAndKept) {
  Zip("t.zip");
  z.SetZipFilename(dir / "t.zip");
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  std::string program = ztest::ReadFile(dir / "t.exe");
  const size_t central = program.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // Byte 42 of a central directory header holds the local header offset; 100 lies inside the
  // 1500-byte stub.
  ztest::Set32(program, central + 42, 100);
  ztest::WriteFile(dir / "t.exe", program);
  ::unlink((dir / "t.zip").c_str());
  const auto before = Listing(dir.path());
  // Even with undo allowed, the refused conversion trashes nothing, as the unchanged listing
  // shows.
  z.HowToDelete = DeleteOpts::htdAllowUndo;
  z.SetZipFilename(dir / "t.exe");
  EXPECT_NE(z.MakeZipFromSelfExtracting(), 0);
  EXPECT_EQ(Listing(dir.path()), before);
  EXPECT_EQ(ztest::ReadFile(dir / "t.exe"), program);
}

TEST_F(Sfx, RefusalsWriteNothing) {
  Zip("e.zip");
  ztest::WriteFile(dir / "e.exe", "old program");
  ztest::WriteFile(dir / "plain.exe", ztest::BuildZip(ztest::TwoEntries()));
  ztest::WriteFile(dir / "e.dat", ztest::BuildZip(ztest::TwoEntries()));
  struct Case {
    const char* name;
    std::function<int()> run;
    int result;
    int message;
  } cases[] = {
      {"texts too long",
       [&] {
         z.SetZipFilename(dir / "e.zip");
         z.SFXCaption = std::string(100, 'c');
         z.SFXDefaultDir = std::string(100, 'd');
         // 100 + 100 + 50 = 250 bytes of text, one more than the 249 left after the header's 7
         // fixed bytes.
         z.SFXCommandLine = std::string(50, 'x');
         return z.MakeSelfExtracting();
       },
       -9, msg::SfxStringsTooLong},
      {"no archive",
       [&] {
         z.SetZipFilename(dir / "none.zip");
         return z.MakeSelfExtracting();
       },
       -9, msg::NoZipFile},
      {"not a zip",
       [&] {
         z.SetZipFilename(dir / "e.dat");
         return z.MakeSelfExtracting();
       },
       -9, msg::InputNotZip},
      {"no stub",
       [&] {
         z.SetZipFilename(dir / "e.zip");
         z.SFXPath = "ZipStub.bin";
         return z.MakeSelfExtracting();
       },
       -9, msg::StubNotFound},
      {"no program",
       [&] {
         z.SetZipFilename(dir / "none.exe");
         return z.MakeZipFromSelfExtracting();
       },
       -3, msg::NoExeFile},
      {"not a program",
       [&] {
         z.SetZipFilename(dir / "e.zip");
         return z.MakeZipFromSelfExtracting();
       },
       -3, msg::InputNotExe},
      {"no prefix",
       [&] {
         z.SetZipFilename(dir / "plain.exe");
         // A plain archive named as a program: it has no stub and header, so its kind is unknown.
         return z.MakeZipFromSelfExtracting();
       },
       -9, msg::SfxTypeUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the stub, a one-byte caption and empty texts, since earlier cases
    // change them.
    z.SFXPath = dir / "stub.bin";
    z.SFXCaption = "x";
    z.SFXDefaultDir = z.SFXCommandLine = "";
    const auto before = Listing(dir.path());
    messages.clear();
    EXPECT_EQ(c.run(), c.result);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind(LoadMessageText(c.message, "?"), 0), 0u) << messages.back();
    // A refusal writes nothing: the folder listing is unchanged and the existing e.exe keeps its
    // content.
    EXPECT_EQ(Listing(dir.path()), before);
    EXPECT_EQ(ztest::ReadFile(dir / "e.exe"), "old program");
  }
  // The sum is named at the end of the message, and no stub leaves SFXPath empty.
  z.SetZipFilename(dir / "e.zip");
  // The caption alone makes the sum 250, which the message names.
  z.SFXCaption = std::string(250, 'c');
  messages.clear();
  z.MakeSelfExtracting();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].ends_with("SFXCaption + SFXDefaultDir + SFXCommandLine = 250")) << messages[0];
  z.SFXCaption = "x";
  z.SFXPath = "ZipStub.bin";
  z.MakeSelfExtracting();
  // A stub that is not found clears SFXPath.
  EXPECT_EQ(z.SFXPath, "");
}

TEST_F(Sfx, StubIsNeverTakenFromTheCurrentFolder) {
  Zip("f.zip");
  fs::create_directories(dir / "cwd");
  ztest::WriteFile(dir / "cwd/ZipStub.bin", "planted");
  fs::current_path(dir / "cwd");
  z.SetZipFilename(dir / "f.zip");
  // A bare name is not looked up in the current folder even though a file of that name is there,
  // so the planted file is never used.
  z.SFXPath = "ZipStub.bin";
  EXPECT_EQ(z.MakeSelfExtracting(), -9);
  EXPECT_FALSE(fs::exists(dir / "f.exe"));
  // The engine folder is searched.
  fs::create_directories(dir / "engines");
  ztest::WriteFile(dir / "engines/ZipStub.bin", stub);
  z.SetDLLDirectory(dir / "engines");
  z.SFXPath = "ZipStub.bin";
  EXPECT_EQ(z.MakeSelfExtracting(), 0);
  // Once the engine folder is set, the same bare name is found there and SFXPath is replaced by
  // the full path.
  EXPECT_EQ(z.SFXPath, dir / "engines/ZipStub.bin");
}

// A file-size limit makes write() fall short at a chosen byte.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    // SIGXFSZ is ignored so that crossing the limit makes write() fail short instead of ending the
    // process; the old soft limit and handler are restored on destruction, and only the soft limit
    // is changed.
    old_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit l = saved_;
    l.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_);
  }

private:
  rlimit saved_{};
  void (*old_)(int) = nullptr;
};

TEST_F(Sfx, ShortWritesGiveMinusTwoAndLeaveNoOutput) {
  const std::string original = Zip("g.zip", "comment");
  ztest::WriteFile(dir / "g.exe", "old program");
  // Stub plus 256-byte header.
  const size_t prefix = stub.size() + 256;
  // In the stub, in the header, in the entries, in the central directory,
  // in the end record.
  for (size_t limit :
       {size_t(100), stub.size() + 10, prefix + 20, prefix + original.size() - 60, prefix + original.size() - 10}) {
    SCOPED_TRACE(limit);
    z.SetZipFilename(dir / "g.zip");
    const auto before = Listing(dir.path());
    int result;
    {
      FileSizeLimit cap(limit);
      result = z.MakeSelfExtracting();
    }
    EXPECT_EQ(result, -2);
    // A failed write leaves no partial program and g.exe keeps its old content.
    EXPECT_EQ(Listing(dir.path()), before);
    EXPECT_EQ(ztest::ReadFile(dir / "g.exe"), "old program");
  }
  // And back: a short write while writing the archive.
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  z.SetZipFilename(dir / "g.exe");
  ::unlink((dir / "g.zip").c_str());
  // In the plain archive the same places lie at the same offsets minus the prefix.
  for (size_t limit : {size_t(50), original.size() - 60, original.size() - 10}) {
    SCOPED_TRACE(limit);
    int result;
    {
      FileSizeLimit cap(limit);
      result = z.MakeZipFromSelfExtracting();
    }
    EXPECT_EQ(result, -2);
    // A short write leaves no g.zip, and the program stays.
    EXPECT_FALSE(fs::exists(dir / "g.zip"));
    EXPECT_TRUE(fs::exists(dir / "g.exe"));
  }
}

TEST_F(Sfx, AddIntoAMissingProgramStartsFromAnEmptySelfExtractor) {
  z.SetZipFilename(dir / "new.exe");
  // This flag makes MakeSelfExtracting write a program with no archive behind the stub: only an
  // empty end record.
  Internals(z).CreatingEmptySfx = true;
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  Internals(z).CreatingEmptySfx = false;
  const std::string exe = ztest::ReadFile(dir / "new.exe");
  ASSERT_EQ(exe.size(), stub.size() + 256 + 22);
  const auto* e = reinterpret_cast<const uint8_t*>(exe.data()) + stub.size() + 256;
  EXPECT_EQ(Get32(e), kEndRecordSig);
  // Disk numbers, entry counts and central directory size are all zero.
  for (int off = 4; off < 16; off += 2) EXPECT_EQ(Get16(e + off), 0) << off;
  // The central directory offset points just past the prefix, where the end record itself starts,
  // and there is no comment.
  EXPECT_EQ(Get32(e + 16), stub.size() + 256);
  EXPECT_EQ(Get16(e + 20), 0);
  z.SetZipFilename(dir / "new.exe");
  EXPECT_EQ(z.Count(), 0);
  EXPECT_EQ(z.ZipFilename(), dir / "new.exe");
}

TEST_F(Sfx, CopyKeepsTheDateAndTrashesTheOldDestination) {
  ztest::WriteFile(dir / "src.zip", "source bytes");
  ztest::WriteFile(dir / "dst.zip", "old destination");
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  // Sets both access and modification time of the source, so the copy's modification time can be
  // checked.
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "src.zip").c_str(), times, 0), 0);
  EXPECT_EQ(z.CopyArchiveFile(dir / "src.zip", dir / "dst.zip"), 0);
  EXPECT_EQ(ztest::ReadFile(dir / "dst.zip"), "source bytes");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "dst.zip").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  // The destination it replaced is moved to the trash.
  EXPECT_EQ(ztest::ReadFile(dir / "xdg/Trash/files/dst.zip"), "old destination");

  // Onto itself, whatever the spelling: refused, the file intact.
  EXPECT_EQ(z.CopyArchiveFile(dir / "src.zip", dir.path() + "/./src.zip"), -9);
  ASSERT_EQ(::link((dir / "src.zip").c_str(), (dir / "hard.zip").c_str()), 0);
  EXPECT_EQ(z.CopyArchiveFile(dir / "src.zip", dir / "hard.zip"), -9);
  EXPECT_EQ(ztest::ReadFile(dir / "src.zip"), "source bytes");
  // A missing source changes nothing.
  EXPECT_EQ(z.CopyArchiveFile(dir / "none.zip", dir / "dst.zip"), -3);
  EXPECT_EQ(ztest::ReadFile(dir / "dst.zip"), "source bytes");
}

TEST_F(Sfx, EraseToTheTrashOrForGood) {
  ztest::WriteFile(dir / "undo.zip", "u");
  ztest::WriteFile(dir / "final.zip", "f");
  // With undo allowed the file moves to the trash, and its info record holds the original full
  // path.
  EXPECT_EQ(z.EraseArchiveFile(dir / "undo.zip", DeleteOpts::htdAllowUndo), 0);
  EXPECT_FALSE(fs::exists(dir / "undo.zip"));
  EXPECT_EQ(ztest::ReadFile(dir / "xdg/Trash/files/undo.zip"), "u");
  const std::string info = ztest::ReadFile(dir / "xdg/Trash/info/undo.zip.trashinfo");
  EXPECT_NE(info.find("Path=" + dir / "undo.zip"), std::string::npos) << info;
  // Final erase removes the file without a trash copy.
  EXPECT_EQ(z.EraseArchiveFile(dir / "final.zip", DeleteOpts::htdFinal), 0);
  EXPECT_FALSE(fs::exists(dir / "final.zip"));
  EXPECT_FALSE(fs::exists(dir / "xdg/Trash/files/final.zip"));
  // Erasing a missing file answers -1.
  EXPECT_EQ(z.EraseArchiveFile(dir / "missing.zip", DeleteOpts::htdAllowUndo), -1);
  // A trash that cannot take the file keeps it.
  ztest::WriteFile(dir / "keep.zip", "k");
  fs::remove_all(dir / "xdg/Trash");
  // A regular file where the trash folder should be makes the trash move fail; the erase answers a
  // positive code and the file stays.
  ztest::WriteFile(dir / "xdg/Trash", "not a folder");
  EXPECT_GT(z.EraseArchiveFile(dir / "keep.zip", DeleteOpts::htdAllowUndo), 0);
  EXPECT_EQ(ztest::ReadFile(dir / "keep.zip"), "k");
}

}  // namespace
