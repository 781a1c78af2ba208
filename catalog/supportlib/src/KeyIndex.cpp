// Key index engine: the handles, their cursors and the calls. The engine's
// parts: the page store and its commit (KeyIndexPages), the tree
// (KeyIndexTree) and the bulk build (KeyIndexBulk). See
// docs/modules/catalog-index.md for the file format.
#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"

#include "KeyIndexBulk.h"
#include "KeyIndexPages.h"
#include "KeyIndexTree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qivlib {

using namespace keyindex;

namespace {

std::string_view TrimBlanks(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// One open index file, shared by the handles that opened it.
struct FileState {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  int refs = 0;
  bool discarded = false;  // a failure threw away uncommitted changes

  PageStore pages;
  Tree tree{pages};
  BulkBuild bulk{pages, path};

  // Forgets every uncommitted change.
  void Rollback() {
    bulk.Discard();
    pages.Rollback();
  }

  // Builds what the bulk build holds, if anything.
  void FlushBuffer() { bulk.Flush(); }

  // Empties the index.
  void Reset() {
    bulk.Discard();
    tree.Clear();
  }

  int16_t Commit() {
    if (discarded) {
      // Changes made through some handle were lost to an earlier failure;
      // the close that would have committed them must not report success.
      discarded = false;
      if (!pages.inTxn) return IDX_IO_ERROR;
    }
    if (!pages.inTxn) return IDX_OK;
    try {
      bulk.Flush();
    } catch (const Failure& f) {
      Rollback();
      discarded = refs > 1;  // the other handles' closes report it too
      return f.code;
    }
    const int16_t rc = pages.Commit();
    if (rc != IDX_OK) {
      // The changes are forgotten; a commit whose meta page may have
      // reached the disk has marked the state broken instead.
      bulk.Discard();
      if (!pages.broken) discarded = refs > 1;
    }
    return rc;
  }
};

struct Cursor {
  bool on = false;  // false: before the first item
  std::string key;
  int32_t entry = 0;
  uint32_t ordinal = 0;  // which of several identical items
  uint64_t gen = 0;
  Pos pos;
};

struct Handle {
  std::shared_ptr<FileState> state;
  Cursor cur;
};

std::mutex g_mutex;
Handle g_handles[kMaxIndexHandles + 1];
std::vector<std::weak_ptr<FileState>> g_states;
// What the open indexes are set to, and those opened from now on take: the
// program's own, unless a test chose others (KeyIndexTesting.h).
IndexOptions g_options;

Handle* Lookup(int16_t h) {
  if (h < 1 || h > kMaxIndexHandles || !g_handles[h].state) return nullptr;
  return &g_handles[h];
}

ItemRef RefOf(std::string_view key, int32_t entry) {
  return ItemRef{reinterpret_cast<const uint8_t*>(key.data()), uint32_t(key.size()), entry};
}

// Puts the cursor on the item at pos.
void SetCursor(FileState& s, Cursor& c, const Pos& pos) {
  ItemRef it = s.tree.At(pos);
  c.on = true;
  c.key.assign(reinterpret_cast<const char*>(it.key), it.len);
  c.entry = it.entry;
  c.ordinal = 0;
  Pos back = pos;
  while (s.tree.Prev(back) && CompareItems(s.tree.At(back), it) == 0) ++c.ordinal;
  c.pos = pos;
  c.gen = s.pages.gen;
}

// Moves a cursor whose position is current (its gen is the state's) to the
// next item, in place; false past the last (the cursor stays). The item
// left tells the ordinal: one more when the new item is the same, else 0.
// A walk in key order thus costs no search and no look back.
bool StepNext(FileState& s, Cursor& c) {
  PathElem& at = c.pos.path.back();
  const Node leaf = s.pages.Get(at.page, 0);
  ItemRef it;
  if (at.idx + 1 < leaf.Count()) {
    it = leaf.Item(++at.idx);  // most steps stay in their leaf
  } else {
    const uint32_t left = at.page;
    if (!s.tree.Next(c.pos)) return false;
    it = s.tree.At(c.pos);
    if (c.pos.path.back().page != left) s.pages.DropWalked(left);
  }
  const bool same = it.entry == c.entry && it.len == c.key.size() && std::memcmp(it.key, c.key.data(), it.len) == 0;
  if (same) {
    ++c.ordinal;
  } else {
    c.ordinal = 0;
    c.key.assign(reinterpret_cast<const char*>(it.key), it.len);
    c.entry = it.entry;
  }
  return true;
}

// Where the cursor's item stands now: on it (true), or pos is the first
// item after it (false; pos.end past the last).
bool Resolve(FileState& s, Cursor& c, Pos& pos) {
  if (c.gen == s.pages.gen) {
    pos = c.pos;
    return true;
  }
  ItemRef v = RefOf(c.key, c.entry);
  pos = s.tree.Seek([&](const ItemRef& x) { return CompareItems(x, v) < 0; });
  for (uint32_t k = 0; !pos.end && CompareItems(s.tree.At(pos), v) == 0; ++k) {
    if (k == c.ordinal) {
      c.pos = pos;
      c.gen = s.pages.gen;
      return true;
    }
    if (!s.tree.Next(pos)) {
      pos.end = true;
      break;
    }
  }
  return false;
}

int16_t OpenFailure(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return IDX_FILE_MISSING;
    case EISDIR: return IDX_CORRUPT;
    default: return IDX_IO_ERROR;
  }
}

void SyncDirOf(const std::string& path) {
  std::string dir = path;
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
}

// Creates a missing index file. The file appears under its name only once
// it holds a complete empty index.
int16_t CreateFile(indextest::IndexIo& io, const std::string& path, int& fdOut) {
  std::string dir = path;
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) {
    if (!WriteEmpty(io, fd)) {
      ::close(fd);
      return IDX_IO_ERROR;
    }
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      SyncDirOf(path);
      fdOut = fd;
      return IDX_OK;
    }
    int e = errno;
    ::close(fd);
    if (e == EEXIST) return IDX_FILE_MISSING;  // caller opens what is there
    if (e != EPERM && e != ENOENT && e != EXDEV && e != EOPNOTSUPP) return OpenFailure(e);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return OpenFailure(errno);
  }
  // File systems without unnamed files: create in place.
  fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? int16_t(IDX_FILE_MISSING) : OpenFailure(errno);
  if (!WriteEmpty(io, fd)) {
    ::close(fd);
    ::unlink(path.c_str());
    return IDX_IO_ERROR;
  }
  SyncDirOf(path);
  fdOut = fd;
  return IDX_OK;
}

