#pragma once
// The main window's state and commands without the widgets: the entry on
// the screen, saving, deleting, copying, memos and attachments, Next and
// Previous by number, Select Number and the copy of one line. The window
// (a MainScreen) binds its controls and forwards its handlers here.
#include "mainwindow/MainRules.h"
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

// What the commands need of the window beyond the neighbours' services.
class MainScreen : public MainWindowServices {
public:
  // The entry boxes 0 to 20 (1252 text).
  virtual std::string BoxText(int i) const = 0;
  virtual void SetBoxText(int i, const std::string& text) = 0;
  virtual void FocusFirstLine() = 0;
  // The thumbnail (Image1) and the sound icon (Image2).
  virtual bool ThumbnailOn() const = 0;
  // Loads a picture file into the thumbnail; false when it cannot be read.
  virtual bool LoadThumbnail(const std::string& path) = 0;
  enum class Thumb { Blank, Unreadable };
  virtual void SetThumbnail(Thumb picture) = 0;
  virtual void SetSoundIcon(bool sound) = 0;
  // View > Picture and View > Sound as the entry allows them.
  virtual void SetPictureMenu(bool enabled) = 0;
  virtual void SetSoundMenu(bool enabled) = 0;
  // The saving box, shown without waiting.
  virtual void ShowSavingBox(float entryNo) = 0;
  virtual void CloseSavingBox() = 0;
  // The number prompt: the digits typed, nullopt when cancelled.
  virtual std::optional<std::string> AskNumber(const std::string& caption, const std::string& prompt) = 0;
  // The text prompt (frmEnterName with Tag "1"): the text typed, nullopt
  // when cancelled.
  virtual std::optional<std::string> AskText(const std::string& /*caption*/, const std::string& /*prompt*/,
                                             int /*maxLength*/) {
    return std::nullopt;
  }
  // The name prompt in the mode tag ("0" letters and digits): the text
  // typed, nullopt when cancelled.
  virtual std::optional<std::string> AskName(const std::string& /*caption*/, const std::string& /*prompt*/,
                                             int /*maxLength*/, const std::string& /*tag*/) {
    return std::nullopt;
  }
  // Lays the lines out afresh and applies the enabled states (after the
  // catalog may have changed).
  virtual void CatalogChanged() = 0;
};

// A screen without widgets: panels and entry boxes are kept in memory and
// everything else does nothing. Tools, benchmarks and tests derive from it
// and override what they watch.
class HeadlessScreen : public MainScreen {
public:
  std::map<std::string, std::string> panels;
  std::array<std::string, kLineCount> boxes;  // box 20 holds the attachments
  bool enabled = true;
  void SetPanel(const std::string& k, const std::string& t) override { panels[k] = t; }
  std::string Panel(const std::string& k) const override {
    const auto it = panels.find(k);
    return it == panels.end() ? std::string() : it->second;
  }
  std::string AttachmentText() const override { return boxes[20]; }
  void SetAttachmentText(const std::string& t) override { boxes[20] = t; }
  void EnableCatalogCommands() override {}
  void DisableBrowse() override {}
  bool SpeedSearchVisible(int) const override { return false; }
  std::string SpeedSearchCaption(int) const override { return ""; }
  void SetMainWindowEnabled(bool e) override { enabled = e; }
  std::string BoxText(int i) const override { return boxes[size_t(i)]; }
  void SetBoxText(int i, const std::string& t) override { boxes[size_t(i)] = t; }
  void FocusFirstLine() override {}
  bool ThumbnailOn() const override { return false; }
  bool LoadThumbnail(const std::string&) override { return false; }
  void SetThumbnail(Thumb) override {}
  void SetSoundIcon(bool) override {}
  void SetPictureMenu(bool) override {}
  void SetSoundMenu(bool) override {}
  void ShowSavingBox(float) override {}
  void CloseSavingBox() override {}
  std::optional<std::string> AskNumber(const std::string&, const std::string&) override { return std::nullopt; }
  void CatalogChanged() override {}
};

class MainWindowRules {
public:
  MainWindowRules(CatalogState& st, MainScreen& screen, NeighbourServices& neighbours)
      : st_(st), screen_(screen), neighbours_(neighbours) {
    RunListing = [this](int tag) { RunListingTag(tag); };
  }

  // Window state.
  int16_t BrowseMode = 1;
  int16_t FocusedLine = 0;
  int16_t InsertMode = 1;
  int16_t MacroPlaying = 0;
  FieldLayout Layout;  // lines, icons and speed-search items of the last LayoutFields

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
  // The boxes hold text the entry as last read or saved does not (for a new
  // entry: any text at all).
  bool ScreenHoldsUnsavedText();
  // Before the window closes: true when nothing typed is lost by closing,
  // or the user, told that the read-only catalog cannot keep the typed
  // text, chose to exit anyway.
  bool MayCloseScreen();

  // Showing and editing entries.
  void ShowEntry(const EntryRecord& entry);
  void ScreenToRecord(EntryRecord& entry);
  void EraseScreen();
  void SaveEntry();
  void DeleteEntry();
  void UndeleteEntry();
  void CopyLast();
  void CopyAnyPrevious();
  void Memo();
  void RemoveMemo();
  void PictureSound();
  void CatalogMaintenance();
  void SetupMacro();
  void Export();

