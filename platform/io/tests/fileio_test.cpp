/*
 * Tests for the plat::io file layer: positional and sequential reads and writes, removal,
 * truncation, whole-file replacement, hidden work-file names, opening only regular files, and
 * classifying paths. A fault seam (fault::FailNthCall, CallCount, ClearFaults) makes the Nth
 * counted call fail with a chosen errno. The failure can happen once or on every call from then
 * on, and can be limited to one kind of operation. Tests read back the call counts to check which
 * kind each function counts as. The ReplaceFile tests first count the calls of a successful run,
 * then fail each of those calls in turn.
 */
#include "platform/FileIo.h"
#include "platform/FileIoTesting.h"
#include "platform/TempNames.h"
#include "testsupport/LongName.h"
#include "testsupport/SmallDisk.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace plat::io;

// Each test gets its own empty file made by mkstemp under TMPDIR, or under /tmp when TMPDIR is
// unset or empty, together with its open descriptor; TearDown closes the descriptor and removes
// the file.
class FileIoTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string t = std::string(base && *base ? base : "/tmp") + "/fileio.XXXXXX";
    path_ = t;
    // mkstemp rewrites the XXXXXX in place, so it needs a writable buffer; path_ is a copy whose
    // data() is non-const.
    fd_ = mkstemp(path_.data());
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  std::string path_;
  int fd_ = -1;
  fault::ScopedFaults faults_;
};

// Writing 12 bytes at offset 5 leaves bytes 0 to 4 as a hole. A 64-byte read at offset 5 returns
// only the 12 bytes that are there.
TEST_F(FileIoTest, WritesAndReadsAt64BitOffsetsAndStopsAtEnd) {
  const std::string data = "hello, world";
  ASSERT_TRUE(WriteAt(fd_, data.data(), data.size(), 5));
  char buf[64] = {};
  EXPECT_EQ(ReadAt(fd_, buf, sizeof buf, 5), ssize_t(data.size()));
  EXPECT_EQ(std::string(buf, data.size()), data);
  EXPECT_EQ(ReadAt(fd_, buf, 4, 0), 4);  // the hole reads as zeros
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  // 1 << 33 is 8589934592, beyond any 32-bit offset; a read there returns 0 for end of file, not
  // an error.
  EXPECT_EQ(ReadAt(fd_, buf, 4, int64_t(1) << 33), 0);  // past the end
  // Read and Write use the descriptor's own position, so it is rewound first; the 5 bytes read
  // here come from the hole.
  ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
  EXPECT_EQ(Read(fd_, buf, 5), 5);
  ASSERT_TRUE(Write(fd_, "x", 1));
}

// A removal reports what happened, and counts as a write for the seam.
TEST_F(FileIoTest, RemoveFileSaysWhetherTheFileWent) {
  const std::string other = path_ + ".other";
  std::ofstream(other) << "x";
  // Only the first write-kind call fails, and only once. The failed removal must leave the file in
  // place, the next call removes it, and a third call on the missing file fails with ENOENT.
  fault::FailNthCall(1, EROFS, false, fault::Op::Write);
  EXPECT_FALSE(RemoveFile(other));
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(::access(other.c_str(), F_OK), 0);
  EXPECT_TRUE(RemoveFile(other));
  EXPECT_NE(::access(other.c_str(), F_OK), 0);
  EXPECT_FALSE(RemoveFile(other));
  EXPECT_EQ(errno, ENOENT);
  // The injected failure, the success and the ENOENT failure are all counted, so failed calls
  // count too.
  EXPECT_EQ(fault::CallCount(fault::Op::Write), 3);
}

// A file cut shorter needs no room: a disk planned full (writes failing
// from the first on) still takes the cut; a plan for cuts fails it.
TEST_F(FileIoTest, TruncateCutsTheFileAndIsACallOfItsOwnKind) {
  ASSERT_TRUE(WriteAt(fd_, "abcdef", 6, 0));
  // This persistent ENOSPC plan fails every write-kind call, yet the cut below succeeds, so
  // Truncate is not counted as a write.
  fault::FailNthCall(1, ENOSPC, true, fault::Op::Write);
  EXPECT_TRUE(Truncate(fd_, 4));
  EXPECT_EQ(::lseek(fd_, 0, SEEK_END), 4);
  // A one-shot EIO plan for the Truncate kind fails the next cut and leaves the length at 4.
  fault::FailNthCall(1, EIO, false, fault::Op::Truncate);
  EXPECT_FALSE(Truncate(fd_, 2));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(::lseek(fd_, 0, SEEK_END), 4);
  EXPECT_TRUE(Truncate(fd_, 2));
  EXPECT_EQ(::lseek(fd_, 0, SEEK_END), 2);
  EXPECT_EQ(fault::CallCount(fault::Op::Truncate), 2);
  EXPECT_EQ(fault::CallCount(fault::Op::Write), 0);
  // A negative length is refused with EINVAL.
  EXPECT_FALSE(Truncate(fd_, -1));
  EXPECT_EQ(errno, EINVAL);
  fault::ClearFaults();
}

