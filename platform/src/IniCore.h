#pragma once
// The text side of the profile functions, free of file access, so the rules
// can be checked and fuzzed on strings. Ini.cpp adds reading and the atomic
// write.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ini {

// The value of key in section (blanks and one pair of quotes removed), or
// nullopt when the section or key is missing. First match wins.
std::optional<std::string> Lookup(std::string_view text, std::string_view section, std::string_view key);
std::vector<std::string> Keys(std::string_view text, std::string_view section);
std::vector<std::string> Sections(std::string_view text);

// The leading decimal number of a value as GetPrivateProfileInt reads it;
// def for an empty value.
int ReadInt(std::string_view value, int def);

// The whole text after an edit. Lines other than the one written or removed
// keep every byte. Names and values must be valid (see ValidWrite).
std::string Write(std::string_view text, std::string_view section, std::string_view key, std::string_view value);
std::string DeleteKey(std::string_view text, std::string_view section, std::string_view key);
std::string DeleteSection(std::string_view text, std::string_view section);

// A name or value that would break the line structure (a line break, "]"
// in a section name, "=" in a key, an empty key or section) is refused.
bool ValidWrite(std::string_view section, std::string_view key, std::string_view value);

}  // namespace plat::ini
