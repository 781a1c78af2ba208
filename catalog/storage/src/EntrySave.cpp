#include "storage/EntrySave.h"

#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/CatalogLock.h"
#include "storage/FileProc.h"
#include "storage/SaveMark.h"

#include "qivlib/KeyIndex.h"

#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"

#include "Bytes.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qiv {

using bytes::TrimRight;

EntryEdit& EntryEdit::SetLine(int line, std::string text) {
  if (line >= 0 && line < kLineCount) lines_[size_t(line)] = std::move(text);
  return *this;
}

EntryEdit& EntryEdit::SetLinesFrom(const EntryLines& typed) {
  for (size_t i = 0; i < kLineCount; ++i)
    if (!shown_ || TrimRight(typed[i]) != TrimRight(shown_->Lines[i])) lines_[i] = typed[i];
  return *this;
}

EntryEdit& EntryEdit::NumberedAs(uint32_t numbering) {
  numbering_ = numbering;
  return *this;
}

EntryEdit& EntryEdit::ShowMemo(std::string stored) {
  shownMemo_ = std::move(stored);
  return *this;
}

void EntryEdit::Rebase(const EntryRecord& onDisk, const std::string& memoOnDisk) {
  shown_ = onDisk;
  numbering_ = onDisk.Numbering;
  if (shownMemo_) shownMemo_ = memoOnDisk;
}

EntryEdit& EntryEdit::SetStatus(float status) {
  status_ = status;
  return *this;
}

EntryEdit& EntryEdit::WriteMemo(std::string text) {
  memo_ = MemoStep::Write;
  memoText_ = std::move(text);
  return *this;
}

EntryEdit& EntryEdit::RemoveMemo() {
  memo_ = MemoStep::Remove;
  memoText_.clear();
  return *this;
}

namespace {

// A line's text as a line of width holds it.
std::string Fitted(const std::string& text, int16_t width) { return bytes::Fixed(text, size_t(width > 0 ? width : 0)); }

bool SameText(const std::string& a, const std::string& b, int16_t width) {
  return TrimRight(Fitted(a, width)) == TrimRight(Fitted(b, width));
}

// Whether another program changed the memo edit writes or removes since it
// was shown: compared as text where the command showed it (like a line: no
// clash where the file holds what the edit writes), else by its record.
bool MemoClash(const EntryEdit& edit, const EntryRecord& onDisk, const std::string& memoOnDisk) {
  if (edit.Memo() == EntryEdit::MemoStep::Keep) return false;
  if (!edit.ShownMemo()) return onDisk.MemoNo != edit.Shown()->MemoNo;
  const std::string disk(TrimRight(memoOnDisk));
  if (disk == TrimRight(*edit.ShownMemo())) return false;
  return edit.Memo() == EntryEdit::MemoStep::Write ? disk != TrimRight(edit.MemoText()) : !disk.empty();
}

// What another program changed since the entry was shown, where edit
// changes it too.
EntryClash ClashOf(const EntryEdit& edit, const EntryRecord& onDisk, const std::string& memoOnDisk,
                   const CatalogHeader& header) {
  EntryClash c;
  if (!edit.Shown()) return c;
  const EntryRecord& shown = *edit.Shown();
  for (int16_t i = 0; i < kLineCount; ++i) {
    const int16_t width = header.LineLengths[size_t(i)];
    const std::optional<std::string>& mine = edit.Line(i);
    if (mine && !SameText(onDisk.Lines[size_t(i)], shown.Lines[size_t(i)], width) &&
        !SameText(onDisk.Lines[size_t(i)], *mine, width))
      c.Lines.push_back(i);
  }
  const bool deletesIt = edit.Status() == kStatusDeleted;
  c.Deleted = shown.Status != kStatusDeleted && onDisk.Status == kStatusDeleted && !deletesIt;
  c.Memo = MemoClash(edit, onDisk, memoOnDisk);
  return c;
}

// The entry as written: edit over the entry as the file holds it (for a
// new entry, over an empty active one), every line at its width.
EntryRecord Merged(const EntryEdit& edit, const EntryRecord& onDisk, const CatalogHeader& header) {
  EntryRecord e = onDisk;
  for (size_t i = 0; i < kLineCount; ++i) {
    if (const std::optional<std::string>& mine = edit.Line(int(i))) e.Lines[i] = *mine;
    e.Lines[i] = Fitted(e.Lines[i], header.LineLengths[i]);
  }
  if (edit.Status()) e.Status = *edit.Status();
  return e;
}

bool SameEntry(const EntryRecord& a, const EntryRecord& b) {
  return a.Status == b.Status && a.Lines == b.Lines && a.MemoNo == b.MemoNo;
}

// Whether memo memoNo is a record the memo file holds.
bool MemoRecordHeld(const CatalogState& st, float memoNo) {
  int64_t at = 0;
  struct stat info {};
  const std::string path = JoinPath(st.Paths.CatalogDir, st.Catalog.CatalogName + ".MEM");
  return MemoRecordOffset(memoNo, at) && ::stat(path.c_str(), &info) == 0 && at < int64_t(info.st_size);
}

// One keyed line's index during a save.
struct SaveSlot {
  int16_t line = 0;
  int16_t handle = -1;
  bool oldRemoved = false;  // the old key came out (in memory)
  bool newAdded = false;    // the new key went in (in memory)
  bool keeps = false;       // the entry keeps its key there: left alone
  bool closed = false;      // its changes committed, or a commit tried
};

// One save under the write lock: the entry read again, the edit put over
// it, the steps that change memo, entry, count and keys, and the undo that
// takes them back when a step fails.
class EntrySave {
public:
  // isNew: entryNo is the count + 1 as the caller knew it (before the
  // change read the count again).
  EntrySave(CatalogChange& change, CatalogState& st, bool isNew, float entryNo, const EntryEdit& edit)
      : change_(change),
        st_(st),
        header_(st.Catalog.CurrentHeader),
        fileNo_(st.Catalog.CatalogFileNo),
        isNew_(isNew),
        entryNo_(entryNo),
        edit_(edit) {
    r_.EntryNo = entryNo;
  }

