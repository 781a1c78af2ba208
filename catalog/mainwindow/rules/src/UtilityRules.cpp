// Utilities > ReIndex, Eliminate Deleted, Copy Entries, Set Security Code
// and Setup Macro, File > Catalog Maintenance and the hidden Export: the
// commands that work on the open catalog as a whole.
#include "mainwindow/UtilityRules.h"

#include "forms/Prompts.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include <algorithm>
#include <optional>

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

int64_t EntriesOf(const CatalogHeader& h) {
  return h.EntryCount >= 1 ? int64_t(h.EntryCount) : 0;
}

}  // namespace

void UtilityRules::ReIndex() {
  if (!CatalogOpen() || st_.ViewOnly != 0 || st_.SecurityCode == -1) return;
  EraseScreen();
  // No save changes entries or keys while the indexes are rebuilt, and the
  // entries saved before are all in.
  std::optional<CatalogChange> change(std::in_place, st_, MarkedChange::Save);
  if (!change->Held()) {
    ShowWriteError(change->Error());
    return;
  }
  IndexTable slots;
  if (CreateAllIndexes(st_, slots, st_.LineDefs, st_.CurrentHeader) != -1) {
    CloseAllIndexes(st_, slots);
    return;
  }
  const int64_t count = EntriesOf(st_.CurrentHeader);
  if (count == 0) {
    CloseAllIndexes(st_, slots);
    return;
  }
  BusyWindow busy(screen_);
  st_.Progress.BeginProgress(float(count),
                             st_.CurrentSettings.SortFlag == 1.0f
                                 ? "Building Indexes.  If you wish your catalog to be sorted, please re-sort after "
                                   "indexing."
                                 : "Alphabetizing keyed lines (building indexes)...",
                             -1);
  plat::Ui().PumpEvents();
  EntryScanner scan(st_, st_.CurrentHeader, st_.CatalogFileNo);
  EntryRecord entry;
  int64_t n = 1;
  for (; n <= count; ++n) {
    if (st_.Progress.StepProgress()) break;
    if (scan.Read(entry, n) != -1) continue;
    if (entry.Status != kStatusDeleted) AddEntryKeys(st_, slots, entry.Lines, float(n));
  }
  CloseAllIndexes(st_, slots);
  if (n <= count) {
    DeleteAllIndexFiles(st_);
    change.reset();  // no other writer waits on the box
    plat::Ui().Message("Indexing aborted. Index files have been deleted.", kProgramTitle);
  }
  busy.Release();
  st_.Progress.EndProgress();
}