std::shared_ptr<FileState> FindState(dev_t dev, ino_t ino) {
  for (auto it = g_states.begin(); it != g_states.end();) {
    auto s = it->lock();
    if (!s) {
      it = g_states.erase(it);
      continue;
    }
    if (s->dev == dev && s->ino == ino) return s;
    ++it;
  }
  return nullptr;
}

int16_t FreeHandle() {
  for (int16_t h = 1; h <= kMaxIndexHandles; ++h)
    if (!g_handles[h].state) return h;
  return 0;
}

int16_t OpenLocked(int16_t& handle, const std::string& path, int16_t mode) {
  InitTables();
  if (mode != kOpenExisting && mode != kCreateEmpty) return IDX_BAD_ARGUMENT;
  if (path.empty()) return IDX_FILE_MISSING;
  int16_t h = FreeHandle();
  if (h == 0) return IDX_TOO_MANY;

  bool writable = true;
  // Non-blocking: a FIFO in the index's place is refused below, never waited on.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    writable = false;
  }
  if (fd < 0) {
    if (errno != ENOENT || mode != kCreateEmpty) return OpenFailure(errno);
    int16_t rc = CreateFile(*g_options.io, path, fd);
    if (rc == IDX_FILE_MISSING) {  // someone created it meanwhile
      fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) return OpenFailure(errno);
    } else if (rc != IDX_OK) {
      return rc;
    }
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return IDX_IO_ERROR;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return IDX_CORRUPT;
  }

  std::shared_ptr<FileState> s = FindState(st.st_dev, st.st_ino);
  if (s) {
    ::close(fd);
  } else {
    s = std::make_shared<FileState>();
    s->path = path;
    s->dev = st.st_dev;
    s->ino = st.st_ino;
    s->pages.fd = fd;
    s->pages.options = g_options;
    s->pages.writable = writable;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return IDX_BUSY;
    if (!s->pages.LoadCommitted()) {
      if (mode != kCreateEmpty) return IDX_CORRUPT;
      // Rebuilding over a damaged file: nothing in it can be kept.
      if (!writable) return IDX_READ_ONLY;
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return IDX_BUSY;
      if (s->pages.Io().Truncate(fd, 0) != 0 || !WriteEmpty(s->pages.Io(), fd) || !s->pages.LoadCommitted())
        return IDX_IO_ERROR;
      ::flock(fd, LOCK_SH | LOCK_NB);
    }
    g_states.push_back(s);
  }
  if (mode == kCreateEmpty && (s->pages.work.root != 0 || !s->bulk.Empty())) {
    try {
      s->pages.BeginWrite();
      s->Reset();
    } catch (const Failure& f) {
      s->Rollback();
      return f.code;
    }
  }
  ++s->refs;
  g_handles[h].state = s;
  g_handles[h].cur = Cursor{};
  handle = h;
  return IDX_OK;
}

