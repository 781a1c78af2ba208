/*
 * Derives UI state from plain input structs: which commands and menu items are enabled, window and
 * header captions, status panel texts, list column layouts and side-page navigation. It also owns
 * one temporary folder per process, kept in a mutex-guarded global. TempFolder creates that folder
 * lazily and reuses it while it still exists. CleanTempFiles deletes the listed paths that lie
 * inside it, then deletes the folder and forgets its name, so the next TempFolder call makes a
 * fresh one. ParseFilter splits a bar-separated list of alternating captions and mask lists into
 * items.
 */
#include "app/MainRules.h"

#include "app/Desktop.h"
#include "app/NumberText.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/PathNames.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace arvok {

namespace {
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}
}  // namespace

CommandStates UpdateCommands(const CommandInputs& in) {
  CommandStates s;
  s.archiveOpen = !in.zipFilename.empty();
  s.openSelected = in.selectedCount > 0;
  s.fileSelected = in.selectedCount > 0 && in.firstSelectedIsFile;
  s.hasEntries = in.entryCount > 0;
  s.checkoutMenu = s.hasEntries && in.setupIndex == -1;
  s.installMenu = s.hasEntries && in.setupIndex != -1;
  s.checkoutButton = s.hasEntries;
  // The extension is upper-cased so that "Setup.Exe" yields ".EXE"; the comparisons expect the
  // leading dot to be part of it.
  const std::string ext = UpperAscii(plat::ExtensionOf(in.zipFilename));
  s.convertToZip = s.hasEntries && ext == ".EXE";
  s.createSfx = s.hasEntries && ext == ".ZIP";
  s.backButton = in.treeNodeSelected && in.treeNodeHasParent;
  s.backMenu = s.backButton && !in.backIsSeparator;
  s.checkoutFaceInstall = s.installMenu;
  return s;
}

std::string CaptionText(const std::string& zipFilename, const std::string& initialCaption) {
  if (zipFilename.empty()) return initialCaption;
  // CapitalizeName lowers everything and then raises the first letter, so "/x/MY.ZIP" with initial
  // caption "Viewer" gives "My.zip - Viewer".
  return CapitalizeName(FileNamePart(zipFilename)) + " - " + initialCaption;
}

std::string HeaderPath(const std::string& zipFilename, bool classicStyle, const std::vector<std::string>& nodeTexts) {
  // For "/a/DATA.ZIP" with node texts {"docs","img"}, the explorer style gives "Data/docs/img" and
  // the classic style gives just "Data".
  std::string h = CapitalizeName(RemoveExtension(FileNamePart(zipFilename)));
  if (!classicStyle)
    for (const auto& t : nodeTexts) h += "/" + t;
  return h;
}

std::string HeaderText(const std::string& caption, bool filterActive, const std::string& headerPath,
                       const std::string& initialCaption) {
  // The caption equals the initial caption only when no archive name is set (see CaptionText), so
  // the version header is shown then.
  if (caption == initialCaption) return kVersionHeader;
  return filterActive ? "Search Results" : headerPath;
}

std::string BackHint(const std::string& headerPath) {
  // "Data/docs/img" gives "Back to Data/docs"; a path with no slash gives "Back to " with nothing
  // after it.
  size_t cut = headerPath.rfind('/');
  return "Back to " + (cut == std::string::npos ? std::string() : headerPath.substr(0, cut));
}

StatusTexts StatusPanels(const StatusInputs& in) {
  StatusTexts t;
  const bool sel = in.selectedCount > 0;
  const uint64_t S = sel ? in.selectedSize : in.totalSize;
  const uint64_t P = sel ? in.selectedPacked : in.totalPacked;
  t.panel1 =
      sel ? std::to_string(in.selectedCount) + " object(s) selected" : std::to_string(in.itemCount) + " object(s)";
  // A selected folder with zero size leaves the size and packed panels empty.
  if (sel && in.firstSelectedIsFolder && S == 0) return t;
  t.panel2 = "Size: " + SizeText(int64_t(S), true);
  t.panel3 = "Packed: " + SizeText(int64_t(P), true);
  return t;
}

ListLayout LayoutFor(bool classicStyle, bool filterActive) {
  if (filterActive) return LayoutSearch;
  return classicStyle ? LayoutClassic : LayoutExplorer;
}

// Each list is a permutation of the six column indices; the search layout swaps the second and
// third, and the classic layout moves the third to the end.
std::vector<int> ColumnOrder(ListLayout layout) {
  switch (layout) {
    case LayoutSearch: return {0, 2, 1, 3, 4, 5};
    case LayoutClassic: return {0, 1, 3, 4, 5, 2};
    default: return {0, 1, 2, 3, 4, 5};
  }
}

std::string TypeColumnCaption(ListLayout layout) {
  switch (layout) {
    case LayoutSearch: return "In Folder";
    case LayoutClassic: return "Path";
    default: return "File Type";
  }
}

int ColumnCaptionToCode(const std::string& c) {
  if (c == "Name") return 1;
  if (c == "Size") return 2;
  if (c == "Modified") return 3;
  if (c == "Ratio") return 4;
  if (c == "Packed") return 5;
  // Both captions of the path-like column map to the same code.
  if (c == "Path" || c == "In Folder") return 6;
  if (c == "File Type") return 7;
  return 0;
}

int ArrangeTagToCode(int tag, bool classicStyle) {
  // Tags 0..4 map to codes 1..5 (Name through Packed); tag 5 is the last arrange item, whose
  // caption and code follow the style.
  if (tag >= 0 && tag <= 4) return tag + 1;
  if (tag == 5) return classicStyle ? 6 : 7;
  return 0;
}