void UtilityRules::EliminateDeleted() {
  if (RefusedAsReadOnly("Deleted entries cannot be erased.")) return;
  if (!MayChangeEntries()) return;
  if (plat::Ui().MessageBox("This operation will PERMANENTLY erase all\nrecords marked as deleted. Proceed?",
                            kProgramTitle, plat::MsgButtons::YesNo,
                            plat::MsgIcon::Question) != plat::MsgResult::Yes)
    return;
  // The entries move under the write lock, counted as the file holds them
  // now. Cut short, the chain and the keys name old numbers: the next open
  // rebuilds the keys of an unsorted catalog.
  std::optional<CatalogChange> change(std::in_place, st_, MarkedChange::Sort);
  if (!change->Held()) {
    ShowWriteError(change->Error());
    return;
  }
  const int64_t count = EntriesOf(st_.CurrentHeader);
  int64_t next = 1;
  int error = 0;
  {
    BusyWindow busy(screen_);
    st_.Progress.BeginProgress(float(count), "Purging deleted entries....", 0);
    EntryScanner scan(st_, st_.CurrentHeader, st_.CatalogFileNo);
    EntryRecord entry;
    IndexTable slots;
    bool indexesOpen = false;
    for (int64_t n = 1; n <= count; ++n) {
      st_.Progress.StepProgress();
      if (scan.Read(entry, n) != -1) {
        // An entry that cannot be read is kept where it closes up, as read.
        entry = EntryRecord{};
      }
      if (entry.Status == kStatusDeleted) {
        if (!indexesOpen) {
          OpenCatalogIndexes(st_, slots);
          indexesOpen = true;
        }
        RemoveEntryKeys(st_, slots, entry.Lines, float(n));
        continue;
      }
      // Records are only ever moved to a slot already read, so the scan
      // never sees a record this loop wrote.
      error = WriteEntry(st_, entry, st_.CurrentHeader, float(next), st_.CatalogFileNo);
      if (error != 0) break;
      ++next;
    }
    if (indexesOpen) CloseAllIndexes(st_, slots);
    busy.Release();
    st_.Progress.EndProgress();
  }
  if (error != 0) {
    // The count is left as it was: every entry is still in the file, some
    // of them twice, and nothing is lost. The mark stays: the next open
    // rebuilds the keys.
    change->Keep();
    change.reset();
    ShowWriteError(error);
    EraseScreen();
    return;
  }
  st_.CurrentHeader.EntryCount = float(next - 1);
  WriteCatalogHeader(st_, st_.CatalogFileNo, st_.CurrentHeader);
  // The sort chain's links name the old numbers: the catalog counts as
  // unsorted until it is sorted again.
  if (st_.CurrentSettings.SortFlag != 0) {
    st_.CurrentSettings.SortFlag = 0;
    WriteCatalogSettings(st_, st_.CatalogName, st_.CurrentSettings);
  }
  change.reset();
  screen_.SetPanel("Sorted", "UNSORTED");
  EraseScreen();
  plat::Ui().Message("This catalog should now be re-indexed.  Go to the Utilities Menu and select the Re-Index option.",
                     kProgramTitle);
}

