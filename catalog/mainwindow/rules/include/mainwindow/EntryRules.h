#pragma once
// The commands on the entry on the screen: saving, deleting, undeleting,
// copying (Copy Last, Copy Any Previous, one line with Ctrl+F3), the memo
// and the attached picture and sound, and closing with typed text.
#include "mainwindow/EntryScreen.h"
#include "storage/EntrySave.h"

#include <string>

namespace qiv {

class EntryRules : public EntryScreen {
public:
  explicit EntryRules(WindowParts parts) : EntryScreen(parts) {}

  // The boxes hold text the entry as last read or saved does not (for a new
  // entry: any text at all).
  bool ScreenHoldsUnsavedText();
  // Before the window closes: true when nothing typed is lost by closing,
  // or the user, told that the read-only catalog cannot keep the typed
  // text, chose to exit anyway.
  bool MayCloseScreen();

  void SaveEntry();
  void DeleteEntry();
  void UndeleteEntry();
  void CopyLast();
  void CopyAnyPrevious();
  // Ctrl+F3: the focused line from the entry before.
  void CopyLineFromPrevious();
  void Memo();
  void RemoveMemo();
  void PictureSound();

private:
  void SetDeleted(bool deleted);
  // A save that stored nothing: the screen keeps the typed text and the
  // user is told once why.
  void TellNotSaved(const SaveResult& result, const EntryRecord& typed, const EntryEdit& edit,
                    const std::string& reason);
  // The entry shown takes the status and memo number the file holds (its
  // lines stay as shown).
  void TakeStatusAndMemo(const EntryRecord& onDisk);
  void ShowAt(float n, EntryRecord& entry);
};

}  // namespace qiv
