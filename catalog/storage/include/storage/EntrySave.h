#pragma once
// Saving one entry of the open catalog with its keys: the one operation the
// main window's Save and the developer tool both call.
#include "storage/CatalogState.h"
#include "storage/LineIndexes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// What one command changes in one entry: the lines it sets, the status
// when it sets one, and its memo (a text written, or the memo removed).
// The save puts these over the entry as the file holds it under the
// catalog's write lock; the sort links, the memo number, the status and
// every line the edit does not set come from the file then. There is no
// way to write back a whole record read earlier.
//
// An edit of an entry this program showed keeps the entry as shown: where
// another program has since changed a line this edit sets (to another
// text), its memo while this edit changes the memo, or deleted the entry,
// the save writes nothing and says so (SaveOutcome::Clashed). An edit
// without a shown entry (a new entry, or a command that reads the entry
// under the lock itself) has nothing to clash with.
class EntryEdit {
public:
  enum class MemoStep { Keep, Write, Remove };

  EntryEdit() = default;
  // The shown entry's number was read under shown.Numbering.
  explicit EntryEdit(const EntryRecord& shown) : shown_(shown), numbering_(shown.Numbering) {}

  // A command that holds an entry number without showing the entry (Delete,
  // Undelete): the numbering it read the number under.
  EntryEdit& NumberedAs(uint32_t numbering);
  // The memo text (as stored) the command showed: a memo this edit writes
  // or removes clashes where another program has since stored another
  // text, as a line does. Without it, only a memo another program gave
  // the entry (or took away) clashes.
  EntryEdit& ShowMemo(std::string stored);

  EntryEdit& SetLine(int line, std::string text);
  // Sets each line of typed whose text differs from the shown entry's
  // (trailing blanks aside); without a shown entry, every line.
  EntryEdit& SetLinesFrom(const EntryLines& typed);
  EntryEdit& SetStatus(float status);
  // The memo text goes into the entry's memo record as the file names it
  // then (a new record when it names none).
  EntryEdit& WriteMemo(std::string text);
  // The entry's memo record is blanked and the entry lets go of it.
  EntryEdit& RemoveMemo();

  // The user chose to keep this edit over what another program saved: the
  // entry (and its memo text) as the file holds it now becomes the entry
  // shown, read under the file's numbering then.
  void Rebase(const EntryRecord& onDisk, const std::string& memoOnDisk);

  const std::optional<EntryRecord>& Shown() const { return shown_; }
  const std::optional<uint32_t>& Numbering() const { return numbering_; }
  const std::optional<std::string>& ShownMemo() const { return shownMemo_; }
  const std::optional<std::string>& Line(int line) const { return lines_[size_t(line)]; }
  const std::optional<float>& Status() const { return status_; }
  MemoStep Memo() const { return memo_; }
  const std::string& MemoText() const { return memoText_; }

private:
  std::optional<EntryRecord> shown_;
  std::optional<uint32_t> numbering_;
  std::optional<std::string> shownMemo_;
  std::array<std::optional<std::string>, kLineCount> lines_;
  std::optional<float> status_;
  MemoStep memo_ = MemoStep::Keep;
  std::string memoText_;
};

// What another program changed in the entry since it was shown, where
// this edit changes it too. Empty: no clash.
struct EntryClash {
  std::vector<int16_t> Lines;  // lines this edit sets that another program changed
  bool Deleted = false;        // another program deleted the entry
  bool Memo = false;           // another program changed the memo this edit changes
  bool Any() const { return !Lines.empty() || Deleted || Memo; }
};

enum class SaveOutcome {
  Saved,
  ReadOnly,     // the catalog is read-only: nothing was done, nothing said
  IndexFailed,  // a key index could not be opened, updated or committed
  WriteFailed,  // the entry or the header could not be written
  Clashed,      // another program changed what this edit changes: nothing written
  // Another program changed the catalog's record layout (Edit Catalog: line
  // widths, lines added or taken away) since the caller read it: the entry
  // was made for the old layout, so nothing was written. The program now
  // holds the new layout; the caller keeps what was typed and tells the
  // user (LayoutChangedText).
  LayoutChanged,
  // Another program gave the entries new numbers (Eliminate Deleted) since
  // the caller read the entry it edits: entry entryNo may now be another
  // entry, so nothing was written. The caller keeps what was typed and
  // tells the user (RenumberedText).
  Renumbered,
};

