// Fuzzes the profile reader and writer on text: the input is the file,
// optionally followed by NUL-separated section, key and value to write.
#include "IniCore.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace plat;

namespace {

// Returns the text before the first NUL and moves rest past that NUL. With no NUL the whole
// remainder is returned and rest becomes empty, so fields missing from the input come back empty.
std::string_view Next(std::string_view& rest) {
  size_t nul = rest.find('\0');
  std::string_view part = rest.substr(0, nul);
  rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  return part;
}

// Gives the value a lookup should return after writing v: blanks are trimmed from both ends, then
// one matching pair of quotes is removed. For example " 'a b' " trims to "'a b'", and its front
// and back are both a single quote, so the result is "a b".
std::string Expected(std::string_view v) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!v.empty() && blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && blank(v.back())) v.remove_suffix(1);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view text = Next(rest);
  std::string_view section = Next(rest);
  std::string_view key = Next(rest);
  std::string_view value = Next(rest);

  // Every section and key the listers report must be found again by Lookup. ReadInt runs on every
  // found value so integer parsing sees arbitrary text.
  for (const auto& s : ini::Sections(text)) {
    for (const auto& k : ini::Keys(text, s)) {
      auto v = ini::Lookup(text, s, k);
      if (!v) std::abort();  // a listed key must be found
      (void)ini::ReadInt(*v, 0);
    }
  }
  // The write checks run only on input that ValidWrite accepts and that has a section name.
  if (section.empty() || !ini::ValidWrite(section, key, value)) return 0;

  std::string written = ini::Write(text, section, key, value);
  auto back = ini::Lookup(written, section, key);
  // The value read back must be the trimmed, unquoted form of what was written. Deleting that
  // section may never make the text longer.
  if (!back || *back != Expected(value)) std::abort();
  std::string removed = ini::DeleteSection(written, section);
  if (removed.size() > written.size()) std::abort();
  return 0;
}
