// Utilities > ReIndex, Eliminate Deleted, Copy Entries, Set Security Code
// and Setup Macro, File > Catalog Maintenance and the hidden Export: the
// commands that work on the open catalog as a whole.
#include "mainwindow/UtilityRules.h"

#include "forms/Prompts.h"
#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include "qivlib/KeyIndex.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qiv {

namespace {

// The main window off, the hourglass on, for the life of a long command;
// both come back on every way out.
class BusyWindow {
public:
  explicit BusyWindow(MainScreen& screen) : screen_(screen) {
    plat::Ui().SetBusy(true);
    screen_.SetMainWindowEnabled(false);
  }
  ~BusyWindow() { Release(); }
  void Release() {
    if (released_) return;
    released_ = true;
    screen_.SetMainWindowEnabled(true);
    plat::Ui().SetBusy(false);
  }
  BusyWindow(const BusyWindow&) = delete;
  BusyWindow& operator=(const BusyWindow&) = delete;

private:
  MainScreen& screen_;
  bool released_ = false;
};

int64_t EntriesOf(const CatalogHeader& h) { return h.EntryCount >= 1 ? int64_t(h.EntryCount) : 0; }

// Eliminate Deleted's steps: the kept entries close up over the deleted
// ones, then the count, the settings (a sorted catalog's chain names the
// old numbers: it counts as unsorted until sorted again) and the deleted
// entries' keys. The deleted records are kept in memory, so a failure can
// move every entry back where it was.
class Purge {
public:
  Purge(CatalogChange& change, CatalogState& st)
      : change_(change),
        st_(st),
        header_(st.Catalog.CurrentHeader),
        fileNo_(st.Catalog.CatalogFileNo),
        count_(EntriesOf(header_)),
        countBefore_(header_.EntryCount),
        sortFlagBefore_(StoredSortFlag(st)),
        heldBefore_(st.Catalog.CurrentSettings) {}

  int64_t Count() const { return count_; }
  int Error() const { return error_; }

  void MoveKeptEntries() {
    EntryScanner scan(st_, header_, fileNo_);
    EntryRecord entry;
    for (int64_t n = 1; n <= count_; ++n) {
      st_.Progress.StepProgress();
      // An entry that cannot be read is kept where it closes up, as read.
      if (scan.Read(entry, n) != -1) entry = EntryRecord{};
      if (entry.Status == kStatusDeleted) {
        if (!KeepDeleted(n, entry)) return;
        continue;
      }
      // Records are only ever moved to a slot already read, so the scan
      // never sees a record this loop wrote; those before the first
      // deleted entry stay where they are.
      const int64_t to = n - int64_t(deleted_.size());
      if (to != n && (error_ = WriteEntry(change_, st_, entry, header_, float(to), fileNo_)) != 0) return;
      renumbered_ = renumbered_ || to != n;
      moved_ = n;
    }
  }

  // The count, the settings, the deleted entries' keys and, last, the
  // entries' new numbering (a purge undone leaves it as it was).
  void Finish() {
    header_.EntryCount = float(count_ - int64_t(deleted_.size()));
    if ((error_ = WriteCatalogHeader(change_, st_, fileNo_, header_)) != 0) return;
    // Unsorted: stored where the file or this program said otherwise.
    st_.Catalog.CurrentSettings.Change([](CatalogSettings& v) { v.SortFlag = 0; });
    if (sortFlagBefore_ != 0 || (st_.Catalog.CurrentSettings.Unstored() & kSortFlagPart)) {
      if (!WriteSortFlag(0)) {
        error_ = errno ? plat::ErrnoToRuntimeError(errno) : int(plat::rterr::DeviceIOError);
        return;
      }
      flagWritten_ = true;
    }
    RemoveDeletedKeys();
    if (error_ == 0 && !change_.HasFailed()) RaiseNumbering();
  }

