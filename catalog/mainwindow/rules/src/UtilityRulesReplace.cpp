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

#include <algorithm>
#include <cmath>
#include <optional>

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
  const int16_t length = qivlib::ReplaceSubstr(st.Search.Text, st.Search.ReplaceText, buffer, st.CaseSensitive);
  if (length <= 0) return false;
  std::string result(size_t(width), ' ');
  const size_t n = std::min({size_t(length), size_t(width), buffer.size()});
  result.replace(0, n, buffer, 0, n);
  line = result;
  return true;
}

}  // namespace

void UtilityRules::Replace() {
  // Nothing runs on a catalog that cannot be written.
  if (!neighbours_.frmSearchReplace || RefusedAsReadOnly("Nothing can be replaced in it.")) return;
  if (!MayChangeEntries()) return;
  const bool accepted = neighbours_.frmSearchReplace();
  plat::Ui().PumpEvents();
  if (!accepted) return;
  if (st_.Search.ReplaceAllLines == -1)
    ReplaceInAllLines();
  else
    ReplaceInLine();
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
  const int64_t last = st_.CurrentHeader.EntryCount >= 1 ? int64_t(st_.CurrentHeader.EntryCount) : 0;
  // A first entry of 0 (or less) starts at the first entry.
  const int64_t first = std::isfinite(st_.Search.ReplaceFrom) && st_.Search.ReplaceFrom >= 1 ? int64_t(st_.Search.ReplaceFrom) : 1;
  const int16_t line = std::clamp<int16_t>(st_.Search.ReplaceLine, 0, kLineCount - 1);

  int64_t counter = 0;
  int error = 0;
  plat::Ui().SetBusy(true);
  screen_.SetMainWindowEnabled(false);
  st_.Progress.BeginProgress(float(std::max<int64_t>(0, last + 1 - first)),
                             allLines ? "Replacing Globally...." : "Replacing ....", -1);
  {
    EntryScanner scan(st_, st_.CurrentHeader, st_.CatalogFileNo);
    IndexTable slots;
    bool indexesOpen = false;
    EntryRecord entry;
    for (int64_t n = first; n <= last; ++n) {
      if (st_.Progress.StepProgress()) break;
      if (scan.Read(entry, n) != -1) continue;
      const EntryLines oldLines = entry.Lines;
      int replaced = 0;
      for (int i = allLines ? 0 : line; i <= (allLines ? kLineCount - 1 : line); ++i)
        if (ReplaceIn(entry.Lines[size_t(i)], st_.CurrentHeader.LineLengths[size_t(i)], st_)) ++replaced;
      if (replaced == 0) continue;
      counter += replaced;
      // The keys follow the texts as a save keeps them; a deleted entry has none.
      if (entry.Status != kStatusDeleted) {
        if (!indexesOpen) {
          OpenCatalogIndexes(st_, slots);
          indexesOpen = true;
        }
        RemoveEntryKeys(st_, slots, oldLines, float(n));
      }
      error = WriteEntry(st_, entry, st_.CurrentHeader, float(n), st_.CatalogFileNo);
      if (entry.Status != kStatusDeleted)
        AddEntryKeys(st_, slots, error == 0 ? entry.Lines : oldLines, float(n));
      if (error != 0) break;
    }
    if (indexesOpen) CloseAllIndexes(st_, slots);
  }
  change.reset();
  plat::Ui().SetBusy(false);
  screen_.SetMainWindowEnabled(true);
  st_.Progress.EndProgress();
  if (error != 0) {
    ShowWriteError(error);
  } else if (counter == 0) {
    plat::Ui().Beep();
    plat::Ui().Message("No Matches Found", kProgramTitle);
  }
  EraseScreen();
}

}  // namespace qiv
