// Whole-file copies under failing reads and writes: converting to and from
// a self-extractor (which copy the data and rewrite the directory) and
// copying an archive. Every call of the file I/O helper that the operation
// makes is failed in turn, once and for ever, as an I/O error and as a
// full disk. Either the operation reports the failure, and the archives
// already there open and list exactly as before, with no file left
// behind; or the failure came after the result was in place (the listing
// of the new archive), and the result is whole.
#include "ZipTestUtil.h"
#include "zip/ZipArchiver.h"

#include "platform/FileIoTesting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

using namespace zip;
using namespace ztest;
namespace fault = plat::io::fault;

namespace {

// What a listing shows, to compare before and after.
std::string Listing(const std::string& path) {
  TZipArchiver z;
  z.Unattended = true;
  z.SetZipFilename(path);
  std::string s = z.ZipFilename().empty() ? "refused" : "listed";
  s += "|" + z.ZipComment + "|" + std::to_string(z.ZipDataOffset);
  for (const auto& e : z.DirEntries)
    s += "|" + e.FileName.str() + ":" + std::to_string(e.LocalHeaderOffset) + ":" + std::to_string(e.CompressedSize);
  return s;
}

std::set<std::string> Folder(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

struct Operation {
  const char* label;
  std::function<void(TempDir&)> prepare;  // the files before the operation
  std::function<int(TZipArchiver&, TempDir&)> run;
  std::vector<std::string> kept;  // archives that must list as before
  std::vector<std::string> made;  // what a successful run leaves
};

// Entries larger than the readers' buffers, so reads fail too, not only
// writes.
std::vector<TEntry> Entries() {
  std::vector<TEntry> es = TwoEntries();
  es[1].data = std::string(150000, 'g');
  return es;
}

std::vector<Operation> Operations() {
  const std::string archive = BuildZip(Entries(), "kept comment");
  const std::string stub =
      "\x7f"
      "ELF" +
      std::string(5000, 's');
  std::string header = "MPU";
  header.resize(256, '\0');
  // A program whose offsets count from the archive's start, so going back
  // rewrites the directory.
  const std::string program = BuildZip(Entries(), "kept comment", stub + header, false);
  return {
      {"to a self-extractor",
       [=](TempDir& d) {
         WriteFile(d / "a.zip", archive);
         WriteFile(d / "a.exe", "an older program");
         WriteFile(d / "stub.bin", stub);
       },
       [](TZipArchiver& z, TempDir& d) {
         z.SFXPath = d / "stub.bin";
         z.SetZipFilename(d / "a.zip");
         return z.MakeSelfExtracting();
       },
       {"a.zip"},
       {"a.zip", "a.exe"}},
      {"from a self-extractor",
       [=](TempDir& d) {
         WriteFile(d / "p.exe", program);
         WriteFile(d / "p.zip", archive + "older");
       },
       [](TZipArchiver& z, TempDir& d) {
         z.SetZipFilename(d / "p.exe");
         return z.MakeZipFromSelfExtracting();
       },
       {"p.exe", "p.zip"},
       {"p.zip"}},
      {"copy of an archive",
       [=](TempDir& d) {
         WriteFile(d / "a.zip", archive);
         WriteFile(d / "b.zip", BuildZip({TwoEntries()[0]}, "other"));
       },
       [](TZipArchiver& z, TempDir& d) { return z.CopyArchiveFile(d / "a.zip", d / "b.zip"); },
       {"a.zip", "b.zip"},
       {"a.zip", "b.zip"}},
  };
}

TEST(ZipFaults, AFailedWholeFileCopyLeavesEveryArchiveAsItWas) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.label);
    // Count the helper's calls of one clean run.
    int64_t calls = 0;
    std::vector<std::string> after;
    std::set<std::string> afterFiles;
    {
      TempDir d;
      op.prepare(d);
      TZipArchiver z;
      z.Unattended = true;
      z.HowToDelete = DeleteOpts::htdFinal;
      fault::ScopedFaults guard;
      fault::FailNthCall(INT64_MAX, EIO);
      ASSERT_EQ(op.run(z, d), 0);
      calls = fault::CallCount();
      for (const auto& m : op.made) after.push_back(Listing(d / m));
      afterFiles = Folder(d.path());
    }
    ASSERT_GT(calls, 2);
    for (int64_t n = 1; n <= calls; ++n) {
      for (bool persistent : {false, true}) {
        for (int err : {EIO, ENOSPC}) {
          SCOPED_TRACE("call " + std::to_string(n) + (persistent ? " for ever" : " once") +
                       (err == EIO ? " EIO" : " ENOSPC"));
          TempDir d;
          op.prepare(d);
          std::vector<std::string> before;
          std::vector<std::string> bytes;
          for (const auto& k : op.kept) {
            before.push_back(Listing(d / k));
            bytes.push_back(ReadFile(d / k));
          }
          const auto files = Folder(d.path());
          TZipArchiver z;
          z.Unattended = true;
          z.HowToDelete = DeleteOpts::htdFinal;
          int result;
          {
            fault::ScopedFaults guard;
            fault::FailNthCall(n, err, persistent);
            result = op.run(z, d);
          }
          if (result == 0) {
            EXPECT_EQ(Folder(d.path()), afterFiles);
            for (size_t i = 0; i < op.made.size(); ++i) EXPECT_EQ(Listing(d / op.made[i]), after[i]) << op.made[i];
            continue;
          }
          EXPECT_EQ(Folder(d.path()), files);
          for (size_t i = 0; i < op.kept.size(); ++i) {
            EXPECT_TRUE(ReadFile(d / op.kept[i]) == bytes[i]) << op.kept[i] << " changed";
            EXPECT_EQ(Listing(d / op.kept[i]), before[i]) << op.kept[i];
          }
        }
      }
    }
  }
}

}  // namespace
