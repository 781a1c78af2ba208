#include "storage/EntrySave.h"

#include "storage/CatalogFiles.h"
#include "storage/CatalogLock.h"
#include "storage/FileProc.h"
#include "storage/SaveMark.h"

#include "qivlib/KeyIndex.h"

#include "platform/FileNumbers.h"

#include "Bytes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unistd.h>

namespace qiv {

namespace {

// One keyed line's index during a save.
struct SaveSlot {
  int16_t line = 0;
  int16_t handle = -1;
  bool oldRemoved = false;  // the old key came out (in memory)
  bool newAdded = false;    // the new key went in (in memory)
  bool keeps = false;       // the entry keeps its key there: left alone
  bool closed = false;      // its changes committed, or a commit tried
};

// One save under the write lock: the steps that change entry, count and
// keys, and the undo that takes them back when a step fails.
class EntrySave {
public:
  // isNew: entryNo is the count + 1 as the caller knew it (before the
  // change read the count again).
  EntrySave(CatalogChange& change, CatalogState& st, bool isNew, float entryNo, const EntryRecord& callerOld,
            EntryRecord& entry, float status)
      : change_(change),
        st_(st),
        header_(st.Catalog.CurrentHeader),
        fileNo_(st.Catalog.CatalogFileNo),
        isNew_(isNew),
        entryNo_(entryNo),
        callerOld_(callerOld),
        entry_(entry),
        status_(status) {
    r_.EntryNo = entryNo;
  }

  SaveResult Run() {
    ReadCountAgain();
    PickOldKeys();
    if (!LocateSlot()) return r_;
    KeepSlotAsItIs();
    if (!OpenIndexes()) return r_;
    // From the entry's write to the count's, a kill would leave entry and
    // keys apart: the change's mark tells the next open to rebuild them.
    WriteEntryAndKeys();
    KillPoint("save:count");
    if (r_.Saved()) return r_;
    entry_.Status = statusBefore_;
    r_.Consistent = Undo();
    if (!r_.Consistent) change_.Keep();
    if (!r_.Consistent) r_.MarkProblem = change_.MarkProblem();
    return r_;
  }

private:
  // What another program saved before the lock counts: the count is read
  // again, and a new entry takes the number after the last one now in the
  // file.
  void ReadCountAgain() {
    CatalogHeader onFile;
    if (ReadCatalogHeader(*st_.Files, fileNo_, onFile) == 0) header_.EntryCount = onFile.EntryCount;
    count_ = header_.EntryCount;
    if (isNew_) entryNo_ = count_ + 1;
    r_.EntryNo = entryNo_;
  }

  // The keys to take out are those of the entry as the file holds it now
  // (another program may have changed it since the caller read it).
  void PickOldKeys() {
    const bool onFile = !isNew_ && entryNo_ >= 1 && entryNo_ <= count_ &&
                        ReadEntry(st_, current_, header_, entryNo_, fileNo_) == -1;
    old_ = onFile ? &current_ : &callerOld_;
  }

  bool LocateSlot() {
    if (entryNo_ >= 1 && EntrySlotOffset(header_, entryNo_, offset_)) return true;
    // WriteEntry refuses the number with its own message.
    const int err = WriteEntry(change_, st_, entry_, header_, entryNo_, fileNo_);
    r_.Outcome = SaveOutcome::WriteFailed;
    r_.WriteError = err ? err : plat::rterr::BadRecordNumber;
    return false;
  }

  // What the slot and the file hold now, put back when the save fails.
  void KeepSlotAsItIs() {
    lengthBefore_ = st_.Files->Lof(fileNo_);
    slotBefore_.assign(size_t(header_.RecordLength > 0 ? header_.RecordLength : 0), '\0');
    size_t got = 0;
    if (st_.Files->ReadAt(fileNo_, offset_, slotBefore_.data(), slotBefore_.size(), &got) != 0) got = 0;
    slotBefore_.resize(got);
  }

  // Every keyed line's index; false (nothing changed, the ones that did
  // open closed unchanged) when one could not be opened.
  bool OpenIndexes() {
    IndexTable table;
    OpenCatalogIndexes(st_, table);
    for (int16_t i = 1; i <= st_.Indexes.OpenIndexCount && i <= kLineCount; ++i)
      slots_.push_back({table[size_t(i)].Line, table[size_t(i)].Handle});
    for (const SaveSlot& s : slots_)
      if (s.handle < 0) r_.FailedLines.push_back(s.line);
    if (r_.FailedLines.empty()) return true;
    for (SaveSlot& s : slots_)
      if (s.handle >= 0) IdxClose(s.handle);
    r_.Outcome = SaveOutcome::IndexFailed;
    return false;
  }