// Runs an operation on a handle, turning failures into result codes. A
// failure inside a change abandons the whole uncommitted transaction.
template <class F>
int16_t Run(int16_t handle, F f) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Handle* h = Lookup(handle);
  if (!h) return IDX_BAD_HANDLE;
  FileState& s = *h->state;
  if (s.pages.broken) return IDX_IO_ERROR;
  s.pages.TrimCache();
  try {
    return f(s, h->cur);
  } catch (const Failure& e) {
    if (s.pages.inTxn) s.discarded = true;
    s.Rollback();
    return e.code;
  } catch (const std::bad_alloc&) {
    if (s.pages.inTxn) s.discarded = true;
    s.Rollback();
    return IDX_IO_ERROR;
  }
}

// One handle of the state lets go of it; the last one forgets what was
// not committed and the state with it.
void Release(const std::shared_ptr<FileState>& s) {
  if (--s->refs == 0) {
    if (s->pages.inTxn) s->Rollback();
    g_states.erase(std::remove_if(g_states.begin(), g_states.end(),
                                  [&](const std::weak_ptr<FileState>& w) { return w.lock() == s; }),
                   g_states.end());
  }
}

}  // namespace

// ---------------------------------------------------------------- API

void InitIndexes() { InitTables(); }

int16_t OpenNDX(int16_t& handle, const std::string& path, int16_t mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  try {
    return OpenLocked(handle, path, mode);
  } catch (const std::bad_alloc&) {
    return IDX_IO_ERROR;
  }
}

int16_t CloseNDX(int16_t handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Handle* h = Lookup(handle);
  if (!h) return IDX_BAD_HANDLE;
  std::shared_ptr<FileState> s = std::move(h->state);
  h->cur = Cursor{};
  int16_t rc = s->pages.broken ? int16_t(IDX_IO_ERROR) : s->Commit();
  Release(s);
  return rc;
}

int16_t AbandonNDX(int16_t handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Handle* h = Lookup(handle);
  if (!h) return IDX_BAD_HANDLE;
  std::shared_ptr<FileState> s = std::move(h->state);
  h->cur = Cursor{};
  if (s->pages.inTxn) {
    s->bulk.Discard();
    s->pages.RollbackAndCut();
    s->discarded = s->refs > 1;  // the other handles' closes report it
  }
  Release(s);
  return IDX_OK;
}

