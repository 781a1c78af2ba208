#pragma once
// Drag and drop rules: the drag source's file list and its release rule,
// the drop handler's name tests, the drop dialog's spanning list, and the
// paths and extractions of a drag out of the archive list.
#include "zip/ZipArchiver.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace arvok {

enum TDropEffect { deCopy = 0, deMove = 1 };
enum TDragResult { drNone = 0, drCancelled = 1, drDropped = 2 };

// The drag loop's answers.
inline constexpr long kDragContinue = 0;      // S_OK
inline constexpr long kDragDrop = 0x40100;    // DRAGDROP_S_DROP
inline constexpr long kDragCancel = 0x40101;  // DRAGDROP_S_CANCEL
// Effects as the drag loop reports them: none 0, copy 1, move 2.
inline int EffectOf(TDropEffect e) { return int(e) + 1; }

// What the source answers while the drag runs: Escape cancels; a held left
// button goes on; a release over a target whose last effect is the
// source's fires onDropping (when set), then drops when files remain.
long QueryContinueDrag(bool escapePressed, bool leftButtonHeld, int lastEffect, TDropEffect dropEffect,
                       const std::function<void()>& onDropping, const std::function<bool()>& filesEmpty);

// The source's list: sorted and free of duplicates, both ignoring case.
// false when an equal name is already listed.
bool AddSortedFile(std::vector<std::string>& files, const std::string& name);

// The extension of a dropped name (from its last "." after the last "/"),
// lower case, with the dot; "" when none.
std::string DropExtension(const std::string& name);
// The dialog's row caption: the name part, or the whole name when it has
// none (a mount root such as "/").
std::string DropCaption(const std::string& name);
// The folder of a name, up to and including its last "/".
std::string DropFolder(const std::string& name);
std::string DropInfoText(size_t count);

// The spanning list for a target archive.
struct SpanList {
  std::vector<std::string> items;
  bool enabled = true;
  bool offered() const { return items.size() == 3; }
};
SpanList SpanListFor(const std::string& zipFilename);
// AddSpanIndex at OK: the list's index when spanning is offered, else 2.
int SpanIndexAtOk(const std::string& zipFilename, int listIndex);

// The add choices the drop dialog makes, for the add that runs with them.
struct DropAddChoices {
  int AddActionIndex = 0, AddCompressionIndex = 0, AddSpanIndex = 2;
  bool AddIncludeFolders = true, AddSaveFolderInfo = false, AddUsePassword = false, AddSystemFiles = false;
};

inline constexpr const char* kNoArchiveQuestion =
    "There is no archive currently open. Would you like to create a new archive now?";

// ---- Dragging entries out ----
struct DragRow {
  std::string name;  // a file row: the entry name; a folder row: its own name
  bool isFolder = false;
  int32_t entry = -1;  // a file row: its place in the entries
};
// The paths the target is handed: a folder row gives the folder below
// tempFolder under every spelling its entries store; a file row its name
// part directly in tempFolder.
std::vector<std::string> DragOutPaths(const std::vector<DragRow>& rows, const std::string& tempFolder,
                                      const std::string& currentFolder, const std::vector<std::string>& entryNames);
// The extractions: the entries below folder rows (with folder names) and
// the file rows' entries (without), each picked exactly and run only when
// not empty.
struct DragExtraction {
  zip::PickedEntries folderEntries, fileEntries;
};
DragExtraction DragOutEntries(const std::vector<DragRow>& rows, const std::string& currentFolder,
                              const std::vector<zip::ZipDirEntry>& entries);
// A press and a move farther than one pixel in either direction start a drag.
bool DragDistanceReached(int downX, int downY, int x, int y);

}  // namespace arvok
