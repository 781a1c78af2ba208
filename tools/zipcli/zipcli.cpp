// zipcli: the archive component from the command line, unattended.
//
//   zipcli add ARCHIVE [--level N] [--recurse] [--dirnames] [--move]
//                      [--update|--freshen] [--password P] SPECS...
//   zipcli delete ARCHIVE SPECS...
//   zipcli extract ARCHIVE DIR [--dirnames] [--overwrite] [--password P] [SPECS...]
//   zipcli test ARCHIVE
//   zipcli sfx ARCHIVE STUB
//   zipcli unsfx EXE
//
// It prints every message (engine messages with their code) and every file
// processed, and exits 1 when the operation failed or reported an error
// for any file it was asked to handle (said at the end on stderr: one in
// the closing line, several listed before it), or
// its report could not be written, 2 on bad usage. An archive to extract
// or test that is missing or cannot be read is named with the cause on
// stderr (status 1), and nothing is made; so is one the component refuses
// as a whole (a file of any size that is no archive among them), with its
// message. An extract that fails without writing anything takes away the
// folders it made. An archive without entries tests clean and extracts
// nothing, with status 0; an extract folder that cannot be made ends the
// run with the system's reason. Every refusal of the component during a
// verb (a question nobody is there to answer among them), and the engines'
// refusal of entries in a method they do not decode, is said once on
// stderr, on one line with what was being done, the path and the reason
// ("zipcli: cannot add to PATH: TEXT"), and fails the run; so is a failed
// sfx or unsfx, from its result when the component said nothing. A failed
// run that no refusal explained ends with such a line of its own.
// The engines are taken from the tool's own folder.
#include "ArchivePath.h"
#include "platform/FileIo.h"
#include "platform/TextCore.h"
#include "zip/ZipArchiver.h"

#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

using namespace zip;

namespace {

// Names and messages go to a terminal: no control byte raw.
std::string Shown(const std::string& s) { return plat::text::EscapeControls(s); }

// Plain C output: the tool starts no stream and no locale of its own.
void Print(std::FILE* to, const std::string& s) { std::fwrite(s.data(), 1, s.size(), to); }

// A message of the component's own table keeps the line breaks of its text;
// what fills its placeholders (names) is escaped like any name. A text that
// does not read as that message is escaped whole.
std::string ShownMessage(const std::string& text, int id) {
  const std::string form = LoadMessageText(id, "");
  if (form.empty()) return Shown(text);
  // The literal pieces between the placeholders (%s, %d, %.1d; "%%" is "%").
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < form.size(); ++i) {
    if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == '%') {
      pieces.back() += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (form[i] == '%' && j < form.size() && form[j] == '.')
      for (++j; j < form.size() && form[j] >= '0' && form[j] <= '9';) ++j;
    if (form[i] == '%' && j < form.size() && (form[j] == 's' || form[j] == 'd')) {
      pieces.emplace_back();
      i = j;
      continue;
    }
    pieces.back() += form[i];
  }
  auto literal = [](const std::string& piece) {
    std::string out;
    size_t from = 0;
    for (size_t at; (at = piece.find('\n', from)) != std::string::npos; from = at + 1)
      out += Shown(piece.substr(from, at - from)) + "\n";
    return out + Shown(piece.substr(from));
  };
  const std::string& head = pieces.front();
  const std::string& tail = pieces.back();
  if (pieces.size() == 1) return text == head ? literal(head) : Shown(text);
  if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return Shown(text);
  std::string out = literal(head);
  size_t at = head.size();
  const size_t end = text.size() - tail.size();
  for (size_t k = 1; k + 1 < pieces.size(); ++k) {
    const size_t found = text.find(pieces[k], at);
    if (found == std::string::npos || found + pieces[k].size() > end) return Shown(text);
    out += Shown(text.substr(at, found - at)) + literal(pieces[k]);
    at = found + pieces[k].size();
  }
  return out + Shown(text.substr(at, end - at)) + literal(tail);
}

// A test's closing line, "2 of 9 entries of X have errors", sums up the
// errors already reported: the number of entries with errors (2), -1 when
// text is no such line.
long long TestSummaryErrors(const std::string& text) {
  size_t i = 0;
  auto number = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  auto word = [&](const char* w) {
    const size_t n = std::strlen(w);
    if (text.compare(i, n, w) != 0) return false;
    i += n;
    return true;
  };
  const std::string tail = " have errors";
  const bool summary = number() && word(" of ") && number() && word(" entries of ") && text.size() >= i + tail.size() &&
                       text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  return summary ? std::strtoll(text.c_str(), nullptr, 10) : -1;
}

