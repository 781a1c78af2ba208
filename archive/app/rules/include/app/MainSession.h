#pragma once
// The main window's session: the open archive and its rows, the settings,
// the run's arguments, recent archives and temporary files, the add and
// drop choices, the checkout, and the folders the file dialogs remember.
// One per window; the window's widgets show it, and every command family
// (EntryRules, ArchiveFileRules, AddCommandRules, DropRules, SettingsRules,
// VerbRules, HelpRules, FavoritesMenuRules, ToolRules) works on it.
//
// The archive component is read through Zip(); it is changed and called
// only by a command (RunCommand / RunCheckedCommand in CommandRules.h),
// which hands it to the command's call and tells what the call came to.
#include "app/AddRules.h"
#include "app/Association.h"
#include "app/CustomizeRules.h"
#include "app/DragDropRules.h"
#include "app/Listing.h"
#include "app/MainRules.h"
#include "app/OperationsRules.h"
#include "app/Settings.h"
#include "app/ToolsRules.h"
#include "zip/ZipArchiver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace arvok {

// A file dialog's last folder and filter (1-based; -1: the dialog's own).
struct RememberedFolder {
  std::string folder;
  int filterIndex = -1;
};

// The checkout: where it goes, what the last one made (for undoing it), and
// the wizard's icon limit and choice.
struct CheckoutSession {
  std::string folder, groupFolder;
  CheckoutRecord made;
  int limit = kMaxCheckoutIcons;
  int choice = IconsProgramsAndDocuments;
};

class CommandPath;
struct MainSessionTesting;

struct MainSession {
  explicit MainSession(std::vector<std::string> arguments = {}) : args(std::move(arguments)) {}

  // ---- The archive ----
  // The component as it stands: its archive's name, entries and settings.
  const zip::TZipArchiver& Zip() const { return zip_; }
  // The title of the component's own boxes.
  void SetComponentTitle(const std::string& title) { zip_.ApplicationTitle = title; }
  // The window's handlers leave the component before the window goes.
  void DropHandlers() {
    zip_.OnDirUpdate = nullptr;
    zip_.OnProgress = nullptr;
    zip_.OnPassword = nullptr;
  }
  TFileListing listing;
  int itemCount = 0;    // the rows the list shows
  ArchiveStamp listed;  // the file as it was when a command last read the list
  // The archive shown went from disk after it was listed (the list is
  // empty since): every later command on it says so, until it is back.
  bool listedGone = false;
  bool columnToggle = false;  // the last sort's direction (true: ascending); every sort flips it

  // ---- Settings ----
  MainSettings settings;
  int32_t extendedStyles = kDefaultExtendedStyles;  // the archive list's, as stored
  bool offerAssociation = true;                     // the question is still to be asked this run
  std::unique_ptr<AssociationOps> association;

  // ---- The run ----
  std::string caption = kInitialCaption;  // the boxes' title; a verb changes it with the component's
  std::vector<std::string> args;          // the program's arguments (without the program name)
  bool keepPlace = true;                  // false for a window started with "-r"
  uint32_t identity = 0x4152564B;         // what the hand-over's identity query answers
  int peerActivations = 0;
  std::vector<std::string> tempPaths;  // what the temp cleaning removes
  std::vector<std::string> recent;     // the recent archives, newest first

  // ---- Add and drop ----
  AddChoices add;              // the Add dialog's, kept between adds
  DropAddChoices drop;         // the drop dialog's, for the add that runs with them
  bool firstAddDialog = true;  // the first Add dialog opens at the computer's root

  // ---- What the dialogs remember ----
  RememberedFolder openArchive;                       // the Open dialog
  RememberedFolder newArchive;                        // the New Archive dialog
  std::string lastExtractArchive, lastExtractFolder;  // the Extract dialog's last archive and folder text

  CheckoutSession checkout;

private:
  friend class CommandPath;          // the commands' one way to the component
  friend struct MainSessionTesting;  // tests act as the component's other users
  zip::TZipArchiver zip_;
};

}  // namespace arvok