int16_t AddKey(int16_t handle, std::string_view key, int32_t entry, int32_t /*fourth*/) {
  key = TrimBlanks(key);
  if (key.size() > size_t(kMaxKeyLength)) return IDX_BAD_ARGUMENT;
  return Run(handle, [&](FileState& s, Cursor&) -> int16_t {
    s.pages.BeginWrite();
    ItemRef it = RefOf(key, entry);
    if (s.pages.work.root == 0) s.bulk.Buffer(it);
    else s.tree.Insert(it);
    return IDX_OK;
  });
}

int16_t DeleteKey(int16_t handle, std::string_view key, int32_t entry) {
  key = TrimBlanks(key);
  if (key.size() > size_t(kMaxKeyLength)) return IDX_NOT_FOUND;
  return Run(handle, [&](FileState& s, Cursor&) -> int16_t {
    s.FlushBuffer();
    if (s.pages.work.root == 0) return IDX_NOT_FOUND;
    s.pages.BeginWrite();
    return s.tree.Delete(RefOf(key, entry)) ? IDX_OK : IDX_NOT_FOUND;
  });
}

int16_t GetKey(int16_t handle, std::string_view text, int32_t& entry) {
  text = TrimBlanks(text);
  return Run(handle, [&](FileState& s, Cursor& c) -> int16_t {
    s.FlushBuffer();
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    Pos pos = s.tree.Seek([&](const ItemRef& x) { return CompareFolded(x.key, x.len, t, text.size()) < 0; });
    if (pos.end) return IDX_NOT_FOUND;
    SetCursor(s, c, pos);
    entry = c.entry;
    return IDX_OK;
  });
}

int16_t GetFirst(int16_t handle, int32_t& entry) {
  return Run(handle, [&](FileState& s, Cursor& c) -> int16_t {
    s.FlushBuffer();
    Pos pos;
    if (!s.tree.First(pos)) return IDX_NOT_FOUND;
    SetCursor(s, c, pos);
    entry = c.entry;
    return IDX_OK;
  });
}

int16_t GetNext(int16_t handle, int32_t& entry) {
  return Run(handle, [&](FileState& s, Cursor& c) -> int16_t {
    s.FlushBuffer();
    Pos pos;
    if (c.on && c.gen == s.pages.gen) {
      if (!StepNext(s, c)) return IDX_NOT_FOUND;
      entry = c.entry;
      return IDX_OK;
    }
    if (!c.on) {
      if (!s.tree.First(pos)) return IDX_NOT_FOUND;
    } else if (Resolve(s, c, pos)) {
      if (!s.tree.Next(pos)) return IDX_NOT_FOUND;
    } else if (pos.end) {
      return IDX_NOT_FOUND;
    }
    SetCursor(s, c, pos);
    entry = c.entry;
    return IDX_OK;
  });
}

int16_t GetPrev(int16_t handle, int32_t& entry) {
  return Run(handle, [&](FileState& s, Cursor& c) -> int16_t {
    s.FlushBuffer();
    if (!c.on) return IDX_NOT_FOUND;
    Pos pos;
    Resolve(s, c, pos);
    if (!s.tree.Prev(pos)) return IDX_NOT_FOUND;
    SetCursor(s, c, pos);
    entry = c.entry;
    return IDX_OK;
  });
}

int16_t SeekPosition(int16_t handle, int32_t entry, std::string_view key) {
  key = TrimBlanks(key);
  return Run(handle, [&](FileState& s, Cursor& c) -> int16_t {
    s.FlushBuffer();
    const auto* t = reinterpret_cast<const uint8_t*>(key.data());
    Pos pos = s.tree.Seek([&](const ItemRef& x) { return CompareFolded(x.key, x.len, t, key.size()) < 0; });
    if (pos.end) return IDX_NOT_FOUND;
    do {
      if (s.tree.At(pos).entry == entry) {
        SetCursor(s, c, pos);
        return IDX_OK;
      }
    } while (s.tree.Next(pos));
    return IDX_NOT_FOUND;
  });
}

int16_t GetCurrentKey(int16_t handle, std::string& key, int32_t& entry) {
  return Run(handle, [&](FileState&, Cursor& c) -> int16_t {
    if (!c.on) return IDX_NOT_FOUND;
    key = c.key;
    entry = c.entry;
    return IDX_OK;
  });
}

