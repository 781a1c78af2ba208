// Key index engine: the page store of an open index and its commit.
#include "KeyIndexPages.h"

#include "platform/FileIo.h"
#include "platform/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qivlib {

namespace indextest {
ssize_t IndexIo::Pread(int fd, void* buf, size_t n, off_t off) { return plat::io::ReadAt(fd, buf, n, off); }
ssize_t IndexIo::Pwrite(int fd, const void* buf, size_t n, off_t off) {
  return plat::io::WriteAt(fd, buf, n, off) ? ssize_t(n) : -1;
}
int IndexIo::Sync(int fd) { return plat::io::Sync(fd) ? 0 : -1; }
int IndexIo::Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }
}  // namespace indextest

namespace keyindex {

indextest::IndexIo& SystemIo() {
  static indextest::IndexIo calls;  // no state of its own
  return calls;
}

uint8_t g_fold[256];

namespace {

uint32_t g_crcTable[8][256];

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


}  // namespace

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
uint32_t Crc32c(const uint8_t* p, size_t n) {
#if defined(__x86_64__)
  if (g_crcHardware) return Crc32cHardware(p, n);
#endif
  uint32_t c = 0xFFFFFFFFu;
  while (n >= 8) {
    uint32_t lo = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) ^ c;
    c = g_crcTable[7][lo & 0xFF] ^ g_crcTable[6][(lo >> 8) & 0xFF] ^ g_crcTable[5][(lo >> 16) & 0xFF] ^
        g_crcTable[4][lo >> 24] ^ g_crcTable[3][p[4]] ^ g_crcTable[2][p[5]] ^ g_crcTable[1][p[6]] ^ g_crcTable[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) c = (c >> 8) ^ g_crcTable[0][(c ^ *p++) & 0xFF];
  return c ^ 0xFFFFFFFFu;
}

namespace {

constexpr char kMagic[8] = {'Q', 'I', 'V', 'W', 'D', 'X', 0x1A, 0x01};
constexpr uint32_t kFormatVersion = 1;
// A meta page that records the index's owner.
constexpr uint32_t kOwnerVersion = 2;

// Rewrites a node's heap without holes.
void Compact(uint8_t* p) {
  Page tmp;
  std::memcpy(tmp.d, p, kPageSize);
  Node src{tmp.d};
  int count = src.Count();
  InitNode(p, src.Kind(), src.Level(), src.LeftChild());
  for (int i = 0; i < count; ++i) AppendRaw(p, tmp.d + src.Slot(i), src.ItemSize(i));
}

}  // namespace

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

namespace {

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

// The pages a commit wrote, each with the checksum it wrote into it.
using WrittenList = std::vector<std::pair<uint32_t, uint32_t>>;

void EncodeMeta(uint8_t* p, const Meta& m, const WrittenList& listed = {}) {
  std::memset(p, 0, kPageSize);
  std::memcpy(p, kMagic, 8);
  St32(p + 8, m.owner.empty() ? kFormatVersion : kOwnerVersion);
  if (!m.owner.empty()) {
    const size_t n = std::min<size_t>(m.owner.size(), kMaxOwner);
    p[kOwnerAt] = uint8_t(n);
    std::memcpy(p + kOwnerAt + 1, m.owner.data(), n);
  }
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
bool ListedPagesWritten(indextest::IndexIo& io, int fd, const uint8_t* meta, uint32_t pageCount) {
  const uint32_t n = Ld32(meta + kListedAt);
  if (n > (Ld32(meta + 8) == kOwnerVersion ? kMaxListed : kMaxListedV1)) return false;
  uint8_t pg[kPageSize];
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t no = Ld32(meta + kListedAt + 4 + 8 * i), crc = Ld32(meta + kListedAt + 8 + 8 * i);
    if (no < 2 || no >= pageCount || !ReadFully(io, fd, pg, kPageSize, off_t(no) * kPageSize)) return false;
    if (Ld32(pg) != crc || Crc32c(pg + 4, kPageSize - 4) != crc) return false;
  }
  return true;
}

bool DecodeMeta(const uint8_t* p, Meta& m) {
  if (std::memcmp(p, kMagic, 8) != 0) return false;
  if (Ld32(p + kPageSize - 4) != Crc32c(p, kPageSize - 4)) return false;
  const uint32_t version = Ld32(p + 8);
  if ((version != kFormatVersion && version != kOwnerVersion) || Ld32(p + 12) != kPageSize) return false;
  m.owner.clear();
  if (version == kOwnerVersion) {
    if (p[kOwnerAt] > kMaxOwner || Ld32(p + kListedAt) > kMaxListed) return false;
    m.owner.assign(reinterpret_cast<const char*>(p + kOwnerAt + 1), p[kOwnerAt]);
  }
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
  m.freeKept = Ld32(p + 44) == 1 &&
               (m.freeHead == 0 ? m.freeCount == 0 : m.freeHead >= 2 && m.freeHead < m.pageCount) &&
               m.freeCount < m.pageCount;
  if (!m.freeKept) m.freeHead = m.freeCount = 0;
  return true;
}

}  // namespace

bool WriteEmpty(indextest::IndexIo& io, int fd) {
  Page p;
  Meta m;
  m.txn = 1;
  EncodeMeta(p.d, m);
  if (!WriteFully(io, fd, p.d, kPageSize, 0)) return false;
  m.txn = 0;
  EncodeMeta(p.d, m);
  if (!WriteFully(io, fd, p.d, kPageSize, kPageSize)) return false;
  return io.Sync(fd) == 0;
}

// ---------------------------------------------------------------- store

PageStore::~PageStore() {
  if (fd >= 0) ::close(fd);
}

Node PageStore::Load(uint32_t no, uint32_t level) {
  if (no < 2 || no >= work.pageCount) throw Failure(IDX_CORRUPT);
  auto pg = spare ? std::move(spare) : std::make_unique<Page>();
  if (!ReadFully(Io(), fd, pg->d, kPageSize, off_t(no) * kPageSize)) throw Failure(IDX_CORRUPT);
  if (!ValidNode(pg->d, level, work.pageCount)) throw Failure(IDX_CORRUPT);
  Node n{pg->d};
  cache.emplace(no, std::move(pg));
  return n;
}

// Drops a clean page a walk has left behind; its buffer takes the next
// page read. A walk thus holds its path and one leaf, and reads each leaf
// into memory it already has. Only where no Node points into the page.
void PageStore::DropWalked(uint32_t no) {
  if (owned.count(no)) return;
  auto it = cache.find(no);
  if (it == cache.end()) return;
  spare = std::move(it->second);
  cache.erase(it);
}

uint32_t PageStore::Alloc() {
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

void PageStore::Free(uint32_t no) {
  if (owned.erase(no)) {
    freePages.push_back(no);
  } else {
    pendingFree.push_back(no);
  }
}

// A page this transaction may change: the page itself when it already
// belongs to the transaction, otherwise a copy on a new page.
uint32_t PageStore::Writable(uint32_t no, uint32_t level) {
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

uint8_t* PageStore::ReadBack(uint32_t no) {
  if (!written.count(no)) throw Failure(IDX_CORRUPT);
  auto pg = std::make_unique<Page>();
  if (!ReadFully(Io(), fd, pg->d, kPageSize, off_t(no) * kPageSize)) throw Failure(IDX_IO_ERROR);
  written.erase(no);
  return cache.emplace(no, std::move(pg)).first->second->d;
}

// Drops the clean pages once the cache has outgrown its bound, so a walk
// over a large index holds only a few pages. Called between operations
// only, when no Node points into a page; pages this transaction changed
// stay.
void PageStore::TrimCache() {
  if (cache.size() <= options.cachePages + owned.size()) return;
  for (auto it = cache.begin(); it != cache.end();) {
    if (owned.count(it->first)) ++it;
    else it = cache.erase(it);
  }
}

void PageStore::BeginWrite() {
  if (broken) throw Failure(IDX_IO_ERROR);
  if (!writable) throw Failure(IDX_READ_ONLY);
  if (inTxn) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::flock(fd, LOCK_SH | LOCK_NB);
    throw Failure(IDX_BUSY);
  }
  inTxn = true;
  // Pages past the committed index were left by a commit that failed
  // after writing them (no meta page counts them): they go now.
  CutTail();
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
void PageStore::LoadFreeList() {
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
    if (!ReadFully(Io(), fd, pg.d, kPageSize, off_t(no) * kPageSize)) throw Failure(IDX_CORRUPT);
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
bool PageStore::WriteFreeList(Meta& m, std::vector<uint32_t>& newList, std::vector<uint32_t>& replaced,
                              WrittenList& sums) {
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
    if (!WriteFully(Io(), fd, pg.d, kPageSize, off_t(fresh[k]) * kPageSize)) return false;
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
void PageStore::ComputeFree() {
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

void PageStore::Rollback() {
  for (uint32_t no : owned) cache.erase(no);
  owned.clear();
  written.clear();
  pendingFree.clear();
  freePages.clear();
  listPages.clear();
  freeKnown = false;
  work = committed;
  if (inTxn) ::flock(fd, LOCK_SH | LOCK_NB);
  inTxn = false;
  ++gen;
}

void PageStore::CutTail() {
  struct stat st {};
  const off_t committedLength = off_t(committed.pageCount) * kPageSize;
  if (inTxn && ::fstat(fd, &st) == 0 && st.st_size > committedLength) Io().Truncate(fd, committedLength);
}

void PageStore::RollbackAndCut() {
  CutTail();
  Rollback();
}

int16_t PageStore::Commit() {
  if (!inTxn) return IDX_OK;
  bool changed =
      !owned.empty() || work.root != committed.root || work.count != committed.count || work.owner != committed.owner;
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
    ok = WriteFully(Io(), fd, run.data(), run.size(), off_t(pages[i]) * kPageSize);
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
  struct stat st {};
  if (ok && ::fstat(fd, &st) == 0 && st.st_size < off_t(work.pageCount) * kPageSize)
    ok = Io().Truncate(fd, off_t(work.pageCount) * kPageSize) == 0;
  if (ok && !once) ok = Io().Sync(fd) == 0;
  if (!ok) {
    // The committed index is untouched: forget the changes, and the pages
    // they added (a full disk leaves no half-written tail behind).
    const int reason = errno;
    RollbackAndCut();
    errno = reason;
    return IDX_IO_ERROR;
  }
  m.txn = committed.txn + 1;
  const int slot = 1 - committedSlot;
  Page mp;
  EncodeMeta(mp.d, m, listed);
  if (!WriteFully(Io(), fd, mp.d, kPageSize, off_t(slot) * kPageSize) || Io().Sync(fd) != 0) {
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


bool PageStore::LoadCommitted() {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < off_t(2 * kPageSize)) return false;
  Page m0, m1;
  if (!ReadFully(Io(), fd, m0.d, kPageSize, 0) || !ReadFully(Io(), fd, m1.d, kPageSize, kPageSize)) return false;
  Meta a, b;
  bool va = DecodeMeta(m0.d, a), vb = DecodeMeta(m1.d, b);
  if (!va && !vb) return false;
  int slot = (va && (!vb || a.txn >= b.txn)) ? 0 : 1;
  // A newest meta page whose commit did not reach the disk whole names the
  // index no more: the other one does, if it is whole itself.
  auto whole = [&](int k) {
    return ListedPagesWritten(Io(), fd, k == 0 ? m0.d : m1.d, k == 0 ? a.pageCount : b.pageCount);
  };
  if (!whole(slot)) {
    if (!(va && vb) || !whole(1 - slot)) return false;
    slot = 1 - slot;
  }
  Meta m = slot == 0 ? a : b;
  // A file shorter than its index says is a truncated one.
  if (st.st_size < off_t(m.pageCount) * kPageSize) return false;
  committed = m;
  committedSlot = slot;
  work = m;
  cache.clear();
  try {
    if (m.root) Get(m.root, m.height - 1);
  } catch (const Failure&) {
    return false;
  }
  return true;
}

}  // namespace keyindex

}  // namespace qivlib