  // Every entry back in its old place, the old count and settings; false
  // when a write of that failed too.
  bool Undo() {
    bool ok = true;
    for (int64_t n = moved_; n >= 1; --n) {
      const auto d =
          std::lower_bound(deleted_.begin(), deleted_.end(), n, [](const Deleted& x, int64_t k) { return x.n < k; });
      if (d != deleted_.end() && d->n == n) {
        if (!PutBytes(n, d->bytes)) ok = false;
        continue;
      }
      const int64_t at = n - (d - deleted_.begin());
      std::string bytes;
      if (at != n && !(GetBytes(at, bytes) && PutBytes(n, bytes))) ok = false;
    }
    header_.EntryCount = countBefore_;
    if (WriteCatalogHeader(change_, st_, fileNo_, header_) != 0) ok = false;
    if (flagWritten_ && !WriteSortFlag(sortFlagBefore_)) ok = false;
    st_.Catalog.CurrentSettings = heldBefore_;
    return ok;
  }

private:
  // The sort flag as the file holds it under the lock: another program may
  // have sorted since this one read the settings.
  static float StoredSortFlag(const CatalogState& st) {
    return StoredCatalogSettings(*st.Files, JoinPath(st.Paths.CatalogDir, st.Catalog.CatalogName)).SortFlag;
  }
  // The flag alone: the chain and levels stay for the next sort to replace.
  bool WriteSortFlag(float flag) {
    SettingsChange change{kSortFlagPart, st_.Catalog.CurrentSettings};
    change.Values.SortFlag = flag;
    return WriteCatalogSettings(st_, st_.Catalog.CatalogName, change);
  }

  // A program that read an entry under the old numbering is refused its
  // write (storage/EntrySave.h).
  void RaiseNumbering() {
    if (!renumbered_) return;
    const uint32_t before = NumberingOf(header_);
    SetNumbering(header_, before + 1);
    if ((error_ = WriteCatalogHeader(change_, st_, fileNo_, header_)) != 0) SetNumbering(header_, before);
  }

  struct Deleted {
    int64_t n;
    EntryLines lines;
    std::string bytes;  // the record as the file held it
  };

  bool KeepDeleted(int64_t n, const EntryRecord& entry) {
    Deleted d{n, entry.Lines, {}};
    if (!GetBytes(n, d.bytes)) return false;
    deleted_.push_back(std::move(d));
    moved_ = n;
    return true;
  }

  bool GetBytes(int64_t n, std::string& bytes) {
    int64_t offset = 0;
    if (!EntrySlotOffset(header_, float(n), offset)) {
      error_ = plat::rterr::BadRecordNumber;
      return false;
    }
    bytes.assign(size_t(std::max<int16_t>(header_.RecordLength, 0)), '\0');
    size_t got = 0;
    if (const int e = st_.Files->ReadAt(fileNo_, offset, bytes.data(), bytes.size(), &got); e != 0) {
      error_ = e;
      return false;
    }
    bytes.resize(got);
    return true;
  }

  bool PutBytes(int64_t n, const std::string& bytes) {
    int64_t offset = 0;
    return EntrySlotOffset(header_, float(n), offset) &&
           st_.Files->WriteAt(fileNo_, offset, bytes.data(), bytes.size()) == 0;
  }

  // A deleted entry should have no keys; any it still has go.
  void RemoveDeletedKeys() {
    if (deleted_.empty()) return;
    IndexTable slots;
    OpenCatalogIndexes(st_, slots);
    for (const Deleted& d : deleted_) RemoveEntryKeys(change_, st_, slots, d.lines, float(d.n));
    CloseAllIndexes(st_.Indexes, slots);
  }

  CatalogChange& change_;
  CatalogState& st_;
  CatalogHeader& header_;
  const int16_t fileNo_;
  const int64_t count_;
  const float countBefore_;
  const float sortFlagBefore_;     // as the file held it
  const HeldSettings heldBefore_;  // the settings as this program held them
  bool flagWritten_ = false;
  std::vector<Deleted> deleted_;
  bool renumbered_ = false;  // a kept entry took a new number
  int64_t moved_ = 0;        // entries 1 to moved_ were handled
  int error_ = 0;
};

}  // namespace

