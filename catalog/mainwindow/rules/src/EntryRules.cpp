// The commands on the entry on the screen.
#include "mainwindow/EntryRules.h"

#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/EntrySave.h"
#include "storage/FileProc.h"
#include "storage/SaveMark.h"
#include "storage/LineIndexes.h"
#include "forms/Prompts.h"

#include <cmath>
#include <cstdlib>

namespace qiv {

bool EntryRules::ScreenHoldsUnsavedText() {
  if (!CatalogOpen()) return false;
  const bool isNew = EntryIsNew();
  for (int i = 0; i < kLineCount; ++i) {
    const int16_t width = st_.Catalog.CurrentHeader.LineLengths[size_t(i)];
    if (width <= 0 || st_.Catalog.Formulas[size_t(i)].Active) continue;
    std::string shown = screen_.BoxText(i);
    if (shown.size() > size_t(width)) shown.resize(size_t(width));
    const std::string stored = isNew ? std::string() : st_.Catalog.CurrentEntry.Lines[size_t(i)];
    if (TrimRight(shown) != TrimRight(stored)) return true;
  }
  return false;
}

bool EntryRules::MayCloseScreen() {
  const bool readOnly = st_.Catalog.CatalogReadOnly == -1;
  if (!(readOnly || state_.SaveFailed) || !MayEditScreen() || !ScreenHoldsUnsavedText()) return true;
  const std::string text =
      readOnly ? ReadOnlyRefusalText(st_, "The text typed on the screen cannot be saved and will be lost. Exit anyway?")
               : std::string("The entry on the screen could not be saved. The text typed on the screen will be lost. "
                             "Exit anyway?");
  return plat::Ui().MessageBox(text, kProgramTitle, plat::MsgButtons::OKCancel, plat::MsgIcon::Exclamation) ==
         plat::MsgResult::OK;
}

void EntryRules::SaveEntry() {
  // The screen keeps what was typed.
  if (RefusedAsReadOnly("The entry cannot be saved.")) return;
  if (!MayChangeEntries()) return;
  screen_.ShowSavingBox(st_.Catalog.CurrentEntryNo);
  const float n = st_.Catalog.CurrentEntryNo;
  const bool isNew = EntryIsNew();
  // The keys to take out are those of the entry as last read or saved.
  const EntryRecord old = st_.Catalog.CurrentEntry;
  EntryRecord entry = st_.Catalog.CurrentEntry;
  ScreenToRecord(entry);
  entry.Status = kStatusActive;
  const SaveResult result = qiv::SaveEntry(st_, n, old, entry);
  if (!result.Saved()) {
    // Nothing was stored: the screen stays as typed and the count as it was.
    screen_.CloseSavingBox();
    state_.SaveFailed = true;
    if (result.Outcome == SaveOutcome::WriteFailed)
      plat::Ui().Message("Unable to save the entry: " + plat::RuntimeErrorText(result.WriteError), kProgramTitle,
                         plat::MsgIcon::Exclamation);
    if (result.Outcome == SaveOutcome::LayoutChanged)
      plat::Ui().Message(LayoutChangedText(st_, entry), kProgramTitle, plat::MsgIcon::Exclamation);
    if (!result.Consistent) TellUnmarkedKeys(result.MarkProblem);
    return;
  }
  if (old.Status == kStatusDeleted) screen_.SetPanel("Deleted", "");
  st_.Catalog.CurrentEntry = entry;
  if (!isNew) ShowEntry(st_.Catalog.CurrentEntry);
  if (isNew) EraseScreen();
  for (int i = 0; i < 100; ++i) plat::Ui().PumpEvents();
  screen_.CloseSavingBox();
  screen_.FocusFirstLine();
}

void EntryRules::DeleteEntry() {
  if (!MayEditScreen() || EntryIsNew()) return;
  if (st_.Catalog.CurrentEntry.Status != kStatusDeleted && RefusedAsReadOnly("The entry cannot be deleted.")) return;
  if (st_.Catalog.CurrentEntry.Status == kStatusDeleted) {
    SaveEntry();
    return;
  }
  SetDeleted(true);
}

void EntryRules::UndeleteEntry() {
  if (!MayEditScreen() || EntryIsNew() || st_.Catalog.CurrentEntry.Status != kStatusDeleted) return;
  if (RefusedAsReadOnly("The entry cannot be undeleted.")) return;
  SetDeleted(false);
}

void EntryRules::SetDeleted(bool deleted) {
  // Entry and keys change together under the write lock, as in a save, and
  // a failure anywhere takes both back; the entry is the one the file holds
  // (another program may have changed it since it was shown).
  EntryRecord entry = st_.Catalog.CurrentEntry;
  const SaveResult result =
      SetEntryStatus(st_, st_.Catalog.CurrentEntryNo, deleted ? kStatusDeleted : kStatusActive, entry);
  st_.Catalog.CurrentEntry = entry;
  screen_.SetPanel("Deleted", st_.Catalog.CurrentEntry.Status == kStatusDeleted ? "DELETED" : "");
  if (result.Outcome == SaveOutcome::WriteFailed) ShowWriteError(result.WriteError);
  if (!result.Consistent) TellUnmarkedKeys(result.MarkProblem);
}

void EntryRules::ShowAt(float n, EntryRecord& entry) {
  if (ReadAt(n, entry)) ShowEntry(entry);
}

void EntryRules::CopyLast() {
  if (!MayEditScreen() || st_.Catalog.CurrentEntryNo <= 1) return;
  EntryRecord entry;
  ShowAt(st_.Catalog.CurrentEntryNo - 1, entry);
}

void EntryRules::CopyAnyPrevious() {
  if (!MayEditScreen()) return;
  const auto n = AskEntryNumber("Copy Any Previous", "Enter the number of the entry you wish to copy.");
  if (!n) return;
  EntryRecord entry;
  ShowAt(*n, entry);
}

void EntryRules::Memo() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || !neighbours_.frmMemo) return;
  if (neighbours_.frmMemo()) screen_.SetPanel("Deleted", "SEE MEMO");
}

