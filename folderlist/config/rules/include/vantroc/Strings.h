/*
 * Holds every text the configuration program shows as constant C strings, so dialogs and error
 * paths take their wording from one namespace. Patterns with "%s" are filled by Fmt, which
 * replaces only the first "%s". VersionLine and MenuStatLine instead carry printf fields and go
 * through snprintf, so their fields must match the arguments passed there.
 */
#pragma once
// Every text the configuration program shows, in one place.
#include <string>

namespace vantroc::Strings {

inline constexpr const char* AppTitle = "Configure Vantro";
// Base name for UniqueGroupName, which appends " (2)", " (3)" and so on until no group of that
// name exists.
inline constexpr const char* NewGroup = "New Group";
// Stands in the add-folder title when no group is selected.
inline constexpr const char* Ungrouped = "ungrouped";
// The caption that OptionsRules::butDefaultClick restores.
inline constexpr const char* DefaultMenuCaption = "&Vantro";
inline constexpr const char* Homepage = "https://drevik.example.org/vantro/";

// Message dialog captions by kind.
inline constexpr const char* Warning = "Warning";
inline constexpr const char* Error = "Error";
inline constexpr const char* Information = "Information";
inline constexpr const char* Confirm = "Confirm";

// Shown by TreeEdited when a trimmed name fails IsAcceptableGroupName or matches another group;
// GroupNameBlank is used instead when the trimmed name is empty.
inline constexpr const char* GroupNameInvalid = "The group named \"%s\" already exists or has invalid name.";
inline constexpr const char* GroupNameBlank = "A group needs a name: the name typed is blank.";
// Chosen over DeleteGroup when the group still has folders; neither is asked when
// confirmGroupDelete is off.
inline constexpr const char* DeleteGroupWithFolders =
    "Are you sure you want to delete the group \"%s\" with all it's folders from the list?";
inline constexpr const char* DeleteGroup = "Are you sure you want to delete the group \"%s\" from the list?";
inline constexpr const char* DeleteFolder = "Are you sure you want to delete the folder \"%s\" from the list?";
inline constexpr const char* AddFolderTitle = "Select a directory you want to add to the group \"%s\":";
inline constexpr const char* ConnectFailed =
    "Failed to connect to %s with your default web browser.\n\nPlease try to enter the URL manually.";
inline constexpr const char* HelpFailed = "The help file \"%s\" could not be opened.";
inline constexpr const char* HelpNoViewer =
    "No program to show the help file \"%s\" was found.\n\nOpen it in a web browser of your choice.";
inline constexpr const char* SaveFailed = "The settings could not be saved.";
// The "%s" receives the conflicting names from TellConflicts, each quoted and separated by commas.
inline constexpr const char* SaveMerged =
    "The folder list was changed elsewhere while this window was open, and the changes are kept. Where both "
    "changed the same group, folder or option, the changes saved now were kept: %s.\n\nThe list now shows what is "
    "stored.";
// TellIfReadOnly picks this text when the store file exists and StoreNotMade when it does not;
// "%s" is the store's own reason.
inline constexpr const char* StoreReadOnly =
    "The folder list is shown, but changes to it cannot be saved: %s.\n\nTo keep changes, make the file writable "
    "and start Configure Vantro again.";
inline constexpr const char* StoreNotMade =
    "The folder list is empty, and changes to it cannot be saved: %s.\n\nTo keep changes, make the folder "
    "writable and start Configure Vantro again.";
inline constexpr const char* StoreUnusable =
    "The folder list cannot be read: %s.\n\nNothing was changed. Configure Vantro ends; move the file away to "
    "start with an empty list.";

inline constexpr const char* TreeHint = "Right-click for popup-menu, drag folders to move or reorder them...";
inline constexpr const char* FormHint = "Press F1 for help...";

// Options.
inline constexpr const char* CaptionInvalid =
    "The menu caption cannot hold control characters (such as a tab or a line break).";

// About.
inline constexpr const char* VersionLine = "%s %d.%d.%d %s";
// Takes two int arguments in this order (names used, names free), so the two %d fields must stay.
inline constexpr const char* MenuStatLine = "Menu items used: %d, remains free: %d";

// Export.
inline constexpr const char* ExportTitle = "Export settings to file";
inline constexpr const char* ExportFilter = "Registry files (*.reg)";
// Yes saves before exporting, No exports the stored settings as they are, and Cancel drops the
// export.
inline constexpr const char* ExportApplyFirst =
    "You have changes that are not applied yet. The file holds the stored settings.\n\nApply the changes before "
    "the export?";
inline constexpr const char* RegistryAccessFailed = "Registry access failed.";
// The "%s" gets the refused name with its control characters escaped by the exporter.
inline constexpr const char* ExportNameRefused =
    "The registry name \"%s\" holds a character that a registry file cannot carry; nothing was exported.";
inline constexpr const char* ExportSaved =
    "Your settings are saved to file. It is a plain text file that lists every group, folder and option; keep it "
    "to look them up or to enter them again later.";
// The system's error text may follow this line after a blank line.
inline constexpr const char* ExportSaveFailed = "Error saving file \"%s\".";

}  // namespace vantroc::Strings

namespace vantroc {
// Fills the first "%s" of a message.
std::string Fmt(const char* pattern, const std::string& s);
}  // namespace vantroc