void UtilityRules::ReIndex() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || st_.Program.SecurityCode == -1) return;
  if (RefusedAsReadOnly("Its indexes were not rebuilt.")) return;
  EraseScreen();
  // No save changes entries or keys while the indexes are rebuilt, and the
  // entries saved before are all in.
  std::optional<CatalogChange> change(std::in_place, st_, MarkedChange::Save);
  if (!change->Held()) {
    ShowWriteError(change->Error());
    return;
  }
  IndexTable slots;
  if (CreateAllIndexes(*change, st_, slots, st_.Catalog.LineDefs, st_.Catalog.CurrentHeader) != -1) {
    CloseAllIndexes(st_.Indexes, slots);
    return;
  }
  const int64_t count = EntriesOf(st_.Catalog.CurrentHeader);
  if (count == 0) {
    CloseAllIndexes(st_.Indexes, slots);
    return;
  }
  BusyWindow busy(screen_);
  st_.Progress.BeginProgress(float(count),
                             st_.Catalog.CurrentSettings.SortFlag == 1.0f
                                 ? "Building Indexes.  If you wish your catalog to be sorted, please re-sort after "
                                   "indexing."
                                 : "Alphabetizing keyed lines (building indexes)...",
                             -1);
  plat::Ui().PumpEvents();
  EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
  EntryRecord entry;
  int64_t n = 1;
  for (; n <= count; ++n) {
    if (st_.Progress.StepProgress()) break;
    if (scan.Read(entry, n) != -1) continue;
    if (entry.Status != kStatusDeleted) AddEntryKeys(*change, st_, slots, entry.Lines, float(n));
  }
  CloseAllIndexes(st_.Indexes, slots);
  if (n <= count) {
    DeleteAllIndexFiles(st_);
    change.reset();  // no other writer waits on the box
    plat::Ui().Message("Indexing aborted. Index files have been deleted.", kProgramTitle);
  }
  busy.Release();
  st_.Progress.EndProgress();
  if (change && !change->End()) TellUnmarkedKeys(change->MarkProblem());
}

void UtilityRules::EliminateDeleted() {
  if (RefusedAsReadOnly("Deleted entries cannot be erased.")) return;
  if (!MayChangeEntries()) return;
  if (plat::Ui().MessageBox("This operation will PERMANENTLY erase all\nrecords marked as deleted. Proceed?",
                            kProgramTitle, plat::MsgButtons::YesNo, plat::MsgIcon::Question) != plat::MsgResult::Yes)
    return;
  // The entries move under the write lock, counted as the file holds them
  // now. A failure moves them back; only when that fails too does the mark
  // stay, and the next open rebuilds the keys of an unsorted catalog.
  std::optional<CatalogChange> change(std::in_place, st_, MarkedChange::Sort);
  if (!change->Held()) {
    ShowWriteError(change->Error());
    return;
  }
  Purge purge(*change, st_);
  {
    BusyWindow busy(screen_);
    st_.Progress.BeginProgress(float(purge.Count()), "Purging deleted entries....", 0);
    purge.MoveKeptEntries();
    busy.Release();
    st_.Progress.EndProgress();
  }
  if (purge.Error() == 0) purge.Finish();
  if (purge.Error() != 0) {
    if (!purge.Undo()) change->Keep();
    const bool undone = change->End();
    const std::string markProblem = change->MarkProblem();
    change.reset();
    ShowWriteError(purge.Error());
    plat::Ui().Message(undone ? "No entries were erased: the catalog is as it was."
                              : "The entries could not be moved back. " + KeysLeftMessage(markProblem),
                       kProgramTitle, plat::MsgIcon::Exclamation);
    EraseScreen();
    return;
  }
  change.reset();
  screen_.SetPanel("Sorted", "UNSORTED");
  EraseScreen();
  plat::Ui().Message("This catalog should now be re-indexed.  Go to the Utilities Menu and select the Re-Index option.",
                     kProgramTitle);
}

namespace {

// The copies' keys in the target's indexes, put in as a save of a new entry
// puts them: every keyed line's index of the target as its change found it
// on disk, each copy's key there (AddEntryKeys), held in memory until the
// copies are counted. A copy that does not complete takes them out again.
class CopyKeys {
public:
  CopyKeys(CatalogChange& change, CatalogState& target) : change_(change), target_(target) {
    OpenCatalogIndexes(target_, table_);
    count_ = std::clamp<int16_t>(target_.Indexes.OpenIndexCount, 0, kLineCount);
  }
  ~CopyKeys() { AbandonUncommitted(); }
  CopyKeys(const CopyKeys&) = delete;
  CopyKeys& operator=(const CopyKeys&) = delete;

