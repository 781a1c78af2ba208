#pragma once
// The mark of a change in progress. A save (an entry with its keys and the
// count) and a sort write several files one after another; a program killed
// between two of them leaves entries and keys that disagree. Such a change
// writes NAME.SAVING beside the catalog before its first write and removes
// it after its last, all under the catalog's write lock. Whoever opens the
// catalog and finds the mark with the lock free knows the change was cut
// short and rebuilds the key indexes from the entries (after a sort, the
// catalog returns to unsorted first). A catalog without the mark opens as
// it always did.
#include "storage/CatalogLock.h"
#include "storage/CatalogState.h"

#include <optional>
#include <string>

namespace qiv {

// What a mark says was under way.
enum class MarkedChange { Save, Sort };

// folder/NAME.SAVING.
std::string SaveMarkPath(const std::string& folder, const std::string& name);

// Writes the mark when made and removes it when it leaves scope, unless
// Keep() was called (the change could not be taken back: the next open
// repairs it). A mark that cannot be written leaves the change unguarded,
// as before marks existed.
class SaveMark {
public:
  SaveMark(const std::string& folder, const std::string& name, MarkedChange change);
  ~SaveMark();
  SaveMark(const SaveMark&) = delete;
  SaveMark& operator=(const SaveMark&) = delete;
  void Keep() { keep_ = true; }

private:
  std::string path_;
  bool made_ = false;
  bool keep_ = false;
};

// One change of the open catalog (st.Catalog.CatalogFileNo) as a whole, as a save
// and a sort make it: waits for the write lock, reads the entry count again
// (other programs may have saved since the catalog was opened) and writes
// the mark; the mark goes, then the lock, when it leaves scope. When the
// lock could not be taken nothing was read or written.
class CatalogChange {
public:
  CatalogChange(CatalogState& st, MarkedChange change);
  bool Held() const { return lock_.Held(); }
  int Error() const { return lock_.Error(); }
  void Keep() {
    if (mark_) mark_->Keep();
  }

private:
  CatalogWriteLock lock_;
  std::optional<SaveMark> mark_;
};

// Called by OpenCatalog with the entries file open as fileNo: when the mark
// is there and the catalog is writable, waits for the write lock (a live
// writer finishes first); when the mark is still there, rebuilds every
// keyed line's index from the active entries with the progress box, and
// removes the mark. False when a rebuild was needed and failed (the mark
// stays for the next open).
bool RepairInterruptedChange(CatalogState& st, const std::string& folder, const std::string& name, int16_t fileNo);

// For tests: a program whose environment holds QIV_TEST_KILL_AT=point dies
// at once (SIGKILL) when it reaches that point, so a test can cut a change
// short at an exact place.
void KillPoint(const char* point);

}  // namespace qiv
