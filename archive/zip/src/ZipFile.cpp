/*
 * Wraps one archive source or target, either an open file descriptor or an in-memory byte string,
 * behind a single logical position pos_ that Seek, Read, Write and CopyTo move. File reads and
 * writes are positioned at pos_, so the descriptor's own offset is never used. Small reads fill a
 * 64 KiB window (bufStart_, bufLen_) that later reads are served from, and any write into the file
 * drops that window. Failures are kept in error_ for the caller to inspect. Close resets every
 * field, and each Open, Create, Adopt or OpenBytes call begins with it.
 */
#include "zip/ZipFile.h"

#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zip {

namespace {
// Size of the read window. A request of this size or more bypasses the window, and the window is
// allocated at this size on the first buffered read.
constexpr size_t kBufferSize = 64 * 1024;
}

ZipFile::~ZipFile() { Close(); }

// Delegates to move assignment, which leaves the source with fd_ -1 so its destructor closes
// nothing.
ZipFile::ZipFile(ZipFile&& o) noexcept { *this = std::move(o); }

ZipFile& ZipFile::operator=(ZipFile&& o) noexcept {
  if (this != &o) {
    // Closing first keeps a descriptor this object already owns from leaking when it is
    // overwritten.
    Close();
    fd_ = std::exchange(o.fd_, -1);
    path_ = std::move(o.path_);
    pos_ = std::exchange(o.pos_, 0);
    buf_ = std::move(o.buf_);
    bufStart_ = std::exchange(o.bufStart_, 0);
    bufLen_ = std::exchange(o.bufLen_, 0);
    bytes_ = std::move(o.bytes_);
    memory_ = std::exchange(o.memory_, false);
    error_ = std::exchange(o.error_, 0);
    kernelCopyRefused_ = std::exchange(o.kernelCopyRefused_, false);
  }
  return *this;
}

// Returns false and leaves the object closed unless path names a regular file.
bool ZipFile::OpenRead(const std::string& path) {
  Close();
  // Opened without blocking, so that a pipe or a device never hangs the
  // reader; only regular files are archives.
  int fd;
  // Retried on EINTR so that a signal arriving during open is not reported as a failure.
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  path_ = path;
  return true;
}

// Truncates an existing file. The mode bits apply only when open creates the file, and the umask
// masks them.
bool ZipFile::Create(const std::string& path, unsigned mode) {
  Close();
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  return true;
}

// O_EXCL with O_NOFOLLOW fails on any existing entry, a symbolic link included, so an existing
// file is never truncated or followed.
bool ZipFile::CreateNew(const std::string& path, unsigned mode) {
  Close();
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  return true;
}

// Takes ownership of fd without checking it; Close will close it.
void ZipFile::Adopt(int fd, const std::string& path) {
  Close();
  fd_ = fd;
  path_ = path;
}

// name only labels the bytes. fd_ stays -1, so Write and CopyTo do nothing on this source.
bool ZipFile::OpenBytes(std::string bytes, const std::string& name) {
  Close();
  bytes_ = std::move(bytes);
  memory_ = true;
  path_ = name;
  return true;
}

// Clearing error_ and kernelCopyRefused_ means a reopened object starts with no recorded error and
// tries the kernel copy again.
void ZipFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  error_ = 0;
  kernelCopyRefused_ = false;
  memory_ = false;
  bytes_.clear();
  fd_ = -1;
  path_.clear();
  pos_ = 0;
  DropBuffer();
}

void ZipFile::DropBuffer() {
  bufStart_ = 0;
  bufLen_ = 0;
}

