/*
 * Provides the small rules behind dragging rows out of the archive list and dropping files onto
 * it. QueryContinueDrag decides a drag step from the keyboard and mouse state. DropExtension,
 * DropCaption and DropFolder take a dropped name apart, and SpanListFor with SpanIndexAtOk sets
 * which disk-spanning choices the drop dialog offers. DragOutPaths and DragOutEntries turn the
 * dragged rows into the temp paths handed to the drop target and into the archive entries to
 * extract there. None of the functions keep state between calls, apart from what the volume and
 * file queries read.
 */
#include "app/DragDropRules.h"

#include "app/Listing.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <cstdlib>

namespace arvok {

long QueryContinueDrag(bool escapePressed, bool leftButtonHeld, int lastEffect, TDropEffect dropEffect,
                       const std::function<void()>& onDropping, const std::function<bool()>& filesEmpty) {
  // Escape wins over everything else, then a held button keeps the drag going; only a released
  // button reaches the drop itself.
  if (escapePressed) return kDragCancel;
  if (leftButtonHeld) return kDragContinue;
  // The drop callback runs only when the last reported effect equals the drop effect. It runs
  // before the emptiness test so that it can still fill the file list.
  if (lastEffect == EffectOf(dropEffect) && onDropping) onDropping();
  // With no emptiness test given, the drop always goes ahead.
  return (filesEmpty && filesEmpty()) ? kDragCancel : kDragDrop;
}

bool AddSortedFile(std::vector<std::string>& files, const std::string& name) {
  // The list stays ordered by an ASCII case-blind comparison, so a binary search finds the place
  // to insert.
  auto less = [](const std::string& a, const std::string& b) { return CompareTextNoCase(a, b) < 0; };
  auto it = std::lower_bound(files.begin(), files.end(), name, less);
  // A name differing only in case counts as already present: adding "A.TXT" to a list holding
  // "a.txt" returns false and changes nothing.
  if (it != files.end() && CompareTextNoCase(*it, name) == 0) return false;
  files.insert(it, name);
  return true;
}

std::string DropExtension(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // Only '/' separates folders here. "docs.v2/readme" yields nothing because its last dot comes
  // before the last slash, while "dir/x.ZIP" yields ".zip".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return LowerAscii(name.substr(dot));
}

std::string DropCaption(const std::string& name) {
  const std::string part = FileNamePart(name);
  return part.empty() ? name : part;
}

std::string DropFolder(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  // The trailing slash is kept: "a/b/c.zip" gives "a/b/", and a bare name gives an empty string.
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string DropInfoText(size_t count) { return "Adding " + std::to_string(count) + " objects from folder: "; }

namespace {
bool OnRemovable(const std::string& path) {
  if (path.empty()) return false;
  const std::string root = plat::Volumes().DriveRootOf(path);
  return !root.empty() && plat::Volumes().GetDriveType(root) == plat::DriveType::Removable;
}
}  // namespace

SpanList SpanListFor(const std::string& zipFilename) {
  SpanList s;
  const bool removable = OnRemovable(zipFilename);
  const bool exists = plat::io::Exists(zipFilename, false);
  // Spanning is only offered for a new archive on a removable drive. Every other case gets a
  // single, disabled line that gives the reason.
  if (removable && !exists) {
    s.items = {"Automatic", "Automatic + auto erase disk prompt", "No spanning"};
    s.enabled = true;
  } else {
    s.items = {removable ? "File already exists" : "Removable media only"};
    s.enabled = false;
  }
  return s;
}

int SpanIndexAtOk(const std::string& zipFilename, int listIndex) {
  // Index 2 is the place of "No spanning" in the offered list. It is used whenever the list is not
  // offered, and an offered choice is clamped into 0..2.
  return SpanListFor(zipFilename).offered() ? std::clamp(listIndex, 0, 2) : 2;
}

std::vector<std::string> DragOutPaths(const std::vector<DragRow>& rows, const std::string& tempFolder,
                                      const std::string& currentFolder, const std::vector<std::string>& entryNames) {
  std::vector<std::string> out;
  for (const DragRow& r : rows) {
    if (!r.isFolder) {
      // A file row is handed over flat, as its bare name inside the temp folder.
      out.push_back(tempFolder + "/" + FileNamePart(r.name));
      continue;
    }
    // The folder's full path in the archive, lower-cased, is matched against each normalized entry
    // name followed by '/'.
    const std::string prefix = LowerAscii(currentFolder + r.name);
    std::vector<std::string> spellings;
    for (const std::string& e : entryNames) {
      const std::string n = NormalizeEntryName(e);
      if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0 && n[prefix.size()] == '/') {
        // The stored spelling of that prefix is kept with backslashes turned to '/'. Entries that
        // write the folder differently therefore each give their own temp path.
        std::string stored = e.substr(0, prefix.size());
        std::replace(stored.begin(), stored.end(), '\\', '/');
        if (std::find(spellings.begin(), spellings.end(), stored) == spellings.end()) spellings.push_back(stored);
      }
    }
    // When no entry lies below the folder, its path as listed is still handed over.
    if (spellings.empty()) spellings.push_back(currentFolder + r.name);
    for (const auto& s : spellings) out.push_back(tempFolder + "/" + s);
  }
  return out;
}

DragExtraction DragOutEntries(const std::vector<DragRow>& rows, const std::string& currentFolder,
                              const std::vector<zip::ZipDirEntry>& entries) {
  DragExtraction x;
  std::vector<std::string> folders;
  for (const DragRow& r : rows) {
    if (r.isFolder) folders.push_back(r.name);
    else if (r.entry >= 0 && size_t(r.entry) < entries.size())
      x.fileEntries.push_back({uint32_t(r.entry), entries[size_t(r.entry)].FileName.str()});
  }
  x.folderEntries = EntriesBelowFolderRows(folders, currentFolder, entries);
  return x;
}

bool DragDistanceReached(int downX, int downY, int x, int y) {
  // A move below 2 pixels on both axes is not yet a drag; a move of 2 on either axis is.
  return !(std::abs(downX - x) < 2 && std::abs(downY - y) < 2);
}

}  // namespace arvok
