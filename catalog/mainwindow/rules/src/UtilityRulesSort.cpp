// Utilities > Sort: the sort setup, the sort index and the chain walk that
// links every active entry to its neighbours in sorted order.
#include "mainwindow/UtilityRules.h"

#include "forms/Prompts.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace qiv {

void UtilityRules::RebuildPlainIndex(int16_t line) {
  // Called with SortFlag 0, so the line's keys are its own text again.
  if (line < 0 || line >= kLineCount) return;
  if (!IsKeyedLine(st_.LineDefs[size_t(line)].LineType)) {
    // The sort left an index on a line that has none of its own.
    DeleteIndexFile(st_, line, st_.CatalogName);
    return;
  }
  BuildLineIndex(st_, line, st_.CurrentHeader, st_.CatalogFileNo, st_.CatalogName);
}

void UtilityRules::Sort() {
  if (!neighbours_.frmSortSetup || RefusedAsReadOnly("It cannot be sorted.")) return;
  if (!MayChangeEntries()) return;
  CatalogSettings& s = st_.CurrentSettings;
  const bool wasSorted = s.SortFlag == 1.0f;
  const int16_t oldFirst = s.SortLevelCount > 0 ? st_.SortLines[0] : int16_t(-1);
  const bool accepted = neighbours_.frmSortSetup();
  plat::Ui().PumpEvents();
  if (!accepted) {
    // Nothing changed: the panel says what the catalog is.
    screen_.SetPanel("Sorted", s.SortFlag == 1.0f ? "SORTED" : "UNSORTED");
    return;
  }
  // The sort is one change of the catalog, like a save: no other program
  // saves between the entries it reads and the index and chain it writes,
  // and the entries saved before it are all in.
  // A sort cut short leaves a mark: the next open returns the catalog to
  // unsorted with plain keys.
  CatalogChange change(st_, MarkedChange::Sort);
  if (!change.Held()) {
    plat::Ui().Message("Sorting stopped. ", kProgramTitle);
    return;
  }
  // From here the catalog counts as sorted only after a complete walk; the
  // index that held the old sort keys gets plain keys again unless the new
  // sort replaces it.
  bool oldKeysGone = !wasSorted;
  auto unsorted = [&] {
    s.SortFlag = 0;
    if (!oldKeysGone) RebuildPlainIndex(oldFirst);
    oldKeysGone = true;
    screen_.SetPanel("Sorted", "UNSORTED");
    WriteCatalogSettings(st_, st_.CatalogName, s);
  };
  if (s.SortLevelCount <= 0) {
    unsorted();
    return;
  }
  EraseScreen();
  s.SortFlag = 0;
  const int16_t first = st_.SortLines[0];
  if (!oldKeysGone && oldFirst != first) {
    RebuildPlainIndex(oldFirst);
    oldKeysGone = true;
  }
  BuildSortIndex(st_, st_.CurrentHeader, st_.CatalogFileNo);
  KillPoint("sort:index");
  if (st_.Progress.state.ProgressCancel == -1) {
    unsorted();
    return;
  }

  const std::string sortPath = JoinPath(st_.CatalogDir, kSortIndexName);
  const double count = st_.CurrentHeader.EntryCount;
  auto valid = [count](float n) { return n >= 1 && n <= count && n == float(int64_t(n)); };
  plat::Ui().SetBusy(true);
  int16_t h = -1;
  const float firstEntry = IdxOpen(sortPath, h, 0) ? IdxFirst(h) : 0;
  if (!valid(firstEntry)) {
    // No active entry (or no usable index): nothing to link.
    if (h >= 0) IdxClose(h);
    ::unlink(sortPath.c_str());
    plat::Ui().SetBusy(false);
    unsorted();
    return;
  }
  s.FirstSorted = firstEntry;

  // The chain in index order, at most EntryCount entries: a link the index
  // gives outside 1 to EntryCount ends it as the index's end does.
  std::vector<int64_t> order;
  order.reserve(size_t(std::min<double>(count, 1 << 22)));
  for (float n = firstEntry; valid(n) && double(order.size()) < count; n = IdxNext(h)) order.push_back(int64_t(n));
  IdxClose(h);

  // Each entry's links, written in entry order a block at a time: the
  // previous entry (the first its own) and the next (the last its own).
  struct Links {
    int64_t n;
    float next, prev;
  };
  std::vector<Links> links(order.size());
  for (size_t i = 0; i < order.size(); ++i)
    links[i] = {order[i], float(order[i + 1 < order.size() ? i + 1 : i]), float(order[i > 0 ? i - 1 : 0])};
  std::sort(links.begin(), links.end(), [](const Links& a, const Links& b) { return a.n < b.n; });

  screen_.SetMainWindowEnabled(false);
  st_.Progress.BeginProgress(float(count), "SORTING...", -1);
  bool complete = !order.empty();
  {
    EntryLinkWriter writer(st_, st_.CurrentHeader, st_.CatalogFileNo);
    for (const Links& l : links) {
      if (st_.Progress.StepProgress() || writer.Set(l.n, l.next, l.prev) != 0) {
        complete = false;
        break;
      }
    }
    if (writer.Flush() != 0) complete = false;
  }
  screen_.SetMainWindowEnabled(true);
  st_.Progress.EndProgress();
  plat::Ui().SetBusy(false);
  const float last = complete ? float(order.back()) : 0;

  if (!complete) {
    ::unlink(sortPath.c_str());
    unsorted();
    plat::Ui().Message("Sorting stopped. This catalog will be returned to an UNSORTED condition.", kProgramTitle);
    return;
  }
  // The sort index becomes the first level's line index. The rename alone
  // replaces it: at every moment one of the two is there.
  const std::string linePath = JoinPath(st_.CatalogDir, IndexFileName(first, st_.CatalogName));
  KillPoint("sort:links");
  if (std::rename(sortPath.c_str(), linePath.c_str()) != 0) {
    ::unlink(sortPath.c_str());
    RebuildPlainIndex(first);
    unsorted();
    plat::Ui().Message("Sorting stopped. This catalog will be returned to an UNSORTED condition.", kProgramTitle);
    return;
  }
  KillPoint("sort:renamed");
  s.SortFlag = 1.0f;
  s.LastSorted = last;
  screen_.SetPanel("Sorted", "SORTED");
  WriteCatalogSettings(st_, st_.CatalogName, s);
}

}  // namespace qiv
