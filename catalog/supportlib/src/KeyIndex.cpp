// Key index engine: a copy-on-write B+tree in fixed 4096-byte pages with two
// alternating meta pages. See docs/modules/catalog-index.md for the format.
#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"

#include "platform/FileIo.h"
#include "platform/Text.h"

#include <algorithm>
#include <functional>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qivlib {

namespace indextest {
ssize_t IndexIo::Pread(int fd, void* buf, size_t n, off_t off) { return plat::io::ReadAt(fd, buf, n, off); }
ssize_t IndexIo::Pwrite(int fd, const void* buf, size_t n, off_t off) {
  return plat::io::WriteAt(fd, buf, n, off) ? ssize_t(n) : -1;
}
int IndexIo::Sync(int fd) { return plat::io::Sync(fd) ? 0 : -1; }
int IndexIo::Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }
}  // namespace indextest

namespace {

constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kNodeHeader = 16;
constexpr uint8_t kLeaf = 1;
constexpr uint8_t kBranch = 2;
constexpr uint8_t kFreeList = 3;
// Free-list page: 0 crc32c of bytes 4..4095, 4 kind (3), 5 zero, 6 count
// (u16), 8 next list page (0: the last), 12 zero, 16 the free page numbers.
constexpr uint32_t kFreePerPage = (4096 - 16) / 4;
constexpr uint32_t kMaxHeight = 40;
constexpr uint32_t kMaxPages = 1u << 28;  // 1 TiB of index
constexpr char kMagic[8] = {'Q', 'I', 'V', 'W', 'D', 'X', 0x1A, 0x01};
constexpr uint32_t kFormatVersion = 1;
// Bulk-built pages are filled to this many bytes, leaving room for inserts.
constexpr uint32_t kBulkFill = kPageSize * 9 / 10;
// Clean pages an open index keeps between operations (4 MiB); tests lower it.
size_t g_cachePages = 1024;
// A bulk build spills a sorted run once its buffer holds this many bytes.
constexpr size_t kDefaultBulkBuffer = 4u << 20;
size_t g_bulkBuffer = kDefaultBulkBuffer;

// ---------------------------------------------------------------- helpers

uint32_t g_crcTable[8][256];
uint8_t g_fold[256];

void InitTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      g_crcTable[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int t = 1; t < 8; ++t)
        g_crcTable[t][i] = (g_crcTable[t - 1][i] >> 8) ^ g_crcTable[0][g_crcTable[t - 1][i] & 0xFF];
    for (int i = 0; i < 256; ++i) g_fold[i] = plat::AnsiUpper(static_cast<uint8_t>(i));
  });
}

// CRC-32C, eight bytes at a time.
#if defined(__x86_64__)
// The processor's own CRC-32C instruction, where it has one: every page read
// and written is checked, so this is on every path.
__attribute__((target("sse4.2"))) uint32_t Crc32cHardware(const uint8_t* p, size_t n) {
  uint64_t c = 0xFFFFFFFFu;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    c = __builtin_ia32_crc32di(c, v);
  }
  uint32_t c32 = uint32_t(c);
  for (; n > 0; ++p, --n) c32 = __builtin_ia32_crc32qi(c32, *p);
  return c32 ^ 0xFFFFFFFFu;
}
const bool g_crcHardware = __builtin_cpu_supports("sse4.2");
#endif

uint32_t Crc32c(const uint8_t* p, size_t n) {
#if defined(__x86_64__)
  if (g_crcHardware) return Crc32cHardware(p, n);
#endif
  uint32_t c = 0xFFFFFFFFu;
  while (n >= 8) {
    uint32_t lo = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) ^ c;
    c = g_crcTable[7][lo & 0xFF] ^ g_crcTable[6][(lo >> 8) & 0xFF] ^ g_crcTable[5][(lo >> 16) & 0xFF] ^
        g_crcTable[4][lo >> 24] ^ g_crcTable[3][p[4]] ^ g_crcTable[2][p[5]] ^ g_crcTable[1][p[6]] ^
        g_crcTable[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) c = (c >> 8) ^ g_crcTable[0][(c ^ *p++) & 0xFF];
  return c ^ 0xFFFFFFFFu;
}

inline uint16_t Ld16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Ld32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Ld64(const uint8_t* p) { return uint64_t(Ld32(p)) | uint64_t(Ld32(p + 4)) << 32; }
inline void St16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void St32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void St64(uint8_t* p, uint64_t v) { St32(p, uint32_t(v)); St32(p + 4, uint32_t(v >> 32)); }