TEST_F(FileIoTest, NthCallFailsOnceOrForEver) {
  char c = 'a';
  struct Case {
    bool persistent;
    fault::Op op;
    int err;
    bool expect[4];
  };
  // Every case fails the second call. A one-shot plan fails only call 2, while a persistent plan
  // fails calls 2, 3 and 4. The third case still fails its own second call after eight earlier
  // writes, so counting starts when the plan is set.
  const Case cases[] = {
      {false, fault::Op::Any, EIO, {true, false, true, true}},
      {true, fault::Op::Any, ENOSPC, {true, false, false, false}},
      {false, fault::Op::Write, ENOSPC, {true, false, true, true}},
  };
  for (const Case& k : cases) {
    fault::FailNthCall(2, k.err, k.persistent, k.op);
    for (int i = 0; i < 4; ++i) {
      // errno is reset so that a value left by an earlier call cannot satisfy the check below.
      errno = 0;
      const bool ok = WriteAt(fd_, &c, 1, i);
      EXPECT_EQ(ok, k.expect[i]) << "call " << i + 1;
      if (!ok) {
        EXPECT_EQ(errno, k.err);
      }
    }
  }
  // Reads are not counted against a write-only plan.
  fault::FailNthCall(1, EIO, true, fault::Op::Write);
  // The read goes through under a write-only plan, while the first Write, the first counted call,
  // fails.
  EXPECT_EQ(ReadAt(fd_, &c, 1, 0), 1);
  EXPECT_FALSE(Write(fd_, &c, 1));
  EXPECT_EQ(fault::CallCount(fault::Op::Read), 1);
  fault::ClearFaults();
  // With the plan cleared, the same Write succeeds.
  EXPECT_TRUE(Write(fd_, &c, 1));
}

// Reads the whole file as raw bytes, so the 100000-byte payloads compare exactly.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Counts the entries other than "." and ".."; it returns 0 when the folder cannot be opened. The
// tests use it to show that no temporary file was left behind.
int EntriesIn(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
  }
  return n;
}

TEST(ReplaceFile, AFailureAtAnyCallLeavesTheOldFileAndNoTemporary) {
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/replace.XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/f.txt";
  const std::string before = "old contents";
  std::ofstream(path, std::ios::binary) << before;
  // Mode 0640 lets the test check that a replacement keeps the old file's permissions.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const std::string data(100000, 'n');

  fault::ScopedFaults faults;
  ASSERT_TRUE(ReplaceFile(path, data));
  // The calls made by one successful run bound the loop below, so each call is failed in turn. For
  // example, 6 calls give 6 runs for each errno and each persistence, 24 in all.
  const int64_t calls = fault::CallCount();
  EXPECT_EQ(Slurp(path), data);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions

  for (int err : {EIO, ENOSPC}) {
    for (bool persistent : {false, true}) {
      for (int64_t n = 1; n <= calls; ++n) {
        // The old contents are restored before each attempt, because the first attempt follows the
        // successful replacement above.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        fault::FailNthCall(n, err, persistent);
        errno = 0;
        EXPECT_FALSE(ReplaceFile(path, data)) << n;
        // errno must be the injected error, not one left by cleanup after the failure.
        EXPECT_EQ(errno, err) << n;
        fault::ClearFaults();
        EXPECT_EQ(Slurp(path), before) << n;
        // Exactly one entry, f.txt: no work file survives a failure at any call.
        EXPECT_EQ(EntriesIn(dir), 1) << n;
      }
    }
  }
  unlink(path.c_str());
  rmdir(dir.c_str());
}