int64_t IndexItemCount(int16_t handle) {
  int64_t n = 0;
  int16_t rc = Run(handle, [&](FileState& s, Cursor&) -> int16_t {
    n = int64_t(s.pages.work.count + s.bulk.Size());
    return IDX_OK;
  });
  return rc == IDX_OK ? n : int64_t(rc);
}

int16_t GetIndexOwner(int16_t handle, std::string& owner) {
  return Run(handle, [&](FileState& s, Cursor&) -> int16_t {
    owner = s.pages.work.owner;
    return IDX_OK;
  });
}

int16_t ReadIndexOwner(const std::string& path, std::string& owner) {
  std::lock_guard<std::mutex> lock(g_mutex);
  InitTables();
  owner.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? int16_t(IDX_FILE_MISSING) : OpenFailure(errno);
  PageStore store;
  store.fd = fd;  // closed with the store
  store.options = g_options;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return IDX_CORRUPT;
  if (const std::shared_ptr<FileState> open = FindState(st.st_dev, st.st_ino)) {
    owner = open->pages.work.owner;
    return IDX_OK;
  }
  if (!store.LoadCommitted()) return IDX_CORRUPT;
  owner = store.committed.owner;
  return IDX_OK;
}

int16_t SetIndexOwner(int16_t handle, std::string_view owner) {
  if (owner.size() > kMaxOwnerLength) return IDX_BAD_ARGUMENT;
  return Run(handle, [&](FileState& s, Cursor&) -> int16_t {
    if (s.pages.work.owner == owner) return IDX_OK;
    s.pages.BeginWrite();
    s.pages.work.owner = std::string(owner);
    return IDX_OK;
  });
}

int CompareKeys(std::string_view a, std::string_view b) {
  InitTables();
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  return CompareItems(RefOf(a, 0), RefOf(b, 0));
}

namespace indextest {

namespace {

// Sets one option of every open index and of those opened from now on.
template <class Set>
void SetOption(Set set) {
  std::lock_guard<std::mutex> lock(g_mutex);
  set(g_options);
  for (const auto& weak : g_states)
    if (const auto s = weak.lock()) set(s->pages.options);
}

}  // namespace

void SetIndexIo(IndexIo* io) {
  SetOption([io](IndexOptions& o) { o.io = io ? io : &SystemIo(); });
}

void ResealIndexImage(std::string& image) {
  InitTables();
  size_t pages = image.size() / kPageSize;
  auto* d = reinterpret_cast<uint8_t*>(image.data());
  for (size_t i = 2; i < pages; ++i) {
    uint8_t* p = d + i * kPageSize;
    St32(p, Crc32c(p + 4, kPageSize - 4));
  }
  // The meta pages list the checksums of the pages their commit wrote.
  for (size_t i = 0; i < 2 && i < pages; ++i) {
    uint8_t* p = d + i * kPageSize;
    const uint32_t n = std::min(Ld32(p + kListedAt), kMaxListed);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t no = Ld32(p + kListedAt + 4 + 8 * k);
      if (no >= 2 && no < pages) St32(p + kListedAt + 8 + 8 * k, Ld32(d + size_t(no) * kPageSize));
    }
    St32(p + kPageSize - 4, Crc32c(p, kPageSize - 4));
  }
}

void SetCachePageLimit(size_t pages) {
  SetOption([pages](IndexOptions& o) { o.cachePages = pages; });
}

void SetBulkBufferLimit(size_t bytes) {
  SetOption([bytes](IndexOptions& o) { o.bulkBuffer = bytes ? bytes : IndexOptions{}.bulkBuffer; });
}

size_t CachedPageCount(int16_t handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Handle* h = Lookup(handle);
  return h ? h->state->pages.cache.size() : 0;
}

int OpenHandleCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  int n = 0;
  for (int h = 1; h <= kMaxIndexHandles; ++h) n += g_handles[h].state ? 1 : 0;
  return n;
}

}  // namespace indextest

}  // namespace qivlib