void EntryRules::RemoveMemo() {
  if (!MayEditScreen()) return;
  if (st_.Catalog.CurrentEntry.MemoNo < 1) {
    plat::Ui().Message("No memo to delete.", kProgramTitle);
    return;
  }
  if (RefusedAsReadOnly("The memo cannot be removed.")) return;
  plat::FileTable& files = *st_.Files;
  const int16_t fileNo = OpenFileWithPrompt(files, JoinPath(st_.Paths.CatalogDir, st_.Catalog.CatalogName + ".MEM"),
                                            kModeBinary, 0, 0);
  if (fileNo == 0) return;
  const std::string blanks(kMemoRecordSize, ' ');
  // A number no record can have leaves no memo to blank: the entry only
  // lets go of it.
  int64_t at = 0;
  const int err = MemoRecordOffset(st_.Catalog.CurrentEntry.MemoNo, at) ? files.WriteAt(fileNo, at, blanks.data(), blanks.size()) : 0;
  files.Close(fileNo);
  if (err != 0) {
    plat::Ui().Message("Unable to remove the memo: " + plat::RuntimeErrorText(err), kProgramTitle,
                       plat::MsgIcon::Exclamation);
    return;
  }
  // The entry lets go of its memo as a save writes it: under the catalog's
  // change, its keys as they are.
  EntryRecord entry = st_.Catalog.CurrentEntry;
  entry.MemoNo = 0;
  const SaveResult saved = SaveEntryAs(st_, st_.Catalog.CurrentEntryNo, st_.Catalog.CurrentEntry, entry, entry.Status);
  if (!saved.Saved()) {
    if (saved.WriteError != 0)
      plat::Ui().Message("Unable to remove the memo: " + plat::RuntimeErrorText(saved.WriteError), kProgramTitle,
                         plat::MsgIcon::Exclamation);
    return;
  }
  st_.Catalog.CurrentEntry = entry;
  screen_.SetPanel("Deleted", "");
}

void EntryRules::PictureSound() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || !neighbours_.frmPicSound) return;
  if (!neighbours_.frmPicSound()) return;
  SaveEntry();
  EntryRecord entry;
  if (ReadAt(st_.Catalog.CurrentEntryNo, entry)) ShowEntry(entry);
}

void EntryRules::CopyLineFromPrevious() {
  if (!MayEditScreen() || state_.FocusedLine < 0 || state_.FocusedLine >= kLineCount || st_.Catalog.CurrentEntryNo <= 1) return;
  EntryRecord entry;
  if (!ReadAt(st_.Catalog.CurrentEntryNo - 1, entry)) return;
  screen_.SetBoxText(state_.FocusedLine, TrimRight(entry.Lines[size_t(state_.FocusedLine)]));
}

}  // namespace qiv
