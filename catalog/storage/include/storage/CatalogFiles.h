#pragma once
// A catalog's entries file NAME.DAT and definition file NAME.SET: opening,
// creating, reading and writing them, the value of a calculated line and the
// small helpers around them. Every procedure works on the state it is given.
// Entry numbers are singles; flags are -1 (true) and 0.
#include "storage/CatalogState.h"

#include <array>
#include <optional>
#include <string>

namespace qiv {

// Every write of entries and of the count is part of a change
// (storage/SaveMark.h).
class CatalogChange;
class CatalogWriteLock;

// The one rule of what is read-only. A file is read-only when it has no
// write permission bit (root included: the bits are the owner's word), or
// when the system will not let us write it: a read-only disk or an
// immutable file (for root too), another user's file, a path that cannot
// be looked at. A path that is not there is not read-only. A folder follows the same rule (a catalog cannot
// be made, renamed or deleted in a read-only folder).
bool FileIsReadOnly(const std::string& path);
// True when the rule refuses a write of path (FileIsReadOnly), with errno
// EROFS for a read-only disk and EACCES for anything else.
bool RefusedAsReadOnlyFile(const std::string& path);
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
void ReadCatalogDefinition(CatalogState& st, const std::string& folder, const std::string& name, LineDefTable& lineDefs,
                           CatalogHeader& header);

// The entry count of header cut to the entries a file of fileSize bytes
// holds (entry N is the slot at N * RecordLength; a slot the file reaches
// only in part counts). A damaged or hostile header can claim any number,
// up to 1.7e38; every reader goes by this. Negative counts and NaN are
// returned as they are (OpenCatalog refuses them).
float HeldEntryCount(const CatalogHeader& header, int64_t fileSize);
// The same as the number of the last entry to visit (a fraction cut off; 0
// for a negative count or NaN).
int64_t HeldEntries(const CatalogHeader& header, int64_t fileSize);

// Writes a new catalog: path.SET (line definitions, the shared Formulas,
// the closing 0) and the header alone, with the count as header gives it,
// into path.DAT; path has no extension. Existing files are
// written over in place, never shortened; the settings block is not written.
// Returns 0, or the run-time error number of the first open or write that
// failed (the files are then incomplete).
int CreateCatalog(CatalogState& st, const std::string& path, const LineDefTable& lineDefs, CatalogHeader& header);

// Rewrites the definition of the existing catalog at path (no extension):
// path.SET's line definitions, the shared Formulas and the closing 0, as
// one change of it. NAME.DAT and the settings block are not written, so
// the count and what other programs stored stay; the caller reads the
// definition again under change before it alters it. 0, or the first
// failed write's run-time error number (70 when the change holds no lock).
int WriteCatalogDefinition(CatalogChange& change, CatalogState& st, const std::string& path,
                           const LineDefTable& lineDefs);

// Resets lineDefs and header to a new catalog's ("Line 1" to "Line 21",
// plain, no widths, no entries); writes nothing.
void NewCatalogDefinition(LineDefTable& lineDefs, CatalogHeader& header);

// Resets lineDefs and header to a new catalog's ("Line 1" to "Line 21",
// plain, no widths, no entries) and writes a new catalog's settings block
// into CatalogDir/name.SET. False when that block could not be written.
bool NewCatalogDefaults(CatalogState& st, const std::string& name, LineDefTable& lineDefs, CatalogHeader& header);

// Reads entry entryNo of the entries file fileNo laid out by header: -1, or
// 0 when entryNo is below 1 (after "Unable to read the selected catalog.")
// or the file cannot be read. Bytes beyond the end of the file read as NUL;
// a line whose first character is NUL reads as blanks.
// The entry's Numbering is the file's when it was read (ReadNumbering).
int16_t ReadEntry(CatalogState& st, EntryRecord& entry, const CatalogHeader& header, float entryNo, int16_t fileNo);

// The numbering (NumberingOf) the header of entries file fileNo holds;
// nothing when the header cannot be read (an entry read then fails too: a
// numbering taken as 0 would let a write after a renumbering through).
std::optional<uint32_t> ReadNumbering(plat::FileTable& files, int16_t fileNo);

// The line filter an entry's texts pass through on their way into a file:
// the encryption mode of the catalog they go into. Unset: the open
// catalog's (its settings' EncryptedFlag); a writer into another catalog
// names that catalog's.
struct LineFilter {
  std::optional<int16_t> Mode;
  // The texts as they are (the mode of a catalog without encryption).
  static LineFilter Unfiltered() { return {int16_t(0)}; }
};

// Writes entry at entryNo, each line padded or cut to its width, as part of
// change, which must guard fileNo (70 otherwise, nothing written). Skipped
// (result 0) while the open catalog is read-only and fileNo is its entries
// file. Returns 0 or the run-time error number of the failed write (59 when
// the header's record length cannot hold the entry), which change is told.
// filter: how the texts go into the file (unset: the open catalog's).
int WriteEntry(CatalogChange& change, CatalogState& st, EntryRecord& entry, const CatalogHeader& header, float entryNo,
               int16_t fileNo, LineFilter filter = {});

// Cuts the entries file fileNo back to length bytes as part of change (the
// records it wrote past the count it keeps go); a file no longer than that
// stays as it is. Refused and skipped like WriteEntry. Returns 0 or the
// run-time error number, which change is not told: the count, and so the
// entries and keys it takes in, are as they were either way.
int CutEntriesFile(CatalogChange& change, CatalogState& st, int16_t fileNo, int64_t length);

// Encodes entry into slot as WriteEntry writes it: slotSize bytes, at least
// RecordLengthFor(header); the bytes after the links are NUL.
void EncodeEntrySlot(const CurrentCatalog& cat, const EntryRecord& entry, const CatalogHeader& header, char* slot,
                     size_t slotSize, LineFilter filter = {});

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

// Reads the settings block of path.SET (path without extension) into
// CurrentSettings (UseCatalogSettings).
void ReadCatalogSettings(CatalogState& st, const std::string& path);
// settings, as a catalog's file holds them, become CurrentSettings, with
// nothing waiting to be stored; for a sorted catalog SortLines follow from
// the open catalog's LineDefs.
void UseCatalogSettings(CatalogState& st, const CatalogSettings& settings);
// The settings block of path.SET as the file holds it now (clamps applied),
// touching nothing else of the state.
CatalogSettings StoredCatalogSettings(plat::FileTable& files, const std::string& path);
// The line of each sort level of settings, level 0 first, by the names in
// lineDefs (-1 for a level whose name matches no line).
std::array<int16_t, kLineCount> SortLinesOf(const LineDefTable& lineDefs, const CatalogSettings& settings);
// The sort state's fields of from (flag, first and last sorted entries,
// levels) into to; the rest of to stays.
void CopySortState(const CatalogSettings& from, CatalogSettings& to);
// What path.SET holds now of what keys are made from: the line definitions
// (names and types), the settings block (the sort state among them) and the
// line of each sort level by those definitions.
struct StoredDefinition {
  LineDefTable LineDefs;
  SettingsOnDisk Settings;
  std::array<int16_t, kLineCount> SortLines{};
};
// Read without a box, under lock (the catalog's write lock, held): the only
// read whose settings HeldSettings::Adopt takes. nullopt when the lock is
// not held or the file cannot be opened or read.
std::optional<StoredDefinition> ReadStoredDefinition(const CatalogWriteLock& lock, plat::FileTable& files,
                                                     const std::string& path);
// Takes over parts of the open catalog's settings as its NAME.SET holds them
// now, read under the catalog's write lock (HeldSettings::Adopt: a part this
// program changed and has not stored stays), and the sort lines by them.
// False, with nothing changed, when the lock or the file could not be had.
bool TakeOverStoredSettings(CatalogState& st, SettingsParts parts);

// settings with each sort level in use that names a line whose name
// differs between from and to naming it as to does.
CatalogSettings SortLevelsRenamed(CatalogSettings settings, const LineDefTable& from, const LineDefTable& to);
// newSet, a definition file's bytes made anew over oldSet (the bytes the
// catalog's NAME.SET held): a sorted block's levels follow the lines renamed
// between the two; every other byte stays.
void FollowRenamedLines(const std::string& oldSet, std::string& newSet);

// The parts a write carries, with their values (the other fields of Values
// are not read).
struct SettingsChange {
  SettingsParts Parts = 0;
  CatalogSettings Values;
};
// A change of parts with the open catalog's values (CurrentSettings).
SettingsChange SessionChange(const CatalogState& st, SettingsParts parts);

// Writes change into CatalogDir/name.SET over the block as the file holds it
// now, in one write, under the catalog's write lock (shared with a change of
// this program that holds it). Skipped (true) while the open catalog is
// read-only and name is that catalog. False when the lock could not be had or
// the file could not be opened (after its box), read or written: the old
// settings are then as they were.
bool WriteCatalogSettings(CatalogState& st, const std::string& name, const SettingsChange& change);

// As WriteCatalogSettings, for a write the user does not wait on (the exit,
// a box ticked, Report Options): no file-error box, and a file the read-only
// rule calls read-only (FileIsReadOnly) is not written. When the write fails
// the user is told once, naming the file and the reason, followed by
// notStored (what was kept or lost); false then, and the parts the open
// catalog's CurrentSettings changed still wait for the switch or the exit.
// A write of the open catalog that succeeds stores its parts (Stored).
bool StoreCatalogSettings(CatalogState& st, const std::string& name, const SettingsChange& change,
                          const std::string& notStored);
// At a switch to another catalog and at the exit: stores every part of the
// open catalog name this program changed and has not stored yet
// (CurrentSettings.Unstored()), over the block as the file holds it then, and
// nothing when there are none.
bool StoreUnstoredSettings(CatalogState& st, const std::string& name, const std::string& notStored);
// The notStored text of a catalog's settings written as it is left.
std::string SessionSettingsNotStored(const std::string& name);

// The one form of a failed write: "Unable to write PATH: reason. notDone"
// (what failed, which file, why, what was not done).
std::string WriteFailureText(const std::string& path, const std::string& reason, const std::string& notDone);
// Why path could not be written, from errno value err: "the file is
// read-only" for a file the read-only rule calls so, else the system's text.
std::string WriteFailureReason(const std::string& path, int err);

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
