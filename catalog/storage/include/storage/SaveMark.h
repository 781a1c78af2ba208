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

#include <array>
#include <optional>
#include <string>

namespace qiv {

// What a mark says was under way. An unmarked change writes no mark of its
// own: the repair (the mark it found stays until it is done), and a
// rewrite whose work files are marked where they are renamed into place.
enum class MarkedChange { Save, Sort, Unmarked };

// folder/NAME.SAVING.
std::string SaveMarkPath(const std::string& folder, const std::string& name);

// Writes the mark when made and removes it when it leaves scope, unless
// Keep() was called (the change could not be taken back: the next open
// repairs it). On a full disk the mark is made empty (a name takes no data
// block), which the next open reads as a save's. A mark that cannot be made
// at all leaves the change unguarded, as before marks existed: Made() is
// false and Error() says why, so the change's failure can say that the next
// open will not repair it.
class SaveMark {
public:
  SaveMark(const std::string& folder, const std::string& name, MarkedChange change);
  ~SaveMark();
  SaveMark(const SaveMark&) = delete;
  SaveMark& operator=(const SaveMark&) = delete;
  void Keep() { keep_ = true; }
  bool Made() const { return made_; }
  const std::string& Path() const { return path_; }
  // The run-time error number of a mark that could not be made.
  int Error() const { return error_; }

private:
  std::string path_;
  bool made_ = false;
  bool keep_ = false;
  int error_ = 0;
};

// One change of a catalog's entries, entry count or keys: the only way to
// write them. Every procedure that writes an entry (WriteEntry,
// EntryWriter, EntryLinkWriter), the count (WriteCatalogHeader) or a key
// (IdxAddKey, IdxDeleteKey and the index builds) takes the change it is
// part of, so a write outside a guarded change does not compile.
//
// Made, it waits for the catalog's write lock and writes the mark; it
// removes the mark, then lets the lock go, when it leaves scope. Each
// guarded write reports its failure to the change (a commit of an index a
// guarded key went into too). A change that saw a failure keeps its mark
// unless the catalog is then found whole (CatalogFoundWhole): a command
// that takes its change back has that checked, never assumed, and one that
// cannot leaves the next open to rebuild the keys. Writes under a change
// that could not take the lock are refused.
//
// A change of the open catalog reads, under the lock, what every key and
// entry it writes is made from: the header (count, widths, record length),
// the line definitions and the sort state. The program takes them over
// (st.Catalog's CurrentHeader, LineDefs, the sort fields of
// CurrentSettings and SortLines), so what this program read earlier never
// goes into a key: another program may have saved, sorted or unsorted the
// catalog since. The main window is told the sort state it found.
//
// Every change checks, once it holds the lock, that the entries file it
// writes through is the one the path names now: another program's Edit
// Catalog renames a new NAME.DAT over the old one, and a write through the
// old file's handle would be lost. Such a file is opened again under its
// number before anything is read or written. A change of the open catalog
// also says when the record layout (line widths, record length) it found is
// not the one this program held (LayoutChanged()): an entry the caller made
// for the old layout must not be written.
class CatalogChange {
public:
  // The open catalog (st.Catalog.CatalogFileNo), taken over as on disk: the
  // program's, or a state's made for a catalog whose keys a command writes
  // (Copy Entries' target).
  CatalogChange(CatalogState& st, MarkedChange change);
  // The catalog whose entries file is open as fileNo (a catalog being
  // filled): folder and name come from the file's path; its
  // header is read under the lock when asked (HeaderOnDisk), nothing is
  // taken over.
  CatalogChange(CatalogState& st, int16_t fileNo, MarkedChange change);
  ~CatalogChange();
  CatalogChange(const CatalogChange&) = delete;
  CatalogChange& operator=(const CatalogChange&) = delete;

