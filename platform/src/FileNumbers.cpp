/*
 * Keeps the process's numbered open files and maps system errors to runtime error numbers and
 * their texts. Each number in FileTable owns an Entry holding the descriptor, its mode and
 * buffers. Input files are read in 64 KiB blocks and split into lines at CR, LF or CR LF. Output
 * and Append text is buffered until it reaches 64 KiB or is flushed by Flush or Close, and the
 * first failed write sticks. Random and Binary files use positioned reads and writes, with Random
 * ones addressed by fixed-length records counted from 1.
 */
#include "platform/FileNumbers.h"

#include "platform/FileIo.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// Zero maps to None; any errno not listed falls back to DeviceIOError.
int ErrnoToRuntimeError(int e) {
  switch (e) {
    case 0: return rterr::None;
    case ENOENT: return rterr::FileNotFound;
    case ENOTDIR: return rterr::PathNotFound;
    case EACCES:
    case EPERM:
    case EAGAIN:  // a lock held by another program
      return rterr::PermissionDenied;
    case EROFS: return rterr::ReadOnlyFileSystem;
    case EEXIST: return rterr::FileAlreadyExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return rterr::DiskFull;
    case EMFILE:
    case ENFILE: return rterr::TooManyFiles;
    case ENXIO:
    case ENODEV:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ESTALE: return rterr::DeviceUnavailable;
    case ENOMEDIUM: return rterr::DiskNotReady;
    case EIO: return rterr::DeviceIOError;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return rterr::BadFileName;
    case EBADF: return rterr::BadFileNameOrNumber;
    case EISDIR:
    case ELOOP:
    case EBUSY:
    case ETXTBSY: return rterr::PathFileAccessError;
    default: return rterr::DeviceIOError;
  }
}

// A number with no text of its own gets the generic application-defined text.
std::string RuntimeErrorText(int n) {
  switch (n) {
    case rterr::None: return "";
    case rterr::BadFileNameOrNumber: return "Bad file name or number";
    case rterr::FileNotFound: return "File not found";
    case rterr::BadFileMode: return "Bad file mode";
    case rterr::FileAlreadyOpen: return "File already open";
    case rterr::DeviceIOError: return "Device I/O error";
    case rterr::FileAlreadyExists: return "File already exists";
    case rterr::BadRecordLength: return "Bad record length";
    case rterr::DiskFull: return "Disk full";
    case rterr::InputPastEndOfFile: return "Input past end of file";
    case rterr::BadRecordNumber: return "Bad record number";
    case rterr::BadFileName: return "Bad file name";
    case rterr::TooManyFiles: return "Too many files";
    case rterr::DeviceUnavailable: return "Device unavailable";
    case rterr::ReadOnlyFileSystem: return "Read-only file system";
    case rterr::PermissionDenied: return "Permission denied";
    case rterr::DiskNotReady: return "Disk not ready";
    case rterr::PathFileAccessError: return "Path/File access error";
    case rterr::PathNotFound: return "Path not found";
  }
  return "Application-defined or object-defined error";
}

struct FileTable::Entry {
  int fd = -1;
  std::string path;
  FileMode mode = FileMode::Input;
  FileAccess access = FileAccess::Default;
  bool canRead = false;
  bool canWrite = false;
  // Open stores 1 here for every mode except Random.
  int recLen = 128;
  // Sequential input: bytes read ahead and the read position in them.
  std::string in;
  size_t inPos = 0;
  // Once set, LineInput and Eof stop reading the descriptor.
  bool inEnd = false;  // the file has no more bytes beyond `in`
  // Sequential output waiting to be written.
  std::string out;
  // The first failed write of sequential output: text after it would follow
  // a gap, so every later flush and the close report it again.
  int outErr = 0;
  // Random and binary: the last read went past the end.
  bool pastEnd = false;
};

