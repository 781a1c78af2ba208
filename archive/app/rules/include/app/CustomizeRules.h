#pragma once
// The Customize dialog's rules: what it shows for the window's state, what
// confirming it changes, and the program test of its OK button.
#include "app/Association.h"
#include "app/Settings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace arvok {

// The archive list's extended styles, as stored ("FileDisplay.ExtendedStyles").
inline constexpr int32_t LVS_EX_TRACKSELECT = 0x8;
inline constexpr int32_t LVS_EX_HEADERDRAGDROP = 0x10;
inline constexpr int32_t LVS_EX_FULLROWSELECT = 0x20;
inline constexpr int32_t LVS_EX_ONECLICKACTIVATE = 0x40;
inline constexpr int32_t LVS_EX_UNDERLINEHOT = 0x800;
// What a list that was never customised shows: movable columns only (the
// name alone is highlighted).
inline constexpr int32_t kDefaultExtendedStyles = LVS_EX_HEADERDRAGDROP;

// The dialog's pages.
enum CustomizePage { PageDisplay = 0, PageSystem = 1, PageApplications = 2 };

// What the window holds that the dialog edits.
struct CustomizeState {
  int32_t extendedStyles = kDefaultExtendedStyles;
  bool reuseWindows = true;
  bool classicStyle = false;
  bool showHeader = true;
  std::string font;  // the list's font, as Qt writes it
  bool useCustomViewer = false;
  std::string viewer;
  VirusSettings virus;
  bool associated = false;
  bool contextMenus = false;
};

// The dialog's controls.
struct CustomizeChoices {
  int selectFiles = 1;  // rgSelectFiles: 0 file name only, 1 full row
  int clickItems = 1;   // rgClickItems: 0 single-click, 1 double-click
  bool allowHeaderDrag = true;
  bool showHeader = true;
  std::string font;
  int archiveStyle = 1;  // rgArchiveStyle: 0 classic, 1 explorer
  bool associate = false;
  bool contextMenus = false;
  int openArchives = 0;  // rgOpenArchives: 0 same window, 1 own window
  bool externalViewer = false;
  std::string viewer;
  std::string scanProgram, scanParams;
  bool scanMin = false;
  CustomizePage firstPage = PageDisplay;
};

CustomizeChoices FillCustomize(const CustomizeState& s, bool fromVirusScan);

enum class AssocChange { None, Associate, Restore };
enum class MenuChange { None, Register, Unregister };

// What confirming the dialog does to the window.
struct CustomizeApply {
  bool reuseWindows = true;
  std::optional<bool> setClassicStyle;  // only when it changes
  AssocChange association = AssocChange::None;
  MenuChange contextMenus = MenuChange::None;
  int32_t extendedStyles = 0;
  std::string font;
  bool showHeader = true;
  bool useCustomViewer = false;
  std::string viewer;
  VirusSettings virus;
};
CustomizeApply ApplyCustomize(const CustomizeChoices& c, const CustomizeState& s);

// Makes the association changes through ops; false with the reason of the
// first one refused.
bool RunAssociationChanges(const CustomizeApply& a, AssociationOps& ops, std::string* error);

// The program test of OK: an empty text passes; else the text must name an
// executable file as a whole, or its first word must be found as a program.
bool ProgramTextFound(const std::string& text);

struct CustomizeOkCheck {
  bool ok = true;
  std::string message;  // the warning to show
  enum Focus { None, Viewer, Scanner } focus = None;
};
CustomizeOkCheck CheckCustomizePrograms(const std::string& viewer, const std::string& scanner);

inline constexpr const char* kViewerNotFound = "Unable to find the specified file viewer!";
inline constexpr const char* kScannerNotFound = "Unable to find the specified virus scanner!";

}  // namespace arvok
