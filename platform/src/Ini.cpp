/*
 * Reads, queries and edits INI-style profile files. Each call reads the whole file into a string,
 * and Parse splits it into Line records that hold byte offsets plus trimmed name and value views
 * for section headers and key lines. FindSection and FindKey then locate the first
 * case-insensitive match. Edits splice the original text around those offsets, so bytes outside
 * the edited line survive, and the result goes to disk through io::ReplaceFile. Nothing is cached,
 * so every call re-reads and re-parses the file.
 */
#include "platform/Ini.h"

#include "IniCore.h"
#include "platform/FileIo.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace ini {
namespace {

// '\n' is left out because Parse has already split on it before any trimming happens.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII a-z are folded, so "key" matches "KEY", but bytes outside that range must match
// exactly.
char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

enum class Kind { Other, Section, Key };

// name and value are views into the text given to Parse, so they are only valid while that text
// lives.
struct Line {
  size_t start = 0;   // first byte of the line
  size_t length = 0;  // bytes before the line end
  size_t eol = 0;     // bytes of the line end: 0 (last line), 1 (LF), 2 (CR LF)
  Kind kind = Kind::Other;
  std::string_view name;
  std::string_view value;
};

std::vector<Line> Parse(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    Line ln;
    ln.start = pos;
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    ln.eol = nl == std::string_view::npos ? 0 : 1;
    // A CR counts as part of the line end only when it sits directly before an LF. A lone trailing
    // CR on the last line stays inside length, and Trim removes it from the body.
    if (ln.eol && end > pos && text[end - 1] == '\r') {
      --end;
      ln.eol = 2;
    }
    ln.length = end - pos;
    pos = end + ln.eol;
    std::string_view body = Trim(text.substr(ln.start, ln.length));
    // A header with no ']' takes the rest of the line as its name, so "[ab" names "ab". Anything
    // after the first ']' is ignored.
    if (!body.empty() && body.front() == '[') {
      size_t close = body.find(']');
      ln.kind = Kind::Section;
      ln.name = Trim(body.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else if (!body.empty() && body.front() != ';') {
      size_t eq = body.find('=');
      if (eq != std::string_view::npos && !Trim(body.substr(0, eq)).empty()) {
        ln.kind = Kind::Key;
        ln.name = Trim(body.substr(0, eq));
        ln.value = Trim(body.substr(eq + 1));
      }
    }
    lines.push_back(ln);
  }
  return lines;
}

// [begin, end) of the first section named `section`: begin is its header
// line; npos when missing.
struct Range {
  size_t header = SIZE_MAX;
  size_t end = 0;
};

Range FindSection(const std::vector<Line>& lines, std::string_view section) {
  section = Trim(section);
  Range r;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Kind::Section) continue;
    // Once a match is found, the next header of any name closes the range. Later sections with the
    // same name are never searched, so lookups and edits only see the first one.
    if (r.header != SIZE_MAX) {
      r.end = i;
      return r;
    }
    if (SameName(lines[i].name, section)) r.header = i;
  }
  r.end = lines.size();
  return r;
}

size_t FindKey(const std::vector<Line>& lines, const Range& r, std::string_view key) {
  key = Trim(key);
  // Callers check that the section was found before calling this; the scan covers only the lines
  // between the header and r.end.
  for (size_t i = r.header + 1; i < r.end; ++i)
    if (lines[i].kind == Kind::Key && SameName(lines[i].name, key)) return i;
  return SIZE_MAX;
}

std::string Unquote(std::string_view v) {
  // Only one matching outer pair is removed: 'a' gives a, while "a' is returned unchanged.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// Keeps the spelling of the first occurrence and drops later case-insensitive repeats.
void PushUnique(std::vector<std::string>& names, std::string_view name) {
  for (const auto& n : names)
    if (SameName(n, name)) return;
  names.emplace_back(name);
}

}  // namespace

std::optional<std::string> Lookup(std::string_view text, std::string_view section, std::string_view key) {
  auto lines = Parse(text);
  Range r = FindSection(lines, section);
  if (r.header == SIZE_MAX) return std::nullopt;
  size_t k = FindKey(lines, r, key);
  if (k == SIZE_MAX) return std::nullopt;
  return Unquote(lines[k].value);
}

std::vector<std::string> Keys(std::string_view text, std::string_view section) {
  std::vector<std::string> out;
  auto lines = Parse(text);
  Range r = FindSection(lines, section);
  if (r.header == SIZE_MAX) return out;
  for (size_t i = r.header + 1; i < r.end; ++i)
    if (lines[i].kind == Kind::Key) PushUnique(out, lines[i].name);
  return out;
}

std::vector<std::string> Sections(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& ln : Parse(text))
    if (ln.kind == Kind::Section) PushUnique(out, ln.name);
  return out;
}

// Reads leading digits and stops at the first non-digit. For example "12abc" gives 12, "abc" and
// "-" give 0 rather than def, "-2147483648" gives INT_MIN, and "99999999999" gives INT_MAX.
int ReadInt(std::string_view value, int def) {
  if (value.empty()) return def;
  size_t i = 0;
  bool neg = false;
  if (value[0] == '-' || value[0] == '+') {
    neg = value[0] == '-';
    ++i;
  }
  int64_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + (value[i] - '0');
    // Capping n at INT_MAX+1 keeps the int64 from overflowing and lets the negative branch land
    // exactly on INT_MIN.
    if (n > int64_t(INT_MAX) + 1) n = int64_t(INT_MAX) + 1;  // saturate, never wrap
  }
  if (neg) return n > INT_MAX ? INT_MIN : -int(n);
  return n > INT_MAX ? INT_MAX : int(n);
}

