#pragma once
// Single-byte code pages of the stored files and their conversion to and
// from Unicode. "ANSI" is Windows-1252, "OEM" is code page 437. The UI is
// Unicode; files keep their single-byte bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// One byte to a Unicode code point. A 1252 byte with no character
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) maps to U+FFFD.
char32_t AnsiToUnicode(uint8_t b);
char32_t OemToUnicode(uint8_t b);
// A code point to its byte, or -1 when the page cannot hold it.
int UnicodeToAnsi(char32_t c);
int UnicodeToOem(char32_t c);

// Whole texts between a code page and UTF-8. A character the page cannot
// hold becomes "?"; malformed UTF-8 input bytes become "?" too.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
std::string OemToUtf8(std::string_view oem);
std::string Utf8ToOem(std::string_view utf8);

// The one 8-bit upper-casing table for 1252, used by every case-insensitive
// compare of catalog text (searches, index order, range ends).
uint8_t AnsiUpper(uint8_t b);
uint8_t AnsiLower(uint8_t b);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// <0, 0, >0 after folding both sides with AnsiUpper.
int AnsiCompareNoCase(std::string_view a, std::string_view b);

}  // namespace plat