// What was not handled: the engines' error messages, each naming its file,
// for the closing list; and how many entries had errors when a test's
// closing line says so. A message may stand for several entries (a method
// not decoded names every entry it kept back), so that count, when there
// is one, is the count of errors.
//
// The refusals during the operation, the component's own (what an
// unattended run says in place of an answer among them) and the engines'
// (a method they do not decode), go to standard error as well, each once,
// with what was being done: "zipcli: cannot add to PATH: TEXT"; they are
// not listed again.
struct Failures {
  std::vector<std::string> messages;  // listed at the end
  long long entries = -1;
  std::string doing;            // "cannot add to PATH" while the operation runs
  std::string stub;             // the self-extractor's stub given
  long long refusedErrors = 0;  // engine errors said as refusals
  bool refused = false;
  bool empty() const { return messages.empty() && refusedErrors == 0; }
  long long Count() const { return entries >= 0 ? entries : static_cast<long long>(messages.size()) + refusedErrors; }
};

int Usage() {
  std::fputs(
      "usage:\n"
      "  zipcli add ARCHIVE [--level N] [--recurse] [--dirnames] [--move] [--update|--freshen]"
      " [--password P] [--span SIZE] SPECS...\n"
      "    --span SIZE writes a spanned set of part files (ARCHIVE001.zip, ...) of at most\n"
      "    SIZE bytes each (suffix k or m for KiB or MiB); extract and test read such a set\n"
      "    through its last part, the one named when it was written\n"
      "  zipcli delete ARCHIVE SPECS...\n"
      "  zipcli extract ARCHIVE DIR [--dirnames] [--overwrite] [--password P] [SPECS...]\n"
      "  zipcli test ARCHIVE\n"
      "  zipcli sfx ARCHIVE STUB\n"
      "  zipcli unsfx EXE\n",
      stderr);
  return 2;
}

// "1440k", "100m", "65536": bytes; -1 when it is no size.
int64_t ParseSize(const std::string& text) {
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || n <= 0 || n > (int64_t{1} << 40)) return -1;
  const std::string unit = end;
  if (unit.empty()) return n;
  if (unit == "k" || unit == "K") return n * 1024;
  if (unit == "m" || unit == "M") return n * 1024 * 1024;
  return -1;
}

std::string ProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, size_t(n));
  return p.substr(0, p.find_last_of('/'));
}

// An archive to read must be there and be a file that can be read: else
// the path and the cause, and nothing is made.
bool ArchiveReadable(const std::string& path) {
  const std::string why = tools::ArchiveUnreadableReason(path);
  if (why.empty()) return true;
  Print(stderr, "zipcli: cannot read the archive " + Shown(path) + ": " + why + "\n");
  return false;
}

// What is wrong with a file given: it cannot be read (the system's
// reason), or it is empty; "" when neither.
std::string FileTrouble(const std::string& path) {
  const std::string why = tools::ArchiveUnreadableReason(path);
  if (!why.empty()) return why;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size == 0 ? "it is empty (0 bytes)" : "";
}

// A refusal as said on standard error: a stub the component did not take
// is named as the user gave it, with what is wrong with it.
std::string RefusalText(const TZipArchiver& self, const Failures& failures, const std::string& text) {
  if (self.LastErrCode != msg::StubNotFound || failures.stub.empty()) return text;
  const std::string trouble =
      failures.stub[0] != '/' ? "a stub is taken by its full path only" : FileTrouble(failures.stub);
  return text + " (the stub given: " + failures.stub + (trouble.empty() ? "" : ": " + trouble) + ")";
}

