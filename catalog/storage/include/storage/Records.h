#pragma once
// The records of a catalog's files as the catalog manager holds them in
// memory, and the fixed sizes of the files. Floating-point fields are native
// singles here (the files keep them as MBF singles); texts are 8-bit
// Windows-1252.
#include "storage/SettingsFields.h"

#include <array>
#include <cstdint>
#include <string>

namespace qiv {

constexpr int kLineCount = 21;   // lines 0 to 20; line 20 holds the attachments
constexpr int kHeaderSize = 54;  // NAME.DAT header, also the smallest slot
constexpr int kLineNameSize = 14;
constexpr int kSetRecordSize = 16;     // NAME.SET records
constexpr int kSetFileSize = 1074;     // a new NAME.SET
constexpr int kMemoRecordSize = 1420;  // NAME.MEM records
constexpr int kMacroCount = 30;
constexpr int kMacroTextSize = 68;
constexpr int kMacroRecordSize = 70;    // NAME.MCR: 30 records, 2100 bytes
constexpr int kReportColumnCount = 22;  // lines 0 to 20 and the entry number
constexpr int kReportRecordSize = 12;   // NAME.FMT: 23 records, 276 bytes
constexpr int kSortSlots = 10;

constexpr float kStatusActive = 5.0f;
constexpr float kStatusDeleted = 9.0f;

// Line types.
constexpr int16_t kLinePlain = 2;
constexpr int16_t kLineKeyed = 3;
constexpr int16_t kLineTotaled = 4;
constexpr int16_t kLineKeyedTotaled = 5;

// The first 54 bytes of NAME.DAT.
struct CatalogHeader {
  float EntryCount = 0;                           // also the number of the last entry
  std::array<int16_t, kLineCount> LineLengths{};  // 0 = line not in use
  int16_t RecordLength = 0;                       // max(17 + sum of widths, 54)
  std::array<char, 6> Reserved{};                 // its first 4 bytes: the numbering (NumberingOf)
  bool operator==(const CatalogHeader&) const = default;
};

// The entries' numbering: a count, in the header's reserved bytes 48-51
// (little-endian), that Eliminate Deleted raises under the catalog's lock
// when it gives entries new numbers. A catalog made before it reads 0;
// readers that carry the reserved bytes unchanged keep it.
uint32_t NumberingOf(const CatalogHeader& header);
void SetNumbering(CatalogHeader& header, uint32_t numbering);

// The record length a header's widths call for: the larger of 17 plus the
// sum of the widths in use and 54 (computed without overflow; the caller
// decides what to do when it exceeds 32767).
int32_t RecordLengthFor(const CatalogHeader& header);

struct LineDef {
  std::string Name = std::string(kLineNameSize, ' ');  // 14 characters, blank padded
  int16_t LineType = kLinePlain;
  bool operator==(const LineDef&) const = default;
};
using LineDefTable = std::array<LineDef, kLineCount>;

struct LineFormula {
  int16_t OperandA = 0;  // line 0 to 20
  int16_t OperandB = 0;
  int16_t Operator = 0;  // 0 +, 1 -, 2 *, 3 /
  int16_t Active = 0;    // -1 the line is calculated; 0 the rest means nothing
  bool operator==(const LineFormula&) const = default;
};
using FormulaTable = std::array<LineFormula, kLineCount>;

struct EntryRecord {
  float Status = 0;                           // 5.0 active, 9.0 deleted
  std::array<std::string, kLineCount> Lines;  // a line in use holds exactly its width
  float NextEntry = 0;                        // sort chain
  float PrevEntry = 0;
  float MemoNo = 0;  // record in NAME.MEM, 0 = none
  std::string Filler;
  // The entries file's numbering (NumberingOf its header) when the record
  // was read: a write of entry n read under another numbering would land on
  // whatever entry bears n now. Not stored in the record.
  uint32_t Numbering = 0;
};

using SortLevelNames = std::array<std::string, kSortSlots>;

// The settings block of NAME.SET as held in memory: the stored fields of
// the table (storage/SettingsFields.h), then the fields kept in memory only.
struct CatalogSettings {
#define QIV_SETTING_FIELD(name, type, init, part, place, form) type name = init;
  QIV_STORED_SETTINGS(QIV_SETTING_FIELD)
#undef QIV_SETTING_FIELD
  int16_t PrintImages = 0;    // memory only
  int16_t ImageZoom = 100;    // memory only
  int16_t SingleListing = 0;  // memory only
};

// One column of a report format (records of NAME.FMT); the options record
// has the same shape, its Width saying whether line names are printed.
struct ReportColumn {
  std::array<char, 2> Lead{' ', ' '};  // carried, never read
  int16_t Width = 0;
  int16_t Row = 0;
  int16_t Column = 0;
  int16_t LinesPerEntry = 1;
  std::array<char, 2> Trail{' ', ' '};  // carried, never read
  bool operator==(const ReportColumn&) const = default;
};
using ReportColumns = std::array<ReportColumn, kReportColumnCount>;

// One search condition or list limit.
struct Criterion {
  int16_t Line = 0;
  std::string Text;
};
using CriteriaTable = std::array<Criterion, kLineCount>;

// One open key index.
struct IndexSlot {
  int16_t Line = 0;
  int16_t Handle = -1;
};

}  // namespace qiv
