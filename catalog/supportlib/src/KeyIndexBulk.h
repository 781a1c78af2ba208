#pragma once
// Key index engine, private: the bulk build. Items added to an empty index
// are collected and built into a tree in one pass when first needed. A
// large build spills sorted runs of them to a scratch file and merges the
// runs, and writes leaves as they fill, so its memory stays bounded.
#include "KeyIndexPages.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qivlib::keyindex {

class BulkBuild {
public:
  // The scratch file goes in the folder of indexPath.
  BulkBuild(PageStore& store, const std::string& indexPath) : s(store), path(indexPath) {}
  BulkBuild(const BulkBuild&) = delete;
  BulkBuild& operator=(const BulkBuild&) = delete;
  ~BulkBuild();

  bool Empty() const { return buf.empty() && runs.empty(); }
  // The items collected.
  size_t Size() const { return buf.size() + runItems; }
  // Collects an item for the build.
  void Buffer(const ItemRef& it);
  // Builds the tree of the collected items into the (empty) store.
  void Flush();
  // Forgets the collected items.
  void Discard();

private:
  struct BufferedItem {
    uint32_t off, len;
    int32_t entry;
  };

  std::vector<uint32_t> SortedBuffer() const;
  void OpenRunFile();
  void DropRuns();
  void SpillRun();

  PageStore& s;
  const std::string& path;
  std::vector<uint8_t> bufKeys;
  std::vector<BufferedItem> buf;
  int runFd = -1;
  std::vector<std::pair<uint64_t, uint64_t>> runs;  // offset and length in the scratch file
  uint64_t runBytes = 0;
  size_t runItems = 0;  // items in the runs
};

}  // namespace qivlib::keyindex