std::string_view TrimBlanks(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Case-folded comparison of two byte strings.
inline int CompareFolded(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
  size_t n = std::min(na, nb);
  for (size_t i = 0; i < n; ++i) {
    uint8_t fa = g_fold[a[i]], fb = g_fold[b[i]];
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

inline int CompareRaw(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
  int c = std::memcmp(a, b, std::min(na, nb));
  if (c != 0) return c < 0 ? -1 : 1;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

// An item as the comparisons see it.
struct ItemRef {
  const uint8_t* key;
  uint32_t len;
  int32_t entry;
};

inline int CompareItems(const ItemRef& a, const ItemRef& b) {
  int c = CompareFolded(a.key, a.len, b.key, b.len);
  if (c) return c;
  c = CompareRaw(a.key, a.len, b.key, b.len);
  if (c) return c;
  return a.entry < b.entry ? -1 : (a.entry > b.entry ? 1 : 0);
}

indextest::IndexIo g_systemIo;
indextest::IndexIo* g_io = &g_systemIo;

// Reads exactly n bytes; false on error or short read.
bool ReadFully(int fd, void* buf, size_t n, off_t off) { return g_io->Pread(fd, buf, n, off) == ssize_t(n); }

bool WriteFully(int fd, const void* buf, size_t n, off_t off) { return g_io->Pwrite(fd, buf, n, off) == ssize_t(n); }

// ---------------------------------------------------------------- pages
//
// Node page: 0 crc32c of bytes 4..4095, 4 kind, 5 level, 6 count,
// 8 heap start, 10 reserved, 12 leftmost child (branches), 16 slots (u16
// offsets of the items, in key order), items packed from the page's end.
// Leaf item: key length (1), key, entry (4). Branch item: the same, then the
// child page that holds the items from this separator on.

struct Page {
  uint8_t d[kPageSize];
};

struct Node {
  uint8_t* p;
  uint8_t Kind() const { return p[4]; }
  uint8_t Level() const { return p[5]; }
  uint16_t Count() const { return Ld16(p + 6); }
  uint16_t Heap() const { return Ld16(p + 8); }
  uint32_t LeftChild() const { return Ld32(p + 12); }
  bool IsLeaf() const { return Kind() == kLeaf; }
  uint16_t Slot(int i) const { return Ld16(p + kNodeHeader + 2 * i); }
  ItemRef Item(int i) const {
    const uint8_t* q = p + Slot(i);
    return ItemRef{q + 1, q[0], int32_t(Ld32(q + 1 + q[0]))};
  }
  uint32_t ItemSize(int i) const { return p[Slot(i)] + (IsLeaf() ? 5u : 9u); }
  // Child i of a branch, 0 .. Count().
  uint32_t Child(int i) const {
    if (i == 0) return LeftChild();
    const uint8_t* q = p + Slot(i - 1);
    return Ld32(q + 5 + q[0]);
  }
  void SetChild(int i, uint32_t c) {
    if (i == 0) { St32(p + 12, c); return; }
    uint8_t* q = p + Slot(i - 1);
    St32(q + 5 + q[0], c);
  }
  uint32_t FreeGap() const { return Heap() - (kNodeHeader + 2u * Count()); }
  uint32_t UsedBytes() const {
    uint32_t u = 0;
    for (int i = 0; i < Count(); ++i) u += ItemSize(i) + 2;
    return u;
  }
};

// One item being moved between pages.
struct ItemBytes {
  std::vector<uint8_t> b;  // the item as stored (with the child for branches)
};

void InitNode(uint8_t* p, uint8_t kind, uint8_t level, uint32_t leftChild) {
  std::memset(p, 0, kPageSize);
  p[4] = kind;
  p[5] = level;
  St16(p + 6, 0);
  St16(p + 8, uint16_t(kPageSize));
  St32(p + 12, leftChild);
}

// Appends an item (already encoded) at the end of the slot array; the
// caller has checked the room.
void AppendRaw(uint8_t* p, const uint8_t* item, uint32_t size) {
  Node n{p};
  uint16_t heap = uint16_t(n.Heap() - size);
  std::memcpy(p + heap, item, size);
  uint16_t c = n.Count();
  St16(p + kNodeHeader + 2 * c, heap);
  St16(p + 6, uint16_t(c + 1));
  St16(p + 8, heap);
}

// Encodes a leaf or branch item.
uint32_t EncodeItem(uint8_t* out, const ItemRef& it, bool branch, uint32_t child) {
  out[0] = uint8_t(it.len);
  if (it.len > 0) std::memcpy(out + 1, it.key, it.len);  // an empty key may have no bytes at all
  St32(out + 1 + it.len, uint32_t(it.entry));
  if (branch) { St32(out + 5 + it.len, child); return it.len + 9; }
  return it.len + 5;
}

// Rewrites a node's heap without holes.
void Compact(uint8_t* p) {
  Page tmp;
  std::memcpy(tmp.d, p, kPageSize);
  Node src{tmp.d};
  int count = src.Count();
  InitNode(p, src.Kind(), src.Level(), src.LeftChild());
  for (int i = 0; i < count; ++i) AppendRaw(p, tmp.d + src.Slot(i), src.ItemSize(i));
}

// Inserts an encoded item at position pos when it fits; false otherwise.
bool InsertRaw(uint8_t* p, int pos, const uint8_t* item, uint32_t size) {
  Node n{p};
  if (n.FreeGap() < size + 2) {
    if (kPageSize - kNodeHeader - n.UsedBytes() < size + 2) return false;
    Compact(p);
  }
  uint16_t heap = uint16_t(n.Heap() - size);
  std::memcpy(p + heap, item, size);
  int c = n.Count();
  uint8_t* slots = p + kNodeHeader;
  std::memmove(slots + 2 * (pos + 1), slots + 2 * pos, size_t(2 * (c - pos)));
  St16(slots + 2 * pos, heap);
  St16(p + 6, uint16_t(c + 1));
  St16(p + 8, heap);
  return true;
}

void RemoveSlot(uint8_t* p, int pos) {
  Node n{p};
  int c = n.Count();
  uint8_t* slots = p + kNodeHeader;
  std::memmove(slots + 2 * pos, slots + 2 * (pos + 1), size_t(2 * (c - pos - 1)));
  St16(p + 6, uint16_t(c - 1));
  if (c - 1 == 0) St16(p + 8, uint16_t(kPageSize));
}

void SealNode(uint8_t* p) {
  Node n{p};
  // Zero the unused gap so stale bytes never reach the disk.
  uint32_t start = kNodeHeader + 2u * n.Count();
  if (n.Heap() > start) std::memset(p + start, 0, n.Heap() - start);
  St32(p, Crc32c(p + 4, kPageSize - 4));
}

// Checks a node page read from the file. expectLevel is the level the tree
// says it has; pageCount bounds the child numbers.
bool ValidNode(const uint8_t* p, uint32_t expectLevel, uint32_t pageCount) {
  if (Ld32(p) != Crc32c(p + 4, kPageSize - 4)) return false;
  Node n{const_cast<uint8_t*>(p)};
  if (n.Level() != expectLevel) return false;
  if (expectLevel == 0 ? n.Kind() != kLeaf : n.Kind() != kBranch) return false;
  uint32_t count = n.Count(), heap = n.Heap();
  if (kNodeHeader + 2 * count > heap || heap > kPageSize) return false;
  uint32_t extra = n.IsLeaf() ? 5 : 9;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t off = n.Slot(int(i));
    if (off < heap || off >= kPageSize) return false;
    if (off + p[off] + extra > kPageSize) return false;
    if (i > 0 && CompareItems(n.Item(int(i) - 1), n.Item(int(i))) > 0) return false;
  }
  if (!n.IsLeaf()) {
    for (uint32_t i = 0; i <= count; ++i) {
      uint32_t c = n.Child(int(i));
      if (c < 2 || c >= pageCount) return false;
    }
  } else if (n.LeftChild() != 0) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- meta
//
// Pages 0 and 1: 0 magic (8), 8 version, 12 page size, 16 txn (8), 24 root,
// 28 height, 32 item count (8), 40 page count, 44 free list kept (1, or 0
// when the free pages must be found by walking the tree), 48 first free-list
// page, 52 number of free pages listed, 56 number of pages the commit wrote
// and lists (0: the commit synced its pages before this page), 60 that many
// (page, the page's checksum) pairs, then zero, 4092 crc32c of bytes
// 0..4091. The valid one with the higher txn whose listed pages all hold
// what it lists is the index.

struct Meta {
  uint64_t txn = 0;
  uint32_t root = 0, height = 0, pageCount = 2;
  uint64_t count = 0;
  bool freeKept = true;
  uint32_t freeHead = 0, freeCount = 0;
};

// The pages a commit wrote, each with the checksum it wrote into it.
using WrittenList = std::vector<std::pair<uint32_t, uint32_t>>;
constexpr uint32_t kListedAt = 56;
constexpr uint32_t kMaxListed = (kPageSize - 4 - kListedAt - 4) / 8;

void EncodeMeta(uint8_t* p, const Meta& m, const WrittenList& listed = {}) {
  std::memset(p, 0, kPageSize);
  std::memcpy(p, kMagic, 8);
  St32(p + 8, kFormatVersion);
  St32(p + 12, kPageSize);
  St64(p + 16, m.txn);
  St32(p + 24, m.root);
  St32(p + 28, m.height);
  St64(p + 32, m.count);
  St32(p + 40, m.pageCount);
  if (m.freeKept) {
    St32(p + 44, 1);
    St32(p + 48, m.freeHead);
    St32(p + 52, m.freeCount);
  }
  St32(p + kListedAt, uint32_t(listed.size()));
  for (size_t i = 0; i < listed.size(); ++i) {
    St32(p + kListedAt + 4 + 8 * i, listed[i].first);
    St32(p + kListedAt + 8 + 8 * i, listed[i].second);
  }
  St32(p + kPageSize - 4, Crc32c(p, kPageSize - 4));
}

// True when every page the meta page lists holds the checksum it lists and
// is whole: a commit that synced once is complete only then.
bool ListedPagesWritten(int fd, const uint8_t* meta, uint32_t pageCount) {
  const uint32_t n = Ld32(meta + kListedAt);
  if (n > kMaxListed) return false;
  uint8_t pg[kPageSize];
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t no = Ld32(meta + kListedAt + 4 + 8 * i), crc = Ld32(meta + kListedAt + 8 + 8 * i);
    if (no < 2 || no >= pageCount || !ReadFully(fd, pg, kPageSize, off_t(no) * kPageSize)) return false;
    if (Ld32(pg) != crc || Crc32c(pg + 4, kPageSize - 4) != crc) return false;
  }
  return true;
}

bool DecodeMeta(const uint8_t* p, Meta& m) {
  if (std::memcmp(p, kMagic, 8) != 0) return false;
  if (Ld32(p + kPageSize - 4) != Crc32c(p, kPageSize - 4)) return false;
  if (Ld32(p + 8) != kFormatVersion || Ld32(p + 12) != kPageSize) return false;
  m.txn = Ld64(p + 16);
  m.root = Ld32(p + 24);
  m.height = Ld32(p + 28);
  m.count = Ld64(p + 32);
  m.pageCount = Ld32(p + 40);
  if (m.pageCount < 2 || m.pageCount > kMaxPages) return false;
  if ((m.root == 0) != (m.height == 0)) return false;
  if (m.root != 0 && (m.root < 2 || m.root >= m.pageCount)) return false;
  if (m.height > kMaxHeight) return false;
  // A free list that cannot be right is ignored: the free pages are then
  // found by walking the tree, as for a file written without one.
  m.freeHead = Ld32(p + 48);
  m.freeCount = Ld32(p + 52);
  m.freeKept = Ld32(p + 44) == 1 && (m.freeHead == 0 ? m.freeCount == 0 : m.freeHead >= 2 && m.freeHead < m.pageCount) &&
               m.freeCount < m.pageCount;
  if (!m.freeKept) m.freeHead = m.freeCount = 0;
  return true;
}

// ---------------------------------------------------------------- state

struct PathElem {
  uint32_t page;
  int idx;  // child taken in a branch; item in the leaf
};

// A position in the tree: the path from the root to an item. Valid while
// the state's generation is unchanged.
struct Pos {
  std::vector<PathElem> path;
  bool end = true;  // no item (past the end, or empty tree)
};

class Failure {
public:
  explicit Failure(int16_t c) : code(c) {}
  int16_t code;
};

struct BufferedItem {
  uint32_t off, len;
  int32_t entry;
};

struct FileState {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  int fd = -1;
  bool writable = false;
  int refs = 0;

  Meta committed;
  int committedSlot = 0;
  Meta work;

  bool inTxn = false;
  bool broken = false;  // a commit failed halfway: only reopening helps
  bool discarded = false;  // a failure threw away uncommitted changes
  std::unordered_map<uint32_t, std::unique_ptr<Page>> cache;
  std::unique_ptr<Page> spare;          // a dropped page's buffer, for the next read
  std::unordered_set<uint32_t> owned;   // written by this transaction
  // The free pages are a stack: the back is handed out first. The committed
  // list keeps it on pages of kFreePerPage numbers each, listPages[k] holding
  // numbers k * kFreePerPage on; all but the last page are full. A commit
  // writes anew only the pages above the lowest point the stack reached.
  std::vector<uint32_t> freePages;      // usable now
  std::vector<uint32_t> pendingFree;    // free once this transaction commits
  std::vector<uint32_t> listPages;      // the committed free list's own pages, bottom first
  size_t listFull = 0;                  // listPages[0 .. listFull) are full pages, as committed
  size_t freeLow = 0;                   // freePages never held fewer numbers since the commit
  bool freeKnown = false;
  uint64_t gen = 1;

  // Items added to an empty tree, built in one pass when first needed. A
  // large build spills sorted runs of them to a scratch file and merges the
  // runs, and writes leaves as they fill, so its memory stays bounded.
  std::vector<uint8_t> bufKeys;
  std::vector<BufferedItem> buf;
  int runFd = -1;
  std::vector<std::pair<uint64_t, uint64_t>> runs;  // offset and length in the scratch file
  uint64_t runBytes = 0;
  std::unordered_set<uint32_t> written;  // pages of this transaction already on disk

  ~FileState() {
    if (fd >= 0) ::close(fd);
    DropRuns();
  }

  // ---- pages

  Node Get(uint32_t no, uint32_t level) {
    auto it = cache.find(no);
    if (it != cache.end()) {
      Node n{it->second->d};
      if (n.Level() != level || n.Kind() != (level == 0 ? kLeaf : kBranch)) throw Failure(IDX_CORRUPT);
      return n;
    }
    if (no < 2 || no >= work.pageCount) throw Failure(IDX_CORRUPT);
    auto pg = spare ? std::move(spare) : std::make_unique<Page>();
    if (!ReadFully(fd, pg->d, kPageSize, off_t(no) * kPageSize)) throw Failure(IDX_CORRUPT);
    if (!ValidNode(pg->d, level, work.pageCount)) throw Failure(IDX_CORRUPT);
    Node n{pg->d};
    cache.emplace(no, std::move(pg));
    return n;
  }

  // Drops a clean page a walk has left behind; its buffer takes the next
  // page read. A walk thus holds its path and one leaf, and reads each leaf
  // into memory it already has. Only where no Node points into the page.
  void DropWalked(uint32_t no) {
    if (owned.count(no)) return;
    auto it = cache.find(no);
    if (it == cache.end()) return;
    spare = std::move(it->second);
    cache.erase(it);
  }

  uint32_t Alloc() {
    uint32_t no;
    if (!freePages.empty()) {
      no = freePages.back();
      freePages.pop_back();
      freeLow = std::min(freeLow, freePages.size());
    } else {
      if (work.pageCount >= kMaxPages) throw Failure(IDX_IO_ERROR);
      no = work.pageCount++;
    }
    owned.insert(no);
    written.erase(no);
    auto& slot = cache[no];
    if (!slot) slot = std::make_unique<Page>();
    return no;
  }

  void Free(uint32_t no) {
    if (owned.erase(no)) {
      freePages.push_back(no);
    } else {
      pendingFree.push_back(no);
    }
  }

  // A page this transaction may change: the page itself when it already
  // belongs to the transaction, otherwise a copy on a new page.
  uint32_t Writable(uint32_t no, uint32_t level) {
    if (owned.count(no)) {
      if (written.count(no)) Data(no);  // back into memory, to be written again
      return no;
    }
    Node src = Get(no, level);
    uint32_t copy = Alloc();
    std::memcpy(cache[copy]->d, src.p, kPageSize);
    Free(no);
    return copy;
  }

  // A page of this transaction, to change. One a bulk build wrote early is
  // read back if need be and written again by the commit.
  uint8_t* Data(uint32_t no) {
    auto it = cache.find(no);
    if (it != cache.end()) {
      if (!written.empty()) written.erase(no);
      return it->second->d;
    }
    if (!written.count(no)) throw Failure(IDX_CORRUPT);
    auto pg = std::make_unique<Page>();
    if (!ReadFully(fd, pg->d, kPageSize, off_t(no) * kPageSize)) throw Failure(IDX_IO_ERROR);
    written.erase(no);
    return cache.emplace(no, std::move(pg)).first->second->d;
  }

  // Drops the clean pages once the cache has outgrown its bound, so a walk
  // over a large index holds only a few pages. Called between operations
  // only, when no Node points into a page; pages this transaction changed
  // stay.
  void TrimCache() {
    if (cache.size() <= g_cachePages + owned.size()) return;
    for (auto it = cache.begin(); it != cache.end();) {
      if (owned.count(it->first)) ++it;
      else it = cache.erase(it);
    }
  }

  // ---- transactions

  void BeginWrite() {
    if (broken) throw Failure(IDX_IO_ERROR);
    if (!writable) throw Failure(IDX_READ_ONLY);
    if (inTxn) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::flock(fd, LOCK_SH | LOCK_NB);
      throw Failure(IDX_BUSY);
    }
    inTxn = true;
    if (!freeKnown) {
      try {
        bool listed = false;
        if (work.freeKept) {
          try {
            LoadFreeList();
            listed = true;
          } catch (const Failure&) {
            // A damaged list: the tree tells which pages are free.
          }
        }
        if (!listed) ComputeFree();
      } catch (...) {
        Rollback();
        throw;
      }
    }
  }

  // Reads the free pages from the committed free list: a change reads the
  // pages on its path and this list, never the whole tree. Every number is
  // checked (in range, listed once, the count as the meta page says).
  void LoadFreeList() {
    freePages.clear();
    listPages.clear();
    listFull = freeLow = 0;
    std::vector<uint8_t> seen(work.pageCount, 0);
    std::vector<std::pair<uint32_t, size_t>> pages;  // page and where its numbers start, from the head down
    std::vector<uint32_t> numbers;                   // in the order read
    Page pg;
    size_t total = 0;
    for (uint32_t no = work.freeHead; no != 0;) {
      if (no < 2 || no >= work.pageCount || seen[no]) throw Failure(IDX_CORRUPT);
      seen[no] = 1;
      if (!ReadFully(fd, pg.d, kPageSize, off_t(no) * kPageSize)) throw Failure(IDX_CORRUPT);
      const uint8_t* p = pg.d;
      const uint32_t count = Ld16(p + 6);
      if (Ld32(p) != Crc32c(p + 4, kPageSize - 4) || p[4] != kFreeList || count > kFreePerPage)
        throw Failure(IDX_CORRUPT);
      total += count;
      if (total > work.freeCount) throw Failure(IDX_CORRUPT);
      pages.push_back({no, numbers.size()});
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = Ld32(p + 16 + 4 * i);
        if (v < 2 || v >= work.pageCount || seen[v]) throw Failure(IDX_CORRUPT);
        seen[v] = 1;
        numbers.push_back(v);
      }
      no = Ld32(p + 8);
    }
    if (total != work.freeCount) throw Failure(IDX_CORRUPT);
    // The head page is the top of the stack: the pages go in from the last.
    freePages.reserve(total);
    for (size_t k = pages.size(); k-- > 0;) {
      const size_t from = pages[k].second, to = k + 1 < pages.size() ? pages[k + 1].second : numbers.size();
      freePages.insert(freePages.end(), numbers.begin() + ptrdiff_t(from), numbers.begin() + ptrdiff_t(to));
      listPages.push_back(pages[k].first);
      if (listFull + 1 == listPages.size() && to - from == kFreePerPage) ++listFull;
    }
    freeLow = freePages.size();
    freeKnown = true;
  }

  // Writes the free list the commit's meta page will name: the pages free
  // now, then those the transaction freed and the old list pages it
  // replaces. The full list pages below the lowest point the stack reached
  // stay as they are; the pages above are written anew, on pages free now
  // (never pages the committed index still uses) or added at the end of the
  // file. False after a failed write.
  bool WriteFreeList(Meta& m, std::vector<uint32_t>& newList, std::vector<uint32_t>& replaced, WrittenList& sums) {
    newList.clear();
    replaced.clear();
    sums.clear();
    const size_t keep = std::min(listFull, std::min(freeLow, freePages.size()) / kFreePerPage);
    replaced.assign(listPages.begin() + ptrdiff_t(keep), listPages.end());
    std::vector<uint32_t> fresh;
    auto total = [&] { return freePages.size() + pendingFree.size() + replaced.size(); };
    while ((keep + fresh.size()) * kFreePerPage < total()) {
      if (freePages.size() > keep * kFreePerPage) {
        fresh.push_back(freePages.back());
        freePages.pop_back();
      } else {
        if (work.pageCount >= kMaxPages) return false;
        fresh.push_back(work.pageCount++);
      }
    }
    // The numbers from keep * kFreePerPage on, in the stack's order.
    std::vector<uint32_t> top(freePages.begin() + ptrdiff_t(std::min(freePages.size(), keep * kFreePerPage)),
                              freePages.end());
    top.insert(top.end(), pendingFree.begin(), pendingFree.end());
    top.insert(top.end(), replaced.begin(), replaced.end());
    Page pg;
    for (size_t k = 0; k < fresh.size(); ++k) {
      std::memset(pg.d, 0, kPageSize);
      pg.d[4] = kFreeList;
      const size_t from = k * kFreePerPage, n = std::min<size_t>(kFreePerPage, top.size() - from);
      St16(pg.d + 6, uint16_t(n));
      // Each page names the one below it; the lowest kept page ends the list.
      St32(pg.d + 8, k > 0 ? fresh[k - 1] : keep > 0 ? listPages[keep - 1] : 0);
      for (size_t i = 0; i < n; ++i) St32(pg.d + 16 + 4 * i, top[from + i]);
      St32(pg.d, Crc32c(pg.d + 4, kPageSize - 4));
      if (!WriteFully(fd, pg.d, kPageSize, off_t(fresh[k]) * kPageSize)) return false;
      sums.push_back({fresh[k], Ld32(pg.d)});
    }
    newList.assign(listPages.begin(), listPages.begin() + ptrdiff_t(keep));
    newList.insert(newList.end(), fresh.begin(), fresh.end());
    m.freeKept = true;
    m.freeHead = newList.empty() ? 0 : newList.back();
    m.freeCount = uint32_t(keep * kFreePerPage + top.size());
    return true;
  }

  // Every page not reachable from the root is free. Only branch pages are
  // read; the walk also refuses pages that are reached twice.
  void ComputeFree() {
    std::vector<bool> used(work.pageCount, false);
    used[0] = used[1] = true;
    if (work.root) {
      std::vector<std::pair<uint32_t, uint32_t>> stack{{work.root, work.height - 1}};
      used[work.root] = true;
      while (!stack.empty()) {
        auto [no, level] = stack.back();
        stack.pop_back();
        if (level == 0) continue;
        Node n = Get(no, level);
        for (int i = 0; i <= n.Count(); ++i) {
          uint32_t c = n.Child(i);
          if (c >= work.pageCount || used[c]) throw Failure(IDX_CORRUPT);
          used[c] = true;
          stack.push_back({c, level - 1});
        }
      }
    }
    freePages.clear();
    listPages.clear();
    listFull = 0;
    for (uint32_t i = work.pageCount; i-- > 2;)
      if (!used[i]) freePages.push_back(i);  // lowest number handed out first
    freeLow = freePages.size();
    freeKnown = true;
  }

  void Rollback() {
    for (uint32_t no : owned) cache.erase(no);
    owned.clear();
    written.clear();
    DropRuns();
    pendingFree.clear();
    freePages.clear();
    listPages.clear();
    freeKnown = false;
    buf.clear();
    bufKeys.clear();
    work = committed;
    if (inTxn) ::flock(fd, LOCK_SH | LOCK_NB);
    inTxn = false;
    ++gen;
  }

  int16_t Commit() {
    if (discarded) {
      // Changes made through some handle were lost to an earlier failure;
      // the close that would have committed them must not report success.
      discarded = false;
      if (!inTxn) return IDX_IO_ERROR;
    }
    if (!inTxn) return IDX_OK;
    try {
      FlushBuffer();
    } catch (const Failure& f) {
      Rollback();
      discarded = refs > 1;  // the other handles' closes report it too
      return f.code;
    }
    bool changed = !owned.empty() || work.root != committed.root || work.count != committed.count;
    if (!changed) {
      // Nothing to write; pages freed by the transaction stay in use.
      work = committed;
      pendingFree.clear();
      ::flock(fd, LOCK_SH | LOCK_NB);
      inTxn = false;
      return IDX_OK;
    }
    bool ok = true;
    std::vector<uint32_t> pages;
    pages.reserve(owned.size());
    for (uint32_t no : owned)
      if (!written.count(no)) pages.push_back(no);
    std::sort(pages.begin(), pages.end());
    // Contiguous runs go out in one call.
    std::vector<uint8_t> run;
    for (size_t i = 0; i < pages.size() && ok;) {
      size_t j = i;
      run.clear();
      while (j < pages.size() && pages[j] == pages[i] + (j - i) && run.size() < (1u << 20)) {
        uint8_t* p = Data(pages[j]);
        SealNode(p);
        run.insert(run.end(), p, p + kPageSize);
        ++j;
      }
      ok = WriteFully(fd, run.data(), run.size(), off_t(pages[i]) * kPageSize);
      i = j;
    }
    Meta m = work;
    std::vector<uint32_t> newList, replacedList;
    WrittenList listSums;
    if (ok) ok = WriteFreeList(m, newList, replacedList, listSums);
    m.pageCount = work.pageCount;
    // A small commit within the committed pages syncs once: its meta page
    // lists the pages it wrote with their checksums, and an open that finds
    // one of them not as listed takes the other meta page. A commit that
    // adds pages, wrote pages early or writes many syncs its pages first:
    // the file's length is then on disk before any meta page counts on it,
    // so a file shorter than its meta page says is a damaged one.
    const bool grows = work.pageCount > committed.pageCount;
    const bool once = ok && !grows && written.empty() && pages.size() + newList.size() <= kMaxListed;
    WrittenList listed;
    if (once) {
      for (uint32_t no : pages) listed.push_back({no, Ld32(Data(no))});
      listed.insert(listed.end(), listSums.begin(), listSums.end());
    }
    struct stat st{};
    if (ok && ::fstat(fd, &st) == 0 && st.st_size < off_t(work.pageCount) * kPageSize)
      ok = g_io->Truncate(fd, off_t(work.pageCount) * kPageSize) == 0;
    if (ok && !once) ok = g_io->Sync(fd) == 0;
    if (!ok) {
      // The committed index is untouched: forget the changes.
      Rollback();
      discarded = refs > 1;
      return IDX_IO_ERROR;
    }
    m.txn = committed.txn + 1;
    const int slot = 1 - committedSlot;
    Page mp;
    EncodeMeta(mp.d, m, listed);
    if (!WriteFully(fd, mp.d, kPageSize, off_t(slot) * kPageSize) || g_io->Sync(fd) != 0) {
      // The meta page may or may not have reached the disk; the file is
      // sound either way, but this state no longer knows which it holds.
      broken = true;
      Rollback();
      return IDX_IO_ERROR;
    }
    committed = m;
    committedSlot = slot;
    work = m;
    // The stack as the new list holds it.
    for (uint32_t no : pendingFree) {
      cache.erase(no);
      freePages.push_back(no);
    }
    freePages.insert(freePages.end(), replacedList.begin(), replacedList.end());
    listPages = std::move(newList);
    listFull = freePages.size() / kFreePerPage;
    freeLow = freePages.size();
    pendingFree.clear();
    owned.clear();
    written.clear();
    ::flock(fd, LOCK_SH | LOCK_NB);
    inTxn = false;
    return IDX_OK;
  }

  // ---- navigation

  // Descends to the first item for which before(item) is false; before must
  // be true for a prefix of the items in key order.
  template <class Before>
  Pos Seek(Before before) {
    Pos pos;
    if (!work.root) return pos;
    uint32_t no = work.root;
    for (uint32_t level = work.height - 1;; --level) {
      Node n = Get(no, level);
      int lo = 0, hi = n.Count();
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (before(n.Item(mid))) lo = mid + 1; else hi = mid;
      }
      pos.path.push_back({no, lo});
      if (level == 0) break;
      no = n.Child(lo);
    }
    pos.end = false;
    if (pos.path.back().idx >= Get(pos.path.back().page, 0).Count()) {
      if (!NextLeaf(pos)) pos.end = true;
    }
    return pos;
  }

  // Moves to the first item of the following leaf (skipping empty ones).
  bool NextLeaf(Pos& pos) {
    for (;;) {
      int k = int(pos.path.size()) - 2;
      while (k >= 0) {
        Node b = Get(pos.path[size_t(k)].page, work.height - 1 - uint32_t(k));
        if (pos.path[size_t(k)].idx < b.Count()) break;
        --k;
      }
      if (k < 0) return false;
      pos.path.resize(size_t(k) + 1);
      pos.path.back().idx++;
      uint32_t level = work.height - 1 - uint32_t(k);
      uint32_t no = Get(pos.path.back().page, level).Child(pos.path.back().idx);
      while (level-- > 0) {
        pos.path.push_back({no, 0});
        if (level > 0) no = Get(no, level).Child(0);
      }
      if (Get(pos.path.back().page, 0).Count() > 0) return true;
    }
  }

  bool PrevLeaf(Pos& pos) {
    for (;;) {
      int k = int(pos.path.size()) - 2;
      while (k >= 0 && pos.path[size_t(k)].idx == 0) --k;
      if (k < 0) return false;
      pos.path.resize(size_t(k) + 1);
      pos.path.back().idx--;
      uint32_t level = work.height - 1 - uint32_t(k);
      uint32_t no = Get(pos.path.back().page, level).Child(pos.path.back().idx);
      while (level-- > 0) {
        Node n = Get(no, level);
        int last = level > 0 ? n.Count() : n.Count() - 1;
        pos.path.push_back({no, last});
        if (level > 0) no = n.Child(last);
      }
      if (pos.path.back().idx >= 0) return true;
    }
  }

  bool Next(Pos& pos) {
    if (pos.end) return false;
    Node leaf = Get(pos.path.back().page, 0);
    if (pos.path.back().idx + 1 < leaf.Count()) { pos.path.back().idx++; return true; }
    Pos save = pos;
    if (NextLeaf(pos)) return true;
    pos = save;
    return false;
  }

  bool Prev(Pos& pos) {
    if (pos.end) return Last(pos);
    if (pos.path.back().idx > 0) { pos.path.back().idx--; return true; }
    Pos save = pos;
    if (PrevLeaf(pos)) return true;
    pos = save;
    return false;
  }

  bool First(Pos& pos) {
    pos = Seek([](const ItemRef&) { return false; });
    return !pos.end;
  }

  bool Last(Pos& pos) {
    Pos p;
    if (!work.root) return false;
    uint32_t no = work.root;
    for (uint32_t level = work.height - 1;; --level) {
      Node n = Get(no, level);
      int idx = level > 0 ? n.Count() : n.Count() - 1;
      p.path.push_back({no, idx});
      if (level == 0) break;
      no = n.Child(idx);
    }
    p.end = false;
    if (p.path.back().idx < 0 && !PrevLeaf(p)) return false;
    pos = p;
    return true;
  }

  ItemRef At(const Pos& pos) { return Get(pos.path.back().page, 0).Item(pos.path.back().idx); }

  // ---- changes

  // Makes every page on the path belong to the transaction, fixing the
  // child pointers of the copies.
  void MakePathWritable(Pos& pos) {
    uint32_t level = work.height - 1;
    uint32_t no = Writable(pos.path[0].page, level);
    pos.path[0].page = no;
    work.root = no;
    for (size_t k = 1; k < pos.path.size(); ++k) {
      --level;
      Node parent{Data(pos.path[k - 1].page)};
      uint32_t c = parent.Child(pos.path[k - 1].idx);
      uint32_t w = Writable(c, level);
      if (w != c) Node{Data(pos.path[k - 1].page)}.SetChild(pos.path[k - 1].idx, w);
      pos.path[k].page = w;
    }
  }

  // Splits the items of page no plus one new item at position pos into no
  // and a new right page. Returns the separator (encoded in sep) and the
  // new page.
  uint32_t SplitInsert(uint32_t no, int pos, const uint8_t* item, uint32_t size, std::vector<uint8_t>& sep) {
    Page old;
    std::memcpy(old.d, Data(no), kPageSize);
    Node src{old.d};
    bool leaf = src.IsLeaf();
    int count = src.Count();
    std::vector<std::pair<const uint8_t*, uint32_t>> items;
    items.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
      if (i == pos) items.push_back({item, size});
      items.push_back({old.d + src.Slot(i), src.ItemSize(i)});
    }
    if (pos == count) items.push_back({item, size});
    uint32_t total = 0;
    for (auto& it : items) total += it.second + 2;
    // Split by bytes; both halves keep at least one item (a branch's
    // middle item moves up).
    size_t m = 0;
    uint32_t acc = 0;
    while (m < items.size() - 1 && acc + items[m].second + 2 <= total / 2) acc += items[m++].second + 2;
    if (m == 0) m = 1;
    if (!leaf && m >= items.size() - 1) m = items.size() - 2;
    uint32_t right = Alloc();
    uint8_t* lp = Data(no);
    uint8_t* rp = Data(right);
    uint8_t level = src.Level();
    if (leaf) {
      InitNode(lp, kLeaf, 0, 0);
      InitNode(rp, kLeaf, 0, 0);
      for (size_t i = 0; i < m; ++i) AppendRaw(lp, items[i].first, items[i].second);
      for (size_t i = m; i < items.size(); ++i) AppendRaw(rp, items[i].first, items[i].second);
      const uint8_t* f = items[m].first;
      sep.assign(f, f + f[0] + 5);
      sep.resize(sep.size() + 4);
      St32(sep.data() + f[0] + 5, right);
    } else {
      const uint8_t* mid = items[m].first;
      uint32_t midChild = Ld32(mid + 5 + mid[0]);
      InitNode(lp, kBranch, level, src.LeftChild());
      InitNode(rp, kBranch, level, midChild);
      for (size_t i = 0; i < m; ++i) AppendRaw(lp, items[i].first, items[i].second);
      for (size_t i = m + 1; i < items.size(); ++i) AppendRaw(rp, items[i].first, items[i].second);
      sep.assign(mid, mid + mid[0] + 9);
      St32(sep.data() + mid[0] + 5, right);
    }
    return right;
  }

  void Insert(const ItemRef& it) {
    auto before = [&](const ItemRef& x) { return CompareItems(x, it) <= 0; };
    // Descend like Seek but stay in the leaf that covers the item.
    Pos pos;
    uint32_t no = work.root;
    for (uint32_t level = work.height - 1;; --level) {
      Node n = Get(no, level);
      int lo = 0, hi = n.Count();
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (before(n.Item(mid))) lo = mid + 1; else hi = mid;
      }
      pos.path.push_back({no, lo});
      if (level == 0) break;
      no = n.Child(lo);
    }
    MakePathWritable(pos);
    uint8_t enc[kMaxKeyLength + 9];
    uint32_t size = EncodeItem(enc, it, false, 0);
    std::vector<uint8_t> item(enc, enc + size), sep;
    for (int k = int(pos.path.size()) - 1;; --k) {
      uint32_t page = pos.path[size_t(k)].page;
      int at = pos.path[size_t(k)].idx;
      if (InsertRaw(Data(page), at, item.data(), uint32_t(item.size()))) break;
      uint32_t right = SplitInsert(page, at, item.data(), uint32_t(item.size()), sep);
      if (k == 0) {
        uint32_t newRoot = Alloc();
        InitNode(Data(newRoot), kBranch, uint8_t(work.height), page);
        AppendRaw(Data(newRoot), sep.data(), uint32_t(sep.size()));
        work.root = newRoot;
        work.height++;
        if (work.height > kMaxHeight) throw Failure(IDX_IO_ERROR);
        break;
      }
      (void)right;
      item = sep;
      // The separator goes after the child we came from.
    }
    work.count++;
    ++gen;
  }

  // Merges or drops underfull pages from the leaf of pos upwards.
  void Rebalance(Pos& pos) {
    for (int k = int(pos.path.size()) - 1; k >= 0; --k) {
      uint32_t level = work.height - 1 - uint32_t(k);
      uint32_t page = pos.path[size_t(k)].page;
      Node n{Data(page)};
      if (k == 0) {
        // An empty root leaf empties the tree; a root branch with one child
        // hands the root to it.
        while (work.root) {
          Node r{Data(work.root)};
          if (work.height == 1 && r.Count() == 0) {
            Free(work.root);
            work.root = 0;
            work.height = 0;
          } else if (work.height > 1 && r.Count() == 0) {
            uint32_t old = work.root;
            work.root = r.LeftChild();
            work.height--;
            Free(old);
            if (!owned.count(work.root)) break;
          } else {
            break;
          }
        }
        return;
      }
      uint32_t used = n.UsedBytes();
      if (n.Count() > 0 && used >= kPageSize / 4) return;
      uint32_t parentNo = pos.path[size_t(k) - 1].page;
      int ci = pos.path[size_t(k) - 1].idx;
      Node parent{Data(parentNo)};
      if (level == 0 && n.Count() == 0 && parent.Count() > 0) {
        RemoveChild(parentNo, ci);
        Free(page);
        continue;
      }
      // Merge with a neighbour when both fit in one page; a lone child
      // leaves the question to its parent.
      int li, ri;
      if (ci < parent.Count()) { li = ci; ri = ci + 1; } else if (ci > 0) { li = ci - 1; ri = ci; } else continue;
      uint32_t lno = parent.Child(li), rno = parent.Child(ri);
      Node l = Get(lno, level), r = Get(rno, level);
      uint32_t need = l.UsedBytes() + r.UsedBytes();
      if (level > 0) need += parent.ItemSize(li) + 2;
      if (need > kPageSize - kNodeHeader) return;
      lno = Writable(lno, level);
      Node{Data(parentNo)}.SetChild(li, lno);
      uint8_t* lp = Data(lno);
      Node rn = Get(rno, level);
      if (level > 0) {
        // The parent's separator comes down, pointing at the right page's
        // leftmost child.
        Node pn{Data(parentNo)};
        const uint8_t* s = Data(parentNo) + pn.Slot(li);
        std::vector<uint8_t> down(s, s + s[0] + 9);
        St32(down.data() + s[0] + 5, rn.LeftChild());
        if (!InsertRaw(lp, Node{lp}.Count(), down.data(), uint32_t(down.size()))) throw Failure(IDX_CORRUPT);
      }
      for (int i = 0; i < rn.Count(); ++i)
        if (!InsertRaw(lp, Node{lp}.Count(), rn.p + rn.Slot(i), rn.ItemSize(i))) throw Failure(IDX_CORRUPT);
      RemoveChild(parentNo, ri);
      Free(rno);
    }
  }

  // Removes child ci of a branch with the separator that bounds it.
  void RemoveChild(uint32_t branch, int ci) {
    Node b{Data(branch)};
    if (ci == 0) {
      b.SetChild(0, b.Child(1));
      RemoveSlot(b.p, 0);
    } else {
      RemoveSlot(b.p, ci - 1);
    }
  }

  bool Delete(const ItemRef& it) {
    Pos pos = Seek([&](const ItemRef& x) { return CompareItems(x, it) < 0; });
    if (pos.end || CompareItems(At(pos), it) != 0) return false;
    MakePathWritable(pos);
    RemoveSlot(Data(pos.path.back().page), pos.path.back().idx);
    work.count--;
    ++gen;
    Rebalance(pos);
    return true;
  }

  // Empties the index; the old pages are freed with the transaction.
  void Reset() {
    FlushBufferDiscard();
    if (work.root) {
      std::vector<std::pair<uint32_t, uint32_t>> stack{{work.root, work.height - 1}};
      std::vector<uint32_t> all;
      while (!stack.empty()) {
        auto [no, level] = stack.back();
        stack.pop_back();
        all.push_back(no);
        if (level == 0) continue;
        Node n = Get(no, level);
        for (int i = 0; i <= n.Count(); ++i) stack.push_back({n.Child(i), level - 1});
      }
      for (uint32_t no : all) Free(no);
    }
    work.root = 0;
    work.height = 0;
    work.count = 0;
    ++gen;
  }

  void FlushBufferDiscard() {
    buf.clear();
    bufKeys.clear();
    DropRuns();
  }

  void Buffer(const ItemRef& it) {
    buf.push_back({uint32_t(bufKeys.size()), it.len, it.entry});
    bufKeys.insert(bufKeys.end(), it.key, it.key + it.len);
    ++gen;
    if (bufKeys.size() + buf.size() * sizeof(BufferedItem) >= g_bulkBuffer) SpillRun();
  }

  // The buffered items in key order (as CompareItems orders them): the
  // sort compares the first sixteen folded bytes as two numbers and looks
  // further only on a tie.
  std::vector<uint32_t> SortedBuffer() const {
    const uint8_t* rk = bufKeys.data();
    struct SortItem {
      uint64_t p0, p1;  // the first sixteen folded bytes, zero-filled
      uint32_t index;
    };
    std::vector<SortItem> order(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
      uint64_t p[2] = {0, 0};
      const BufferedItem& b = buf[i];
      for (uint32_t k = 0; k < 16; ++k) p[k / 8] = p[k / 8] << 8 | (k < b.len ? g_fold[rk[b.off + k]] : 0);
      order[i] = {p[0], p[1], uint32_t(i)};
    }
    std::sort(order.begin(), order.end(), [&](const SortItem& x, const SortItem& y) {
      if (x.p0 != y.p0) return x.p0 < y.p0;
      if (x.p1 != y.p1) return x.p1 < y.p1;
      const BufferedItem& a = buf[x.index];
      const BufferedItem& b = buf[y.index];
      return CompareItems({rk + a.off, a.len, a.entry}, {rk + b.off, b.len, b.entry}) < 0;
    });
    std::vector<uint32_t> out(order.size());
    for (size_t i = 0; i < order.size(); ++i) out[i] = order[i].index;
    return out;
  }

  // The scratch file for runs: unnamed in the index's own folder, so
  // nothing is left behind whatever happens.
  void OpenRunFile() {
    if (runFd >= 0) return;
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    runFd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (runFd < 0) {
      std::string tmpl = dir + "/.ndxrun.XXXXXX";
      runFd = ::mkostemp(tmpl.data(), O_CLOEXEC);
      if (runFd >= 0) ::unlink(tmpl.c_str());
    }
    if (runFd < 0) throw Failure(IDX_IO_ERROR);
  }

  void DropRuns() {
    if (runFd >= 0) ::close(runFd);
    runFd = -1;
    runs.clear();
    runBytes = 0;
  }

  // Writes the buffer, sorted, as one run: per item its key length (1),
  // entry (4) and key.
  void SpillRun() {
    if (buf.empty()) return;
    OpenRunFile();
    const std::vector<uint32_t> order = SortedBuffer();
    std::vector<uint8_t> out;
    out.reserve(1u << 20);
    const uint64_t start = runBytes;
    auto flush = [&] {
      if (out.empty()) return;
      if (!plat::io::WriteAt(runFd, out.data(), out.size(), off_t(runBytes))) throw Failure(IDX_IO_ERROR);
      runBytes += out.size();
      out.clear();
    };
    for (uint32_t i : order) {
      const BufferedItem& b = buf[i];
      out.push_back(uint8_t(b.len));
      uint8_t e[4];
      St32(e, uint32_t(b.entry));
      out.insert(out.end(), e, e + 4);
      out.insert(out.end(), bufKeys.begin() + b.off, bufKeys.begin() + b.off + b.len);
      if (out.size() >= (1u << 20) - 300) flush();
    }
    flush();
    runs.push_back({start, runBytes - start});
    buf.clear();
    bufKeys.clear();
  }

  // Reads one run back item by item through a small window.
  struct RunReader {
    int fd;
    uint64_t pos, end;
    std::vector<uint8_t> win;
    size_t at = 0;
    ItemRef cur{};

    bool Next() {
      if (win.size() - at < 5 + kMaxKeyLength && pos < end) {
        win.erase(win.begin(), win.begin() + ptrdiff_t(at));
        at = 0;
        const size_t keep = win.size();
        const size_t want = size_t(std::min<uint64_t>(64u << 10, end - pos));
        win.resize(keep + want);
        if (plat::io::ReadAt(fd, win.data() + keep, want, off_t(pos)) != ssize_t(want)) throw Failure(IDX_IO_ERROR);
        pos += want;
      }
      if (at >= win.size()) return false;
      if (win.size() - at < 5 || win.size() - at < 5u + win[at]) throw Failure(IDX_IO_ERROR);
      cur = {win.data() + at + 5, win[at], int32_t(Ld32(win.data() + at + 1))};
      at += 5u + win[at];
      return true;
    }
  };

  // Builds the tree from the buffered items in one pass: sorted items fill
  // leaves and branches left to right.
  void FlushBuffer() {
    if (buf.empty() && runs.empty()) return;
    struct Child {
      uint32_t page;
      std::vector<uint8_t> first;  // encoded leaf form of its first item
    };
    std::vector<Child> level;
    uint8_t enc[kMaxKeyLength + 9];
    uint32_t cur = 0;
    // Full leaves go to the file at once, contiguous ones in one write.
    std::vector<uint32_t> done;
    auto writeDone = [&] {
      if (done.empty()) return;
      std::vector<uint8_t> run(done.size() * kPageSize);
      for (size_t k = 0; k < done.size(); ++k) {
        uint8_t* p = Data(done[k]);
        SealNode(p);
        std::memcpy(run.data() + k * kPageSize, p, kPageSize);
      }
      if (!WriteFully(fd, run.data(), run.size(), off_t(done[0]) * kPageSize)) throw Failure(IDX_IO_ERROR);
      for (uint32_t no : done) {
        written.insert(no);
        cache.erase(no);
      }
      done.clear();
    };
    uint64_t count = 0;
    auto add = [&](const ItemRef& it) {
      uint32_t size = EncodeItem(enc, it, false, 0);
      if (cur == 0 || kPageSize - Node{Data(cur)}.FreeGap() + size + 2 > kBulkFill) {
        if (cur != 0) {
          if (!done.empty() && (done.back() + 1 != cur || done.size() >= 256)) writeDone();
          done.push_back(cur);
        }
        cur = Alloc();
        InitNode(Data(cur), kLeaf, 0, 0);
        level.push_back({cur, std::vector<uint8_t>(enc, enc + size)});
      }
      AppendRaw(Data(cur), enc, size);
      ++count;
    };
    if (runs.empty()) {
      for (uint32_t i : SortedBuffer()) {
        const BufferedItem& b = buf[i];
        add({bufKeys.data() + b.off, b.len, b.entry});
      }
    } else {
      SpillRun();
      std::vector<RunReader> readers;
      readers.reserve(runs.size());
      for (auto [off, len] : runs) readers.push_back({runFd, off, off + len, {}, 0, {}});
      auto later = [&](size_t a, size_t b) { return CompareItems(readers[a].cur, readers[b].cur) > 0; };
      std::vector<size_t> heap;
      for (size_t r = 0; r < readers.size(); ++r)
        if (readers[r].Next()) heap.push_back(r);
      std::make_heap(heap.begin(), heap.end(), later);
      while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const size_t r = heap.back();
        add(readers[r].cur);
        if (readers[r].Next()) std::push_heap(heap.begin(), heap.end(), later);
        else heap.pop_back();
      }
      DropRuns();
    }
    writeDone();
    uint32_t height = 1;
    while (level.size() > 1) {
      std::vector<Child> up;
      uint32_t page = 0;
      for (auto& c : level) {
        if (page != 0) {
          uint32_t size = uint32_t(c.first.size()) + 4;
          if (kPageSize - Node{Data(page)}.FreeGap() + size + 2 <= kBulkFill) {
            std::vector<uint8_t> s = c.first;
            s.resize(s.size() + 4);
            St32(s.data() + c.first.size(), c.page);
            AppendRaw(Data(page), s.data(), size);
            continue;
          }
        }
        page = Alloc();
        InitNode(Data(page), kBranch, uint8_t(height), c.page);
        up.push_back({page, std::move(c.first)});
      }
      level = std::move(up);
      ++height;
    }
    work.root = level[0].page;
    work.height = height;
    work.count = count;
    buf.clear();
    bufKeys.clear();
    ++gen;
  }
};

