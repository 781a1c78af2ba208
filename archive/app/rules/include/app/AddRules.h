#pragma once
// Adding to an archive: the add choices and how they map onto the archive
// component, the paths handed to the engine, the common folder that is cut
// off them, the names of new archives, the spanning list of the Add dialog
// and the filter and folder rules of the customised open dialog.
#include "app/DragDropRules.h"
#include "zip/ZipArchiver.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace arvok {

// The choices the Add dialog, the dropped-files dialog and the quick-add
// verb leave for PerformAdd.
struct AddChoices {
  int AddCompressionIndex = 0;  // 0 maximum, 1 normal, 2 fast, 3 super fast, 4 none
  int AddActionIndex = 0;       // 0 add, 1 freshen, 2 move, 3 update
  uint8_t AddSpanIndex = 0;     // 0 automatic, 1 with erase prompt, 2 no spanning
  bool AddIncludeFolders = false;
  bool AddSaveFolderInfo = false;
  bool AddUsePassword = false;
  bool AddSystemFiles = false;
};

inline const char* const kAddActions[] = {"Add (and Replace) Files", "Freshen Existing Files", "Move Files",
                                          "Update (and Add) Files"};
inline const char* const kAddCompressions[] = {"Maximum (slowest)", "Normal", "Fast", "Super Fast", "None"};
inline const char* const kAddSpans[] = {"Automatic", "Automatic + auto erase disk prompt", "No spanning"};

// The compression level of an index (9, 7, 5, 2, 0); any other index
// keeps current.
int CompLevelFor(int compressionIndex, int current);
// The add options of the choices, without AddEncrypt and AddDirNames
// (PerformAdd adds those).
zip::AddOpts AddOptionsFor(const AddChoices& c);

// The spanning list of the Add dialog for the archive's drive and file
// (the list of the dropped-files dialog, SpanList of DragDropRules.h).
SpanList SpanListFor(bool removableDrive, bool archiveExists);
// AddSpanIndex from the dialog's selection.
uint8_t SpanIndexFor(bool removableDrive, bool archiveExists, int selection);

// Step 1 of an add to an archive with no entries: a file that may be
// replaced is an empty one or a bare end record (22 bytes, end signature,
// no entries). Anything else stays.
bool IsDisposableEmptyArchive(const std::string& path);

// One trailing "/" off every path; an existing folder gets "/*.*".
void PreparePaths(std::vector<std::string>& paths, const std::function<bool(const std::string&)>& isFolder);

// Cuts the common folder off every path and returns it: the deepest folder
// holding every path's folder, compared by path components ("/" at worst).
// With keepFolderNames a path holding "*" counts with the folder above its
// own, so that the folder's name stays in the stored name. The result has
// no trailing "/" except the root "/".
std::string CommonFolder(std::vector<std::string>& paths, bool keepFolderNames);

// The New Archive name: ".zip" is appended unless the name ends in ".zip"
// (exact case).
std::string NewArchiveName(const std::string& chosen);

// The quick-add target beside base (a path less its extension): base.zip
// when free, else base[2].zip, base[3].zip, ... the first that is free.
std::string UniqueArchiveName(const std::string& base, const std::function<bool(const std::string&)>& exists);
std::string QuickAddArchiveName(const std::string& path, const std::function<bool(const std::string&)>& exists);

// ---- The customised open dialog ----
// A filter "text|pattern;pattern|text|pattern" as the file dialog's name
// filters: "Text files (*.txt)". "*.*" means every name ("*"), as the
// system the filters come from meant it; a text that already ends in a
// parenthesised pattern list gets the converted list in its place.
std::vector<std::string> DialogNameFilters(const std::string& filter);
// InitialDir loses one trailing "/" unless it is the root.
std::string TrimInitialDir(const std::string& dir);

// ---- The password dialog ----
inline constexpr const char* kPasswordMismatch = "Your password and confirmation do not match, please re-enter.";
inline constexpr int kPasswordMaxLength = 80;

}  // namespace arvok