// A work file's name beside a target fits the folder's limit whatever the
// target's length: the name is cut, between two characters, and the
// suffix (a mkstemp template too) stays whole. A file of the longest name
// the disk takes is replaced as any other.
TEST(HiddenNameBeside, FitsTheNameLimitForTheLongestNames) {
  testsupport::TempDir dir{"beside"};
  const struct {
    // Cases with an empty want are checked only by the rules below, since the exact cut depends on
    // the name.
    std::string name, suffix, want;  // want: the name made, "" when cut
  } cases[] = {
      {"a.txt", ".XXXXXX", ".a.txt.XXXXXX"},
      {testsupport::LongName(240, ".txt"), ".0123abcd.part", ""},
      {testsupport::LongName(255, ".txt"), ".XXXXXX", ""},
      {testsupport::LongName(255, "", true), ".XXXXXX", ""},
      {testsupport::LongName(255, "", true), ".0123abcd.tmp", ""},
  };
  const int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);
  for (const auto& c : cases) {
    const std::string made = HiddenNameBeside(dir.path() + "/" + c.name, c.suffix);
    // A name in a folder open as a descriptor is made the same way.
    EXPECT_EQ(dir.path() + "/" + HiddenNameBeside(dirFd, c.name, c.suffix), made);
    // The name made must start with a dot and sit directly in the folder.
    ASSERT_EQ(made.rfind(dir.path() + "/.", 0), 0u) << made;
    const std::string name = made.substr(dir.path().size() + 1);
    if (!c.want.empty()) {
      EXPECT_EQ(name, c.want);
    }
    EXPECT_LE(name.size(), size_t(NAME_MAX)) << c.name.size();
    ASSERT_GE(name.size(), c.suffix.size() + 1);
    EXPECT_EQ(name.substr(name.size() - c.suffix.size()), c.suffix);
    // kept is the text between the leading dot and the suffix; for ".a.txt.XXXXXX" it is "a.txt".
    // It must be a prefix of the target's name.
    const std::string kept = name.substr(1, name.size() - c.suffix.size() - 1);
    EXPECT_EQ(c.name.rfind(kept, 0), 0u) << "not the start of the name";
    // The byte just after the cut must not be a UTF-8 continuation byte (10xxxxxx); otherwise the
    // cut split a multi-byte character.
    EXPECT_NE(uint8_t(c.name[kept.size()]) & 0xC0, 0x80) << "cut inside a character: " << kept.size();
    // Creating the file with O_EXCL shows that the system accepts the name and that nothing else
    // holds it.
    const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0) ::close(fd), ::unlink(made.c_str());
  }
  ::close(dirFd);
  for (const bool wide : {false, true}) {
    const std::string path = dir.path() + "/" + testsupport::LongName(255, "", wide);
    ASSERT_TRUE(ReplaceFile(path, "first")) << std::strerror(errno);
    ASSERT_TRUE(ReplaceFile(path, "second")) << std::strerror(errno);
    EXPECT_EQ(Slurp(path), "second");
    // One entry after both replacements: the work file did not stay beside the target.
    EXPECT_EQ(EntriesIn(dir.path()), 1);
    ::unlink(path.c_str());
  }
}

// On a real disk that fills up on the way (or is full from the start) the
// replacement fails as a full disk, the old file stays whole and no
// temporary file is left; with room again it works.
TEST(ReplaceFile, OnAFullDiskKeepsTheOldFile) {
  testsupport::SmallDisk disk(256 * 1024);
  // A small disk cannot always be mounted, so the test is skipped instead of failed, and the
  // reason is reported.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string path = disk.path() + "/f.txt";
  const std::string before(10000, 'o');
  ASSERT_TRUE(ReplaceFile(path, before));
  const std::string data(100000, 'n');
  // 8192 bytes of room fills up partway through the 100000-byte write; 0 bytes means the disk is
  // full from the start.
  for (const size_t room : {size_t(8192), size_t(0)}) {
    ASSERT_TRUE(disk.Fill(room));
    errno = 0;
    EXPECT_FALSE(ReplaceFile(path, data)) << room;
    EXPECT_EQ(errno, ENOSPC) << room;
    EXPECT_EQ(Slurp(path), before) << room;
    EXPECT_EQ(EntriesIn(disk.path()), 2) << room;  // the file and the filler
    disk.Unfill();
  }
  ASSERT_TRUE(ReplaceFile(path, data));
  EXPECT_EQ(Slurp(path), data);
}

