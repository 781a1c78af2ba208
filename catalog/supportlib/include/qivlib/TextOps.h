#pragma once
// Text operations of the support library: the line filters every entry text
// passes, the substring test and replace used by searches, and the split of
// an entry's attachment line into its sound and picture names. Texts are
// 8-bit (Windows-1252); "in place" keeps the caller's buffer length.
#include <cstdint>
#include <string>

namespace qivlib {

// Line filters: Out before an entry is written, In after it is read, with
// the catalog's encryption mode. In undoes Out for every mode. Catalogs
// whose mode is not 0 are refused by the catalog manager before any entry
// is read, so both are the identity and keep the text's length. Return 0.
int16_t FormatStringIn(std::string& text, int16_t mode);
int16_t FormatStringOut(std::string& text, int16_t mode);

// -1 when pattern occurs in text, else 0. caseSensitive 0 compares through
// the one 1252 upper-casing table; atStart -1 only counts an occurrence at
// the start of the text. An empty pattern occurs in every text.
int16_t IsSubstr(const std::string& pattern, const std::string& text, int16_t caseSensitive, int16_t atStart);

// buffer holds a text followed by NUL characters (the room the text may grow
// by). Every non-overlapping occurrence of search, left to right, is
// replaced by replacement. When something was replaced the new text stands
// at the start of the buffer (the rest NUL, the buffer's length kept) and
// its length is returned; a result longer than the buffer is cut at the
// buffer's length. 0 when nothing matched (or search is empty); the buffer
// is then untouched.
int16_t ReplaceSubstr(const std::string& search, const std::string& replacement, std::string& buffer,
                      int16_t caseSensitive);

// An attachment line holds the sound file name, the character 1 and the
// picture file name (either may be empty; trailing blanks of the line and of
// each name do not count). On success the name stands at the start of
// buffer, the rest blank (the buffer's length kept), and 0 is returned.
// -1 when the line holds no such name, or the name is longer than the buffer
// (a cut name would point at another file); the buffer is then all blanks.
int16_t GetWAVName(const std::string& line, std::string& buffer);
int16_t GetBMPName(const std::string& line, std::string& buffer);

}  // namespace qivlib
