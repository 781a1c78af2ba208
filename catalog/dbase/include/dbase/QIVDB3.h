#pragma once
// QIVDB3: the catalog manager's exchange with dBase III tables.
//
// Export: a listing or search whose destination is the dBase III file makes
// a new table with one character field per catalog line in use
// (Db3CreateFromCatalog), appends one record per hit (Db3WriteEntry) and
// closes it (Db3Close). Import: Db3Import makes a new catalog from a table.
//
// Every failure is shown here, as a box with the exclamation icon whose
// text is the error's text (DBFENG::Db3ErrorMessage: the engine's, or the
// system's reason for a file the exchange handles itself) and, on a line of
// its own, what was being done. Qt-free: boxes and the pointer go through plat::Ui().
#include "dbase/DBFENG.h"
#include "storage/CatalogState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qiv {

using DBFENG::FieldList;

// ---- Export --------------------------------------------------------------

// The name prompt Db3ExportDialog shows: caption, prompt, starting text and
// the prompt's mode ("0": letters and digits, at most 8). The answer, or
// nullopt when the user cancelled.
using Db3NamePrompt = std::function<std::optional<std::string>(const std::string& caption, const std::string& prompt,
                                                               const std::string& start, const std::string& mode)>;

// Asks the export file's name. name: the name without folder and extension,
// upper-cased as the engine names the file (so ProgramDir/name.DBF is the
// file that is made, asked about and deleted), or "" when the user
// cancelled or did not want an existing file replaced.
void Db3ExportDialog(CatalogState& st, std::string& name, const Db3NamePrompt& prompt);

// The export table of a name Db3ExportDialog gave: ProgramDir/name.DBF.
std::string Db3ExportPath(const ProgramPaths& paths, const std::string& name);

// A line name made a field name: at most 10 characters, A-Z and 0-9 kept,
// a-z upper-cased, anything else "_" (trailing blanks dropped first).
void Db3FieldName(std::string& name);

// Creates the table path from fieldList (the engine's create mode 6). It
// is written beside an existing file of that name and replaces it only when
// Db3Close completes it, so a failure leaves the old file as it was.
// handle: the engine handle, -1 after a failure (shown).
void Db3Create(const std::string& path, FieldList& fieldList, int16_t& handle);

// Creates the export table path with one character field per line of
// CurrentHeader in use, in line order, named by Db3FieldName. handle: -1
// after a failure (shown); fieldCount: the number of fields.
void Db3CreateFromCatalog(const CurrentCatalog& cat, const std::string& path, int16_t& handle, int16_t& fieldCount);

// Appends entry as one record (calculated lines as their computed value).
// After a successful append DbfRecordCount is the record's number and the
// totaled lines' values are added into LineTotals. A failure is shown and
// nothing is added; false then.
bool Db3WriteEntry(const CurrentCatalog& cat, ReportOutput& output, const EntryRecord& entry, int16_t handle,
                   int16_t fieldCount);

// Closes a table of the export or the import; false after a failure (shown).
// An export table then takes its name. handle is -1 afterwards.
bool Db3Close(int16_t& handle);
// Closes an export table that is not to be kept: it goes, and the file it
// was to replace stays as it was. No message. handle is -1 afterwards.
void Db3Discard(int16_t& handle);

// Every entry the open catalog's entries file (fileNo) holds, deleted ones
// too, into the new table path, as one export: LineTotals are cleared
// first, then counted. The walk ends at an entry that cannot be read (the
// table is then dropped, without a word: Unread names the entry) or at a
// record that cannot be written (its message shown, the table dropped);
// the old file of that name stays unless Written.
struct Db3CatalogExport {
  bool Written = false;
  int64_t Entries = 0;  // the records written
  int64_t Unread = 0;   // the entry that could not be read, or 0
};
Db3CatalogExport Db3ExportCatalog(CatalogState& st, int16_t fileNo, const std::string& path);

// ---- Import --------------------------------------------------------------

// Opens the table path for the import (upper-cased as the engine gives it
// back) and reads its fields into fieldList and its record count. false
// after a failure (shown); handle is then closed and -1.
bool Db3OpenForImport(std::string& path, int16_t& handle, FieldList& fieldList, int32_t& recordCount);

// Creates the catalog catalogName in folder from the table path: lines from
// the first 20 fields (the count's message names the fields past them, which
// are not imported), one entry per record: active, or deleted where the
// table marks the record deleted (the count's message says how many; they
// are kept, and found by Find Deleted and Undelete). catalogName is 1 to 8
// letters and digits that no catalog of folder uses. false when no catalog
// was made (a failure has been shown). The shared Formulas are cleared (a
// new catalog has no calculated line); the caller restores an open
// catalog's own.
bool Db3Import(CatalogState& st, const std::string& path, const std::string& catalogName, const std::string& folder);
// The same into CatalogDir.
bool Db3Import(CatalogState& st, const std::string& path, const std::string& catalogName);

}  // namespace qiv
