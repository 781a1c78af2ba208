#pragma once
// What the main window's command families share: the window's state
// (WindowState), the parts every family is handed (WindowParts) and the
// steps every family takes on the entry screen (EntryScreen, the base of
// each family): showing an entry, reading the boxes back, erasing the
// screen and the rights to change entries.
#include "mainwindow/MainRules.h"
#include "mainwindow/MainScreen.h"
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The window's own state, one for the window, shared by its families.
struct WindowState {
  int16_t BrowseMode = 1;
  int16_t FocusedLine = 0;
  int16_t InsertMode = 1;
  int16_t MacroPlaying = 0;
  FieldLayout Layout;     // lines, icons and speed-search items of the last LayoutFields
  std::string AlphaKey;   // the key the last alphabetical walk started at
  std::string AsciiPath;  // the ASCII file of the last run
  std::string DbfName;    // the dBase III name of the last run
  // The last save of the text on the screen failed: closing asks first.
  bool SaveFailed = false;
  // The catalog's DefinitionTakeOvers the lines on the screen are laid out for.
  uint32_t DefinitionShown = 0;
  // The output of the run under way (ReportDest 1, 3 or 4), when it is
  // the window's own.
  std::shared_ptr<SearchOutput> Output;
};

// What every family works on.
struct WindowParts {
  CatalogState& st;
  MainScreen& screen;
  NeighbourServices& neighbours;
  WindowState& state;
};

class EntryScreen {
public:
  explicit EntryScreen(WindowParts parts)
      : st_(parts.st), screen_(parts.screen), neighbours_(parts.neighbours), state_(parts.state) {}

  bool CatalogOpen() const { return !st_.Catalog.CatalogName.empty() && st_.Catalog.CatalogFileNo > 0; }
  // A command may change entries: a catalog is open, the run has full
  // access and the entries file can be written.
  bool MayChangeEntries() const;
  // A command may change the screen's texts: a catalog is open and the run
  // has full access (the copies work on a read-only catalog too).
  bool MayEditScreen() const;
  // True after telling the user that the open catalog is read-only and
  // that what was asked ("The entry cannot be saved.") cannot be done;
  // false when the catalog may be written or the command is not the
  // user's to give (no catalog, view-only).
  bool RefusedAsReadOnly(const std::string& what);
  bool EntryIsNew() const { return st_.Catalog.CurrentEntryNo == st_.Catalog.CurrentHeader.EntryCount + 1; }

  void ShowEntry(const EntryRecord& entry);
  // The status bar's memo or deleted mark of entry.
  void ShowEntryMark(const EntryRecord& entry);
  void ScreenToRecord(EntryRecord& entry);
  void EraseScreen();

  // The entry's picture and sound commands.
  void DisablePictureMenu() { screen_.SetPictureMenu(false); }
  void DisableSoundMenu() { screen_.SetSoundMenu(false); }
  void EnablePictureMenu() { screen_.SetPictureMenu(true); }
  void EnableSoundMenu() { screen_.SetSoundMenu(true); }

  // "Entry # " and the number.
  static std::string EntryPanelText(float entryNo);

protected:
  // Lays the lines out again when a change took over another definition
  // of the catalog (another program's Edit Catalog) since they were laid
  // out; called as the screen gets another text, never over typed text.
  void FollowCatalogDefinition();
  // Reads entry n of the open catalog; false when it could not be read.
  bool ReadAt(float n, EntryRecord& entry);
  // Entry n becomes the current entry, shown in browse mode mode.
  void ShowFound(float n, const EntryRecord& entry, int16_t mode);
  // Asks for an entry number under caption and prompt: the number, or
  // nullopt when cancelled or out of range (after saying so).
  std::optional<float> AskEntryNumber(const std::string& caption, const std::string& prompt);
  // A line as its box shows it: without the blanks that pad it.
  static std::string TrimRight(const std::string& s);

  CatalogState& st_;
  MainScreen& screen_;
  NeighbourServices& neighbours_;
  WindowState& state_;
};

// The number typed in a prompt as an entry number; a text that is not a
// number, or one too long to convert, gives a value above any entry count.
double EntryNumberOf(const std::string& digits);

// A failed write of a catalog file: the file-error box for the errors it
// knows, else a message with the run-time error's text.
void ShowWriteError(int error);
// The same for a write into path, in the one form of a failed write
// (storage's WriteFailureText): the file, the reason and notDone.
void ShowWriteError(int error, const std::string& path, const std::string& notDone);
// What a change that could not be taken back left of the keys: "Its
// indexes are rebuilt when it is next opened." with its mark; without it
// (markProblem says why) that they are not, and to run Utilities > ReIndex.
std::string KeysLeftMessage(const std::string& markProblem);
// Tells it when the mark could not be made (nothing when markProblem is
// "": the next open repairs the catalog unasked).
void TellUnmarkedKeys(const std::string& markProblem);
// The open catalog (or the catalog name) is read-only: "The catalog NAME is
// read-only. " and what cannot be done.
void ShowReadOnlyRefusal(const CatalogState& st, const std::string& what);
void ShowReadOnlyRefusal(const std::string& name, const std::string& what);
std::string ReadOnlyRefusalText(const CatalogState& st, const std::string& what);
std::string ReadOnlyRefusalText(const std::string& name, const std::string& what);

}  // namespace qiv