  void WriteEntryAndKeys() {
    MarkKeptKeys();
    if (!isNew_)
      for (SaveSlot& s : slots_)
        if (!s.keeps) s.oldRemoved = IdxDeleteKey(change_, s.handle, OldKey(s), entryNo_) == qivlib::IDX_OK;
    statusBefore_ = entry_.Status;
    entry_.Status = status_;
    if (const int err = WriteEntry(change_, st_, entry_, header_, entryNo_, fileNo_)) {
      r_.Outcome = SaveOutcome::WriteFailed;
      r_.WriteError = err;
      return;
    }
    KillPoint("save:entry");
    if (status_ != kStatusDeleted) AddNewKeys();
    if (r_.FailedLines.empty()) CommitKeys();
    if (!r_.FailedLines.empty()) {
      r_.Outcome = SaveOutcome::IndexFailed;
      return;
    }
    if (!isNew_) return;
    header_.EntryCount = count_ + 1;
    if (const int err = WriteCatalogHeader(change_, st_, fileNo_, header_)) {
      r_.Outcome = SaveOutcome::WriteFailed;
      r_.WriteError = err;
    }
  }

  // An index whose key of the entry stays the same is not written at all:
  // an edit of other lines saves on a disk with no room for index pages.
  void MarkKeptKeys() {
    const bool staysActive = !isNew_ && old_->Status != kStatusDeleted && status_ != kStatusDeleted;
    for (SaveSlot& s : slots_) s.keeps = staysActive && OldKey(s) == NewKey(s);
  }

  void AddNewKeys() {
    for (SaveSlot& s : slots_) {
      if (s.keeps) continue;
      if (IdxAddKey(change_, s.handle, NewKey(s), entryNo_, 0) == qivlib::IDX_OK)
        s.newAdded = true;
      else
        r_.FailedLines.push_back(s.line);
    }
  }

  void CommitKeys() {
    for (SaveSlot& s : slots_) {
      s.closed = true;
      if (IdxClose(s.handle) != qivlib::IDX_OK) r_.FailedLines.push_back(s.line);
      KillPoint("save:index");
    }
  }

  // Takes back whatever the save changed; false when that failed too.
  bool Undo() {
    bool ok = true;
    for (SaveSlot& s : slots_)
      if (s.handle >= 0 && !UndoKeys(s)) ok = false;
    if (st_.Files->WriteAt(fileNo_, offset_, slotBefore_.data(), slotBefore_.size()) != 0) ok = false;
    if (st_.Files->Lof(fileNo_) > lengthBefore_ && ::truncate(st_.Files->PathOf(fileNo_).c_str(), lengthBefore_) != 0)
      ok = false;
    if (header_.EntryCount != count_) {
      header_.EntryCount = count_;
      if (WriteCatalogHeader(change_, st_, fileNo_, header_) != 0) ok = false;
    }
    return ok;
  }

  // One index's keys as before the save, and the index closed.
  bool UndoKeys(SaveSlot& s) {
    if (!s.closed) {
      // Nothing of it was committed: the file stays exactly as it is.
      IdxAbandon(s.handle);
      s.closed = true;
      return true;
    }
    // An index the save left alone has nothing to take back.
    if (s.keeps) return true;
    // Committed, or a commit that reported failure may have gone through
    // all the same: what the index holds now tells.
    if (!IdxOpen(JoinPath(st_.Paths.CatalogDir, IndexFileName(s.line, st_.Catalog.CatalogName)), s.handle, 0)) return false;
    bool ok = true;
    if (s.newAdded) IdxDeleteKey(change_, s.handle, NewKey(s), entryNo_);
    if (s.oldRemoved && !IdxHolds(s.handle, OldKey(s), entryNo_) &&
        IdxAddKey(change_, s.handle, OldKey(s), entryNo_, 0) != qivlib::IDX_OK)
      ok = false;
    if (IdxClose(s.handle) != qivlib::IDX_OK) ok = false;
    return ok;
  }

  std::string OldKey(const SaveSlot& s) const { return EntryKeyOf(st_.Catalog, s.line, old_->Lines); }
  std::string NewKey(const SaveSlot& s) const { return EntryKeyOf(st_.Catalog, s.line, entry_.Lines); }

