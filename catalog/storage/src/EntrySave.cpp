#include "storage/EntrySave.h"

#include "storage/CatalogFiles.h"
#include "storage/CatalogLock.h"
#include "storage/FileProc.h"
#include "storage/SaveMark.h"

#include "qivlib/KeyIndex.h"

#include "platform/FileNumbers.h"

#include <unistd.h>

namespace qiv {

namespace {

// One keyed line's index during a save.
struct SaveSlot {
  int16_t line = 0;
  int16_t handle = -1;
  bool oldRemoved = false;  // the old key came out (in memory)
  bool newAdded = false;    // the new key went in (in memory)
  bool closed = false;      // its changes committed, or a commit tried
};

}  // namespace

SaveResult SaveEntry(CatalogState& st, float entryNo, const EntryRecord& callerOld, EntryRecord& entry) {
  SaveResult r;
  r.EntryNo = entryNo;
  if (st.Catalog.CatalogReadOnly == -1) {
    r.Outcome = SaveOutcome::ReadOnly;
    return r;
  }
  CatalogHeader& header = st.Catalog.CurrentHeader;
  const int16_t fileNo = st.Catalog.CatalogFileNo;
  const bool isNew = entryNo == header.EntryCount + 1;

  // Entry, count and keys change together under the catalog's write lock:
  // another program saving meanwhile waits, and what it saved before is
  // read again here.
  CatalogWriteLock lock(st.Files->PathOf(fileNo));
  if (!lock.Held()) {
    r.Outcome = SaveOutcome::WriteFailed;
    r.WriteError = lock.Error();
    return r;
  }
  CatalogHeader onFile;
  if (ReadCatalogHeader(*st.Files, fileNo, onFile) == 0) header.EntryCount = onFile.EntryCount;
  const float count = header.EntryCount;
  // A new entry takes the number after the last one now in the file.
  if (isNew) entryNo = count + 1;
  r.EntryNo = entryNo;
  // The keys to take out are those of the entry as the file holds it now
  // (another program may have changed it since the caller read it).
  EntryRecord current;
  const EntryRecord& old =
      !isNew && entryNo >= 1 && entryNo <= count && ReadEntry(st, current, header, entryNo, fileNo) == -1 ? current : callerOld;
  int64_t offset = 0;
  if (entryNo < 1 || !EntrySlotOffset(header, entryNo, offset)) {
    // WriteEntry refuses the number with its own message.
    const int err = WriteEntry(st, entry, header, entryNo, fileNo);
    r.Outcome = SaveOutcome::WriteFailed;
    r.WriteError = err ? err : plat::rterr::BadRecordNumber;
    return r;
  }

  // What the slot and the file hold now, put back when the save fails.
  const int64_t lengthBefore = st.Files->Lof(fileNo);
  std::string slotBefore(size_t(header.RecordLength > 0 ? header.RecordLength : 0), '\0');
  size_t got = 0;
  if (st.Files->ReadAt(fileNo, offset, slotBefore.data(), slotBefore.size(), &got) != 0) got = 0;
  slotBefore.resize(got);

  IndexTable table;
  OpenCatalogIndexes(st, table);
  std::vector<SaveSlot> slots;
  for (int16_t i = 1; i <= st.Indexes.OpenIndexCount && i <= kLineCount; ++i)
    slots.push_back({table[size_t(i)].Line, table[size_t(i)].Handle});
  auto failed = [&r](int16_t line) { r.FailedLines.push_back(line); };
  auto oldKey = [&](const SaveSlot& s) { return EntryKeyOf(st.Catalog, s.line, old.Lines); };
  auto newKey = [&](const SaveSlot& s) { return EntryKeyOf(st.Catalog, s.line, entry.Lines); };

  // Takes back whatever the save changed; false when that failed too.
  auto undo = [&]() -> bool {
    bool ok = true;
    for (SaveSlot& s : slots) {
      if (s.handle < 0) continue;
      if (!s.closed) {
        // Still in memory: take the changes back before the close commits.
        if (s.newAdded && IdxDeleteKey(s.handle, newKey(s), entryNo) != qivlib::IDX_OK) ok = false;
        if (s.oldRemoved && IdxAddKey(s.handle, oldKey(s), entryNo, 0) != qivlib::IDX_OK) ok = false;
      } else {
        // Committed, or a commit that reported failure may have gone
        // through all the same: the new key being there tells.
        if (!IdxOpen(JoinPath(st.Paths.CatalogDir, IndexFileName(s.line, st.Catalog.CatalogName)), s.handle, 0)) {
          ok = false;
          continue;
        }
        const bool wentIn = IdxDeleteKey(s.handle, newKey(s), entryNo) == qivlib::IDX_OK;
        if (wentIn && s.oldRemoved && IdxAddKey(s.handle, oldKey(s), entryNo, 0) != qivlib::IDX_OK) ok = false;
      }
      // A failed commit leaves the file as it was, which after an undo in
      // memory is the old state already; after a reopen it keeps the new key.
      const bool reopened = s.closed;
      if (IdxClose(s.handle) != qivlib::IDX_OK && reopened) ok = false;
      s.closed = true;
    }
    if (st.Files->WriteAt(fileNo, offset, slotBefore.data(), slotBefore.size()) != 0) ok = false;
    if (st.Files->Lof(fileNo) > lengthBefore && ::truncate(st.Files->PathOf(fileNo).c_str(), lengthBefore) != 0)
      ok = false;
    if (header.EntryCount != count) {
      header.EntryCount = count;
      if (WriteCatalogHeader(st, fileNo, header) != 0) ok = false;
    }
    return ok;
  };

  for (const SaveSlot& s : slots)
    if (s.handle < 0) failed(s.line);
  if (!r.FailedLines.empty()) {
    // Nothing was changed yet; the indexes that did open close unchanged.
    for (SaveSlot& s : slots)
      if (s.handle >= 0) IdxClose(s.handle);
    r.Outcome = SaveOutcome::IndexFailed;
    return r;
  }

  // From the entry's write to the count's, a kill would leave entry and
  // keys apart: the mark tells the next open to rebuild the keys.
  SaveMark mark(st.Paths.CatalogDir, st.Catalog.CatalogName, MarkedChange::Save);
  if (!isNew)
    for (SaveSlot& s : slots) s.oldRemoved = IdxDeleteKey(s.handle, oldKey(s), entryNo) == qivlib::IDX_OK;
  const float statusBefore = entry.Status;
  entry.Status = kStatusActive;
  if (const int err = WriteEntry(st, entry, header, entryNo, fileNo)) {
    r.Outcome = SaveOutcome::WriteFailed;
    r.WriteError = err;
  } else {
    KillPoint("save:entry");
    for (SaveSlot& s : slots) {
      if (IdxAddKey(s.handle, newKey(s), entryNo, 0) == qivlib::IDX_OK)
        s.newAdded = true;
      else
        failed(s.line);
    }
    if (r.FailedLines.empty()) {
      for (SaveSlot& s : slots) {
        s.closed = true;
        if (IdxClose(s.handle) != qivlib::IDX_OK) failed(s.line);
        KillPoint("save:index");
      }
    }
    if (!r.FailedLines.empty()) {
      r.Outcome = SaveOutcome::IndexFailed;
    } else if (isNew) {
      header.EntryCount = count + 1;
      if (const int err = WriteCatalogHeader(st, fileNo, header)) {
        r.Outcome = SaveOutcome::WriteFailed;
        r.WriteError = err;
      }
    }
  }
  KillPoint("save:count");
  if (r.Saved()) return r;
  entry.Status = statusBefore;
  r.Consistent = undo();
  if (!r.Consistent) mark.Keep();
  return r;
}

}  // namespace qiv
