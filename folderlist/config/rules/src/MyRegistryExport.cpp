/*
 * Writes a registry key tree as REGEDIT4 text. RegExportHeader gives the header, ExportValueLine
 * turns one value into a name=data line, and ExportRegistryKey opens the key and lets Exporter
 * walk it depth first. The walk builds its own buffer, and only a walk that finishes is appended
 * to the caller's text. A key path holding a bracket or a control character, or a value name
 * holding a control character, stops the walk, and the result reports that name in visible form.
 */
#include "vantroc/MyRegistryExport.h"

#include <cstdio>

namespace vantroc {

namespace {

// Every line of the script ends in CR LF, including the blank line after each key.
const char* const kCrLf = "\r\n";

// Control means a byte below 0x20 or DEL; bytes of 0x80 and above pass as text.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool HasControl(const std::string& s) {
  for (unsigned char c : s)
    if (IsControl(c)) return true;
  return false;
}

// For the message: control characters as \xNN.
std::string Visible(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (IsControl(c)) {
      char buf[8];
      // For example, a CR byte becomes the four characters \x0D.
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

// Only backslash and double quote are escaped, so say "hi" becomes "say \"hi\"". Control
// characters would pass through unchanged, which is why callers test with HasControl before
// quoting.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

// Each byte becomes two upper-case hex digits, with a comma before every byte but the first, so
// {1, 2, 0xFF} gives 01,02,FF and no bytes give an empty string. The buffer of 4 fits ",FF" and
// its NUL.
std::string HexBytes(const std::vector<uint8_t>& data) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? ",%02X" : "%02X", data[i]);
    out += buf;
  }
  return out;
}

// out collects the script for the whole walk. refused is set only when a name is rejected, so a
// failed read or open leaves it empty.
struct Exporter {
  plat::reg::Hive hive;
  std::string out;
  std::string refused;

  // Writes the bracket line, the key's values and a blank line, then recurses into each subkey in
  // the order SubKeyNames gives. On the first failure it returns false with out partly filled,
  // which the caller then drops.
  bool ExportKey(const plat::reg::Key& key, const std::string& path, int depth) {
    // A bracket or a line break in the path could close the bracket line early or start a key of
    // its own. The whole path is reported, for example SOFTWARE\T\x]y.
    if (path.find_first_of("[]") != std::string::npos || HasControl(path)) {
      refused = Visible(path);
      return false;
    }
    out += "[";
    out += plat::reg::HiveName(hive);
    out += "\\" + path + "]" + kCrLf;
    // Value names are checked only for control characters; brackets and quotes in them are safe
    // inside the quotes Quoted adds.
    for (const std::string& name : key.ValueNames()) {
      if (HasControl(name)) {
        refused = Visible(name);
        return false;
      }
      const auto value = key.ReadRaw(name);
      if (!value) return false;
      const std::string line = ExportValueLine(name, *value);
      // An empty line marks a type the script cannot carry; that value is left out and the walk
      // goes on.
      if (!line.empty()) out += line + kCrLf;
    }
    out += kCrLf;
    // Once this depth is reached the export fails, after this key's values are written and whether
    // or not it has subkeys.
    if (depth >= plat::reg::kMaxDepth) return false;
    for (const std::string& sub : key.SubKeyNames()) {
      plat::reg::Key child = key.OpenSubKey(sub);
      if (!child) return false;
      if (!ExportKey(child, path + "\\" + sub, depth + 1)) return false;
    }
    return true;
  }
};

}  // namespace

// The header line is followed by one blank line before the first key.
std::string RegExportHeader() { return std::string("REGEDIT4") + kCrLf + kCrLf; }

std::string ExportValueLine(const std::string& name, const plat::reg::RawValue& value) {
  using namespace plat::reg;
  // The unnamed default value is written as @, without quotes.
  std::string line = name.empty() ? "@" : Quoted(name);
  line += '=';
  const uint32_t t = value.type;
  if (t == REG_SZ || t == REG_EXPAND_SZ) {
    // The text up to its first NUL, as every reader takes it.
    std::string text(value.data.begin(), value.data.end());
    // For example, the bytes a, NUL, b give the text "a".
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (!HasControl(text)) return line + Quoted(text);
    // A line break inside quotes would end the line: such text goes in
    // byte form, terminator included.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    // For example, a single tab as REG_EXPAND_SZ gives hex(2):09,00.
    return line + "hex(" + std::to_string(t) + "):" + HexBytes(bytes);
  }
  // The four bytes are read little-endian, so 01 02 00 00 gives dword:00000201. Any other length
  // falls through to the hex(n) form below, for example hex(4):01,02.
  if (t == REG_DWORD && value.data.size() == 4) {
    const uint32_t v = uint32_t(value.data[0]) | uint32_t(value.data[1]) << 8 | uint32_t(value.data[2]) << 16 |
                       uint32_t(value.data[3]) << 24;
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08X", v);
    return line + buf;
  }
  if (t == REG_BINARY) return line + "hex:" + HexBytes(value.data);
  // Types above REG_RESOURCE_REQUIREMENTS_LIST, such as REG_QWORD or 99, give an empty string,
  // which callers skip.
  if (t <= REG_RESOURCE_REQUIREMENTS_LIST) return line + "hex(" + std::to_string(t) + "):" + HexBytes(value.data);
  return {};
}

// Only these four hives are accepted. Any other hive, a key that does not open, or a failed walk
// returns with ok unset, and text is left as it was.
ExportResult ExportRegistryKey(plat::reg::Hive hive, const std::string& keyPath, std::string& text) {
  ExportResult r;
  switch (hive) {
    case plat::reg::Hive::ClassesRoot:
    case plat::reg::Hive::CurrentUser:
    case plat::reg::Hive::LocalMachine:
    case plat::reg::Hive::Users: break;
    default: return r;
  }
  // The read transaction lives until the function returns, so it spans the key's opening and the
  // whole walk.
  plat::reg::Transaction snapshot(plat::reg::Transaction::Read);
  plat::reg::Key key = plat::reg::Key::Open(hive, keyPath, false);
  if (!key) return r;
  Exporter e{hive, {}, {}};
  if (!e.ExportKey(key, keyPath, 0)) {
    // refusedName stays empty when the walk stopped on a read or open failure rather than on a
    // name.
    r.refusedName = e.refused;
    return r;
  }
  // The script is appended, so any text the caller already holds stays in front of it.
  text += e.out;
  r.ok = true;
  return r;
}

}  // namespace vantroc
