#pragma once
// The other files of a catalog and of the program: memos (NAME.MEM), macros
// (NAME.MCR) and their keys, report formats (ProgramDir/NAME.FMT) and the
// program-wide settings (ProgramDir/BRENLOW.SET).
#include "storage/CatalogState.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qiv {

// The largest memo number a record is looked for under (far beyond any
// memo file).
constexpr double kMaxMemoNumber = 1e12;
// The byte offset of memo memoNo's record in the memo file; false for a
// number below 1, not a number or above kMaxMemoNumber.
bool MemoRecordOffset(float memoNo, int64_t& offset);
// Memo n of the open catalog without trailing blanks; "" for n below 1 or a
// memo beyond the end of the memo file.
std::string ReadMemo(CatalogState& st, float n);
// The number a new memo gets in a memo file of fileLength bytes: the count
// of its records, a partial last one included, plus 1 (a record is never
// shared or reused).
float NewMemoNumber(int64_t fileLength);
// Writes text (padded with blanks or cut to 1420 characters) as memo memoNo
// of the open catalog; a memoNo MemoRecordOffset refuses, or one past the
// file's records and the new one (damage), first becomes NewMemoNumber of
// the file. Returns 0 or the run-time error number; after a failure the
// file holds what it held before (a new record cut off again, a rewritten
// one given its old bytes back) and memoNo is as it was given.
int WriteMemo(CatalogState& st, float& memoNo, const std::string& text);

// Macros of the open catalog: 30 records of 68 characters and an Int16 2.
// A missing or short file reads as empty macros (a missing one is not made).
// A macro's stored form takes at most kMacroRoom places.
constexpr size_t kMacroRoom = 64;
void ReadMacros(CatalogState& st);
// Replaces NAME.MCR (a failure leaves the old file): false with errno set.
bool WriteMacros(CatalogState& st);
// Replaces path with bytes (plat::io::ReplaceFile: the old file stays whole
// on a failure), unless the read-only rule refuses it. Every file of the
// program folder and every macro file is written through here. False with
// errno set.
bool ReplaceProgramFile(const std::string& path, const std::string& bytes);
// MacroDigitKeys and MacroLetterKeys: Alt+1..9 -> 0..8, Alt+0 -> 9, the
// letters without E F H O R U V -> 10..28, the excluded letters -1.
void InitMacroKeys(MacroTable& macros);

// The rows and the last column a report format can place a field in.
constexpr int16_t kReportMaxRows = 21;
constexpr int16_t kReportMaxColumn = 255;
// Reads ProgramDir/name.FMT: -1, or 0 when it is missing, empty, or a column
// holds a lines-per-entry outside 1 to 21 (the columns read up to that one
// are replaced, the options are not). Rows are clamped to 0 to 21, columns
// to 0 to 255 and widths to 0 or more.
int16_t ReadReportFormat(plat::FileTable& files, const ProgramPaths& paths, const std::string& name,
                         ReportColumns& columns, ReportColumn& options);
// Writes ProgramDir/name.FMT, every column taking column 0's lines per entry.
// The new file replaces an old one whole; a failure shows the file-error box
// (or, for a reason it has no text for, the error with the file) and leaves
// the old file as it was: false then. A format the read-only rule calls
// read-only is not replaced (for root too).
bool WriteReportFormat(const ProgramPaths& paths, const std::string& name, ReportColumns& columns,
                       const ReportColumn& options);
// Lowers each line column's width to the line's width in CurrentHeader; a
// line not in use gets 0. The entry-number column is left alone.
void ClampReportWidths(const CurrentCatalog& cat, ReportColumns& columns);

// Bytes 42 to 85 of ProgramDir/BRENLOW.SET: OwnerText, CarriedValue,
// SecurityCode. The rest of the file is never touched; a missing file is
// created empty by the read.
void ReadProgramSettings(plat::FileTable& files, const ProgramPaths& paths, ProgramSettings& program);
// ProgramDir/BRENLOW.SET.
std::string ProgramSettingsPath(const ProgramPaths& paths);
// Writes those bytes into a new file that takes the old one's place (the
// rest copied from it). False with errno set when it could not be written:
// the old file is then as it was. A file the one read-only rule calls
// read-only (FileIsReadOnly, for root too) is not replaced: EACCES.
bool WriteProgramSettings(const ProgramPaths& paths, const ProgramSettings& program);

}  // namespace qiv