std::string ArrangeLastCaption(bool classicStyle) { return classicStyle ? "by Path" : "by Type"; }

int NotebookIndexOf(SidePage page) {
  switch (page) {
    case SideArchiveFolders: return 1;
    case SideFileBrowser: return 0;
    default: return 2;
  }
}

SidePage SidePageOfNotebook(int index) {
  return index == 1 ? SideArchiveFolders : (index == 0 ? SideFileBrowser : SideHistory);
}

SidePage NextSidePage(SidePage current) {
  switch (current) {
    case SideArchiveFolders: return SideFileBrowser;
    case SideFileBrowser: return SideHistory;
    default: return SideArchiveFolders;
  }
}

std::string HistoryMenuCaption(int index, const std::string& path) {
  std::string prefix = "&";
  // Indices 0..9 use a digit after the "&" and 10 onwards use letters, so index 12 gives "&C
  // path".
  prefix += index < 10 ? char('0' + index) : char('A' + (index - 10));
  return prefix + "  " + path;
}

// A separator precedes entries 5, 10, 15 and so on, grouping the menu in fives.
bool HistoryMenuSeparatorBefore(int index) { return index > 0 && index % 5 == 0; }

DirTreeMenuStates DirTreeMenuPopup(SidePage shownPage, bool archiveOpen, bool historyRowSelected, int entryCount,
                                   int32_t setupIndex) {
  DirTreeMenuStates s;
  // The archive-folders page depends on an open archive; the other pages depend on a selected
  // history row.
  const bool on = shownPage == SideArchiveFolders ? archiveOpen : historyRowSelected;
  s.move = s.copy = s.rename = s.shortcut = on;
  // Checkout and install are never offered on the history page, and only one of the two is on at a
  // time.
  const bool deep = on && entryCount > 0 && shownPage != SideHistory;
  s.checkout = deep && setupIndex == -1;
  s.install = deep && setupIndex != -1;
  return s;
}

namespace {
std::mutex g_tempMutex;
std::string g_tempFolder;
}  // namespace

std::string TempFolder() {
  std::lock_guard lock(g_tempMutex);
  // The cached name is reused only while it still names a folder; otherwise a new folder is
  // created.
  if (!g_tempFolder.empty() && plat::io::KindOf(g_tempFolder, false) == plat::io::PathKind::Folder) return g_tempFolder;
  std::string tmpl = TempPath() + "/arvok-XXXXXX";
  // mkdtemp replaces the XXXXXX in place; on failure the cache is cleared and an empty string
  // returned.
  if (!mkdtemp(tmpl.data())) return g_tempFolder = {};
  return g_tempFolder = tmpl;  // mkdtemp makes it 0700
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  // Relative paths are rejected because they cannot be compared with the folder prefix.
  if (folder.empty() || path.empty() || path[0] != '/') return false;
  const std::string norm = std::filesystem::path(path).lexically_normal().string();
  // The normalized path must extend past the folder with a '/' right after it, so "/t/a-ab/x" is
  // inside "/t/a-ab" but "/t/a-abc/x" is not.
  if (norm.size() <= folder.size() + 1 || norm.compare(0, folder.size(), folder) != 0 || norm[folder.size()] != '/')
    return false;
  // No link on the way between the folder and the item itself.
  std::string at = folder;
  // Every prefix ending at a slash below the folder is checked, which covers the parent folders
  // but not the item itself.
  size_t pos = folder.size() + 1;
  for (;;) {
    size_t slash = norm.find('/', pos);
    if (slash == std::string::npos) break;
    at = norm.substr(0, slash);
    if (plat::io::KindOf(at, false) != plat::io::PathKind::Folder) return false;
    pos = slash + 1;
  }
  return true;
}

void CleanTempFiles(std::vector<std::string>& tempPaths) {
  std::string folder;
  {
    std::lock_guard lock(g_tempMutex);
    // The name is copied under the lock and the deletions run unlocked.
    folder = g_tempFolder;
  }
  for (const auto& p : tempPaths) {
    if (!folder.empty() && IsInsideFolder(p, folder) && plat::io::Exists(p, false)) RecycleFile(p, false);
  }
  // The list is emptied even for paths that were skipped or failed.
  tempPaths.clear();
  if (!folder.empty()) {
    RecycleFile(folder, false);
    std::lock_guard lock(g_tempMutex);
    // The cache is cleared only if no other call has replaced the name in the meantime.
    if (g_tempFolder == folder) g_tempFolder.clear();
  }
}

}  // namespace arvok

namespace arvok {
std::vector<FilterItem> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t pos = 0;
  // The "<=" keeps a trailing empty part; with "A|*.a|B", B has no mask part and is dropped by the
  // pair loop below.
  while (pos <= filter.size()) {
    size_t bar = filter.find('|', pos);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(pos, bar - pos));
    pos = bar + 1;
  }
  std::vector<FilterItem> items;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FilterItem it{parts[i], {}};
    size_t p = 0;
    const std::string& m = parts[i + 1];
    while (p <= m.size()) {
      size_t semi = m.find(';', p);
      if (semi == std::string::npos) semi = m.size();
      std::string one = m.substr(p, semi - p);
      // "*.*" becomes "*", and empty masks such as those from ";;" are skipped.
      if (one == "*.*") one = "*";
      if (!one.empty()) it.masks.push_back(one);
      p = semi + 1;
    }
    items.push_back(it);
  }
  return items;
}
}  // namespace arvok
