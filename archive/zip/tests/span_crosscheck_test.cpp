// Spanned sets against independent tools: our part files, renamed to the
// peers' split naming, are read by 7z; a set split by zip, renamed to our
// part naming, is joined by ReadSpan and extracts to the original tree.
#include "ZipTestUtil.h"
#include "zip/ZipArchiver.h"
#include "ZipArchiverImpl.h"

#include "platform/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zip;
using namespace ztest;
namespace fs = std::filesystem;

namespace {

bool Have(const char* program) { return ::access(program, X_OK) == 0; }

// std::system returns the raw wait status, which is 0 only when the command ran and exited with 0.
int Sh(const std::string& command) { return std::system(command.c_str()); }

// The same linear congruential generator with the seed as a parameter, so each seed gives its own
// repeatable bytes.
std::string Noise(size_t n, uint32_t x) {
  std::string s(n, '\0');
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

void MakeTree(const std::string& root) {
  WriteFile(root + "/tree/a.txt", std::string(70000, 'a') + "end\n");
  WriteFile(root + "/tree/sub/noise.bin", Noise(150000, 7));
  // The two names differ only in letter case, and both files must come out with their own
  // contents.
  WriteFile(root + "/tree/sub/Noise.BIN", Noise(1000, 9));
}

}  // namespace

TEST(ZipSpanCrossCheck, OurPartFilesReadBy7z) {
  if (!Have("/usr/bin/zip") || !Have("/usr/bin/7z")) GTEST_SKIP() << "zip or 7z missing";
  TempDir dir;
  MakeTree(dir.path());
  ASSERT_EQ(Sh("cd '" + std::string(dir.path()) + "' && /usr/bin/zip -q -r plain.zip tree"), 0);
  TZipArchiver z;
  z.Unattended = true;
  z.MinFreeVolumeSize = 1;
  // A 64 KiB part limit, with 150000 bytes of incompressible noise, gives at least three parts, as
  // asserted below.
  z.MaxVolumeSize = 64 * 1024;
  ASSERT_EQ(Internals(z).WriteSpan(dir / "plain.zip", dir / "set.zip"), 0) << z.LastMessage;
  int parts = 0;
  while (fs::exists(std::string(dir / "set") + TZipArchiver::Impl::VolumeNumberText(parts) + ".zip")) ++parts;
  ASSERT_GE(parts, 3);
  // The peers' naming: set.z01, set.z02, ..., the last one set.zip.
  fs::create_directories(dir / "peer");
  for (int i = 0; i < parts; ++i) {
    char ext[8];
    // With three parts the copies are named set.z01, set.z02 and set.zip.
    std::snprintf(ext, sizeof ext, i == parts - 1 ? "zip" : "z%02d", i + 1);
    fs::copy_file(std::string(dir / "set") + TZipArchiver::Impl::VolumeNumberText(i) + ".zip",
                  std::string(dir / "peer") + "/set." + ext);
  }
  EXPECT_EQ(Sh("cd '" + std::string(dir / "peer") + "' && /usr/bin/7z t set.zip >/dev/null"), 0);
  EXPECT_EQ(Sh("cd '" + std::string(dir / "peer") + "' && /usr/bin/7z x -oout set.zip >/dev/null"), 0);
  EXPECT_EQ(ReadFile(dir / "peer/out/tree/sub/noise.bin"), Noise(150000, 7));
  EXPECT_EQ(ReadFile(dir / "peer/out/tree/sub/Noise.BIN"), Noise(1000, 9));
}

TEST(ZipSpanCrossCheck, ASetSplitByZipJoinsAndExtracts) {
  if (!Have("/usr/bin/zip") || !Have("/usr/bin/unzip")) GTEST_SKIP() << "zip or unzip missing";
  TempDir dir;
  MakeTree(dir.path());
  // zip -s 64k names its parts split.z01, split.z02, … and the last one split.zip.
  ASSERT_EQ(Sh("cd '" + std::string(dir.path()) + "' && /usr/bin/zip -q -r -s 64k split.zip tree"), 0);
  int parts = 1;
  while (fs::exists(dir / ("split.z" + std::string(parts < 10 ? "0" : "") + std::to_string(parts)))) ++parts;
  ASSERT_GE(parts, 3);
  for (int i = 1; i <= parts; ++i) {
    const std::string from = i == parts ? "split.zip" : "split.z" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    // split.z01 becomes the part numbered by VolumeNumberText(0); the last part, split.zip, takes
    // the highest number.
    fs::copy_file(dir / from, std::string(dir / "arch") + TZipArchiver::Impl::VolumeNumberText(i - 1) + ".zip");
  }
  TZipArchiver z;
  z.Unattended = true;
  const std::string last = std::string(dir / "arch") + TZipArchiver::Impl::VolumeNumberText(parts - 1) + ".zip";
  z.SetZipFilename(last);
  // Opening the last part reports a zero-based disk number, one less than the count of parts.
  EXPECT_EQ(z.LastDiskNumber, parts - 1);
  std::string out = dir / "joined/";
  fs::create_directories(out);
  // The joined archive is written under out and is then tested and extracted by unzip.
  ASSERT_EQ(Internals(z).ReadSpan(last, out), 0) << z.LastMessage;
  ASSERT_EQ(Sh("/usr/bin/unzip -tq '" + out + "' >/dev/null"), 0);
  ASSERT_EQ(Sh("/usr/bin/unzip -q '" + out + "' -d '" + std::string(dir / "x") + "'"), 0);
  EXPECT_EQ(ReadFile(dir / "x/tree/a.txt"), std::string(70000, 'a') + "end\n");
  EXPECT_EQ(ReadFile(dir / "x/tree/sub/noise.bin"), Noise(150000, 7));
  EXPECT_EQ(ReadFile(dir / "x/tree/sub/Noise.BIN"), Noise(1000, 9));
}
