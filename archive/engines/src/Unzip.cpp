// The decompressing engine: extract and test.
//
// Entries are worked on by a small pool of threads, each entry whole by one
// thread; the calling thread hands out the callbacks in directory order.
// Memory is a few fixed buffers per thread whatever the sizes involved, and
// two batches of entries whatever their number: the directory is checked
// whole first, then read again a batch at a time.
#include "Common.h"
#include "Crypt.h"
#include "Format.h"
#include "platform/TempNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if ENG_FAST_INFLATE
#include <isa-l/igzip_lib.h>
#endif
#include <zlib.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace eng {

using namespace zipdir::layout;

namespace {

constexpr size_t kBuf = 256 * 1024;
// The directory is worked through in batches: at most this many selected
// entries, or a batch ends with the record that takes its records past
// kBatchBytes.
constexpr size_t kBatchEntries = 256;
constexpr uint64_t kBatchBytes = 64 * 1024;
// Compressed bytes that keep one thread busy long enough to pay for itself.
constexpr uint64_t kPackedPerThread = 4 << 20;

struct Slot {
  std::atomic<uint64_t> progress{0};
  std::atomic<bool> done{false};
  bool ok = false;
  bool needPassword = false;   // encrypted, and the password was missing or wrong
  bool methodRefused = false;  // its method is not one the engine decodes (said once a run)
  std::vector<std::pair<int, std::string>> messages;
  // A file the entry made where none stood (its path from the base
  // folder), until the entry is announced: a run stopped before that
  // takes it away again.
  std::string made;
};

class Unzipper {
public:
  Unzipper(const UnzipOptions& o, Out& out) : o_(o), out_(out), typed_(o.specs), picked_(o.picks) {}
  ~Unzipper() {
    explicit_bzero(asked_.data(), asked_.size());
    if (fd_ >= 0) close(fd_);
    if (base_ >= 0) close(base_);
  }
  int Run();

private:
  struct Worker {
    Bytes in, outBuf;                       // sized to the largest entry, at most kBuf
    const std::string* password = nullptr;  // null: the request's
    z_stream zs{};
    bool zInit = false;
#if ENG_FAST_INFLATE
    std::unique_ptr<inflate_state> isal;
#endif
    DosTimes times;
    std::vector<std::string> parts;  // the entry's name cut at its separators
    std::string cachedDir;
    int cachedFd = -1;
    // The bytes of a whole run of small entries, read at once.
    Bytes span;  // grows, never shrinks or zeroes
    uint64_t spanPos = 0;
    size_t spanLen = 0;
    ~Worker() {
      if (zInit) inflateEnd(&zs);
      if (cachedFd >= 0) close(cachedFd);
    }
  };

  struct Batch;
  // Pass 1: the whole directory checked, the entries chosen, counted and
  // measured, and where each batch ends. False after its message.
  bool Survey();
  // Plain names among the specifications: which of them an entry bears
  // exactly (a reading of the names before the survey). False after its
  // message.
  bool SeeNames();
  // Whether the entry at place is chosen; used: the specifications, then
  // the picks, that chose an entry.
  bool Takes(const CentralEntry& e, uint32_t place, std::vector<bool>* used) const;
  // The specifications and picks that chose nothing, said; false once
  // cancelled.
  bool ReportUnused(const std::vector<bool>& used);
  // Picks that go to the same file as a later pick are left out (the file
  // holds one of them) and said.
  void FindShadowedPicks();
  bool ReportShadowedPicks(const std::vector<bool>& used);
  std::string TargetOf(std::string_view name) const;
  // Pass 2: the next batch's entries, names, slots and jobs, handed to the
  // workers. False when the directory no longer reads as it did (code and
  // text say how).
  bool FillBatch(Batch& b, int& code, std::string& text);
  void PrepareSlots(Batch& b);
  void CutIntoJobs(Batch& b);
  // The batch's entries announced in order; false once cancelled.
  bool AnnounceBatch(Batch& b);
  // Waits for an entry's slot, passing its progress on; false once cancelled.
  bool FollowEntry(Slot& s);
  // An announced entry's messages and its count.
  void Tally(const CentralEntry& e, Slot& s);
  // The folders a run made, while it has made no file: noted as they are
  // made, with the folder entries counted; a run that fails before making
  // a file takes them away again and counts none whose folder went.
  void NoteMadeFolder(const std::vector<std::string>& parts, size_t n);
  void NoteFolderEntry(const CentralEntry& e);
  void TakeBackFolders();
  // The files workers made ahead for entries a cancel or a damaged
  // directory kept from being announced: the run never reached them.
  void RemoveUnannounced();
  // The run's steps: the archive opened and surveyed, the batches worked
  // through (false: the directory changed meanwhile), the closing words.
  bool Start();
  bool OpenBase();
  bool BaseRemoved() const;
  bool WorkBatches();
  int Finish(bool damaged);
  // Each method not decoded, said once with the entries it kept back.
  void ReportMethods();
  void WorkerLoop();
  bool Read(Worker& w, void* buf, size_t n, uint64_t pos);
  void Prefetch(Worker& w, const Batch& b, size_t first, size_t count);
  void DoEntry(Worker& w, const CentralEntry& e, Slot& s);

  // The file an entry is extracted to, and what stood under its name.
  struct Target {
    int dir = -1;
    std::string leaf;
    bool lookFirst = false;  // looked at before extracting (update, freshen)
    bool known = false, exists = false, isDir = false;
    int64_t targetTime = 0;
    int fd = -1;
    bool unnamed = true;  // fd is a file without a name yet
    std::string tmpName;  // the private name it has, if any
    bool placed = false;  // linked in under leaf
    void Look();
  };
  // The steps of DoEntry; each false after its message.
  bool CanExtract(const Worker& w, const CentralEntry& e, Slot& s, std::vector<std::string>& parts);
  void TestEntry(Worker& w, const CentralEntry& e, Slot& s);
  void ExtractFile(Worker& w, const CentralEntry& e, Slot& s, const std::vector<std::string>& parts);
  // Update and freshen: whether the entry goes over what stands there.
  bool GoesOver(Target& t, const CentralEntry& e, Slot& s, int64_t entryTime);
  bool OpenUnplaced(Target& t, const CentralEntry& e, Slot& s);
  bool WriteData(Worker& w, Target& t, const CentralEntry& e, Slot& s);
  bool LinkAs(const Target& t, const std::string& name);
  bool LinkUnnamed(Target& t, const CentralEntry& e, Slot& s);
  bool RenameIntoPlace(Target& t, const CentralEntry& e, Slot& s);
  // The target refuses the entry: a folder, or a file not to be overwritten.
  bool Refused(const Target& t, const CentralEntry& e, Slot& s) const;
  // On the calling thread: asks for the password of an entry the workers
  // could not decrypt and extracts it again, until it is right, skipped
  // or the run is cancelled.
  void ResolvePassword(const CentralEntry& e, Slot& s);
  const std::string& PasswordOf(const Worker& w) const { return w.password ? *w.password : o_.password; }
  // Streams the entry's data through inflate; each piece goes to sink.
  // rewind empties what sink has taken, for a second decoding.
  template <class Sink, class Rewind>
  bool Decode(Worker& w, const CentralEntry& e, Slot& s, Sink&& sink, Rewind&& rewind);
  enum class Fast { Done, Stopped, Refused };
  template <class Emit>
  Fast FastInflate(Worker& w, const CentralEntry& e, uint64_t dataPos, uint64_t remaining, ZipCrypto* crypt,
                   Emit&& emit);
  int OpenDir(Worker& w, const std::vector<std::string>& parts, size_t n, Slot& s, std::string_view name,
              bool create = true);

