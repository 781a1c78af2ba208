#pragma once
// The commands on the open archive's entries: Extract, View, Open, Open
// With, Test and Delete, over the main window's seam.
#include "app/MainView.h"

#include <string>
#include <vector>

namespace arvok {

class EntryRules {
public:
  EntryRules(MainSession& session, MainView& view) : s_(session), view_(view) {}

  // The entries the selected rows show, each picked exactly (a folder
  // row: every entry below it).
  zip::PickedEntries SelectedEntries() const;
  // The row View, Open and Open With act on (-1 for none).
  int ActingRow() const;
  // The list's pop-up menu as the selection allows it.
  FileListMenuStates MenuStates() const;

  // Extract: the dialog opens at the proposed folder.
  void Extract();
  // Extracts what the Extract dialog was left with (its folder is there).
  void ExtractChosen(const ExtractChoice& choice);
  // Extracts one row into the temporary folder: the path to open, or ""
  // after the reason was shown.
  std::string ExtractEntryToTemp(int row);
  // mode 0: the viewer (the custom one when set); 1: the desktop's program
  // (a program asks first).
  void ViewEntry(int row, int mode);
  void OpenWithShell(const std::string& path);
  // Picks a program for Open With ("" = cancelled).
  std::string AskOpenWithProgram() const;
  void OpenWithProgram();
  // Double-click or Enter on the list.
  void ActivateEntry();
  void OpenSelected();
  void View();  // View: the acting row when it is a file
  void Open();  // Open: a folder opens, files go to their programs
  void Test();
  void DeleteSelected();

private:
  void ViewInside(const std::string& path);
  bool ValidRow(int row) const { return row >= 0 && row < s_.listing.Count(); }
  MainSession& s_;
  MainView& view_;
};

}  // namespace arvok
