#pragma once
// The Add and New Archive commands: the add run shared by the Add dialog,
// dropped files and the quick-add verb, and the name of a new archive,
// over the main window's seam.
#include "app/AddRules.h"
#include "app/MainView.h"

#include <string>
#include <vector>

namespace arvok {

class AddCommandRules {
public:
  AddCommandRules(MainParts parts, MainView& view) : p_(parts), view_(view) {}

  // The New Archive dialog's last folder and filter (1-based; -1: its
  // default), for the whole run.
  static inline std::string NewArchiveFolder;
  static inline int NewArchiveFilterIndex = -1;

  // Adds files (and folders) to the open archive with the choices made;
  // keepFolderNames keeps the last folder of their common parent.
  void PerformAdd(std::vector<std::string> files, bool keepFolderNames, const AddChoices& choices);
  // Asks for the new archive's name (an existing file goes to the Trash
  // when the user says so) and opens it; false when nothing was opened.
  bool NewArchive();

private:
  MainParts p_;
  MainView& view_;
};

}  // namespace arvok
