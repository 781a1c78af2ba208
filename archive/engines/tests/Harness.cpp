/*
 * Loads the two engine libraries once and turns ZipArgs and UnzipArgs into requests of either
 * layout. A Recorder passed as Caller collects every callback into an Outcome. The Recorder, the
 * argument strings and the spec array must outlive the exec call, and they do because each is a
 * local of Zip or Unzip. The file also has helpers: a working-folder guard, file times, a tree
 * snapshot, seeded data makers and a program runner. It also holds a small ZIP writer and a
 * central-directory reader, which check the engines without using their own code.
 */
#include "Harness.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <stdexcept>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace th {

// Messages and ErrorCodes use the same filter, so their indices pair up.
std::vector<std::string> Outcome::Messages() const {
  std::vector<std::string> out;
  for (auto& e : events)
    if (e.action == ENG_ACT_MESSAGE) out.push_back(e.text);
  return out;
}
std::vector<int> Outcome::ErrorCodes() const {
  std::vector<int> out;
  for (auto& e : events)
    if (e.action == ENG_ACT_MESSAGE) out.push_back(e.error);
  return out;
}
bool Outcome::HasError(int code) const {
  for (auto& e : events)
    if (e.action == ENG_ACT_MESSAGE && e.error == code) return true;
  return false;
}
std::vector<std::string> Outcome::NewFiles() const {
  std::vector<std::string> out;
  for (auto& e : events)
    if (e.action == ENG_ACT_NEW_FILE) out.push_back(e.text);
  return out;
}

// MessageText is a fixed field that need not end in a NUL, so strnlen stops at the field's size.
// With no Answer set, the callback returns 0, which means go on.
int32_t RecordingCallback(EngineCallbackRecord* r) {
  auto* rec = static_cast<Recorder*>(r->Caller);
  rec->run->events.push_back({r->ActionCode, r->ErrorCode, r->SizeValue64,
                              std::string(r->MessageText, strnlen(r->MessageText, sizeof r->MessageText))});
  return rec->answer ? rec->answer(*r) : 0;
}

// The function-local static loads both libraries on the first call. If the constructor throws, the
// static is not set, and the next call tries again.
Engines& Engines::Get() {
  static Engines e;
  return e;
}

Engines::Engines() {
  // RTLD_NOW makes unresolved symbols fail here rather than at the first call. RTLD_LOCAL keeps
  // each engine's symbols from binding to the other's.
  void* z = dlopen(ZIPENG_PATH, RTLD_NOW | RTLD_LOCAL);
  void* u = dlopen(UNZENG_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!z || !u) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  zipExec_ = reinterpret_cast<ZipEngExecFn>(dlsym(z, "ZipEngExec"));
  zipVersion_ = reinterpret_cast<GetZipEngVersionFn>(dlsym(z, "GetZipEngVersion"));
  unzExec_ = reinterpret_cast<UnzEngExecFn>(dlsym(u, "UnzEngExec"));
  unzVersion_ = reinterpret_cast<GetUnzEngVersionFn>(dlsym(u, "GetUnzEngVersion"));
  if (!zipExec_ || !zipVersion_ || !unzExec_ || !unzVersion_) throw std::runtime_error("dlsym");
}

// A true flag is sent as -1, with every bit set.
static int32_t Flag(bool b) { return b ? -1 : 0; }

template <class Head>
static void FillZipHead(Head& h, const ZipArgs& a, Recorder* rec, const char* pw) {
  h.Caller = rec;
  h.Version = ZIP_REQUEST_VERSION;
  h.Callback = &RecordingCallback;
  h.PasswordText = pw;
  h.EncryptFlag = Flag(a.encrypt);
  h.HiddenFilesFlag = Flag(a.hidden);
  h.NoDirEntriesFlag = Flag(!a.dirEntries);
  h.AlwaysOnFlag = -1;
  h.Level = a.level;
  h.NoDirNamesFlag = Flag(!a.dirNames);
  h.RecurseFlag = a.recurse ? 0xFFFF : 0;
  h.AddModeFlag = Flag(!a.remove);
  h.ForceDosFlag = Flag(a.forceDos);
  h.MoveFlag = Flag(a.move);
  h.DeleteFlag = Flag(a.remove);
  h.UpdateFlag = Flag(a.update);
  // Freshen is sent only without update, which matches the rule the engine applies itself.
  h.FreshenFlag = Flag(a.freshen && !a.update);
  h.ZipTimeFlag = Flag(a.zipTime);
  h.SpecCount = int32_t(a.specs.size());
  h.ArchiveName = a.archive.c_str();
}