  // Where batches end: after the record that fills one.
  struct Batching {
    size_t most = kBatchEntries;
    size_t taken = 0;
    uint64_t bytes = 0;
    bool Ends(bool selected, uint32_t length) {
      taken += selected ? 1 : 0;
      bytes += length;
      if (taken < most && bytes < kBatchBytes) return false;
      taken = 0;
      bytes = 0;
      return true;
    }
  };
  // The end of a batch as the first pass read it.
  struct BatchEnd {
    unsigned records;      // records read when it ends
    uint32_t fingerprint;  // of all of them
  };

  const UnzipOptions& o_;
  Out& out_;
  TypedSpecs typed_;
  PickedPlaces picked_;
  // For each pick, the later pick that goes to the same file (SIZE_MAX: none).
  std::vector<size_t> shadowedBy_;
  int fd_ = -1;
  int base_ = -1;
  DirectoryReader dir_;
  uint64_t fileSize_ = 0;
  size_t selected_ = 0;  // entries chosen in the whole directory
  uint64_t totalSize_ = 0, maxC_ = 0, maxU_ = 0, packed_ = 0;
  size_t jobCount_ = 0;  // runs the whole directory makes
  std::vector<BatchEnd> batchEnds_;
  size_t batch_ = 0;      // the next batch to read
  unsigned records_ = 0;  // records read in the second pass

  // A batch: its entries (their names in names), one slot each, and the
  // runs of slots a worker takes at once. Two take turns: the workers go
  // on into the next while the calling thread announces the one before.
  struct Batch {
    std::vector<CentralEntry> entries;
    std::vector<char> names;
    std::vector<std::pair<size_t, size_t>> nameAt;  // offsets of name and rawName in names
    std::unique_ptr<Slot[]> slots;
    size_t slotRoom = 0;
    std::vector<std::pair<size_t, size_t>> jobs;
  };
  Batch batches_[2];
  int done_ = 0, failed_ = 0, lastError_ = 0;
  // The entries kept back by each method not decoded, in order met: the
  // first names and how many in all.
  struct MethodRefusal {
    uint16_t method = 0;
    size_t count = 0;
    std::string names;
  };
  std::vector<MethodRefusal> methods_;

