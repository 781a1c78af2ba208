// The steps every command family takes on the entry screen: an entry
// shown, the boxes read back, the screen erased, and the rights to change
// entries.
#include "mainwindow/EntryScreen.h"

#include "storage/SaveMark.h"

#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "forms/Prompts.h"

#include <cmath>
#include <cstdlib>

namespace qiv {

// Returns the typed entry number, or nothing when the user cancels or the number falls outside 1
// to the entry count. Only the range case shows a message. Inputs such as "0", "12a", or "99" in a
// 50-entry catalog all end here as out of range.
std::optional<float> EntryScreen::AskEntryNumber(const std::string& caption, const std::string& prompt) {
  const auto answer = screen_.AskNumber(caption, prompt);
  if (!answer) return std::nullopt;
  const double n = EntryNumberOf(*answer);
  if (n < 1 || n > st_.Catalog.CurrentHeader.EntryCount) {
    plat::Ui().Message("Entry number is out of range.", kProgramTitle);
    return std::nullopt;
  }
  return float(n);
}

// Drops trailing spaces only, so "  a " gives "  a" and a line of spaces gives "".
std::string EntryScreen::TrimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string EntryScreen::EntryPanelText(float entryNo) { return "Entry # " + plat::SingleToText(entryNo); }

double EntryNumberOf(const std::string& digits) {
  if (digits.empty() || digits.size() > 30) return HUGE_VAL;
  for (char c : digits)
    if (c < '0' || c > '9') return HUGE_VAL;
  const double v = std::strtod(digits.c_str(), nullptr);
  // Beyond what a single holds exactly no entry can have the number.
  return v > 16777216.0 ? HUGE_VAL : v;
}

// True only when the screen may be edited and the catalog is also not read-only (CatalogReadOnly
// -1), so a save can store the entry.
bool EntryScreen::MayChangeEntries() const {
  return CatalogOpen() && st_.Program.ViewOnly == 0 && st_.Program.SecurityCode != -1 &&
         st_.Catalog.CatalogReadOnly != -1;
}

bool EntryScreen::MayEditScreen() const {
  return CatalogOpen() && st_.Program.ViewOnly == 0 && st_.Program.SecurityCode != -1;
}

// Shows the refusal only for an editable screen on a read-only catalog. Every other case returns
// false silently.
bool EntryScreen::RefusedAsReadOnly(const std::string& what) {
  if (!MayEditScreen() || st_.Catalog.CatalogReadOnly != -1) return false;
  ShowReadOnlyRefusal(st_, what);
  return true;
}

bool EntryScreen::ReadAt(float n, EntryRecord& entry) {
  return ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) == -1;
}

// DefinitionTakeOvers counts changes to the catalog definition. The screen is rebuilt once per
// change, and a call with no new change does nothing, which lets ShowEntry and EraseScreen call
// this every time.
void EntryScreen::FollowCatalogDefinition() {
  if (state_.DefinitionShown == st_.Catalog.DefinitionTakeOvers) return;
  state_.DefinitionShown = st_.Catalog.DefinitionTakeOvers;
  screen_.CatalogChanged();
}

void EntryScreen::ShowEntry(const EntryRecord& entry) {
  state_.SaveFailed = false;  // the screen holds another text now
  // The layout is brought up to date before any box text is set.
  FollowCatalogDefinition();
  for (int i = 0; i < kLineCount; ++i) {
    if (st_.Catalog.Formulas[size_t(i)].Active) screen_.SetBoxText(i, CalcLineValue(st_.Catalog, entry, i));
    else screen_.SetBoxText(i, TrimRight(entry.Lines[size_t(i)]));
  }
  // The attachment names come from the last box as shown, after any formula there has been
  // applied.
  const std::string attachments = screen_.BoxText(kLineCount - 1);
  const bool sound = !SoundName(attachments).empty();
  if (sound) EnableSoundMenu();
  else DisableSoundMenu();
  screen_.SetSoundIcon(sound);

  const std::string picture = PictureName(attachments);
  if (picture.empty()) {
    DisablePictureMenu();
    screen_.SetThumbnail(MainScreen::Thumb::Blank);
  } else {
    if (screen_.ThumbnailOn()) {
      plat::Ui().SetBusy(true);
      const bool loaded = screen_.LoadThumbnail(AttachmentPath(st_.Paths.CatalogDir, picture));
      plat::Ui().SetBusy(false);
      if (!loaded) screen_.SetThumbnail(MainScreen::Thumb::Unreadable);
    }
    EnablePictureMenu();
  }
  ShowEntryMark(entry);
}

// A memo number of 1 or more outranks the deleted mark.
void EntryScreen::ShowEntryMark(const EntryRecord& entry) {
  if (entry.MemoNo >= 1) screen_.SetPanel("Deleted", "SEE MEMO");
  else screen_.SetPanel("Deleted", entry.Status == kStatusDeleted ? "DELETED" : "");
}

