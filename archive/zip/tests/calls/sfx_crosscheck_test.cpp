// Our self-extracting programs against independent readers, and our
// offsets against zip -A on the same stub, header and archive.
#include "CallsTestUtil.h"
#include "ZipTestUtil.h"

#include "platform/Process.h"

#include <gtest/gtest.h>

using namespace zip;
using namespace calls;

namespace {

// Answers the program's exit code, or -1 when it cannot be started; the start error text is
// dropped, so a failing check shows only the code.
int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir = "") {
  std::string error;
  plat::ProcessHandle h = plat::StartProgram(program, args, workDir, &error);
  return h.valid() ? plat::WaitForProgram(h, false) : -1;
}

class SfxCrosscheck : public ::testing::Test {
protected:
  // Skips the test when zip, unzip or 7z cannot be found, or python3 is not at /usr/bin; otherwise
  // writes a two-file tree under src, enters src (KeepCwd restores the folder) and points the
  // archiver at the engine folder and the real stub.
  void SetUp() override {
    for (const char* p : {"zip", "unzip", "7z"})
      if (plat::FindProgram(p).empty()) GTEST_SKIP() << p << " is missing";
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is missing";
    WriteAll(dir.path() / "src/a.txt", std::string(3000, 'a'));
    WriteAll(dir.path() / "src/d/b.txt", "bee\n");
    fs::current_path(dir.path() / "src");
    z.Unattended = true;
    z.SetDLLDirectory(ENGINE_DIR);
    z.SFXPath = SFX_STUB;
  }
  TempDir dir;
  KeepCwd cwd;
  TZipArchiver z;
};

TEST_F(SfxCrosscheck, PeersAcceptOurProgramAndAgreeOnOffsets) {
  for (bool withComment : {false, true}) {
    SCOPED_TRACE(withComment);
    const std::string zipPath = dir / "a.zip";
    // Removing a.zip first keeps the second pass from adding into the first pass's archive.
    fs::remove(zipPath);
    z.SetZipFilename(zipPath);
    z.AddOptions = {AddOptsEnum::AddRecurseDirs, AddOptsEnum::AddDirNames};
    z.FSpecArgs = {"*.*"};
    z.AddFiles();
    ASSERT_EQ(z.FilesProcessed, 2);
    if (withComment) {
      // zip -z reads the comment from its input.
      WriteAll(dir.path() / "comment.txt", "the comment\n");
      // A shell is needed for the redirect; reopening the archive afterwards makes the archiver
      // read the comment zip wrote, whose trailing newline ZipComment does not keep.
      ASSERT_EQ(RunProgram(plat::FindProgram("sh"), {"-c", "zip -q -z a.zip < comment.txt"}, dir.path()), 0);
      z.SetZipFilename(zipPath);
      ASSERT_EQ(z.ZipComment, "the comment");
    }
    ASSERT_EQ(z.MakeSelfExtracting(), 0);
    const std::string exe = dir / "a.exe";
    // Each reader must find the archive behind the stub and the 256-byte header, and exits 0 only
    // when every entry tests good.
    EXPECT_EQ(RunProgram(plat::FindProgram("unzip"), {"-tqq", exe}), 0);
    EXPECT_EQ(RunProgram(plat::FindProgram("7z"), {"t", "-bso0", "-bsp0", exe}), 0);
    EXPECT_EQ(RunProgram("/usr/bin/python3",
                         {"-c", "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); sys.exit(1 if z.testzip() else 0)",
                          exe}),
              0);
    // The same stub, header and archive laid end to end and adjusted by zip.
    const std::string ours = ReadAll(exe);
    const std::string stub = ReadAll(SFX_STUB);
    const std::string plain = ReadAll(zipPath);
    // Our stub and header followed by the unshifted archive; zip -A rewrites its offsets, so an
    // identical result means our shifted offsets match zip's.
    WriteAll(dir.path() / "adjusted.exe", ours.substr(0, stub.size() + 256) + plain);
    ASSERT_EQ(RunProgram(plat::FindProgram("zip"), {"-qA", dir / "adjusted.exe"}), 0);
    EXPECT_TRUE(ReadAll(dir.path() / "adjusted.exe") == ours);
  }
}

}  // namespace