// The messages and files processed go to standard output; the engines'
// errors, each naming its file, are kept for the closing list.
void Listen(TZipArchiver& z, Failures& failures) {
  z.OnMessage = [&failures](TZipArchiver& self, int code, const std::string& text) {
    if (code == EngineNoteNameBytes) return Print(stdout, "note: " + Shown(text) + "\n");
    const long long summed = code != 0 ? TestSummaryErrors(text) : -1;
    const bool engineRefusal = summed < 0 && code == EngineMethodRefused;
    if (summed >= 0) failures.entries = summed;
    else if (engineRefusal) ++failures.refusedErrors;
    else if (code != 0) failures.messages.push_back(text);
    if (code != 0) Print(stdout, "message " + std::to_string(code) + ": " + Shown(text) + "\n");
    else Print(stdout, "message: " + ShownMessage(text, self.LastErrCode) + "\n");
    if (failures.doing.empty() || !(engineRefusal || IsOwnRefusal(self, code, text))) return;
    tools::SayFailure("zipcli", failures.doing, RefusalText(self, failures, text));
    failures.refused = true;
  };
  z.OnProgress = [](TZipArchiver&, ProgressType t, const std::string& name, int64_t size) {
    if (t == ProgressType::ProgrNewFile)
      Print(stdout, "file: " + Shown(name) + " (" + std::to_string(size) + " bytes)\n");
  };
}

// Options and specifications after the fixed arguments; false on a bad one.
bool ParseOptions(const std::vector<std::string>& args, size_t first, TZipArchiver& z,
                  std::vector<std::string>& specs) {
  bool bad = false;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) {
        bad = true;
        return {};
      }
      return args[++i];
    };
    if (a == "--level") z.AddCompLevel = std::atoi(value().c_str());
    else if (a == "--recurse") z.AddOptions.Include(AddOptsEnum::AddRecurseDirs);
    else if (a == "--dirnames") {
      z.AddOptions.Include(AddOptsEnum::AddDirNames);
      z.ExtrOptions.Include(ExtrOptsEnum::ExtrDirNames);
    } else if (a == "--move") z.AddOptions.Include(AddOptsEnum::AddMove);
    else if (a == "--update") z.AddOptions.Include(AddOptsEnum::AddUpdate);
    else if (a == "--freshen") z.AddOptions.Include(AddOptsEnum::AddFreshen);
    else if (a == "--overwrite") z.ExtrOptions.Include(ExtrOptsEnum::ExtrOverWrite);
    else if (a == "--span") {
      const int64_t size = ParseSize(value());
      if (size < 0) bad = true;
      z.MaxVolumeSize = size;
      z.MinFreeVolumeSize = 1;
      z.AddOptions.Include(AddOptsEnum::AddDiskSpan);
    } else if (a == "--password") {
      z.Password = value();
      z.AddOptions.Include(AddOptsEnum::AddEncrypt);
    } else if (a.rfind("--", 0) == 0) bad = true;
    else specs.push_back(a);
  }
  return !bad;
}

// A run that ended before the operation, its reason given: status 1.
constexpr int kNotRun = -1;

int AddOrDelete(TZipArchiver& z, const std::string& verb, const std::string& archive,
                const std::vector<std::string>& specs, Failures& failures) {
  if (!tools::ListedOrSaid(z, archive, "zipcli")) return kNotRun;
  z.FSpecArgs = specs;
  failures.doing = (verb == "add" ? "cannot add to " : "cannot delete from ") + archive;
  if (verb == "add") z.AddFiles();
  else z.DeleteFiles();
  const int rc = z.FilesProcessed > 0 && failures.empty() && !failures.refused ? 0 : 1;
  std::printf("%d file(s) processed\n", z.FilesProcessed);
  if (rc == 0 && z.AddOptions.Has(AddOptsEnum::AddDiskSpan))
    Print(stdout, "spanned set, last part " + Shown(z.ZipFilename()) + "\n");
  return rc;
}

// path made absolute, to say which folders a run made.
std::string Absolute(const std::string& path) {
  char cwd[PATH_MAX];
  if (path.empty() || path[0] == '/' || !::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// A failed extract that wrote nothing leaves no folder it made; only empty
// ones go, innermost first.
void RemoveMadeFolders(const std::vector<std::string>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
}

// The extract's folder, made with those missing on its way. made gets, in
// order, the folders this run's own mkdir made: one another run made
// meanwhile is gone on into and never counts as this run's. One that
// cannot be made ends the run with the system's reason, before anything is
// written; the component then opens the folder itself, once.
bool MakeTargetFolder(const std::string& folder, std::vector<std::string>& made) {
  std::string p = Absolute(folder);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::vector<std::string> missing;  // innermost first
  for (std::string at = p; at.size() > 1 && plat::io::KindOf(at) == plat::io::PathKind::Missing;) {
    missing.push_back(at);
    const size_t slash = at.rfind('/');
    if (slash == std::string::npos) break;
    at.resize(slash == 0 ? 1 : slash);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) == 0) {
      made.push_back(*it);
    } else if (errno != EEXIST) {
      const int err = errno;
      RemoveMadeFolders(made);
      Print(stderr, "zipcli: cannot make the folder " + Shown(folder) + ": " + std::strerror(err) + "\n");
      return false;
    }
  }
  return true;
}