// ---------------------------------------------------------------- handles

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

Handle* Lookup(int16_t h) {
  if (h < 1 || h > kMaxIndexHandles || !g_handles[h].state) return nullptr;
  return &g_handles[h];
}

ItemRef RefOf(std::string_view key, int32_t entry) {
  return ItemRef{reinterpret_cast<const uint8_t*>(key.data()), uint32_t(key.size()), entry};
}

// Puts the cursor on the item at pos.
void SetCursor(FileState& s, Cursor& c, const Pos& pos) {
  ItemRef it = s.At(pos);
  c.on = true;
  c.key.assign(reinterpret_cast<const char*>(it.key), it.len);
  c.entry = it.entry;
  c.ordinal = 0;
  Pos back = pos;
  while (s.Prev(back) && CompareItems(s.At(back), it) == 0) ++c.ordinal;
  c.pos = pos;
  c.gen = s.gen;
}

// Moves a cursor whose position is current (its gen is the state's) to the
// next item, in place; false past the last (the cursor stays). The item
// left tells the ordinal: one more when the new item is the same, else 0.
// A walk in key order thus costs no search and no look back.
bool StepNext(FileState& s, Cursor& c) {
  PathElem& at = c.pos.path.back();
  const Node leaf = s.Get(at.page, 0);
  ItemRef it;
  if (at.idx + 1 < leaf.Count()) {
    it = leaf.Item(++at.idx);  // most steps stay in their leaf
  } else {
    const uint32_t left = at.page;
    if (!s.Next(c.pos)) return false;
    it = s.At(c.pos);
    if (c.pos.path.back().page != left) s.DropWalked(left);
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
  if (c.gen == s.gen) { pos = c.pos; return true; }
  ItemRef v = RefOf(c.key, c.entry);
  pos = s.Seek([&](const ItemRef& x) { return CompareItems(x, v) < 0; });
  for (uint32_t k = 0; !pos.end && CompareItems(s.At(pos), v) == 0; ++k) {
    if (k == c.ordinal) {
      c.pos = pos;
      c.gen = s.gen;
      return true;
    }
    if (!s.Next(pos)) { pos.end = true; break; }
  }
  return false;
}

int16_t OpenFailure(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: return IDX_FILE_MISSING;
    case EISDIR: return IDX_CORRUPT;
    default: return IDX_IO_ERROR;
  }
}