  std::mutex mu_;
  std::condition_variable workCv_, mainCv_;
  // Jobs are numbered through the run; under mu_.
  size_t next_ = 0;                                   // next job to hand to a worker
  size_t published_ = 0;                              // jobs handed out so far
  size_t announced_ = 0;                              // jobs the calling thread has finished
  bool lastBatch_ = false;                            // no jobs come after published_
  size_t jobStart_[2] = {0, 0}, jobEnd_[2] = {0, 0};  // each batch's job numbers
  size_t window_ = 8;
  size_t inSize_ = kBuf, outSize_ = kBuf;  // each worker's buffers
  std::atomic<bool> stop_{false};
  std::string asked_;                        // the password given for this call, wiped at its end
  std::unique_ptr<Worker> retry_;            // the calling thread's own buffers
  std::atomic<bool> linkByPathOnly_{false};  // linking a descriptor itself was refused
  // What NoteMadeFolder and NoteFolderEntry keep: paths from the base
  // folder, its parts joined by '/'; nothing more once an announced entry
  // made a file (one a worker made ahead does not count: a run stopped
  // before announcing it takes it away).
  std::atomic<bool> fileMade_{false};
  std::mutex madeMu_;
  std::vector<std::string> madeFolders_;    // under madeMu_
  std::vector<std::string> folderEntries_;  // the calling thread's
};

void Fail(Slot& s, int code, std::string text) { s.messages.emplace_back(code, std::move(text)); }

// Damaged data; in an encrypted entry most likely a wrong password whose
// check byte passed by chance, and said so.
void DataFault(Slot& s, const CentralEntry& e, const char* what) {
  if (e.Encrypted()) Fail(s, ENG_E_PASSWORD, Shown(e.name) + what + " - wrong password?");
  else Fail(s, ENG_E_DATA, Shown(e.name) + what);
}

template <class Sink, class Rewind>
bool Unzipper::Decode(Worker& w, const CentralEntry& e, Slot& s, Sink&& sink, Rewind&& rewind) {
  unsigned char lh[kLocalHeaderSize];
  if (e.localPos + kLocalHeaderSize > fileSize_ || !Read(w, lh, sizeof lh, e.localPos) ||
      Get32(lh) != kLocalHeaderSig) {
    Fail(s, ENG_E_FORMAT, Shown(e.name) + ": local header missing or damaged");
    return false;
  }
  const uint64_t dataStart = e.localPos + kLocalHeaderSize + Get16(lh + 26) + Get16(lh + 28);
  if (dataStart + e.csize > fileSize_) {
    Fail(s, ENG_E_FORMAT, Shown(e.name) + ": entry data runs past the end of the archive");
    return false;
  }
  uint64_t dataPos = 0, remaining = 0;
  std::unique_ptr<ZipCrypto> crypt;
  // Positions at the data (past the encryption header); again for a retry.
  auto begin = [&] {
    dataPos = dataStart;
    remaining = e.csize;
    crypt.reset();
    if (!e.Encrypted()) return true;
    unsigned char head[12];
    if (remaining < 12 || !Read(w, head, 12, dataPos)) {
      Fail(s, ENG_E_FORMAT, Shown(e.name) + ": encryption header missing");
      return false;
    }
    crypt = std::make_unique<ZipCrypto>(PasswordOf(w));
    crypt->DecryptBuf(head, 12);
    uint8_t byCrc = uint8_t(e.crc >> 24), byTime = uint8_t(e.dosTime >> 8);
    if (head[11] != byCrc && head[11] != byTime) {
      if (o_.askPassword) s.needPassword = true;
      else Fail(s, ENG_E_PASSWORD, Shown(e.name) + ": wrong password");
      return false;
    }
    dataPos += 12;
    remaining -= 12;
    return true;
  };
  if (!begin()) return false;
  // Progress counts each byte once, also when a retry produces it again.
  uint64_t shown = 0;
  auto emit = [&](const unsigned char* p, size_t n, uint64_t producedAfter) {
    if (!sink(p, n)) return false;
    if (producedAfter > shown) {
      s.progress.fetch_add(producedAfter - shown, std::memory_order_relaxed);
      shown = producedAfter;
      if (e.usize >= kBuf) mainCv_.notify_one();
    }
    return true;
  };
  if (e.method == 8) {
    // The fast inflate first; whatever it refuses (damage, a wrong size or
    // CRC, a read error) is decoded again by zlib, whose verdict and
    // messages stand.
    switch (FastInflate(w, e, dataPos, remaining, crypt.get(), emit)) {
      case Fast::Done: return true;
      case Fast::Stopped: return false;
      case Fast::Refused: break;
    }
    if (!rewind() || !begin()) return false;
    if (!w.zInit) {
      if (inflateInit2(&w.zs, -MAX_WBITS) != Z_OK) {
        Fail(s, ENG_E_MEMORY, Shown(e.name) + ": out of memory");
        return false;
      }
      w.zInit = true;
    } else {
      inflateReset(&w.zs);
    }
  }
  uint32_t crc = 0;
  uint64_t produced = 0;
  bool streamEnd = e.method != 8;
  while (remaining > 0 || (e.method == 8 && !streamEnd)) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    size_t n = size_t(std::min<uint64_t>(remaining, w.in.size()));
    if (n > 0 && !Read(w, w.in.data(), n, dataPos)) {
      Fail(s, ENG_E_OPEN_ARCHIVE, Shown(e.name) + ": read error in the archive");
      return false;
    }
    dataPos += n;
    remaining -= n;
    if (crypt) crypt->DecryptBuf(w.in.data(), n);
    if (e.method == 0) {
      if (produced + n > e.usize) break;
      crc = uint32_t(crc32(crc, w.in.data(), uInt(n)));
      produced += n;
      if (!emit(w.in.data(), n, produced)) return false;
      continue;
    }
    w.zs.next_in = w.in.data();
    w.zs.avail_in = uInt(n);
    do {
      w.zs.next_out = w.outBuf.data();
      w.zs.avail_out = uInt(w.outBuf.size());
      int rc = inflate(&w.zs, Z_NO_FLUSH);
      size_t got = w.outBuf.size() - w.zs.avail_out;
      if (rc == Z_STREAM_END) streamEnd = true;
      else if (rc == Z_BUF_ERROR && n == 0) {
        DataFault(s, e, ": compressed data ends early");
        return false;
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        DataFault(s, e, ": compressed data is damaged");
        return false;
      }
      if (produced + got > e.usize) {
        DataFault(s, e, ": more data than its stated size");
        return false;
      }
      if (got > 0) {
        crc = uint32_t(crc32(crc, w.outBuf.data(), uInt(got)));
        produced += got;
        if (!emit(w.outBuf.data(), got, produced)) return false;
      }
      if (streamEnd) break;
    } while (w.zs.avail_out == 0 || w.zs.avail_in > 0);
    if (streamEnd) break;
    if (n == 0 && remaining == 0) {
      DataFault(s, e, ": compressed data ends early");
      return false;
    }
  }
  if (produced != e.usize) {
    DataFault(s, e, ": size does not match the directory");
    return false;
  }
  if (crc != e.crc) {
    char buf[96];
    snprintf(buf, sizeof buf, ": bad CRC %08x (should be %08x)", crc, e.crc);
    Fail(s, e.Encrypted() ? ENG_E_PASSWORD : ENG_E_CRC,
         Shown(e.name) + buf + (e.Encrypted() ? " - wrong password?" : ""));
    return false;
  }
  return true;
}

template <class Emit>
Unzipper::Fast Unzipper::FastInflate(Worker& w, const CentralEntry& e, uint64_t dataPos, uint64_t remaining,
                                     ZipCrypto* crypt, Emit&& emit) {
#if !ENG_FAST_INFLATE
  (void)w, (void)e, (void)dataPos, (void)remaining, (void)crypt, (void)emit;
  return Fast::Refused;  // zlib decodes everything
#else
  if (!w.isal) {
    w.isal.reset(new inflate_state);  // the init sets what it reads
    isal_inflate_init(w.isal.get());
  } else {
    isal_inflate_reset(w.isal.get());
  }
  inflate_state& st = *w.isal;
  st.crc_flag = ISAL_GZIP_NO_HDR;  // the CRC-32 of the output, no wrapper
  uint64_t produced = 0;
  for (;;) {
    if (stop_.load(std::memory_order_relaxed)) return Fast::Stopped;
    size_t n = size_t(std::min<uint64_t>(remaining, w.in.size()));
    if (n > 0 && !Read(w, w.in.data(), n, dataPos)) return Fast::Refused;
    dataPos += n;
    remaining -= n;
    if (crypt) crypt->DecryptBuf(w.in.data(), n);
    st.next_in = w.in.data();
    st.avail_in = uint32_t(n);
    for (;;) {
      st.next_out = w.outBuf.data();
      st.avail_out = uint32_t(w.outBuf.size());
      const uint32_t inBefore = st.avail_in;
      if (isal_inflate(&st) != ISAL_DECOMP_OK) return Fast::Refused;
      const size_t got = w.outBuf.size() - st.avail_out;
      if (produced + got > e.usize) return Fast::Refused;
      produced += got;
      if (got > 0 && !emit(w.outBuf.data(), got, produced)) return Fast::Stopped;
      if (st.block_state == ISAL_BLOCK_FINISH) break;
      if (st.avail_out != 0 && st.avail_in == 0) break;               // wants more input
      if (got == 0 && st.avail_in == inBefore) return Fast::Refused;  // no headway
    }
    if (st.block_state == ISAL_BLOCK_FINISH) break;
    if (n == 0) return Fast::Refused;  // the data ends inside the stream
  }
  return produced == e.usize && st.crc == e.crc ? Fast::Done : Fast::Refused;
#endif
}