// A run holds its extract folder with a shared lock while it writes there.
// A failed run takes back a folder it made only when it can turn its own
// hold exclusive without waiting, so no other run is writing there; a run
// that finds the folder taken back before it held it makes it again. Two
// runs into one new folder never take each other's folder away. A folder
// this user may not read is not held (nothing of ours made it).
class FolderHold {
public:
  FolderHold() = default;
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  ~FolderHold() { Drop(); }
  // False when the folder at path is no longer the one opened: another run
  // took it back meanwhile.
  bool Take(const std::string& path) {
    Drop();
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return errno != ENOENT;
    while (::flock(fd_, LOCK_SH) != 0 && errno == EINTR) {}
    if (plat::io::IsFileNamedBy(fd_, path)) return true;
    Drop();
    return false;
  }
  // True when no other run holds the folder (or this run holds none).
  bool Alone() const { return fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

private:
  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// The folder made and held; a folder taken back by another run before this
// one held it is made again (a few times: each time another run gave up).
bool MakeAndHoldTarget(const std::string& folder, std::vector<std::string>& made, FolderHold& hold) {
  for (int tries = 0; tries < 100; ++tries) {
    if (!MakeTargetFolder(folder, made)) return false;
    if (hold.Take(Absolute(folder))) return true;
  }
  Print(stderr, "zipcli: cannot make the folder " + Shown(folder) + ": another run takes it away each time\n");
  return false;
}

// The closing count; the status: 0 when something was done (or there was
// nothing to do) without an error.
int ReportProcessed(TZipArchiver& z, bool empty, const Failures& failures) {
  std::printf("%d file(s) processed", z.FilesProcessed);
  if (!failures.empty()) std::printf(", %lld error(s)", failures.Count());
  std::fputs("\n", stdout);
  return (z.FilesProcessed > 0 || empty) && failures.empty() && !failures.refused ? 0 : 1;
}

int ExtractOrTest(TZipArchiver& z, const std::string& verb, const std::vector<std::string>& args,
                  const std::vector<std::string>& specs, Failures& failures) {
  const std::string path = Absolute(args[1]);
  if (!ArchiveReadable(path) || !tools::ListedOrSaid(z, path, "zipcli")) return kNotRun;
  std::vector<std::string> made;
  FolderHold hold;
  if (verb == "test") z.ExtrOptions.Include(ExtrOptsEnum::ExtrTest);
  else if (!MakeAndHoldTarget(args[2], made, hold)) return kNotRun;
  else z.ExtrBaseDir = args[2];
  // An unattended extract must not take the encrypt option as a request
  // for the dummy password.
  z.AddOptions.Exclude(AddOptsEnum::AddEncrypt);
  // An archive without entries holds nothing to fail on: it tests clean
  // and extracts nothing, and says so.
  const bool empty = z.Count() == 0 && specs.empty();
  z.FSpecArgs = specs;
  failures.doing = (verb == "test" ? "cannot test " : "cannot extract from ") + path;
  z.ExtractFiles();
  if (empty && verb == "extract" && failures.empty())
    std::fputs("the archive holds no entries; nothing to extract\n", stdout);
  const int rc = ReportProcessed(z, empty, failures);
  if (rc != 0 && z.FilesProcessed == 0 && hold.Alone()) RemoveMadeFolders(made);
  return rc;
}

// Why a conversion with result r (errno err right after it) failed, when
// the component did not say it: -1 the output could not be made or put in
// place, -2 it could not be written, -3 the stub or the input could not be
// read, -9 what was written does not read back as it should.
std::string ConversionFailure(bool sfx, int r, int err, const std::string& input, const std::string& output,
                              const std::string& stub) {
  const std::string reason = err != 0 ? std::strerror(err) : "";
  if (r == -1 && plat::io::KindOf(output) != plat::io::PathKind::Missing && !plat::io::IsFile(output))
    return "cannot write " + output + ": it is not a regular file";
  if (r == -1 || r == -2) return "cannot write " + output + ": " + (reason.empty() ? std::strerror(EIO) : reason);
  if (r == -3 && sfx && !tools::ArchiveUnreadableReason(stub).empty())
    return "cannot read the stub " + stub + ": " + tools::ArchiveUnreadableReason(stub);
  if (r == -3 && !FileTrouble(input).empty()) return "cannot read " + input + ": " + FileTrouble(input);
  if (r == -3) return "cannot read " + input + (reason.empty() ? "" : ": " + reason);
  return "what was written to " + output + " does not read back as " + (sfx ? "the archive" : "an archive") +
         " (result " + std::to_string(r) + ")";
}

int Sfx(TZipArchiver& z, const std::string& verb, const std::string& archive, const std::vector<std::string>& specs,
        Failures& failures) {
  const bool sfx = verb == "sfx";
  if (!tools::ListedOrSaid(z, archive, "zipcli")) return kNotRun;
  failures.doing = (sfx ? "cannot make a self-extractor of " : "cannot take the archive out of ") + archive;
  if (sfx) z.SFXPath = failures.stub = specs[0];
  errno = 0;
  const int r = sfx ? z.MakeSelfExtracting() : z.MakeZipFromSelfExtracting();
  const int err = errno;
  std::printf("result %d\n", r);
  if (r != 0 && !failures.refused) {
    // The component writes beside its input, the extension changed.
    const size_t dot = archive.find_last_of('.'), slash = archive.find_last_of('/');
    const bool named = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string output = (named ? archive.substr(0, dot) : archive) + (sfx ? ".exe" : ".zip");
    tools::SayFailure("zipcli", failures.doing,
                      ConversionFailure(sfx, r, err, archive, output, specs.empty() ? "" : specs[0]));
    failures.refused = true;
  }
  return r == 0 ? 0 : 1;
}

// The closing list of what was not handled, and whether the report got
// out: a report that cannot be written is a failure.
int Close(int rc, const Failures& failures) {
  // One failure is said once, by the closing line below; several are
  // listed, and the closing line counts them.
  const bool closingSaysIt = rc != 0 && !failures.refused && !failures.doing.empty() && failures.messages.size() == 1;
  if (!failures.messages.empty() && !closingSaysIt) {
    std::fputs("not handled:\n", stderr);
    for (const std::string& f : failures.messages) Print(stderr, "  " + Shown(f) + "\n");
  }
  // A failed run ends with one line of its own, as a refusal does, so that
  // a script reading only "zipcli:" lines learns that it failed and why.
  if (rc != 0 && !failures.refused && !failures.doing.empty()) {
    const std::string why = failures.messages.size() == 1 ? failures.messages[0]
                            : failures.messages.empty()   ? std::string("nothing was done")
                                                        : std::to_string(failures.Count()) + " error(s), listed above";
    tools::SayFailure("zipcli", failures.doing, why);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int err = errno;
    Print(stderr, std::string("zipcli: cannot write the report: ") + std::strerror(err ? err : EIO) + "\n");
    return 1;
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return Usage();
  const std::string verb = args[0];
  const std::string archive = args[1];
  if (verb == "extract" && args.size() < 3) return Usage();

  TZipArchiver z;
  z.Unattended = true;
  z.SetDLLDirectory(ProgramFolder());
  Failures failures;
  Listen(z, failures);
  std::vector<std::string> specs;
  if (!ParseOptions(args, verb == "extract" ? 3 : 2, z, specs)) return Usage();

  int rc = 0;
  if (verb == "add" || verb == "delete") {
    if (specs.empty()) return Usage();
    rc = AddOrDelete(z, verb, archive, specs, failures);
  } else if (verb == "extract" || verb == "test") {
    if (verb == "test" && !specs.empty()) return Usage();
    rc = ExtractOrTest(z, verb, args, specs, failures);
  } else if (verb == "sfx" || verb == "unsfx") {
    if (specs.size() != (verb == "sfx" ? 1u : 0u)) return Usage();
    rc = Sfx(z, verb, archive, specs, failures);
  } else {
    return Usage();
  }
  return rc == kNotRun ? 1 : Close(rc, failures);
}
