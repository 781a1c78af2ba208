/*
 * Implements the prompts' key filters and OK checks. Typed keys and pasted text pass the same
 * ASCII letter-and-digit test, which mode 1 skips. The name check then tests the characters first,
 * lets mode 2 accept anything left, and only then treats an empty answer as an error.
 */
#include "forms/Prompts.h"

#include "platform/Numbers.h"

namespace qiv {

int PromptMode(const std::string& mode) { return static_cast<int>(plat::Val(mode)); }

// Only the ASCII ranges count, so a non-ASCII letter such as U+00E9 is refused.
static bool IsAsciiAlnum(char32_t ch) {
  return (ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z');
}

bool NameKeyAccepted(int mode, char32_t ch) {
  // Backspace (8) passes in every mode, so a mode 0 or 2 box can still be edited.
  if (mode == 1 || ch == 8) return true;
  return IsAsciiAlnum(ch);
}

bool NumberKeyAccepted(char32_t ch) { return ch == 8 || (ch >= U'0' && ch <= U'9'); }

bool NameTextAccepted(int mode, const std::u32string& text) {
  if (mode == 1) return true;
  for (char32_t ch : text)
    if (!IsAsciiAlnum(ch)) return false;
  return true;
}

bool NumberTextAccepted(const std::u32string& text) {
  for (char32_t ch : text)
    if (!(ch >= U'0' && ch <= U'9')) return false;
  return true;
}

NameOk CheckNameOk(int mode, const std::string& caption, const std::u32string& text) {
  if (!NameTextAccepted(mode, text)) return NameOk::BadCharacters;
  if (mode == 2) return NameOk::Accept;
  // Only the exact caption "Set Security Code" turns an empty answer into InvalidCode; any other
  // caption gives InvalidName.
  if (text.empty()) return caption == "Set Security Code" ? NameOk::InvalidCode : NameOk::InvalidName;
  return NameOk::Accept;
}

}  // namespace qiv