Outcome Engines::Zip(const ZipArgs& a, Answer answer) {
  Outcome run;
  Recorder rec{&run, std::move(answer)};
  // An empty password goes to the engine as null, meaning no password.
  const char* pw = a.password.empty() ? nullptr : a.password.c_str();
  if (a.oldLayout) {
    auto* r = new ZipRequestOld();
    // Zeroing first leaves every field the fill does not set at 0.
    std::memset(r, 0, sizeof *r);
    FillZipHead(r->h, a, &rec, pw);
    r->Marker = ENGINE_REQUEST_MARKER;
    for (size_t i = 0; i < a.specs.size(); ++i) r->Specs[i] = a.specs[i].c_str();
    run.result = zipExec_(r);
    delete r;
  } else {
    ZipRequest r;
    std::memset(&r, 0, sizeof r);
    FillZipHead(r.h, a, &rec, pw);
    // Typed specs come first, then the picks. A pick's EntryNumber is its place plus one, so place
    // 0 is sent as 1. Typed specs keep EntryNumber 0 from value-initialisation.
    std::vector<ZipFileSpec> specs(a.specs.size() + a.picks.size());
    for (size_t i = 0; i < a.specs.size(); ++i) specs[i].FileSpec = a.specs[i].c_str();
    for (size_t i = 0; i < a.picks.size(); ++i) {
      specs[a.specs.size() + i].FileSpec = a.picks[i].second.c_str();
      specs[a.specs.size() + i].EntryNumber = a.picks[i].first + 1;
    }
    // SpecCount is set again so that it counts the picks too.
    r.h.SpecCount = int32_t(specs.size());
    r.FileSpecs = specs.data();
    r.TempDirText = a.tempDir.empty() ? nullptr : a.tempDir.c_str();
    r.Marker = ENGINE_REQUEST_MARKER;
    run.result = zipExec_(&r);
  }
  return run;
}

template <class Head>
static void FillUnzipHead(Head& h, const UnzipArgs& a, Recorder* rec, const char* pw) {
  h.Caller = rec;
  h.Version = UNZIP_REQUEST_VERSION;
  h.Callback = &RecordingCallback;
  h.PasswordText = pw;
  h.TestFlag = Flag(a.test);
  h.AlwaysOnFlag = -1;
  h.UpdateFlag = Flag(a.update);
  h.FreshenFlag = Flag(a.freshen && !a.update);
  h.DirNamesFlag = Flag(a.dirNames);
  h.OverwriteFlag = Flag(a.overwrite);
  h.SpecCount = int32_t(a.specs.size());
  h.ArchiveName = a.archive.c_str();
}

// Mirrors Zip using the unzip request types, which have no temporary folder.
Outcome Engines::Unzip(const UnzipArgs& a, Answer answer) {
  Outcome run;
  Recorder rec{&run, std::move(answer)};
  const char* pw = a.password.empty() ? nullptr : a.password.c_str();
  if (a.oldLayout) {
    auto* r = new UnzipRequestOld();
    std::memset(r, 0, sizeof *r);
    FillUnzipHead(r->h, a, &rec, pw);
    r->Marker = ENGINE_REQUEST_MARKER;
    for (size_t i = 0; i < a.specs.size(); ++i) r->Specs[i] = a.specs[i].c_str();
    run.result = unzExec_(r);
    delete r;
  } else {
    UnzipRequest r;
    std::memset(&r, 0, sizeof r);
    FillUnzipHead(r.h, a, &rec, pw);
    std::vector<UnzipFileSpec> specs(a.specs.size() + a.picks.size());
    for (size_t i = 0; i < a.specs.size(); ++i) specs[i].FileSpec = a.specs[i].c_str();
    for (size_t i = 0; i < a.picks.size(); ++i) {
      specs[a.specs.size() + i].FileSpec = a.picks[i].second.c_str();
      specs[a.specs.size() + i].EntryNumber = a.picks[i].first + 1;
    }
    r.h.SpecCount = int32_t(specs.size());
    r.FileSpecs = specs.data();
    r.Marker = ENGINE_REQUEST_MARKER;
    run.result = unzExec_(&r);
  }
  return run;
}