int Unzipper::OpenDir(Worker& w, const std::vector<std::string>& parts, size_t n, Slot& s, std::string_view name,
                      bool create) {
  std::string key;
  for (size_t i = 0; i < n; ++i) {
    key += parts[i];
    key += '/';
  }
  if (n == 0) return base_;
  if (w.cachedFd >= 0 && w.cachedDir == key) return w.cachedFd;
  int dir = base_;
  for (size_t i = 0; i < n; ++i) {
    if (!create) {
      struct stat st {};
      if (fstatat(dir, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        if (dir != base_) close(dir);
        return -2;  // missing, and not to be made
      }
    } else if (mkdirat(dir, parts[i].c_str(), 0777) == 0) {
      NoteMadeFolder(parts, i + 1);
    } else if (errno != EEXIST) {
      int err = errno;
      if (dir != base_) close(dir);
      Fail(s, ENG_E_TARGET_PATH, Shown(name) + ": cannot make folder " + Shown(parts[i]) + ": " + ErrnoText(err));
      return -1;
    }
    int next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int err = errno;
    if (dir != base_) close(dir);
    if (next < 0) {
      Fail(s, ENG_E_TARGET_PATH,
           Shown(name) + ": " + Shown(parts[i]) + " is not a folder or is a link: " + ErrnoText(err));
      return -1;
    }
    dir = next;
  }
  if (w.cachedFd >= 0) close(w.cachedFd);
  w.cachedFd = dir;
  w.cachedDir = key;
  return dir;
}

// The first n parts of a name, each followed by '/'.
std::string JoinParts(const std::vector<std::string>& parts, size_t n) {
  std::string path;
  for (size_t i = 0; i < n; ++i) path += parts[i] + "/";
  return path;
}

// The permissions an extracted file is made with.
mode_t ModeOf(const CentralEntry& e) {
  if (e.Host() == 3 && ((e.extAttr >> 16) & 0777) != 0) return (e.extAttr >> 16) & 0777;
  return (e.extAttr & 1) ? 0444 : 0666;
}

// A private name beside leaf (in the folder open as dir) for a file not yet
// in its place.
std::string PrivateName(int dir, const std::string& leaf, std::random_device& rd) {
  char suffix[32];
  snprintf(suffix, sizeof suffix, ".%08x.part", unsigned(rd()));
  return plat::io::HiddenNameBeside(dir, leaf, suffix);
}

void Unzipper::Target::Look() {
  struct stat st {};
  exists = fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  isDir = exists && S_ISDIR(st.st_mode);
  targetTime = int64_t(st.st_mtime);
  known = true;
}

bool Unzipper::Refused(const Target& t, const CentralEntry& e, Slot& s) const {
  if (t.isDir) Fail(s, ENG_E_EXISTS, Shown(e.name) + ": a folder of that name exists");
  else if (t.exists && !t.lookFirst && !o_.overwrite)
    Fail(s, ENG_E_EXISTS, Shown(e.name) + ": exists, not overwritten");
  else return false;
  return true;
}

void Unzipper::DoEntry(Worker& w, const CentralEntry& e, Slot& s) {
  std::vector<std::string>& parts = w.parts;
  if (!CanExtract(w, e, s, parts)) return;
  if (o_.test) {
    TestEntry(w, e, s);
    return;
  }
  if (e.IsSymlink()) {
    Fail(s, ENG_E_SKIPPED_TYPE, Shown(e.name) + ": symbolic link not restored");
    return;
  }
  if (e.IsDir()) {
    // Done when its folder stands; without folder names nothing is made
    // for it, and it is not counted.
    s.ok = o_.dirNames && (parts.empty() || OpenDir(w, parts, parts.size(), s, e.name) >= 0);
    return;
  }
  if (parts.empty()) {
    Fail(s, ENG_E_UNSAFE_NAME, Shown(e.name) + ": unsafe name refused");
    return;
  }
  ExtractFile(w, e, s, parts);
}

bool Unzipper::CanExtract(const Worker& w, const CentralEntry& e, Slot& s, std::vector<std::string>& parts) {
  if (!SafeComponents(e.name, parts)) {
    Fail(s, ENG_E_UNSAFE_NAME, Shown(e.name) + ": unsafe name refused");
    return false;
  }
  if (e.method != 0 && e.method != 8) {
    s.methodRefused = true;
    return false;
  }
  if (e.Encrypted() && PasswordOf(w).empty()) {
    if (o_.askPassword) s.needPassword = true;
    else Fail(s, ENG_E_PASSWORD, Shown(e.name) + ": encrypted, no password given");
    return false;
  }
  return true;
}

void Unzipper::TestEntry(Worker& w, const CentralEntry& e, Slot& s) {
  if (e.IsDir() && e.csize == 0) {
    s.ok = true;
    return;
  }
  if (Decode(
          w, e, s, [](const unsigned char*, size_t) { return true; }, [] { return true; })) {
    s.ok = true;
    if (o_.verbose) s.messages.emplace_back(ENG_OK, "testing: " + Shown(e.name) + "  OK");
  }
}

// The data goes to an unnamed file in the target folder, linked in under
// its name only when complete: a crash, a full disk or a cancel leaves
// nothing behind. Where the file system has no unnamed files, a private
// temporary name stands in. An existing file is replaced by rename so that
// a link standing there is replaced, never followed.
void Unzipper::ExtractFile(Worker& w, const CentralEntry& e, Slot& s, const std::vector<std::string>& parts) {
  Target t;
  t.leaf = parts.back();
  // Freshening never creates anything, folders included.
  t.dir = OpenDir(w, parts, o_.dirNames ? parts.size() - 1 : 0, s, e.name, !o_.freshen);
  if (t.dir < 0) return;
  const int64_t entryTime = w.times.FromDos(e.dosTime);
  // What stands under the name is looked at first only where it decides
  // whether to extract at all (update, freshen). Otherwise most names are
  // new: the file goes straight to its name, and the target is looked at
  // only when the name is taken (or the entry fails, so that a refusal
  // reads as it would have before any decoding).
  t.lookFirst = o_.update || o_.freshen;
  if (t.lookFirst && !GoesOver(t, e, s, entryTime)) return;
  if (!OpenUnplaced(t, e, s)) return;

  bool ok = WriteData(w, t, e, s);
  if (ok) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = time_t(entryTime);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    futimens(t.fd, ts);
  }
  if (ok && t.unnamed) ok = LinkUnnamed(t, e, s);
  if (close(t.fd) != 0 && ok) {
    ok = false;
    Fail(s, ENG_E_WRITE, Shown(e.name) + ": write error: " + ErrnoText(errno));
  }
  if (ok && !t.placed) ok = RenameIntoPlace(t, e, s);
  if (!ok) {
    if (t.placed) unlinkat(t.dir, t.leaf.c_str(), 0);
    else if (!t.tmpName.empty()) unlinkat(t.dir, t.tmpName.c_str(), 0);
    return;
  }
  s.ok = true;
  if (!t.exists) s.made = (o_.dirNames ? JoinParts(parts, parts.size() - 1) : std::string()) + t.leaf;
}

bool Unzipper::GoesOver(Target& t, const CentralEntry& e, Slot& s, int64_t entryTime) {
  t.Look();
  if (Refused(t, e, s)) return false;
  if (o_.freshen && !t.exists) return false;            // freshen never creates
  return !(t.exists && entryTime <= t.targetTime + 2);  // target is as new or newer
}

