// Key index engine: the bulk build. Items added to an empty index are
// collected and built into a tree in one pass when first needed.
#include "KeyIndexBulk.h"

#include "platform/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

namespace qivlib::keyindex {

namespace {

// Bulk-built pages are filled to this many bytes, leaving room for inserts.
constexpr uint32_t kBulkFill = kPageSize * 9 / 10;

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

}  // namespace

BulkBuild::~BulkBuild() { DropRuns(); }

void BulkBuild::Discard() {
  buf.clear();
  bufKeys.clear();
  DropRuns();
}

void BulkBuild::Buffer(const ItemRef& it) {
  buf.push_back({uint32_t(bufKeys.size()), it.len, it.entry});
  bufKeys.insert(bufKeys.end(), it.key, it.key + it.len);
  ++s.gen;
  if (bufKeys.size() + buf.size() * sizeof(BufferedItem) >= s.options.bulkBuffer) SpillRun();
}

// The buffered items in key order (as CompareItems orders them): the
// sort compares the first sixteen folded bytes as two numbers and looks
// further only on a tie.
std::vector<uint32_t> BulkBuild::SortedBuffer() const {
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
void BulkBuild::OpenRunFile() {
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

void BulkBuild::DropRuns() {
  if (runFd >= 0) ::close(runFd);
  runFd = -1;
  runs.clear();
  runBytes = 0;
  runItems = 0;
}

// Writes the buffer, sorted, as one run: per item its key length (1),
// entry (4) and key.
void BulkBuild::SpillRun() {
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
  runItems += buf.size();
  buf.clear();
  bufKeys.clear();
}

// Builds the tree from the buffered items in one pass: sorted items fill
// leaves and branches left to right.
void BulkBuild::Flush() {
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
      uint8_t* p = s.Data(done[k]);
      SealNode(p);
      std::memcpy(run.data() + k * kPageSize, p, kPageSize);
    }
    if (!WriteFully(s.Io(), s.fd, run.data(), run.size(), off_t(done[0]) * kPageSize)) throw Failure(IDX_IO_ERROR);
    for (uint32_t no : done) {
      s.written.insert(no);
      s.cache.erase(no);
    }
    done.clear();
  };
  uint64_t count = 0;
  auto add = [&](const ItemRef& it) {
    uint32_t size = EncodeItem(enc, it, false, 0);
    if (cur == 0 || kPageSize - Node{s.Data(cur)}.FreeGap() + size + 2 > kBulkFill) {
      if (cur != 0) {
        if (!done.empty() && (done.back() + 1 != cur || done.size() >= 256)) writeDone();
        done.push_back(cur);
      }
      cur = s.Alloc();
      InitNode(s.Data(cur), kLeaf, 0, 0);
      level.push_back({cur, std::vector<uint8_t>(enc, enc + size)});
    }
    AppendRaw(s.Data(cur), enc, size);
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
        if (kPageSize - Node{s.Data(page)}.FreeGap() + size + 2 <= kBulkFill) {
          std::vector<uint8_t> item = c.first;
          item.resize(item.size() + 4);
          St32(item.data() + c.first.size(), c.page);
          AppendRaw(s.Data(page), item.data(), size);
          continue;
        }
      }
      page = s.Alloc();
      InitNode(s.Data(page), kBranch, uint8_t(height), c.page);
      up.push_back({page, std::move(c.first)});
    }
    level = std::move(up);
    ++height;
  }
  s.work.root = level[0].page;
  s.work.height = height;
  s.work.count = count;
  buf.clear();
  bufKeys.clear();
  ++s.gen;
}
}  // namespace qivlib::keyindex
