#pragma once
// What the archive tools ask of an archive to read before they touch it: it
// is there and is a regular file that can be opened for reading. Opened
// without blocking, so a FIFO or device named as the archive cannot hang
// the tool.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

// "" when path can be read as an archive, else why not.
inline std::string ArchiveUnreadableReason(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  int err = errno;
  struct stat st {};
  if (fd >= 0) {
    err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? 0 : ENODEV;
    ::close(fd);
  }
  if (err == 0) return {};
  return err == ENODEV ? "not a regular file" : std::strerror(err);
}

}  // namespace tools
