/*
 * Replaces a file through a hidden temporary beside its target. The constructor follows a symbolic
 * link to the real target and claims a fresh temporary name. Commit syncs the temporary, gives it
 * the target's mode and renames it over the target. Discard, or the destructor, unlinks a
 * temporary that was never committed.
 */
#include "storage/ReplacementFile.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/TempNames.h"
#include "storage/CatalogFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qiv {

ReplacementFile::ReplacementFile(const std::string& path) : target_(path) {
  struct stat s {};
  if (::lstat(path.c_str(), &s) == 0 && S_ISLNK(s.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  std::random_device rd;
  // Up to 100 random names are tried: O_EXCL makes a taken name fail with EEXIST and try again,
  // while any other error stops at once and is kept in error_.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08X.TMP", unsigned(rd()));
    const std::string name = plat::io::HiddenNameBeside(target_, suffix);
    // 0666 less the umask, what a new file gets; an existing target's mode
    // is given at the commit.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      ::close(fd);
      temp_ = name;
      return;
    }
    if (errno != EEXIST) break;
  }
  error_ = plat::ErrnoToRuntimeError(errno);
}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Commit() {
  // An empty temp_ means construction failed, or the file was already committed or discarded.
  if (temp_.empty()) return false;
  // The new contents are on the disk before their name replaces the old.
  const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  bool ok = fd >= 0 && plat::io::Sync(fd);
  int err = ok ? 0 : errno;
  // A close that fails after a good sync is still a failure, and its errno is kept.
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    error_ = plat::ErrnoToRuntimeError(err);
    Discard();
    return false;
  }
  struct stat s {};
  // Without an existing target, the temporary keeps the mode it was created with.
  if (ok && ::stat(target_.c_str(), &s) == 0) ok = ::chmod(temp_.c_str(), s.st_mode & 07777) == 0;
  ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    error_ = plat::ErrnoToRuntimeError(errno);
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

void ReplacementFile::Discard() {
  if (temp_.empty()) return;
  ::unlink(temp_.c_str());
  temp_.clear();
}

std::string NothingWrittenText(const std::string& path) {
  return plat::io::Exists(path) ? "Nothing was written into it; the file of that name from before is kept."
                                : "Nothing was written into it.";
}

std::string ReplacementFailureText(int runtimeError, const std::string& path) {
  const std::string reason = plat::RuntimeErrorText(runtimeError);
  const std::string line = "Error: " + plat::StrSingle(float(runtimeError)) + "   " + reason;
  return path.empty() ? line : line + "\n" + WriteFailureText(path, reason, NothingWrittenText(path));
}

}  // namespace qiv
