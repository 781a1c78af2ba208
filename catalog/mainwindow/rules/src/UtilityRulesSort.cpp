// Utilities > Sort: the sort setup, the sort index and the chain walk that
// links every active entry to its neighbours in sorted order.
//
// A sort builds what it needs beside the catalog first (the sort index, and
// the plain index of a line that stops holding sort keys) and changes the
// catalog only then: the links, the settings, and last the renames that put
// the new indexes in place. A step that fails takes back the ones before it
// (the old links, the settings as they were), so a failed sort leaves the
// catalog as it was; only when that too fails does the mark stay, and the
// next open returns the catalog to unsorted with plain keys.
#include "mainwindow/UtilityRules.h"

#include "forms/Prompts.h"
#include "platform/FileNumbers.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/IndexOwners.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace qiv {

namespace {

constexpr const char* kNotSortedText =
    "The sort index could not be built. The catalog was not sorted; it is as it was.";
constexpr const char* kUnsortedText = "Sorting stopped. This catalog will be returned to an UNSORTED condition.";

// How a sort ended.
enum class SortEnd {
  Sorted,    // chain, settings and first level's index hold the new order
  Unsorted,  // the user stopped it, or nothing to sort by or link: unsorted, plain keys
  AsBefore,  // it could not be done: settings, entries and indexes as they were
  Damaged,   // it could not be done nor all be put back: the mark stays
};

// A sort state: the settings that hold it and the line of each level.
struct SortSetup {
  CatalogSettings settings;
  std::array<int16_t, kLineCount> lines{};
};

bool ValidLine(int16_t line) { return line >= 0 && line < kLineCount; }

void Stopped(const std::string& why) {
  plat::Ui().Message("Sorting stopped. " + why, kProgramTitle, plat::MsgIcon::Exclamation);
}

// One sort of the open catalog under its write lock.
class SortRun {
public:
  SortRun(CatalogChange& change, CatalogState& st, MainScreen& screen, const SortSetup& before)
      : change_(change), st_(st), s_(st.Catalog.CurrentSettings), screen_(screen), before_(before), held_(s_) {
    const CatalogSettings& b = before.settings;
    if (b.SortFlag == 1.0f && b.SortLevelCount > 0 && ValidLine(before.lines[0])) oldFirst_ = before.lines[0];
  }
  ~SortRun() {
    if (!sortPath_.empty()) ::unlink(sortPath_.c_str());
    if (!plainPath_.empty()) ::unlink(plainPath_.c_str());
  }

  // The sort over the levels the setup chose.
  SortEnd Run() {
    first_ = st_.Catalog.SortLines[0];
    if (!IndexesOwnOrSay() || !MakeWorkFile(SortWork::SortIndex, sortPath_)) return TakeBack();
    const SortIndexBuild built =
        BuildSortIndex(change_, st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo, sortPath_);
    KillPoint("sort:index");
    if (built == SortIndexBuild::Cancelled) return ToUnsorted();
    if (built == SortIndexBuild::Refused) return TakeBack();  // said why
    if (built != SortIndexBuild::Built || !ReadOrder()) {
      // The index's box named the file and the reason.
      Stopped(kNotSortedText);
      return TakeBack();
    }
    if (order_.empty()) return ToUnsorted();  // no active entry: nothing to link
    if (oldFirst_ >= 0 && oldFirst_ != first_ && !BuildPlainWork()) return TakeBack();
    const SortEnd linked = WriteLinks();
    return linked == SortEnd::Sorted ? Install() : linked;
  }

  // Unsorted: the line that held sort keys gets plain keys again (built
  // beside it, then renamed over it after the settings say unsorted).
  SortEnd ToUnsorted() {
    s_.Change([](CatalogSettings& s) { s.SortFlag = 0; });
    if (oldFirst_ >= 0 && !BuildPlainWork()) return TakeBack();
    if (!WriteSettings()) {
      Stopped("The catalog's settings could not be written.");
      return TakeBack();
    }
    if (oldFirst_ >= 0 && !PutPlainIndex()) return SortEnd::Damaged;
    return SortEnd::Unsorted;
  }

