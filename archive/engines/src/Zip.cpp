// The compressing engine: add, update, freshen, move and delete.
//
// The new archive is written to a temporary file and put in place by one
// rename when it is complete, so a cancel, a failure or a kill leaves the
// old archive as it was. Entries that stay are copied raw. Files to add are
// cut into chunks that a pool of threads deflates at once (each chunk primed
// with the 32 KiB before it, so the ratio stays that of one stream); the
// calling thread writes the chunks in order and makes every callback.
#include "Common.h"
#include "Crypt.h"
#include "Format.h"
#include "platform/FileIo.h"
#include "platform/TempNames.h"
#include "zipdir/ZipDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <string_view>
#include <unordered_map>

namespace eng {

using namespace zipdir::layout;

namespace {

constexpr uint32_t kChunk = 512 * 1024;
constexpr uint32_t kDict = 32 * 1024;
constexpr uint64_t kMax32 = 0xFFFFFFFFull;
constexpr size_t kCopyBuf = 1024 * 1024;
// The old archive's local headers are read through a window this large: a
// quarter of a copy buffer reads as fast, and each page of a buffer costs a
// fault the first time it is touched.
constexpr size_t kOldWindow = 256 * 1024;
// Bytes to deflate that keep one more thread busy long enough to pay for
// itself. Each thread costs its own compressor state, buffers and arena, and
// threads beyond a few share the machine's caches with one another: a few
// megabytes split eight ways take about half again the CPU of two threads
// and finish no sooner, while a tree of tens of megabytes still finishes
// sooner with every thread up to the cores.
constexpr uint64_t kPlainPerThread = 8 << 20;

struct Source {
  std::string path;  // as opened on disk
  std::string name;  // stored name (folders end in "/")
  bool dir = false;
  uint64_t size = 0;
  int64_t mtime = 0;
  mode_t mode = 0;
  size_t old = SIZE_MAX;  // entry it replaces
  size_t firstPiece = 0, pieceCount = 0;
};

// One chunk of one file.
struct Piece {
  size_t src = 0;
  size_t job = 0;
  uint64_t off = 0;
  uint32_t len = 0;
  bool last = false;
  Bytes out;
  uint32_t crc = 0;
  int err = 0;
};

// What one worker takes at a time: one chunk of a large file, or several
// small files, so that hand-overs between threads stay rare.
struct Job {
  size_t first = 0, count = 0;
  std::atomic<bool> done{false};
};

// The old entries by name, for finding the one a source replaces: open
// addressing over one table of entry numbers, so that no entry costs an
// allocation of its own. Of entries that share a name, the first is found.
class NameIndex {
public:
  explicit NameIndex(const std::vector<CentralEntry>& entries) : entries_(entries) {
    size_t size = 16;
    while (size < entries.size() * 2) size *= 2;
    slots_.assign(size, kEmpty);
    for (size_t i = 0; i < entries.size(); ++i) {
      size_t at = Home(entries[i].name);
      while (slots_[at] != kEmpty && entries_[slots_[at]].name != entries[i].name) at = (at + 1) & (size - 1);
      if (slots_[at] == kEmpty) slots_[at] = uint32_t(i);
    }
  }
  // The entry of that name, or SIZE_MAX.
  size_t Find(std::string_view name) const {
    for (size_t at = Home(name);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at] == kEmpty) return SIZE_MAX;
      if (entries_[slots_[at]].name == name) return slots_[at];
    }
  }

private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  size_t Home(std::string_view name) const { return std::hash<std::string_view>{}(name) & (slots_.size() - 1); }
  const std::vector<CentralEntry>& entries_;
  std::vector<uint32_t> slots_;
};

// What a run does with each old entry, and which sources it appends.
struct Plan {
  explicit Plan(size_t entries) : drop(entries), replacedBy(entries, SIZE_MAX) {}
  std::vector<bool> drop;          // deleted
  std::vector<size_t> replacedBy;  // the source that takes its place, SIZE_MAX if none
  std::vector<size_t> toAdd;       // sources appended at the end
  int count = 0;                   // entries deleted, or sources added
};

// One record of the new directory: a kept entry's, copied from the old
// directory as it is but for where its local header stands now, or a new
// entry's, the next of the run's own records (newCentral_).
struct NewCentral {
  static constexpr uint32_t kNew = UINT32_MAX;
  uint32_t entry = kNew;  // the kept entry
  uint32_t localPos = 0;
};

// Buffered output with a known position, for the temporary archive.
class OutFile {
public:
  int fd = -1;
  uint64_t pos = 0;
  int err = 0;
  bool Write(const void* p, size_t n) {
    if (err) return false;
    auto c = static_cast<const char*>(p);
    if (buf_.size() + n > kCopyBuf) {
      if (!Flush()) return false;
      if (n >= kCopyBuf) {
        if (!WriteAll(fd, c, n)) return Fail();
        pos += n;
        return true;
      }
    }
    buf_.append(c, n);
    pos += n;
    return true;
  }
  bool Flush() {
    if (err) return false;
    if (!buf_.empty() && !WriteAll(fd, buf_.data(), buf_.size())) return Fail();
    buf_.clear();
    return true;
  }
  // Writes n bytes past the buffer (emptied first).
  bool WriteThrough(const void* p, size_t n) {
    if (!Flush()) return false;
    if (!WriteAll(fd, p, n)) return Fail();
    pos += n;
    return true;
  }
  bool PatchAt(uint64_t at, const void* p, size_t n) {
    if (err) return false;
    if (at >= pos - buf_.size() && at + n <= pos) {
      std::memcpy(buf_.data() + (at - (pos - buf_.size())), p, n);
      return true;
    }
    if (!Flush()) return false;
    if (!WriteAt(fd, p, n, at)) return Fail();
    return true;
  }
  bool TruncateTo(uint64_t at) {
    if (!Flush()) return false;
    if (ftruncate(fd, off_t(at)) != 0 || lseek(fd, off_t(at), SEEK_SET) < 0) return Fail();
    pos = at;
    return true;
  }
  // Copies n bytes of another file at off.
  bool CopyFrom(int in, uint64_t off, uint64_t n) {
    if (!Flush()) return false;
    while (n > 0) {
      loff_t o = loff_t(off);
      ssize_t r = copy_file_range(in, &o, fd, nullptr, size_t(std::min<uint64_t>(n, 1u << 30)), 0);
      if (r <= 0) break;
      off += uint64_t(r);
      n -= uint64_t(r);
      pos += uint64_t(r);
    }
    Bytes b;
    while (n > 0) {
      b.resize(kCopyBuf);
      size_t k = size_t(std::min<uint64_t>(n, b.size()));
      if (!ReadAt(in, b.data(), k, off)) {
        err = EIO;
        return false;
      }
      if (!WriteAll(fd, b.data(), k)) return Fail();
      off += k;
      n -= k;
      pos += k;
    }
    return true;
  }

private:
  bool Fail() {
    err = errno ? errno : EIO;
    return false;
  }
  std::string buf_;
};