  bool Held() const { return lock_ && lock_->Held(); }
  // The run-time error number of the lock that could not be taken (or of
  // the replaced entries file that could not be opened again).
  int Error() const { return error_ != 0 ? error_ : lock_ ? lock_->Error() : 0; }
  // The open catalog's entries file was replaced, and the line widths or
  // record length of the new one differ from those this program held when
  // the change was made (they are taken over).
  bool LayoutChanged() const { return layoutChanged_; }
  // Keeps the mark whatever happens: the next open rebuilds the keys.
  void Keep() { keep_ = true; }
  // Ends the change now (as leaving scope does): the check, the mark, the
  // lock. True when nothing failed, or the catalog was found whole after
  // the failure and the mark went; false when the mark stays.
  bool End();
  // A guarded write reports here: error is 0 or its run-time error number
  // (returned as given); Failed() marks a failure without a number.
  int Report(int error) {
    if (error != 0) failed_ = true;
    return error;
  }
  void Failed() { failed_ = true; }
  bool HasFailed() const { return failed_; }
  // Whether the entries file fileNo is the one this change guards.
  bool Guards(int16_t fileNo) const;
  // Why a marked change runs without its mark ("FOLDER/NAME.SAVING could
  // not be made (reason)"), or "" when the mark is there or the change is
  // unmarked by design. Without it, keys a failure or a kill leaves apart
  // from the entries are not rebuilt at the next open.
  const std::string& MarkProblem() const { return markProblem_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Name() const { return name_; }
  // The header (count, widths, record length) as the entries file holds it
  // under the change's lock (read once, when first asked for; the open
  // catalog's change reads it as it takes the lock); nullopt when it could
  // not be read or the change holds no lock. What a change writes at
  // positions of its own goes after this count, never after one read
  // before the lock.
  const std::optional<CatalogHeader>& HeaderOnDisk();
  // The sort state as the file held it when the change took the lock (the
  // open catalog's change; for another, its settings as read then).
  const CatalogSettings& SortOnDisk() const { return sortOnDisk_; }
  const std::array<int16_t, kLineCount>& SortLinesOnDisk() const { return sortLinesOnDisk_; }

private:
  void Begin(MarkedChange change);
  void FollowReplacedFile();
  void TakeOverCatalogOnDisk();
  CatalogState& st_;
  int16_t fileNo_;
  std::string folder_, name_;
  std::optional<CatalogWriteLock> lock_;
  std::optional<SaveMark> mark_;
  std::optional<CatalogHeader> headerOnDisk_;
  bool headerRead_ = false;
  std::string markProblem_;
  CatalogSettings sortOnDisk_;
  std::array<int16_t, kLineCount> sortLinesOnDisk_{};
  int error_ = 0;
  bool replaced_ = false;  // the entries file was opened again: another program replaced it
  bool layoutChanged_ = false;
  bool failed_ = false;
  bool keep_ = false;
  bool ended_ = false;
  bool whole_ = true;
};

// What a change that ended not whole leaves, for its failure's message:
// markProblem "" (the change's MarkProblem()) says the indexes are rebuilt
// when the catalog is next opened; otherwise that they may not match the
// entries and are not rebuilt then, and why. The caller adds what to run.
std::string KeysLeftText(const std::string& markProblem);

// Whether the catalog folder/NAME (entries file open as fileNo) is whole:
// every active entry up to the count is in every keyed line's index with
// the key it gives, and those indexes hold nothing else. Reads only.
bool CatalogFoundWhole(plat::FileTable& files, const std::string& folder, const std::string& name, int16_t fileNo);

// Called by OpenCatalog with the entries file open as fileNo: when the mark
// is there and the catalog is writable, waits for the write lock (a live
// writer finishes first); when the mark is still there, rebuilds every
// keyed line's index from the active entries with the progress box,
// removes the work indexes a sort cut short leaves beside the catalog, and
// removes the mark. False when a rebuild was needed and failed (the mark
// stays for the next open).
bool RepairInterruptedChange(CatalogState& st, const std::string& folder, const std::string& name, int16_t fileNo);

// How the warnings that mean no change failed are told: something in the
// way of the mark (a folder at NAME.SAVING), the mark of a repaired change
// that could not be removed, a folder whose catalogs share index file names,
// an index file a rebuild left to the catalog it belongs to. By default a
// box with the exclamation icon; the change goes on: a tool that takes every
// box for a failure tells them its own way. nullptr restores the box.
using MarkWarningTeller = void (*)(const std::string& text);
void SetMarkWarningTeller(MarkWarningTeller teller);
// Tells one such warning through the teller set above.
void TellWarning(const std::string& text);

// A named point of a change (save:entry, sort:index ...) where a test may
// cut it short: it calls the hook a test tool set (SaveMarkTesting.h) and
// does nothing otherwise. The programs set no hook.
void KillPoint(const char* point);

}  // namespace qiv