  // Every index opened (a failure has shown its box).
  bool Opened() const {
    return std::all_of(Slots().begin(), Slots().end(), [](const IndexSlot& s) { return s.Handle >= 0; });
  }
  // Entry n's keys, in memory; false when one could not be added.
  bool Add(const EntryLines& lines, float n) {
    target_.Indexes.OpenIndexCount = count_;
    AddEntryKeys(change_, target_, table_, lines, n);
    return !change_.HasFailed();
  }
  // Commits every index; false when one could not be committed.
  bool Commit() {
    bool ok = true;
    for (IndexSlot& s : Slots()) {
      if (s.Handle < 0) continue;
      committed_.push_back(s.Line);
      if (IdxClose(std::exchange(s.Handle, int16_t(-1))) != qivlib::IDX_OK) ok = false;
    }
    return ok;
  }
  // Entries first to last of the target's file (fileNo, header) out of
  // every index again: the uncommitted ones are dropped, the committed
  // ones lose their keys. False when that failed.
  bool TakeBack(int64_t first, int64_t last, const CatalogHeader& header, int16_t fileNo) {
    AbandonUncommitted();
    bool ok = true;
    for (const int16_t line : committed_) ok = TakeBackFrom(line, first, last, header, fileNo) && ok;
    committed_.clear();
    return ok;
  }

private:
  std::span<IndexSlot> Slots() { return {table_.data() + 1, size_t(count_)}; }
  std::span<const IndexSlot> Slots() const { return {table_.data() + 1, size_t(count_)}; }
  void AbandonUncommitted() {
    for (IndexSlot& s : Slots())
      if (s.Handle >= 0) IdxAbandon(std::exchange(s.Handle, int16_t(-1)));
  }
  // A committed index, or one whose commit reported failure and may have
  // gone through all the same: what it holds now tells.
  bool TakeBackFrom(int16_t line, int64_t first, int64_t last, const CatalogHeader& header, int16_t fileNo) {
    int16_t handle = -1;
    if (!IdxOpen(JoinPath(target_.Paths.CatalogDir, IndexFileName(line, target_.Catalog.CatalogName)), handle, 0))
      return false;
    EntryScanner scan(target_, header, fileNo);
    EntryRecord entry;
    bool ok = true;
    for (int64_t n = first; n <= last; ++n) {
      if (scan.Read(entry, n) != -1) ok = false;
      else IdxDeleteKey(change_, handle, EntryKeyOf(target_.Catalog, line, entry.Lines), float(n));
    }
    return IdxClose(handle) == qivlib::IDX_OK && ok;
  }

  CatalogChange& change_;
  CatalogState& target_;
  IndexTable table_;
  int16_t count_ = 0;
  std::vector<int16_t> committed_;
};

}  // namespace

// One Copy Entries run: the two catalogs, their definitions and files, and
// how the copy went.
struct UtilityRules::CopyRun {
  std::string source, target;
  bool sourceIsOpen = false, targetIsOpen = false;
  LineDefTable sourceDefs, targetDefs;
  CatalogHeader sourceHeader, targetHeader;
  int16_t sourceFile = 0, targetFile = 0;
  int64_t count = 0, targetCount = 0;
  // The target's entries file's length under the lock, before the copies:
  // a copy that does not complete leaves the file this long again.
  int64_t targetLength = -1;
  // The target as the open catalog of a state: the open catalog's, or one
  // of its own for another catalog. Its change reads under the lock the
  // count, definition and sort state the copies' keys are made from, as a
  // save's does.
  std::optional<CatalogState> otherTarget;
  CatalogState* targetState = nullptr;
  // The target's entries, keys and count change as one change of it.
  std::optional<CatalogChange> change;
  std::optional<CopyKeys> keys;
  int64_t written = 0;  // the copies written, with their keys in memory
  bool cancelled = false;
  bool keysFailed = false;  // an index's box has said why
  int error = 0;
  int cutError = 0;  // the file could not be cut back to targetLength
};

