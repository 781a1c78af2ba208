#pragma once
// The folder-list registry tree under HKEY_CURRENT_USER, shared by the
// configuration program and the shell extension:
//
//   SOFTWARE\Drevik\Vantro\1.0            VersionMajor/Minor/Build/Beta, Location
//   SOFTWARE\Drevik\Vantro\1.0\Settings   the options, the window rectangle,
//                                         LastBrowsedFolder, menu statistics
//   SOFTWARE\Drevik\Vantro\1.0\Folders    one subkey per group, one empty
//                                         REG_SZ value per folder (named by
//                                         its path); root folders directly
//
// A missing or wrongly typed value reads as its default; no reader or
// writer reports registry failures to the user.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folderlist {

inline constexpr const char* kTreeKey = "SOFTWARE\\Drevik\\Vantro\\1.0";
inline constexpr const char* kSettingsKey = "SOFTWARE\\Drevik\\Vantro\\1.0\\Settings";
inline constexpr const char* kFoldersKey = "SOFTWARE\\Drevik\\Vantro\\1.0\\Folders";
// The renames of groups by recent saves, so that a window saving later knows
// what its groups are called now: "Generation" (DWORD, one more per save)
// and one REG_SZ value per rename, named "<generation>.<n>", holding
// "old\new" (a group name holds no "\").
inline constexpr const char* kRenamesKey = "SOFTWARE\\Drevik\\Vantro\\1.0\\Renames";
inline constexpr const char* kDefaultMenuCaption = "&Vantro";
// The group name that stands for the root of the folder list.
inline constexpr const char* kUngrouped = "<ungrouped>";

struct FolderGroup {
  std::string name;
  std::vector<std::string> folders;
  bool operator==(const FolderGroup&) const = default;
};

struct FolderList {
  std::vector<FolderGroup> groups;       // in the registry's enumeration order
  std::vector<std::string> rootFolders;  // after all groups
  bool operator==(const FolderList&) const = default;
};

// Holds the first place of a struct that is built by field names only: a
// value put there by position does not compile.
struct ByFieldNames {
  explicit ByFieldNames() = default;
  bool operator==(const ByFieldNames&) const = default;
};

// The configuration program's options, as its load read them and its save
// writes them (Settings). Built by field names
// (Options{.menuCaption = c, .moveByDefault = m}), never by position.
struct Options {
  [[no_unique_address]] ByFieldNames byFieldNames{};
  std::string menuCaption;  // "&Vantro" once loaded, never empty then
  bool moveByDefault = true;
  bool confirmDelete = true;
  bool confirmGroupDelete = true;
  bool validateFolders = true;
  bool operator==(const Options&) const = default;
};

// The options as stored: each one's value name under Settings, the name
// the options dialog gives it, and its field. Loading, saving and merging
// go through this one list.
struct StoredOption {
  const char* valueName;
  const char* label;
  std::string Options::*text = nullptr;  // the one text option
  bool Options::*flag = nullptr;         // or one of the flags
};
inline const StoredOption kStoredOptions[] = {
    {"MenuCaption", "Menu caption", &Options::menuCaption, nullptr},
    {"MoveByDefault", "Move by default", nullptr, &Options::moveByDefault},
    {"ConfirmDelete", "Confirm folder delete", nullptr, &Options::confirmDelete},
    {"ConfirmGroupDelete", "Confirm group delete", nullptr, &Options::confirmGroupDelete},
    {"ValidateFolders", "Validate folders", nullptr, &Options::validateFolders},
};

// The configuration program's normal window rectangle.
struct WindowBounds {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const WindowBounds&) const = default;
};

// A group name must be one registry key name: not empty, no "\".
bool IsValidGroupName(std::string_view name);

// Reads Folders: every group with its folders, then the root folders. An
// empty list when Folders is missing.
FolderList ReadFolderList();

// The configuration program's side: load at start, save on Apply or OK,
// the window position when the window closes.
class FolderListTree {
public:
  struct Loaded {
    Options options;
    FolderList folders;
    std::optional<WindowBounds> bounds;  // only when all four values are there
  };

  // Reads Settings into the options (a value that is missing or of the
  // wrong type keeps its value from start; the caption defaults to
  // "&Vantro") and the folder list. Remembers the folder list as read.
  Loaded LoadSettings(const Options& start = {});

  enum class SaveResult { Saved, InvalidGroupName, StoreFailed };
  // In one transaction: writes each option that differs from the options
  // as last loaded or saved (what this window did not change keeps what
  // another saved meanwhile; before any load, all of them), and replaces
  // Folders by the three-way merge (FolderListMerge.h) of the list as last
  // loaded or saved, tree (with renames: each renamed group's name then and
  // now) and the list stored now, with the renames other saves recorded
  // since. A group with an invalid name refuses the whole save and writes
  // nothing.
  SaveResult SaveSettings(const Options& options, const FolderList& tree,
                          const std::vector<std::pair<std::string, std::string>>& renames = {});

  // Where the last save overrode another writer's change to the same group,
  // folder or option, or brought back a deleted group: their names.
  const std::vector<std::string>& Conflicts() const { return conflicts_; }

  // Writes FormLeft, FormTop, FormWidth, FormHeight together.
  bool StoreWindowPosition(const WindowBounds& bounds);

  // The folder list as last loaded or saved (after a save: as stored, which
  // is what the window shows next).
  const FolderList& Baseline() const { return baseline_; }
  // The options as last loaded or saved (after a save: as stored, with
  // what other windows saved meanwhile).
  const std::optional<Options>& BaselineOptions() const { return baselineOptions_; }

private:
  FolderList baseline_;
  std::optional<Options> baselineOptions_;
  uint32_t generation_ = 0;  // the store's save count at that time
  std::vector<std::string> conflicts_;
};

// The shell extension's side and the About box.
struct MenuOptions {
  std::string caption = kDefaultMenuCaption;  // never empty
  bool moveByDefault = true;
};
MenuOptions ReadMenuOptions();

// Adds one folder value to a group's key (made when missing); the group
// "<ungrouped>" (exact case) is Folders itself.
bool AddFolderToGroup(std::string_view group, std::string_view path);

std::string ReadLastBrowsedFolder();  // empty when missing
bool WriteLastBrowsedFolder(std::string_view path);

struct MenuStatistics {
  uint32_t ourCount = 0;    // MenuOurCount
  int32_t remainsFree = 0;  // MenuRemainsFree, negative when the shell offered too few
};
MenuStatistics ReadMenuStatistics();
bool WriteMenuStatistics(const MenuStatistics& stats);

// VersionMajor 1, VersionMinor 2, VersionBuild 0, VersionBeta false and
// Location, directly under the tree's key.
bool WriteVersionValues(std::string_view location);

}  // namespace folderlist
