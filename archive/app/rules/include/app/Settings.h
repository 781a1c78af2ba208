#pragma once
// The archive manager's settings in the registry (current user):
//   Software\Kestro\Arvok\Settings   the main window's values, viewer and
//                                    scanner settings, our form storage
//   Software\Kestro\Arvok\Settings\Recent   recently opened archives
//   Software\Kestro\Arvok\History\<box>     history boxes
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace arvok {

inline constexpr const char* kArvokKey = "Software\\Kestro\\Arvok";
inline constexpr const char* kSettingsKey = "Software\\Kestro\\Arvok\\Settings";
inline constexpr const char* kRecentKey = "Software\\Kestro\\Arvok\\Settings\\Recent";
inline constexpr const char* kHistoryKey = "Software\\Kestro\\Arvok\\History";
inline constexpr const char* kFavoritesKey = "Software\\Kestro\\Arvok\\Favorites";
inline constexpr const char* kBackupKey = "Software\\Kestro\\Arvok\\Backup";

// The side pane's notebook pages, as ExplorerContent stores them.
enum NotebookPage { PageFileBrowser = 0, PageArchiveFolders = 1, PageHistory = 2 };

// The main window's stored values with their never-stored defaults.
struct MainSettings {
  bool ToolBar = true;
  bool ToolCaptions = false;
  int32_t ToolHeight = 31;
  bool StatusBar = true;
  bool ExplorerBar = true;
  bool ClassicStyle = false;
  bool FileHeader = true;
  int32_t ExplorerBarWidth = 217;
  int32_t ExplorerContent = PageFileBrowser;
  bool UseCustomViewer = false;
  bool ReuseWindows = true;
};

// Reads in the stored order; the first missing or mistyped value ends the
// reading, it and the later ones keep what s held. false when the key does
// not open.
bool LoadSettings(MainSettings& s);
// Writes the eleven values (creating the key). false when the store failed.
bool SaveSettings(const MainSettings& s);

std::string ReadCustomViewer();
bool WriteCustomViewer(const std::string& viewer);

struct VirusSettings {
  std::string command, params;
  bool runMinimised = false;
};
// runMinimised keeps the caller's value when "VirusMin" is missing or mistyped.
void ReadVirusSettings(VirusSettings& v);
bool WriteVirusSettings(const VirusSettings& v);

// History box storage: items are "Item_0", "Item_1", ... of regKey\regSubKey.
std::vector<std::string> LoadHistoryItems(const std::string& regKey, const std::string& regSubKey);
bool SaveHistoryItems(const std::string& regKey, const std::string& regSubKey, const std::vector<std::string>& items);
// A confirmed text goes to the top unless an item equals it (case ignored).
void InsertHistoryText(std::vector<std::string>& items, const std::string& text);

// Recently opened archives, newest first, at most kRecentCapacity.
inline constexpr int kRecentCapacity = 15;
std::vector<std::string> LoadRecent();
bool SaveRecent(const std::vector<std::string>& list);
// Adds a path not yet listed (case ignored) at the top; a listed one keeps
// its place; the oldest drops off beyond the capacity. true when changed.
bool AddRecentPath(std::vector<std::string>& list, const std::string& path);
bool RemoveRecentPath(std::vector<std::string>& list, const std::string& path);

// Our form storage under the settings key.
struct FormStorage {
  std::optional<std::vector<uint8_t>> geometry;  // "Window.Geometry"
  std::optional<int32_t> viewStyle;              // "FileDisplay.ViewStyle"
  std::optional<int32_t> extendedStyles;         // "FileDisplay.ExtendedStyles"
  std::optional<std::string> font;               // "FileDisplay.Font"
  std::optional<std::vector<uint8_t>> columns;   // "FileDisplay.Columns"
  std::optional<int32_t> coolBarBands;           // "CoolBar.Bands" (bit n: band n hidden)
};
FormStorage LoadFormStorage();
// Without window place when keepPlace is false (a window started with "-r").
bool SaveFormStorage(const FormStorage& f, bool keepPlace);

}  // namespace arvok