// Reads the two meta pages and the root; false when the file is no index.
bool LoadCommitted(FileState& s) {
  struct stat st{};
  if (::fstat(s.fd, &st) != 0 || st.st_size < off_t(2 * kPageSize)) return false;
  Page m0, m1;
  if (!ReadFully(s.fd, m0.d, kPageSize, 0) || !ReadFully(s.fd, m1.d, kPageSize, kPageSize)) return false;
  Meta a, b;
  bool va = DecodeMeta(m0.d, a), vb = DecodeMeta(m1.d, b);
  if (!va && !vb) return false;
  int slot = (va && (!vb || a.txn >= b.txn)) ? 0 : 1;
  // A newest meta page whose commit did not reach the disk whole names the
  // index no more: the other one does, if it is whole itself.
  auto whole = [&](int k) { return ListedPagesWritten(s.fd, k == 0 ? m0.d : m1.d, k == 0 ? a.pageCount : b.pageCount); };
  if (!whole(slot)) {
    if (!(va && vb) || !whole(1 - slot)) return false;
    slot = 1 - slot;
  }
  Meta m = slot == 0 ? a : b;
  // A file shorter than its index says is a truncated one.
  if (st.st_size < off_t(m.pageCount) * kPageSize) return false;
  s.committed = m;
  s.committedSlot = slot;
  s.work = m;
  s.cache.clear();
  try {
    if (m.root) s.Get(m.root, m.height - 1);
  } catch (const Failure&) {
    return false;
  }
  return true;
}

