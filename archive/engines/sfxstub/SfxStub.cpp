// The self-extractor stub. It reads the archive appended to its own
// program file and the header in front of it, asks where to extract (or
// takes the folder from the command line), extracts with the
// decompressing engine, and runs the header's command when the options
// allow it: after asking, or without asking only with the auto-run bit.
//
//   NAME [-d FOLDER] [-y | -n] [-p PASSWORD] [-l] [-h]
//     -d  extract into FOLDER without asking for it
//     -y  answer yes to every question (non-interactive)
//     -n  answer no to every question (non-interactive); existing files
//         are kept, whatever overwrite choice the program was made with
//     -p  password for encrypted entries
//     -l  list the entries and stop
// Without -y or -n it asks on the terminal; at the end of its input every
// question takes its default.
#include "SfxFile.h"

#include "engines/EngineAbi.h"
#include "engines/Engines.h"
#include "platform/FileIo.h"
#include "platform/TextCore.h"

#include <fcntl.h>
#include <getopt.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

extern char** environ;

namespace {

enum class Answers { Ask, Yes, No };

struct Settings {
  std::string dest;
  bool destGiven = false;
  Answers answers = Answers::Ask;
  std::string password;
  bool passwordGiven = false;
  bool listOnly = false;
};

Settings gSettings;

// One line from the terminal; def at the end of the input.
std::string AskLine(const std::string& prompt, const std::string& def) {
  std::cout << prompt << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) {
    std::cout << "\n";
    return def;
  }
  return line.empty() ? def : line;
}

bool AskYesNo(const std::string& question, bool def) {
  if (gSettings.answers == Answers::Yes) return true;
  if (gSettings.answers == Answers::No) return false;
  std::string a = AskLine(question + (def ? " [Y/n] " : " [y/N] "), def ? "y" : "n");
  return a[0] == 'y' || a[0] == 'Y';
}

std::string AskPassword() {
  std::cout << "Password: " << std::flush;
  termios old{};
  bool tty = ::tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty) {
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string pw;
  std::getline(std::cin, pw);
  if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
  std::cout << "\n";
  return pw;
}

// What came out of the archive goes to a terminal: no control byte raw.
std::string Shown(std::string_view s) { return plat::text::EscapeControls(s); }

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t == '/' ? t : "/tmp";
}

