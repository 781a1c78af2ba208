#pragma once
// The open catalog's settings block (NAME.SET) as this program holds it, with
// the report selected and the case box. Every field reads as before; a field
// that is stored changes only through a call that stores it or records it as
// not stored yet, so a command cannot change one in memory alone: the exit
// and the switch to another catalog write what is recorded.
#include "storage/Records.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qiv {

// The parts of a catalog's settings block. A write names the parts it
// changes and puts them over the block as the file holds it at that moment,
// under the catalog's write lock: what another program stored since this
// one read the block stays, and a program never writes back a stale copy.
enum SettingsPart : uint32_t {
  kReportPart = 1u << 0,      // ReportName and ReportSelected
  kColHeadingsPart = 1u << 1,
  kDashedPart = 1u << 2,
  kPageValuePart = 1u << 3,
  kSortFlagPart = 1u << 4,    // SortFlag alone
  kSortOrderPart = 1u << 5,   // FirstSorted, LastSorted and the sort levels
  kTopMarginPart = 1u << 6,
  kQVColWidthPart = 1u << 7,
  kLockTopPart = 1u << 8,
  kCasePart = 1u << 9,        // CaseFlag
  kSparePart = 1u << 10,
  kPrintMemosPart = 1u << 11,
  kPageNumPart = 1u << 12,
  kEncryptionPart = 1u << 13,
};
using SettingsParts = uint32_t;
// What the sort writes; what Report Options write.
constexpr SettingsParts kSortParts = kSortFlagPart | kSortOrderPart;
constexpr SettingsParts kReportOptionParts = kColHeadingsPart | kDashedPart | kTopMarginPart | kQVColWidthPart |
                                             kLockTopPart | kPrintMemosPart | kPageNumPart;
constexpr SettingsParts kAllSettingsParts = (1u << 14) - 1;

// The parts whose fields differ between before and after.
SettingsParts ChangedParts(const CatalogSettings& before, const CatalogSettings& after);

class HeldSettings {
  // Declared first: the read-only views below refer to it.
  CatalogSettings v_;
  std::string reportName_;        // "" = no format selected
  int16_t caseSensitive_ = 0;     // -1: searches compare case-sensitively
  SettingsParts unstored_ = 0;

public:
  HeldSettings() = default;
  HeldSettings(const HeldSettings& other);
  HeldSettings& operator=(const HeldSettings& other);

  // The block as the file held it when read (Load) or as this program last
  // stored or recorded it.
  operator const CatalogSettings&() const { return v_; }
  const CatalogSettings& Values() const { return v_; }

  // The block as the file holds it: nothing is waiting to be stored. The
  // selected report and the case box follow the block.
  void Load(const CatalogSettings& stored);
  // parts as the file holds them now (another program's sort, a flag this
  // program just wrote): they no longer wait to be stored.
  void Adopt(SettingsParts parts, const CatalogSettings& stored);
  // A change the user made: the parts it changes wait to be stored until a
  // write of them succeeds (Stored).
  void Change(const std::function<void(CatalogSettings&)>& edit);
  // The report selected ("" = none), as a change.
  void ChangeReport(const std::string& name);
  // The case box (true: case-sensitive), as a change.
  void ChangeCase(bool sensitive);
  // The selected report is missing or invalid: none is used this session.
  // The block keeps its name, so a format put back is found again; this is
  // no change of the user's.
  void DropMissingReport() { reportName_.clear(); }

  // The parts changed that no write has stored yet.
  SettingsParts Unstored() const { return unstored_; }
  // parts reached the file.
  void Stored(SettingsParts parts) { unstored_ &= ~parts; }

  // Read-only views of the held values (memory-only fields are writable).
  const std::string& ReportName = v_.ReportName;
  const int16_t& ReportSelected = v_.ReportSelected;
  const int16_t& Dashed = v_.Dashed;
  const int16_t& ColHeadings = v_.ColHeadings;
  const int16_t& PageValue = v_.PageValue;
  const float& SortFlag = v_.SortFlag;
  const float& FirstSorted = v_.FirstSorted;
  const float& LastSorted = v_.LastSorted;
  const int16_t& TopMargin = v_.TopMargin;
  const int16_t& QVColWidth = v_.QVColWidth;
  const int16_t& LockTop = v_.LockTop;
  const int16_t& CaseFlag = v_.CaseFlag;
  const int16_t& SpareFlag = v_.SpareFlag;
  const int16_t& PrintMemos = v_.PrintMemos;
  const int16_t& PageNum = v_.PageNum;
  int16_t& PrintImages = v_.PrintImages;      // memory only
  int16_t& ImageZoom = v_.ImageZoom;          // memory only
  const int16_t& SortLevelCount = v_.SortLevelCount;
  const std::array<std::string, kSortSlots>& SortNames = v_.SortNames;
  int16_t& SingleListing = v_.SingleListing;  // memory only
  const int16_t& EncryptedFlag = v_.EncryptedFlag;
  // The report selected ("" = none) and the case box (-1: case-sensitive).
  const std::string& CurrentReportName = reportName_;
  const int16_t& CaseSensitive = caseSensitive_;

private:
  // The selected report and the case box after their fields changed.
  void Follow(SettingsParts parts);
};

}  // namespace qiv