// If getcwd fails, for example on a path longer than the buffer, the guard restores to "/". A
// failed chdir throws, and the destructor ignores any failure to go back. Nested guards unwind in
// reverse scope order.
Cwd::Cwd(const std::string& dir) {
  char buf[4096];
  old_ = getcwd(buf, sizeof buf) ? buf : "/";
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir " + dir);
}
Cwd::~Cwd() { (void)!chdir(old_.c_str()); }

// Sets both access and modification time to t in whole seconds. On a link it changes the link
// itself, and any failure is ignored.
void SetMtime(const std::string& path, int64_t t) {
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = time_t(t);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// If stat fails, st stays zeroed and the result is 0.
int64_t Mtime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return int64_t(st.st_mtime);
}

// Paths are kept relative to root and joined with "/". lstat does not follow links, so a link
// becomes "<link>" and its target is never walked. A folder that cannot be opened is left out. For
// example, root/a/b.txt gives "a/" -> "" and "a/b.txt" -> its contents.
static void Walk(const std::string& root, const std::string& rel, std::map<std::string, std::string>& out) {
  DIR* d = opendir((root + "/" + rel).c_str());
  if (!d) return;
  while (dirent* de = readdir(d)) {
    std::string n = de->d_name;
    if (n == "." || n == "..") continue;
    std::string r = rel.empty() ? n : rel + "/" + n;
    struct stat st {};
    lstat((root + "/" + r).c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      out[r + "/"] = "";
      Walk(root, r, out);
    } else if (S_ISLNK(st.st_mode)) {
      out[r] = "<link>";
    } else {
      out[r] = ReadFile(root + "/" + r);
    }
  }
  closedir(d);
}

std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> out;
  Walk(dir, "", out);
  return out;
}

// The same seed always gives the same bytes, which is how tests compare extracted data with the
// source. Each generator output keeps only its low byte.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = char(g());
  return s;
}

// Words are chosen by g() % 13, one for each of the 13 entries. The text is then cut to exactly n,
// so the last word may be partial.
std::string TextBytes(size_t n, uint32_t seed) {
  static const char* words[] = {"archive ", "entry ", "folder ", "deflate ", "the ",   "of ",   "and ",
                                "value,",   "12345 ", "\n",      "record ",  "lorem ", "ipsum "};
  std::mt19937 g(seed);
  std::string s;
  while (s.size() < n) s += words[g() % 13];
  s.resize(n);
  return s;
}

// Looks only in these three folders, not in PATH.
bool HaveProgram(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
  return false;
}

const char* Python() { return "/usr/bin/python3"; }

// The child runs in cwd if one is given and exits with 126 if chdir fails. Its stdout goes to the
// pipe, and stdin comes from /dev/null. When no output is wanted, stderr also goes to the pipe and
// is read and dropped. A bare name is looked up in /usr/bin, then /bin, and a failed execve exits
// with 127. The result is the exit code, or -1 if the child was ended by a signal.
int RunProgram(const std::vector<std::string>& argv, std::string* output, const std::string& cwd) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    dup2(pipefd[1], 1);
    if (!output) dup2(pipefd[1], 2);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    close(pipefd[0]);
    close(pipefd[1]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::string path = argv[0];
    if (path.find('/') == std::string::npos) {
      for (const char* dir : {"/usr/bin/", "/bin/"})
        if (access((dir + path).c_str(), X_OK) == 0) {
          path = dir + path;
          break;
        }
    }
    execve(path.c_str(), args.data(), environ);
    _exit(127);
  }
  // The parent must close its write end, or read never sees EOF. It reads everything before
  // waitpid, so a child that fills the pipe is not left blocked.
  close(pipefd[1]);
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// P16 and P32 write little-endian, as every ZIP field is.
static void P16(std::string& s, uint32_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char((v >> 8) & 0xff));
}
static void P32(std::string& s, uint32_t v) {
  P16(s, v & 0xffff);
  P16(s, v >> 16);
}