// fstat runs on every call, so the size reflects writes made through this object. Returns -1 when
// closed or when fstat fails.
int64_t ZipFile::Size() const {
  if (memory_) return static_cast<int64_t>(bytes_.size());
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Only pos_ moves. Positions past the end are accepted, and Read there returns 0.
bool ZipFile::Seek(int64_t pos) {
  if (!IsOpen() || pos < 0) return false;
  pos_ = pos;
  return true;
}

bool ZipFile::AtEnd() const {
  const int64_t size = Size();
  // A failed size query counts as the end, so loops that test AtEnd stop.
  return size < 0 || pos_ >= size;
}

// The count comes back short only at the end of the data or on an error; error_ tells the two
// apart. Example: with the window holding offsets 0..65535 and pos_ at 65000, a 1000-byte read
// copies 536 bytes from the window, then refills the window at 65536 for the remaining 464.
size_t ZipFile::Read(void* out, size_t n) {
  if (n == 0) return 0;
  uint8_t* dst = static_cast<uint8_t*>(out);
  if (memory_) {
    if (pos_ >= static_cast<int64_t>(bytes_.size())) return 0;
    const size_t take = std::min(n, bytes_.size() - static_cast<size_t>(pos_));
    std::memcpy(dst, bytes_.data() + pos_, take);
    pos_ += static_cast<int64_t>(take);
    return take;
  }
  if (fd_ < 0) return 0;
  size_t done = 0;
  while (done < n) {
    // Serve from the buffer when it holds the position.
    if (bufLen_ > 0 && pos_ >= bufStart_ && pos_ < bufStart_ + static_cast<int64_t>(bufLen_)) {
      const size_t at = static_cast<size_t>(pos_ - bufStart_);
      const size_t take = std::min(n - done, bufLen_ - at);
      std::memcpy(dst + done, buf_.data() + at, take);
      done += take;
      pos_ += static_cast<int64_t>(take);
      continue;
    }
    const size_t want = n - done;
    // Buffering would gain nothing for a read this large, so the bytes go straight to the caller
    // and the window is left as it is.
    if (want >= kBufferSize) {
      // Large reads go straight to the caller.
      const ssize_t got = plat::io::ReadAt(fd_, dst + done, want, pos_);
      // EIO is recorded when the helper failed without setting errno.
      if (got < 0) error_ = errno ? errno : EIO;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
      pos_ += got;
      continue;
    }
    if (buf_.size() != kBufferSize) buf_.resize(kBufferSize);
    const ssize_t got = plat::io::ReadAt(fd_, buf_.data(), kBufferSize, pos_);
    if (got < 0) error_ = errno ? errno : EIO;
    // An empty window cannot serve bytes that were left over from an earlier offset.
    if (got <= 0) {
      DropBuffer();
      break;
    }
    // The next pass of the loop serves the request from this new window.
    bufStart_ = pos_;
    bufLen_ = static_cast<size_t>(got);
  }
  return done;
}

// Copies up to n bytes from pos_ here to out.pos_ and advances both positions. Returns false only
// when nothing moved because a side is memory-backed or closed, or because the kernel copy is
// refused. It returns true otherwise, including a copy cut short at the end of the file and an I/O
// error, which is recorded in error_.
bool ZipFile::CopyTo(ZipFile& out, size_t n, size_t& copied) {
  copied = 0;
  if (memory_ || out.memory_ || fd_ < 0 || out.fd_ < 0 || kernelCopyRefused_) return false;
  // The kernel writes to out directly, so any bytes out has buffered could become outdated.
  out.DropBuffer();
  // What the read buffer holds already goes first.
  if (bufLen_ > 0 && pos_ >= bufStart_ && pos_ < bufStart_ + static_cast<int64_t>(bufLen_)) {
    const size_t at = static_cast<size_t>(pos_ - bufStart_);
    const size_t take = std::min(n, bufLen_ - at);
    if (out.Write(buf_.data() + at, take) != take) {
      error_ = out.error_;
      return true;
    }
    pos_ += static_cast<int64_t>(take);
    copied = take;
  }
  while (copied < n) {
    // Passing explicit offsets leaves the descriptors' own offsets unused. Copies are taken
    // because the call advances the offsets it is given.
    off64_t from = pos_, to = out.pos_;
    const ssize_t got = ::copy_file_range(fd_, &from, out.fd_, &to, n - copied, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
        // Not between these files: the caller reads and writes, and so
        // does every later copy from this file.
        kernelCopyRefused_ = true;
        // Bytes already taken from the window still count as a partial copy.
        return copied > 0;
      }
      error_ = errno ? errno : EIO;
      out.error_ = error_;
      return true;
    }
    if (got == 0) break;  // the end of this file
    pos_ += got;
    out.pos_ += got;
    copied += static_cast<size_t>(got);
  }
  return true;
}

// Writes at pos_ and returns n, or 0 on failure. The window is dropped first because it could hold
// bytes this write replaces.
size_t ZipFile::Write(const void* in, size_t n) {
  if (fd_ < 0) return 0;
  DropBuffer();
  // The helper writes everything or fails: a failed write wrote nothing
  // the caller may count on.
  if (!plat::io::WriteAt(fd_, in, n, pos_)) {
    error_ = errno ? errno : EIO;
    return 0;
  }
  pos_ += static_cast<int64_t>(n);
  return n;
}

}  // namespace zip
