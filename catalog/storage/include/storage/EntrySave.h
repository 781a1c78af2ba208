#pragma once
// Saving one entry of the open catalog with its keys: the one operation the
// main window's Save and the developer tool both call.
#include "storage/CatalogState.h"
#include "storage/LineIndexes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

enum class SaveOutcome {
  Saved,
  ReadOnly,     // the catalog is read-only: nothing was done, nothing said
  IndexFailed,  // a key index could not be opened, updated or committed
  WriteFailed,  // the entry or the header could not be written
  // Another program changed the catalog's record layout (Edit Catalog: line
  // widths, lines added or taken away) since the caller read it: the entry
  // was made for the old layout, so nothing was written. The program now
  // holds the new layout; the caller keeps what was typed and tells the
  // user (LayoutChangedText).
  LayoutChanged,
};

struct SaveResult {
  SaveOutcome Outcome = SaveOutcome::Saved;
  int WriteError = 0;               // run-time error number of a failed write
  std::vector<int16_t> FailedLines;  // lines whose index failed
  // After a failure the entry, the count and every index are as before the
  // save. False only when putting them back failed too: the catalog then
  // needs a re-index.
  bool Consistent = true;
  // When not Consistent: why the save ran without its mark (the change's
  // MarkProblem()), "" when the mark stays for the next open's repair.
  std::string MarkProblem;
  // The number the entry was saved under: a new entry takes the one after
  // the last entry in the file, which another program may have raised.
  float EntryNo = 0;
  bool Saved() const { return Outcome == SaveOutcome::Saved; }
};

// Saves entry at entryNo of the open catalog (CatalogFileNo, CurrentHeader):
// the keys of old (the record as last read or saved) come out of every
// keyed line's index when entryNo is an existing entry, entry is written as
// an active entry (Status 5.0), its keys go in, and a new entry (entryNo =
// EntryCount + 1) raises EntryCount and rewrites the header. The sort chain
// and the memo number stay as entry holds them.
//
// The whole save holds the catalog's write lock (storage/CatalogLock.h), so
// saves from several programs at once never lose one another's entries or
// keys: the count is read again from the file under the lock, a new entry
// (entryNo = EntryCount + 1 as the caller knows it) takes the number after
// the file's last entry (SaveResult::EntryNo), and the keys taken out are
// those of the entry as the file holds it (old when it cannot be read).
//
// The library's messages still show ("ERROR OPENING INDEX FILE", "Error
// adding Key to Index", ...); the result tells the caller. A save that
// fails anywhere is undone: the entry, the count and the keys stay as they
// were, so entry and keys never disagree.
SaveResult SaveEntry(CatalogState& st, float entryNo, const EntryRecord& old, EntryRecord& entry);
// The same save with the status entry is written with: an edit of an entry
// that keeps its status (kStatusDeleted: no keys taken out or put in).
SaveResult SaveEntryAs(CatalogState& st, float entryNo, const EntryRecord& old, EntryRecord& entry, float status);

// What a save refused as LayoutChanged tells the user: that nothing was
// saved and why, that the typed text is kept, and each line of typed whose
// text the open catalog's lines (as now held) no longer hold whole.
std::string LayoutChangedText(const CatalogState& st, const EntryRecord& typed);

// Deletes (status kStatusDeleted) or undeletes (kStatusActive) entry
// entryNo of the open catalog as a save does, under the same lock and with
// the same undo: the entry as the file holds it gets the status, its keys
// come out of every keyed line's index or go back in. entry receives the
// entry as written (as read, when it failed or already had the status).
SaveResult SetEntryStatus(CatalogState& st, float entryNo, float status, EntryRecord& entry);

}  // namespace qiv