namespace {

// Open accepts numbers up to 511, while FreeFile only hands out 1 to 255.
constexpr int kMaxFileNo = 511;
// Print flushes once the buffered text reaches this size.
constexpr size_t kOutBuffer = 64 * 1024;

// The open(2) flags of a mode and access.
int OpenFlags(FileMode mode, FileAccess access) {
  // The sequential modes ignore access. Output truncates and Append appends, both creating the
  // file. Random and Binary open read-write unless Read or Write is given.
  switch (mode) {
    case FileMode::Input: return O_RDONLY;
    case FileMode::Output: return O_WRONLY | O_CREAT | O_TRUNC;
    case FileMode::Append: return O_WRONLY | O_CREAT | O_APPEND;
    case FileMode::Random:
    case FileMode::Binary: break;
  }
  switch (access) {
    case FileAccess::Read: return O_RDONLY;
    case FileAccess::Write: return O_WRONLY | O_CREAT;
    case FileAccess::Default:
    case FileAccess::ReadWrite: break;
  }
  return O_RDWR | O_CREAT;
}

// A path with no slash lies in the current folder; "/x" checks "/", and "a/b/c" checks "a/b".
bool ParentExists(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;  // the current folder
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  return io::IsFolder(dir);
}

int WriteAll(int fd, const char* p, size_t n) { return io::Write(fd, p, n) ? rterr::None : ErrnoToRuntimeError(errno); }

int PWriteAll(int fd, const char* p, size_t n, int64_t off) {
  return io::WriteAt(fd, p, n, off) ? rterr::None : ErrnoToRuntimeError(errno);
}

// A failed read reports nothing as read.
int PReadAll(int fd, char* p, size_t n, int64_t off, size_t* got) {
  // A short read is not an error; the caller compares got with n.
  const ssize_t r = io::ReadAt(fd, p, n, off);
  *got = r > 0 ? size_t(r) : 0;
  return r < 0 ? ErrnoToRuntimeError(errno) : rterr::None;
}

}  // namespace

FileTable::FileTable() = default;
// Closing everything here also flushes any buffered sequential output.
FileTable::~FileTable() { CloseAll(); }

// Returns the lowest unused number from 1 to 255, or 0 when all are taken.
int FileTable::FreeFile() const {
  for (int n = 1; n <= 255; ++n)
    if (!open_.count(n)) return n;
  return 0;
}

// Checks the number, then the name, then the record length, then same-path conflicts, before
// touching the disk; returns None on success and the first failure's runtime error otherwise.
int FileTable::Open(int fileNo, const std::string& path, FileMode mode, FileAccess access, int recLen) {
  if (fileNo < 1 || fileNo > kMaxFileNo) return rterr::BadFileNameOrNumber;
  if (open_.count(fileNo)) return rterr::FileAlreadyOpen;
  if (path.empty() || path.find('\0') != std::string::npos) return rterr::BadFileName;
  if (mode == FileMode::Random && (recLen < 1 || recLen > 32767)) return rterr::BadRecordLength;
  // A file being written sequentially is not opened a second time, and a
  // file open in any mode is not opened again for sequential writing.
  for (const auto& [no, e] : open_) {
    if (e->path != path) continue;
    const bool otherWrites = e->mode == FileMode::Output || e->mode == FileMode::Append;
    const bool thisWrites = mode == FileMode::Output || mode == FileMode::Append;
    // Example: a path open for Input may be opened again for Binary, but not for Output, and a
    // path open for Append may not be opened again at all.
    if (otherWrites || thisWrites) return rterr::FileAlreadyOpen;
  }

  // Yields a descriptor or a negative errno. When openHook_ is set, it replaces the real open.
  // ENXIO and EISDIR both come back as EISDIR, which reports PathFileAccessError.
  auto doOpen = [this](const std::string& p, int flags, int m) {
    if (openHook_) return openHook_(p, flags, m);
    // Never waits on a FIFO nor truncates what is not a regular file.
    int fd = io::OpenRegular(p, flags, mode_t(m));
    if (fd >= 0) return fd;
    return errno == ENXIO || errno == EISDIR ? -EISDIR : -errno;
  };

  int flags = OpenFlags(mode, access) | O_CLOEXEC;
  int fd = doOpen(path, flags, 0666);
  // With no access given, a file we may not write (its permissions, a
  // read-only disk, an immutable file) is opened for reading.
  if ((fd == -EACCES || fd == -EROFS || fd == -EPERM) && access == FileAccess::Default &&
      (mode == FileMode::Random || mode == FileMode::Binary)) {
    flags = O_RDONLY | O_CLOEXEC;
    const int refused = fd;
    fd = doOpen(path, flags, 0666);
    // A file that is not there could not be made: that refusal is the reason.
    if (fd == -ENOENT) fd = refused;
  }
  if (fd < 0) {
    int err = ErrnoToRuntimeError(-fd);
    // A missing file whose folder is also missing is reported as PathNotFound.
    if (-fd == ENOENT && !ParentExists(path)) err = rterr::PathNotFound;
    return err;
  }
  struct stat st {};
  // Anything that is not a regular file is closed and refused; if fstat fails, the open goes
  // ahead.
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return rterr::PathFileAccessError;
  }

  auto e = std::make_unique<Entry>();
  e->fd = fd;
  e->path = path;
  e->mode = mode;
  e->access = access;
  // canRead and canWrite come from the flags actually used, so a file opened read-only after a
  // refusal rejects WriteAt with PathFileAccessError.
  const int acc = flags & O_ACCMODE;
  e->canRead = acc == O_RDONLY || acc == O_RDWR;
  e->canWrite = acc == O_WRONLY || acc == O_RDWR;
  e->recLen = mode == FileMode::Random ? recLen : 1;
  open_[fileNo] = std::move(e);
  return rterr::None;
}

