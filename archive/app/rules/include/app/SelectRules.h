#pragma once
// The Find Files dialog's decisions: what Find Now sets on the listing,
// the refusal of a size that is not a whole number, and the texts.
#include "app/Listing.h"

#include <optional>
#include <string>

namespace arvok {

inline constexpr const char* kSelectIdleStatus = "Search results will be displayed in the main window";
inline constexpr const char* kInvalidFileSize = "Invalid file size, please retry.";
inline constexpr const char* kWildcardHistory = "Wildcard";

// The dialog's choices at Find Now.
struct FindInputs {
  std::string mask;
  bool datedBetween = false;
  TDateTime dateFrom = 0, dateTo = 0;  // the pickers' days (time 0)
  int sizeChoice = 0;                  // 0 blank, 1 "At least", 2 "At most"
  std::string sizeText;                // KB
};

// The filter fields Find Now puts on the listing. nullopt when a size is
// chosen and its text is not a whole number: the listing keeps its filter.
struct FindFilter {
  std::string Mask;
  bool DateFilter = false;
  TDateTime DateFrom = 0, DateTo = 0;
  bool SizeFilter = false;
  bool SizeAtLeast = true;
  uint32_t SizeLimit = 0;
};
std::optional<FindFilter> FindFilterOf(const FindInputs& in);
// Puts the fields on the listing (FilterActive is the caller's).
void ApplyFindFilter(TFileListing& listing, const FindFilter& f);

// "12 file(s) found".
std::string FoundText(int itemCount);

}  // namespace arvok
