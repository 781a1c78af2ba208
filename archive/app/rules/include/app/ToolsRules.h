#pragma once
// The decisions of the Tools and Favorites commands, apart from their
// windows: the checkout's proposal, limit and shortcut walk with its undo
// record, the install's setup path, the virus scanner's argument vector,
// the favourites list in the registry, the favourites menu's folder
// listing and the search walk for folders holding archives.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace plat {
class VolumeSystem;
}

namespace arvok {

// ---------------------------------------------------------------- checkout

inline constexpr int kMaxCheckoutIcons = 50;
inline constexpr const char* kMaxIconsMessage = "Maximum number of icons is 50";
inline constexpr const char* kInvalidCheckoutNames = "Invalid folder or group name.";

// The folder beside the archive named after it, and the group name: for
// /home/u/tools.zip "/home/u/tools" and "tools". The folder stays "" for a
// name of 4 characters or less.
struct CheckoutProposal {
  std::string folder, group;
};
CheckoutProposal ProposeCheckout(const std::string& zipFilename);

// The limit field: a whole number no greater than 50 (0 and negative
// numbers are taken); nullopt for anything else.
std::optional<int> ParseIconLimit(const std::string& text);

// An empty or relative folder, or a group name that is empty, "." or "..",
// or holds "/" or a control character, is refused.
bool ValidCheckoutNames(const std::string& folder, const std::string& group);

// The wizard's pages and its Create button.
struct CheckoutWizard {
  static constexpr int kPages = 2;  // "Default", "Options"
  int page = 0;
  bool NextEnabled() const { return page < kPages - 1; }
  bool BackEnabled() const { return page > 0; }
  void Next() { page = page < kPages - 1 ? page + 1 : page; }
  void Back() { page = page > 0 ? page - 1 : page; }
  // The limit is checked first (page 1), then the folder and group (page 0).
  enum Verdict { Accept, BadLimit, BadNames };
  static Verdict Check(const std::string& folder, const std::string& group, const std::string& limitText);
};

// Which names get a shortcut (the radio group's index; -1 none chosen).
enum IconChoice { IconsProgramsAndDocuments = 0, IconsProgramsOnly = 1, IconsDocumentsOnly = 2, IconsAllFiles = 3 };

// What one checkout made, so that undoing it removes only that.
struct CheckoutRecord {
  std::string folder;              // the extraction folder
  bool folderMade = false;         // it did not exist before
  std::vector<std::string> added;  // top-most paths the extraction added to an existing folder
  std::string groupFolder;
  bool groupMade = false;
  std::vector<std::string> shortcuts;   // .desktop files written into an existing group folder
  std::string directoryFile, menuFile;  // the group's menu files
};

// Every path below folder (links are listed, never entered), for telling
// afterwards what an extraction added.
std::vector<std::string> SnapshotTree(const std::string& folder);
// The top-most paths below folder that are not in before (sorted).
std::vector<std::string> AddedPaths(const std::string& folder, const std::vector<std::string>& before);

// The shortcut walk over an extracted folder.
class CheckoutWalker {
public:
  int choice = IconsProgramsAndDocuments;
  int limit = kMaxCheckoutIcons;
  std::string groupFolder;
  // Whether the desktop knows a program for the name (folder/name); the
  // built-in one asks HasAssociation.
  std::function<bool(const std::string& path)> associated;
  // Writes one shortcut; the built-in one is TShellLink::Save. Its result
  // is not examined.
  std::function<void(const std::string& target, const std::string& workDir, const std::string& linkPath)> save;
  // Every link path handed to save, in order.
  std::vector<std::string> written;

