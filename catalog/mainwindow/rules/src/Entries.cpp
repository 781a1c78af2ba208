// Showing and editing entries.
#include "mainwindow/MainWindowRules.h"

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

namespace {
std::string TrimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}
}  // namespace

// Used by EraseScreen to show the number the next new entry will get.
std::string MainWindowRules::EntryPanelText(float entryNo) { return "Entry # " + plat::SingleToText(entryNo); }

// Turns a typed entry number into a value, with HUGE_VAL for anything unusable so that a caller's
// upper-bound check rejects it. An empty string, "12a", "-3" or more than 30 characters all give
// HUGE_VAL, while "0" gives 0 and must be caught by the caller's lower bound.
double EntryNumberOf(const std::string& digits) {
  if (digits.empty() || digits.size() > 30) return HUGE_VAL;
  for (char c : digits)
    if (c < '0' || c > '9') return HUGE_VAL;
  const double v = std::strtod(digits.c_str(), nullptr);
  // Beyond what a single holds exactly no entry can have the number.
  return v > 16777216.0 ? HUGE_VAL : v;
}

// True only when a catalog is open, the program is not view-only, the security code is not -1 and
// the catalog is not read-only (CatalogReadOnly -1). It gates storing an entry.
bool MainWindowRules::MayChangeEntries() const {
  return CatalogOpen() && st_.Program.ViewOnly == 0 && st_.Program.SecurityCode != -1 && st_.Catalog.CatalogReadOnly != -1;
}

// Same as MayChangeEntries except that a read-only catalog still allows typing on the screen.
// Commands then reach RefusedAsReadOnly, which tells the user why nothing is stored.
bool MainWindowRules::MayEditScreen() const {
  return CatalogOpen() && st_.Program.ViewOnly == 0 && st_.Program.SecurityCode != -1;
}

// Returns true, after showing the refusal, only when the screen is editable and the catalog is
// read-only. Every other case returns false with no message, so callers still need their own
// permission checks.
bool MainWindowRules::RefusedAsReadOnly(const std::string& what) {
  if (!MayEditScreen() || st_.Catalog.CatalogReadOnly != -1) return false;
  ShowReadOnlyRefusal(st_, what);
  return true;
}

// ReadEntry signals success with -1. Any other result makes this false, and callers then leave the
// screen as it was.
bool MainWindowRules::ReadAt(float n, EntryRecord& entry) {
  return ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) == -1;
}

// Fills the boxes from a record without touching CurrentEntry or CurrentEntryNo, so copy commands
// can show another entry's text and a later save stores it under the current number. Formula lines
// show their computed value instead of the stored text.
void MainWindowRules::ShowEntry(const EntryRecord& entry) {
  for (int i = 0; i < kLineCount; ++i) {
    if (st_.Catalog.Formulas[size_t(i)].Active)
      screen_.SetBoxText(i, CalcLineValue(st_.Catalog, entry, i));
    else
      screen_.SetBoxText(i, TrimRight(entry.Lines[size_t(i)]));
  }
  // The last line holds the attachment names and is read back from the box, so a formula there is
  // honoured. Its sound and picture names set the menus and icons.
  const std::string attachments = screen_.BoxText(kLineCount - 1);
  const bool sound = !SoundName(attachments).empty();
  if (sound) EnableSoundMenu(); else DisableSoundMenu();
  screen_.SetSoundIcon(sound);

  const std::string picture = PictureName(attachments);
  if (picture.empty()) {
    DisablePictureMenu();
    screen_.SetThumbnail(MainScreen::Thumb::Blank);
  } else {
    // With thumbnails off, the picture menu is still enabled but nothing is loaded. A failed load
    // shows the unreadable image instead.
    if (screen_.ThumbnailOn()) {
      plat::Ui().SetBusy(true);
      const bool loaded = screen_.LoadThumbnail(AttachmentPath(st_.Paths.CatalogDir, picture));
      plat::Ui().SetBusy(false);
      if (!loaded) screen_.SetThumbnail(MainScreen::Thumb::Unreadable);
    }
    EnablePictureMenu();
  }

  // A memo outranks the deleted mark: a deleted entry with memo number 1 or higher shows SEE MEMO.
  if (entry.MemoNo >= 1)
    screen_.SetPanel("Deleted", "SEE MEMO");
  else
    screen_.SetPanel("Deleted", entry.Status == kStatusDeleted ? "DELETED" : "");
}