// An unknown number closes nothing and succeeds. A flush error outranks a close error, and the
// entry is removed either way.
int FileTable::Close(int fileNo) {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::None;
  int err = Flush(fileNo);
  if (::close(it->second->fd) != 0 && !err) err = ErrnoToRuntimeError(errno);
  open_.erase(it);
  return err;
}

bool FileTable::IsFileAtPath(int fileNo) const {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return false;
  return io::IsFileNamedBy(it->second->fd, it->second->path);
}

// Opens the same path under a spare number first, so a failed open leaves the old file in place.
// Open lets the second open through because Random and Binary entries never conflict.
int FileTable::Reopen(int fileNo) {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::BadFileNameOrNumber;
  const int spare = FreeFile();
  if (spare == 0) return rterr::TooManyFiles;
  const Entry& old = *it->second;
  // Only files read and written in place: a sequential one would lose its place.
  if (old.mode != FileMode::Random && old.mode != FileMode::Binary) return rterr::BadFileMode;
  if (const int err = Open(spare, old.path, old.mode, old.access, old.recLen)) return err;
  // The new file takes the number; the old one is closed under the spare.
  std::swap(open_[fileNo], open_[spare]);
  Close(spare);
  return rterr::None;
}

// Errors from each close are dropped; every entry is still removed.
void FileTable::CloseAll() {
  while (!open_.empty()) Close(open_.begin()->first);
}

bool FileTable::IsOpen(int fileNo) const { return open_.count(fileNo) != 0; }

std::string FileTable::PathOf(int fileNo) const {
  auto it = open_.find(fileNo);
  return it == open_.end() ? std::string() : it->second->path;
}

FileMode FileTable::ModeOf(int fileNo) const {
  auto it = open_.find(fileNo);
  // Unknown numbers report Input here, 0 for RecordLength and an empty path for PathOf.
  return it == open_.end() ? FileMode::Input : it->second->mode;
}

int FileTable::RecordLength(int fileNo) const {
  auto it = open_.find(fileNo);
  return it == open_.end() ? 0 : it->second->recLen;
}

// Counts buffered output as part of the length: 100 bytes on disk and 20 buffered give 120.
// Returns -1 for an unknown number or a failed fstat.
int64_t FileTable::Lof(int fileNo) const {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return -1;
  struct stat st {};
  if (::fstat(it->second->fd, &st) != 0) return -1;
  return int64_t(st.st_size) + int64_t(it->second->out.size());
}