struct SaveResult {
  SaveOutcome Outcome = SaveOutcome::Saved;
  int WriteError = 0;                // run-time error number of a failed write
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
  // The entry as written; as the file holds it when nothing was written
  // (a clash, a failure, a status it had already).
  EntryRecord Entry;
  EntryClash Clash;  // when Clashed
  // The memo text as the file held it under the lock, where the edit
  // writes or removes the memo.
  std::string MemoOnDisk;
  bool Saved() const { return Outcome == SaveOutcome::Saved; }
};

// Saves edit as entry entryNo of the open catalog (CatalogFileNo,
// CurrentHeader); entryNo = EntryCount + 1 as the caller knows it is a new
// entry, which takes the number after the last entry the file holds then
// (SaveResult::EntryNo), raises the count and is active unless the edit
// sets its status.
//
// The whole save holds the catalog's write lock (storage/CatalogLock.h), so
// saves from several programs at once never lose one another's entries,
// lines, memos or keys: under the lock the count and the entry are read
// again, the edit is put over the entry as read (each line it sets padded
// or cut to its width), the keys of the entry as read come out of every
// keyed line's index and those of the entry as written go in.
//
// The library's messages still show ("ERROR OPENING INDEX FILE", "Error
// adding Key to Index", ...); the result tells the caller. A save that
// fails anywhere is undone: the entry, the count, a memo rewritten in place
// and the keys stay as they were, so entry and keys never disagree.
SaveResult SaveEntry(CatalogState& st, float entryNo, const EntryEdit& edit);

// SaveEntry for a window: where another program changed what this edit
// changes, the user is asked (the entry named, and what changed) before
// anything is written whether to save this edit over it (the edit is
// rebased on the entry as the file holds it and saved again) or to keep
// what the file holds (Clashed, Entry as the file holds it, nothing
// written). The lock is not held while the user decides; beforeAsking
// (when given) runs before each question. edit is left rebased on what the
// user answered Yes to: a caller that keeps it (or its Shown entry and
// memo) for a save again after a failure does not ask again what was
// answered.
SaveResult SaveEntryAsking(CatalogState& st, float entryNo, EntryEdit& edit,
                           const std::function<void()>& beforeAsking = {});

// The question SaveEntryAsking asks about entryNo (as the file holds it,
// onDisk) when edit clashes with it.
std::string ClashQuestion(const CurrentCatalog& cat, float entryNo, const EntryRecord& onDisk, const EntryEdit& edit,
                          const EntryClash& clash);

// What a save refused as LayoutChanged tells the user: that nothing was
// saved and why, that the typed text is kept, and each line of typed whose
// text the open catalog's lines (as now held) no longer hold whole.
std::string LayoutChangedText(const CatalogState& st, const EntryRecord& typed);

// What a save refused as Renumbered tells the user about entryNo: that
// another program renumbered the entries, that nothing was saved and the
// typed text is kept.
std::string RenumberedText(const CatalogState& st, float entryNo);

// What a save that failed (WriteFailed or IndexFailed) tells the user, once:
// that entry entryNo was not saved and why (reason: the first message the
// failure gave, or the write's error), and that the text typed is kept.
std::string NotSavedText(float entryNo, const SaveResult& r, const std::string& reason);

// Deletes (status kStatusDeleted) or undeletes (kStatusActive) entry
// entryNo of the open catalog as a save does, under the same lock and with
// the same undo: the entry as the file holds it gets the status, its keys
// come out of every keyed line's index or go back in. entry receives the
// entry as written (as read, when it failed or already had the status).
// numbering: the numbering the caller read entryNo under (a window's shown
// entry); the write is refused as Renumbered when the file's differs.
SaveResult SetEntryStatus(CatalogState& st, float entryNo, float status, EntryRecord& entry,
                          std::optional<uint32_t> numbering = std::nullopt);

}  // namespace qiv
