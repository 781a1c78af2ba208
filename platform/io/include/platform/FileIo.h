#pragma once
// The one place our code reads and writes file descriptors. Each call
// retries EINTR and short transfers, takes 64-bit offsets and reports the
// errno of a failure. Tests can make the Nth call fail (FileIoTesting.h).
// Qt-free, no dependencies: the engines and the self-extractor stub link it
// statically.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace plat::io {

// Reads up to n bytes at off; stops early only at end of file. Returns the
// bytes read, or -1 with errno set (bytes read before the failure are lost
// to the caller: a failed read is a failed read).
ssize_t ReadAt(int fd, void* buf, size_t n, int64_t off);

// Reads up to n bytes from the current position, as ReadAt.
ssize_t Read(int fd, void* buf, size_t n);

// Writes all n bytes at off. False with errno set on failure; a write that
// makes no progress is ENOSPC.
bool WriteAt(int fd, const void* buf, size_t n, int64_t off);

// Writes all n bytes at the current position, as WriteAt.
bool Write(int fd, const void* buf, size_t n);

// Flushes the file's data to the disk (fdatasync). False with errno set. A
// flush that fails is a write that did not happen, so tests count it as a
// write call.
bool Sync(int fd);

// Removes the file at path (unlink). False with errno set. Removing a
// file writes its folder, so tests count it as a write call.
bool RemoveFile(const std::string& path);
// Sets the length of the file open as fd (ftruncate): what lies past it
// goes. False with errno set. Tests fail it as a call of its own kind
// (FileIoTesting.h), since cutting a file shorter needs no room.
bool Truncate(int fd, int64_t length);
// Renames from to to (rename(2): to is replaced at once). False with errno
// set. A rename writes its folder, so tests count it as a write call.
bool RenameFile(const std::string& from, const std::string& to);

// Opens path (flags as for open(2), O_CLOEXEC added) only when it is a
// regular file or, with O_CREAT, missing: a FIFO, device, socket or folder is
// refused at once, never waited on and never truncated. O_TRUNC takes effect
// only after the check. Returns the descriptor (blocking), or -1 with errno:
// EISDIR for a folder, ENXIO for any other file that is not regular.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0666);

// Replaces the file at path with data through a temporary file in the same
// folder, a flush and a rename: a failure at any point leaves the old file
// as it was and no temporary file behind. An existing file keeps its
// permissions (and owner where we may set it); a link is followed, so the
// file it points to is the one replaced. False with errno set on failure.
bool ReplaceFile(const std::string& path, std::string_view data);

// What a path names. The one place the suite asks whether something exists
// or is a folder: errno is mapped here, so a path that cannot be looked at
// (a folder on the way that may not be searched, a loop of links) is told
// apart from one that is not there.
enum class PathKind {
  Missing,  // nothing there (ENOENT, ENOTDIR, an empty path)
  File,     // a regular file
  Folder,
  Other,        // a FIFO, device, socket (or, not following links, a link)
  Unreachable,  // it could not be looked at; errno tells why
};
// Links are followed unless followLinks is false (then a link is Other,
// whether or not its target exists).
PathKind KindOf(const std::string& path, bool followLinks = true);
// Whether the file open as fd is the one path names now (the same device
// and inode, links followed): false once another program renamed a new
// file over the name, removed it, or the name cannot be looked at.
bool IsFileNamedBy(int fd, const std::string& path);
// Something is there (a file, a folder or another kind).
inline bool Exists(const std::string& path, bool followLinks = true) {
  const PathKind k = KindOf(path, followLinks);
  return k != PathKind::Missing && k != PathKind::Unreachable;
}
// A regular file is there (links followed).
inline bool IsFile(const std::string& path) { return KindOf(path) == PathKind::File; }
// A folder is there (links followed).
inline bool IsFolder(const std::string& path) { return KindOf(path) == PathKind::Folder; }

}  // namespace plat::io