// Writes stored entries only, with method 0 and version 10: a local header and the data, then the
// whole central directory, then a 22-byte end record. With shiftOffsets, offsets count from the
// file's start. Without it, they count from the end of the prefix. With a 1000-byte prefix, the
// first entry's offset is 1000 or 0.
std::string BuildZip(const std::vector<RawEntry>& entries, const std::string& prefix, bool shiftOffsets) {
  std::string out = prefix, cd;
  uint32_t base = shiftOffsets ? 0 : uint32_t(prefix.size());
  for (auto& e : entries) {
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
    uint32_t off = uint32_t(out.size()) - base;
    out += "PK\x03\x04";
    P16(out, 10);
    P16(out, 0);
    P16(out, 0);
    P32(out, e.dosTime);
    P32(out, crc);
    P32(out, uint32_t(e.data.size()));
    P32(out, uint32_t(e.data.size()));
    P16(out, uint32_t(e.name.size()));
    P16(out, 0);
    out += e.name;
    out += e.data;
    cd += "PK\x01\x02";
    // The host goes in the high byte and 20 in the low byte, so host 3 gives 0x0314.
    P16(cd, (uint32_t(e.host) << 8) | 20);
    P16(cd, 10);
    P16(cd, 0);
    P16(cd, 0);
    P32(cd, e.dosTime);
    P32(cd, crc);
    P32(cd, uint32_t(e.data.size()));
    P32(cd, uint32_t(e.data.size()));
    P16(cd, uint32_t(e.name.size()));
    P16(cd, 0);
    P16(cd, 0);
    P16(cd, 0);
    P16(cd, 0);
    // A Unix mode goes in the high 16 bits only for host 3. For example, 0100644 becomes
    // 0x81A40000.
    P32(cd, e.host == 3 ? (e.mode << 16) : 0);
    P32(cd, off);
    cd += e.name;
  }
  uint32_t cdOff = uint32_t(out.size()) - base;
  out += cd;
  out += "PK\x05\x06";
  P16(out, 0);
  P16(out, 0);
  P16(out, uint32_t(entries.size()));
  P16(out, uint32_t(entries.size()));
  P32(out, uint32_t(cd.size()));
  P32(out, cdOff);
  // The comment length is 0, so the end record is exactly 22 bytes, the size List checks for.
  P16(out, 0);
  return out;
}

static uint16_t G16(const std::string& s, size_t p) { return uint16_t(uint8_t(s[p]) | (uint8_t(s[p + 1]) << 8)); }
static uint32_t G32(const std::string& s, size_t p) { return G16(s, p) | (uint32_t(G16(s, p + 2)) << 16); }

// Uses the last end signature in the file. The directory start is found as end minus its size, not
// from the stored offset, so prefix offsets do not matter. Each record is 46 fixed bytes followed
// by its name, extra field and comment. No end record gives an empty list, and the loop stops
// early rather than read past the file.
std::vector<Listed> List(const std::string& archivePath) {
  std::string z = ReadFile(archivePath);
  std::vector<Listed> out;
  size_t end = z.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > z.size()) return out;
  uint32_t n = G16(z, end + 10), cdSize = G32(z, end + 12);
  size_t p = end - cdSize;
  for (uint32_t i = 0; i < n && p + 46 <= z.size(); ++i) {
    Listed l;
    l.madeBy = G16(z, p + 4);
    l.flags = G16(z, p + 8);
    l.method = G16(z, p + 10);
    l.dosTime = G32(z, p + 12);
    uint16_t nl = G16(z, p + 28), xl = G16(z, p + 30), cl = G16(z, p + 32);
    l.extAttr = G32(z, p + 38);
    l.localOffset = G32(z, p + 42);
    l.name = z.substr(p + 46, nl);
    out.push_back(l);
    p += 46 + nl + xl + cl;
  }
  return out;
}

}  // namespace th
