#pragma once
// The main window's decisions, apart from its widgets: enabled states,
// caption and header texts, status panels, column layouts and sort codes,
// the history menu, the side pane's menus, and the temporary folder.
#include <cstdint>
#include <string>
#include <vector>

namespace arvok {

inline constexpr const char* kInitialCaption = "Arvok";
inline constexpr const char* kVersionHeader = "Arvok Version 2.60";

// ---- Enabled states ----
struct CommandInputs {
  std::string zipFilename;  // "" when no archive is open
  int entryCount = 0;       // the component's entries
  int selectedCount = 0;
  bool firstSelectedIsFile = false;
  int32_t setupIndex = -1;
  bool treeNodeSelected = false;  // a node of the archive-folders tree
  bool treeNodeHasParent = false;
  bool backIsSeparator = false;  // classic and search-results layouts
};
struct CommandStates {
  bool archiveOpen = false;   // Close, Add, Create Shortcut, Properties Archive, Move, Copy, Rename,
                              // Delete Archive, Mail Archive, Test, Virus Scan
  bool openSelected = false;  // Edit, Open
  bool fileSelected = false;  // Properties File, View, Open with
  bool hasEntries = false;    // Extract, Delete, Select All, Invert Selection, Find Files
  bool checkoutMenu = false;  // Tools, Checkout
  bool installMenu = false;   // Tools, Install
  bool checkoutButton = false;
  bool convertToZip = false;
  bool createSfx = false;
  bool backButton = false;
  bool backMenu = false;
  bool checkoutFaceInstall = false;  // the Checkout button shows Install (image 10)
};
CommandStates UpdateCommands(const CommandInputs& in);

// "Data.zip - Arvok", or "Arvok" with no archive.
std::string CaptionText(const std::string& zipFilename, const std::string& initialCaption = kInitialCaption);
// "Data" and, in explorer style with a folder below the root selected,
// "/" and the node texts: "Data/docs/old".
std::string HeaderPath(const std::string& zipFilename, bool classicStyle, const std::vector<std::string>& nodeTexts);
std::string HeaderText(const std::string& caption, bool filterActive, const std::string& headerPath,
                       const std::string& initialCaption = kInitialCaption);
// "Back to Data/docs" while the header shows Data/docs/old.
std::string BackHint(const std::string& headerPath);

// ---- Status bar ----
struct StatusInputs {
  int itemCount = 0;
  int selectedCount = 0;
  uint64_t selectedSize = 0, selectedPacked = 0;
  bool firstSelectedIsFolder = false;
  uint64_t totalSize = 0, totalPacked = 0;
};
struct StatusTexts {
  std::string panel1, panel2, panel3;
};
StatusTexts StatusPanels(const StatusInputs& in);

// ---- List view ----
enum ListLayout { LayoutExplorer, LayoutClassic, LayoutSearch };
ListLayout LayoutFor(bool classicStyle, bool filterActive);
// Display order of the columns by index, and column 2's caption.
std::vector<int> ColumnOrder(ListLayout layout);
std::string TypeColumnCaption(ListLayout layout);
// Sort code of a column caption; 0 for any other caption.
int ColumnCaptionToCode(const std::string& caption);
// Sort code of an Arrange Icons item tag.
int ArrangeTagToCode(int tag, bool classicStyle);
std::string ArrangeLastCaption(bool classicStyle);

// ---- Side pane ----
enum SidePage { SideArchiveFolders = 0, SideFileBrowser = 1, SideHistory = 2 };
int NotebookIndexOf(SidePage page);
SidePage SidePageOfNotebook(int index);
// "Vie&ws" steps archive folders -> file browser -> history -> archive folders.
SidePage NextSidePage(SidePage current);
// History menu captions: "&0  path" ... "&9  path", "&A  path", ...
std::string HistoryMenuCaption(int index, const std::string& path);
bool HistoryMenuSeparatorBefore(int index);
// DirTreeMenu items' enabled states.
struct DirTreeMenuStates {
  bool move = false, copy = false, rename = false, shortcut = false, checkout = false, install = false;
};
DirTreeMenuStates DirTreeMenuPopup(SidePage shownPage, bool archiveOpen, bool historyRowSelected, int entryCount,
                                   int32_t setupIndex);

// ---- Temporary files ----
// One private folder per process under TempPath() (arvok-XXXXXX, mode 0700),
// made on first use; "" when it cannot be made.
std::string TempFolder();
// Deletes each path that lies inside TempFolder() (links themselves, never
// their targets), then the folder itself; a later TempFolder() makes a new
// one. Paths outside it are left alone.
void CleanTempFiles(std::vector<std::string>& tempPaths);
// True when path lies inside folder without passing through a link.
bool IsInsideFolder(const std::string& path, const std::string& folder);

}  // namespace arvok

namespace arvok {
// A filter text "text|mask;mask|text|mask" as (text, masks) pairs; "*.*"
// becomes "*" (every name).
struct FilterItem {
  std::string text;
  std::vector<std::string> masks;
};
std::vector<FilterItem> ParseFilter(const std::string& filter);
}  // namespace arvok