// A FIFO, a device or a folder is refused at once (never waited on, never
// truncated); a regular file opens and is truncated only after the check.
TEST(OpenRegular, RefusesEverythingButRegularFiles) {
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/openreg.XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  const std::string fifo = dir + "/fifo", file = dir + "/file", fresh = dir + "/fresh";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  { std::ofstream(file) << "old contents"; }
  // Opening a FIFO can block until a peer opens it. alarm bounds the wait, and alarm(0) below
  // cancels it.
  alarm(20);  // a hang fails the test instead of stopping the run
  struct Case {
    std::string path;
    int flags;
    int err;
  } cases[] = {
      {fifo, O_WRONLY | O_CREAT | O_TRUNC, ENXIO},
      {fifo, O_RDONLY, ENXIO},
      {fifo, O_RDWR | O_CREAT, ENXIO},
      {dir, O_RDONLY, EISDIR},
      {"/dev/null", O_WRONLY | O_TRUNC, ENXIO},
      {dir + "/missing/x", O_WRONLY | O_CREAT, ENOENT},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(OpenRegular(c.path, c.flags), -1) << c.path;
    EXPECT_EQ(errno, c.err) << c.path;
  }
  alarm(0);
  struct stat st {};
  // The refused FIFO is still a FIFO.
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  int fd = OpenRegular(file, O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  // The descriptor handed back does not carry O_NONBLOCK.
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_TRUE(Write(fd, "new", 3));
  ::close(fd);
  std::ifstream in(file);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // O_TRUNC took effect: "new" replaced the 12 bytes of "old contents".
  EXPECT_EQ(back, "new");
  // With O_CREAT, the mode argument is passed through for a new file.
  fd = OpenRegular(fresh, O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  for (const std::string& p : {fifo, file, fresh}) ::unlink(p.c_str());
  ::rmdir(dir.c_str());
}

TEST(KindOf, TellsWhatAPathNamesAndWhatCannotBeLookedAt) {
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/kindof.XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  const std::string file = dir + "/file", fifo = dir + "/fifo", toFile = dir + "/tofile", toDir = dir + "/todir",
                    dangling = dir + "/dangling", loop = dir + "/loop";
  { std::ofstream(file) << "x"; }
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(file.c_str(), toFile.c_str()), 0);
  ASSERT_EQ(symlink(dir.c_str(), toDir.c_str()), 0);
  ASSERT_EQ(symlink((dir + "/none").c_str(), dangling.c_str()), 0);
  // The link names itself, so following it fails with ELOOP.
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  struct Case {
    std::string path;
    // followed is KindOf's default; unfollowed passes false and looks at a link itself, so every
    // link reads as Other.
    PathKind followed, unfollowed;
  } cases[] = {
      {"", PathKind::Missing, PathKind::Missing},
      {dir + "/none", PathKind::Missing, PathKind::Missing},
      {file + "/below", PathKind::Missing, PathKind::Missing},  // ENOTDIR
      {file, PathKind::File, PathKind::File},
      {dir, PathKind::Folder, PathKind::Folder},
      {fifo, PathKind::Other, PathKind::Other},
      {toFile, PathKind::File, PathKind::Other},
      {toDir, PathKind::Folder, PathKind::Other},
      {dangling, PathKind::Missing, PathKind::Other},
      {loop, PathKind::Unreachable, PathKind::Other},  // ELOOP
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf(c.path), c.followed) << c.path;
    EXPECT_EQ(KindOf(c.path, false), c.unfollowed) << c.path;
    // What is missing says so in errno, as what cannot be looked at does.
    errno = 0;
    if (KindOf(c.path) == PathKind::Missing) {
      EXPECT_TRUE(errno == ENOENT || errno == ENOTDIR) << c.path << ": " << errno;
    }
  }
  EXPECT_TRUE(Exists(file) && IsFile(file) && !IsFolder(file));
  EXPECT_TRUE(Exists(dir) && IsFolder(dir) && !IsFile(dir));
  EXPECT_TRUE(Exists(fifo) && !IsFile(fifo) && !IsFolder(fifo));
  EXPECT_FALSE(Exists(dangling));
  // Without following, the dangling link itself exists.
  EXPECT_TRUE(Exists(dangling, false));
  EXPECT_FALSE(Exists(loop));
  for (const std::string& p : {file, fifo, toFile, toDir, dangling, loop}) ::unlink(p.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
