/*
 * Carries out the descriptor and path helpers declared in FileIo.h and TempNames.h. Every read or
 * write of data goes through ReadLoop or WriteLoop, which first ask Injected whether a planned
 * test failure hits this call, then repeat the system call over EINTR and short transfers. The
 * fault globals are shared state: FailNthCall and ClearFaults reset them, and every counted call
 * advances them. ReplaceFile combines HiddenNameBeside, Write, Sync and a rename so that the old
 * file stays whole until the final rename.
 */
#include "platform/FileIo.h"
#include "platform/FileIoTesting.h"
#include "platform/TempNames.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::io {
namespace {

// Planned failure. Relaxed atomics: the counters are only meaningful to a
// test that plans failures on one thread, but the engines may read from
// worker threads while no failure is planned.
std::atomic<int64_t> gFailAt{0};  // 0: nothing planned
std::atomic<int> gFailErr{0};
std::atomic<bool> gPersistent{false};
std::atomic<int> gOp{int(fault::Op::Any)};
// Indexed by the value of fault::Op: slot Any counts every call, and the other slots count only
// their own kind.
std::atomic<int64_t> gCalls[4];

bool Matches(fault::Op want, fault::Op op) { return want == fault::Op::Any || want == op; }

// Counts the call; true when it is to fail (errno set).
bool Injected(fault::Op op) {
  gCalls[int(fault::Op::Any)].fetch_add(1, std::memory_order_relaxed);
  gCalls[int(op)].fetch_add(1, std::memory_order_relaxed);
  const int64_t at = gFailAt.load(std::memory_order_relaxed);
  if (at == 0) return false;
  const auto want = fault::Op(gOp.load(std::memory_order_relaxed));
  if (!Matches(want, op)) return false;
  // Compares the planned kind's counter, so with Op::Any the nth call of any kind fails.
  const int64_t n = gCalls[int(want)].load(std::memory_order_relaxed);
  if (n == at || (n > at && gPersistent.load(std::memory_order_relaxed))) {
    errno = gFailErr.load(std::memory_order_relaxed);
    return true;
  }
  return false;
}

template <class Fn>
ssize_t ReadLoop(void* buf, size_t n, Fn&& once) {
  // Checked once per call, before any byte moves, so an injected failure never leaves a partial
  // read behind.
  if (Injected(fault::Op::Read)) return -1;
  auto* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    // The offset done so far is passed on so that pread continues where the previous piece ended;
    // read ignores it and relies on the file position.
    const ssize_t r = once(p + done, n - done, int64_t(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    // Zero bytes means end of file: the loop stops and returns the short count.
    if (r == 0) break;
    done += size_t(r);
  }
  return ssize_t(done);
}

template <class Fn>
bool WriteLoop(const void* buf, size_t n, Fn&& once) {
  if (Injected(fault::Op::Write)) return false;
  auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = once(p + done, n - done, int64_t(done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    // Without this, a write that keeps returning 0 would spin forever.
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    done += size_t(w);
  }
  return true;
}

// The longest name a file in dir (or the folder open as dirFd) may have.
size_t NameLimit(const std::string& dir, int dirFd = -1) {
  // pathconf may change errno; restoring it keeps the caller's errno intact. A result of -1 (no
  // limit, or failure) falls back to NAME_MAX.
  const int saved = errno;
  const long n =
      dirFd >= 0 ? ::fpathconf(dirFd, _PC_NAME_MAX) : ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  errno = saved;
  return n > 0 ? size_t(n) : size_t(NAME_MAX);
}

// name's first bytes, at most n of them, ending where a character ends.
std::string_view CutAtCharacter(std::string_view name, size_t n) {
  if (name.size() <= n) return name;
  while (n > 0 && (uint8_t(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

}  // namespace

std::string NameWithRoomFor(const std::string& folder, std::string_view name, size_t extra) {
  const size_t limit = NameLimit(folder);
  // When extra reaches the limit, the name is cut to nothing.
  return std::string(CutAtCharacter(name, limit > extra ? limit - extra : 0));
}

std::string HiddenNameBeside(const std::string& target, std::string_view suffix) {
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string_view base = std::string_view(target).substr(slash == std::string::npos ? 0 : slash + 1);
  // The extra 1 is for the leading dot. Example: with a limit of 255 and a 13-byte suffix, base
  // keeps at most 241 bytes, and 1+241+13 = 255.
  return dir + "." + NameWithRoomFor(dir, base, 1 + suffix.size()) + std::string(suffix);
}

std::string HiddenNameBeside(int dirFd, std::string_view leaf, std::string_view suffix) {
  const size_t limit = NameLimit({}, dirFd), extra = 1 + suffix.size();
  return "." + std::string(CutAtCharacter(leaf, limit > extra ? limit - extra : 0)) + std::string(suffix);
}

ssize_t ReadAt(int fd, void* buf, size_t n, int64_t off) {
  return ReadLoop(buf, n, [&](char* p, size_t k, int64_t d) { return ::pread(fd, p, k, off_t(off + d)); });
}

ssize_t Read(int fd, void* buf, size_t n) {
  return ReadLoop(buf, n, [&](char* p, size_t k, int64_t) { return ::read(fd, p, k); });
}

bool WriteAt(int fd, const void* buf, size_t n, int64_t off) {
  return WriteLoop(buf, n, [&](const char* p, size_t k, int64_t d) { return ::pwrite(fd, p, k, off_t(off + d)); });
}

bool Write(int fd, const void* buf, size_t n) {
  return WriteLoop(buf, n, [&](const char* p, size_t k, int64_t) { return ::write(fd, p, k); });
}

bool Sync(int fd) {
  if (Injected(fault::Op::Write)) return false;
  int r;
  do {
    r = ::fdatasync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool RemoveFile(const std::string& path) {
  if (Injected(fault::Op::Write)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool Truncate(int fd, int64_t length) {
  if (Injected(fault::Op::Truncate)) return false;
  // Placed after Injected, so a refused negative length still counts as a call.
  if (length < 0) {
    errno = EINVAL;
    return false;
  }
  for (;;) {
    if (::ftruncate(fd, off_t(length)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (Injected(fault::Op::Write)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

int OpenRegular(const std::string& path, int flags, mode_t mode) {
  // O_TRUNC is kept out of open(2) so that nothing is cut before the file is known to be regular;
  // it is applied by ftruncate below, and only when the file was opened for writing.
  const bool truncate = (flags & O_TRUNC) != 0;
  // Non-blocking, so that opening a FIFO cannot wait for its other end.
  int fd;
  do {
    fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) err = errno;
  else if (S_ISDIR(st.st_mode)) err = EISDIR;
  else if (!S_ISREG(st.st_mode)) err = ENXIO;
  else if (truncate && (flags & O_ACCMODE) != O_RDONLY && ::ftruncate(fd, 0) != 0) err = errno;
  else if (const int fl = ::fcntl(fd, F_GETFL); fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) err = errno;
  if (err) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

bool ReplaceFile(const std::string& path, std::string_view data) {
  std::string target = path;
  struct stat st {};
  // lstat detects a link; the resolved target becomes the file that is replaced, so the rename
  // swaps the file it points to and keeps the link.
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real) {
      target = real;
      std::free(real);
    }
    exists = ::stat(target.c_str(), &st) == 0;
  }
  // A folder or any other non-regular file is refused as EISDIR.
  if (exists && !S_ISREG(st.st_mode)) {
    errno = EISDIR;
    return false;
  }

  std::random_device rd;
  std::string tmp;
  int fd = -1;
  // O_EXCL never reuses an existing name; only EEXIST tries another random name, and any other
  // error gives up at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(rd()));
    tmp = HiddenNameBeside(target, suffix);
    // 0666 less the umask: what a new file would get; an existing file's
    // mode is copied below.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = true;
  if (exists) {
    // A failed fchown is ignored, but a failed fchmod fails the whole replace; 07777 keeps setuid,
    // setgid and sticky as well as the permissions.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not ours to give away; the file stays with us, as a rewrite would.
    }
    ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  }
  ok = ok && Write(fd, data.data(), data.size()) && Sync(fd);
  // errno is captured before close and unlink can overwrite it.
  int err = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // Calls ::rename directly, so fault planning does not count this step; only the Write and Sync
  // above can be made to fail.
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  // Any failure removes the temporary file and reports the first error.
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = err;
  }
  return ok;
}

namespace fault {

void FailNthCall(int64_t n, int err, bool persistent, Op op) {
  // Counters restart at zero, so n counts calls from this point.
  for (auto& c : gCalls) c.store(0, std::memory_order_relaxed);
  gFailErr.store(err, std::memory_order_relaxed);
  gPersistent.store(persistent, std::memory_order_relaxed);
  gOp.store(int(op), std::memory_order_relaxed);
  gFailAt.store(n, std::memory_order_relaxed);
}

void ClearFaults() {
  gFailAt.store(0, std::memory_order_relaxed);
  for (auto& c : gCalls) c.store(0, std::memory_order_relaxed);
}

int64_t CallCount(Op op) { return gCalls[int(op)].load(std::memory_order_relaxed); }

}  // namespace fault
bool IsFileNamedBy(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  // fstat reads the open file and stat follows links on the name; both device and inode must
  // match.
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

PathKind KindOf(const std::string& path, bool followLinks) {
  if (path.empty()) {
    errno = ENOENT;
    return PathKind::Missing;
  }
  struct stat st {};
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unreachable;
  if (S_ISREG(st.st_mode)) return PathKind::File;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

}  // namespace plat::io