  void CreateCheckoutIcons(const std::string& folder);
};

// The group's submenu: a .directory file under desktop-directories and a
// merged .menu file naming the group's shortcuts, named after the group
// (cut to fit the folder's limit on a name's length). Returns the two
// paths (empty when they could not be written) and why the first one that
// could not be written was not.
struct GroupMenuFiles {
  std::string directoryFile, menuFile;
  std::string error;  // "" when both were written
};
GroupMenuFiles WriteGroupMenu(const std::string& group, const std::string& groupFolder);

// Removes what the record says was made, for good, never following links.
void UndoCheckout(const CheckoutRecord& r);

// ---------------------------------------------------------------- install

// The setup program's path inside the install folder: base + "/" + the
// stored name, refused ("" and the reason) when it leaves base.
std::string InstallSetupPath(const std::string& base, const std::string& storedName, std::string* error = nullptr);
// After the extraction: the setup is a regular file (not a link).
bool SetupReady(const std::string& path, std::string* error = nullptr);

std::string InstallWhenText(const std::string& name);
std::string InstallNotCompletedText(const std::string& name);
inline constexpr const char* kInstallCleanFailed = "Some temporary install files could not be removed.";
std::string InstallLeftText(const std::string& folder);
// "NAME ended with status N ..." of a setup that failed.
std::string InstallFailedText(const std::string& name, int status);

// ---------------------------------------------------------------- virus scan

// Replaces token in text by value: the first occurrence, then every later
// one unless value itself holds the token. Inserted text is never searched
// again. False when text holds no token.
bool ReplaceToken(std::string& text, const std::string& token, const std::string& value);

// The scanner's arguments from the parameter template: "*.*" (its first
// occurrence) is the scan folder, "%d" (only without "*.*") the scan
// folder with a trailing "/", every "%f" the report file; a template
// naming the files neither way gets the scan folder as a last argument.
std::vector<std::string> ScanArguments(const std::string& params, const std::string& scanFolder,
                                       const std::string& reportFile);

// The scanner program: an absolute executable, or a name found on PATH;
// "" when neither.
std::string ScannerProgram(const std::string& command);

std::string NoScannerQuestion();
std::string ScanQuestion(const std::string& zipFilename);
inline constexpr const char* kScanComplete = "Virus scanning operation complete.";
// What a scan without a report says: the completion, and for a scanner that
// did not end with 0 its status, what such a status commonly means (1:
// something infected was found; above 128: a signal stopped it; else an
// error) and what it wrote on its error output (said), when anything.
std::string ScanCompleteText(int status, const std::string& said);
inline constexpr const char* kScanReportCaption = "Virus Scan Report";
// A report's bytes as text: UTF-8 when valid, else Windows-1252.
std::string ReportText(const std::string& bytes);

// ---------------------------------------------------------------- favourites


// The list under kFavoritesKey (Settings.h): Item_0, Item_1, ... up to the
// first missing index.
std::vector<std::string> LoadFavorites();
// Deletes Item_0, Item_1, ... up to the first missing one, then writes the
// list from Item_0 on; one registry transaction.
bool SaveFavorites(const std::vector<std::string>& list);
// Adds path unless the list holds it (letter case ignored); true when added.
bool AddFavoriteUnique(std::vector<std::string>& list, const std::string& path);
// Index of the row whose text equals path, letter case ignored; -1 if none.
int FindFavorite(const std::vector<std::string>& list, const std::string& path);

// A favourite's caption in the menu: its name part when the path is longer
// than 3 characters, else the whole path ("/" stays "/").
std::string FavoriteCaption(const std::string& path);
// A name as a menu caption: "&" doubled.
std::string EscapeMenuText(const std::string& text);
// An archive's caption: its name without the extension.
std::string FavoriteArchiveCaption(const std::string& name);
// path + "/" + name, without doubling the "/" of a root.
std::string JoinPath(const std::string& path, const std::string& name);

// One level of a favourite folder for its submenu, in menu order: the
// subfolders in the reverse of the listing order, then the archives
// (".zip", case ignored) in listing order. Names are listed in byte order.
struct FavoriteMenuEntry {
  std::string name;
  bool folder = false;
};
std::vector<FavoriteMenuEntry> ScanFavoriteFolder(const std::string& path);

// The search for folders that directly hold archives, depth first. Links
// are never followed, the walk stays on the device of the folder it
// starts in and does not start in a pseudo or network file system; names
// are taken in byte order. stopRequested is asked at every name: once it
// says yes the walk ends, and neither the folder being read nor any folder
// enclosing it gets a row.
class FavoriteSearch {
public:
  std::function<bool()> stopRequested;
  std::function<void(const std::string& text)> status;  // "Searching: path"
  std::function<void(const std::string& folder, int count)> result;
  std::function<void()> pump;                                    // at most every pumpInterval
  std::chrono::milliseconds pumpInterval{50};                    // counted from the start or the last pump
  std::function<std::chrono::steady_clock::time_point()> clock;  // the steady clock when empty
  // The device a folder lies on (tests fake a second one).
  std::function<uint64_t(const std::string& path, const struct stat& st)> deviceOf;
  // Whether a walk may start in the file system holding path; the built-in
  // one refuses pseudo and network file systems.
  std::function<bool(const std::string& path)> searchable;

  void SearchFolder(const std::string& path);

private:
  bool Stop();
  std::chrono::steady_clock::time_point Now() const;
  std::chrono::steady_clock::time_point lastPump_;
};

// The drive roots of the machine whose type is fixed, in the order given.
std::vector<std::string> FixedDrives(plat::VolumeSystem& volumes, const std::vector<std::string>& roots);
// Text of the status bar after a search.
std::string FoldersFoundText(int count);

}  // namespace arvok