class Zipper {
public:
  Zipper(const ZipOptions& o, Out& out) : o_(o), out_(out) {}
  ~Zipper() {
    DropPlaceholder();
    if (oldFd_ >= 0) close(oldFd_);
    if (out_file_.fd >= 0) close(out_file_.fd);
    if (!tmpPath_.empty()) unlink(tmpPath_.c_str());
    StopWorkers();
  }
  int Run();

private:
  // The folder relative sources are read from: the caller's, else the
  // current folder.
  int Base() const { return o_.folder >= 0 ? o_.folder : AT_FDCWD; }
  int OpenSource(const std::string& path) const {
    return openat(Base(), path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  // The steps of a run, in order; each false (or negative) after its
  // message.
  bool CheckRequest();
  bool SourceFolderStands();
  bool OpenArchive();
  bool ReadOld();
  bool PlanDeletions(Plan& plan);
  bool PickDeletions(Plan& plan);
  bool PlanAdditions(Plan& plan);
  // Whether a source found on disk goes in, given the entry of its name
  // (SIZE_MAX: none).
  bool Wanted(const Source& s, size_t old) const;
  bool CheckEntryCount(const Plan& plan);
  std::vector<size_t> WriteOrder(const Plan& plan) const;
  // Cuts the sources into the chunks the workers deflate; returns the
  // bytes to add.
  uint64_t CutIntoPieces(const std::vector<size_t>& order);
  bool GoingRecordsInPlace(const Plan& plan);
  // The entries to the temporary archive; returns how many were written,
  // -1 after a fatal message.
  int WriteEntries(const Plan& plan);
  int WriteOldPlaces(const Plan& plan);
  bool Finished(int written);
  bool WriteDirectory();
  // Copies the kept entries' records from central_[first] on that lie one
  // after another in the old directory; returns the index after the last,
  // SIZE_MAX after a fatal message.
  size_t WriteKeptRecords(size_t first);
  void StampWithNewest();
  void RemoveMoved(const std::vector<size_t>& order);

  bool Scan();
  void ScanSpec(const std::string& spec);
  void AddSource(const std::string& path, const struct stat& st, bool dir);
  bool DiskNewer(const Source& s, const CentralEntry& e) const { return s.mtime > FromDosTime(e.dosTime) + 2; }
  bool OpenTemp();
  bool PutInPlace();
  bool WriteOld(size_t idx) { return WriteOldRun(idx, idx) != SIZE_MAX; }
  // Copies kept entries as they are, from first on in directory order, up
  // to maxLast while each one's local record follows the previous one's
  // directly, so that a run goes over in one copy. Returns the last entry
  // copied, SIZE_MAX after a fatal message.
  size_t WriteOldRun(size_t first, size_t maxLast);
  // The length of an old entry's local record (header, name, extra, data,
  // descriptor); 0 after a fatal message (then ends its text).
  uint64_t OldRecordLength(size_t idx, const char* then = "");
  // The next bytes of the old archive at pos, through a window that serves
  // the local headers of neighbouring entries from one read.
  const unsigned char* OldBytes(uint64_t pos, size_t n);
  // 1 written, 0 skipped with a message, -1 fatal
  int WriteNew(Source& s);
  // A new entry while it is written.
  struct NewEntry {
    uint64_t localPos = 0;
    uint32_t dos = 0;
    uint16_t flags = 0, method = 0, deflFlags = 0;
    bool encrypt = false;
    uint32_t knownCrc = 0;  // read ahead, for the encryption header
    std::unique_ptr<ZipCrypto> crypt;
    uint32_t crc = 0;
    uint64_t csize = 0;
    std::string why;  // set when this file fails and the archive goes on
  };
  // How writing an entry's data went; a failure of the file alone is in
  // NewEntry::why.
  enum class Written { Done, WriteError, Stopped };
  Written WriteDeflated(Source& s, NewEntry& n);
  Written TakePieces(Source& s, NewEntry& n);
  Written WriteUndeflated(Source& s, NewEntry& n);
  bool PatchLocalHeader(const Source& s, const NewEntry& n);
  // Appends the new entry's record to newCentral_; returns its place.
  NewCentral CentralRecord(const Source& s, const NewEntry& n);
  // The fatal message of a failed write to the new archive; -1.
  int WriteFailed();
  void Describe(const Source& s, NewEntry& n);
  void ReportAdded(const Source& s, const NewEntry& n);
  bool WriteStored(Source& s, uint64_t localPos, const std::string& local, ZipCrypto* crypt, uint32_t knownCrc,
                   bool haveCrc, uint32_t& crc, uint64_t& csize, bool progress = true);
  std::string LocalHeader(const Source& s, uint16_t method, uint16_t flags, uint32_t dos) const;
  void StartWorkers();
  void StopWorkers();
  void WorkerLoop();
  // The pieces of one job, deflated in turn.
  void RunJob(const Job& job, z_stream& zs, Bytes& in);
  // Work for one thread is done on the calling thread as its pieces are
  // wanted: nothing is handed over and waited for, which on a busy
  // machine costs more than the work.
  void RunJobHere(Job& job);
  void Deflate(z_stream& zs, Bytes& in, Piece& j);
  bool Fatal(int code, const std::string& text) {
    fatalCode_ = code;
    out_.Message(code, text);
    return false;
  }

  const ZipOptions& o_;
  Out& out_;
  int oldFd_ = -1;
  bool OpenLocked();
  // Removes the empty file OpenLocked made for a new archive that was not
  // written after all.
  void DropPlaceholder();
  bool placeholder_ = false;
  bool notRegular_ = false;  // OpenLocked found no file under the name
  bool haveOld_ = false;
  struct stat oldSt_ {};
  ArchiveInfo info_;
  std::vector<Source> sources_;
  std::unordered_map<std::string, size_t> byName_;
  std::vector<std::string> scannedDirs_;
  std::string tmpPath_;
  bool tmpAnon_ = false;
  OutFile out_file_;
  std::vector<NewCentral> central_;
  std::string newCentral_;  // the new entries' records, in their order
  Bytes oldWindow_;         // see OldBytes
  uint64_t oldWindowPos_ = 0;
  uint32_t newestDos_ = 0;
  int fatalCode_ = 0;

  std::vector<Piece> pieces_;
  std::vector<Job> jobs_;
  std::vector<std::thread> pool_;
  std::mutex mu_;
  std::condition_variable workCv_, mainCv_;
  size_t nextJob_ = 0, doneJobs_ = 0, window_ = 8;
  bool stop_ = false;
  bool here_ = false;  // no pool: the calling thread deflates (RunJobHere)
  z_stream hereZs_{};
  bool hereZsReady_ = false, hereZsFailed_ = false;
  Bytes hereIn_;
};

// ---- scanning -------------------------------------------------------------

std::string StoredPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    i = j + 1;
  }
  std::string out;
  for (auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

void Zipper::AddSource(const std::string& path, const struct stat& st, bool dir) {
  if (haveOld_ && !dir && st.st_dev == oldSt_.st_dev && st.st_ino == oldSt_.st_ino) return;
  std::string name = StoredPath(path);
  if (!o_.dirNames) {
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (dir) return;
  }
  if (name.empty()) return;
  if (dir) name += '/';
  if (byName_.count(name)) return;
  Source s;
  s.path = path;
  s.name = name;
  s.dir = dir;
  s.size = dir ? 0 : uint64_t(st.st_size);
  s.mtime = int64_t(st.st_mtime);
  s.mode = st.st_mode;
  byName_.emplace(name, sources_.size());
  sources_.push_back(std::move(s));
}

void Zipper::ScanSpec(const std::string& specIn) {
  std::string spec = specIn;
  while (spec.size() > 1 && spec.back() == '/') spec.pop_back();
  size_t slash = spec.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : spec.substr(0, slash));
  std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
  bool wild = pattern.find_first_of("*?") != std::string::npos;
  size_t before = sources_.size();
  if (!wild) {
    struct stat st {};
    if (fstatat(Base(), spec.c_str(), &st, 0) != 0) {
      out_.Message(ENG_E_NO_MATCH, "no file matches " + Shown(specIn));
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      dir = spec;
      pattern = "*";
    } else if (!S_ISREG(st.st_mode)) {
      out_.Message(ENG_E_SKIPPED_TYPE, Shown(spec) + ": not a regular file, skipped");
      return;
    } else {
      if (o_.dirEntries && o_.dirNames && dir != "." && dir != "/") {
        struct stat dst {};
        if (fstatat(Base(), dir.c_str(), &dst, 0) == 0) AddSource(dir, dst, true);
      }
      AddSource(spec, st, false);
      return;
    }
  }
  std::vector<std::string> stack{dir};
  bool top = true;
  while (!stack.empty()) {
    std::string d = stack.back();
    stack.pop_back();
    const int dfd = openat(Base(), d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dp = dfd >= 0 ? fdopendir(dfd) : nullptr;
    if (!dp) {
      const int err = errno;
      if (dfd >= 0) close(dfd);
      errno = err;
      out_.Message(ENG_E_READ, Shown(d) + ": cannot read folder: " + ErrnoText(errno));
      top = false;
      continue;
    }
    if (o_.dirEntries && o_.dirNames && !(top && (d == "." || d == "/"))) {
      struct stat dst {};
      if (fstatat(Base(), d.c_str(), &dst, 0) == 0) AddSource(d, dst, true);
    }
    if (!top || o_.recurse) scannedDirs_.push_back(d);
    top = false;
    std::vector<std::string> names;
    while (dirent* de = readdir(dp)) {
      std::string n = de->d_name;
      if (n == "." || n == "..") continue;
      names.push_back(std::move(n));
    }
    closedir(dp);
    std::sort(names.begin(), names.end());
    std::vector<std::string> subdirs;
    std::string prefix = d == "/" ? "/" : d + "/";
    if (d == "." && slash == std::string::npos) prefix.clear();
    for (auto& n : names) {
      if (n[0] == '.' && !o_.hidden) continue;
      std::string p = prefix + n;
      struct stat lst {};
      if (fstatat(Base(), p.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(lst.st_mode)) {
        if (o_.recurse) subdirs.push_back(p);
        continue;
      }
      if (!MatchDiskName(pattern, n)) continue;
      struct stat st = lst;
      if (S_ISLNK(lst.st_mode)) {
        if (fstatat(Base(), p.c_str(), &st, 0) != 0) {
          out_.Message(ENG_E_SKIPPED_TYPE, Shown(p) + ": broken symbolic link, skipped");
          continue;
        }
        if (S_ISDIR(st.st_mode)) continue;  // links to folders are not followed
      }
      if (!S_ISREG(st.st_mode)) {
        out_.Message(ENG_E_SKIPPED_TYPE, Shown(p) + ": not a regular file, skipped");
        continue;
      }
      AddSource(p, st, false);
    }
    for (auto it = subdirs.rbegin(); it != subdirs.rend(); ++it) stack.push_back(*it);
  }
  if (sources_.size() == before) out_.Message(ENG_E_NO_MATCH, "no file matches " + Shown(specIn));
}

bool Zipper::Scan() {
  for (auto& spec : o_.specs) {
    if (out_.Cancelled()) return false;
    if (!spec.empty()) ScanSpec(spec);
  }
  return !out_.Cancelled();
}

// ---- the temporary archive ------------------------------------------------

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RandomSuffix() {
  unsigned char b[6];
  if (getrandom(b, sizeof b, 0) != sizeof b) {
    std::random_device rd;
    for (auto& x : b) x = uint8_t(rd());
  }
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char x : b) {
    s += kHex[x >> 4];
    s += kHex[x & 15];
  }
  return s;
}

bool Zipper::OpenTemp() {
  std::string dir = o_.tempDir.empty() ? DirOf(o_.archive) : o_.tempDir;
  // An unnamed file vanishes by itself if we are killed.
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 && access("/proc/self/fd", X_OK) == 0) {
    tmpAnon_ = true;
  } else {
    if (fd >= 0) close(fd);
    std::string base = o_.archive.substr(o_.archive.rfind('/') + 1);
    for (int i = 0; i < 50; ++i) {
      std::string p = plat::io::HiddenNameBeside(dir + "/" + base, "." + RandomSuffix() + ".tmp");
      fd = open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        tmpPath_ = p;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  if (fd < 0) return Fatal(ENG_E_CREATE, "cannot create a temporary archive in " + dir + ": " + ErrnoText(errno));
  out_file_.fd = fd;
  mode_t mode = haveOld_ ? (oldSt_.st_mode & 07777) : (0666 & ~CurrentUmask());
  fchmod(fd, mode);
  return true;
}

bool Zipper::PutInPlace() {
  if (!out_file_.Flush() || !plat::io::Sync(out_file_.fd))
    return Fatal(ENG_E_WRITE, "cannot write the new archive " + o_.archive + ": " +
                                  ErrnoText(out_file_.err ? out_file_.err : errno));
  std::string targetDir = DirOf(o_.archive);
  std::string named;
  if (tmpAnon_) {
    std::string proc = "/proc/self/fd/" + std::to_string(out_file_.fd);
    std::string dir = o_.tempDir.empty() ? targetDir : o_.tempDir;
    std::string base = o_.archive.substr(o_.archive.rfind('/') + 1);
    for (int i = 0; i < 50 && named.empty(); ++i) {
      std::string p = plat::io::HiddenNameBeside(dir + "/" + base, "." + RandomSuffix() + ".tmp");
      if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, p.c_str(), AT_SYMLINK_FOLLOW) == 0) named = p;
      else if (errno != EEXIST) break;
    }
    if (named.empty()) return Fatal(ENG_E_REPLACE, "cannot name the new archive: " + ErrnoText(errno));
    tmpPath_ = named;
  }
  if (rename(tmpPath_.c_str(), o_.archive.c_str()) == 0) {
    tmpPath_.clear();
    return true;
  }
  if (errno != EXDEV) return Fatal(ENG_E_REPLACE, "cannot replace " + o_.archive + ": " + ErrnoText(errno));
  // The temporary folder is on another file system: copy beside the target.
  std::string base = o_.archive.substr(o_.archive.rfind('/') + 1);
  std::string near = plat::io::HiddenNameBeside(targetDir + "/" + base, "." + RandomSuffix() + ".tmp");
  int fd = open(near.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fatal(ENG_E_CREATE, "cannot create " + near + ": " + ErrnoText(errno));
  OutFile copy;
  copy.fd = fd;
  struct stat st {};
  fstat(out_file_.fd, &st);
  fchmod(fd, st.st_mode & 07777);
  bool ok = copy.CopyFrom(out_file_.fd, 0, uint64_t(st.st_size)) && plat::io::Sync(fd);
  int err = errno;
  close(fd);
  if (!ok || rename(near.c_str(), o_.archive.c_str()) != 0) {
    unlink(near.c_str());
    return Fatal(ENG_E_REPLACE, "cannot replace " + o_.archive + ": " + ErrnoText(ok ? errno : err));
  }
  return true;
}

// ---- writing entries ------------------------------------------------------

const unsigned char* Zipper::OldBytes(uint64_t pos, size_t n) {
  if (pos >= oldWindowPos_ && pos + n <= oldWindowPos_ + oldWindow_.size())
    return oldWindow_.data() + (pos - oldWindowPos_);
  if (pos > info_.fileSize || n > info_.fileSize - pos) return nullptr;
  const size_t want = size_t(std::min<uint64_t>(std::max<size_t>(n, kOldWindow), info_.fileSize - pos));
  oldWindow_.resize(want);
  if (!ReadAt(oldFd_, oldWindow_.data(), want, pos)) {
    oldWindow_.clear();
    return nullptr;
  }
  oldWindowPos_ = pos;
  return oldWindow_.data();
}

uint64_t Zipper::OldRecordLength(size_t idx, const char* then) {
  const CentralEntry& e = info_.entries[idx];
  const unsigned char* h = OldBytes(e.localPos, kLocalHeaderSize);
  if (!h || Get32(h) != kLocalHeaderSig) {
    Fatal(ENG_E_FORMAT, Shown(e.name) + ": local header missing in " + o_.archive + then);
    return 0;
  }
  uint64_t len = kLocalHeaderSize + Get16(h + 26) + Get16(h + 28) + uint64_t(e.csize);
  if (e.flags & 8) {
    const unsigned char* d = OldBytes(e.localPos + len, 4);
    len += (d && Get32(d) == kDataDescriptorSig) ? 16 : 12;
  }
  if (e.localPos + len > info_.fileSize) {
    Fatal(ENG_E_FORMAT, Shown(e.name) + ": entry runs past the end of " + o_.archive + then);
    return 0;
  }
  return len;
}

size_t Zipper::WriteOldRun(size_t first, size_t maxLast) {
  constexpr uint64_t kRunBytes = 64ull << 20;  // keeps Cancel answered between runs
  const uint64_t from = info_.entries[first].localPos;
  uint64_t to = from;
  size_t last = first;
  for (size_t k = first; k <= maxLast; ++k) {
    const CentralEntry& e = info_.entries[k];
    if (k > first && (e.localPos != to || to - from >= kRunBytes)) break;
    const uint64_t len = OldRecordLength(k);
    if (len == 0) return SIZE_MAX;
    to = e.localPos + len;
    last = k;
  }
  const uint64_t at = out_file_.pos;
  if (at + (to - from) > kMax32) {
    Fatal(ENG_E_TOO_LARGE, "the archive would need ZIP64 (over 4 GiB); refused");
    return SIZE_MAX;
  }
  if (!out_file_.CopyFrom(oldFd_, from, to - from)) {
    Fatal(ENG_E_WRITE, "cannot write the new archive " + o_.archive + ": " + ErrnoText(out_file_.err));
    return SIZE_MAX;
  }
  for (size_t k = first; k <= last; ++k) {
    const CentralEntry& e = info_.entries[k];
    if (e.cdPos < info_.cdStart || e.cdPos - info_.cdStart + e.cdLen > info_.cdSize) {
      Fatal(ENG_E_FORMAT, "cannot read the directory of " + o_.archive);
      return SIZE_MAX;
    }
    central_.push_back(NewCentral{uint32_t(k), uint32_t(at + (e.localPos - from))});
    newestDos_ = std::max(newestDos_, e.dosTime);
  }
  return last;
}

std::string Zipper::LocalHeader(const Source& s, uint16_t method, uint16_t flags, uint32_t dos) const {
  std::string h;
  Append32(h, kLocalHeaderSig);
  Append16(h, (method == 8 || (flags & 1)) ? 20 : 10);
  Append16(h, flags);
  Append16(h, method);
  Append32(h, dos);
  Append32(h, 0);  // CRC and sizes are patched in when known
  Append32(h, 0);
  Append32(h, 0);
  Append16(h, uint32_t(s.name.size()));
  Append16(h, 0);
  h += s.name;
  return h;
}

void MakeCryptHeader(unsigned char head[12], uint32_t crc) {
  if (getrandom(head, 12, 0) != 12) {
    std::random_device rd;
    for (int i = 0; i < 12; ++i) head[i] = uint8_t(rd());
  }
  head[10] = uint8_t(crc >> 16);
  head[11] = uint8_t(crc >> 24);
}

bool FileCrc(int fd, uint64_t size, uint32_t& crc) {
  if (fd < 0) return false;
  Bytes b(kCopyBuf);
  crc = 0;
  uint64_t off = 0;
  bool ok = true;
  while (off < size) {
    size_t k = size_t(std::min<uint64_t>(size - off, b.size()));
    if (!ReadAt(fd, b.data(), k, off)) {
      ok = false;
      break;
    }
    crc = uint32_t(crc32(crc, b.data(), uInt(k)));
    off += k;
  }
  close(fd);
  return ok;
}

// Writes the file stored (method 0) after the local header at localPos.
bool Zipper::WriteStored(Source& s, uint64_t localPos, const std::string& local, ZipCrypto* crypt, uint32_t knownCrc,
                         bool haveCrc, uint32_t& crc, uint64_t& csize, bool progress) {
  (void)localPos;
  if (!out_file_.Write(local.data(), local.size())) return false;
  csize = 0;
  if (crypt) {
    unsigned char head[12];
    MakeCryptHeader(head, knownCrc);
    crypt->EncryptBuf(head, 12);
    if (!out_file_.Write(head, 12)) return false;
    csize = 12;
  }
  int fd = OpenSource(s.path);
  if (fd < 0) {
    errno = 0;
    return false;
  }
  Bytes b(std::min<uint64_t>(kCopyBuf, std::max<uint64_t>(s.size, 1)));
  crc = 0;
  uint64_t off = 0;
  bool ok = true;
  while (off < s.size) {
    size_t k = size_t(std::min<uint64_t>(s.size - off, b.size()));
    if (!ReadAt(fd, b.data(), k, off)) {
      ok = false;
      errno = 0;
      break;
    }
    crc = uint32_t(crc32(crc, b.data(), uInt(k)));
    if (crypt) crypt->EncryptBuf(b.data(), k);
    if (!out_file_.Write(b.data(), k)) {
      ok = false;
      break;
    }
    off += k;
    csize += k;
    if (progress && !out_.Progress(int64_t(k))) {
      ok = false;
      errno = 0;
      break;
    }
  }
  close(fd);
  if (ok && haveCrc && crc != knownCrc) {
    errno = 0;
    return false;
  }
  return ok;
}

int Zipper::WriteNew(Source& s) {
  NewEntry n;
  n.localPos = out_file_.pos;
  if (n.localPos > kMax32) {
    Fatal(ENG_E_TOO_LARGE, "the archive would need ZIP64 (over 4 GiB); refused");
    return -1;
  }
  n.dos = ToDosTime(s.mtime);
  newestDos_ = std::max(newestDos_, n.dos);
  if (!out_.NewFile(s.name, int64_t(s.size))) return -1;

  Describe(s, n);
  Written r = Written::Done;
  if (n.why.empty()) r = n.method == 8 ? WriteDeflated(s, n) : WriteUndeflated(s, n);
  if (r == Written::Stopped) return -1;
  if (r == Written::WriteError) return WriteFailed();
  if (!n.why.empty()) {
    // This file fails; the archive goes on, with the entry it replaced.
    if (!out_file_.TruncateTo(n.localPos)) return WriteFailed();
    out_.Message(ENG_E_READ, Shown(s.path) + ": " + n.why + ", not added");
    if (s.old != SIZE_MAX && !WriteOld(s.old)) return -1;
    return 0;
  }
  if (n.csize > kMax32 - 1) {
    Fatal(ENG_E_TOO_LARGE, Shown(s.path) + ": compressed to 4,294,967,295 bytes or more, it would need ZIP64; refused");
    return -1;
  }
  if (!PatchLocalHeader(s, n)) return WriteFailed();
  central_.push_back(CentralRecord(s, n));
  if (o_.verbose) ReportAdded(s, n);
  return 1;
}

// Its flags, method and encryption.
void Zipper::Describe(const Source& s, NewEntry& n) {
  if (!IsAscii(s.name) && IsValidUtf8(s.name)) n.flags |= 0x800;
  // A name that is not UTF-8 keeps its bytes, as unzip gives them back;
  // the user learns the name it has for readers of code page 437.
  if (!IsAscii(s.name) && !IsValidUtf8(s.name))
    out_.Message(ENG_N_NAME_BYTES, Shown(s.path) +
                                       ": the name is not valid UTF-8; stored as its bytes, it is read back as " +
                                       Shown(Cp437ToUtf8(s.name)));
  n.encrypt = o_.encrypt && !s.dir;
  if (n.encrypt) n.flags |= 1;
  n.method = (!s.dir && s.size > 0 && o_.level > 0) ? 8 : 0;
  n.deflFlags = o_.level >= 8 ? 2 : (o_.level <= 2 ? 6 : 0);
  if (n.encrypt && !FileCrc(OpenSource(s.path), s.size, n.knownCrc)) n.why = "cannot read";
  if (n.encrypt) n.crypt = std::make_unique<ZipCrypto>(o_.password);
}

void Zipper::ReportAdded(const Source& s, const NewEntry& n) {
  int pct = s.size ? int(100 - (n.csize * 100) / s.size) : 0;
  out_.Message(ENG_OK, std::string(s.old != SIZE_MAX ? "updating: " : "adding: ") + Shown(s.name) +
                           (n.method == 8 ? " (deflated " + std::to_string(pct) + "%)" : " (stored 0%)"));
}

int Zipper::WriteFailed() {
  Fatal(ENG_E_WRITE,
        "cannot write the new archive " + o_.archive + ": " + ErrnoText(out_file_.err ? out_file_.err : EIO));
  return -1;
}

Zipper::Written Zipper::WriteDeflated(Source& s, NewEntry& n) {
  std::string local = LocalHeader(s, 8, uint16_t(n.flags | n.deflFlags), n.dos);
  if (!out_file_.Write(local.data(), local.size())) return Written::WriteError;
  if (n.crypt) {
    unsigned char head[12];
    MakeCryptHeader(head, n.knownCrc);
    n.crypt->EncryptBuf(head, 12);
    if (!out_file_.Write(head, 12)) return Written::WriteError;
    n.csize = 12;
  }
  const Written r = TakePieces(s, n);
  if (r != Written::Done) return r;
  if (n.why.empty() && n.encrypt && n.crc != n.knownCrc) n.why = "changed while being read";
  // Data that does not shrink is stored instead, as the other tools do.
  if (n.why.empty() && n.csize - (n.encrypt ? 12 : 0) >= s.size) {
    if (!out_file_.TruncateTo(n.localPos)) return Written::WriteError;
    n.method = 0;
    std::string stored = LocalHeader(s, 0, n.flags, n.dos);
    if (n.encrypt) n.crypt = std::make_unique<ZipCrypto>(o_.password);
    uint32_t deflCrc = n.crc;
    if (!WriteStored(s, n.localPos, stored, n.crypt.get(), deflCrc, true, n.crc, n.csize, false)) {
      if (out_file_.err) return Written::WriteError;
      if (out_.Cancelled()) return Written::Stopped;
      n.why = "changed while being read";
    }
  }
  return Written::Done;
}

// The deflated chunks of the file, in order, as the workers finish them;
// each is released once written, and its job handed back.
Zipper::Written Zipper::TakePieces(Source& s, NewEntry& n) {
  for (size_t k = 0; k < s.pieceCount; ++k) {
    Piece& j = pieces_[s.firstPiece + k];
    Job& job = jobs_[j.job];
    if (!job.done.load(std::memory_order_acquire)) {
      if (here_) {
        RunJobHere(job);
      } else {
        std::unique_lock lk(mu_);
        mainCv_.wait(lk, [&] { return job.done.load(); });
      }
    }
    if (n.why.empty()) {
      if (j.err) {
        n.why = j.err == EIO ? "cannot read" : "changed while being read";
      } else {
        if (n.crypt) n.crypt->EncryptBuf(j.out.data(), j.out.size());
        n.crc = k == 0 ? j.crc : CrcCombine(n.crc, j.crc, j.len);
        n.csize += j.out.size();
        if (!out_file_.Write(j.out.data(), j.out.size())) {
          Bytes().swap(j.out);
          return Written::WriteError;
        }
        if (!out_.Progress(j.len)) {
          Bytes().swap(j.out);
          return Written::Stopped;
        }
      }
    }
    Bytes().swap(j.out);
    if (s.firstPiece + k == job.first + job.count - 1) {
      {
        std::lock_guard lk(mu_);
        ++doneJobs_;
      }
      workCv_.notify_one();
    }
  }
  return Written::Done;
}

Zipper::Written Zipper::WriteUndeflated(Source& s, NewEntry& n) {
  std::string local = LocalHeader(s, 0, n.flags, n.dos);
  if (s.dir) return out_file_.Write(local.data(), local.size()) ? Written::Done : Written::WriteError;
  if (!WriteStored(s, n.localPos, local, n.crypt.get(), n.knownCrc, n.encrypt, n.crc, n.csize)) {
    if (out_file_.err) return Written::WriteError;
    if (out_.Cancelled()) return Written::Stopped;
    n.why = "cannot read";
  }
  return Written::Done;
}

// The real CRC and sizes, known only now, go into the local header (and
// the method, when the data was stored after all).
bool Zipper::PatchLocalHeader(const Source& s, const NewEntry& n) {
  unsigned char fix[12];
  Put32(fix, n.crc);
  Put32(fix + 4, uint32_t(n.csize));
  Put32(fix + 8, uint32_t(s.size));
  if (!out_file_.PatchAt(n.localPos + 14, fix, 12)) return false;
  if (n.method != 0) return true;
  unsigned char m[2];
  Put16(m, 0);
  return out_file_.PatchAt(n.localPos + 8, m, 2);
}

NewCentral Zipper::CentralRecord(const Source& s, const NewEntry& n) {
  uint16_t usedFlags = n.method == 8 ? uint16_t(n.flags | n.deflFlags) : n.flags;
  bool dosHost = o_.forceDos;
  uint32_t attr = 0;
  if (s.dir) attr |= 0x10;
  if (!(s.mode & S_IWUSR)) attr |= 0x01;
  if (dosHost) {
    if (!s.dir) attr |= 0x20;
  } else {
    attr |= uint32_t(s.mode & 0xFFFF) << 16;
  }
  std::string& h = newCentral_;
  Append32(h, kCentralHeaderSig);
  Append16(h, dosHost ? 20 : (3u << 8) | 20);
  Append16(h, (n.method == 8 || n.encrypt) ? 20 : 10);
  Append16(h, usedFlags);
  Append16(h, n.method);
  Append32(h, n.dos);
  Append32(h, n.crc);
  Append32(h, uint32_t(n.csize));
  Append32(h, uint32_t(s.size));
  Append16(h, uint32_t(s.name.size()));
  Append16(h, 0);
  Append16(h, 0);
  Append16(h, 0);
  Append16(h, 0);
  Append32(h, attr);
  Append32(h, uint32_t(n.localPos));
  h += s.name;
  return NewCentral{};
}

// ---- the worker pool --------------------------------------------------------

void Zipper::Deflate(z_stream& zs, Bytes& in, Piece& j) {
  const Source& s = sources_[j.src];
  int fd = OpenSource(s.path);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    j.err = EIO;
    return;
  }
  uint64_t dictStart = j.off >= kDict ? j.off - kDict : 0;
  size_t dictLen = size_t(j.off - dictStart);
  size_t total = dictLen + j.len;
  if (in.size() < total) in.resize(total);
  bool ok = ReadAt(fd, in.data(), total, dictStart);
  close(fd);
  if (!ok) {
    j.err = ESTALE;
    return;
  }
  deflateReset(&zs);
  if (dictLen > 0) deflateSetDictionary(&zs, in.data(), uInt(dictLen));
  j.crc = uint32_t(crc32(0, in.data() + dictLen, j.len));
  j.out.resize(deflateBound(&zs, j.len) + 64);
  zs.next_in = in.data() + dictLen;
  zs.avail_in = j.len;
  size_t produced = 0;
  for (;;) {
    zs.next_out = j.out.data() + produced;
    zs.avail_out = uInt(j.out.size() - produced);
    int rc = deflate(&zs, j.last ? Z_FINISH : Z_SYNC_FLUSH);
    produced = j.out.size() - zs.avail_out;
    if (j.last ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0)) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      j.err = EIO;
      return;
    }
    j.out.resize(j.out.size() * 2);
  }
  j.out.resize(produced);
}