bool Unzipper::OpenUnplaced(Target& t, const CentralEntry& e, Slot& s) {
  const mode_t mode = ModeOf(e);
  t.fd = openat(t.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (t.fd < 0) {
    t.unnamed = false;
    std::random_device rd;
    for (int i = 0; i < 20 && t.fd < 0; ++i) {
      t.tmpName = PrivateName(t.dir, t.leaf, rd);
      t.fd = openat(t.dir, t.tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (t.fd < 0 && errno != EEXIST) break;
    }
    if (t.fd < 0) t.tmpName.clear();
  }
  if (t.fd >= 0) return true;
  const int err = errno;
  if (!t.known) {
    t.Look();
    if (Refused(t, e, s)) return false;
  }
  Fail(s, ENG_E_CREATE, Shown(e.name) + ": cannot create: " + ErrnoText(err));
  return false;
}

bool Unzipper::WriteData(Worker& w, Target& t, const CentralEntry& e, Slot& s) {
  const int ofd = t.fd;
  int writeErr = 0;
  const size_t given = s.messages.size();
  bool ok = Decode(
      w, e, s,
      [&](const unsigned char* p, size_t n) {
        if (WriteAll(ofd, p, n)) return true;
        writeErr = errno ? errno : EIO;
        return false;
      },
      [&] {
        if (lseek(ofd, 0, SEEK_SET) == 0 && ftruncate(ofd, 0) == 0) return true;
        writeErr = errno ? errno : EIO;
        return false;
      });
  if (writeErr) Fail(s, ENG_E_WRITE, Shown(e.name) + ": write error: " + ErrnoText(writeErr));
  if (!ok && !t.known) {
    // A name that was taken says so, rather than how the data failed.
    t.Look();
    if (t.exists && (t.isDir || !o_.overwrite)) {
      s.messages.erase(s.messages.begin() + ptrdiff_t(given), s.messages.end());
      Refused(t, e, s);
    }
  }
  return ok;
}

bool Unzipper::LinkAs(const Target& t, const std::string& name) {
  // The descriptor itself; where that needs a privilege, through /proc.
  if (!linkByPathOnly_.load(std::memory_order_relaxed)) {
    if (linkat(t.fd, "", t.dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    linkByPathOnly_.store(true, std::memory_order_relaxed);
  }
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", t.fd);
  return linkat(AT_FDCWD, self, t.dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A new unnamed file is linked straight under its name (never over a file
// that appeared meanwhile); one that replaces a file gets a private name
// first and is renamed over it.
bool Unzipper::LinkUnnamed(Target& t, const CentralEntry& e, Slot& s) {
  if (!t.exists) {
    t.placed = LinkAs(t, t.leaf);
    if (t.placed) return true;
    const int err = errno;
    if (err != EEXIST || t.known) {
      Fail(s, ENG_E_CREATE, Shown(e.name) + ": cannot create: " + ErrnoText(err));
      return false;
    }
    t.Look();
    if (Refused(t, e, s)) return false;
  }
  std::random_device rd;
  for (int i = 0; i < 20 && t.tmpName.empty(); ++i) {
    const std::string name = PrivateName(t.dir, t.leaf, rd);
    if (LinkAs(t, name)) t.tmpName = name;
    else if (errno != EEXIST) break;
  }
  if (!t.tmpName.empty()) return true;
  Fail(s, ENG_E_CREATE, Shown(e.name) + ": cannot create: " + ErrnoText(errno));
  return false;
}

bool Unzipper::RenameIntoPlace(Target& t, const CentralEntry& e, Slot& s) {
  if (!t.known) {
    if (renameat2(t.dir, t.tmpName.c_str(), t.dir, t.leaf.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST) {
      Fail(s, ENG_E_CREATE, Shown(e.name) + ": cannot create: " + ErrnoText(errno));
      return false;
    }
    t.Look();
    if (Refused(t, e, s)) return false;
  }
  const int rc = t.exists ? renameat(t.dir, t.tmpName.c_str(), t.dir, t.leaf.c_str())
                          : renameat2(t.dir, t.tmpName.c_str(), t.dir, t.leaf.c_str(), RENAME_NOREPLACE);
  if (rc == 0) return true;
  Fail(s, ENG_E_CREATE, Shown(e.name) + (t.exists ? ": cannot replace: " : ": cannot create: ") + ErrnoText(errno));
  return false;
}

void Unzipper::ResolvePassword(const CentralEntry& e, Slot& s) {
  if (!retry_) {
    retry_ = std::make_unique<Worker>();
    retry_->in.resize(inSize_);
    retry_->outBuf.resize(outSize_);
    retry_->password = &asked_;
  }
  // A password given for an earlier entry is tried first.
  bool again = false;
  for (;;) {
    if (asked_.empty() || again) {
      std::string pw;
      const int a = out_.AskPassword(e.name, again, pw);
      if (a != 0) {
        explicit_bzero(pw.data(), pw.size());
        if (a == 1) Fail(s, ENG_E_PASSWORD, Shown(e.name) + ": encrypted, skipped");
        else if (a != -1) Fail(s, ENG_E_PASSWORD, Shown(e.name) + ": encrypted, no password given");
        return;
      }
      explicit_bzero(asked_.data(), asked_.size());
      asked_.assign(pw);
      explicit_bzero(pw.data(), pw.size());
    }
    s.needPassword = false;
    s.ok = false;
    s.messages.clear();
    DoEntry(*retry_, e, s);
    if (!s.needPassword) return;
    again = true;
  }
}

bool Unzipper::Read(Worker& w, void* buf, size_t n, uint64_t pos) {
  if (w.spanLen > 0 && pos >= w.spanPos && pos + n <= w.spanPos + w.spanLen) {
    std::memcpy(buf, w.span.data() + (pos - w.spanPos), n);
    return true;
  }
  return ReadAt(fd_, buf, n, pos);
}

void Unzipper::Prefetch(Worker& w, const Batch& b, size_t first, size_t count) {
  w.spanLen = 0;
  if (count < 2) return;
  uint64_t lo = UINT64_MAX, hi = 0;
  for (size_t i = first; i < first + count; ++i) {
    const CentralEntry& e = b.entries[i];
    lo = std::min(lo, e.localPos);
    hi = std::max(hi, e.localPos + kLocalHeaderSize + e.cdLen + e.csize + 1024);
  }
  hi = std::min(hi, fileSize_);
  if (hi <= lo || hi - lo > 8 * kBuf) return;
  size_t n = size_t(hi - lo);
  if (w.span.size() < n) w.span.resize(n);
  w.spanPos = lo;
  if (ReadAt(fd_, w.span.data(), n, lo)) w.spanLen = n;
}

void Unzipper::WorkerLoop() {
  Worker w;
  w.in.resize(inSize_);
  w.outBuf.resize(outSize_);
  for (;;) {
    Batch* b;
    size_t k;
    {
      std::unique_lock lk(mu_);
      workCv_.wait(lk, [&] {
        return stop_.load() || (next_ < published_ && next_ < announced_ + window_) ||
               (lastBatch_ && next_ >= published_);
      });
      if (stop_.load() || next_ >= published_) return;
      const int which = next_ >= jobStart_[0] && next_ < jobEnd_[0] ? 0 : 1;
      b = &batches_[which];
      k = next_++ - jobStart_[which];
    }
    auto [first, count] = b->jobs[k];
    try {
      Prefetch(w, *b, first, count);
    } catch (...) {
      w.spanLen = 0;
    }
    for (size_t i = first; i < first + count; ++i) {
      if (stop_.load(std::memory_order_relaxed)) return;
      Slot& s = b->slots[i];
      const CentralEntry& e = b->entries[i];
      try {
        DoEntry(w, e, s);
      } catch (...) {
        s.ok = false;
        s.messages.emplace_back(ENG_E_MEMORY, std::string(e.name) + ": out of memory");
      }
      // Waking the calling thread for every small entry costs more than
      // the entry; it is woken at the end of the run (or of a large entry),
      // under the lock so that the wake is not lost. The entries before
      // are marked done without it: the wake at the run's end covers them.
      // Nothing of the batch is touched once its last entry is done.
      if (i + 1 == first + count || e.usize >= kBuf) {
        {
          std::lock_guard lk(mu_);
          s.done.store(true, std::memory_order_release);
        }
        mainCv_.notify_one();
      } else {
        s.done.store(true, std::memory_order_release);
      }
    }
  }
}

bool Unzipper::Takes(const CentralEntry& e, uint32_t place, std::vector<bool>* used) const {
  bool take = o_.specs.empty() && o_.picks.empty();
  for (size_t k = 0; k < o_.specs.size(); ++k) {
    if (typed_.Takes(k, e.name, e.rawName)) {
      take = true;
      if (!used) break;
      (*used)[k] = true;
    }
  }
  for (size_t k : picked_.At(place)) {
    if (!PickedPlaces::Holds(o_.picks[k], e.name, e.rawName)) continue;
    if (used) (*used)[o_.specs.size() + k] = true;
    if (shadowedBy_[k] == SIZE_MAX) take = true;
  }
  return take;
}

bool Unzipper::SeeNames() {
  if (!typed_.HasPlainNames()) return true;
  int code = 0;
  std::string text;
  CentralEntry e;
  dir_.Rewind();
  for (unsigned i = 0; i < dir_.Count(); ++i) {
    if (!dir_.Next(e, code, text)) {
      out_.Message(code, o_.archive + ": " + text);
      return false;
    }
    typed_.See(e.name);
    if (!e.rawName.empty()) typed_.See(e.rawName);
  }
  return true;
}

std::string Unzipper::TargetOf(std::string_view name) const {
  std::string t(name);
  std::replace(t.begin(), t.end(), '\\', '/');
  if (!o_.dirNames) t.erase(0, t.find_last_of('/') == std::string::npos ? 0 : t.find_last_of('/') + 1);
  return t;
}

void Unzipper::FindShadowedPicks() {
  shadowedBy_.assign(o_.picks.size(), SIZE_MAX);
  if (o_.test) return;
  std::vector<size_t> order(o_.picks.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    return std::pair(TargetOf(o_.picks[a].name), o_.picks[a].place) <
           std::pair(TargetOf(o_.picks[b].name), o_.picks[b].place);
  });
  // Of the picks of one file the last in the directory is taken, as an
  // extraction in directory order that overwrites would leave it.
  for (size_t j = 0; j + 1 < order.size(); ++j) {
    const EntryPick& a = o_.picks[order[j]];
    const EntryPick& b = o_.picks[order[j + 1]];
    if (a.place != b.place && TargetOf(a.name) == TargetOf(b.name)) shadowedBy_[order[j]] = order[j + 1];
  }
}

bool Unzipper::ReportShadowedPicks(const std::vector<bool>& used) {
  for (size_t k = 0; k < o_.picks.size(); ++k) {
    const size_t by = shadowedBy_[k];
    if (by == SIZE_MAX || !used[o_.specs.size() + k]) continue;
    const EntryPick& p = o_.picks[k];
    size_t last = by;
    while (shadowedBy_[last] != SIZE_MAX) last = shadowedBy_[last];
    const std::string text = Shown(p.name) + " (entry " + std::to_string(p.place + 1) +
                             ") was not extracted: " + Shown(TargetOf(p.name)) + " holds one file, and entry " +
                             std::to_string(o_.picks[last].place + 1) + " of that name was extracted to it";
    if (!out_.Message(ENG_E_EXISTS, text)) return false;
  }
  return true;
}

bool Unzipper::ReportUnused(const std::vector<bool>& used) {
  for (size_t k = 0; k < o_.specs.size(); ++k)
    if (!used[k] && !out_.Message(ENG_E_NO_MATCH, "no entry matches " + Shown(o_.specs[k]))) return false;
  for (size_t k = 0; k < o_.picks.size(); ++k) {
    if (used[o_.specs.size() + k]) continue;
    const EntryPick& p = o_.picks[k];
    if (!out_.Message(ENG_E_NO_MATCH, Shown(p.name) + ": entry " + std::to_string(p.place + 1) + " of " + o_.archive +
                                          " is no longer this entry; the archive was changed since "
                                          "it was listed"))
      return false;
  }
  return ReportShadowedPicks(used);
}

bool Unzipper::Survey() {
  int code = 0;
  std::string text;
  if (!dir_.Open(fd_, code, text)) {
    out_.Message(code, o_.archive + ": " + text);
    return false;
  }
  fileSize_ = dir_.Info().fileSize;
  if (!SeeNames()) return false;
  FindShadowedPicks();
  std::vector<bool> used(o_.specs.size() + o_.picks.size());
  unsigned records = 0;
  uint64_t runBytes = 0;
  size_t runLength = 0;
  Batching batching;
  if (o_.batchEntries > 0) batching.most = o_.batchEntries;
  const bool scanned = ScanDirectory(
      dir_,
      [&](const CentralEntry& e) {
        const bool take = Takes(e, records, &used);
        ++records;
        if (take) {
          ++selected_;
          totalSize_ += e.usize;
          maxC_ = std::max<uint64_t>(maxC_, e.csize);
          maxU_ = std::max<uint64_t>(maxU_, e.usize);
          packed_ += e.csize;
          // The runs the workers take, counted as if the directory were one
          // batch: the pool is as large as it would be for it.
          if (runLength == 0 || runBytes + e.csize > kBuf || runLength >= 64) {
            ++jobCount_;
            runBytes = 0;
            runLength = 0;
          }
          ++runLength;
          runBytes += e.csize;
        }
        if (batching.Ends(take, e.cdLen) || records == dir_.Count())
          batchEnds_.push_back({records, dir_.Fingerprint()});
      },
      code, text);
  if (!scanned) {
    out_.Message(code, o_.archive + ": " + text);
    return false;
  }
  return ReportUnused(used);
}

bool Unzipper::FillBatch(Batch& b, int& code, std::string& text) {
  b.entries.clear();
  b.names.clear();
  b.nameAt.clear();
  b.jobs.clear();
  const BatchEnd& end = batchEnds_[batch_++];
  CentralEntry e;
  while (records_ < end.records) {
    if (!dir_.Next(e, code, text)) return false;
    ++records_;
    if (!Takes(e, records_ - 1, nullptr)) continue;
    // The names are copied; their views are set once the batch is read
    // (names may move while it grows).
    const size_t at = b.names.size();
    b.names.insert(b.names.end(), e.name.begin(), e.name.end());
    b.names.insert(b.names.end(), e.rawName.begin(), e.rawName.end());
    b.nameAt.emplace_back(at, at + e.name.size());
    b.entries.push_back(e);
  }
  if (dir_.Fingerprint() != end.fingerprint) {
    // The file changed under us: what was checked is not what is here.
    code = ENG_E_FORMAT;
    text = "cannot read the central directory";
    return false;
  }
  for (size_t i = 0; i < b.entries.size(); ++i) {
    CentralEntry& c = b.entries[i];
    c.name = std::string_view(b.names.data() + b.nameAt[i].first, c.name.size());
    if (!c.rawName.empty()) c.rawName = std::string_view(b.names.data() + b.nameAt[i].second, c.rawName.size());
  }
  PrepareSlots(b);
  CutIntoJobs(b);
  {
    std::lock_guard lk(mu_);
    const int which = int(&b - batches_);
    jobStart_[which] = published_;
    published_ += b.jobs.size();
    jobEnd_[which] = published_;
    lastBatch_ = batch_ == batchEnds_.size();
  }
  workCv_.notify_all();
  return true;
}

// One clean slot for each of the batch's entries.
void Unzipper::PrepareSlots(Batch& b) {
  if (b.entries.size() > b.slotRoom) {
    b.slots = std::make_unique<Slot[]>(b.entries.size());
    b.slotRoom = b.entries.size();
  }
  for (size_t i = 0; i < b.entries.size(); ++i) {
    Slot& s = b.slots[i];
    s.progress.store(0, std::memory_order_relaxed);
    s.done.store(false, std::memory_order_relaxed);
    s.ok = false;
    s.needPassword = false;
    s.methodRefused = false;
    s.messages.clear();
    s.made.clear();
  }
}

// Small entries go to the workers in runs, so hand-overs stay rare.
void Unzipper::CutIntoJobs(Batch& b) {
  uint64_t runBytes = 0;
  for (size_t k = 0; k < b.entries.size(); ++k) {
    const uint64_t c = b.entries[k].csize;
    if (b.jobs.empty() || runBytes + c > kBuf || b.jobs.back().second >= 64) {
      b.jobs.emplace_back(k, 0);
      runBytes = 0;
    }
    b.jobs.back().second++;
    runBytes += c;
  }
}

bool Unzipper::AnnounceBatch(Batch& b) {
  size_t job = 0;
  for (size_t k = 0; k < b.entries.size() && !out_.Cancelled(); ++k) {
    const CentralEntry& e = b.entries[k];
    Slot& s = b.slots[k];
    if (!out_.NewFile(e.name, e.usize)) break;
    if (!FollowEntry(s)) break;
    if (s.needPassword) {
      const uint64_t before = s.progress.load(std::memory_order_relaxed);
      ResolvePassword(e, s);
      if (out_.Cancelled()) break;
      const uint64_t now = s.progress.load(std::memory_order_relaxed);
      if (now > before) out_.Progress(int64_t(now - before));
    }
    Tally(e, s);
    if (k + 1 == b.jobs[job].first + b.jobs[job].second) {
      ++job;
      {
        std::lock_guard lk(mu_);
        ++announced_;
      }
      workCv_.notify_one();
    }
  }
  return !out_.Cancelled();
}

bool Unzipper::FollowEntry(Slot& s) {
  uint64_t reported = 0;
  for (;;) {
    bool finished = s.done.load(std::memory_order_acquire);
    if (!finished && s.progress.load(std::memory_order_relaxed) == reported) {
      std::unique_lock lk(mu_);
      mainCv_.wait_for(lk, std::chrono::milliseconds(50),
                       [&] { return s.done.load() || s.progress.load(std::memory_order_relaxed) != reported; });
      finished = s.done.load();
    }
    if (finished) std::atomic_thread_fence(std::memory_order_acquire);
    uint64_t now = s.progress.load(std::memory_order_relaxed);
    if (now != reported) {
      out_.Progress(int64_t(now - reported));
      reported = now;
      if (out_.Cancelled()) return false;
    }
    if (finished) break;
  }
  return !out_.Cancelled();
}

void Unzipper::Tally(const CentralEntry& e, Slot& s) {
  for (auto& [c, t] : s.messages) {
    if (c != ENG_OK) lastError_ = c;
    out_.Message(c, t);
  }
  if (s.methodRefused) {
    lastError_ = ENG_E_METHOD;
    auto it =
        std::find_if(methods_.begin(), methods_.end(), [&](const MethodRefusal& m) { return m.method == e.method; });
    if (it == methods_.end()) it = methods_.insert(methods_.end(), MethodRefusal{e.method, 0, {}});
    constexpr size_t kNamed = 10;
    if (it->count < kNamed) it->names += (it->count ? ", " : "") + Shown(e.name);
    ++it->count;
  }
  if (s.ok) {
    ++done_;
    if (e.IsDir() && !o_.test) NoteFolderEntry(e);
    if (!e.IsDir() && !o_.test) fileMade_.store(true, std::memory_order_relaxed);
  } else if (!s.messages.empty() || s.methodRefused) {
    ++failed_;
  }
  s.made.clear();
}

// The path of the folder that parts' first n name, from the base folder.
std::string FolderPath(const std::vector<std::string>& parts, size_t n) {
  std::string path;
  for (size_t i = 0; i < n; ++i) path += (i ? "/" : "") + parts[i];
  return path;
}

// Removes the folder at path if it is empty; no link on the way is followed.
bool RemoveEmptyFolder(int base, const std::string& path) {
  int dir = base;
  size_t from = 0;
  for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
    const int next =
        openat(dir, path.substr(from, slash - from).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir != base) close(dir);
    if (next < 0) return false;
    dir = next;
  }
  const bool removed = unlinkat(dir, path.c_str() + from, AT_REMOVEDIR) == 0;
  if (dir != base) close(dir);
  return removed;
}

void Unzipper::NoteMadeFolder(const std::vector<std::string>& parts, size_t n) {
  if (fileMade_.load(std::memory_order_relaxed)) return;
  std::string path = FolderPath(parts, n);
  std::lock_guard lk(madeMu_);
  madeFolders_.push_back(std::move(path));
}

void Unzipper::NoteFolderEntry(const CentralEntry& e) {
  if (fileMade_.load(std::memory_order_relaxed)) return;
  std::vector<std::string> parts;
  if (SafeComponents(e.name, parts) && !parts.empty()) folderEntries_.push_back(FolderPath(parts, parts.size()));
}

// Innermost first: a folder's path sorts after those of the folders
// around it. Only empty folders go; one another program filled stays.
void Unzipper::TakeBackFolders() {
  std::lock_guard lk(madeMu_);
  if (fileMade_.load() || madeFolders_.empty()) return;
  std::sort(madeFolders_.begin(), madeFolders_.end(), std::greater<>());
  std::vector<std::string> gone;
  for (const std::string& path : madeFolders_)
    if (RemoveEmptyFolder(base_, path)) gone.push_back(path);
  std::sort(gone.begin(), gone.end());
  for (const std::string& path : folderEntries_)
    if (std::binary_search(gone.begin(), gone.end(), path)) --done_;
  madeFolders_.clear();
  folderEntries_.clear();
}

void Unzipper::RemoveUnannounced() {
  for (Batch& b : batches_)
    for (size_t i = 0; i < b.entries.size() && i < b.slotRoom; ++i)
      if (!b.slots[i].made.empty()) unlinkat(base_, b.slots[i].made.c_str(), 0);
}

void Unzipper::ReportMethods() {
  constexpr size_t kNamed = 10;
  for (const MethodRefusal& m : methods_) {
    std::string text = MethodName(m.method) + " is not supported; " + std::to_string(m.count) +
                       (m.count == 1 ? " entry" : " entries") + (o_.test ? " not tested: " : " not extracted: ") +
                       m.names;
    if (m.count > kNamed) text += " and " + std::to_string(m.count - kNamed) + " more";
    if (!out_.Message(ENG_E_METHOD, text)) return;
  }
  methods_.clear();
}

int Unzipper::Run() {
  if (!Start()) return 0;
  const bool damaged = !WorkBatches();
  return Finish(damaged);
}

bool Unzipper::Start() {
  fd_ = open(o_.archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    out_.Message(ENG_E_OPEN_ARCHIVE, "cannot open " + o_.archive + ": " + ErrnoText(errno));
    return false;
  }
  if (!Survey()) return false;
  if (!o_.test && !OpenBase()) return false;
  if (!out_.TotalFiles(int64_t(selected_)) || !out_.TotalSize(int64_t(totalSize_))) return false;
  inSize_ = size_t(std::clamp<uint64_t>(maxC_, 4096, kBuf));
  outSize_ = size_t(std::clamp<uint64_t>(maxU_, 4096, kBuf));
  return true;
}

// The folder extracted into: the caller's, or the current folder, opened
// once; everything is written beneath it. One no longer standing (removed
// before the run) is refused before anything is made.
bool Unzipper::OpenBase() {
  base_ = o_.folder >= 0 ? fcntl(o_.folder, F_DUPFD_CLOEXEC, 0) : open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const std::string what = o_.folder >= 0 ? "the folder to extract into" : "the current folder";
  struct stat st {};
  const int err = base_ < 0 || fstat(base_, &st) != 0 ? errno
                  : !S_ISDIR(st.st_mode)              ? ENOTDIR
                  : st.st_nlink == 0                  ? ENOENT
                                                      : 0;
  if (err == 0) return true;
  out_.Message(ENG_E_TARGET_PATH, "cannot extract into " + what + ": " + ErrnoText(err));
  return false;
}

// Whether the folder extracted into was removed during the run.
bool Unzipper::BaseRemoved() const {
  struct stat st {};
  return base_ >= 0 && fstat(base_, &st) == 0 && st.st_nlink == 0;
}

bool Unzipper::WorkBatches() {
  // The workers live for the whole run and wait between batches.
  const int threads = selected_ == 0 ? 0 : WorkerCount(o_.threads, jobCount_, packed_, kPackedPerThread);
  window_ = size_t(threads) * 3;
  std::vector<std::thread> pool;
  auto stopWorkers = [&](bool stop) {
    {
      std::lock_guard lk(mu_);
      if (stop) stop_ = true;
      lastBatch_ = true;
    }
    workCv_.notify_all();
    for (auto& t : pool) t.join();
  };
  // The batch after the one being announced is read and handed out first;
  // a directory that reads otherwise is reported once the batches before
  // it are announced.
  bool damaged = false;
  try {
    if (selected_ > 0) {
      dir_.Rewind();
      for (int i = 0; i < threads; ++i) pool.emplace_back([this] { WorkerLoop(); });
    }
    int code = 0;
    std::string text;
    bool ready[2] = {false, false};
    for (int i = 0; i < 2 && selected_ > 0 && batch_ < batchEnds_.size() && !damaged; ++i)
      damaged = !(ready[i] = FillBatch(batches_[i], code, text));
    for (int at = 0; ready[at] && !out_.Cancelled(); at ^= 1) {
      if (!AnnounceBatch(batches_[at])) break;
      ready[at] = false;
      if (!damaged && batch_ < batchEnds_.size()) damaged = !(ready[at] = FillBatch(batches_[at], code, text));
    }
    if (!out_.Cancelled()) ReportMethods();
    if (damaged && !out_.Cancelled()) out_.Message(code, o_.archive + ": " + text);
  } catch (...) {
    stopWorkers(true);
    throw;
  }
  stopWorkers(out_.Cancelled() || damaged);
  return !damaged;
}

// A run the directory's change ended counts the entries done before it.
int Unzipper::Finish(bool damaged) {
  if (!o_.test && (damaged || out_.Cancelled())) RemoveUnannounced();
  if (!o_.test && (failed_ > 0 || damaged || out_.Cancelled())) TakeBackFolders();
  if (!o_.test && failed_ > 0 && BaseRemoved())
    out_.Message(ENG_E_TARGET_PATH, "the folder extracted into was removed during the run: " + ErrnoText(ENOENT));
  if (out_.Cancelled()) {
    out_.Message(ENG_E_CANCELLED, "cancelled");
    return 0;
  }
  if (damaged) return done_;
  if (o_.test) {
    if (failed_ == 0) out_.Message(ENG_OK, "No errors detected in compressed data of " + o_.archive);
    else
      out_.Message(lastError_, std::to_string(failed_) + " of " + std::to_string(selected_) + " entries of " +
                                   o_.archive + " have errors");
  }
  return done_;
}

}  // namespace

int RunUnzip(const UnzipOptions& options, Reporter& reporter) { return RunBatch<Unzipper>(options, reporter); }

}  // namespace eng
