// View > Search & Replace: a text replaced by another in one line or in
// every line of the stored entries, from a chosen entry to the last.
#include "mainwindow/UtilityRules.h"

#include "forms/Prompts.h"
#include "platform/UiServices.h"
#include "qivlib/TextOps.h"
#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include "qivlib/KeyIndex.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace qiv {

namespace {

// The room a line's text may grow by through the replacement.
constexpr size_t kReplaceRoom = 255;

// Replaces in one line of width; true when something was replaced (the
// line is then cut or padded to its width).
bool ReplaceIn(std::string& line, int16_t width, const CatalogState& st) {
  if (width <= 0) return false;
  std::string buffer = line;
  while (!buffer.empty() && buffer.back() == ' ') buffer.pop_back();
  buffer.append(kReplaceRoom, '\0');
  const int16_t length =
      qivlib::ReplaceSubstr(st.Search.Text, st.Search.ReplaceText, buffer, st.Catalog.CurrentSettings.CaseSensitive);
  if (length <= 0) return false;
  std::string result(size_t(width), ' ');
  const size_t n = std::min({size_t(length), size_t(width), buffer.size()});
  result.replace(0, n, buffer, 0, n);
  line = result;
  return true;
}

// One run under the write lock. Each changed entry is written in place and
// its keys changed in memory; the indexes are committed at the end. A
// failure anywhere (an entry, a key, a commit) writes every changed entry
// back as it was and takes its keys back, so the texts and the keys never
// disagree; only when that undo fails too does the change mark stay, and
// the next open rebuilds the keys. Kept per changed entry: its record's
// bytes as they were, and its old and new key in each index.
class ReplaceChange {
public:
  ReplaceChange(CatalogChange& change, CatalogState& st, bool allLines, int16_t line)
      : change_(change), st_(st), allLines_(allLines), line_(line) {}
  ~ReplaceChange() { AbandonUncommitted(); }
  ReplaceChange(const ReplaceChange&) = delete;
  ReplaceChange& operator=(const ReplaceChange&) = delete;

  // Replaces in entry n; false when a write or a key failed.
  bool Change(int64_t n, EntryRecord& entry) {
    const EntryLines before = entry.Lines;
    int replaced = 0;
    for (int i = allLines_ ? 0 : line_; i <= (allLines_ ? kLineCount - 1 : line_); ++i)
      if (ReplaceIn(entry.Lines[size_t(i)], st_.Catalog.CurrentHeader.LineLengths[size_t(i)], st_)) ++replaced;
    if (replaced == 0) return true;
    linesReplaced_ += replaced;
    if (!KeepSlot(n)) return false;
    // A deleted entry has no keys to follow its texts.
    if (entry.Status != kStatusDeleted && !ChangeKeys(float(n), before, entry.Lines)) return false;
    writeError_ = WriteEntry(change_, st_, entry, st_.Catalog.CurrentHeader, float(n), st_.Catalog.CatalogFileNo);
    return writeError_ == 0;
  }
  // Commits every index; false when one could not be committed.
  bool Commit() {
    bool ok = true;
    for (Slot& s : slots_) {
      s.closed = true;
      if (IdxClose(s.handle) != qivlib::IDX_OK) ok = false;
    }
    return ok;
  }
  // Every changed entry and every key as before; false when that failed.
  bool Undo() {
    bool ok = true;
    for (Slot& s : slots_)
      if (!UndoKeys(s)) ok = false;
    for (auto c = changed_.rbegin(); c != changed_.rend(); ++c)
      if (st_.Files->WriteAt(st_.Catalog.CatalogFileNo, c->offset, c->bytes.data(), c->bytes.size()) != 0) ok = false;
    return ok;
  }
  int64_t LinesReplaced() const { return linesReplaced_; }
  int WriteError() const { return writeError_; }

private:
  struct Changed {
    int64_t offset = 0;
    std::string bytes;  // the record as it was
  };
  struct Keys {
    float entry;
    std::string before, after;
    bool removed;  // the old key came out (an index may lack it)
  };
  struct Slot {
    int16_t line = 0;
    int16_t handle = -1;
    bool closed = false;  // committed, or a commit tried
    std::vector<Keys> keys;
  };

  bool KeepSlot(int64_t n) {
    Changed c;
    if (!EntrySlotOffset(st_.Catalog.CurrentHeader, float(n), c.offset)) {
      writeError_ = plat::rterr::BadRecordNumber;
      return false;
    }
    c.bytes.assign(size_t(std::max<int16_t>(st_.Catalog.CurrentHeader.RecordLength, 0)), '\0');
    size_t got = 0;
    writeError_ = st_.Files->ReadAt(st_.Catalog.CatalogFileNo, c.offset, c.bytes.data(), c.bytes.size(), &got);
    if (writeError_ != 0) return false;
    c.bytes.resize(got);
    changed_.push_back(std::move(c));
    return true;
  }

