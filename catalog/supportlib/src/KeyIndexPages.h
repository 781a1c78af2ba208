#pragma once
// Key index engine, private: the page format (node pages, meta pages, free
// list pages), the page store of one open index file (its page cache, its
// free pages, its transaction) and the commit. The tree (KeyIndexTree.h)
// and the bulk build (KeyIndexBulk.h) work through the store.
#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qivlib::keyindex {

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

// The system's file calls.
indextest::IndexIo& SystemIo();

// What an open index is set to: the file calls it makes and the bounds on
// its memory. The program keeps these; tests choose others
// (KeyIndexTesting.h).
struct IndexOptions {
  indextest::IndexIo* io = &SystemIo();
  size_t cachePages = 1024;      // clean pages kept between operations (4 MiB)
  size_t bulkBuffer = 4u << 20;  // bytes a bulk build holds before it spills a sorted run
};

// Reads exactly n bytes; false on error or short read.
inline bool ReadFully(indextest::IndexIo& io, int fd, void* buf, size_t n, off_t off) {
  return io.Pread(fd, buf, n, off) == ssize_t(n);
}
inline bool WriteFully(indextest::IndexIo& io, int fd, const void* buf, size_t n, off_t off) {
  return io.Pwrite(fd, buf, n, off) == ssize_t(n);
}

// ---------------------------------------------------------------- helpers

// The checksum and case-folding tables; safe to call more than once.
void InitTables();
// CRC-32C.
uint32_t Crc32c(const uint8_t* p, size_t n);
// The suite's 1252 upper-casing table (after InitTables).
extern uint8_t g_fold[256];

