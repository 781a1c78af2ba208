#include "storage/CatalogLock.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qiv {

namespace {
// Far beyond any entry (entries end below 2^47 bytes); a lock there blocks
// no read or write of the file itself.
constexpr off_t kLockByte = off_t(1) << 62;

// The entries files whose lock a thread of this process holds, with how
// many holders share it. A lock of another description of the same file
// would wait for our own one for ever: a write that takes the lock inside
// a change of the same thread that holds it (the settings of a sort)
// shares the holder's. Another thread waits, as another program does.
std::mutex heldMutex;
std::map<CatalogWriteLock::Holder, int>& HeldFiles() {
  static std::map<CatalogWriteLock::Holder, int> held;
  return held;
}

}  // namespace

CatalogWriteLock::CatalogWriteLock(const std::string& datPath) {
  // A file replaced while we waited (Edit Catalog renames a new NAME.DAT
  // over the old one) is not the catalog any more: its lock guards nothing,
  // and the lock is taken again on the file the path names now.
  while (Take(datPath) && !joined_ && !plat::io::IsFileNamedBy(fd_, datPath)) Release();
}

bool CatalogWriteLock::Take(const std::string& datPath) {
  fd_ = plat::io::OpenRegular(datPath, O_RDWR);
  if (fd_ < 0) return Refused();
  struct stat s {};
  if (::fstat(fd_, &s) != 0) return Refused();
  file_ = {s.st_dev, s.st_ino, std::this_thread::get_id()};
  {
    std::lock_guard<std::mutex> guard(heldMutex);
    auto held = HeldFiles().find(file_);
    if (held != HeldFiles().end()) {
      ++held->second;
      joined_ = true;
      return true;
    }
  }
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockByte;
  fl.l_len = 1;
  int rc;
  while ((rc = ::fcntl(fd_, F_OFD_SETLKW, &fl)) != 0 && errno == EINTR) {}
  if (rc != 0) return Refused();
  std::lock_guard<std::mutex> guard(heldMutex);
  HeldFiles()[file_] = 1;
  return true;
}

bool CatalogWriteLock::Refused() {
  error_ = plat::ErrnoToRuntimeError(errno);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return false;
}

CatalogWriteLock::~CatalogWriteLock() { Release(); }

void CatalogWriteLock::Release() {
  if (fd_ < 0) return;
  {
    std::lock_guard<std::mutex> guard(heldMutex);
    auto held = HeldFiles().find(file_);
    if (held != HeldFiles().end() && --held->second == 0) HeldFiles().erase(held);
  }
  ::close(fd_);  // the first holder's description carries the lock: closing it releases the lock
  fd_ = -1;
  joined_ = false;
}

}  // namespace qiv
