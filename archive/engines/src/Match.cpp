/*
 * Matches entry names and names on disk against wildcard patterns. Wild walks pattern and name one
 * UTF-8 character at a time and keeps only the last '*' as a place to go back to. For entry names
 * it folds ASCII and Latin-1 case, reads "\" as "/" and lets '*' and '?' cross '/'; for disk names
 * it compares exactly and stops both wildcards at '/'. TypedSpecs narrows a spec without wildcards
 * to exact equality once See has met a name equal to it, and PickedPlaces finds the picks made for
 * a directory place by binary search over their places.
 */
#include "engines/Engines.h"

#include <algorithm>
#include <cstdint>

namespace eng {

namespace {

// Decodes one UTF-8 character (a stray byte stands for itself).
uint32_t NextChar(std::string_view s, size_t& i) {
  // The length comes from the lead byte alone; a byte that starts no sequence counts as one
  // character.
  unsigned char c = uint8_t(s[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the string, or broken by a byte that is not a continuation,
  // falls back to its lead byte alone: "\xC3\xA9" gives 0xE9, while a lone "\xC3" gives 0xC3.
  if (i + len > s.size()) len = 1;
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t j = 1; j < len; ++j) {
    unsigned char d = uint8_t(s[i + j]);
    if ((d & 0xC0) != 0x80) {
      len = 1;
      cp = c;
      break;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += len;
  return cp;
}

// Case folding of ASCII and Latin-1 letters; "\" is "/".
uint32_t Fold(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Latin-1 capitals 0xC0 to 0xDE sit 32 below their small letters; 0xD7 is the multiplication
  // sign and has none.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == '\\') return '/';
  return c;
}

std::string_view StarDotStar(std::string_view p, std::string& storage) {
  // A trailing "*.*" (alone or after a separator) matches every name.
  if (p.size() >= 3 && p.substr(p.size() - 3) == "*.*" &&
      (p.size() == 3 || p[p.size() - 4] == '/' || p[p.size() - 4] == '\\')) {
    storage.assign(p.substr(0, p.size() - 2));
    return storage;
  }
  return p;
}

// Iterative wildcard match with one back-track point.
template <bool kFold, bool kStarCrossesSlash>
bool Wild(std::string_view p, std::string_view s) {
  size_t pi = 0, si = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size()) {
      size_t pn = pi;
      uint32_t pc = NextChar(p, pn);
      if (pc == '*') {
        starP = pn;
        starS = si;
        pi = pn;
        continue;
      }
      size_t sn = si;
      uint32_t sc = NextChar(s, sn);
      bool eq = pc == '?' ? (kStarCrossesSlash || sc != '/') : (kFold ? Fold(pc) == Fold(sc) : pc == sc);
      if (eq) {
        pi = pn;
        si = sn;
        continue;
      }
    }
    // On a mismatch, the last '*' absorbs one more character of the name and matching starts again
    // just after that star; without a star the match has failed.
    if (starP == std::string_view::npos) return false;
    size_t sn = starS;
    uint32_t sc = NextChar(s, sn);
    // Where '*' must not cross '/', meeting a '/' ends the match, since no later position of the
    // star can get past it.
    if (!kStarCrossesSlash && sc == '/') return false;
    starS = sn;
    si = sn;
    pi = starP;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Stars left over at the end of the pattern match the empty rest of the name.
  return pi == p.size();
}

}  // namespace

bool MatchEntryName(std::string_view pattern, std::string_view name) {
  std::string storage;
  return Wild<true, true>(StarDotStar(pattern, storage), name);
}

TypedSpecs::TypedSpecs(const std::vector<std::string>& specs)
    : specs_(specs), plain_(specs.size()), named_(specs.size()) {
  for (size_t k = 0; k < specs.size(); ++k) plain_[k] = specs[k].find_first_of("*?") == std::string::npos;
}

bool TypedSpecs::HasPlainNames() const { return std::find(plain_.begin(), plain_.end(), true) != plain_.end(); }

void TypedSpecs::See(std::string_view name) {
  for (size_t k = 0; k < specs_.size(); ++k)
    if (plain_[k] && specs_[k] == name) named_[k] = true;
}

bool TypedSpecs::Takes(size_t k, std::string_view name, std::string_view rawName) const {
  const std::string& spec = specs_[k];
  if (spec.empty()) return false;
  // A plain spec that some entry bears exactly takes only exact names, so "Readme.txt" no longer
  // takes "README.TXT" by case folding.
  if (named_[k]) return spec == name || (!rawName.empty() && spec == rawName);
  return MatchEntryName(spec, name) || (!rawName.empty() && MatchEntryName(spec, rawName));
}

PickedPlaces::PickedPlaces(const std::vector<EntryPick>& picks) : picks_(picks), byPlace_(picks.size()) {
  for (size_t k = 0; k < picks.size(); ++k) byPlace_[k] = k;
  // The stable sort keeps picks with the same place in their given order, so At returns them in
  // that order.
  std::stable_sort(byPlace_.begin(), byPlace_.end(),
                   [&picks](size_t a, size_t b) { return picks[a].place < picks[b].place; });
}

std::vector<size_t> PickedPlaces::At(uint32_t place) const {
  auto first = std::lower_bound(byPlace_.begin(), byPlace_.end(), place,
                                [this](size_t k, uint32_t p) { return picks_[k].place < p; });
  std::vector<size_t> out;
  for (; first != byPlace_.end() && picks_[*first].place == place; ++first) out.push_back(*first);
  return out;
}

bool PickedPlaces::Holds(const EntryPick& pick, std::string_view name, std::string_view rawName) {
  return pick.name == name || (!rawName.empty() && pick.name == rawName);
}

bool MatchDiskName(std::string_view pattern, std::string_view name) {
  // "*.*" matches every disk name, names without a dot included.
  if (pattern == "*.*") return true;
  return Wild<false, false>(pattern, name);
}

}  // namespace eng