  SaveResult Run() {
    ReadCountAgain();
    if (!ReadEntryOnDisk()) return r_;
    ReadMemoOnDisk();
    // A new entry has nothing another program could have changed.
    if (!isNew_) r_.Clash = ClashOf(edit_, old_, r_.MemoOnDisk, header_);
    if (r_.Clash.Any()) return Clashed();
    entry_ = Merged(edit_, old_, header_);
    if (!isNew_ && edit_.Memo() == EntryEdit::MemoStep::Keep && SameEntry(entry_, old_)) return r_;
    if (!LocateSlot() || !WriteMemoStep()) return r_;
    KeepSlotAsItIs();
    if (!OpenIndexes()) return Undone();
    // From the entry's write to the count's, a kill would leave entry and
    // keys apart: the change's mark tells the next open to rebuild them.
    WriteEntryAndKeys();
    KillPoint("save:count");
    if (r_.Saved()) {
      r_.Entry = entry_;
      return r_;
    }
    return Undone();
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

  // The entry as the file holds it now (another program may have changed
  // it since the caller read it): what the edit goes over, and the keys
  // that come out. A new entry goes over an empty active one; an entry the
  // file no longer holds is not written.
  bool ReadEntryOnDisk() {
    if (isNew_) {
      old_.Status = kStatusActive;
      return true;
    }
    if (entryNo_ >= 1 && entryNo_ <= count_ && ReadEntry(st_, old_, header_, entryNo_, fileNo_) == -1) {
      r_.Entry = old_;
      return true;
    }
    r_.Outcome = SaveOutcome::WriteFailed;
    r_.WriteError = plat::rterr::BadRecordNumber;
    return false;
  }

  // The memo text the entry on disk names, where the edit changes the memo.
  void ReadMemoOnDisk() {
    if (edit_.Memo() == EntryEdit::MemoStep::Keep || isNew_ || !MemoRecordHeld(st_, old_.MemoNo)) return;
    r_.MemoOnDisk = ReadMemo(st_, old_.MemoNo);
  }

  SaveResult Clashed() {
    r_.Outcome = SaveOutcome::Clashed;
    r_.Entry = old_;
    return r_;
  }

  bool LocateSlot() {
    if (entryNo_ >= 1 && EntrySlotOffset(header_, entryNo_, offset_)) return true;
    // WriteEntry refuses the number with its own message.
    const int err = WriteEntry(change_, st_, entry_, header_, entryNo_, fileNo_);
    r_.Outcome = SaveOutcome::WriteFailed;
    r_.WriteError = err ? err : plat::rterr::BadRecordNumber;
    return false;
  }

  // The memo the edit writes or removes: the record the entry on disk names
  // (a new one when it names none). The entry names a new record only once
  // it is whole in the file; one rewritten in place keeps its old text for
  // the undo.
  bool WriteMemoStep() {
    if (edit_.Memo() == EntryEdit::MemoStep::Keep) return true;
    memoNo_ = old_.MemoNo;
    memoInPlace_ = MemoRecordHeld(st_, memoNo_);
    if (memoInPlace_) memoBefore_ = ReadMemo(st_, memoNo_);
    const bool writes = edit_.Memo() == EntryEdit::MemoStep::Write;
    float no = memoNo_;
    if (writes || memoInPlace_) {
      if (const int err = WriteMemo(st_, no, edit_.MemoText())) {
        r_.Outcome = SaveOutcome::WriteFailed;
        r_.WriteError = err;
        return false;
      }
    }
    memoInPlace_ = memoInPlace_ && no == memoNo_;
    entry_.MemoNo = writes ? no : 0.0f;
    return true;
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
    slots_.clear();
    r_.Outcome = SaveOutcome::IndexFailed;
    return false;
  }

  void WriteEntryAndKeys() {
    MarkKeptKeys();
    if (!isNew_)
      for (SaveSlot& s : slots_)
        if (!s.keeps) s.oldRemoved = IdxDeleteKey(change_, s.handle, OldKey(s), entryNo_) == qivlib::IDX_OK;
    slotWritten_ = true;
    if (const int err = WriteEntry(change_, st_, entry_, header_, entryNo_, fileNo_)) {
      r_.Outcome = SaveOutcome::WriteFailed;
      r_.WriteError = err;
      return;
    }
    KillPoint("save:entry");
    if (entry_.Status != kStatusDeleted) AddNewKeys();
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
    const bool staysActive = !isNew_ && old_.Status != kStatusDeleted && entry_.Status != kStatusDeleted;
    for (SaveSlot& s : slots_) s.keeps = staysActive && OldKey(s) == NewKey(s);
  }

  void AddNewKeys() {
    for (SaveSlot& s : slots_) {
      if (s.keeps) continue;
      if (IdxAddKey(change_, s.handle, NewKey(s), entryNo_, 0) == qivlib::IDX_OK) s.newAdded = true;
      else r_.FailedLines.push_back(s.line);
    }
  }

  void CommitKeys() {
    for (SaveSlot& s : slots_) {
      s.closed = true;
      if (IdxClose(s.handle) != qivlib::IDX_OK) r_.FailedLines.push_back(s.line);
      KillPoint("save:index");
    }
  }

  // A failed save taken back: the result says whether that held.
  SaveResult Undone() {
    r_.Consistent = Undo();
    if (!r_.Consistent) change_.Keep();
    if (!r_.Consistent) r_.MarkProblem = change_.MarkProblem();
    return r_;
  }

  // Takes back whatever the save changed; false when that failed too.
  bool Undo() {
    bool ok = UndoMemo();
    for (SaveSlot& s : slots_)
      if (s.handle >= 0 && !UndoKeys(s)) ok = false;
    if (!slotWritten_) return ok;
    if (st_.Files->WriteAt(fileNo_, offset_, slotBefore_.data(), slotBefore_.size()) != 0) ok = false;
    if (st_.Files->Lof(fileNo_) > lengthBefore_ && ::truncate(st_.Files->PathOf(fileNo_).c_str(), lengthBefore_) != 0)
      ok = false;
    if (header_.EntryCount != count_) {
      header_.EntryCount = count_;
      if (WriteCatalogHeader(change_, st_, fileNo_, header_) != 0) ok = false;
    }
    return ok;
  }

  // A memo rewritten in place gets its old text back; a new record stays
  // in the file, named by no entry.
  bool UndoMemo() {
    if (edit_.Memo() == EntryEdit::MemoStep::Keep || !memoInPlace_) return true;
    float no = memoNo_;
    return WriteMemo(st_, no, memoBefore_) == 0;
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
    if (!IdxOpen(JoinPath(st_.Paths.CatalogDir, IndexFileName(s.line, st_.Catalog.CatalogName)), s.handle, 0))
      return false;
    bool ok = true;
    if (s.newAdded) IdxDeleteKey(change_, s.handle, NewKey(s), entryNo_);
    if (s.oldRemoved && !IdxHolds(s.handle, OldKey(s), entryNo_) &&
        IdxAddKey(change_, s.handle, OldKey(s), entryNo_, 0) != qivlib::IDX_OK)
      ok = false;
    if (IdxClose(s.handle) != qivlib::IDX_OK) ok = false;
    return ok;
  }

  std::string OldKey(const SaveSlot& s) const { return EntryKeyOf(st_.Catalog, s.line, old_.Lines); }
  std::string NewKey(const SaveSlot& s) const { return EntryKeyOf(st_.Catalog, s.line, entry_.Lines); }

  CatalogChange& change_;
  CatalogState& st_;
  CatalogHeader& header_;
  const int16_t fileNo_;
  const bool isNew_;
  float entryNo_;
  float count_ = 0;
  const EntryEdit& edit_;
  EntryRecord old_;    // the entry as the file holds it under the lock
  EntryRecord entry_;  // as written
  float memoNo_ = 0;
  bool memoInPlace_ = false;
  std::string memoBefore_;
  int64_t offset_ = 0;
  int64_t lengthBefore_ = 0;
  std::string slotBefore_;
  bool slotWritten_ = false;
  std::vector<SaveSlot> slots_;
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
// An edit that sets lines was typed into the old layout's lines; one that
// sets only the status or the memo goes in whatever the lines are now.
bool SetsAnyLine(const EntryEdit& edit) {
  for (int line = 0; line < int(kLineCount); ++line)
    if (edit.Line(line)) return true;
  return false;
}

// An edit of an entry read under another numbering than the file's: entry
// entryNo may be another entry now. A new entry, and a command that reads
// the entry under its own lock, carry no numbering.
std::optional<SaveResult> RenumberRefusal(CatalogChange& change, const EntryEdit& edit, float entryNo) {
  const std::optional<CatalogHeader>& onDisk = change.HeaderOnDisk();
  if (!edit.Numbering() || !onDisk || NumberingOf(*onDisk) == *edit.Numbering()) return std::nullopt;
  SaveResult r;
  r.EntryNo = entryNo;
  r.Outcome = SaveOutcome::Renumbered;
  return r;
}

std::optional<SaveResult> LayoutRefusal(const CatalogChange& change, const EntryEdit& edit, float entryNo) {
  if (!change.LayoutChanged() || !SetsAnyLine(edit)) return std::nullopt;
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

SaveResult SaveEntry(CatalogState& st, float entryNo, const EntryEdit& edit) {
  // Entry, count and keys change together as one change of the catalog:
  // another program saving meanwhile waits, and what it saved before is
  // read again here.
  if (auto refused = ReadOnlyRefusal(st, entryNo)) return *refused;
  const bool isNew = entryNo == st.Catalog.CurrentHeader.EntryCount + 1;
  CatalogChange change(st, MarkedChange::Save);
  if (auto refused = LockRefusal(change, entryNo)) return *refused;
  if (auto refused = RenumberRefusal(change, edit, entryNo)) return *refused;
  if (auto refused = LayoutRefusal(change, edit, entryNo)) return *refused;
  return EntrySave(change, st, isNew, entryNo, edit).Run();
}

SaveResult SetEntryStatus(CatalogState& st, float entryNo, float status, EntryRecord& entry,
                          std::optional<uint32_t> numbering) {
  // The entry as the file holds it then (another program may have changed
  // it since it was shown) gets the status; it keeps its texts, links and
  // memo.
  if (entryNo < 1 || entryNo > st.Catalog.CurrentHeader.EntryCount)
    return Failed(entryNo, plat::rterr::BadRecordNumber);
  EntryEdit edit;
  if (numbering) edit.NumberedAs(*numbering);
  const SaveResult r = SaveEntry(st, entryNo, edit.SetStatus(status));
  if (r.Outcome != SaveOutcome::ReadOnly && r.Outcome != SaveOutcome::WriteFailed &&
      r.Outcome != SaveOutcome::Renumbered)
    entry = r.Entry;
  return r;
}

namespace {

std::string LineNameOf(const CurrentCatalog& cat, int16_t line) { return TrimRight(cat.LineDefs[size_t(line)].Name); }

// "entry 2 (Emma)": the number, and the first line in use as the file
// holds it.
std::string EntryNamed(const CurrentCatalog& cat, float entryNo, const EntryRecord& onDisk) {
  std::string named = "entry " + plat::SingleToText(entryNo);
  for (size_t i = 0; i < kLineCount; ++i) {
    if (cat.CurrentHeader.LineLengths[i] <= 0) continue;
    const std::string text = TrimRight(onDisk.Lines[i]);
    if (!text.empty()) named += " (" + text + ")";
    break;
  }
  return named;
}

std::string WhatChanged(const CurrentCatalog& cat, const EntryClash& clash) {
  std::string what;
  for (int16_t line : clash.Lines) what += (what.empty() ? "" : ", ") + LineNameOf(cat, line);
  if (clash.Memo) what += what.empty() ? "its memo" : ", its memo";
  return what;
}

}  // namespace

std::string ClashQuestion(const CurrentCatalog& cat, float entryNo, const EntryRecord& onDisk, const EntryEdit& edit,
                          const EntryClash& clash) {
  const std::string named = EntryNamed(cat, entryNo, onDisk);
  std::string text;
  if (clash.Deleted) text = "Another program deleted " + named + " after it was shown here.";
  const std::string what = WhatChanged(cat, clash);
  if (!what.empty())
    text += (text.empty() ? "Another program changed " + named : std::string(" It also changed")) +
            " after it was shown here: " + what + ".";
  std::string yes = "Yes saves your changes over theirs";
  if (clash.Deleted)
    yes = edit.Status() == kStatusActive ? "Yes saves your changes and undeletes it"
                                         : "Yes saves your changes into the deleted entry";
  return text + "\n\n" + yes + ". No keeps what is saved now; your changes are not saved.";
}

SaveResult SaveEntryAsking(CatalogState& st, float entryNo, EntryEdit& edit,
                           const std::function<void()>& beforeAsking) {
  for (;;) {
    SaveResult r = SaveEntry(st, entryNo, edit);
    if (r.Outcome != SaveOutcome::Clashed) return r;
    if (beforeAsking) beforeAsking();
    const std::string question = ClashQuestion(st.Catalog, entryNo, r.Entry, edit, r.Clash);
    if (plat::Ui().MessageBox(question, kProgramTitle, plat::MsgButtons::YesNo, plat::MsgIcon::Question) !=
        plat::MsgResult::Yes)
      return r;
    // Asked again should another program change it once more meanwhile.
    edit.Rebase(r.Entry, r.MemoOnDisk);
  }
}

std::string RenumberedText(const CatalogState& st, float entryNo) {
  return "Another program gave the entries of the catalog " + st.Catalog.CatalogName +
         " new numbers (Utilities > Eliminate Deleted) after entry " + plat::SingleToText(entryNo) +
         " was read here: that number may now belong to another entry. Nothing was saved; the text typed is kept. "
         "Find the entry again to change it.";
}

std::string NotSavedText(float entryNo, const SaveResult& r, const std::string& reason) {
  std::string why = reason;
  if (why.empty() && r.WriteError != 0) why = plat::RuntimeErrorText(r.WriteError);
  std::string text = "Entry " + plat::SingleToText(entryNo) + " was not saved";
  if (!why.empty()) text += ": " + why;
  return text +
         "\n\nThe text typed is kept. Save it again once the cause is mended (on a full disk, once room "
         "is made).";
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
