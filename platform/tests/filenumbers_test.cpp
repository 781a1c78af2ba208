/*
 * Exercises FileTable, which maps small file numbers to open files and reports each failure as a
 * runtime error number, with 0 for success. The fixture makes a fresh temporary folder per test
 * and closes every number before deleting it. The tests cover opening in each mode and its errors,
 * reading lines with any line end, fixed-length records and raw byte access, the translation of
 * errno values through an injected open hook, the refusal of anything but regular files, the
 * read-only fallback of the default access, and the sticky first error of buffered output.
 */
#include "platform/FileNumbers.h"
#include "platform/FileNumbersTesting.h"
#include "platform/FileIoTesting.h"

#include "testsupport/TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat;
namespace fs = std::filesystem;

namespace {

class NumberedFiles : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = testsupport::TempRoot() + "/platform-files-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so tmpl holds the created folder's name once it
    // succeeds.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Closing first flushes and releases every file before its folder is removed.
    files_.CloseAll();
    fs::remove_all(dir_);
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  std::string Contents(const std::string& name) const {
    std::ifstream in(P(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the next line reads it.
  void Write(const std::string& name, const std::string& data) { std::ofstream(P(name), std::ios::binary) << data; }
  std::string dir_;
  FileTable files_;
};

}  // namespace

TEST_F(NumberedFiles, OpenFollowsTheModes) {
  Write("old.txt", "old contents");
  struct Row {
    const char* what;
    std::string path;
    FileMode mode;
    FileAccess access;
    int recLen;
    int err;
  } rows[] = {
      {"input of a missing file", P("none.txt"), FileMode::Input, FileAccess::Default, 128, rterr::FileNotFound},
      {"input in a missing folder", P("nodir/none.txt"), FileMode::Input, FileAccess::Default, 128,
       rterr::PathNotFound},
      {"output in a missing folder", P("nodir/new.txt"), FileMode::Output, FileAccess::Default, 128,
       rterr::PathNotFound},
      {"a folder", dir_, FileMode::Input, FileAccess::Default, 128, rterr::PathFileAccessError},
      {"random read of a missing file", P("none.dat"), FileMode::Random, FileAccess::Read, 128, rterr::FileNotFound},
      {"bad record length", P("r.dat"), FileMode::Random, FileAccess::Default, 0, rterr::BadRecordLength},
      {"empty name", "", FileMode::Input, FileAccess::Default, 128, rterr::BadFileName},
  };
  for (const auto& r : rows) {
    // Each failed open must leave number 1 free, or the next row would report FileAlreadyOpen
    // instead of its own error.
    EXPECT_EQ(files_.Open(1, r.path, r.mode, r.access, r.recLen), r.err) << r.what;
    EXPECT_FALSE(files_.IsOpen(1)) << r.what;
  }
  // Both 0 and 512 lie outside the accepted file numbers.
  EXPECT_EQ(files_.Open(0, P("x"), FileMode::Output), rterr::BadFileNameOrNumber);
  EXPECT_EQ(files_.Open(512, P("x"), FileMode::Output), rterr::BadFileNameOrNumber);

  // Output truncates, Append adds, Binary creates.
  ASSERT_EQ(files_.Open(1, P("old.txt"), FileMode::Output), 0);
  // A number holds one file, and a file open for output cannot be opened again under another
  // number, even for input.
  EXPECT_EQ(files_.Open(1, P("other.txt"), FileMode::Output), rterr::FileAlreadyOpen);
  EXPECT_EQ(files_.Open(2, P("old.txt"), FileMode::Input), rterr::FileAlreadyOpen);
  EXPECT_EQ(files_.Print(1, "one"), 0);
  EXPECT_EQ(files_.Print(1, "two", true), 0);
  // "one" plus CR LF is 5 bytes and "two" without a line end (the true argument) is 3, so 8; the
  // count includes output not yet flushed.
  EXPECT_EQ(files_.Lof(1), 8);
  EXPECT_EQ(files_.Close(1), 0);
  ASSERT_EQ(files_.Open(1, P("old.txt"), FileMode::Append), 0);
  EXPECT_EQ(files_.Print(1, "three"), 0);
  files_.Close(1);
  // Append kept the earlier text and continued right after "two", which had no line end.
  EXPECT_EQ(Contents("old.txt"), "one\r\ntwothree\r\n");
  ASSERT_EQ(files_.Open(3, P("new.bin"), FileMode::Binary), 0);
  EXPECT_EQ(files_.Lof(3), 0);
  EXPECT_EQ(files_.FreeFile(), 1);
  ASSERT_EQ(files_.Open(1, P("old.txt"), FileMode::Input), 0);
  EXPECT_EQ(files_.Open(2, P("old.txt"), FileMode::Input), 0);  // reading twice is fine
  EXPECT_EQ(files_.FreeFile(), 4);
  // Print needs an output file and GetRecord a random one; Input and Binary are refused.
  EXPECT_EQ(files_.Print(1, "x"), rterr::BadFileMode);
  std::string rec;
  EXPECT_EQ(files_.GetRecord(3, 1, rec), rterr::BadFileMode);
}

TEST_F(NumberedFiles, LineInputReadsEveryLineEnd) {
  // The file mixes CR LF, LF, a lone CR, an empty line and a last line with no end, so Eof becomes
  // true only after "last" is read.
  Write("lines.txt", "a\r\nb\nc\rd\r\n\r\nlast");
  ASSERT_EQ(files_.Open(1, P("lines.txt"), FileMode::Input), 0);
  std::vector<std::string> got;
  std::string line;
  while (!files_.Eof(1)) {
    ASSERT_EQ(files_.LineInput(1, line), 0);
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d", "", "last"}));
  EXPECT_EQ(files_.LineInput(1, line), rterr::InputPastEndOfFile);
}

TEST_F(NumberedFiles, LineInputAcrossTheReadBlock) {
  // A CR LF split over the read-ahead block and a line longer than it.
  std::string data(65535, 'x');
  // The CR is byte 65535 and the LF byte 65536, and the y line alone is 70000 bytes, so both must
  // be read across several refills.
  data += "\r\n" + std::string(70000, 'y') + "\nz";
  Write("big.txt", data);
  ASSERT_EQ(files_.Open(1, P("big.txt"), FileMode::Input), 0);
  std::string line;
  ASSERT_EQ(files_.LineInput(1, line), 0);
  EXPECT_EQ(line.size(), 65535u);
  ASSERT_EQ(files_.LineInput(1, line), 0);
  EXPECT_EQ(line, std::string(70000, 'y'));
  ASSERT_EQ(files_.LineInput(1, line), 0);
  EXPECT_EQ(line, "z");
  // The final line had no terminator, yet reading it reaches end of file.
  EXPECT_TRUE(files_.Eof(1));
}

TEST_F(NumberedFiles, RecordsAndBytes) {
  ASSERT_EQ(files_.Open(1, P("r.dat"), FileMode::Random, FileAccess::ReadWrite, 4), 0);
  EXPECT_EQ(files_.RecordLength(1), 4);
  EXPECT_EQ(files_.PutRecord(1, 2, "abcd"), 0);
  EXPECT_EQ(files_.PutRecord(1, 1, "xy"), 0);
  EXPECT_EQ(files_.PutRecord(1, 1, "toolong"), rterr::BadRecordLength);
  EXPECT_EQ(files_.PutRecord(1, 0, "a"), rterr::BadRecordNumber);
  // Record 2 was written first and extended the file to two 4-byte records.
  EXPECT_EQ(files_.Lof(1), 8);
  std::string rec;
  ASSERT_EQ(files_.GetRecord(1, 1, rec), 0);
  EXPECT_EQ(rec, std::string("xy\0\0", 4));
  EXPECT_FALSE(files_.Eof(1));
  // Beyond this, reading past the end also sets Eof.
  ASSERT_EQ(files_.GetRecord(1, 9, rec), 0);  // past the end: zero bytes
  EXPECT_EQ(rec, std::string(4, '\0'));
  EXPECT_TRUE(files_.Eof(1));
  // The byte offset (n - 1) * 4 would not fit in 64 bits, so the number is refused.
  EXPECT_EQ(files_.GetRecord(1, INT64_MAX, rec), rterr::BadRecordNumber);
  files_.Close(1);
  EXPECT_EQ(Contents("r.dat"), std::string("xy\0\0abcd", 8));

  ASSERT_EQ(files_.Open(2, P("r.dat"), FileMode::Binary, FileAccess::Read), 0);
  char buf[16];
  size_t got = 0;
  // Offsets 6 and 7 of "xy\0\0abcd" are "cd"; a read cut short by the end is not an error, and got
  // reports 2.
  EXPECT_EQ(files_.ReadAt(2, 6, buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "cd");
  // The file was opened with Read access, so writes are refused even in Binary mode.
  EXPECT_EQ(files_.WriteAt(2, 0, "z", 1), rterr::PathFileAccessError);
  // A negative offset is reported as a bad record number; number 9 was never opened.
  EXPECT_EQ(files_.ReadAt(2, -1, buf, 1, &got), rterr::BadRecordNumber);
  EXPECT_EQ(files_.ReadAt(9, 0, buf, 1, &got), rterr::BadFileNameOrNumber);
}

TEST_F(NumberedFiles, SystemErrorsBecomeTheOldNumbers) {
  struct Row {
    int err;
    int number;
  } rows[] = {
      {ENOENT, rterr::FileNotFound},      {ENOTDIR, rterr::PathNotFound},
      {EACCES, rterr::PermissionDenied},  {EPERM, rterr::PermissionDenied},
      {EROFS, rterr::ReadOnlyFileSystem}, {EEXIST, rterr::FileAlreadyExists},
      {ENOSPC, rterr::DiskFull},          {EDQUOT, rterr::DiskFull},
      {EMFILE, rterr::TooManyFiles},      {ENXIO, rterr::DeviceUnavailable},
      {ENOMEDIUM, rterr::DiskNotReady},   {EIO, rterr::DeviceIOError},
      {ENAMETOOLONG, rterr::BadFileName}, {EISDIR, rterr::PathFileAccessError},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ErrnoToRuntimeError(r.err), r.number) << r.err;
    FileTable t;
    // The hook stands in for the system open and returns the negated errno, as if the call had
    // failed with it.
    plat::FileTableTesting::SetOpenHook(t, [&](const std::string&, int, int) { return -r.err; });
    const int expected = r.err == ENOENT ? rterr::PathNotFound : r.number;  // the folder is missing too
    EXPECT_EQ(t.Open(1, "/no/such/folder/f.dat", FileMode::Random), expected) << r.err;
    EXPECT_FALSE(t.IsOpen(1));
  }
  EXPECT_EQ(RuntimeErrorText(rterr::FileNotFound), "File not found");
  EXPECT_EQ(RuntimeErrorText(rterr::PathFileAccessError), "Path/File access error");
  EXPECT_EQ(RuntimeErrorText(rterr::DiskNotReady), "Disk not ready");
  EXPECT_EQ(RuntimeErrorText(rterr::ReadOnlyFileSystem), "Read-only file system");
}

// A FIFO or a device named as a file is refused at once in every mode; a
// FIFO is never waited on.
TEST_F(NumberedFiles, OnlyRegularFilesOpen) {
  // A named pipe that nobody writes to; opening it blocking would hang.
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
  alarm(20);  // a hang fails the test instead of stopping the run
  for (FileMode mode : {FileMode::Input, FileMode::Output, FileMode::Append, FileMode::Random, FileMode::Binary}) {
    EXPECT_EQ(files_.Open(1, P("fifo"), mode, FileAccess::Default, 16), rterr::PathFileAccessError) << int(mode);
    // /dev/null is a device and dir_ is a folder; each mode must refuse all three.
    EXPECT_EQ(files_.Open(1, "/dev/null", mode, FileAccess::Default, 16), rterr::PathFileAccessError) << int(mode);
    EXPECT_EQ(files_.Open(1, dir_, mode, FileAccess::Default, 16), rterr::PathFileAccessError) << int(mode);
    EXPECT_FALSE(files_.IsOpen(1));
  }
  // Cancels the pending alarm before the run goes on.
  alarm(0);
  Write("kept.txt", "kept");
  ASSERT_EQ(files_.Open(1, P("kept.txt"), FileMode::Input), 0);
  files_.Close(1);
  ASSERT_EQ(files_.Open(1, P("kept.txt"), FileMode::Output), 0);
  files_.Close(1);
  // Output mode truncates the regular file that Input just read.
  EXPECT_EQ(Contents("kept.txt"), "");
}

TEST_F(NumberedFiles, DefaultAccessFallsBackToReading) {
  // A file without write permission, one on a read-only disk and an
  // immutable one open for reading in the random and binary modes.
  for (const int refused : {EACCES, EROFS, EPERM}) {
    for (const FileMode mode : {FileMode::Binary, FileMode::Random}) {
      FileTable t;
      std::vector<int> flagsSeen;
      // The hook records the access mode of every open attempt. It refuses read-write with the
      // chosen errno and serves any other attempt with a real read-only descriptor to an empty
      // file.
      plat::FileTableTesting::SetOpenHook(t, [&](const std::string&, int flags, int) {
        flagsSeen.push_back(flags & O_ACCMODE);
        Write("ro.dat", "");
        return (flags & O_ACCMODE) == O_RDWR ? -refused : ::open(P("ro.dat").c_str(), O_RDONLY | O_CLOEXEC);
      });
      ASSERT_EQ(t.Open(1, "/somewhere/ro.dat", mode), 0) << refused;
      // Read-write is tried first, and read-only only after that refusal.
      EXPECT_EQ(flagsSeen, (std::vector<int>{O_RDWR, O_RDONLY})) << refused;
      // The fallback descriptor is read-only, so a write fails with an access error.
      EXPECT_EQ(t.WriteAt(1, 0, "x", 1), rterr::PathFileAccessError) << refused;
    }
  }
  // A file that is not there cannot be made: the refusal is the reason,
  // not the missing file the reading open finds.
  const struct {
    int refused, number;
  } missing[] = {{EACCES, rterr::PermissionDenied},
                 {EROFS, rterr::ReadOnlyFileSystem},
                 {EPERM, rterr::PermissionDenied}};
  for (const auto& m : missing) {
    FileTable t;
    plat::FileTableTesting::SetOpenHook(t, [&](const std::string&, int flags, int) {
      // The read-only retry finds no file, but the result must be the first refusal's number, not
      // FileNotFound.
      return (flags & O_ACCMODE) == O_RDWR ? -m.refused : -ENOENT;
    });
    EXPECT_EQ(t.Open(1, P("new.dat"), FileMode::Binary), m.number) << m.refused;
    EXPECT_FALSE(t.IsOpen(1));
  }
}

// Sequential output whose write failed has a gap: that first error comes
// back from every later Print, Flush and Close, so a caller that looked
// only at the last of them (a listing's totals, then its close) still
// learns that the file is not complete. The text after the gap is never
// written.
TEST_F(NumberedFiles, SequentialOutputRepeatsItsFirstWriteError) {
  namespace fault = plat::io::fault;
  const std::string big(70 * 1024, 'x');  // more than the output buffer
  const struct {
    const char* what;
    bool failAtPrint;  // the failed write is a Print's own flush, or the Flush
  } cases[] = {{"a Print's write", true}, {"the Flush's write", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(files_.Open(1, P("out.txt"), FileMode::Output), 0);
    ASSERT_EQ(files_.Print(1, "head"), 0);
    {
      fault::ScopedFaults faults;
      // The first write call fails once with ENOSPC; the third argument false makes the fault
      // non-persistent, and it ends with the scope.
      fault::FailNthCall(1, ENOSPC, false, fault::Op::Write);
      const int first = c.failAtPrint ? files_.Print(1, big) : files_.Flush(1);
      EXPECT_EQ(first, rterr::DiskFull) << c.what;
    }
    // Writes work again here, yet the first error keeps coming back.
    EXPECT_EQ(files_.Print(1, "totals"), rterr::DiskFull) << c.what;
    EXPECT_EQ(files_.Flush(1), rterr::DiskFull) << c.what;
    EXPECT_EQ(files_.Flush(1), rterr::DiskFull) << c.what;
    EXPECT_EQ(files_.Close(1), rterr::DiskFull) << c.what;
    // "head" was still buffered, so it went out with the failed write and nothing reached the
    // file.
    EXPECT_EQ(Contents("out.txt"), "") << c.what;
  }
}
