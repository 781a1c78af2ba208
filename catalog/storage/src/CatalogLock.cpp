#include "storage/CatalogLock.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qiv {

namespace {
// Far beyond any entry (entries end below 2^47 bytes); a lock there blocks
// no read or write of the file itself.
constexpr off_t kLockByte = off_t(1) << 62;
}  // namespace

CatalogWriteLock::CatalogWriteLock(const std::string& datPath) {
  fd_ = plat::io::OpenRegular(datPath, O_RDWR);
  if (fd_ < 0) {
    error_ = plat::ErrnoToRuntimeError(errno);
    return;
  }
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockByte;
  fl.l_len = 1;
  int rc;
  while ((rc = ::fcntl(fd_, F_OFD_SETLKW, &fl)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    error_ = plat::ErrnoToRuntimeError(errno);
    ::close(fd_);
    fd_ = -1;
  }
}

CatalogWriteLock::~CatalogWriteLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the description releases the lock
}

}  // namespace qiv
