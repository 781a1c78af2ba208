#pragma once
// The file work of catalog maintenance, apart from any window: which
// catalogs a folder holds, reading a definition without side effects,
// rewriting a definition and rebuilding the entries file through the
// temporary catalog TMP$$$, renaming and deleting a catalog's files,
// reserving entry slots, and the backup copy.
#include "storage/CatalogState.h"

#include <array>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace qiv {

inline constexpr const char* kTempCatalog = "TMP$$$";

// 1 to 8 ASCII letters and digits.
bool ValidCatalogName(const std::string& name);

// The entries files of folder named as the program names catalogs
// (NAME.DAT with NAME a valid upper-case name), in name order, and whether
// NAME.SET is beside each.
struct FolderCatalog {
  std::string Name;
  bool HasSet = false;
};
std::vector<FolderCatalog> CatalogsInFolder(const std::string& folder);
// Only those with both files.
std::vector<std::string> CatalogNamesInFolder(const std::string& folder);

// folder + "/" + name + ext ("" folder is the root).
std::string CatalogPath(const std::string& folder, const std::string& name, const std::string& ext);

// Reads folder/NAME.SET (line table and formulas) and the header of
// folder/NAME.DAT without creating or changing any file and without
// touching st.Catalog.Formulas. false when a file is missing or unreadable.
bool ReadDefinition(const std::string& folder, const std::string& name, LineDefTable& lineDefs, CatalogHeader& header,
                    FormulaTable* formulas = nullptr);

// The bytes of a definition file: base (the old file, or "") with records
// 1 to 21, 47 to 67 and the closing 0 of record 68 written over it.
std::string DefinitionBytes(const std::string& base, const LineDefTable& lineDefs, const FormulaTable& formulas);

// Whether any of the 21 widths differs.
bool WidthsChanged(const CatalogHeader& stored, const CatalogHeader& edited);

// What a rewrite does to the index files: the lines whose index is built
// anew from the entries as rewritten, and the lines whose index file goes.
struct IndexChanges {
  std::vector<int16_t> Build;
  std::vector<int16_t> Remove;
  // The catalog's sort settings and sort lines: the index of the first
  // sort level's line of a sorted catalog is built with sort keys.
  CurrentCatalog Keys;
};

// Rewrites catalog NAME of folder with a new definition, under the
// catalog's write lock, as one change. TMP$$$.SET gets the new definition
// with the settings block as the file holds it under the lock, a sorted
// catalog's levels following the lines renamed (FollowRenamedLines); with
// a width change every entry 1 to the stored count is copied into
// TMP$$$.DAT with its lines cut or padded to the new widths; each index of indexes.Build is built into TMP$$$nn.WDX
// from the entries as they will be. Only when all of them are written and
// flushed are they renamed over NAME.SET, NAME.DAT and the index files, and
// the index files of indexes.Remove taken away; each file replaced waits
// under TMP$$$.<its name> until the last rename is done, and a rename that
// fails puts back the ones before it. A stale TMP$$$ is removed first; a
// failure anywhere leaves the old catalog with every index file as it was
// and no TMP$$$. Returns 0 or the run-time error number of the failure;
// failedLine gets the line whose index could not be built (its box said
// why), else -1. When a failed rename could not be taken back either,
// notPutBack gets the set-aside files that still hold the catalog's old
// files (kept, never removed; the mark stays for the next open).
// kLayoutChangedMeanwhile: under the lock the entries file holds other line
// widths or another record length than stored (another program rewrote the
// catalog while the setup window was up); nothing was written.
inline constexpr int kLayoutChangedMeanwhile = -2;
int RewriteCatalog(CatalogState& st, const std::string& folder, const std::string& name, const CatalogHeader& stored,
                   const LineDefTable& lineDefs, CatalogHeader& edited, const FormulaTable& formulas,
                   const IndexChanges& indexes = {}, int16_t* failedLine = nullptr,
                   std::vector<std::string>* notPutBack = nullptr);

// The lines keyed in a line table.
std::array<bool, kLineCount> KeyedLines(const LineDefTable& lineDefs);
// The files of catalog NAME: the four extensions that exist and the index
// files of the keyed lines that exist (names only).
std::vector<std::string> CatalogFileNames(const std::string& folder, const std::string& name,
                                          const std::array<bool, kLineCount>& keyed);

// Renames every file of OLD to NEW (never over an existing file). At the
// first failure the renames done are undone; false then, with the failing
// path and error number.
bool RenameCatalogFiles(const std::string& folder, const std::string& oldName, const std::string& newName,
                        const std::array<bool, kLineCount>& keyed, std::string* failedPath = nullptr,
                        int* error = nullptr);

// Deletes every file of the catalog that exists, NAME.DAT first: while it
// stays the catalog stays whole, so when it cannot be removed nothing else
// is tried; once it is gone the rest are each tried. Every removal is
// checked.
struct DeleteOutcome {
  std::vector<std::string> Removed;                 // file names
  std::vector<std::pair<std::string, int>> Failed;  // file name, errno
};
DeleteOutcome DeleteCatalogFiles(const std::string& folder, const std::string& name,
                                 const std::array<bool, kLineCount>& keyed);

// "####.#" of recordLength * n / 1024 (a leading blank never; "5.3").
std::string ReserveFigure(int recordLength, int n);
// Writes n empty slots (status 0, blank lines) after the last entry of
// folder/NAME.DAT as the file counts it when the catalog's lock is held;
// the count stays. 0 or the run-time error number; after a failure the
// file is cut back to its length under that lock.
int ReserveSpace(CatalogState& st, const std::string& folder, const std::string& name, int n);

// The backup copy: every file of FOLDER/NAME into a new folder
// workDir/backup/NAME-YYYYMMDD-HHMMSS (local time of now), each through a
// temporary name and a rename. ok with the folder made, or the reason: the
// file that could not be read or copied and why. A failed backup takes back
// what it made (its files, its folder, workDir/backup when it made that);
// earlier backups have folders of their own and are never touched.
struct BackupResult {
  bool ok = false;
  std::string folder;
  std::string message;  // the one message for the user
};
BackupResult BackupCatalog(const std::string& catalogPath, const std::string& workDir, std::time_t now);

}  // namespace qiv
