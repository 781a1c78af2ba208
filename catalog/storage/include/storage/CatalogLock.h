#pragma once
// The catalog's write lock, shared by every program that changes a catalog:
// a change that must be whole (an entry with the count and the keys, a
// rebuild of the indexes) holds it from its first read to its last write,
// so two programs saving at once never lose each other's changes. It is a
// lock on one byte of NAME.DAT far past any entry (an open-file-description
// lock): readers are never blocked, and the lock goes with the descriptor
// when the holder closes it or dies. A second lock of the same file in the
// same thread shares the first one's (it neither waits nor lets go). The
// lock held is always on the file the path names: a file another program
// renamed a new one over while this one waited is let go, and the new one
// is locked.
#include <string>
#include <sys/types.h>
#include <thread>
#include <tuple>

namespace qiv {

class CatalogWriteLock {
public:
  // Waits for the lock of the entries file at datPath.
  explicit CatalogWriteLock(const std::string& datPath);
  ~CatalogWriteLock();
  CatalogWriteLock(const CatalogWriteLock&) = delete;
  CatalogWriteLock& operator=(const CatalogWriteLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // The file and the thread that hold a lock.
  using Holder = std::tuple<dev_t, ino_t, std::thread::id>;
  // The run-time error number of a lock that could not be taken.
  int Error() const { return error_; }

private:
  // One try at the file path names now; false (Error() says why) when it
  // could not be opened or locked.
  bool Take(const std::string& datPath);
  bool Refused();
  void Release();
  int fd_ = -1;
  bool joined_ = false;  // shares a lock this thread holds already
  int error_ = 0;
  Holder file_{};
};

}  // namespace qiv