void UtilityRules::CopyEntries() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || st_.Program.SecurityCode == -1 || !neighbours_.frmSrcDest ||
      !neighbours_.frmConfigCpy)
    return;
  // Every definition read below replaces the shared formulas; the open
  // catalog gets its own back on every way out.
  const FormulaTable ownFormulas = st_.Catalog.Formulas;
  struct RestoreFormulas {
    CatalogState& st;
    const FormulaTable& f;
    ~RestoreFormulas() { st.Catalog.Formulas = f; }
  } restore{st_, ownFormulas};

  if (!neighbours_.frmSrcDest()) return;
  if (!neighbours_.frmConfigCpy()) return;

  CopyRun run;
  run.source = st_.Copy.Source;
  run.target = st_.Copy.Target;
  run.sourceIsOpen = run.source == st_.Catalog.CatalogName;
  run.targetIsOpen = run.target == st_.Catalog.CatalogName;
  if (CopyTargetRefused(run)) return;
  plat::Ui().SetBusy(true);
  ReadCatalogDefinition(st_, st_.Paths.CatalogDir, run.source, run.sourceDefs, run.sourceHeader);
  ReadCatalogDefinition(st_, st_.Paths.CatalogDir, run.target, run.targetDefs, run.targetHeader);
  if (!OpenCopyFiles(run)) {
    plat::Ui().SetBusy(false);
    return;
  }
  BeginTargetChange(run);
  run.error = run.change->Held() ? ReadTargetCount(run) : run.change->Error();
  if (run.error == 0) OpenTargetKeys(run);
  if (run.error == 0 && !run.keysFailed) CopyEach(run);
  FinishCopy(run);
}

void UtilityRules::BeginTargetChange(CopyRun& run) {
  // The target changes as a save of new entries changes a catalog: under
  // its lock, from its count, definition and sort state on disk then.
  run.targetState = &st_;
  if (!run.targetIsOpen) {
    CatalogState& other = run.otherTarget.emplace(*st_.Files);
    other.Paths = st_.Paths;
    other.Catalog.CatalogName = run.target;
    other.Catalog.CatalogFileNo = run.targetFile;
    other.Catalog.LineDefs = run.targetDefs;
    other.Catalog.CurrentHeader = run.targetHeader;
    run.targetState = &other;
  }
  run.change.emplace(*run.targetState, MarkedChange::Save);
}

void UtilityRules::OpenTargetKeys(CopyRun& run) {
  run.keys.emplace(*run.change, *run.targetState);
  run.keysFailed = !run.keys->Opened();
}

int UtilityRules::ReadTargetCount(CopyRun& run) {
  // The copies go after the target's last entry as its file counts them
  // under the lock, not as read before the questions: another program may
  // have added entries meanwhile.
  if (!run.change->HeaderOnDisk()) return plat::rterr::DeviceIOError;
  run.targetHeader = *run.change->HeaderOnDisk();
  run.targetCount = EntriesOf(run.targetHeader);
  run.targetLength = st_.Files->Lof(run.targetFile);
  return 0;
}

bool UtilityRules::CopyTargetRefused(const CopyRun& run) {
  // Nothing may be written into a read-only catalog, open or not.
  const std::string what = "No entries can be copied into it.";
  if (run.targetIsOpen) return RefusedAsReadOnly(what);
  if (!CatalogIsReadOnly(st_.Paths.CatalogDir, run.target)) return false;
  ShowReadOnlyRefusal(run.target, what);
  return true;
}

bool UtilityRules::OpenCopyFiles(CopyRun& run) {
  plat::FileTable& files = *st_.Files;
  run.sourceFile = run.targetFile = st_.Catalog.CatalogFileNo;
  if (!run.sourceIsOpen)
    run.sourceFile = OpenFileWithPrompt(files, JoinPath(st_.Paths.CatalogDir, run.source + ".DAT"), kModeBinary, 0, 0);
  if (run.sourceFile == 0) return false;
  if (!run.targetIsOpen) {
    run.targetFile = OpenFileWithPrompt(files, JoinPath(st_.Paths.CatalogDir, run.target + ".DAT"), kModeBinary, 0, 0);
    if (run.targetFile == 0) {
      if (!run.sourceIsOpen) files.Close(run.sourceFile);
      return false;
    }
  }
  run.count = EntriesOf(run.sourceHeader);
  return true;
}

