#pragma once
// Numbers as the archive manager shows them (ratios, sizes, thousands in
// the user's format) and the wildcard test of names.
#include <cstdint>
#include <string>

namespace arvok {

// 100 when uncompressed is below 1, else (1 - compressed / uncompressed) * 100
// to the nearest whole number, halves to even. Negative when stored larger.
int CompressionRatio(int64_t uncompressed, int64_t compressed);

// Number formatting of the user's locale (the program sets it from the
// desktop at start; en_US until then).
struct NumberFormat {
  std::string thousandsSeparator = ",";
  std::string decimalPoint = ".";
};
void SetNumberFormat(const NumberFormat& format);
// An integer with thousands separators ("1,023").
std::string FormatThousands(int64_t value);

// "512 bytes", "1.50 KB", "12.00 MB", "0 KB".
std::string SizeText(int64_t size, bool bytesAllowed);

// Wildcard test, case-insensitive; "*" any run, "?" one character.
bool MatchesMask(const std::string& name, const std::string& mask);

}  // namespace arvok