  // Everything the sort changed goes back: the old links, and the sort
  // state as the file held it when the sort began.
  SortEnd TakeBack() {
    bool ok = !writer_ || writer_->Restore() == 0;
    // The settings as the sort found them (the file's sort state, taken
    // over under the lock): nothing of the sort's waits to be stored
    // (where the write below fails, the mark repairs).
    s_ = held_;
    st_.Catalog.SortLines = before_.lines;
    if (!WriteSettings()) ok = false;
    return ok ? SortEnd::AsBefore : SortEnd::Damaged;
  }

private:
  // A work file of the sort's own; false after saying why there is none.
  bool MakeWorkFile(SortWork kind, std::string& path) {
    path = MakeSortWorkFile(st_.Paths.CatalogDir, st_.Catalog.CatalogName, kind);
    if (path.empty()) Stopped(plat::RuntimeErrorText(plat::ErrnoToRuntimeError(errno)) + " " + kNotSortedText);
    return !path.empty();
  }

  // The indexes the sort replaces are the catalog's own: another catalog's
  // index file of the same name is never written over. False after saying so.
  bool IndexesOwnOrSay() {
    for (const int16_t line : {first_, oldFirst_}) {
      if (!ValidLine(line)) continue;
      const std::string other = OtherOwnerOfIndex(st_.Paths.CatalogDir, line, st_.Catalog.CatalogName, true);
      if (other.empty()) continue;
      const std::string path = JoinPath(st_.Paths.CatalogDir, IndexFileName(line, st_.Catalog.CatalogName));
      Stopped(OtherCatalogsIndexText(path, st_.Catalog.CatalogName, other) + " " + kNotSortedText);
      return false;
    }
    return true;
  }

  // The chain in index order, at most EntryCount entries: a link the index
  // gives outside 1 to EntryCount ends it as the index's end does. False
  // when the index cannot be read.
  bool ReadOrder() {
    const double count = st_.Catalog.CurrentHeader.EntryCount;
    auto valid = [count](float n) { return n >= 1 && n <= count && n == float(int64_t(n)); };
    int16_t h = -1;
    if (!IdxOpen(sortPath_, h, 0)) return false;
    const float firstEntry = IdxFirst(h);
    order_.reserve(size_t(std::min<double>(count, 1 << 22)));
    for (float n = firstEntry; valid(n) && double(order_.size()) < count; n = IdxNext(h)) order_.push_back(int64_t(n));
    IdxClose(h);
    return firstEntry >= 0;
  }

  // The plain keys of the line that holds sort keys now, in a work file.
  bool BuildPlainWork() {
    if (!IsKeyedLine(st_.Catalog.LineDefs[size_t(oldFirst_)].LineType)) return true;  // its index just goes
    if (!MakeWorkFile(SortWork::PlainIndex, plainPath_)) return false;
    return BuildLineIndexAt(change_, st_, plainPath_, oldFirst_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo,
                            nullptr, st_.Catalog.CatalogName);
  }

  // The work file over the old first level's index; a line with no keys
  // of its own loses the index the sort gave it.
  bool PutPlainIndex() {
    const std::string path = JoinPath(st_.Paths.CatalogDir, IndexFileName(oldFirst_, st_.Catalog.CatalogName));
    if (!IsKeyedLine(st_.Catalog.LineDefs[size_t(oldFirst_)].LineType))
      return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    if (std::rename(plainPath_.c_str(), path.c_str()) != 0) return false;
    plainPath_.clear();  // it has its place now
    return true;
  }

  struct Links {
    int64_t n;
    float next, prev;
  };

  // Each entry's links in entry order: the previous entry (the first its
  // own) and the next (the last its own).
  std::vector<Links> ChainLinks() const {
    std::vector<Links> links(order_.size());
    for (size_t i = 0; i < order_.size(); ++i)
      links[i] = {order_[i], float(order_[i + 1 < order_.size() ? i + 1 : i]), float(order_[i > 0 ? i - 1 : 0])};
    std::sort(links.begin(), links.end(), [](const Links& a, const Links& b) { return a.n < b.n; });
    return links;
  }

