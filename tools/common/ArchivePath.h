#pragma once
// What the archive tools ask of an archive to read before they touch it: it
// is there and is a regular file that can be opened for reading. Opened
// without blocking, so a FIFO or device named as the archive cannot hang
// the tool. And how they say that the component refused it whole.
#include "platform/TextCore.h"
#include "zip/ZipArchiver.h"

#include <cerrno>
#include <cstdio>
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

// A failure on standard error, on one line: "TOOL: WHAT: WHY", the
// reason's line breaks as spaces and no control byte of either raw.
inline void SayFailure(const char* tool, const std::string& what, std::string why) {
  for (char& c : why)
    if (c == '\n') c = ' ';
  const std::string line =
      std::string(tool) + ": " + plat::text::EscapeControls(what) + ": " + plat::text::EscapeControls(why) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Names path to the component, which lists it. False when it refused the
// archive as a whole (no archive, the 64-bit format, a part of a set other
// than the last, entries that overlap...): its message has gone where the
// tool's messages go, and standard error gets it as well, on one line with
// the archive named, so that a script that keeps only errors learns why.
inline bool ListedOrSaid(zip::TZipArchiver& z, const std::string& path, const char* tool) {
  z.SetZipFilename(path);
  if (!z.ZipFilename().empty() || path.empty()) return true;
  SayFailure(tool, "the archive " + path + " is refused", z.LastMessage);
  return false;
}

}  // namespace tools
