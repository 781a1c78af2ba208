#pragma once
// A catalog's entries file NAME.DAT and definition file NAME.SET: opening,
// creating, reading and writing them, the value of a calculated line and the
// small helpers around them. Every procedure works on the state it is given.
// Entry numbers are singles; flags are -1 (true) and 0.
#include "storage/CatalogState.h"

#include <string>

namespace qiv {

// Every write of entries and of the count is part of a change
// (storage/SaveMark.h).
class CatalogChange;

// The one rule of what is read-only. A file is read-only when it has no
// write permission bit (root included: the bits are the owner's word), or
// when the system will not let us write it: a read-only disk or an
// immutable file (for root too), another user's file, a path that cannot
// be looked at. A path that is not there is not read-only. A folder follows the same rule (a catalog cannot
// be made, renamed or deleted in a read-only folder).
bool FileIsReadOnly(const std::string& path);
// The catalog folder/NAME is read-only when its entries file or its
// definition file is. The title's "(read-only)" (CatalogReadOnly) and every
// command that writes into a catalog go by this.
bool CatalogIsReadOnly(const std::string& folder, const std::string& name);

// File number of folder/NAME.DAT open for byte access, or 0 when the catalog
// cannot be opened (NAME.DAT or NAME.SET missing or empty, a negative entry
// count, or the open failed). Fills LineDefs, CurrentHeader, Formulas and
// CatalogReadOnly (CatalogIsReadOnly); the caller sets CatalogName, CatalogFileNo, CurrentSettings.
int16_t OpenCatalog(CatalogState& st, const std::string& folder, const std::string& name);

// Reads folder/NAME.SET into lineDefs and the shared Formulas, and the
// header of folder/NAME.DAT into header ("Error" and a zero header when it
// cannot be read), its count cut to the entries the file holds.
void ReadCatalogDefinition(CatalogState& st, const std::string& folder, const std::string& name,
                           LineDefTable& lineDefs, CatalogHeader& header);

// The entry count of header cut to the entries a file of fileSize bytes
// holds (entry N is the slot at N * RecordLength; a slot the file reaches
// only in part counts). A damaged or hostile header can claim any number,
// up to 1.7e38; every reader goes by this. Negative counts and NaN are
// returned as they are (OpenCatalog refuses them).
float HeldEntryCount(const CatalogHeader& header, int64_t fileSize);
// The same as the number of the last entry to visit (a fraction cut off; 0
// for a negative count or NaN).
int64_t HeldEntries(const CatalogHeader& header, int64_t fileSize);

// Writes path.SET (line definitions, the shared Formulas, the closing 0) and
// the header alone into path.DAT; path has no extension. Existing files are
// written over in place, never shortened; the settings block is not written.
// Returns 0, or the run-time error number of the first open or write that
// failed (the files are then incomplete).
int CreateCatalog(CatalogState& st, const std::string& path, const LineDefTable& lineDefs,
                   CatalogHeader& header);

// Resets lineDefs and header to a new catalog's ("Line 1" to "Line 21",
// plain, no widths, no entries); writes nothing.
void NewCatalogDefinition(LineDefTable& lineDefs, CatalogHeader& header);

// Resets lineDefs and header to a new catalog's ("Line 1" to "Line 21",
// plain, no widths, no entries) and writes a new catalog's settings block
// into CatalogDir/name.SET. False when that block could not be written.
bool NewCatalogDefaults(CatalogState& st, const std::string& name, LineDefTable& lineDefs,
                        CatalogHeader& header);

// Reads entry entryNo of the entries file fileNo laid out by header: -1, or
// 0 when entryNo is below 1 (after "Unable to read the selected catalog.")
// or the file cannot be read. Bytes beyond the end of the file read as NUL;
// a line whose first character is NUL reads as blanks.
int16_t ReadEntry(CatalogState& st, EntryRecord& entry, const CatalogHeader& header, float entryNo,
                  int16_t fileNo);

// Writes entry at entryNo, each line padded or cut to its width, as part of
// change, which must guard fileNo (70 otherwise, nothing written). Skipped
// (result 0) while the open catalog is read-only and fileNo is its entries
// file. Returns 0 or the run-time error number of the failed write (59 when
// the header's record length cannot hold the entry), which change is told.
int WriteEntry(CatalogChange& change, CatalogState& st, EntryRecord& entry, const CatalogHeader& header, float entryNo,
               int16_t fileNo);

// Encodes entry into slot as WriteEntry writes it: slotSize bytes, at least
// RecordLengthFor(header); the bytes after the links are NUL.
void EncodeEntrySlot(const CurrentCatalog& cat, const EntryRecord& entry, const CatalogHeader& header, char* slot,
                     size_t slotSize);

// True while writes into fileNo are skipped (the open catalog is read-only
// and fileNo is its entries file), as WriteEntry skips them.
bool EntryWritesSkipped(const CatalogState& st, int16_t fileNo);

// Byte offset of entry entryNo's slot in the entries file; false when the
// number cannot address one.
bool EntrySlotOffset(const CatalogHeader& header, float entryNo, int64_t& offset);

// Writes the 54-byte header at the start of fileNo as part of change
// (refused and skipped like WriteEntry).
int WriteCatalogHeader(CatalogChange& change, CatalogState& st, int16_t fileNo, const CatalogHeader& header);

// Reads the 54-byte header of the open entries file fileNo into header, its
// count cut to the entries the file holds. 0 or the run-time error number
// (header unchanged).
int ReadCatalogHeader(plat::FileTable& files, int16_t fileNo, CatalogHeader& header);

// Writes CurrentHeader into the open catalog fileNo under the write lock,
// with the entry count the file holds then: entries other programs saved
// since it was read stay counted. Nothing is written when the lock or the
// header cannot be had.
void StoreCatalogHeader(CatalogState& st, int16_t fileNo);

// Stores CurrentHeader (StoreCatalogHeader) and closes fileNo.
void CloseCatalog(CatalogState& st, int16_t fileNo);

// Reads the settings block of path.SET into settings (path without
// extension); sets CurrentReportName, CaseSensitive and, for a sorted
// catalog, SortLines from the open catalog's LineDefs.
void ReadCatalogSettings(CatalogState& st, const std::string& path, CatalogSettings& settings);

// Writes settings into CatalogDir/name.SET, field by field (bytes no field
// covers stay as they are), in one write. Skipped (true) while the open
// catalog is read-only and name is that catalog. False when the file could
// not be opened (after its box), read or written: the old settings are then
// as they were.
bool WriteCatalogSettings(CatalogState& st, const std::string& name, CatalogSettings& settings);

// As WriteCatalogSettings, for a write the user does not wait on (a switch
// to another catalog, the exit, a box ticked): no file-error box, and a file
// the read-only rule calls read-only (FileIsReadOnly) is not written. When
// the write fails the user is told once, naming the file and the reason,
// followed by notStored (what was kept or lost); false then.
bool StoreCatalogSettings(CatalogState& st, const std::string& name, CatalogSettings& settings,
                          const std::string& notStored);
// The notStored text of a catalog's settings written as it is left.
std::string SessionSettingsNotStored(const std::string& name);

// The text of the calculated line lineIndex of entry ("" when the line has
// no active formula).
std::string CalcLineValue(const CurrentCatalog& cat, const EntryRecord& entry, int lineIndex);

int16_t IsKeyedLine(int16_t lineType);
int16_t IsTotaledLine(int16_t lineType);

// CatalogExtensions = ".DAT", ".SET", ".MCR", ".MEM".
void InitCatalogExtensions(CurrentCatalog& cat);

// The part of path after its last "/" (the whole text without one).
std::string FileNameOfPath(const std::string& path);

}  // namespace qiv
