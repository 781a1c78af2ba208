#pragma once
// Line indexes and sort keys: the names of a catalog's key index files, the
// key rules, the tables of open indexes, and the procedures around the
// support library's index operations with their messages.
#include "storage/CatalogState.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

// Every write of keys is part of a change (storage/SaveMark.h).
class CatalogChange;

// Keys of line indexes are the first kKeyWidth characters of the line.
constexpr int kKeyWidth = 24;
// Sort keys (without their level ends) must stay below this length.
constexpr int kMaxSortKeyLength = 100;

// The work indexes of a catalog's sort, each a file of its own beside the
// catalog (MakeSortWorkFile): the sort index, and the plain index of a line
// that stops holding sort keys.
enum class SortWork { SortIndex, PlainIndex };
// Makes an empty work file of kind for the catalog name of folder, under a
// name no other file has (mkstemp), readable as the catalog's entries file
// is; "" when it cannot be made (errno says why).
std::string MakeSortWorkFile(const std::string& folder, const std::string& name, SortWork kind);
// Removes the work files that a sort of the catalog name cut short left in
// folder: that catalog's only, never another catalog's.
void RemoveSortWorkFiles(const std::string& folder, const std::string& name);

// An index table: slots 1 to 21 (slot 0 unused), filled from slot 1 up to
// CatalogState::OpenIndexCount.
using IndexTable = std::array<IndexSlot, kLineCount + 1>;
using EntryLines = std::array<std::string, kLineCount>;

// A list or combo box as FillKeyedLineList fills it.
class KeyedLineList {
public:
  virtual ~KeyedLineList() = default;
  virtual void AddItem(const std::string& text, int32_t itemData) = 0;
  virtual int ItemCount() const = 0;
  virtual void SetListIndex(int index) = 0;
};

// ---- wrappers around the support library (entry numbers are singles)

// While one is alive, the index boxes below (a failed open, add or commit)
// are kept here instead of shown: a command that tells its own failure
// says it once, with the first of them as the reason.
class HeldIndexMessages {
public:
  HeldIndexMessages();
  ~HeldIndexMessages();
  HeldIndexMessages(const HeldIndexMessages&) = delete;
  HeldIndexMessages& operator=(const HeldIndexMessages&) = delete;
  // The first message held, its lines joined by blanks; "" when none.
  std::string First() const;

private:
  friend void HoldOrShowIndexMessage(const std::string& text, const std::string& title);
  HeldIndexMessages* outer_;
  std::vector<std::string> held_;
};
// Holds text where a HeldIndexMessages is alive; shows it otherwise.
void HoldOrShowIndexMessage(const std::string& text, const std::string& title);

// -1 opened (a missing file is created empty), 0 failed after the
// "ERROR OPENING INDEX FILE" box, which names the file and the reason
// (IndexOpenFailureText); handle is -1 then.
int16_t IdxOpen(const std::string& path, int16_t& handle, int16_t mode);
// The text of that box: the file, a line break and why it could not be
// opened (the library's result; for a failed read or write, the system's
// error number's text, "Disk full").
std::string IndexOpenFailureText(const std::string& path, int16_t rc, int systemError);
// Commits and closes; a failure shows "Error Closing Index File" with the
// file and the reason (IndexCloseFailureText).
int16_t IdxClose(int16_t handle);
std::string IndexCloseFailureText(const std::string& path, int systemError);
// Closes without keeping what was changed since the file's last commit.
void IdxAbandon(int16_t handle);
// The library's result is returned as well (0 done). Keys go in and out
// only as part of a change that holds its lock (refused otherwise); a key
// that cannot be added, or a later failed commit of the index (IdxClose),
// is that change's failure.
int16_t IdxAddKey(CatalogChange& change, int16_t handle, const std::string& key, float entry, float fourth);
int16_t IdxDeleteKey(CatalogChange& change, int16_t handle, const std::string& key, float entry);
// Whether the index holds the item (key, entry): the entry's item at or
// after key has that very key (trailing blanks aside).
bool IdxHolds(int16_t handle, const std::string& key, float entry);
// The first entry in key order; 0 when the index holds none; -1 after
// "Error Getting Key" when it cannot be read.
float IdxFirst(int16_t handle);
// The next / previous entry; 0 at either end.
float IdxNext(int16_t handle);
float IdxPrev(int16_t handle);
// The entry of the first key at or after key (case ignored); 0 when none.
float IdxFind(int16_t handle, const std::string& key);
// The library's result: 0 positioned at entry, searching from key.
int16_t IdxSeek(int16_t handle, float entry, const std::string& key);