// Writes a fresh empty index into fd (both meta pages valid).
bool WriteEmpty(int fd) {
  Page p;
  Meta m;
  m.txn = 1;
  EncodeMeta(p.d, m);
  if (!WriteFully(fd, p.d, kPageSize, 0)) return false;
  m.txn = 0;
  EncodeMeta(p.d, m);
  if (!WriteFully(fd, p.d, kPageSize, kPageSize)) return false;
  return g_io->Sync(fd) == 0;
}

void SyncDirOf(const std::string& path) {
  std::string dir = path;
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) { ::fsync(d); ::close(d); }
}

// Creates a missing index file. The file appears under its name only once
// it holds a complete empty index.
int16_t CreateFile(const std::string& path, int& fdOut) {
  std::string dir = path;
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) {
    if (!WriteEmpty(fd)) { ::close(fd); return IDX_IO_ERROR; }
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
  if (!WriteEmpty(fd)) { ::close(fd); ::unlink(path.c_str()); return IDX_IO_ERROR; }
  SyncDirOf(path);
  fdOut = fd;
  return IDX_OK;
}

std::shared_ptr<FileState> FindState(dev_t dev, ino_t ino) {
  for (auto it = g_states.begin(); it != g_states.end();) {
    auto s = it->lock();
    if (!s) { it = g_states.erase(it); continue; }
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
    int16_t rc = CreateFile(path, fd);
    if (rc == IDX_FILE_MISSING) {  // someone created it meanwhile
      fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) return OpenFailure(errno);
    } else if (rc != IDX_OK) {
      return rc;
    }
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) { ::close(fd); return IDX_IO_ERROR; }
  if (!S_ISREG(st.st_mode)) { ::close(fd); return IDX_CORRUPT; }

  std::shared_ptr<FileState> s = FindState(st.st_dev, st.st_ino);
  if (s) {
    ::close(fd);
  } else {
    s = std::make_shared<FileState>();
    s->path = path;
    s->dev = st.st_dev;
    s->ino = st.st_ino;
    s->fd = fd;
    s->writable = writable;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return IDX_BUSY;
    if (!LoadCommitted(*s)) {
      if (mode != kCreateEmpty) return IDX_CORRUPT;
      // Rebuilding over a damaged file: nothing in it can be kept.
      if (!writable) return IDX_READ_ONLY;
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return IDX_BUSY;
      if (g_io->Truncate(fd, 0) != 0 || !WriteEmpty(fd) || !LoadCommitted(*s)) return IDX_IO_ERROR;
      ::flock(fd, LOCK_SH | LOCK_NB);
    }
    g_states.push_back(s);
  }
  if (mode == kCreateEmpty && (s->work.root != 0 || !s->buf.empty())) {
    try {
      s->BeginWrite();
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
  if (s.broken) return IDX_IO_ERROR;
  s.TrimCache();
  try {
    return f(s, h->cur);
  } catch (const Failure& e) {
    if (s.inTxn) s.discarded = true;
    s.Rollback();
    return e.code;
  } catch (const std::bad_alloc&) {
    if (s.inTxn) s.discarded = true;
    s.Rollback();
    return IDX_IO_ERROR;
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
  int16_t rc = s->broken ? int16_t(IDX_IO_ERROR) : s->Commit();
  if (--s->refs == 0) {
    if (s->inTxn) s->Rollback();
    g_states.erase(std::remove_if(g_states.begin(), g_states.end(),
                                  [&](const std::weak_ptr<FileState>& w) { return w.lock() == s; }),
                   g_states.end());
  }
  return rc;
}

int16_t AddKey(int16_t handle, std::string_view key, int32_t entry, int32_t /*fourth*/) {
  key = TrimBlanks(key);
  if (key.size() > size_t(kMaxKeyLength)) return IDX_BAD_ARGUMENT;
  return Run(handle, [&](FileState& s, Cursor&) -> int16_t {
    s.BeginWrite();
    ItemRef it = RefOf(key, entry);
    if (s.work.root == 0) s.Buffer(it); else s.Insert(it);
    return IDX_OK;
  });
}

int16_t DeleteKey(int16_t handle, std::string_view key, int32_t entry) {
  key = TrimBlanks(key);
  if (key.size() > size_t(kMaxKeyLength)) return IDX_NOT_FOUND;
  return Run(handle, [&](FileState& s, Cursor&) -> int16_t {
    s.FlushBuffer();
    if (s.work.root == 0) return IDX_NOT_FOUND;
    s.BeginWrite();
    return s.Delete(RefOf(key, entry)) ? IDX_OK : IDX_NOT_FOUND;
  });
}

int16_t GetKey(int16_t handle, std::string_view text, int32_t& entry) {
  text = TrimBlanks(text);
  return Run(handle, [&](FileState& s, Cursor& c) -> int16_t {
    s.FlushBuffer();
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    Pos pos = s.Seek([&](const ItemRef& x) { return CompareFolded(x.key, x.len, t, text.size()) < 0; });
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
    if (!s.First(pos)) return IDX_NOT_FOUND;
    SetCursor(s, c, pos);
    entry = c.entry;
    return IDX_OK;
  });
}

int16_t GetNext(int16_t handle, int32_t& entry) {
  return Run(handle, [&](FileState& s, Cursor& c) -> int16_t {
    s.FlushBuffer();
    Pos pos;
    if (c.on && c.gen == s.gen) {
      if (!StepNext(s, c)) return IDX_NOT_FOUND;
      entry = c.entry;
      return IDX_OK;
    }
    if (!c.on) {
      if (!s.First(pos)) return IDX_NOT_FOUND;
    } else if (Resolve(s, c, pos)) {
      if (!s.Next(pos)) return IDX_NOT_FOUND;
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
    if (!s.Prev(pos)) return IDX_NOT_FOUND;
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
    Pos pos = s.Seek([&](const ItemRef& x) { return CompareFolded(x.key, x.len, t, key.size()) < 0; });
    if (pos.end) return IDX_NOT_FOUND;
    do {
      if (s.At(pos).entry == entry) {
        SetCursor(s, c, pos);
        return IDX_OK;
      }
    } while (s.Next(pos));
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
    n = int64_t(s.work.count + s.buf.size());
    return IDX_OK;
  });
  return rc == IDX_OK ? n : int64_t(rc);
}

int CompareKeys(std::string_view a, std::string_view b) {
  InitTables();
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  return CompareItems(RefOf(a, 0), RefOf(b, 0));
}

namespace indextest {

void SetIndexIo(IndexIo* io) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_io = io ? io : &g_systemIo;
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

void SetCachePageLimit(size_t pages) { g_cachePages = pages; }

void SetBulkBufferLimit(size_t bytes) { g_bulkBuffer = bytes ? bytes : kDefaultBulkBuffer; }

size_t CachedPageCount(int16_t handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Handle* h = Lookup(handle);
  return h ? h->state->cache.size() : 0;
}

int OpenHandleCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  int n = 0;
  for (int h = 1; h <= kMaxIndexHandles; ++h) n += g_handles[h].state ? 1 : 0;
  return n;
}

}  // namespace indextest

}  // namespace qivlib
