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
  AddCommandRules(MainSession& session, MainView& view) : s_(session), view_(view) {}

  // Adds files (and folders) to the open archive with the choices made;
  // keepFolderNames keeps the last folder of their common parent.
  void PerformAdd(std::vector<std::string> files, bool keepFolderNames, const AddChoices& choices);
  // Asks for the new archive's name (an existing file goes to the Trash
  // when the user says so) and opens it; false when nothing was opened.
  bool NewArchive();

private:
  // The add choices onto the component; false when the password prompt
  // was cancelled.
  bool SetUpAdd(const AddChoices& choices);
  void AddFrom(const std::string& folder);
  MainSession& s_;
  MainView& view_;
};

}  // namespace arvok