bool ValidWrite(std::string_view section, std::string_view key, std::string_view value) {
  auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty()) return false;
  if (hasBreak(section) || hasBreak(key) || hasBreak(value)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  // key.front() is safe here because empty keys were refused above. A key starting with '[' would
  // be parsed as a header, and one starting with ';' as a comment.
  if (key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') return false;
  return true;
}

std::string Write(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  std::string entry;
  entry.reserve(key.size() + value.size() + 3);
  entry.append(key).append("=").append(value);

  auto lines = Parse(text);
  Range r = FindSection(lines, section);
  std::string out;
  out.reserve(text.size() + entry.size() + section.size() + 8);
  // A missing section is appended at the end. If the text does not end in '\n', a CRLF is added
  // first so the header starts its own line. New lines always use CRLF, whatever the file's style.
  if (r.header == SIZE_MAX) {
    out.append(text);
    if (!out.empty() && out.back() != '\n') out.append("\r\n");
    out.append("[").append(section).append("]\r\n").append(entry).append("\r\n");
    return out;
  }
  size_t k = FindKey(lines, r, key);
  if (k != SIZE_MAX) {
    const Line& ln = lines[k];
    // Only the bytes [start, start+length) are swapped, so the old line end is kept.
    out.append(text.substr(0, ln.start)).append(entry).append(text.substr(ln.start + ln.length));
    return out;
  }
  // After the section's last key, or right after its header.
  size_t after = r.header;
  for (size_t i = r.header + 1; i < r.end; ++i)
    if (lines[i].kind == Kind::Key) after = i;
  const Line& ln = lines[after];
  // cut falls just past the chosen line's end. For "[s]\r\na=1" and key b, the last key line
  // starts at 5 with length 3 and eol 0, so cut is 8 and the result is "[s]\r\na=1\r\nb=…\r\n".
  const size_t cut = ln.start + ln.length + ln.eol;
  out.append(text.substr(0, cut));
  if (ln.eol == 0) out.append("\r\n");
  out.append(entry).append("\r\n").append(text.substr(cut));
  return out;
}

std::string DeleteKey(std::string_view text, std::string_view section, std::string_view key) {
  auto lines = Parse(text);
  Range r = FindSection(lines, section);
  if (r.header == SIZE_MAX) return std::string(text);
  size_t k = FindKey(lines, r, key);
  if (k == SIZE_MAX) return std::string(text);
  const Line& ln = lines[k];
  std::string out(text.substr(0, ln.start));
  // Skips the line together with its line end, so no blank line is left behind.
  out.append(text.substr(ln.start + ln.length + ln.eol));
  return out;
}

std::string DeleteSection(std::string_view text, std::string_view section) {
  auto lines = Parse(text);
  Range r = FindSection(lines, section);
  if (r.header == SIZE_MAX) return std::string(text);
  const size_t from = lines[r.header].start;
  // Removes everything from the header up to the next header, including comments and blank lines
  // inside the section.
  const size_t to = r.end < lines.size() ? lines[r.end].start : text.size();
  std::string out(text.substr(0, from));
  out.append(text.substr(to));
  return out;
}

}  // namespace ini

namespace {

// The whole file; nullopt when it cannot be read (missing is the usual case).
std::optional<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Callers inspect errno after a nullopt to tell a missing file (ENOENT) from other failures.
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = io::Read(fd, buf, sizeof buf);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, size_t(n));
  }
  ::close(fd);
  return data;
}

}  // namespace

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& file) {
  auto text = ReadFile(file);
  if (!text) return def;
  auto v = ini::Lookup(*text, section, key);
  if (!v) return def;
  return ini::ReadInt(*v, def);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& file, size_t bufSize) {
  std::string result = def;
  if (auto text = ReadFile(file))
    if (auto v = ini::Lookup(*text, section, key)) result = std::move(*v);
  // bufSize counts room for a terminator: 10 keeps at most 9 characters, and 0 gives an empty
  // string.
  const size_t room = bufSize == 0 ? 0 : bufSize - 1;
  if (result.size() > room) result.resize(room);
  return result;
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file) {
  if (!ini::ValidWrite(section, key, value)) return false;
  auto text = ReadFile(file);
  if (!text) {
    if (errno != ENOENT) return false;  // unreadable: never overwrite what we could not read
    // A missing file starts as empty text, so the write creates a file holding only the new
    // section and key.
    text.emplace();
  }
  return io::ReplaceFile(file, ini::Write(*text, section, key, value));
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file) {
  auto text = ReadFile(file);
  // A missing file has nothing to delete, so it counts as success.
  if (!text) return errno == ENOENT;
  std::string out = ini::DeleteKey(*text, section, key);
  // An unchanged size means nothing was removed, so the file is not rewritten and the call still
  // succeeds.
  return out.size() == text->size() || io::ReplaceFile(file, out);
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& file) {
  auto text = ReadFile(file);
  if (!text) return errno == ENOENT;
  std::string out = ini::DeleteSection(*text, section);
  return out.size() == text->size() || io::ReplaceFile(file, out);
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& file) {
  auto text = ReadFile(file);
  return text ? ini::Keys(*text, section) : std::vector<std::string>{};
}

std::vector<std::string> GetPrivateProfileSections(const std::string& file) {
  auto text = ReadFile(file);
  return text ? ini::Sections(*text) : std::vector<std::string>{};
}

}  // namespace plat
