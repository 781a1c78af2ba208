#pragma once
// The one table of a catalog's stored settings: every field of the settings
// block of NAME.SET (bytes 336 to 735), with the part of the block a write
// names it by and its place in the file. The settings record
// (CatalogSettings), the read and the write of the block, ChangedParts,
// HeldSettings::Adopt and HeldSettings' read-only views are all made from
// it, so a field added here is read, written, compared, taken over and
// shown, and a field that is not here is memory only.
#include <cstddef>
#include <cstdint>

namespace qiv {

// The parts of a catalog's settings block. A write names the parts it
// changes and puts them over the block as the file holds it at that moment,
// under the catalog's write lock: what another program stored since this
// one read the block stays, and a program never writes back a stale copy.
enum SettingsPart : uint32_t {
  kReportPart = 1u << 0,  // ReportName and ReportSelected
  kColHeadingsPart = 1u << 1,
  kDashedPart = 1u << 2,
  kPageValuePart = 1u << 3,
  kSortFlagPart = 1u << 4,   // SortFlag alone
  kSortOrderPart = 1u << 5,  // FirstSorted, LastSorted and the sort levels
  kTopMarginPart = 1u << 6,
  kQVColWidthPart = 1u << 7,
  kLockTopPart = 1u << 8,
  kCasePart = 1u << 9,  // CaseFlag
  kSparePart = 1u << 10,
  kPrintMemosPart = 1u << 11,
  kPageNumPart = 1u << 12,
  kEncryptionPart = 1u << 13,
  kSettingsPartsEnd,  // keep last: one past the highest part, so a new part counts below
};
using SettingsParts = uint32_t;

// How a field is held in the file.
namespace settingsform {
struct Int16 {};       // a little-endian Int16 at its place
struct Mbf {};         // an MBF single at its place
struct OemName {};     // 14 characters, OEM (437) in the file, ANSI (1252) in memory
struct Levels {};      // the 10 sort level slots of 16 bytes from its place: a name, then
                       // Int16 2 for a slot in use; in use only while the block says sorted
struct LevelCount {};  // the slots in use: no bytes of its own (the Levels' marks say it)
struct Labelled {};    // an Int16 at its place, read only under the label "ENCRYPTION"
                       // in the 14 bytes before it (written with it)
}  // namespace settingsform

// X(name, type, default, part, place, form) for each stored field, in the
// order of the file. Where the file gives a field more than its bytes (a
// range the read clamps, a level list the sort flag rules), the read of the
// block applies it after the table.
#define QIV_STORED_SETTINGS(X)                                                                 \
  X(ReportName, std::string, {}, kReportPart, 336, OemName)                                    \
  X(ReportSelected, int16_t, 0, kReportPart, 350, Int16) /* 2 = a report format is selected */ \
  X(ColHeadings, int16_t, 0, kColHeadingsPart, 352, Int16)                                     \
  X(Dashed, int16_t, 0, kDashedPart, 366, Int16)                                               \
  X(PageValue, int16_t, 60, kPageValuePart, 382, Int16) /* 4 to 500 */                         \
  X(SortFlag, float, 0, kSortFlagPart, 400, Mbf)        /* 1.0 = the sort chain is valid */    \
  X(LastSorted, float, 0, kSortOrderPart, 404, Mbf)                                            \
  X(FirstSorted, float, 0, kSortOrderPart, 408, Mbf)                                           \
  X(SortLevelCount, int16_t, 0, kSortOrderPart, 448, LevelCount)                               \
  X(SortNames, SortLevelNames, {}, kSortOrderPart, 448, Levels) /* last level first */         \
  X(TopMargin, int16_t, 0, kTopMarginPart, 622, Int16)                                         \
  X(QVColWidth, int16_t, 20, kQVColWidthPart, 638, Int16) /* 3 to 64 */                        \
  X(LockTop, int16_t, 0, kLockTopPart, 654, Int16)                                             \
  X(EncryptedFlag, int16_t, 0, kEncryptionPart, 670, Labelled)                                 \
  X(CaseFlag, int16_t, 1, kCasePart, 686, Int16) /* 0 = searches are case-sensitive */         \
  X(SpareFlag, int16_t, 1, kSparePart, 702, Int16)                                             \
  X(PrintMemos, int16_t, 1, kPrintMemosPart, 718, Int16)                                       \
  X(PageNum, int16_t, 1, kPageNumPart, 734, Int16) /* 2 = page numbers printed */

// Every part, as the table names them.
constexpr SettingsParts kAllSettingsParts = 0
#define QIV_PART_OF_SETTING(name, type, init, part, place, form) | part
    QIV_STORED_SETTINGS(QIV_PART_OF_SETTING)
#undef QIV_PART_OF_SETTING
    ;
static_assert(kAllSettingsParts == ((kSettingsPartsEnd - 1u) << 1) - 1u,
              "every settings part holds a field of the table");

// What the sort writes; what Report Options write.
constexpr SettingsParts kSortParts = kSortFlagPart | kSortOrderPart;
constexpr SettingsParts kReportOptionParts =
    kColHeadingsPart | kDashedPart | kTopMarginPart | kQVColWidthPart | kLockTopPart | kPrintMemosPart | kPageNumPart;

}  // namespace qiv