// Copies only non-formula lines with a positive width; other lines keep what the record already
// had. For example, with width 8, "abc" becomes "abc" followed by five spaces, and "abcdefghij"
// becomes "abcdefgh".
void MainWindowRules::ScreenToRecord(EntryRecord& entry) {
  for (int i = 0; i < kLineCount; ++i) {
    const int16_t width = st_.Catalog.CurrentHeader.LineLengths[size_t(i)];
    if (width <= 0 || st_.Catalog.Formulas[size_t(i)].Active) continue;
    std::string text = screen_.BoxText(i);
    text.resize(size_t(width), ' ');  // cut or padded to the line's width
    entry.Lines[size_t(i)] = text;
  }
}

// Clears the screen for typing a new entry and makes its number one past the last, so 40 entries
// give Entry # 41. It also resets browse mode to 1 and closes the alphabetical index handle if it
// is open.
void MainWindowRules::EraseScreen() {
  DisableSoundMenu();
  DisablePictureMenu();
  screen_.SetThumbnail(MainScreen::Thumb::Blank);
  screen_.SetSoundIcon(false);
  for (int i = 0; i < kLineCount; ++i) screen_.SetBoxText(i, "");
  st_.Catalog.CurrentEntryNo = st_.Catalog.CurrentHeader.EntryCount + 1;
  screen_.SetPanel("Deleted", "");
  screen_.SetPanel("SearchMode", BrowseModeText(1));
  st_.Catalog.CurrentEntry.NextEntry = 0;
  st_.Catalog.CurrentEntry.PrevEntry = 0;
  st_.Catalog.CurrentEntry.MemoNo = 0;
  screen_.SetPanel("Entry", EntryPanelText(st_.Catalog.CurrentEntryNo));
  BrowseMode = 1;
  if (st_.Indexes.AlphaIndexHandle >= 0) {
    IdxClose(st_.Indexes.AlphaIndexHandle);
    st_.Indexes.AlphaIndexHandle = -1;
  }
}