// ---- index procedures

// NAME filled with "X" to six characters or cut to six, the line as two
// digits, ".WDX".
std::string IndexFileName(int16_t line, const std::string& catalogName);
// Opens CatalogDir/IndexFileName(line, catalogName): mode 0 opens (a
// missing file is created empty), mode 2 creates an empty index. The
// handle, or -1 (also, after its box, for an index file that belongs to
// another catalog: OpenOwnLineIndex).
int16_t OpenLineIndex(const ProgramPaths& paths, int16_t line, const CatalogHeader& header,
                      const std::string& catalogName, int16_t mode);
// Opens the index of every keyed line of LineDefs into slots 1, 2, ...; a
// failed open leaves -1 in its slot. A line whose index file belongs to
// another catalog gets no slot.
void OpenCatalogIndexes(CatalogState& st, IndexTable& slots);
// Creates an empty index for every keyed line of lineDefs; 0 at the first
// failure, else -1 when a line is keyed and 0 when none is. A line whose
// index file belongs to another catalog gets no slot, and its file is left
// as it is (told in one box).
int16_t CreateAllIndexes(CatalogChange& change, CatalogState& st, IndexTable& slots, const LineDefTable& lineDefs,
                         const CatalogHeader& header);
void CloseAllIndexes(const KeyIndexes& indexes, IndexTable& slots);
// One entry's keys in or out of every open index of the table: the sort key
// for the first sort level's line of a sorted catalog, else the line key.
void AddEntryKeys(CatalogChange& change, CatalogState& st, IndexTable& slots, const EntryLines& lines, float entryNo);
void RemoveEntryKeys(CatalogChange& change, CatalogState& st, IndexTable& slots, const EntryLines& lines,
                     float entryNo);
// The key an entry's lines give in line's index: the sort key for the first
// sort level's line of a sorted catalog, else the line key without its
// trailing blanks.
std::string EntryKeyOf(const CurrentCatalog& cat, int16_t line, const EntryLines& lines);
// The line key: the first 24 characters of the text.
std::string LineKeyOf(const std::string& text);
// The sort key over the sort levels of CurrentSettings and SortLines.
std::string SortKeyOf(const CurrentCatalog& cat, const EntryLines& lines, const CatalogHeader& header);
// Length of the sort key without its level ends (a line not in use counts 1).
int SortKeyLength(const CurrentCatalog& cat, const CatalogHeader& header);
void DeleteIndexFile(const ProgramPaths& paths, int16_t line, const std::string& catalogName);
void DeleteAllIndexFiles(CatalogState& st);
// Builds one line's index from every entry that is not deleted; true when
// it was committed whole. A build that fails leaves the file as it was
// (or, when it did not exist, an empty index). A file of the name that
// belongs to another catalog is left as it is, with a box (true).
bool BuildLineIndex(CatalogChange& change, CatalogState& st, int16_t line, const CatalogHeader& header, int16_t fileNo,
                    const std::string& catalogName);
// The same into the index file at path (a work file the caller renames);
// with keys, each key is the one that catalog gives (EntryKeyOf: the sort
// key for the first sort level's line of a sorted catalog); a given owner
// is recorded as the catalog the index belongs to (storage/IndexOwners.h).
bool BuildLineIndexAt(CatalogChange& change, CatalogState& st, const std::string& path, int16_t line,
                      const CatalogHeader& header, int16_t fileNo, const CurrentCatalog* keys = nullptr,
                      const std::string& owner = "");
enum class SortIndexBuild {
  Built,
  Refused,    // the key would be too long: said, nothing touched
  Cancelled,  // the user stopped it: "Sorting stopped. ", the work file gone
  Failed,     // it could not be written (its box said why): the work file gone
};
// Builds the sort index over the sort levels into the work file at path
// (MakeSortWorkFile) with the progress box; the index records the open
// catalog as its owner. st.Progress.state.ProgressCancel is -1 afterwards
// when it was refused or stopped (the work file is then gone).
SortIndexBuild BuildSortIndex(CatalogChange& change, CatalogState& st, const CatalogHeader& header, int16_t fileNo,
                              const std::string& path);
// The keyed lines' names into list, the item of Search.Line selected.
void FillKeyedLineList(const CurrentCatalog& cat, const SearchSetup& search, KeyedLineList& list);

}  // namespace qiv
