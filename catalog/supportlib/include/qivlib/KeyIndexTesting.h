#pragma once
// For tests: the key index engine's file calls, made replaceable so a test
// can fail or tear any write and simulate a crash, and a few inspection
// helpers. The file I/O helper's own fault hook (platform/FileIoTesting.h)
// reaches the default calls as well.
#include "qivlib/KeyIndex.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <sys/types.h>

namespace qivlib::indextest {

// The file calls the engine makes; tests install their own to inject
// failures or simulate a crash. The defaults call the file I/O helper,
// which reads and writes whole buffers (short only at the end of a file).
class IndexIo {
public:
  virtual ~IndexIo() = default;
  virtual ssize_t Pread(int fd, void* buf, size_t n, off_t off);
  virtual ssize_t Pwrite(int fd, const void* buf, size_t n, off_t off);
  virtual int Sync(int fd);
  virtual int Truncate(int fd, off_t length);
};
// Each open index has its own options (its file calls and bounds); the
// setters here change them for the open indexes and for those opened
// afterwards. nullptr restores the defaults. Not owned.
void SetIndexIo(IndexIo* io);

// Recomputes every checksum of an index image in memory, so that fuzzing
// reaches the checks behind them.
void ResealIndexImage(std::string& image);
// The bound on the clean pages an open index keeps (1024 by default), and
// the pages the index of handle holds in memory now.
void SetCachePageLimit(size_t pages);
// How many bytes of keys a bulk build holds before it spills a sorted run
// to its scratch file (0 restores the default).
void SetBulkBufferLimit(size_t bytes);
size_t CachedPageCount(int16_t handle);
// Number of handles currently open (tests check that nothing leaks).
int OpenHandleCount();

// The items (key, entry) of the index file at path in index order; one
// item ("<no index>", -1) when it cannot be opened.
std::vector<std::pair<std::string, int32_t>> IndexItems(const std::string& path);
// The same in (key, entry) order.
std::vector<std::pair<std::string, int32_t>> SortedIndexItems(const std::string& path);
// The same sorted, one "KEY<Tab>ENTRY" line each.
std::string IndexItemsText(const std::string& path);
// The regular files of folder by name with their bytes, each index file
// (.WDX) as IndexItemsText: what an undone commit must keep, whatever bytes
// it rewrote.
std::map<std::string, std::string> FolderByItems(const std::string& folder);

}  // namespace qivlib::indextest
