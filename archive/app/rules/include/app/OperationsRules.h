#pragma once
// Decisions of the commands that act on the open archive's entries
// (extract, view, open, test, delete) and on the archive file (move, copy,
// rename, delete, shortcut, properties), apart from their windows.
#include "app/Listing.h"
#include "zip/ZipArchiver.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace arvok {

// ---- Extract ----
// The folder text the Extract dialog opens with. lastFolder is emptied
// when lastArchive is not zipFilename; the folder beside the archive is
// proposed while lastFolder is empty and the file name has at least five
// characters; else the first history item, else tempPath.
std::string ExtractFolderProposal(const std::string& zipFilename, const std::string& lastArchive,
                                  std::string& lastFolder, const std::vector<std::string>& history,
                                  const std::string& tempPath);

// What the Extract dialog was left with.
struct ExtractChoice {
  std::string folder;
  bool allFiles = true;
  bool overwrite = true;
  bool dirNames = true;
};
zip::ExtrOpts ExtractOptionsOf(const ExtractChoice& c);

// What one operation of the component said: the engine's complaints
// (messages with an error code), its notes, the component's own refusals
// (already shown in its box unless it runs unattended), whether it was
// cancelled and whether it read the archive's directory again. Whoever
// listened before still hears every message, report and directory update.
// Detaches when it goes.
class EngineMessageLog {
public:
  explicit EngineMessageLog(zip::TZipArchiver& z);
  ~EngineMessageLog();
  EngineMessageLog(const EngineMessageLog&) = delete;
  EngineMessageLog& operator=(const EngineMessageLog&) = delete;
  const std::vector<std::string>& Errors() const { return errors_; }
  // The engine's notes (no errors): names stored as their bytes.
  const std::vector<std::string>& Notes() const { return notes_; }
  const std::vector<std::string>& Refusals() const { return refusals_; }
  // The engine said it was cancelled, or a cancel was asked for meanwhile.
  bool Cancelled() const { return cancelled_; }
  // The component read the directory again (after an add or delete that did something).
  bool Listed() const { return listed_; }
  // The first few lines, one per message ("" when there were none).
  std::string Text(size_t maxLines = 12) const { return Lines(errors_, maxLines); }
  std::string NotesText(size_t maxLines = 12) const { return Lines(notes_, maxLines); }
  static std::string Lines(const std::vector<std::string>& messages, size_t maxLines);

private:
  void Heard(zip::TZipArchiver& sender, int code, const std::string& text);
  zip::TZipArchiver& z_;
  zip::TMessageEvent previous_;
  zip::TProgressEvent previousProgress_;
  zip::TNotifyEvent previousDirUpdate_;
  std::vector<std::string> errors_, notes_, refusals_;
  bool cancelled_ = false, listed_ = false;
};

// What a file on disk is, enough to tell that another program replaced or
// changed it: device, inode, size and modification time (exists false when
// nothing is there).
struct ArchiveStamp {
  bool exists = false;
  uint64_t device = 0, inode = 0;
  int64_t size = 0, mtimeNs = 0;
  bool operator==(const ArchiveStamp&) const = default;
};
ArchiveStamp StampOf(const std::string& path);

// Extracting one row into the temporary folder.
struct TempExtractPlan {
  zip::PickedEntries entries;  // the row's entry, or those below a folder row
  bool dirNames = false;       // folder rows keep their folders
  std::string path;            // what the caller opens
  std::string item;            // what the cleaning removes
};
// folder: the current archive folder (lower case, "/"-terminated, "" at
// the root). A folder row's path is spelt as the archive stores it (the
// first entry below it); a file row lands in tempFolder under its name.
TempExtractPlan PlanTempExtract(const std::string& tempFolder, const std::string& folder, const TFileObject& row,
                                const std::vector<zip::ZipDirEntry>& entries);

// ---- Opening entries ----
// A name that the desktop would run rather than open: a program extension
// (any case), or a file with an execute bit, an ELF header or "#!" at the
// start. path may be "" (then the name alone decides).
bool IsProgramFile(const std::string& name, const std::string& path);
std::string ProgramQuestion(const std::string& name);  // "<name> is a program. Do you want to run it?"
bool IsZipName(const std::string& path);               // ends in ".zip", any case

// The row View, Open and Open With act on: the focused row when it is
// selected, else the first selected row; -1 when nothing is selected.
int ActingRow(int focusedRow, const std::vector<int>& selectedRows);

enum class ActivateAction { Nothing, OpenFolder, OpenWith, View, OpenSelected };
ActivateAction ActivateDecision(const TFileObject* firstSelected, bool hasAssociation);

// The list's pop-up menu, each time before it opens.
struct FileListMenuInputs {
  bool anySelected = false;
  bool firstSelectedIsFile = false;
  int entryCount = 0;
  const TFileObject* acting = nullptr;  // ActingRow's row
  bool actingHasAssociation = true;
};
enum class MenuDefault { None, Open, View, OpenWith };
struct FileListMenuStates {
  bool properties = false;  // popProperties and popSep3 shown
  bool open = false, openWith = false, sep1 = false, view = false;
  bool add = false, extract = false, del = false;  // enabled
  MenuDefault defaultItem = MenuDefault::None;
};
FileListMenuStates FileListMenuRules(const FileListMenuInputs& in);

// ---- Viewer ----
// The font size after the larger or smaller button.
int LargerFont(int points);   // +2 while below 24
int SmallerFont(int points);  // -2 while above 8
// "Testing <name> ..."
std::string TestFirstLine(const std::string& zipFilename);

// The viewer's place and font, under the settings key's "Viewer" subkey.
struct ViewerStorage {
  std::optional<std::vector<uint8_t>> geometry;  // "Window.Geometry"
  std::optional<std::string> font;               // "TextViewer.Font"
};
ViewerStorage LoadViewerStorage();
bool SaveViewerStorage(const ViewerStorage& s);

// ---- Archive file commands ----
// target := folder (one trailing "/" less) + "/" + name.
std::string MoveTarget(const std::string& chosenFolder, const std::string& fileName);
// The rename's new path, or "" and the refusal ("Invalid file name.").
// A text whose fourth character from the end is not "." gets ext.
std::string RenameTarget(const std::string& folder, const std::string& text, const std::string& ext,
                         std::string* refusal);
// Renames without ever replacing: 0, EEXIST, or another errno.
int RenameNoReplace(const std::string& from, const std::string& to);
// "<folder>/<name less its last four characters>.desktop"
std::string ShortcutPath(const std::string& chosenFolder, const std::string& fileName);

// "dd mmmm yyyy tt": day, full month name, year, time with seconds.
std::string LongDateTimeText(std::time_t t);
// "1.50 KB (1,536 bytes)"
std::string SizeWithBytes(uint64_t size);

struct ArchiveInfoTexts {
  std::string caption, name, folder, size, files, packed, ratio, date;
};
// mtime: the file's last write (0: unknown, shown empty).
ArchiveInfoTexts ArchiveInformation(const std::string& zipFilename, const std::vector<zip::ZipDirEntry>& entries,
                                    int count, std::time_t mtime);

}  // namespace arvok