void EntryScreen::ScreenToRecord(EntryRecord& entry) {
  for (int i = 0; i < kLineCount; ++i) {
    const int16_t width = st_.Catalog.CurrentHeader.LineLengths[size_t(i)];
    if (width <= 0 || st_.Catalog.Formulas[size_t(i)].Active) continue;
    std::string text = screen_.BoxText(i);
    text.resize(size_t(width), ' ');  // cut or padded to the line's width
    entry.Lines[size_t(i)] = text;
  }
}

void EntryScreen::EraseScreen() {
  state_.SaveFailed = false;
  FollowCatalogDefinition();
  DisableSoundMenu();
  DisablePictureMenu();
  screen_.SetThumbnail(MainScreen::Thumb::Blank);
  screen_.SetSoundIcon(false);
  for (int i = 0; i < kLineCount; ++i) screen_.SetBoxText(i, "");
  // One past the last entry, so 40 entries give Entry # 41 for the new entry.
  st_.Catalog.CurrentEntryNo = st_.Catalog.CurrentHeader.EntryCount + 1;
  screen_.SetPanel("Deleted", "");
  screen_.SetPanel("SearchMode", BrowseModeText(1));
  st_.Catalog.CurrentEntry.NextEntry = 0;
  st_.Catalog.CurrentEntry.PrevEntry = 0;
  st_.Catalog.CurrentEntry.MemoNo = 0;
  screen_.SetPanel("Entry", EntryPanelText(st_.Catalog.CurrentEntryNo));
  state_.BrowseMode = 1;
  // The alphabetical index handle is closed and set to -1, so browsing starts over in mode 1.
  if (st_.Indexes.AlphaIndexHandle >= 0) {
    IdxClose(st_.Indexes.AlphaIndexHandle);
    st_.Indexes.AlphaIndexHandle = -1;
  }
}

// Makes the found entry current and shows it, then puts its number and the given browse mode on
// the panels.
void EntryScreen::ShowFound(float n, const EntryRecord& entry, int16_t mode) {
  st_.Catalog.CurrentEntryNo = n;
  st_.Catalog.CurrentEntry = entry;
  ShowEntry(st_.Catalog.CurrentEntry);
  screen_.SetPanel("Entry", EntryPanelText(n));
  state_.BrowseMode = mode;
  screen_.SetPanel("SearchMode", BrowseModeText(mode));
}

// The extra message appears only when FileErrorBox returns 3; any other result leaves the report
// to that box.
void ShowWriteError(int error) {
  if (FileErrorBox(int16_t(error)) == 3)
    plat::Ui().Message("Unable to write the catalog file: " + plat::RuntimeErrorText(error), kProgramTitle,
                       plat::MsgIcon::Exclamation);
}

void ShowWriteError(int error, const std::string& path, const std::string& notDone) {
  if (FileErrorBox(int16_t(error)) == 3)
    plat::Ui().Message(WriteFailureText(path, plat::RuntimeErrorText(error), notDone), kProgramTitle,
                       plat::MsgIcon::Exclamation);
}

// The first character is replaced by 'I'. When markProblem is not empty, a hint to rebuild the
// indexes is also added.
std::string KeysLeftMessage(const std::string& markProblem) {
  std::string text = KeysLeftText(markProblem) + ".";
  text[0] = 'I';  // "Its indexes ..."
  if (!markProblem.empty()) text += " Run Utilities > ReIndex to rebuild them.";
  return text;
}

// Says nothing when markProblem is empty.
void TellUnmarkedKeys(const std::string& markProblem) {
  if (!markProblem.empty())
    plat::Ui().Message("The change could not be taken back. " + KeysLeftMessage(markProblem), kProgramTitle,
                       plat::MsgIcon::Exclamation);
}

// For example, the name "Books" and the text "The entry cannot be saved." give "The catalog Books
// is read-only. The entry cannot be saved."
std::string ReadOnlyRefusalText(const std::string& name, const std::string& what) {
  return "The catalog " + name + " is read-only. " + what;
}
// Takes the catalog name from the state.
std::string ReadOnlyRefusalText(const CatalogState& st, const std::string& what) {
  return ReadOnlyRefusalText(st.Catalog.CatalogName, what);
}

void ShowReadOnlyRefusal(const std::string& name, const std::string& what) {
  plat::Ui().Message(ReadOnlyRefusalText(name, what), kProgramTitle, plat::MsgIcon::Exclamation);
}
// Takes the catalog name from the state, like the text overload above.
void ShowReadOnlyRefusal(const CatalogState& st, const std::string& what) {
  ShowReadOnlyRefusal(st.Catalog.CatalogName, what);
}

}  // namespace qiv