bool MakeFolders(const std::string& path) {
  std::string part;
  for (size_t pos = 0; pos != std::string::npos;) {
    pos = path.find('/', pos + 1);
    part = path.substr(0, pos);
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return plat::io::IsFolder(path);
}

// Prints each entry as it comes and counts the files written: an entry's
// messages follow its name, so a file counts once the next name (or the
// end) shows that none of them was an error. Folders are not counted.
class Printer : public eng::Reporter {
public:
  bool Report(int action, int error, int64_t, std::string_view text) override {
    if (action == ENG_ACT_NEW_FILE) {
      Settle();
      pending_ = !text.empty() && text.back() != '/' && text.back() != '\\';
      std::cout << "  " << Shown(text) << "\n";
    } else if (action == ENG_ACT_MESSAGE && error != 0) {
      pending_ = false;
      if (error == ENG_E_EXISTS) {
        ++skipped;
        if (!quietSkips) std::cerr << Shown(text) << "\n";
      } else {
        ++errors;
        std::cerr << Shown(text) << "\n";
      }
    }
    return true;
  }
  // Counts the last entry of a run.
  void Settle() {
    if (pending_) ++written;
    pending_ = false;
  }
  int errors = 0;
  int skipped = 0;
  int written = 0;
  bool quietSkips = false;

private:
  bool pending_ = false;
};

// Runs the command "program|parameters" in the extraction folder, with an
// argument vector; a bare program name is looked for in that folder first,
// then on PATH.
int RunCommand(const std::string& command, const std::string& folder) {
  const size_t bar = command.find('|');
  std::string program = command.substr(0, bar);
  const std::string params = bar == std::string::npos ? "" : command.substr(bar + 1);
  if (program.empty()) return 0;
  std::string path;
  if (program[0] == '/') {
    path = program;
  } else if (program.find('/') != std::string::npos || ::access((folder + "/" + program).c_str(), X_OK) == 0) {
    path = folder + "/" + program;
  } else if (const char* envPath = std::getenv("PATH")) {
    std::string dirs = envPath;
    for (size_t start = 0; start <= dirs.size();) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string cand = dirs.substr(start, end - start) + "/" + program;
      if (end > start && ::access(cand.c_str(), X_OK) == 0) {
        path = cand;
        break;
      }
      start = end + 1;
    }
  }
  if (path.empty()) {
    std::cerr << "Cannot find the program " << program << "\n";
    return 1;
  }
  std::vector<std::string> words = sfx::SplitParams(params);
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t in;
  ::posix_spawn_file_actions_init(&in);
  ::posix_spawn_file_actions_addchdir_np(&in, folder.c_str());
  int rc = ::posix_spawn(&pid, path.c_str(), &in, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&in);
  if (rc != 0) {
    std::cerr << "Cannot start " << path << ": " << std::strerror(rc) << "\n";
    return 1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// The program goes by whatever name the archive it carries was given.
std::string ProgramName(const char* argv0) {
  std::string n = argv0 && *argv0 ? argv0 : "sfx";
  const size_t slash = n.rfind('/');
  return slash == std::string::npos ? n : n.substr(slash + 1);
}

std::string UsageLine(const std::string& name) {
  return "usage: " + name + " [-d FOLDER] [-y | -n] [-p PASSWORD] [-l]\n";
}

int Usage(const std::string& name) {
  std::cerr << UsageLine(name) << "Try '" << name << " --help' for more.\n";
  return 2;
}

int Help(const std::string& name) {
  std::cout << UsageLine(name)
            << "Extracts the files of the archive carried inside this program.\n"
               "\n"
               "  -d, --dest FOLDER      extract into FOLDER without asking for it\n"
               "  -y, --yes              answer yes to every question\n"
               "  -n, --no               answer no to every question: existing files\n"
               "                         are kept, whatever the program was made to do\n"
               "  -p, --password TEXT    password for encrypted entries\n"
               "  -l, --list             list the entries and stop\n"
               "  -h, --help             show this help and stop\n"
               "\n"
               "Without -y or -n it asks on the terminal; at the end of its input\n"
               "every question takes its default. With -y, or when nothing is asked,\n"
               "existing files are treated as the program was made to treat them.\n";
  return 0;
}

}  // namespace

namespace {

// The options; false for a run that ends here (help, bad usage), with
// its exit code in *code.
bool ParseOptions(int argc, char** argv, const std::string& name, int* code) {
  static const option kLong[] = {{"dest", required_argument, nullptr, 'd'},
                                 {"yes", no_argument, nullptr, 'y'},
                                 {"no", no_argument, nullptr, 'n'},
                                 {"password", required_argument, nullptr, 'p'},
                                 {"list", no_argument, nullptr, 'l'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {nullptr, 0, nullptr, 0}};
  int opt;
  while ((opt = ::getopt_long(argc, argv, "d:ynp:lh", kLong, nullptr)) != -1) {
    switch (opt) {
      case 'd':
        gSettings.dest = optarg;
        gSettings.destGiven = true;
        break;
      case 'y': gSettings.answers = Answers::Yes; break;
      case 'n': gSettings.answers = Answers::No; break;
      case 'p':
        gSettings.password = optarg;
        gSettings.passwordGiven = true;
        break;
      case 'l': gSettings.listOnly = true; break;
      case 'h': *code = Help(name); return false;
      default: *code = Usage(name); return false;
    }
  }
  if (optind == argc) return true;
  *code = Usage(name);
  return false;
}

// The payload of this program's own file; false after saying why.
bool ReadOwnPayload(sfx::Payload& p, std::string& self) {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) {
    std::cerr << "Cannot find this program's own file\n";
    return false;
  }
  path[n] = 0;
  self = path;
  std::string why;
  if (sfx::ReadPayloadFile(self, p, why)) return true;
  std::cerr << self << ": " << why << "\n";
  return false;
}

// The folder extracted into, opened once: the engine writes beneath it.
int gFolder = -1;

// The folder to extract into, made and opened into gFolder (it must be
// enterable); its full path, or "" after saying why. The program's own
// current folder stays where it was.
std::string OpenFolder(const sfx::Payload& p) {
  std::string def = p.defaultDir == "><" ? TempFolder() : p.defaultDir;
  if (def.empty()) def = ".";
  const std::string dest = gSettings.destGiven                 ? gSettings.dest
                           : gSettings.answers == Answers::Ask ? AskLine("Extract to [" + Shown(def) + "]: ", def)
                                                               : def;
  if (MakeFolders(dest)) gFolder = ::open(dest.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (gFolder < 0 || ::faccessat(gFolder, ".", X_OK, AT_EACCESS) != 0) {
    std::cerr << "Cannot use the folder " << Shown(dest) << ": " << std::strerror(errno) << "\n";
    return {};
  }
  char full[PATH_MAX];
  return ::realpath(dest.c_str(), full) ? full : dest;
}

// The entries picked (with 0x02, when asking); empty is all.
std::vector<std::string> ChooseFiles(const sfx::Payload& p) {
  std::vector<std::string> specs;
  if (!(p.options & sfx::kAskFiles) || gSettings.answers != Answers::Ask) return specs;
  for (size_t i = 0; i < p.entries.size(); ++i) std::cout << (i + 1) << "\t" << Shown(p.entries[i].name) << "\n";
  const std::string pick = AskLine("Files to extract (numbers, empty = all): ", "");
  for (const std::string& w : sfx::SplitParams(pick)) {
    const size_t k = std::strtoul(w.c_str(), nullptr, 10);
    if (k >= 1 && k <= p.entries.size()) specs.push_back(p.entries[k - 1].name);
  }
  return specs;
}

bool Selected(const std::vector<std::string>& specs, const sfx::Entry& e) {
  if (specs.empty()) return true;
  for (const std::string& s : specs)
    if (s == e.name) return true;
  return false;
}

// What happens to files that exist: 'a' always overwrite, 'n' never, 'c'
// confirm each. The maker's choice, or the user's when asked; "-n" keeps
// every existing file whatever the maker chose, as it answers no to any
// overwrite. (Auto-run answers no to the questions it skips, but leaves
// the maker's choice as it is.)
char OverwriteMode(uint8_t o, bool keepExisting) {
  if (keepExisting) return 'n';
  char mode = (o & sfx::kOverwriteAlways) ? 'a' : (o & sfx::kOverwriteNever) ? 'n' : 'c';
  if (!(o & sfx::kHideOverwriteBox) && gSettings.answers == Answers::Ask) {
    const std::string m =
        AskLine(std::string("Existing files: (c)onfirm each, overwrite (a)lways, (n)ever [") + mode + "]: ",
                std::string(1, mode));
    if (m[0] == 'a' || m[0] == 'n' || m[0] == 'c') mode = m[0];
  }
  return mode;
}

// In confirm mode, the existing files the user lets go.
std::vector<std::string> ConfirmedOverwrites(const sfx::Payload& p, const std::vector<std::string>& specs,
                                             const std::string& folder) {
  std::vector<std::string> overwrite;
  for (const sfx::Entry& e : p.entries) {
    if (e.IsFolder() || !Selected(specs, e) || !plat::io::Exists(folder + "/" + e.name, false)) continue;
    if (AskYesNo("Overwrite " + e.name + "?", false)) overwrite.push_back(e.name);
  }
  return overwrite;
}

// Extracts the selection, then the confirmed overwrites; the count of
// files written, the failures on stderr.
void Extract(const std::string& self, const sfx::Payload& p, const std::vector<std::string>& specs, char mode,
             const std::string& folder, Printer& printer) {
  const std::vector<std::string> overwrite =
      mode == 'c' ? ConfirmedOverwrites(p, specs, folder) : std::vector<std::string>();
  bool encrypted = false;
  for (const sfx::Entry& e : p.entries) encrypted = encrypted || (e.Encrypted() && Selected(specs, e));
  if (encrypted && !gSettings.passwordGiven && gSettings.answers == Answers::Ask) gSettings.password = AskPassword();
  eng::UnzipOptions u;
  u.archive = self;
  u.folder = gFolder;
  u.specs = specs;
  u.password = gSettings.password;
  u.dirNames = true;
  u.overwrite = mode == 'a';
  printer.quietSkips = !overwrite.empty();
  eng::RunUnzip(u, printer);
  printer.Settle();
  if (overwrite.empty()) return;
  u.specs = overwrite;
  u.overwrite = true;
  eng::RunUnzip(u, printer);
  printer.Settle();
}

// The command: without asking only with auto-run.
int RunCommandStep(const sfx::Payload& p, const std::string& folder) {
  if (p.command.empty()) return 0;
  const size_t bar = p.command.find('|');
  std::string shown = p.command.substr(0, bar);
  if (bar != std::string::npos && bar + 1 < p.command.size()) shown += " " + p.command.substr(bar + 1);
  if ((p.options & sfx::kAutoRun) || AskYesNo("Run " + shown + "?", false)) return RunCommand(p.command, folder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = ProgramName(argc > 0 ? argv[0] : nullptr);
  int code = 0;
  if (!ParseOptions(argc, argv, name, &code)) return code;
  const bool keepExisting = gSettings.answers == Answers::No;
  sfx::Payload p;
  std::string self;
  if (!ReadOwnPayload(p, self)) return 2;
  if (!p.caption.empty()) std::cout << Shown(p.caption) << "\n";
  if (!(p.options & sfx::kNoSizeCheck) && !p.complete) {
    std::cerr << "The archive in this program is incomplete or damaged: its size does not match.\n";
    return 2;
  }
  if (gSettings.listOnly) {
    for (const sfx::Entry& e : p.entries) std::cout << e.size << "\t" << Shown(e.name) << "\n";
    return 0;
  }
  // With auto-run nothing is asked.
  if ((p.options & sfx::kAutoRun) && gSettings.answers == Answers::Ask) gSettings.answers = Answers::No;
  const std::string folder = OpenFolder(p);
  if (folder.empty()) return 2;
  const std::vector<std::string> specs = ChooseFiles(p);
  Printer printer;
  Extract(self, p, specs, OverwriteMode(p.options, keepExisting), folder, printer);
  std::cout << printer.written << " file(s) extracted to " << folder << "\n";
  if (printer.errors > 0) {
    std::cerr << printer.errors << " file(s) could not be extracted\n";
    return 1;
  }
  return RunCommandStep(p, folder);
}