  bool OpenIndexes() {
    if (opened_) return true;
    opened_ = true;
    IndexTable table;
    OpenCatalogIndexes(st_, table);
    for (int16_t i = 1; i <= st_.Indexes.OpenIndexCount && i <= kLineCount; ++i)
      slots_.push_back({table[size_t(i)].Line, table[size_t(i)].Handle, false, {}});
    return std::all_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.handle >= 0; });
  }

  bool ChangeKeys(float n, const EntryLines& before, const EntryLines& after) {
    if (!OpenIndexes()) return false;
    for (Slot& s : slots_) {
      Keys k{n, EntryKeyOf(st_.Catalog, s.line, before), EntryKeyOf(st_.Catalog, s.line, after), false};
      // An index whose key did not change is not touched (nor written).
      if (k.before == k.after) continue;
      k.removed = IdxDeleteKey(change_, s.handle, k.before, k.entry) == qivlib::IDX_OK;
      s.keys.push_back(k);
      if (IdxAddKey(change_, s.handle, k.after, k.entry, 0) != qivlib::IDX_OK) return false;
    }
    return true;
  }

  // One index's keys as before the run, and the index closed.
  bool UndoKeys(Slot& s) {
    if (s.handle < 0) return true;
    if (!s.closed) {
      // Nothing of it was committed: the file stays as it is.
      IdxAbandon(s.handle);
      s.closed = true;
      return true;
    }
    // Committed, or a commit that reported failure may have gone through
    // all the same: what the index holds now tells.
    if (!IdxOpen(JoinPath(st_.Paths.CatalogDir, IndexFileName(s.line, st_.Catalog.CatalogName)), s.handle, 0))
      return false;
    bool ok = true;
    for (auto k = s.keys.rbegin(); k != s.keys.rend(); ++k) {
      IdxDeleteKey(change_, s.handle, k->after, k->entry);
      if (k->removed && !IdxHolds(s.handle, k->before, k->entry) &&
          IdxAddKey(change_, s.handle, k->before, k->entry, 0) != qivlib::IDX_OK)
        ok = false;
    }
    return IdxClose(s.handle) == qivlib::IDX_OK && ok;
  }

  void AbandonUncommitted() {
    for (Slot& s : slots_)
      if (s.handle >= 0 && !s.closed) {
        IdxAbandon(s.handle);
        s.closed = true;
      }
  }

  CatalogChange& change_;
  CatalogState& st_;
  const bool allLines_;
  const int16_t line_;
  std::vector<Changed> changed_;
  std::vector<Slot> slots_;
  bool opened_ = false;
  int64_t linesReplaced_ = 0;
  int writeError_ = 0;
};

// Every entry from first to last; false at the first failure.
bool ReplaceEach(CatalogState& st, ReplaceChange& run, int64_t first, int64_t last) {
  EntryScanner scan(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
  EntryRecord entry;
  for (int64_t n = first; n <= last; ++n) {
    // A Cancel keeps what was replaced before it.
    if (st.Progress.StepProgress()) break;
    if (scan.Read(entry, n) != -1) continue;
    if (!run.Change(n, entry)) return false;
  }
  return true;
}

void SayHowTheReplaceEnded(bool done, bool undone, int writeError, int64_t linesReplaced,
                           const std::string& markProblem) {
  if (done) {
    if (linesReplaced == 0) {
      plat::Ui().Beep();
      plat::Ui().Message("No Matches Found", kProgramTitle);
    }
    return;
  }
  // An index's box has said why already when there is no write error.
  if (writeError != 0) ShowWriteError(writeError);
  plat::Ui().Message(undone ? "Nothing was replaced: the entries are as they were."
                            : "The replacement could not be taken back. " + KeysLeftMessage(markProblem),
                     kProgramTitle, plat::MsgIcon::Exclamation);
}

}  // namespace

void UtilityRules::Replace() {
  // Nothing runs on a catalog that cannot be written.
  if (!neighbours_.frmSearchReplace || RefusedAsReadOnly("Nothing can be replaced in it.")) return;
  if (!MayChangeEntries()) return;
  const bool accepted = neighbours_.frmSearchReplace();
  plat::Ui().PumpEvents();
  if (!accepted) return;
  if (st_.Search.ReplaceAllLines == -1) ReplaceInAllLines();
  else ReplaceInLine();
}

void UtilityRules::ReplaceInLine() { ReplaceRun(false); }
void UtilityRules::ReplaceInAllLines() { ReplaceRun(true); }

void UtilityRules::ReplaceRun(bool allLines) {
  if (!MayChangeEntries() || st_.Search.Text.empty()) return;
  // Entries and keys change under the write lock, to the last entry the
  // file holds then.
  std::optional<CatalogChange> change(std::in_place, st_, MarkedChange::Save);
  if (!change->Held()) {
    ShowWriteError(change->Error());
    return;
  }
  const int64_t last = st_.Catalog.CurrentHeader.EntryCount >= 1 ? int64_t(st_.Catalog.CurrentHeader.EntryCount) : 0;
  // A first entry of 0 (or less) starts at the first entry.
  const int64_t first =
      std::isfinite(st_.Search.ReplaceFrom) && st_.Search.ReplaceFrom >= 1 ? int64_t(st_.Search.ReplaceFrom) : 1;
  const int16_t line = std::clamp<int16_t>(st_.Search.ReplaceLine, 0, kLineCount - 1);

  plat::Ui().SetBusy(true);
  screen_.SetMainWindowEnabled(false);
  st_.Progress.BeginProgress(float(std::max<int64_t>(0, last + 1 - first)),
                             allLines ? "Replacing Globally...." : "Replacing ....", -1);
  ReplaceChange run(*change, st_, allLines, line);
  const bool done = ReplaceEach(st_, run, first, last) && run.Commit();
  if (!done && !run.Undo()) change->Keep();
  const bool undone = change->End();
  const std::string markProblem = change->MarkProblem();
  change.reset();
  plat::Ui().SetBusy(false);
  screen_.SetMainWindowEnabled(true);
  st_.Progress.EndProgress();
  SayHowTheReplaceEnded(done, undone, run.WriteError(), run.LinesReplaced(), markProblem);
  EraseScreen();
}

}  // namespace qiv