// Compares each editable line against the stored line, or against empty text for a new entry. Each
// line is cut to its width the way a save would cut it, and trailing spaces are dropped, so text
// typed only past the width does not count as a change.
bool MainWindowRules::ScreenHoldsUnsavedText() {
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

// Asks only when the catalog is read-only, the screen is editable and it holds unsaved text. OK
// allows closing and Cancel keeps the screen; every other case closes without asking.
bool MainWindowRules::MayCloseScreen() {
  if (st_.Catalog.CatalogReadOnly != -1 || !MayEditScreen() || !ScreenHoldsUnsavedText()) return true;
  return plat::Ui().MessageBox(
             ReadOnlyRefusalText(st_, "The text typed on the screen cannot be saved and will be lost. Exit anyway?"),
             kProgramTitle, plat::MsgButtons::OKCancel, plat::MsgIcon::Exclamation) == plat::MsgResult::OK;
}

void MainWindowRules::SaveEntry() {
  // The screen keeps what was typed.
  if (RefusedAsReadOnly("The entry cannot be saved.")) return;
  if (!MayChangeEntries()) return;
  screen_.ShowSavingBox(st_.Catalog.CurrentEntryNo);
  const float n = st_.Catalog.CurrentEntryNo;
  const bool isNew = EntryIsNew();
  // The keys to take out are those of the entry as last read or saved.
  const EntryRecord old = st_.Catalog.CurrentEntry;
  // The new record starts as a copy of the current one, so its links and memo number are kept.
  // Only the typed lines and the active status replace its fields.
  EntryRecord entry = st_.Catalog.CurrentEntry;
  ScreenToRecord(entry);
  entry.Status = kStatusActive;
  const SaveResult result = qiv::SaveEntry(st_, n, old, entry);
  if (!result.Saved()) {
    // Nothing was stored: the screen stays as typed and the count as it was.
    screen_.CloseSavingBox();
    // Only a write failure is reported here; other unsaved outcomes just close the saving box.
    if (result.Outcome == SaveOutcome::WriteFailed)
      plat::Ui().Message("Unable to save the entry: " + plat::RuntimeErrorText(result.WriteError), kProgramTitle,
                         plat::MsgIcon::Exclamation);
    return;
  }
  // Saving a deleted entry stores it as active, so its mark is cleared.
  if (old.Status == kStatusDeleted) screen_.SetPanel("Deleted", "");
  st_.Catalog.CurrentEntry = entry;
  // An existing entry is shown again as saved, which recomputes its formula lines. A new entry is
  // stored and the screen is cleared for the next one.
  if (!isNew) ShowEntry(st_.Catalog.CurrentEntry);
  if (isNew) EraseScreen();
  // The saving box stays up while a hundred rounds of pending UI events are processed.
  for (int i = 0; i < 100; ++i) plat::Ui().PumpEvents();
  screen_.CloseSavingBox();
  screen_.FocusFirstLine();
}

void MainWindowRules::DeleteEntry() {
  // For an entry already marked deleted, Delete saves the screen, which stores the entry as
  // active. The read-only check is then left to SaveEntry.
  if (!MayEditScreen() || EntryIsNew()) return;
  if (st_.Catalog.CurrentEntry.Status != kStatusDeleted && RefusedAsReadOnly("The entry cannot be deleted.")) return;
  if (st_.Catalog.CurrentEntry.Status == kStatusDeleted) {
    SaveEntry();
    return;
  }
  SetDeleted(true);
}

void MainWindowRules::UndeleteEntry() {
  // Only an entry that is shown from the file and marked deleted can be undeleted. New or active
  // entries are ignored.
  if (!MayEditScreen() || EntryIsNew() || st_.Catalog.CurrentEntry.Status != kStatusDeleted) return;
  if (RefusedAsReadOnly("The entry cannot be undeleted.")) return;
  SetDeleted(false);
}

void MainWindowRules::SetDeleted(bool deleted) {
  // Entry and keys change together under the write lock, as in a save; the
  // keys are those of the entry as the file holds it (another program may
  // have changed it since it was shown).
  CatalogChange change(st_, MarkedChange::Save);
  // Without the lock, nothing is read or written and only the error is shown.
  if (!change.Held()) {
    ShowWriteError(change.Error());
    return;
  }
  EntryRecord onFile;
  // If the read fails, the entry as shown is used as it stands.
  if (ReadEntry(st_, onFile, st_.Catalog.CurrentHeader, st_.Catalog.CurrentEntryNo, st_.Catalog.CatalogFileNo) == -1) st_.Catalog.CurrentEntry = onFile;
  if ((st_.Catalog.CurrentEntry.Status == kStatusDeleted) == deleted) {
    screen_.SetPanel("Deleted", deleted ? "DELETED" : "");  // already so
    return;
  }
  IndexTable slots;
  OpenCatalogIndexes(st_, slots);
  // Trace of the key handling: deleting with a failed write removes the keys, puts the status back
  // to active, then adds the keys again. Undeleting with a failed write keeps the status deleted
  // and adds no keys. A successful undelete adds the keys of the entry as read from the file.
  if (deleted) RemoveEntryKeys(st_, slots, st_.Catalog.CurrentEntry.Lines, st_.Catalog.CurrentEntryNo);
  const float statusBefore = st_.Catalog.CurrentEntry.Status;
  st_.Catalog.CurrentEntry.Status = deleted ? kStatusDeleted : kStatusActive;
  const int error = WriteEntry(st_, st_.Catalog.CurrentEntry, st_.Catalog.CurrentHeader, st_.Catalog.CurrentEntryNo, st_.Catalog.CatalogFileNo);
  if (error != 0) st_.Catalog.CurrentEntry.Status = statusBefore;
  // The keys follow what the file holds.
  if (st_.Catalog.CurrentEntry.Status != kStatusDeleted && (deleted || error == 0))
    AddEntryKeys(st_, slots, st_.Catalog.CurrentEntry.Lines, st_.Catalog.CurrentEntryNo);
  CloseAllIndexes(st_.Indexes, slots);
  screen_.SetPanel("Deleted", st_.Catalog.CurrentEntry.Status == kStatusDeleted ? "DELETED" : "");
  if (error != 0) ShowWriteError(error);
}

void MainWindowRules::ShowAt(float n, EntryRecord& entry) {
  if (ReadAt(n, entry)) ShowEntry(entry);
}

// Shows the previous entry's text in the boxes. Entry 1 has no previous entry, so nothing happens.
void MainWindowRules::CopyLast() {
  if (!MayEditScreen() || st_.Catalog.CurrentEntryNo <= 1) return;
  EntryRecord entry;
  ShowAt(st_.Catalog.CurrentEntryNo - 1, entry);
}

void MainWindowRules::CopyAnyPrevious() {
  if (!MayEditScreen()) return;
  const auto answer =
      screen_.AskNumber("Copy Any Previous", "Enter the number of the entry you wish to copy.");
  if (!answer) return;
  // The number must lie from 1 to the catalog's entry count. Anything EntryNumberOf rejects comes
  // back as HUGE_VAL and so falls out of range.
  const double n = EntryNumberOf(*answer);
  if (n < 1 || n > st_.Catalog.CurrentHeader.EntryCount) {
    plat::Ui().Message("Entry number is out of range.", kProgramTitle);
    return;
  }
  EntryRecord entry;
  ShowAt(float(n), entry);
}

void MainWindowRules::Memo() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || !neighbours_.frmMemo) return;
  // A true result from the memo form marks the entry as having a memo.
  if (neighbours_.frmMemo()) screen_.SetPanel("Deleted", "SEE MEMO");
}

