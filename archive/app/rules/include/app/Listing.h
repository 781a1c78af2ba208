#pragma once
// The displayed rows of the main window's archive list: built from the
// archive component's entries for the current archive folder, every entry
// (classic style) or the entries that pass a find filter, with synthesised
// rows for the current folder's subfolders, the totals of the shown files,
// the entry the install command runs, and sorting by a column.
#include "zip/ZipArchiver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace arvok {

// Days since 1899-12-30 with the time as the fraction; 0 for a DOS date or
// time that is not a calendar value (shown empty, sorted first, never
// inside a date filter).
using TDateTime = double;
TDateTime DosDateTimeToDateTime(uint32_t dosDateTime);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// Splits a date-time back (for display); false for 0.
bool DecodeDateTime(TDateTime t, int& year, int& month, int& day, int& hour, int& minute, int& second);

struct TFileObject {
  std::string Name;      // entry name ("/" separates folders); a folder row: its own name, lower case
  std::string TypeName;  // filled when the list first shows the row
  TDateTime Date = 0;
  int32_t IconIndex = -1;  // -1: not known yet
  uint32_t Size = 0;
  uint32_t Packed = 0;
  int32_t Ratio = -1;  // -1: not computed yet
  uint16_t Flags = 0;  // bit 0: encrypted
  bool IsFolder = false;
  int32_t Entry = -1;  // a file row: its place in the entries (the central directory's order)
};

// What a build reads of the main window.
struct ListingContext {
  bool classicStyle = false;
  std::string currentFolder;  // CurrentArchiveFolder: lower case, ends in "/", "" at the root
  std::string folderTypeName = "Folder";
  int32_t folderIconIndex = 0;
};

class TFileListing {
public:
  std::vector<std::unique_ptr<TFileObject>> Rows;
  uint64_t TotalSize = 0;
  uint64_t TotalPacked = 0;
  bool FilterActive = false;
  bool DateFilter = false;
  bool SizeFilter = false;
  std::string Mask;  // masks separated by ";"
  TDateTime DateFrom = 0;
  TDateTime DateTo = 0;
  bool SizeAtLeast = true;
  uint32_t SizeLimit = 0;
  // The entry index the install command runs, -1 when none (last build).
  int32_t SetupIndex = -1;

  int Count() const { return int(Rows.size()); }
  TFileObject* operator[](int i) const { return Rows[size_t(i)].get(); }
  // Rebuilds the rows from the entries; returns the row count.
  int BuildListing(const std::vector<zip::ZipDirEntry>& entries, const ListingContext& ctx);
};

bool MatchesFilter(const TFileListing& listing, const TFileObject& row);

// The entries below folder rows of the current folder (the rows' names),
// each picked exactly: those the listing merged into one of the rows (the
// folder part in folder form, lower case with "/", begins with the current
// folder and the row's name), in directory order.
zip::PickedEntries EntriesBelowFolderRows(const std::vector<std::string>& rowNames, const std::string& currentFolder,
                                          const std::vector<zip::ZipDirEntry>& entries);
// The entries the rows show, each picked exactly (its place and name): a
// file row its own entry, a folder row every entry below it. Never
// patterns: letter case and wildcard characters stay what they are.
zip::PickedEntries PickedEntriesOf(const TFileListing& listing, const std::vector<int>& rows,
                                   const std::string& currentFolder, const std::vector<zip::ZipDirEntry>& entries);
// Sorts by column code 1-7 (low 7 bits); other codes leave the order. The
// direction is the caller's (the main window keeps it in its session).
void SortListing(TFileListing& listing, int code, bool ascending);
void ClearRows(TFileListing& listing);

// Comparers: negative, 0 or positive before the direction is applied.
int CompareByName(const TFileObject& a, const TFileObject& b);
int CompareBySize(const TFileObject& a, const TFileObject& b);
int CompareByDate(const TFileObject& a, const TFileObject& b);
int CompareByRatio(const TFileObject& a, const TFileObject& b);
int CompareByPacked(const TFileObject& a, const TFileObject& b);
int CompareByType(const TFileObject& a, const TFileObject& b);
// Case-blind text order (ASCII letters folded, then bytes).
int CompareTextNoCase(const std::string& a, const std::string& b);

// The user's collation for the name, path and type orders: the rank of
// each text, case-blind (texts that compare equal share a rank). The
// windows set it from their locale; unset, CompareTextNoCase's order serves.
using TextCollation = std::function<std::vector<uint32_t>(const std::vector<std::string>& texts)>;
void SetTextCollation(TextCollation collation);
std::vector<uint32_t> CollationRanks(const std::vector<std::string>& texts);
// Two texts in that order: negative, 0 or positive.
int CollateNoCase(const std::string& a, const std::string& b);

// The current archive folder of a tree selection: the node texts from the
// root's child down to the selected node, lower case, "/"-joined, with a
// trailing "/"; "" for the root or no selection.
std::string CurrentArchiveFolderOf(const std::vector<std::string>& nodeTexts);
bool IsInCurrentFolder(const std::string& entryName, const std::string& currentFolder);

}  // namespace arvok
