/*
 * Converts macro text between an editable form and a stored form. In the editable form <Ctrl+C>,
 * <Enter> and << (a literal <) spell keys. In the stored form ^ % + prefix modifiers, and braces
 * hold key names or special characters. A tokenizer for each form reads one key at a time into a
 * MacroKey, and a renderer writes that key in the other form. FilterMacro and UnFilterMacro pair
 * them through Convert, FitMacro reports how much of an editable text fits a stored length, and
 * ParseMacroKeys splits stored text into keys.
 */
#include "qivlib/Macros.h"

#include "platform/Text.h"

#include <cstring>

namespace qivlib {

namespace {

struct KeyName {
  const char* editable;  // canonical spelling in the editable form
  const char* stored;    // name in braces in the stored form
};

// Stored names are upper case, so FindKey matches them after upper-casing, and EditableOf maps
// them back to the editable spelling.
const KeyName kKeys[] = {
    {"Enter", "ENTER"}, {"Tab", "TAB"},     {"Esc", "ESC"},   {"BS", "BS"},     {"Del", "DEL"}, {"Ins", "INS"},
    {"Home", "HOME"},   {"End", "END"},     {"PgUp", "PGUP"}, {"PgDn", "PGDN"}, {"Up", "UP"},   {"Down", "DOWN"},
    {"Left", "LEFT"},   {"Right", "RIGHT"}, {"F1", "F1"},     {"F2", "F2"},     {"F3", "F3"},   {"F4", "F4"},
    {"F5", "F5"},       {"F6", "F6"},       {"F7", "F7"},     {"F8", "F8"},     {"F9", "F9"},   {"F10", "F10"},
    {"F11", "F11"},     {"F12", "F12"},
};

// Other spellings accepted in the editable form, compared after upper-casing: "Escape" becomes
// ESC.
const struct {
  const char* alias;
  const char* stored;
} kAliases[] = {{"ESCAPE", "ESC"},  {"BACKSPACE", "BS"},  {"DELETE", "DEL"},  {"INSERT", "INS"},
                {"PAGEUP", "PGUP"}, {"PAGEDOWN", "PGDN"}, {"RETURN", "ENTER"}};

// strchr also finds the string's terminator when given '\0', hence the extra test.
bool IsSpecial(char c) { return std::strchr("+^%~{}()", c) != nullptr && c != '\0'; }

std::string Upper(const std::string& s) { return plat::AnsiUpperCase(s); }

// The stored name of an editable or stored key name (any case), or nullptr.
const KeyName* FindKey(const std::string& name) {
  std::string u = Upper(name);
  for (const auto& a : kAliases)
    if (u == a.alias) u = a.stored;
  for (const auto& k : kKeys)
    if (u == k.stored) return &k;
  return nullptr;
}

// Parses one token of the editable form at text[i]; returns its length and
// fills key (a MacroKey). Every position yields a token of at least 1.
size_t EditableToken(const std::string& text, size_t i, MacroKey& key) {
  key = MacroKey{};
  if (text[i] != '<') {
    key.key = std::string(1, text[i]);
    return 1;
  }
  if (i + 1 < text.size() && text[i + 1] == '<') {
    key.key = "<";
    return 2;
  }
  size_t p = i + 1;
  MacroKey k;
  for (;;) {
    bool matched = false;
    // Modifier prefixes are read case-insensitively, in any order, until none matches.
    for (const char* m : {"CTRL+", "ALT+", "SHIFT+"}) {
      const size_t n = std::strlen(m);
      if (p + n <= text.size() && Upper(text.substr(p, n)) == m) {
        // "<Ctrl++>" is Ctrl with "+": a modifier needs a key after it.
        if (p + n >= text.size()) break;
        if (m[0] == 'C') k.ctrl = true;
        if (m[0] == 'A') k.alt = true;
        if (m[0] == 'S') k.shift = true;
        p += n;
        matched = true;
        break;
      }
    }
    if (!matched) break;
  }
  const bool modified = k.ctrl || k.alt || k.shift;
  // A single character after modifiers: <Ctrl+C>, <Ctrl+>>.
  if (modified && p + 1 < text.size() && text[p + 1] == '>') {
    const std::string rest = text.substr(p, 1);
    if (!FindKey(rest)) {
      k.key = rest;
      key = k;
      return p + 2 - i;
    }
  }
  // A key name runs up to the next '>', with or without modifiers: "<Shift+Tab>" gives TAB with
  // shift.
  const size_t close = text.find('>', p);
  if (close != std::string::npos) {
    if (const KeyName* kn = FindKey(text.substr(p, close - p))) {
      k.key = kn->stored;
      k.named = true;
      key = k;
      return close + 1 - i;
    }
  }
  // An unrecognised '<' stands for itself, and what follows it is read as plain characters:
  // "<foo>" gives <, f, o, o, >.
  key.key = "<";
  return 1;
}

std::string StoredOf(const MacroKey& k) {
  std::string s;
  if (k.ctrl) s += '^';
  if (k.alt) s += '%';
  if (k.shift) s += '+';
  const bool modified = k.ctrl || k.alt || k.shift;
  if (k.named) {
    s += "{" + k.key + "}";
  } else {
    char c = k.key[0];
    // Modified plain keys are stored lower case, and special characters are braced: <Ctrl+C> gives
    // ^c, and a plain + gives {+}.
    if (modified) c = char(plat::AnsiLower(uint8_t(c)));
    if (IsSpecial(c)) s += std::string("{") + c + "}";
    else s += c;
  }
  return s;
}

std::string EditableOf(const MacroKey& k) {
  const bool modified = k.ctrl || k.alt || k.shift;
  // An unmodified plain key is written as it is, with a literal < doubled. Anything else goes in
  // angle brackets with the character upper-cased, so ^c gives <Ctrl+C>.
  if (!modified && !k.named) return k.key == "<" ? "<<" : k.key;
  std::string s = "<";
  if (k.ctrl) s += "Ctrl+";
  if (k.alt) s += "Alt+";
  if (k.shift) s += "Shift+";
  if (k.named) {
    for (const auto& kn : kKeys)
      if (k.key == kn.stored) s += kn.editable;
  } else {
    s += char(plat::AnsiUpper(uint8_t(k.key[0])));
  }
  return s + ">";
}

// Parses one token of the stored form at text[i].
size_t StoredToken(const std::string& text, size_t i, MacroKey& key) {
  MacroKey k;
  size_t p = i;
  while (p < text.size() && (text[p] == '^' || text[p] == '%' || text[p] == '+')) {
    if (text[p] == '^') k.ctrl = true;
    if (text[p] == '%') k.alt = true;
    if (text[p] == '+') k.shift = true;
    ++p;
  }
  if (p < text.size()) {
    const char c = text[p];
    if (c == '{') {
      // A single special character in braces, such as {+}. Longer names must match a stored name
      // exactly, case included.
      if (p + 2 < text.size() && text[p + 2] == '}' && IsSpecial(text[p + 1])) {
        k.key = std::string(1, text[p + 1]);
        key = k;
        return p + 3 - i;
      }
      const size_t close = text.find('}', p);
      if (close != std::string::npos) {
        const std::string name = text.substr(p + 1, close - p - 1);
        for (const auto& kn : kKeys) {
          if (name == kn.stored) {
            k.key = name;
            k.named = true;
            key = k;
            return close + 1 - i;
          }
        }
      }
    } else if (!IsSpecial(c)) {
      k.key = std::string(1, c);
      key = k;
      return p + 1 - i;
    }
  }
  // Not in the stored form: the character stands for itself.
  key = MacroKey{};
  // The fallback takes only the first character, so a stray ^ or an unknown {NAME} is read one
  // character at a time.
  key.key = std::string(1, text[i]);
  return 1;
}

// Appends tokens while they fit the buffer; returns the length.
template <typename Tokenize, typename Render>
int16_t Convert(const std::string& text, std::string& buffer, Tokenize tokenize, Render render) {
  // The buffer's size on entry is the room. The first token that doesn't fit whole ends the
  // output, which is left-aligned in a buffer padded with spaces back to that size.
  const size_t room = buffer.size();
  std::string out;
  for (size_t i = 0; i < text.size();) {
    MacroKey k;
    i += tokenize(text, i, k);
    const std::string piece = render(k);
    if (out.size() + piece.size() > room) break;
    out += piece;
  }
  buffer.assign(room, ' ');
  buffer.replace(0, out.size(), out);
  return int16_t(out.size());
}

}  // namespace

int16_t FilterMacro(const std::string& text, std::string& buffer) {
  return Convert(text, buffer, EditableToken, StoredOf);
}

int16_t UnFilterMacro(const std::string& text, std::string& buffer) {
  return Convert(text, buffer, StoredToken, EditableOf);
}

MacroFit FitMacro(const std::string& text, size_t room) {
  MacroFit fit;
  size_t used = 0;  // the characters of text whose keys fit
  for (size_t i = 0; i < text.size();) {
    MacroKey k;
    i += EditableToken(text, i, k);
    const std::string piece = StoredOf(k);
    fit.needed += piece.size();
    // needed keeps growing past the room, so the caller learns the full stored length. stored and
    // used stop at the first key that overflows.
    if (fit.needed > room) continue;
    fit.stored += piece;
    used = i;
  }
  fit.whole = fit.needed <= room;
  fit.editableFit = text.substr(0, used);
  return fit;
}

std::vector<MacroKey> ParseMacroKeys(const std::string& stored) {
  std::vector<MacroKey> keys;
  for (size_t i = 0; i < stored.size();) {
    MacroKey k;
    i += StoredToken(stored, i, k);
    keys.push_back(k);
  }
  return keys;
}

}  // namespace qivlib