  // Sorted when every link is written; the user's stop returns to
  // unsorted, a failed write puts the old links back.
  SortEnd WriteLinks() {
    const std::vector<Links> links = ChainLinks();
    screen_.SetMainWindowEnabled(false);
    st_.Progress.BeginProgress(float(st_.Catalog.CurrentHeader.EntryCount), "SORTING...", -1);
    plat::Ui().SetBusy(true);
    writer_.emplace(change_, st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
    bool cancelled = false;
    int error = 0;
    for (size_t i = 0; i < links.size() && error == 0 && !cancelled; ++i)
      cancelled = st_.Progress.StepProgress() || (error = writer_->Set(links[i].n, links[i].next, links[i].prev)) != 0;
    if (error == 0 && !cancelled) error = writer_->Flush();
    screen_.SetMainWindowEnabled(true);
    st_.Progress.EndProgress();
    plat::Ui().SetBusy(false);
    if (error != 0) {
      Stopped(plat::RuntimeErrorText(error));
      return TakeBack();
    }
    if (!cancelled) return SortEnd::Sorted;
    const SortEnd end = ToUnsorted();
    if (end != SortEnd::AsBefore) plat::Ui().Message(kUnsortedText, kProgramTitle);
    return end;
  }

  // The settings say sorted, then the new indexes take their places.
  SortEnd Install() {
    s_.Change([this](CatalogSettings& s) {
      s.SortFlag = 1.0f;
      s.FirstSorted = float(order_.front());
      s.LastSorted = float(order_.back());
    });
    if (!WriteSettings()) {
      Stopped("The catalog's settings could not be written.");
      return TakeBack();
    }
    KillPoint("sort:links");
    // The rename alone replaces the first level's index: at every moment
    // one of the two is there.
    const std::string linePath = JoinPath(st_.Paths.CatalogDir, IndexFileName(first_, st_.Catalog.CatalogName));
    if (std::rename(sortPath_.c_str(), linePath.c_str()) != 0) {
      Stopped(plat::RuntimeErrorText(plat::ErrnoToRuntimeError(errno)));
      return TakeBack();
    }
    sortPath_.clear();  // it has its place now
    KillPoint("sort:renamed");
    if (oldFirst_ >= 0 && oldFirst_ != first_ && !PutPlainIndex()) return SortEnd::Damaged;
    return SortEnd::Sorted;
  }

  // The sort state alone: the rest of the settings is not the sort's.
  bool WriteSettings() { return WriteCatalogSettings(st_, st_.Catalog.CatalogName, SessionChange(st_, kSortParts)); }

  CatalogChange& change_;
  CatalogState& st_;
  HeldSettings& s_;
  MainScreen& screen_;
  const SortSetup before_;
  const HeldSettings held_;           // as the sort found them, before its levels went in
  std::string sortPath_, plainPath_;  // the work files, "" until made
  int16_t oldFirst_ = -1;             // the line whose index holds sort keys now
  int16_t first_ = -1;                // the new first level's line
  std::vector<int64_t> order_;
  std::optional<EntryLinkWriter> writer_;
};

}  // namespace

void UtilityRules::Sort() {
  if (!neighbours_.frmSortSetup || RefusedAsReadOnly("It cannot be sorted.")) return;
  if (!MayChangeEntries()) return;
  HeldSettings& s = st_.Catalog.CurrentSettings;
  const HeldSettings heldBefore = s;
  const std::array<int16_t, kLineCount> linesBefore = st_.Catalog.SortLines;
  const bool accepted = neighbours_.frmSortSetup();
  plat::Ui().PumpEvents();
  if (!accepted) {
    // Nothing changed: the panel says what the catalog is.
    screen_.SetPanel("Sorted", s.SortFlag == 1.0f ? "SORTED" : "UNSORTED");
    return;
  }
  // The sort is one change of the catalog, like a save: no other program
  // saves between the entries it reads and the index and chain it writes,
  // and the entries saved before it are all in. The change takes over the
  // catalog as on disk; the levels are the ones the setup chose, which the
  // sort writes: they are no change of the settings waiting to be stored.
  const SortSetup chosen{s, st_.Catalog.SortLines};
  s = heldBefore;
  st_.Catalog.SortLines = linesBefore;
  CatalogChange change(st_, MarkedChange::Sort);
  if (!change.Held()) {
    // Nothing was written, and nothing of the sort waits to be stored.
    plat::Ui().Message("Sorting stopped. ", kProgramTitle);
    return;
  }
  SortEnd end = SortEnd::Unsorted;
  {
    // What the catalog holds now, not what this program read at its open,
    // says which index holds sort keys and what a failure puts back.
    const SortSetup onDisk{change.SortOnDisk(), change.SortLinesOnDisk()};
    SortRun run(change, st_, screen_, onDisk);
    s.Change([&](CatalogSettings& v) { CopySortState(chosen.settings, v); });
    st_.Catalog.SortLines = chosen.lines;
    if (s.SortLevelCount <= 0) {
      end = run.ToUnsorted();
    } else {
      EraseScreen();
      end = run.Run();
    }
  }
  if (end == SortEnd::Damaged) {
    // The next open rebuilds the keys from the entries, unsorted.
    change.Keep();
    s.Change([](CatalogSettings& v) { v.SortFlag = 0; });
    plat::Ui().Message(kUnsortedText, kProgramTitle);
    TellUnmarkedKeys(change.MarkProblem());
  }
  screen_.SetPanel("Sorted", s.SortFlag == 1.0f ? "SORTED" : "UNSORTED");
}

}  // namespace qiv
