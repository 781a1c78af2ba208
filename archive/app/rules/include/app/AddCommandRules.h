#pragma once
// The Add and New Archive commands: the add run shared by the Add dialog,
// dropped files and the quick-add verb, and the name of a new archive,
// over the main window's seam.
#include "app/AddRules.h"
#include "app/MainView.h"

#include <optional>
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
  // The add's password: "" without one, nullopt when its prompt was cancelled.
  std::optional<std::string> AskAddPassword(const AddChoices& choices);
  // The add choices, password and files onto the component.
  static void SetUpAdd(zip::TZipArchiver& z, const AddChoices& choices, const std::string& password,
                       const std::vector<std::string>& files);
  void AddFrom(zip::TZipArchiver& z, const std::string& folder);
  MainSession& s_;
  MainView& view_;
};

}  // namespace arvok
