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
               : std::string(
                     "The entry on the screen could not be saved. The text typed on the screen will be lost. "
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
  const bool wasDeleted = st_.Catalog.CurrentEntry.Status == kStatusDeleted;
  // The lines typed over the entry as shown; the save puts them over the
  // entry as the file holds it then.
  EntryRecord typed = st_.Catalog.CurrentEntry;
  ScreenToRecord(typed);
  EntryEdit edit = isNew ? EntryEdit() : EntryEdit(st_.Catalog.CurrentEntry);
  edit.SetLinesFrom(typed.Lines).SetStatus(kStatusActive);
  // A failure is told once, by TellNotSaved, not by each index it met.
  HeldIndexMessages held;
  const SaveResult result = SaveEntryAsking(st_, n, edit, [this] { screen_.CloseSavingBox(); });
  if (result.Outcome == SaveOutcome::Clashed) {
    // The user kept what another program saved: it is shown.
    st_.Catalog.CurrentEntry = result.Entry;
    ShowEntry(st_.Catalog.CurrentEntry);
    return;
  }
  if (!result.Saved()) {
    TellNotSaved(result, typed, edit, held.First());
    return;
  }
  if (wasDeleted) screen_.SetPanel("Deleted", "");
  st_.Catalog.CurrentEntry = result.Entry;
  if (!isNew) ShowEntry(st_.Catalog.CurrentEntry);
  if (isNew) EraseScreen();
  for (int i = 0; i < 100; ++i) plat::Ui().PumpEvents();
  screen_.CloseSavingBox();
  screen_.FocusFirstLine();
}

void EntryRules::TellNotSaved(const SaveResult& result, const EntryRecord& typed, const EntryEdit& edit,
                              const std::string& reason) {
  // Nothing was stored: the screen stays as typed and the count as it was.
  screen_.CloseSavingBox();
  state_.SaveFailed = true;
  // What the user answered Yes to stays answered: a save again (once room
  // is made) goes over the same entry without asking again.
  if (edit.Shown()) st_.Catalog.CurrentEntry = *edit.Shown();
  std::string text;
  switch (result.Outcome) {
    case SaveOutcome::WriteFailed:
    case SaveOutcome::IndexFailed: text = NotSavedText(result.EntryNo, result, reason); break;
    case SaveOutcome::LayoutChanged: text = LayoutChangedText(st_, typed); break;
    case SaveOutcome::Renumbered: text = RenumberedText(st_, result.EntryNo); break;
    default: break;
  }
  if (!text.empty()) plat::Ui().Message(text, kProgramTitle, plat::MsgIcon::Exclamation);
  if (!result.Consistent) TellUnmarkedKeys(result.MarkProblem);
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
  // (another program may have changed it since it was shown). The lines
  // stay as shown, so that a later save still sees what another program
  // changed in them.
  EntryRecord entry;
  const SaveResult result = SetEntryStatus(st_, st_.Catalog.CurrentEntryNo, deleted ? kStatusDeleted : kStatusActive,
                                           entry, st_.Catalog.CurrentEntry.Numbering);
  if (result.Outcome != SaveOutcome::WriteFailed && result.Outcome != SaveOutcome::Renumbered) TakeStatusAndMemo(entry);
  screen_.SetPanel("Deleted", st_.Catalog.CurrentEntry.Status == kStatusDeleted ? "DELETED" : "");
  if (result.Outcome == SaveOutcome::WriteFailed) ShowWriteError(result.WriteError);
  if (result.Outcome == SaveOutcome::Renumbered)
    plat::Ui().Message(RenumberedText(st_, result.EntryNo), kProgramTitle, plat::MsgIcon::Exclamation);
  if (!result.Consistent) TellUnmarkedKeys(result.MarkProblem);
}

void EntryRules::TakeStatusAndMemo(const EntryRecord& onDisk) {
  st_.Catalog.CurrentEntry.Status = onDisk.Status;
  st_.Catalog.CurrentEntry.MemoNo = onDisk.MemoNo;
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
  else ShowEntryMark(st_.Catalog.CurrentEntry);  // as the file holds it, when the user kept another program's memo
}

void EntryRules::RemoveMemo() {
  if (!MayEditScreen()) return;
  if (st_.Catalog.CurrentEntry.MemoNo < 1) {
    plat::Ui().Message("No memo to delete.", kProgramTitle);
    return;
  }
  if (RefusedAsReadOnly("The memo cannot be removed.")) return;
  // The memo the entry names as the file holds it is blanked and let go
  // of, under the catalog's change, its keys as they are.
  EntryEdit edit(st_.Catalog.CurrentEntry);
  const SaveResult saved = SaveEntryAsking(st_, st_.Catalog.CurrentEntryNo, edit.RemoveMemo());
  if (saved.Outcome != SaveOutcome::WriteFailed && saved.Outcome != SaveOutcome::ReadOnly &&
      saved.Outcome != SaveOutcome::Renumbered)
    TakeStatusAndMemo(saved.Entry);
  if (!saved.Saved()) {
    if (saved.Outcome == SaveOutcome::Renumbered)
      plat::Ui().Message(RenumberedText(st_, saved.EntryNo), kProgramTitle, plat::MsgIcon::Exclamation);
    if (saved.WriteError != 0)
      plat::Ui().Message("Unable to remove the memo: " + plat::RuntimeErrorText(saved.WriteError), kProgramTitle,
                         plat::MsgIcon::Exclamation);
    if (!saved.Consistent) TellUnmarkedKeys(saved.MarkProblem);
    if (saved.Outcome == SaveOutcome::Clashed) ShowEntryMark(st_.Catalog.CurrentEntry);
    return;
  }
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
  if (!MayEditScreen() || state_.FocusedLine < 0 || state_.FocusedLine >= kLineCount || st_.Catalog.CurrentEntryNo <= 1)
    return;
  EntryRecord entry;
  if (!ReadAt(st_.Catalog.CurrentEntryNo - 1, entry)) return;
  screen_.SetBoxText(state_.FocusedLine, TrimRight(entry.Lines[size_t(state_.FocusedLine)]));
}

}  // namespace qiv