void UtilityRules::CopyEach(CopyRun& run) {
  EntryRecord out;
  out.Status = kStatusActive;
  out.NextEntry = out.PrevEntry = out.MemoNo = 0;
  BusyWindow busy(screen_);
  st_.Progress.BeginProgress(float(run.count), "Copying Entries....", -1);
  EntryScanner scan(st_, run.sourceHeader, run.sourceFile);
  EntryRecord entry;
  for (int64_t n = 1; n <= run.count; ++n) {
    if (st_.Progress.StepProgress()) {
      run.cancelled = true;
      break;
    }
    if (scan.Read(entry, n) != -1) entry = EntryRecord{};
    for (int a = 0; a < kLineCount; ++a) {
      const int16_t width = run.targetHeader.LineLengths[size_t(a)];
      std::string& line = out.Lines[size_t(a)];
      if (width <= 0) {
        line.clear();
        continue;
      }
      const int from = st_.Copy.LineMap[size_t(a)];
      const std::string& text = from >= 0 && from < kLineCount ? entry.Lines[size_t(from)] : std::string();
      line.assign(size_t(width), ' ');
      line.replace(0, std::min(text.size(), size_t(width)), text, 0, std::min(text.size(), size_t(width)));
    }
    const float copy = float(run.targetCount + n);
    run.error = WriteEntry(*run.change, st_, out, run.targetHeader, copy, run.targetFile);
    if (run.error != 0) break;
    run.written = n;
    run.keysFailed = !run.keys->Add(out.Lines, copy);
    if (run.keysFailed) break;
  }
  busy.Release();
  st_.Progress.EndProgress();
}

// That the target's count stayed: no entry was copied (and the records
// written past it are gone again, or why they stay).
std::string UtilityRules::NothingCopiedText(const CopyRun& run) const {
  const std::string nothing = "No entries were copied from " + run.source + " to " + run.target + "; " + run.target;
  if (run.cutError == 0) return nothing + " is as it was.";
  return nothing + " holds what it held, but " + JoinPath(st_.Paths.CatalogDir, run.target + ".DAT") +
         " could not be cut back to its old length (" + plat::RuntimeErrorText(run.cutError) +
         "): the records written for the copies stay past its entries.";
}

// The target's entries file, and that nothing was copied.
void UtilityRules::ShowCopyWriteError(const CopyRun& run, int error) {
  ShowWriteError(error, JoinPath(st_.Paths.CatalogDir, run.target + ".DAT"), NothingCopiedText(run));
}

void UtilityRules::FinishCopy(CopyRun& run) {
  const bool copied = !run.cancelled && run.error == 0 && !run.keysFailed && CountCopies(run);
  // The target's count stays as it was: records written past it are not
  // part of the catalog, and their keys come out again.
  if (!copied && run.keys &&
      !run.keys->TakeBack(run.targetCount + 1, run.targetCount + run.written, run.targetHeader, run.targetFile))
    run.change->Keep();
  run.keys.reset();
  // Then the records, under the same lock: the file is as long as it was.
  if (!copied && run.targetLength >= 0)
    run.cutError = CutEntriesFile(*run.change, st_, run.targetFile, run.targetLength);
  const bool whole = run.change->End();
  const std::string markProblem = run.change->MarkProblem();
  run.change.reset();
  plat::FileTable& files = *st_.Files;
  if (!run.sourceIsOpen && run.sourceFile > 0) files.Close(run.sourceFile);
  if (!run.targetIsOpen && run.targetFile > 0 && run.targetFile != run.sourceFile) files.Close(run.targetFile);
  if (copied && (run.sourceIsOpen || run.targetIsOpen))
    ReadCatalogDefinition(st_, st_.Paths.CatalogDir, st_.Catalog.CatalogName, st_.Catalog.LineDefs,
                          st_.Catalog.CurrentHeader);
  plat::Ui().SetBusy(false);
  TellHowTheCopyEnded(run, copied, whole, markProblem);
  EraseScreen();
}