inline uint16_t Ld16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Ld32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Ld64(const uint8_t* p) { return uint64_t(Ld32(p)) | uint64_t(Ld32(p + 4)) << 32; }
inline void St16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void St32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void St64(uint8_t* p, uint64_t v) {
  St32(p, uint32_t(v));
  St32(p + 4, uint32_t(v >> 32));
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
  // An empty key may have no bytes at all (a null pointer), which memcmp
  // must not be given even for a length of 0.
  const size_t n = std::min(na, nb);
  int c = n == 0 ? 0 : std::memcmp(a, b, n);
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

// What an operation throws to end with a result code.
class Failure {
public:
  explicit Failure(int16_t c) : code(c) {}
  int16_t code;
};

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
    if (i == 0) {
      St32(p + 12, c);
      return;
    }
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

inline void InitNode(uint8_t* p, uint8_t kind, uint8_t level, uint32_t leftChild) {
  std::memset(p, 0, kPageSize);
  p[4] = kind;
  p[5] = level;
  St16(p + 6, 0);
  St16(p + 8, uint16_t(kPageSize));
  St32(p + 12, leftChild);
}

// Appends an item (already encoded) at the end of the slot array; the
// caller has checked the room.
inline void AppendRaw(uint8_t* p, const uint8_t* item, uint32_t size) {
  Node n{p};
  uint16_t heap = uint16_t(n.Heap() - size);
  std::memcpy(p + heap, item, size);
  uint16_t c = n.Count();
  St16(p + kNodeHeader + 2 * c, heap);
  St16(p + 6, uint16_t(c + 1));
  St16(p + 8, heap);
}

// Encodes a leaf or branch item.
inline uint32_t EncodeItem(uint8_t* out, const ItemRef& it, bool branch, uint32_t child) {
  out[0] = uint8_t(it.len);
  if (it.len > 0) std::memcpy(out + 1, it.key, it.len);  // an empty key may have no bytes at all
  St32(out + 1 + it.len, uint32_t(it.entry));
  if (branch) {
    St32(out + 5 + it.len, child);
    return it.len + 9;
  }
  return it.len + 5;
}

// Inserts an encoded item at position pos when it fits; false otherwise.
bool InsertRaw(uint8_t* p, int pos, const uint8_t* item, uint32_t size);
void RemoveSlot(uint8_t* p, int pos);
// Zeroes the unused gap and writes the checksum.
void SealNode(uint8_t* p);

// ---------------------------------------------------------------- meta
//
// Pages 0 and 1: 0 magic (8), 8 version, 12 page size, 16 txn (8), 24 root,
// 28 height, 32 item count (8), 40 page count, 44 free list kept (1, or 0
// when the free pages must be found by walking the tree), 48 first free-list
// page, 52 number of free pages listed, 56 number of pages the commit wrote
// and lists (0: the commit synced its pages before this page), 60 that many
// (page, the page's checksum) pairs, then zero, 4092 crc32c of bytes
// 0..4091. Version 2 adds the owner: 4060 its length (at most 31), 4061 its
// bytes, so it lists at most 500 pages; version 1 pages (no owner) list up
// to 504. The valid one with the higher txn whose listed pages all hold
// what it lists is the index.

struct Meta {
  uint64_t txn = 0;
  uint32_t root = 0, height = 0, pageCount = 2;
  uint64_t count = 0;
  bool freeKept = true;
  uint32_t freeHead = 0, freeCount = 0;
  std::string owner;  // the name the index belongs to; "" when none is recorded
};

constexpr uint32_t kListedAt = 56;
constexpr uint32_t kOwnerAt = kPageSize - 4 - 32;
constexpr uint32_t kMaxOwner = 31;
// What a commit lists at most (room for the owner); version 1 pages read
// with up to kMaxListedV1.
constexpr uint32_t kMaxListed = (kOwnerAt - kListedAt - 4) / 8;
constexpr uint32_t kMaxListedV1 = (kPageSize - 4 - kListedAt - 4) / 8;

// Writes a fresh empty index into fd (both meta pages valid).
bool WriteEmpty(indextest::IndexIo& io, int fd);

// ---------------------------------------------------------------- store

// The pages of one open index file: the committed index, the transaction
// building the next one (copy on write: a committed page is never changed
// in place), the page cache and the free pages.
struct PageStore {
  int fd = -1;
  bool writable = false;

  Meta committed;
  int committedSlot = 0;
  Meta work;

  bool inTxn = false;
  bool broken = false;  // a commit failed halfway: only reopening helps
  std::unordered_map<uint32_t, std::unique_ptr<Page>> cache;
  std::unique_ptr<Page> spare;         // a dropped page's buffer, for the next read
  std::unordered_set<uint32_t> owned;  // written by this transaction
  // The free pages are a stack: the back is handed out first. The committed
  // list keeps it on pages of kFreePerPage numbers each, listPages[k] holding
  // numbers k * kFreePerPage on; all but the last page are full. A commit
  // writes anew only the pages above the lowest point the stack reached.
  std::vector<uint32_t> freePages;    // usable now
  std::vector<uint32_t> pendingFree;  // free once this transaction commits
  std::vector<uint32_t> listPages;    // the committed free list's own pages, bottom first
  size_t listFull = 0;                // listPages[0 .. listFull) are full pages, as committed
  size_t freeLow = 0;                 // freePages never held fewer numbers since the commit
  bool freeKnown = false;
  // Changes with every change of the tree: positions taken before are stale.
  uint64_t gen = 1;
  std::unordered_set<uint32_t> written;  // pages of this transaction already on disk

  IndexOptions options;
  indextest::IndexIo& Io() const { return *options.io; }

  PageStore() = default;
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;
  ~PageStore();

  // Node page no, which the tree says is at level; read and checked when
  // not in memory.
  Node Get(uint32_t no, uint32_t level) {
    auto it = cache.find(no);
    if (it == cache.end()) return Load(no, level);
    Node n{it->second->d};
    if (n.Level() != level || n.Kind() != (level == 0 ? kLeaf : kBranch)) throw Failure(IDX_CORRUPT);
    return n;
  }

  // Drops a clean page a walk has left behind; its buffer takes the next
  // page read. A walk thus holds its path and one leaf, and reads each leaf
  // into memory it already has. Only where no Node points into the page.
  void DropWalked(uint32_t no);

  // A new page for this transaction (its bytes are to be set).
  uint32_t Alloc();
  void Free(uint32_t no);

  // A page this transaction may change: the page itself when it already
  // belongs to the transaction, otherwise a copy on a new page.
  uint32_t Writable(uint32_t no, uint32_t level);

  // A page of this transaction, to change. One a bulk build wrote early is
  // read back if need be and written again by the commit.
  uint8_t* Data(uint32_t no) {
    auto it = cache.find(no);
    if (it == cache.end()) return ReadBack(no);
    if (!written.empty()) written.erase(no);
    return it->second->d;
  }

  // Drops the clean pages once the cache has outgrown its bound, so a walk
  // over a large index holds only a few pages. Called between operations
  // only, when no Node points into a page; pages this transaction changed
  // stay.
  void TrimCache();

  // Reads the two meta pages and the root; false when the file is no index.
  bool LoadCommitted();

  // Starts the transaction (once): takes the file's write lock and finds
  // the free pages.
  void BeginWrite();
  // Forgets the transaction's changes.
  void Rollback();
  // Forgets them and cuts off the pages they added at the file's end, so
  // the file holds what it held before the transaction (inside a
  // transaction only, while the write lock is held).
  void RollbackAndCut();
  // Cuts the file back to the committed pages (inside a transaction).
  void CutTail();
  // Writes the transaction's pages, its free list and then a meta page.
  // IDX_OK, or IDX_IO_ERROR with the changes forgotten (and broken set when
  // the meta page's fate is unknown).
  int16_t Commit();

private:
  Node Load(uint32_t no, uint32_t level);
  uint8_t* ReadBack(uint32_t no);
  void LoadFreeList();
  void ComputeFree();
  bool WriteFreeList(Meta& m, std::vector<uint32_t>& newList, std::vector<uint32_t>& replaced,
                     std::vector<std::pair<uint32_t, uint32_t>>& sums);
};

}  // namespace qivlib::keyindex