int FileTable::ReadAt(int fileNo, int64_t offset, void* buf, size_t n, size_t* got) {
  size_t dummy;
  if (!got) got = &dummy;
  *got = 0;
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::BadFileNameOrNumber;
  Entry& e = *it->second;
  if (e.mode != FileMode::Random && e.mode != FileMode::Binary) return rterr::BadFileMode;
  if (!e.canRead) return rterr::PathFileAccessError;
  // Rejects sizes that do not fit int64_t and any range whose end would pass INT64_MAX.
  if (offset < 0 || int64_t(n) < 0 || offset > INT64_MAX - int64_t(n)) return rterr::BadRecordNumber;
  int err = PReadAll(e.fd, static_cast<char*>(buf), n, offset, got);
  // A short read sets pastEnd, which Eof reports for Random and Binary files.
  e.pastEnd = *got < n;
  return err;
}

int FileTable::WriteAt(int fileNo, int64_t offset, const void* buf, size_t n) {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::BadFileNameOrNumber;
  Entry& e = *it->second;
  if (e.mode != FileMode::Random && e.mode != FileMode::Binary) return rterr::BadFileMode;
  if (!e.canWrite) return rterr::PathFileAccessError;
  if (offset < 0 || int64_t(n) < 0 || offset > INT64_MAX - int64_t(n)) return rterr::BadRecordNumber;
  return PWriteAll(e.fd, static_cast<const char*>(buf), n, offset);
}

int FileTable::CutTo(int fileNo, int64_t length) {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::BadFileNameOrNumber;
  Entry& e = *it->second;
  if (e.mode != FileMode::Random && e.mode != FileMode::Binary) return rterr::BadFileMode;
  if (!e.canWrite) return rterr::PathFileAccessError;
  if (length < 0) return rterr::BadRecordNumber;
  // Only ever shortens: a length at or beyond the current size changes nothing.
  if (Lof(fileNo) <= length) return rterr::None;
  return io::Truncate(e.fd, length) ? rterr::None : ErrnoToRuntimeError(errno);
}

int FileTable::GetRecord(int fileNo, int64_t rec, std::string& out) {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::BadFileNameOrNumber;
  Entry& e = *it->second;
  if (e.mode != FileMode::Random) return rterr::BadFileMode;
  // Records count from 1, at offset (rec - 1) * recLen; record 3 of 128 bytes starts at 256. The
  // bound keeps that offset plus recLen within INT64_MAX. Bytes past the end of the file stay NUL.
  if (rec < 1 || rec - 1 > INT64_MAX / e.recLen - 1) return rterr::BadRecordNumber;
  out.assign(size_t(e.recLen), '\0');
  size_t got = 0;
  return ReadAt(fileNo, (rec - 1) * e.recLen, out.data(), out.size(), &got);
}

int FileTable::PutRecord(int fileNo, int64_t rec, const std::string& data) {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::BadFileNameOrNumber;
  Entry& e = *it->second;
  if (e.mode != FileMode::Random) return rterr::BadFileMode;
  if (rec < 1 || rec - 1 > INT64_MAX / e.recLen - 1) return rterr::BadRecordNumber;
  // A record longer than recLen is refused; one of exactly recLen is written without a copy.
  if (data.size() > size_t(e.recLen)) return rterr::BadRecordLength;
  if (data.size() == size_t(e.recLen)) return WriteAt(fileNo, (rec - 1) * e.recLen, data.data(), data.size());
  // A short record is padded, so every record has its full length on disk.
  std::string full(data);
  full.resize(size_t(e.recLen), '\0');
  return WriteAt(fileNo, (rec - 1) * e.recLen, full.data(), full.size());
}

