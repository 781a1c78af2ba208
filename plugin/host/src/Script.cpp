/*
 * Reads a whole script into Commands before any of it runs. Each line that is not blank or a
 * comment is trimmed and split into its first word and the rest. It then goes to one of three
 * parsers by its shape: a PluginSet/PluginRun call, an assignment whose left side is a name, or a
 * host command. An assignment that parses adds its name to the variables, seeded from known, so a
 * PluginSet can only name a variable set on an earlier line. Good lines become commands, bad ones
 * "line N: ..." errors, and both lists come back together.
 */
#include "Script.h"

#include "glimra/Glimra.h"
#include "platform/TextCore.h"

#include <cctype>
#include <cstdint>
#include <charconv>
#include <set>
#include <sstream>

namespace glimra::host {
namespace {

// Casting to uint8_t keeps isspace from getting a negative char for bytes above 0x7f. An all-blank
// input gives "".
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(uint8_t(s[a]))) ++a;
  while (b > a && std::isspace(uint8_t(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// A '$' is allowed only as the last character, so "icon$" passes and "a$b" or "$" fail. A name
// must start with a letter or '_'.
bool IsName(const std::string& s) {
  if (s.empty() || !(std::isalpha(uint8_t(s[0])) || s[0] == '_')) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (std::isalnum(uint8_t(c)) || c == '_') continue;
    if (c == '$' && i + 1 == s.size()) continue;
    return false;
  }
  return true;
}

// The number must fill the whole string. "12x" fails because ptr stops short of the end, and "+5",
// "" or a value past long long fail on ec. "-5" passes.
bool ParseInt(const std::string& s, long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// ("Window","arg") -> arg. The plug-in must be "Window".
bool PluginCall(const std::string& rest, std::string& arg, std::string& err) {
  // rest is the line after its first nine bytes, so it starts at whatever follows "PluginSet" or
  // "PluginRun".
  std::string s = Trim(rest);
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') {
    err = "expected (\"Window\",\"...\")";
    return false;
  }
  s = s.substr(1, s.size() - 2);
  std::vector<std::string> parts;
  size_t i = 0;
  // Each argument runs to the next '"', so a quoted argument can never hold a quote itself.
  // Arguments are separated by commas.
  while (i < s.size()) {
    while (i < s.size() && std::isspace(uint8_t(s[i]))) ++i;
    if (i >= s.size() || s[i] != '"') {
      err = "expected a quoted argument";
      return false;
    }
    size_t end = s.find('"', i + 1);
    if (end == std::string::npos) {
      err = "missing closing quote";
      return false;
    }
    parts.push_back(s.substr(i + 1, end - i - 1));
    i = end + 1;
    while (i < s.size() && std::isspace(uint8_t(s[i]))) ++i;
    if (i < s.size()) {
      if (s[i] != ',') {
        err = "expected \",\"";
        return false;
      }
      ++i;
    }
  }
  if (parts.size() != 2) {
    err = "expected two arguments";
    return false;
  }
  if (parts[0] != "Window") {
    err = "no plug-in named \"" + Shown(parts[0]) + "\" (this host has \"Window\")";
    return false;
  }
  arg = parts[1];
  return true;
}

// PluginSet or PluginRun: the command, or why the line is bad.
std::string ParsePluginCall(const std::string& line, bool set, const std::set<std::string>& variables, Command& c) {
  std::string arg, err;
  if (!PluginCall(line.substr(9), arg, err)) return err;
  c.kind = set ? Command::PluginSet : Command::PluginRun;
  c.name = arg;
  if (set && !IsName(arg)) return "not a variable name: " + Shown(arg);
  if (set && !variables.count(arg)) return "no variable " + Shown(arg) + " (set it on an earlier line)";
  if (set) return {};
  const glimra::ExportInfo* info = nullptr;
  for (const auto& e : glimra::kExports)
    if (arg == e.name) info = &e;
  if (!info) return "the plug-in has no command " + Shown(arg);
  if (info->kind != glimra::ExportKind::Text && info->kind != glimra::ExportKind::Int &&
      info->kind != glimra::ExportKind::Void)
    return Shown(arg) + " takes arguments: use PluginSet or draw";
  return {};
}

// name$ = 'text' or name = 123 (eq is where "=" is).
std::string ParseAssignment(const std::string& line, size_t eq, Command& c) {
  // Only called when the left side passed IsName, so c.name is never empty and back() is valid.
  // The value is everything after the first '=', so a quoted text may itself hold '='.
  c.name = Trim(line.substr(0, eq));
  std::string v = Trim(line.substr(eq + 1));
  if (c.name.back() == '$') {
    // The quotes must match and there must be at least two characters, so '' gives an empty text.
    // Only the ends are checked, so 'a'b' gives a'b.
    if (v.size() < 2 || (v.front() != '\'' && v.front() != '"') || v.back() != v.front())
      return "a text variable takes a quoted text";
    c.kind = Command::SetText;
    c.text = v.substr(1, v.size() - 2);
    return {};
  }
  // ParseInt accepts any long long, so this check narrows it: "n = 3000000000" is refused, while
  // "n = -2147483648" is taken.
  if (!ParseInt(v, c.number) || c.number < INT32_MIN || c.number > INT32_MAX)
    return "an integer variable takes a 32-bit number";
  c.kind = Command::SetInt;
  return {};
}

// The host's own commands: get-file, get-data, quit, draw, click-tray,
// screen.
std::string ParseHostCommand(const std::string& first, const std::string& rest, Command& c) {
  // Arguments split on whitespace, so a path holding a space cannot be given. "draw 10 10 200 60
  // box.png" gives x=10, y=10, w=200, h=60 and text "box.png".
  std::vector<std::string> args;
  std::istringstream as(rest);
  for (std::string a; as >> a;) args.push_back(a);
  if (first == "get-file" || first == "get-data" || first == "quit") {
    if (!args.empty()) return first + " takes no arguments";
    c.kind = first == "get-file" ? Command::GetFile : first == "get-data" ? Command::GetData : Command::Quit;
  } else if (first == "draw") {
    long long v[4];
    bool ok = args.size() == 5;
    for (int i = 0; ok && i < 4; ++i) ok = ParseInt(args[size_t(i)], v[i]) && v[i] >= INT32_MIN && v[i] <= INT32_MAX;
    if (!ok) return "usage: draw X Y W H OUT.png";
    c.kind = Command::Draw;
    c.x = int(v[0]);
    c.y = int(v[1]);
    c.w = int(v[2]);
    c.h = int(v[3]);
    c.text = args[4];
  } else if (first == "click-tray") {
    if (args.size() != 1 || (args[0] != "left" && args[0] != "right")) return "usage: click-tray left|right";
    c.kind = Command::ClickTray;
    c.name = args[0];
  } else if (first == "screen") {
    if (args.size() != 1) return "usage: screen OUT.png";
    c.kind = Command::Screen;
    c.text = args[0];
  } else {
    return "unknown command: " + Shown(first);
  }
  return {};
}

}  // namespace

// Every quoted piece is escaped and cut to kShownBytes, so script bytes reach the terminal or a
// box only in written-out form.
std::string Shown(std::string_view piece) { return plat::text::EscapeUnprintable(piece, kShownBytes); }

// With 15 errors this returns the first 12 plus "and 3 more bad lines", 13 entries in all. With 12
// or fewer, the list comes back unchanged.
std::vector<std::string> ErrorsToTell(const std::vector<std::string>& errors) {
  if (errors.size() <= kToldErrors) return errors;
  std::vector<std::string> told(errors.begin(), errors.begin() + kToldErrors);
  told.push_back("and " + std::to_string(errors.size() - kToldErrors) + " more bad lines");
  return told;
}

// Parsing goes on past a bad line, so every bad line is reported, not just the first.
ParseResult ParseScript(const std::string& source, const std::vector<std::string>& known) {
  ParseResult r;
  std::set<std::string> variables(known.begin(), known.end());
  std::istringstream in(source);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines are counted too, so "line N" matches the line in the file.
    ++lineNo;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#' || line.rfind("//", 0) == 0) continue;
    Command c;
    c.line = lineNo;
    std::istringstream words(line);
    std::string first;
    words >> first;
    std::string rest;
    std::getline(words, rest);
    rest = Trim(rest);

    std::string err;
    const size_t eq = line.find('=');
    // The Plugin prefix is tested before '=', so a PluginSet whose quoted argument holds '=' is
    // not taken as an assignment. A line like "draw 1 1 = x" has a non-name left of '=' and falls
    // through to the host commands.
    if (first.rfind("PluginSet", 0) == 0 || first.rfind("PluginRun", 0) == 0) {
      err = ParsePluginCall(line, first.rfind("PluginSet", 0) == 0, variables, c);
    } else if (eq != std::string::npos && IsName(Trim(line.substr(0, eq)))) {
      err = ParseAssignment(line, eq, c);
      // Only an assignment that parsed makes its name usable by later PluginSet lines.
      if (err.empty()) variables.insert(c.name);
    } else {
      err = ParseHostCommand(first, rest, c);
    }
    if (err.empty()) r.commands.push_back(c);
    else r.errors.push_back("line " + std::to_string(lineNo) + ": " + err);
  }
  return r;
}

}  // namespace glimra::host