void UtilityRules::CopyEntries() {
  if (!CatalogOpen() || st_.ViewOnly != 0 || st_.SecurityCode == -1 || !neighbours_.frmSrcDest ||
      !neighbours_.frmConfigCpy)
    return;
  // Every definition read below replaces the shared formulas; the open
  // catalog gets its own back on every way out.
  const FormulaTable ownFormulas = st_.Formulas;
  struct RestoreFormulas {
    CatalogState& st;
    const FormulaTable& f;
    ~RestoreFormulas() { st.Formulas = f; }
  } restore{st_, ownFormulas};

  if (!neighbours_.frmSrcDest()) return;
  if (!neighbours_.frmConfigCpy()) return;

  const std::string source = st_.Copy.Source, target = st_.Copy.Target;
  const bool sourceIsOpen = source == st_.CatalogName, targetIsOpen = target == st_.CatalogName;
  // Nothing may be written into a read-only open catalog.
  if (targetIsOpen && RefusedAsReadOnly("No entries can be copied into it.")) return;

  EntryRecord out;
  out.Status = kStatusActive;
  out.NextEntry = out.PrevEntry = out.MemoNo = 0;
  plat::Ui().SetBusy(true);
  LineDefTable sourceDefs, targetDefs;
  CatalogHeader sourceHeader, targetHeader;
  ReadCatalogDefinition(st_, st_.CatalogDir, source, sourceDefs, sourceHeader);
  ReadCatalogDefinition(st_, st_.CatalogDir, target, targetDefs, targetHeader);

  plat::FileTable& files = *st_.Files;
  int16_t sourceFile = st_.CatalogFileNo, targetFile = st_.CatalogFileNo;
  auto closeOwn = [&] {
    if (!sourceIsOpen && sourceFile > 0) files.Close(sourceFile);
    if (!targetIsOpen && targetFile > 0 && targetFile != sourceFile) files.Close(targetFile);
  };
  if (!sourceIsOpen) sourceFile = OpenFileWithPrompt(files, JoinPath(st_.CatalogDir, source + ".DAT"), kModeBinary, 0, 0);
  if (sourceFile == 0) {
    plat::Ui().SetBusy(false);
    return;
  }
  if (!targetIsOpen) {
    targetFile = OpenFileWithPrompt(files, JoinPath(st_.CatalogDir, target + ".DAT"), kModeBinary, 0, 0);
    if (targetFile == 0) {
      if (!sourceIsOpen) files.Close(sourceFile);
      plat::Ui().SetBusy(false);
      return;
    }
  }

  const int64_t count = EntriesOf(sourceHeader);
  const int64_t targetCount = EntriesOf(targetHeader);
  bool cancelled = false;
  int error = 0;
  {
    BusyWindow busy(screen_);
    st_.Progress.BeginProgress(float(count), "Copying Entries....", -1);
    EntryScanner scan(st_, sourceHeader, sourceFile);
    EntryRecord entry;
    for (int64_t n = 1; n <= count; ++n) {
      if (st_.Progress.StepProgress()) {
        cancelled = true;
        break;
      }
      if (scan.Read(entry, n) != -1) entry = EntryRecord{};
      for (int a = 0; a < kLineCount; ++a) {
        const int16_t width = targetHeader.LineLengths[size_t(a)];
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
      error = WriteEntry(st_, out, targetHeader, float(targetCount + n), targetFile);
      if (error != 0) break;
    }
    busy.Release();
    st_.Progress.EndProgress();
  }
  if (cancelled || error != 0) {
    // The target's count stays as it was: records written past it are not
    // part of the catalog.
    closeOwn();
    plat::Ui().SetBusy(false);
    if (error != 0) ShowWriteError(error);
    EraseScreen();
    return;
  }
  targetHeader.EntryCount = float(targetCount + count);
  error = WriteCatalogHeader(st_, targetFile, targetHeader);
  closeOwn();
  if (sourceIsOpen || targetIsOpen)
    ReadCatalogDefinition(st_, st_.CatalogDir, st_.CatalogName, st_.LineDefs, st_.CurrentHeader);
  plat::Ui().SetBusy(false);
  if (error != 0) {
    ShowWriteError(error);
    EraseScreen();
    return;
  }
  plat::Ui().Message(plat::SingleToText(float(count)) + " entries were copied from " + source + " to " + target + ".",
                     kProgramTitle);
  EraseScreen();
}

void UtilityRules::SetSecurityCode() {
  // The code is the program's, not a catalog's.
  if (st_.ViewOnly != 0 || st_.SecurityCode == -1) return;
  const auto text = screen_.AskName("Set Security Code", "Enter 3-Digit Number", 3, "0");
  if (!text) return;
  const bool digits = !text->empty() && text->size() <= 3 &&
                      std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    plat::Ui().Message("Invalid Code", kProgramTitle);
    return;
  }
  st_.SecurityCode = int16_t(std::stoi(*text));
  WriteProgramSettings(st_);
}

void UtilityRules::CatalogMaintenance() {
  if (!neighbours_.frmCatMaint) return;
  EraseScreen();
  if (CatalogOpen()) StoreCatalogHeader(st_, st_.CatalogFileNo);
  neighbours_.frmCatMaint();
  screen_.SetPanel("CatName", st_.CatalogName);
  screen_.CatalogChanged();
  EraseScreen();
}

void UtilityRules::SetupMacro() {
  if (!CatalogOpen() || st_.ViewOnly != 0 || !neighbours_.frmEditMacro) return;
  neighbours_.frmEditMacro();
}

void UtilityRules::Export() {
  if (!CatalogOpen() || st_.ViewOnly != 0 || !neighbours_.PrepareExport) return;
  const int16_t focused = state_.FocusedLine;
  state_.FocusedLine = -1;
  if (neighbours_.PrepareExport() == -1 && neighbours_.ExportEntries) neighbours_.ExportEntries();
  state_.FocusedLine = focused;
}

}  // namespace qiv