void Zipper::WorkerLoop() {
  z_stream zs{};
  if (deflateInit2(&zs, o_.level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    // Leave the jobs to the others; mark what we take as failed.
  }
  Bytes in;
  for (;;) {
    size_t k;
    {
      std::unique_lock lk(mu_);
      workCv_.wait(lk, [&] { return stop_ || nextJob_ >= jobs_.size() || nextJob_ < doneJobs_ + window_; });
      if (stop_ || nextJob_ >= jobs_.size()) break;
      k = nextJob_++;
    }
    Job& job = jobs_[k];
    RunJob(job, zs, in);
    {
      std::lock_guard lk(mu_);
      job.done = true;
    }
    mainCv_.notify_one();
  }
  deflateEnd(&zs);
}

void Zipper::RunJob(const Job& job, z_stream& zs, Bytes& in) {
  for (size_t i = job.first; i < job.first + job.count; ++i) {
    try {
      Deflate(zs, in, pieces_[i]);
    } catch (...) {
      pieces_[i].err = EIO;
    }
  }
}

void Zipper::RunJobHere(Job& job) {
  if (!hereZsReady_ && !hereZsFailed_) {
    hereZsReady_ = deflateInit2(&hereZs_, o_.level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    hereZsFailed_ = !hereZsReady_;
  }
  if (hereZsReady_) {
    RunJob(job, hereZs_, hereIn_);
  } else {
    for (size_t i = job.first; i < job.first + job.count; ++i) pieces_[i].err = EIO;
  }
  job.done.store(true, std::memory_order_release);
}

void Zipper::StartWorkers() {
  if (jobs_.empty()) return;
  uint64_t bytes = 0;
  for (const Piece& p : pieces_) bytes += p.len;
  int threads = WorkerCount(o_.threads, jobs_.size(), bytes, kPlainPerThread);
  window_ = size_t(threads) * 2 + 2;
  if (threads <= 1) {
    here_ = true;
    return;
  }
  for (int i = 0; i < threads; ++i) pool_.emplace_back([this] { WorkerLoop(); });
}

void Zipper::StopWorkers() {
  {
    std::lock_guard lk(mu_);
    stop_ = true;
  }
  workCv_.notify_all();
  for (auto& t : pool_) t.join();
  pool_.clear();
  if (hereZsReady_) deflateEnd(&hereZs_);
  hereZsReady_ = false;
}

// ---- the run -----------------------------------------------------------------

// Opens the archive and holds an exclusive lock on it for the whole
// read-modify-write: the lock lives with oldFd_, which stays open until
// the new archive has been renamed over it. A second writer waits (with
// progress reports, so it can be cancelled) and then, finding the name
// now holds another file, starts again on the new archive. Readers take
// no lock and are never held up. False only when cancelled while waiting.
bool Zipper::OpenLocked() {
  bool told = false;
  for (;;) {
    // Without blocking, as the readers open an archive: a pipe or a device
    // under the name is refused by the caller, never waited on.
    oldFd_ = open(o_.archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (oldFd_ >= 0) {
      struct stat st {};
      if (fstat(oldFd_, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    }
    if (oldFd_ < 0) {
      if (errno != ENOENT || o_.remove) return true;
      // A new archive takes its name at once, empty (which reads as a new
      // archive), so that a second writer waits for this one rather than
      // both making it and the last rename winning.
      oldFd_ = open(o_.archive.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (oldFd_ < 0) {
        if (errno == EEXIST) {
          // A name that reads as missing but is taken holds no file (a
          // link to nowhere): refused as a pipe is, never waited on.
          struct stat l {};
          if (lstat(o_.archive.c_str(), &l) == 0 && !S_ISREG(l.st_mode)) {
            notRegular_ = true;
            return true;
          }
          continue;
        }
        errno = ENOENT;  // made the usual way, through the temporary
        return true;
      }
      placeholder_ = true;
    }
    while (flock(oldFd_, LOCK_EX | LOCK_NB) != 0) {
      // A file system without locks: go on as before.
      if (errno != EWOULDBLOCK && errno != EINTR) return true;
      if (!told) {
        out_.Message(ENG_OK, "waiting for another program writing " + o_.archive);
        told = true;
      }
      if (!out_.Progress(0)) {
        close(oldFd_);
        oldFd_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    struct stat held {
    }, named{};
    if (fstat(oldFd_, &held) != 0 || stat(o_.archive.c_str(), &named) != 0 ||
        (held.st_dev == named.st_dev && held.st_ino == named.st_ino))
      return true;
    close(oldFd_);  // replaced meanwhile: take the new one
    oldFd_ = -1;
    placeholder_ = false;  // another writer's archive stands there now
  }
}

void Zipper::DropPlaceholder() {
  if (!placeholder_ || oldFd_ < 0) return;
  placeholder_ = false;
  // Still the empty file this run made, and still locked by it: no other
  // writer can have put anything there.
  struct stat held {
  }, named{};
  if (fstat(oldFd_, &held) == 0 && lstat(o_.archive.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
      held.st_ino == named.st_ino && named.st_size == 0)
    unlink(o_.archive.c_str());
}

// ---- the steps of a run ---------------------------------------------------

bool Zipper::CheckRequest() {
  if (o_.archive.empty()) {
    out_.Message(ENG_E_REQUEST, "no archive name given");
    return false;
  }
  if (!o_.remove && !o_.picks.empty()) {
    out_.Message(ENG_E_REQUEST, "entries picked from the archive can only be deleted");
    return false;
  }
  if (o_.encrypt && o_.password.empty() && !o_.remove) {
    out_.Message(ENG_E_PASSWORD, "encryption asked for without a password");
    return false;
  }
  return o_.remove || o_.folder < 0 || SourceFolderStands();
}

// The folder the caller gave for the sources is one and still stands.
bool Zipper::SourceFolderStands() {
  struct stat st {};
  const int err = fstat(o_.folder, &st) != 0 ? errno : !S_ISDIR(st.st_mode) ? ENOTDIR : st.st_nlink == 0 ? ENOENT : 0;
  if (err == 0) return true;
  out_.Message(ENG_E_READ, "cannot read the folder to add from: " + ErrnoText(err));
  return false;
}

bool Zipper::OpenArchive() {
  if (!OpenLocked()) {
    out_.Message(ENG_E_CANCELLED, "cancelled; " + o_.archive + " is unchanged");
    return false;
  }
  if (notRegular_) {
    out_.Message(ENG_E_OPEN_ARCHIVE, o_.archive + " is not a regular file");
    return false;
  }
  if (oldFd_ < 0 && errno != ENOENT) {
    out_.Message(ENG_E_OPEN_ARCHIVE, "cannot open " + o_.archive + ": " + ErrnoText(errno));
    return false;
  }
  if (oldFd_ >= 0 && !ReadOld()) return false;
  if (o_.remove && !haveOld_) {
    out_.Message(ENG_E_OPEN_ARCHIVE, "cannot open " + o_.archive + ": " + ErrnoText(ENOENT));
    return false;
  }
  return true;
}

bool Zipper::ReadOld() {
  fstat(oldFd_, &oldSt_);
  if (!S_ISREG(oldSt_.st_mode)) {
    out_.Message(ENG_E_OPEN_ARCHIVE, o_.archive + " is not a regular file");
    return false;
  }
  if (oldSt_.st_size > 0) {
    int code = 0;
    std::string text;
    if (!ReadArchive(oldFd_, info_, code, text)) {
      out_.Message(code, o_.archive + ": " + text);
      return false;
    }
  }
  haveOld_ = true;
  return true;
}

bool Zipper::PlanDeletions(Plan& plan) {
  if (!PickDeletions(plan)) return false;
  TypedSpecs typed(o_.specs);
  if (typed.HasPlainNames())
    for (const CentralEntry& e : info_.entries) typed.See(e.name);
  std::vector<bool> used(o_.specs.size());
  for (size_t i = 0; i < info_.entries.size(); ++i)
    for (size_t k = 0; k < o_.specs.size(); ++k)
      if (typed.Takes(k, info_.entries[i].name)) {
        if (!plan.drop[i]) ++plan.count;
        plan.drop[i] = true;
        used[k] = true;
      }
  if (plan.count == 0) {
    out_.Message(ENG_E_NOTHING_TO_DO, "no entry of " + o_.archive + " matches; nothing deleted");
    return false;
  }
  // A name that matched nothing is reported as the add reports it.
  for (size_t k = 0; k < o_.specs.size(); ++k)
    if (!used[k] && !o_.specs[k].empty()) out_.Message(ENG_E_NO_MATCH, "no entry matches " + Shown(o_.specs[k]));
  return true;
}

// Each picked entry goes, found at its place under its name as the lock
// holds the archive now; when one is not there, the archive changed since
// the caller listed it, and nothing is deleted.
bool Zipper::PickDeletions(Plan& plan) {
  bool all = true;
  for (const EntryPick& p : o_.picks) {
    const CentralEntry* e = p.place < info_.entries.size() ? &info_.entries[p.place] : nullptr;
    if (e && PickedPlaces::Holds(p, e->name, e->rawName)) {
      if (!plan.drop[p.place]) ++plan.count;
      plan.drop[p.place] = true;
      continue;
    }
    out_.Message(ENG_E_NO_MATCH, Shown(p.name) + ": entry " + std::to_string(p.place + 1) + " of " + o_.archive +
                                     " is no longer this entry");
    all = false;
  }
  if (!all) out_.Message(ENG_E_NOTHING_TO_DO, o_.archive + " was changed since it was listed; nothing deleted");
  return all;
}

bool Zipper::PlanAdditions(Plan& plan) {
  if (!Scan()) return false;
  const NameIndex oldByName(info_.entries);
  for (size_t k = 0; k < sources_.size(); ++k) {
    Source& s = sources_[k];
    const size_t old = oldByName.Find(s.name);
    if (!Wanted(s, old)) continue;
    if (s.size >= kMax32) {
      out_.Message(ENG_E_TOO_LARGE, Shown(s.path) + ": 4,294,967,295 bytes or more would need ZIP64; refused");
      return false;
    }
    if (old != SIZE_MAX && plan.replacedBy[old] == SIZE_MAX) {
      s.old = old;
      plan.replacedBy[old] = k;
    } else {
      plan.toAdd.push_back(k);
    }
    ++plan.count;
  }
  if (plan.count == 0) {
    out_.Message(ENG_E_NOTHING_TO_DO, "nothing to add to " + o_.archive);
    return false;
  }
  return true;
}

bool Zipper::Wanted(const Source& s, size_t old) const {
  const bool exists = old != SIZE_MAX;
  if (exists && s.dir) return false;  // a folder entry stays as it is
  if (o_.freshen && !exists) return false;
  return !((o_.update || o_.freshen) && exists && !DiskNewer(s, info_.entries[old]));
}

bool Zipper::CheckEntryCount(const Plan& plan) {
  size_t finalCount = 0;
  for (size_t i = 0; i < info_.entries.size(); ++i) finalCount += !plan.drop[i];
  finalCount += plan.toAdd.size();
  if (finalCount > 0xFFFF) {
    out_.Message(ENG_E_TOO_LARGE, "more than 65,535 entries would need ZIP64; refused");
    return false;
  }
  central_.reserve(finalCount);
  return true;
}

std::vector<size_t> Zipper::WriteOrder(const Plan& plan) const {
  // Replaced entries keep their places, in the order of the old directory;
  // new ones follow.
  std::vector<size_t> order;
  for (size_t i = 0; i < info_.entries.size(); ++i)
    if (plan.replacedBy[i] != SIZE_MAX) order.push_back(plan.replacedBy[i]);
  order.insert(order.end(), plan.toAdd.begin(), plan.toAdd.end());
  return order;
}

uint64_t Zipper::CutIntoPieces(const std::vector<size_t>& order) {
  uint64_t totalSize = 0;
  size_t nPieces = 0;
  for (size_t k : order) {
    const Source& s = sources_[k];
    totalSize += s.size;
    if (!s.dir && s.size > 0 && o_.level > 0) nPieces += size_t((s.size + kChunk - 1) / kChunk);
  }
  pieces_ = std::vector<Piece>(nPieces);
  size_t pn = 0, groupBytes = 0;
  std::vector<std::pair<size_t, size_t>> groups;  // first piece, count
  for (size_t k : order) {
    Source& s = sources_[k];
    s.firstPiece = pn;
    if (s.dir || s.size == 0 || o_.level <= 0) continue;
    for (uint64_t off = 0; off < s.size; off += kChunk) {
      Piece& j = pieces_[pn];
      j.src = k;
      j.off = off;
      j.len = uint32_t(std::min<uint64_t>(kChunk, s.size - off));
      j.last = off + j.len >= s.size;
      if (groups.empty() || groupBytes + j.len > kChunk || groups.back().second >= 256) {
        groups.emplace_back(pn, 0);
        groupBytes = 0;
      }
      j.job = groups.size() - 1;
      groups.back().second++;
      groupBytes += j.len;
      ++pn;
    }
    s.pieceCount = pn - s.firstPiece;
  }
  jobs_ = std::vector<Job>(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    jobs_[g].first = groups[g].first;
    jobs_[g].count = groups[g].second;
  }
  return totalSize;
}

bool Zipper::GoingRecordsInPlace(const Plan& plan) {
  // An entry that goes (deleted or replaced) is not copied, so nothing
  // below would look at it: its record must be where the directory says,
  // or the directory does not describe the file (the bytes it stands for
  // would be kept as a prefix, the entry's data with them). Such an archive
  // is refused before anything is written.
  for (size_t i = 0; i < info_.entries.size(); ++i)
    if ((plan.drop[i] || plan.replacedBy[i] != SIZE_MAX) &&
        OldRecordLength(i, "; the archive is damaged and left unchanged") == 0)
      return false;
  return true;
}

int Zipper::WriteEntries(const Plan& plan) {
  // Whatever stands before the first entry (a self-extractor) is kept.
  if (haveOld_ && info_.dataStart > 0 && !out_file_.CopyFrom(oldFd_, 0, info_.dataStart)) {
    Fatal(ENG_E_WRITE, "cannot write the new archive " + o_.archive + ": " + ErrnoText(out_file_.err));
    return -1;
  }
  int written = WriteOldPlaces(plan);
  if (fatalCode_ != 0 || out_.Cancelled()) return written;
  for (size_t k : plan.toAdd) {
    int r = WriteNew(sources_[k]);
    if (r < 0) break;
    written += r;
  }
  return written;
}

int Zipper::WriteOldPlaces(const Plan& plan) {
  const size_t n = info_.entries.size();
  auto kept = [&](size_t i) { return !plan.drop[i] && plan.replacedBy[i] == SIZE_MAX; };
  int written = 0;
  size_t keptUntil = SIZE_MAX;  // the end of the stretch of kept entries i lies in
  for (size_t i = 0; i < n; ++i) {
    if (out_.Cancelled()) break;
    if (plan.drop[i]) {
      if (!out_.NewFile(info_.entries[i].name, 0)) break;
      ++written;
      continue;
    }
    if (plan.replacedBy[i] != SIZE_MAX) {
      int r = WriteNew(sources_[plan.replacedBy[i]]);
      if (r < 0) break;
      written += r;
      continue;
    }
    // Kept entries that follow one another go over as one run.
    if (keptUntil < i || keptUntil == SIZE_MAX) {
      keptUntil = i;
      while (keptUntil + 1 < n && kept(keptUntil + 1)) ++keptUntil;
    }
    const size_t last = WriteOldRun(i, keptUntil);
    if (last == SIZE_MAX) break;
    i = last;
  }
  return written;
}

bool Zipper::Finished(int written) {
  if (out_.Cancelled()) {
    out_.Message(ENG_E_CANCELLED, "cancelled; " + o_.archive + " is unchanged");
    return false;
  }
  if (fatalCode_ != 0) return false;
  if (written == 0) {
    out_.Message(ENG_E_NOTHING_TO_DO, o_.archive + " is unchanged");
    return false;
  }
  return true;
}

// A field the record keeps in its 64-bit extra field stands as its mark in
// the fixed part (0xFFFFFFFF, or 0xFFFF for the disk).
static uint32_t Stored32(const CentralEntry& e, uint8_t wideBit, uint64_t value) {
  return (e.wide & wideBit) ? 0xFFFFFFFFu : uint32_t(value);
}

// Whether the central record at r is the one read for e at the start: every
// fixed field, the lengths of its three parts and the name's bytes. A
// record that only looks alike (another archive of the same layout copied
// over this one, two records of one length that changed places) is not.
static bool SameRecord(const unsigned char* r, const CentralEntry& e) {
  const std::string_view name = e.rawName.empty() ? e.name : e.rawName;
  const uint16_t disk = (e.wide & zipdir::kWideDisk) ? 0xFFFFu : uint16_t(e.diskStart);
  return Get32(r) == kCentralHeaderSig && Get16(r + 4) == e.madeBy && Get16(r + 6) == e.needed &&
         Get16(r + 8) == e.flags && Get16(r + 10) == e.method && Get32(r + 12) == e.dosTime && Get32(r + 16) == e.crc &&
         Get32(r + 20) == Stored32(e, zipdir::kWideCsize, e.csize) &&
         Get32(r + 24) == Stored32(e, zipdir::kWideUsize, e.usize) && Get16(r + 28) == name.size() &&
         Get16(r + 34) == disk && Get16(r + 36) == e.intAttr && Get32(r + 38) == e.extAttr &&
         Get32(r + 42) == Stored32(e, zipdir::kWideOffset, e.storedOffset) &&
         kCentralHeaderSize + Get16(r + 28) + Get16(r + 30) + Get16(r + 32) == e.cdLen &&
         std::memcmp(r + kCentralHeaderSize, name.data(), name.size()) == 0;
}

// A kept record whose sizes stood in the 64-bit extra field gets them in
// its own fields: the new archive is a classic one (the extra field, which
// holds only values for marked fields, is then passed over by readers).
static void NarrowKeptRecord(unsigned char* r, const CentralEntry& e) {
  if (e.wide & zipdir::kWideCsize) Put32(r + 20, e.csize);
  if (e.wide & zipdir::kWideUsize) Put32(r + 24, e.usize);
  if (e.wide & zipdir::kWideDisk) Put16(r + 34, e.diskStart);
}

size_t Zipper::WriteKeptRecords(size_t first) {
  // The records that follow one another in the old directory, a window's
  // worth (a record is always smaller), read again from the archive.
  const uint64_t from = info_.entries[central_[first].entry].cdPos;
  uint64_t to = from;
  size_t end = first;
  for (; end < central_.size() && central_[end].entry != NewCentral::kNew; ++end) {
    const CentralEntry& e = info_.entries[central_[end].entry];
    if (e.cdPos != to || (end > first && to + e.cdLen - from > kOldWindow)) break;
    to += e.cdLen;
  }
  oldWindow_.resize(size_t(to - from));
  bool same = ReadAt(oldFd_, oldWindow_.data(), oldWindow_.size(), from);
  for (size_t k = first; same && k < end; ++k) {
    const CentralEntry& e = info_.entries[central_[k].entry];
    unsigned char* r = oldWindow_.data() + (e.cdPos - from);
    // Still the record read at the start (a program that takes no lock
    // may have changed the file since).
    same = SameRecord(r, e);
    if (same) {
      Put32(r + 42, central_[k].localPos);
      NarrowKeptRecord(r, e);
    }
  }
  if (same) out_file_.WriteThrough(oldWindow_.data(), oldWindow_.size());
  oldWindow_.clear();  // it holds no local headers now
  if (!same) {
    Fatal(ENG_E_FORMAT, "cannot read the directory of " + o_.archive);
    return SIZE_MAX;
  }
  return end;
}

bool Zipper::WriteDirectory() {
  const uint64_t cdStart = out_file_.pos;
  uint64_t cdSize = 0;
  size_t newAt = 0;  // the next new record in newCentral_
  for (size_t i = 0; i < central_.size() && out_file_.err == 0;) {
    if (central_[i].entry == NewCentral::kNew) {
      const auto* h = reinterpret_cast<const unsigned char*>(newCentral_.data() + newAt);
      const size_t len = kCentralHeaderSize + Get16(h + 28) + Get16(h + 30) + Get16(h + 32);
      out_file_.Write(h, len);
      newAt += len;
      cdSize += len;
      ++i;
      continue;
    }
    const size_t j = WriteKeptRecords(i);
    if (j == SIZE_MAX) return false;
    for (; i < j; ++i) cdSize += info_.entries[central_[i].entry].cdLen;
  }
  if (cdStart + cdSize > kMax32) {
    out_.Message(ENG_E_TOO_LARGE, "the archive would need ZIP64 (over 4 GiB); refused");
    return false;
  }
  std::string end;
  Append32(end, kEndRecordSig);
  Append16(end, 0);
  Append16(end, 0);
  Append16(end, uint32_t(central_.size()));
  Append16(end, uint32_t(central_.size()));
  Append32(end, uint32_t(cdSize));
  Append32(end, uint32_t(cdStart));
  Append16(end, uint32_t(info_.comment.size()));
  end += info_.comment;
  if (!out_file_.Write(end.data(), end.size()) || !out_file_.Flush()) {
    out_.Message(ENG_E_WRITE, "cannot write the new archive " + o_.archive + ": " + ErrnoText(out_file_.err));
    return false;
  }
  return true;
}

void Zipper::StampWithNewest() {
  if (!o_.zipTime || newestDos_ == 0) return;
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = time_t(FromDosTime(newestDos_));
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  utimensat(AT_FDCWD, o_.archive.c_str(), ts, 0);
}

void Zipper::RemoveMoved(const std::vector<size_t>& order) {
  for (size_t k : order) {
    const Source& s = sources_[k];
    if (s.dir) continue;
    if (unlinkat(Base(), s.path.c_str(), 0) != 0)
      out_.Message(ENG_E_MOVE, s.path + ": cannot delete after moving: " + ErrnoText(errno));
  }
  // Folders the move emptied go too, deepest first.
  std::vector<std::string> dirs = scannedDirs_;
  std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
  });
  for (auto& d : dirs)
    if (d != "." && d != "/" && o_.recurse) unlinkat(Base(), d.c_str(), AT_REMOVEDIR);
}

int Zipper::Run() {
  if (!CheckRequest() || !OpenArchive()) return 0;
  // Which old entries go, and which sources come in.
  Plan plan(info_.entries.size());
  if (!(o_.remove ? PlanDeletions(plan) : PlanAdditions(plan))) return 0;
  if (!CheckEntryCount(plan)) return 0;
  const std::vector<size_t> order = WriteOrder(plan);
  const uint64_t totalSize = CutIntoPieces(order);
  if (!GoingRecordsInPlace(plan)) return 0;
  if (!out_.TotalFiles(plan.count) || !out_.TotalSize(int64_t(totalSize))) return 0;
  if (!OpenTemp()) return 0;

  StartWorkers();
  const int written = WriteEntries(plan);
  StopWorkers();
  if (written < 0 || !Finished(written)) return 0;
  if (!WriteDirectory() || !PutInPlace()) return 0;
  placeholder_ = false;  // the new archive stands in its place
  StampWithNewest();
  if (o_.move && !o_.remove) RemoveMoved(order);
  return written;
}

}  // namespace

int RunZip(const ZipOptions& options, Reporter& reporter) { return RunBatch<Zipper>(options, reporter); }

}  // namespace eng