  CatalogChange& change_;
  CatalogState& st_;
  CatalogHeader& header_;
  const int16_t fileNo_;
  const bool isNew_;
  float entryNo_;
  float count_ = 0;
  const EntryRecord& callerOld_;
  EntryRecord& entry_;
  const float status_;
  EntryRecord current_;
  const EntryRecord* old_ = nullptr;
  int64_t offset_ = 0;
  int64_t lengthBefore_ = 0;
  std::string slotBefore_;
  std::vector<SaveSlot> slots_;
  float statusBefore_ = 0;
  SaveResult r_;
};

}  // namespace

namespace {

// The refusals before a save: a read-only catalog (nothing done, nothing
// said), or a change whose write lock cannot be had.
std::optional<SaveResult> ReadOnlyRefusal(const CatalogState& st, float entryNo) {
  if (st.Catalog.CatalogReadOnly != -1) return std::nullopt;
  SaveResult r;
  r.EntryNo = entryNo;
  r.Outcome = SaveOutcome::ReadOnly;
  return r;
}

std::optional<SaveResult> LockRefusal(const CatalogChange& change, float entryNo) {
  if (change.Held()) return std::nullopt;
  SaveResult r;
  r.EntryNo = entryNo;
  r.Outcome = SaveOutcome::WriteFailed;
  r.WriteError = change.Error();
  return r;
}

// An entry made for a record layout the catalog no longer has.
std::optional<SaveResult> LayoutRefusal(const CatalogChange& change, float entryNo) {
  if (!change.LayoutChanged()) return std::nullopt;
  SaveResult r;
  r.EntryNo = entryNo;
  r.Outcome = SaveOutcome::LayoutChanged;
  return r;
}

SaveResult Failed(float entryNo, int error) {
  SaveResult r;
  r.EntryNo = entryNo;
  r.Outcome = SaveOutcome::WriteFailed;
  r.WriteError = error;
  return r;
}

}  // namespace

SaveResult SaveEntry(CatalogState& st, float entryNo, const EntryRecord& callerOld, EntryRecord& entry) {
  return SaveEntryAs(st, entryNo, callerOld, entry, kStatusActive);
}

SaveResult SaveEntryAs(CatalogState& st, float entryNo, const EntryRecord& callerOld, EntryRecord& entry,
                       float status) {
  // Entry, count and keys change together as one change of the catalog:
  // another program saving meanwhile waits, and what it saved before is
  // read again here.
  if (auto refused = ReadOnlyRefusal(st, entryNo)) return *refused;
  const bool isNew = entryNo == st.Catalog.CurrentHeader.EntryCount + 1;
  CatalogChange change(st, MarkedChange::Save);
  if (auto refused = LockRefusal(change, entryNo)) return *refused;
  if (auto refused = LayoutRefusal(change, entryNo)) return *refused;
  return EntrySave(change, st, isNew, entryNo, callerOld, entry, status).Run();
}

SaveResult SetEntryStatus(CatalogState& st, float entryNo, float status, EntryRecord& entry) {
  if (auto refused = ReadOnlyRefusal(st, entryNo)) return *refused;
  CatalogChange change(st, MarkedChange::Save);
  if (auto refused = LockRefusal(change, entryNo)) return *refused;
  // The entry as the file holds it now (another program may have changed
  // it since it was shown); it keeps its texts, links and memo.
  EntryRecord onFile;
  if (entryNo < 1 || entryNo > st.Catalog.CurrentHeader.EntryCount ||
      ReadEntry(st, onFile, st.Catalog.CurrentHeader, entryNo, st.Catalog.CatalogFileNo) != -1)
    return Failed(entryNo, plat::rterr::BadRecordNumber);
  entry = onFile;
  if (entry.Status == status) {
    SaveResult already;
    already.EntryNo = entryNo;
    return already;
  }
  const EntryRecord old = onFile;
  return EntrySave(change, st, false, entryNo, old, entry, status).Run();
}

std::string LayoutChangedText(const CatalogState& st, const EntryRecord& typed) {
  std::string text = "Another program changed the lines of the catalog " + st.Catalog.CatalogName +
                     " (Catalog Maintenance > Edit Catalog) since this entry was read. Nothing was saved; the text "
                     "typed is kept. Save it again to store it in the lines as they are now.";
  for (size_t i = 0; i < kLineCount; ++i) {
    const std::string shown(bytes::TrimRight(typed.Lines[i]));
    const int16_t width = std::max<int16_t>(st.Catalog.CurrentHeader.LineLengths[i], 0);
    if (shown.size() <= size_t(width)) continue;
    text += " " + std::string(bytes::TrimRight(st.Catalog.LineDefs[i].Name)) +
            (width == 0 ? " is no longer in use: its text would not be saved."
                        : " now holds " + std::to_string(width) + " characters: the rest of its text would be cut.");
  }
  return text;
}

}  // namespace qiv