  // Ctrl+F3.
  void CopyLineFromPrevious();

  // Next, Previous and Select Number.
  void Next();
  void Previous();
  void SelectNumber();

  // View > Search, RunSearch, the speed searches, File > Print Report,
  // the hidden picture and sound searches (Search.cpp).
  void Search();
  void RunSearch();
  void SpeedSearch(int item);
  void PrintReport();
  void SearchPictures();
  void SearchSounds();
  // The listings of File > Print Report's tags 1, 2, 4 and 5 (set by the
  // window that offers them).
  std::function<void(int)> RunListing;

  // Utilities > Sort (Sort.cpp).
  void Sort();

  // Utilities > ReIndex, Eliminate Deleted, Copy Entries and Set Security
  // Code (Utilities.cpp); View > Search & Replace (Replace.cpp).
  void ReIndex();
  void EliminateDeleted();
  void CopyEntries();
  void SetSecurityCode();
  void Replace();
  void ReplaceInLine();
  void ReplaceInAllLines();

  // The walks of browse modes 2 to 7 (Walks.cpp): each fills entry and
  // returns the entry found, or, after its end message, CurrentEntryNo or 0.
  float NextSearchMatch(EntryRecord& entry);
  float PrevSearchMatch(EntryRecord& entry);
  float NextAlphaMatch(EntryRecord& entry);
  float PrevAlphaMatch(EntryRecord& entry);
  float NextGlobalMatch(EntryRecord& entry);
  float PrevGlobalMatch(EntryRecord& entry);
  float NextInRange(EntryRecord& entry);
  float PrevInRange(EntryRecord& entry);
  float NextInAlphaList(EntryRecord& entry);
  float PrevInAlphaList(EntryRecord& entry);
  float NextDeletedEntry(EntryRecord& entry);
  float PrevDeletedEntry(EntryRecord& entry);
  // Opens Search.Line's index into handle, sets AlphaKey and returns the
  // first entry at or after it (0 when none or the index failed).
  void StartAlphaSearch(int16_t& handle, float& first);
  void TrimSearchKey(std::string& key) const;
  std::string AlphaKey;

  // The listings, their destinations, the totals and the print job
  // (Listings.cpp).
  void ListRange();
  void ListAlpha();
  void GlobalSearch();
  void FindDeleted();
  // File > Print Report's tags 1, 2, 4 and 5.
  void RunListingTag(int tag);
  void Totals();
  void PrintCurrentEntry();
  void PrinterSetup();
  void EjectPage();
  void ReportMaintenance();
  // The ASCII file of a run: the path chosen, "" when cancelled or refused.
  void GetASCFile(std::string& path);
  // Appends the totals block to prompt and shows it.
  void ShowTotalsMessage(std::string& prompt);
  // cancel -1 when the job must not go on.
  void BeginPrintJob(int16_t& cancel);
  // Ends the printer document; false (after the printer error box) when
  // it did not reach the printer or its file.
  bool EndPrintJob();
  void OutputTotals();
  void ClearTotals();
  // The output of ReportDest 1, 3 or 4 for one run (null: none).
  SearchOutput* OutputFor(int16_t reportDest);
  std::string AsciiPath;  // the ASCII file of the last run
  std::string DbfName;    // the dBase III name of the last run

  // The entry's picture and sound commands.
  void DisablePictureMenu() { screen_.SetPictureMenu(false); }
  void DisableSoundMenu() { screen_.SetSoundMenu(false); }
  void EnablePictureMenu() { screen_.SetPictureMenu(true); }
  void EnableSoundMenu() { screen_.SetSoundMenu(true); }

  // "Entry # " and the number.
  static std::string EntryPanelText(float entryNo);

private:
  float WalkFor(bool forward, EntryRecord& entry);
  void RebuildPlainIndex(int16_t line);
  void ShowAt(float n, EntryRecord& entry);
  bool ReadAt(float n, EntryRecord& entry);
  void AfterWalk(float n, EntryRecord& entry);
  void ReplaceRun(bool allLines);
  void SetDeleted(bool deleted);
  struct ListingKind;
  void RunListingWalk(const ListingKind& kind);
  // The neighbours' printer, or nullptr when none is offered.
  PrinterPort* NeighbourPrinter();
  CatalogState& st_;
  MainScreen& screen_;
  NeighbourServices& neighbours_;
  std::shared_ptr<SearchOutput> output_;
};

// The "Standard" number format: thousands separators and two decimals, in
// the separators the program set (",", "." until then).
std::string StandardFormat(double v);
void SetStandardSeparators(char group, char decimal);

// The number typed in a prompt as an entry number; a text that is not a
// number, or one too long to convert, gives a value above any entry count.
double EntryNumberOf(const std::string& digits);

// A failed write of a catalog file: the file-error box for the errors it
// knows, else a message with the run-time error's text.
void ShowWriteError(int error);
// The open catalog is read-only: "The catalog NAME is read-only. " and what
// cannot be done.
void ShowReadOnlyRefusal(const CatalogState& st, const std::string& what);
std::string ReadOnlyRefusalText(const CatalogState& st, const std::string& what);

}  // namespace qiv