// The copies' keys committed, then the count that takes the copies in.
bool UtilityRules::CountCopies(CopyRun& run) {
  if (!run.keys->Commit()) {
    run.keysFailed = true;
    return false;
  }
  run.targetHeader.EntryCount = float(run.targetCount + run.count);
  run.error = WriteCatalogHeader(*run.change, st_, run.targetFile, run.targetHeader);
  return run.error == 0;
}

void UtilityRules::TellHowTheCopyEnded(const CopyRun& run, bool copied, bool whole, const std::string& markProblem) {
  if (copied) {
    plat::Ui().Message(plat::SingleToText(float(run.count)) + " entries were copied from " + run.source + " to " +
                           run.target + ".",
                       kProgramTitle);
    return;
  }
  if (!whole) {
    plat::Ui().Message("The copies could not be taken out of " + run.target + " again. " + KeysLeftMessage(markProblem),
                       kProgramTitle, plat::MsgIcon::Exclamation);
    return;
  }
  if (run.error != 0) ShowCopyWriteError(run, run.error);
  // An index's box has said why.
  if (run.keysFailed) plat::Ui().Message(NothingCopiedText(run), kProgramTitle, plat::MsgIcon::Exclamation);
  // The user's own choice: said without alarm, unless the file kept the records.
  if (run.cancelled && run.error == 0 && !run.keysFailed)
    plat::Ui().Message("Copy Entries was cancelled. " + NothingCopiedText(run), kProgramTitle,
                       run.cutError != 0 ? plat::MsgIcon::Exclamation : plat::MsgIcon::None);
}

void UtilityRules::SetSecurityCode() {
  // The code is the program's, not a catalog's.
  if (st_.Program.ViewOnly != 0 || st_.Program.SecurityCode == -1) return;
  const auto text = screen_.AskName("Set Security Code", "Enter 3-Digit Number", 3, "0");
  if (!text) return;
  const bool digits = !text->empty() && text->size() <= 3 &&
                      std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    plat::Ui().Message("Invalid Code", kProgramTitle);
    return;
  }
  StoreSecurityCode(int16_t(std::stoi(*text)));
}

void UtilityRules::StoreSecurityCode(int16_t code) {
  // What is enforced at the next start is what is on disk: the code in
  // memory changes only with the file.
  ProgramSettings next = st_.Program;
  next.SecurityCode = code;
  if (WriteProgramSettings(st_.Paths, next)) {
    st_.Program.SecurityCode = code;
    return;
  }
  const int err = errno;
  const std::string path = ProgramSettingsPath(st_.Paths);
  const std::string why = err == EACCES && FileIsReadOnly(path)
                              ? "the file is read-only"
                              : plat::RuntimeErrorText(plat::ErrnoToRuntimeError(err));
  plat::Ui().Message("The security code could not be stored in " + path + ": " + why +
                         ". The code has not been changed.",
                     kProgramTitle, plat::MsgIcon::Exclamation);
}

void UtilityRules::CatalogMaintenance() {
  if (!neighbours_.frmCatMaint) return;
  EraseScreen();
  if (CatalogOpen()) StoreCatalogHeader(st_, st_.Catalog.CatalogFileNo);
  neighbours_.frmCatMaint();
  screen_.SetPanel("CatName", st_.Catalog.CatalogName);
  screen_.CatalogChanged();
  EraseScreen();
}

void UtilityRules::SetupMacro() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || !neighbours_.frmEditMacro) return;
  neighbours_.frmEditMacro();
}

void UtilityRules::Export() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || !neighbours_.PrepareExport) return;
  const int16_t focused = state_.FocusedLine;
  state_.FocusedLine = -1;
  if (neighbours_.PrepareExport() == -1 && neighbours_.ExportEntries) neighbours_.ExportEntries();
  state_.FocusedLine = focused;
}

}  // namespace qiv