void MainWindowRules::RemoveMemo() {
  if (!MayEditScreen()) return;
  if (st_.Catalog.CurrentEntry.MemoNo < 1) {
    plat::Ui().Message("No memo to delete.", kProgramTitle);
    return;
  }
  if (RefusedAsReadOnly("The memo cannot be removed.")) return;
  plat::FileTable& files = *st_.Files;
  const int16_t fileNo = OpenFileWithPrompt(files, JoinPath(st_.Paths.CatalogDir, st_.Catalog.CatalogName + ".MEM"),
                                            kModeBinary, 0, 0);
  // A file number of 0 means the memo file was not opened, and the memo number is then kept.
  if (fileNo == 0) return;
  const std::string blanks(kMemoRecordSize, ' ');
  // A number no record can have leaves no memo to blank: the entry only
  // lets go of it.
  int64_t at = 0;
  // The record at the offset from MemoRecordOffset is overwritten with kMemoRecordSize spaces. On
  // a write error the entry keeps its memo number.
  const int err = MemoRecordOffset(st_.Catalog.CurrentEntry.MemoNo, at) ? files.WriteAt(fileNo, at, blanks.data(), blanks.size()) : 0;
  files.Close(fileNo);
  if (err != 0) {
    plat::Ui().Message("Unable to remove the memo: " + plat::RuntimeErrorText(err), kProgramTitle,
                       plat::MsgIcon::Exclamation);
    return;
  }
  // The entry drops the memo only after the blanking succeeded, and is then written back under its
  // current number.
  st_.Catalog.CurrentEntry.MemoNo = 0;
  WriteEntry(st_, st_.Catalog.CurrentEntry, st_.Catalog.CurrentHeader, st_.Catalog.CurrentEntryNo, st_.Catalog.CatalogFileNo);
  screen_.SetPanel("Deleted", "");
}

void MainWindowRules::PictureSound() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || !neighbours_.frmPicSound) return;
  if (!neighbours_.frmPicSound()) return;
  // After the attachment form, the screen is saved, then the entry is reread and shown so the new
  // names set the menus and thumbnail.
  SaveEntry();
  EntryRecord entry;
  if (ReadAt(st_.Catalog.CurrentEntryNo, entry)) ShowEntry(entry);
}

void MainWindowRules::CatalogMaintenance() {
  if (!neighbours_.frmCatMaint) return;
  // The screen is erased before the form and again after it, so the entry number shown is one past
  // the entry count as maintenance leaves it.
  EraseScreen();
  // The header is written to the catalog file before the maintenance form runs.
  if (CatalogOpen()) StoreCatalogHeader(st_, st_.Catalog.CatalogFileNo);
  neighbours_.frmCatMaint();
  screen_.SetPanel("CatName", st_.Catalog.CatalogName);
  screen_.CatalogChanged();
  EraseScreen();
}

void MainWindowRules::SetupMacro() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || !neighbours_.frmEditMacro) return;
  neighbours_.frmEditMacro();
}

void MainWindowRules::Export() {
  if (!CatalogOpen() || st_.Program.ViewOnly != 0 || !neighbours_.PrepareExport) return;
  // No line counts as focused during the export, and the previous focus is restored afterwards
  // whatever the export did. ExportEntries runs only when PrepareExport returns -1.
  const int16_t focused = FocusedLine;
  FocusedLine = -1;
  if (neighbours_.PrepareExport() == -1 && neighbours_.ExportEntries) neighbours_.ExportEntries();
  FocusedLine = focused;
}

void MainWindowRules::CopyLineFromPrevious() {
  // Copies just the focused line from the entry before the current one. It needs a focused line
  // from 0 to kLineCount-1 and a current entry number above 1.
  if (!MayEditScreen() || FocusedLine < 0 || FocusedLine >= kLineCount || st_.Catalog.CurrentEntryNo <= 1) return;
  EntryRecord entry;
  if (!ReadAt(st_.Catalog.CurrentEntryNo - 1, entry)) return;
  screen_.SetBoxText(FocusedLine, TrimRight(entry.Lines[size_t(FocusedLine)]));
}

}  // namespace qiv
