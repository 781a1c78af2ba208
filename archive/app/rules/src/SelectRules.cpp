/*
 * Turns the Find dialog's inputs into a FindFilter and applies that filter to a TFileListing. The
 * size box is read in kilobytes; text that is not a whole number makes the whole filter fail.
 */
#include "app/SelectRules.h"

#include <cctype>
#include <cstdint>

namespace arvok {

namespace {

// A whole number as the size box may hold it: blanks around, an optional
// sign, decimal digits. Negative sizes count as 0.
std::optional<int64_t> WholeNumber(const std::string& text) {
  // Only spaces are trimmed, so a tab anywhere makes the text invalid.
  size_t i = 0, e = text.size();
  while (i < e && text[i] == ' ') ++i;
  while (e > i && text[e - 1] == ' ') --e;
  bool negative = false;
  if (i < e && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == e) return std::nullopt;
  int64_t v = 0;
  for (; i < e; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    v = v * 10 + (text[i] - '0');
    // Values above 2 to the 40th are refused, so the later multiplication by 1024 stays inside
    // int64.
    if (v > INT64_C(1) << 40) return std::nullopt;
  }
  return negative ? -v : v;
}

}  // namespace

std::optional<FindFilter> FindFilterOf(const FindInputs& in) {
  FindFilter f;
  f.DateFilter = in.datedBetween;
  f.DateFrom = in.dateFrom;
  f.DateTo = in.dateTo;
  // sizeChoice 1 sets an at-least filter and 2 sets a size filter with SizeAtLeast false; any
  // other value turns the size filter off.
  f.SizeFilter = in.sizeChoice == 1 || in.sizeChoice == 2;
  f.SizeAtLeast = in.sizeChoice == 1;
  f.Mask = in.mask;
  if (f.SizeFilter) {
    const auto kb = WholeNumber(in.sizeText);
    if (!kb) return std::nullopt;
    const int64_t bytes = *kb < 0 ? 0 : *kb * 1024;
    // E.g. 5 becomes 5120 bytes. Results above 0xFFFFFFFF are held at that value.
    f.SizeLimit = bytes > INT64_C(0xFFFFFFFF) ? 0xFFFFFFFFu : uint32_t(bytes);
  }
  return f;
}

void ApplyFindFilter(TFileListing& l, const FindFilter& f) {
  l.Mask = f.Mask;
  l.DateFilter = f.DateFilter;
  l.DateFrom = f.DateFrom;
  l.DateTo = f.DateTo;
  l.SizeFilter = f.SizeFilter;
  l.SizeAtLeast = f.SizeAtLeast;
  // Without a size filter, the listing keeps its previous SizeLimit.
  if (f.SizeFilter) l.SizeLimit = f.SizeLimit;
}

std::string FoundText(int itemCount) { return std::to_string(itemCount) + " file(s) found"; }

}  // namespace arvok