// Returns the line without its terminator. A last line with no terminator still succeeds, and
// InputPastEndOfFile comes only when no bytes remain at all.
int FileTable::LineInput(int fileNo, std::string& line) {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::BadFileNameOrNumber;
  Entry& e = *it->second;
  if (e.mode != FileMode::Input) return rterr::BadFileMode;
  line.clear();
  bool any = false;
  for (;;) {
    // Refills only once the buffer is used up; a read error drops the buffer.
    if (e.inPos == e.in.size()) {
      if (e.inEnd) break;
      e.in.resize(65536);
      e.inPos = 0;
      const ssize_t r = io::Read(e.fd, e.in.data(), e.in.size());
      if (r < 0) {
        e.in.clear();
        return ErrnoToRuntimeError(errno);
      }
      e.in.resize(size_t(r));
      if (r == 0) {
        e.inEnd = true;
        break;
      }
    }
    const char* p = e.in.data() + e.inPos;
    const size_t avail = e.in.size() - e.inPos;
    const void* hit = std::memchr(p, '\n', avail);
    // CR is searched only before the first LF, so the earlier terminator wins: in "a\r\nb" the
    // line is "a", and the LF is then skipped.
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', hit ? static_cast<const char*>(hit) - p : avail));
    any = true;
    if (cr) {
      // A line ends at CR, CR LF or LF.
      line.append(p, size_t(cr - p));
      e.inPos += size_t(cr - p) + 1;
      // When the CR is the block's last byte, one more byte is read. A following LF is dropped,
      // any other byte becomes the new buffer, and end of file sets inEnd.
      if (e.inPos == e.in.size() && !e.inEnd) {
        // The LF of a CR LF may be in the next block.
        char c;
        const ssize_t r = io::Read(e.fd, &c, 1);
        if (r == 1 && c != '\n') {
          e.in.assign(1, c);
          e.inPos = 0;
        } else if (r == 0) {
          e.inEnd = true;
        }
      } else if (e.inPos < e.in.size() && e.in[e.inPos] == '\n') {
        ++e.inPos;
      }
      return rterr::None;
    }
    if (hit) {
      const size_t len = size_t(static_cast<const char*>(hit) - p);
      line.append(p, len);
      e.inPos += len + 1;
      return rterr::None;
    }
    // No terminator in this block: its bytes join the line, and reading goes on, so one line may
    // span blocks.
    line.append(p, avail);
    e.inPos = e.in.size();
  }
  return any ? rterr::None : rterr::InputPastEndOfFile;
}

bool FileTable::Eof(int fileNo) const {
  auto it = open_.find(fileNo);
  // An unknown number counts as at the end.
  if (it == open_.end()) return true;
  Entry& e = *it->second;
  switch (e.mode) {
    case FileMode::Input: {
      if (e.inPos < e.in.size()) return false;
      if (e.inEnd) return true;
      // Look ahead one block without consuming it.
      e.in.resize(65536);
      e.inPos = 0;
      const ssize_t r = io::Read(e.fd, e.in.data(), e.in.size());
      e.in.resize(r > 0 ? size_t(r) : 0);
      if (r <= 0) e.inEnd = true;
      return r <= 0;
    }
    case FileMode::Output:
    // Output and Append files are always at the end.
    case FileMode::Append: return true;
    case FileMode::Random:
    case FileMode::Binary: return e.pastEnd;
  }
  return true;
}

int FileTable::Print(int fileNo, const std::string& text, bool noNewline) {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::BadFileNameOrNumber;
  Entry& e = *it->second;
  if (e.mode != FileMode::Output && e.mode != FileMode::Append) return rterr::BadFileMode;
  // After a failed write, every later Print returns that error without buffering the text.
  if (e.outErr) return e.outErr;
  e.out += text;
  if (!noNewline) e.out += "\r\n";
  return e.out.size() >= kOutBuffer ? Flush(fileNo) : rterr::None;
}

int FileTable::Flush(int fileNo) {
  auto it = open_.find(fileNo);
  if (it == open_.end()) return rterr::BadFileNameOrNumber;
  Entry& e = *it->second;
  // Writes the buffer at most once; on failure the text is dropped and the error is kept for later
  // calls.
  if (e.outErr == 0 && !e.out.empty()) e.outErr = WriteAll(e.fd, e.out.data(), e.out.size());
  e.out.clear();
  return e.outErr;
}

// One table for the whole process, built on the first call; its destructor closes every file at
// exit.
FileTable& Files() {
  static FileTable table;
  return table;
}

}  // namespace plat
