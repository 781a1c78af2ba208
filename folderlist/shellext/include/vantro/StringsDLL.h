#pragma once
// Every text the shell extension shows, in one place so that a translation
// touches nothing else. %s and %d are filled by FormatText.
#include <string>
#include <string_view>

namespace StringsDLL {

inline constexpr const char* sDefaultCaption = "&Vantro";
inline constexpr const char* sCopy = "(copy)";
inline constexpr const char* sMove = "(move)";
inline constexpr const char* sUngrouped = "<ungrouped>";
inline constexpr const char* sDesktop = "&Desktop";
inline constexpr const char* sNamesToClipboard = "Filename(s) to &Clipboard";
inline constexpr const char* sShortNamesToClipboard = "8.3 &Filename(s) to Clipboard";
inline constexpr const char* sBrowse = "&Browse for Folder...";
inline constexpr const char* sConfigure = "C&onfigure...";
inline constexpr const char* sHelpMovePrefix = "Moves selected files to ";
inline constexpr const char* sHelpCopyPrefix = "Copies selected files to ";
inline constexpr const char* sHelpBrowse = "Browses for folder, copies/moves files and adds folder to the group \"%s\"";
inline constexpr const char* sHelpConfigure = "Opens configuration window";
inline constexpr const char* sHelpDesktop = "Desktop";
inline constexpr const char* sHelpNames =
    "Copies name(s) of selected file(s) to clipboard as text (to append hold down the Ctrl key)";
inline constexpr const char* sHelpShortNames =
    "Copies DOS 8.3 style name(s) of selected file(s) to clipboard as text (to append hold down the Ctrl key)";
inline constexpr const char* sBrowseTitleCopy =
    "Select a folder to copy selected file(s) to. Folder will be added to the group \"%s\" too.";
inline constexpr const char* sBrowseTitleMove =
    "Select a folder to move selected file(s) to. Folder will be added to the group \"%s\" too.";
inline constexpr const char* sAddToGroup = "&Add folder to the group";
inline constexpr const char* sConfigureFailed =
    "Running configuration program failed with the following error message:\n%s";
inline constexpr const char* sDesktopQuestion =
    "You have requested to copy or move %d files onto Desktop. Are you sure?";
// Shift+Ctrl on a folder that is gone: said before anything is opened.
inline constexpr const char* sFolderMissing = "The folder \"%s\" does not exist.";
// Browse's folder that the list could not take: the store's reason follows.
inline constexpr const char* sAddToGroupFailed = "The folder \"%s\" could not be added to the group: ";
// Shift+Ctrl on a folder that cannot be looked at: the cause follows.
inline constexpr const char* sFolderUnreachable = "The folder \"%s\" cannot be opened: ";

// The text with its first %s or %d replaced by value (taken literally).
std::string FormatText(std::string_view text, std::string_view value);

}  // namespace StringsDLL
