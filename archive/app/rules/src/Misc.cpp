/*
 * Path, text and process helpers for the archive app: name splitting, number and size formatting,
 * wildcard matching, command-line splitting, starting programs, special folders, deletion and
 * writing Desktop Entry shortcuts. Two pieces of state are shared. A function-local NumberFormat
 * is set through SetNumberFormat and read by FormatThousands and SizeText. A mutex-guarded
 * association record holds caller hooks and a MIME-to-application cache. HasAssociation answers
 * from the file type first, then from the cache, and only then asks the hooks or runs xdg-mime,
 * caching every answer, empty ones included. Replacing the hooks clears the cache, because cached
 * answers came from the old hooks.
 */
#include "app/Misc.h"

#include "platform/FileIo.h"
#include "platform/Trash.h"
#include "platform/UiServices.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace arvok {

namespace {

// ASCII only; other bytes pass through unchanged.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

NumberFormat& Format() {
  static NumberFormat f;
  return f;
}

std::string HomeDir() {
  const char* h = std::getenv("HOME");
  // An unset or empty HOME falls back to "/".
  return (h && *h) ? h : "/";
}

std::string XdgDir(const char* var, const char* fallbackBelowHome) {
  const char* v = std::getenv(var);
  // Only an absolute value is accepted; a relative or empty one uses the fallback under the home
  // folder.
  if (v && v[0] == '/') return v;
  return HomeDir() + "/" + fallbackBelowHome;
}

// Runs argv (argv[0] absolute) and gives its standard output; false when it
// could not start or did not end with 0.
bool RunCapture(const std::vector<std::string>& argv, std::string& out) {
  int fds[2];
  // Both pipe ends are close-on-exec, so the child keeps only the copy duplicated onto its
  // standard output.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  // Standard error goes to /dev/null, so only standard output is captured.
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, which is why argv[0] must be absolute.
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent closes its write end before reading; otherwise read would never see end-of-file
  // after the child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) out.append(buf, size_t(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
  close(fds[0]);
  int status = 0;
  // waitpid is retried when a signal interrupts it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  // A string that is all whitespace becomes empty.
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool IsExecutableFile(const std::string& p) {
  struct stat st;
  // stat follows symbolic links, so a link to an executable regular file counts.
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// An empty value in the cache records that no default application was found for that MIME type.
struct Assoc {
  std::mutex m;
  AssociationHooks hooks;
  std::map<std::string, std::string> cache;
} g_assoc;

}  // namespace

void ForceFolder(const std::string& path) {
  if (path.empty()) throw std::runtime_error("Cannot create directory");
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories succeeds on an existing folder, so the is_directory check is what rejects
  // an existing non-folder.
  if (ec || !fs::is_directory(path)) throw std::runtime_error("Unable to create directory " + path);
}

// Example: u=3, c=1 gives num=200, q=66, r=2; twice=4>3 rounds up to 67. u=8, c=7 gives num=100,
// q=12, r=4; twice=8 equals den and q is even, so 12 stays. u=3, c=4 gives num=-100, q=-33, r=1,
// so -33. A zero or negative u gives 100.
int CompressionRatio(int64_t uncompressed, int64_t compressed) {
  if (uncompressed < 1) return 100;
  // 100 * (u - c) / u, halves to even, exact in integers.
  __int128 num = (__int128)100 * (uncompressed - compressed);
  __int128 den = uncompressed;
  __int128 q = num / den, r = num % den;
  if (r < 0) r = -r;
  __int128 twice = 2 * r;
  if (twice > den || (twice == den && (q % 2 != 0))) q += (num < 0) ? -1 : 1;
  return int(q);
}

std::string RemoveExtension(const std::string& path) {
  size_t slash = path.find_last_of("/\\:");
  size_t dot = path.rfind('.');
  // A dot before the last '/', '\' or ':' belongs to a folder name, so "/a.b/c" is returned
  // unchanged while "dir/.hidden" gives "dir/".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string TempPath() {
  const char* t = std::getenv("TMPDIR");
  std::string p = (t && t[0] == '/') ? t : "/tmp";
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

void SetAssociationHooks(AssociationHooks hooks) {
  std::lock_guard lock(g_assoc.m);
  g_assoc.hooks = std::move(hooks);
  g_assoc.cache.clear();
}

void ClearAssociationCache() {
  std::lock_guard lock(g_assoc.m);
  g_assoc.cache.clear();
}

bool HasAssociation(const std::string& fileName) {
  struct stat st;
  if (!fileName.empty() && stat(fileName.c_str(), &st) == 0) {
    // Folders and executable regular files count as associated without any lookup.
    if (S_ISDIR(st.st_mode)) return true;
    if (S_ISREG(st.st_mode) && access(fileName.c_str(), X_OK) == 0) return true;
  }
  AssociationHooks hooks;
  {
    std::lock_guard lock(g_assoc.m);
    // The hooks are copied under the lock and called without it, so a slow hook does not block
    // other callers.
    hooks = g_assoc.hooks;
  }
  const std::string mime = hooks.mimeForName ? hooks.mimeForName(fileName) : std::string();
  if (mime.empty()) return false;
  {
    std::lock_guard lock(g_assoc.m);
    auto it = g_assoc.cache.find(mime);
    if (it != g_assoc.cache.end()) return !it->second.empty();
  }
  std::string app;
  if (hooks.defaultAppForMime) {
    app = hooks.defaultAppForMime(mime);
  } else {
    const std::string prog = plat::FindProgram("xdg-mime");
    std::string out;
    // A missing xdg-mime or a failed run leaves app empty, and that empty answer is cached like
    // any other.
    if (!prog.empty() && RunCapture({prog, "query", "default", mime}, out)) app = Trim(out);
  }
  std::lock_guard lock(g_assoc.m);
  g_assoc.cache[mime] = app;
  return !app.empty();
}

std::string SpecialFolderPath(SpecialFolder which) {
  switch (which) {
    case SpecialFolder::Desktop:
    case SpecialFolder::DesktopDirectory: {
      // An absolute XDG_DESKTOP_DIR in the environment takes precedence over the user-dirs file.
      if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && d[0] == '/') return d;
      // user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop"
      const std::string conf = XdgDir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs";
      if (FILE* f = std::fopen(conf.c_str(), "r")) {
        char line[4096];
        std::string found;
        while (std::fgets(line, sizeof line, f)) {
          std::string l = Trim(line);
          if (l.rfind("XDG_DESKTOP_DIR=", 0) != 0) continue;
          // 16 is the length of "XDG_DESKTOP_DIR=".
          std::string v = l.substr(16);
          if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
          // "$HOME/Desktop" becomes the home folder followed by "/Desktop".
          if (v.rfind("$HOME", 0) == 0) v = HomeDir() + v.substr(5);
          // The last valid absolute line wins, since each match overwrites found.
          if (!v.empty() && v[0] == '/') found = v;
        }
        std::fclose(f);
        if (!found.empty()) return found;
      }
      return HomeDir() + "/Desktop";
    }
    case SpecialFolder::Programs:
      return XdgDir("XDG_DATA_HOME", ".local/share") + "/applications";
    case SpecialFolder::MyComputer:
    case SpecialFolder::Personal:
      return HomeDir();
  }
  // Reached only for a value outside the listed cases; it gives an empty path.
  return {};
}

int RecycleFile(const std::string& path, bool toRecycleBin, std::string* error) {
  struct stat st;
  // lstat is used, so a dangling symbolic link still counts as present and can be removed.
  if (path.empty() || lstat(path.c_str(), &st) != 0) {
    if (error) *error = path + ": " + std::strerror(path.empty() ? ENOENT : errno);
    return -1;
  }
  if (toRecycleBin) {
    plat::TrashResult r = plat::MoveToTrash(path);
    if (r.error != 0) {
      // The trash helper's own message is preferred over the generic errno text.
      if (error) *error = r.message.empty() ? std::strerror(r.error) : r.message;
      return -1;
    }
    return 0;
  }
  std::error_code ec;
  fs::remove_all(fs::path(path), ec);  // removes links themselves, never their targets
  if (ec) {
    if (error) *error = path + ": " + ec.message();
    return -1;
  }
  return 0;
}

std::string FileNamePart(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string FolderPart(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  // The trailing separator is kept: "a/b/c.txt" gives "a/b/".
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = LowerChar(c);
  return text;
}

// Lower-casing and turning backslashes into slashes lets entry names from either separator style
// be compared equal.
std::string NormalizeEntryName(const std::string& name) {
  std::string r = LowerAscii(name);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

std::string CapitalizeName(const std::string& text) {
  std::string r = LowerAscii(text);
  if (!r.empty()) r[0] = UpperChar(r[0]);
  return r;
}

void SetNumberFormat(const NumberFormat& format) { Format() = format; }
const NumberFormat& CurrentNumberFormat() { return Format(); }

std::string FormatThousands(int64_t value) {
  const bool neg = value < 0;
  // Negating through unsigned arithmetic keeps INT64_MIN from overflowing.
  uint64_t v = neg ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  std::string digits = std::to_string(v);
  std::string out;
  int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[size_t(i)];
    int left = n - 1 - i;
    // A separator goes before each group of three digits counted from the right: with ',' as
    // separator, 1234567 gives "1,234,567".
    if (left > 0 && left % 3 == 0) out += Format().thousandsSeparator;
  }
  return neg ? "-" + out : out;
}

// Example: 1536 uses KB and gives num=15360000, q=15000, cents=150, so "1" + decimal point + "50
// KB". With bytesAllowed false, 1 gives q=9, r=784, rounded to 10 and raised to 100, so "0.01 KB".
// Negative sizes use the whole-number branch: -2048 gives -20000 and then "-2 KB".
std::string SizeText(int64_t size, bool bytesAllowed) {
  if (size < 1024 && bytesAllowed) return FormatThousands(size) + " bytes";
  const int64_t div = size >= 1048576 ? 1048576 : 1024;
  const char* unit = size >= 1048576 ? "MB" : "KB";
  // The value in fixed point with four decimals, to the nearest, halves to even.
  __int128 num = (__int128)size * 10000;
  __int128 q = num / div, r = num % div;
  if (r < 0) r = -r;
  if (2 * r > div || (2 * r == div && q % 2 != 0)) q += num < 0 ? -1 : 1;
  int64_t v = int64_t(q);
  // Any positive size shows at least 0.01 rather than 0.00.
  if (v > 0 && v < 100) v = 100;
  if (v > 0) {
    int64_t cents = (v + 50) / 100;  // two decimals, halves away from zero
    char frac[3];
    std::snprintf(frac, sizeof frac, "%02d", int(cents % 100));
    return FormatThousands(cents / 100) + Format().decimalPoint + frac + " " + unit;
  }
  // Integer division truncates toward zero, so subtracting 5000 rounds to the nearest whole; v=0
  // gives "0 KB".
  int64_t whole = (v - 5000) / 10000;  // v <= 0: to the nearest
  return FormatThousands(whole) + " " + unit;
}

bool MatchesMask(const std::string& nameIn, const std::string& maskIn) {
  const std::string name = LowerAscii(nameIn), mask = LowerAscii(maskIn);
  if (mask == "*") return true;
  // A mask with no wildcard needs an exact, case-insensitive match.
  if (mask.find_first_of("*?") == std::string::npos) return name == mask;
  size_t pos = 0;
  bool star = false;
  size_t i = 0;
  while (i < mask.size()) {
    char c = mask[i];
    if (c == '?') {
      if (pos >= name.size()) return false;
      ++pos;
      ++i;
    } else if (c == '*') {
      star = true;
      ++i;
    } else {
      size_t end = mask.find_first_of("*?", i);
      if (end == std::string::npos) end = mask.size();
      const std::string lit = mask.substr(i, end - i);
      if (star) {
        // After a star, the literal is taken at its first occurrence from pos: "*.txt" against
        // "a.txt" finds ".txt" at 1, and pos becomes 5, the full length.
        size_t at = name.find(lit, pos);
        if (at == std::string::npos) return false;
        pos = at + lit.size();
      } else {
        if (name.compare(pos, lit.size(), lit) != 0) return false;
        pos += lit.size();
      }
      star = false;
      i = end;
    }
  }
  // A trailing star accepts whatever remains of the name.
  return star || pos == name.size();
}

// Quotes group words and still mark a word as present, and a backslash before a quote gives a
// literal quote, so a "b c" "" yields {"a", "b c", ""}.
std::vector<std::string> SplitCommand(const std::string& text) {
  std::vector<std::string> words;
  std::string cur;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      cur += '"';
      inWord = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(cur);
  return words;
}

namespace {
std::string Absolute(const std::string& p) {
  if (p.empty() || p[0] == '/') return p;
  std::error_code ec;
  return (fs::current_path(ec) / p).lexically_normal().string();
}
}  // namespace

plat::ProcessHandle StartProcess(const std::string& commandLine, std::string* error) {
  const std::string whole = Trim(commandLine);
  std::string program;
  std::vector<std::string> args;
  // Trying the whole trimmed line as an executable path first lets an unquoted path containing
  // spaces start without splitting.
  if (!whole.empty() && whole.find('/') != std::string::npos && IsExecutableFile(whole)) {
    program = Absolute(whole);
  } else {
    std::vector<std::string> words = SplitCommand(whole);
    if (words.empty()) {
      if (error) *error = "No program was named.";
      return {};
    }
    program = plat::FindProgram(words[0]);
    if (program.empty()) {
      if (error) *error = words[0] + ": program not found";
      return {};
    }
    program = Absolute(program);
    // Words after the first become the arguments; quotes have already been removed by
    // SplitCommand.
    args.assign(words.begin() + 1, words.end());
  }
  return plat::StartProgram(program, args, "", error);
}

plat::ProcessHandle StartProgram(const std::string& program, const std::string& arguments,
                                 std::string* error) {
  std::string prog = plat::FindProgram(program);
  if (prog.empty()) {
    if (error) *error = program + ": program not found";
    return {};
  }
  // The program is found by lookup, and the argument string is split with the same quoting rules
  // as a command line.
  return plat::StartProgram(Absolute(prog), SplitCommand(arguments), "", error);
}

// The path is first resolved purely as text ("." dropped, ".." removing the previous part, and
// ignored at the root), then each prefix is checked with lstat; the first missing prefix throws
// LongPathError naming the whole resolved path.
std::string ExpandLongPath(const std::string& path) {
  if (path.size() < 2) return path;
  const std::string abs = Absolute(path);
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= abs.size()) {
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string c = abs.substr(i, j - i);
    i = j + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  std::string result;
  for (const auto& c : parts) {
    result += "/" + c;
    struct stat st;
    if (lstat(result.c_str(), &st) != 0) {
      std::string whole;
      for (const auto& p : parts) whole += "/" + p;
      throw LongPathError("Path " + whole + " does not exist!");
    }
  }
  // A path whose parts all vanish resolves to "/".
  return result.empty() ? "/" : result;
}

bool MailFile(const std::string& path) {
  const std::string prog = plat::FindProgram("xdg-email");
  if (prog.empty()) return false;
  size_t cut = path.find_last_of("/:");
  // The subject is the text after the last '/' or ':'.
  const std::string subject = cut == std::string::npos ? path : path.substr(cut + 1);
  plat::ProcessHandle h = plat::StartProgram(Absolute(prog), {"--subject", subject, "--attach", path});
  if (!h.valid()) return false;
  // Success needs the mail program to exit with status 0.
  return plat::WaitForProgram(h, true) == 0;
}

std::string DesktopExecQuote(const std::string& arg) {
  static const char* reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  bool needQuotes = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
  if (needQuotes) out += '"';
  for (char c : arg) {
    if (needQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (needQuotes) out += '"';
  return out;
}

namespace {
// A Desktop Entry string value: backslashes doubled.
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}
// Rejecting control bytes keeps a newline from starting a new key line inside the written entry.
bool HasControl(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}
}  // namespace

bool CreateShortcut(const TLinkInfo& info, std::string* error) {
  for (const std::string* s : {&info.Path, &info.Target, &info.WorkingDir, &info.Description, &info.Arguments,
                               &info.IconLocation}) {
    if (HasControl(*s)) {
      if (error) *error = "A shortcut text holds a control character.";
      return false;
    }
  }
  if (info.Path.empty() || info.Target.empty()) {
    if (error) *error = "The shortcut has no file or no target.";
    return false;
  }
  std::string file = info.Path;
  const std::string lower = LowerAscii(file);
  // A ".lnk" ending is dropped case-insensitively and ".desktop" added if missing, so
  // "/d/Tool.LNK" becomes "/d/Tool.desktop" with Name "Tool".
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".lnk") == 0) file = file.substr(0, file.size() - 4);
  if (LowerAscii(file).size() < 8 || LowerAscii(file).compare(file.size() - 8, 8, ".desktop") != 0) file += ".desktop";
  std::string name = FileNamePart(file);
  // The file name now always ends in ".desktop", so removing its last 8 characters leaves the base
  // name.
  name = name.substr(0, name.size() - 8);

  std::string exec;
  // An executable target runs directly with its split arguments; any other target is opened with
  // xdg-open and the arguments are not used.
  if (IsExecutableFile(info.Target)) {
    exec = DesktopExecQuote(info.Target);
    for (const auto& a : SplitCommand(info.Arguments)) exec += " " + DesktopExecQuote(a);
  } else {
    exec = "xdg-open " + DesktopExecQuote(info.Target);
  }
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + EscapeValue(name) + "\n";
  if (!info.Description.empty()) text += "Comment=" + EscapeValue(info.Description) + "\n";
  // The Exec value is escaped twice: quoting adds backslashes, and EscapeValue then doubles every
  // backslash for the Desktop Entry string format.
  text += "Exec=" + EscapeValue(exec) + "\n";
  if (!info.WorkingDir.empty()) text += "Path=" + EscapeValue(info.WorkingDir) + "\n";
  if (!info.IconLocation.empty()) text += "Icon=" + EscapeValue(info.IconLocation) + "\n";
  text += "Terminal=false\n";

  // Written beside the target name and renamed over it.
  if (!plat::io::ReplaceFile(file, text)) {
    if (error) *error = file + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool TShellLink::Save(std::string* error) const {
  // Copies the link's fields into a TLinkInfo and writes the shortcut through CreateShortcut,
  // passing back its result and error text.
  TLinkInfo info{Path, Target, WorkingDir, Description, Arguments, IconLocation, IconNumber, ShowCmd, HotKey};
  return CreateShortcut(info, error);
}

}  // namespace arvok
