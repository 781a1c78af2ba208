// The key index engine against a model, with damaged files, failing writes
// and simulated crashes.
#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"

#include "platform/FileIoTesting.h"
#include "platform/Text.h"
#include "testsupport/Files.h"
#include "testsupport/ReadOnly.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace qivlib;

namespace {

// ---- the model: the order written out independently of the engine

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct Item {
  std::string key;  // trimmed
  int32_t entry;
};

int FoldCmp(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = plat::AnsiUpper(uint8_t(a[i])), y = plat::AnsiUpper(uint8_t(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int ItemCmp(const Item& a, const Item& b) {
  if (int c = FoldCmp(a.key, b.key)) return c;
  if (a.key != b.key) {
    // unsigned byte order
    for (size_t i = 0; i < std::min(a.key.size(), b.key.size()); ++i)
      if (a.key[i] != b.key[i]) return uint8_t(a.key[i]) < uint8_t(b.key[i]) ? -1 : 1;
    return a.key.size() < b.key.size() ? -1 : 1;
  }
  return a.entry < b.entry ? -1 : (a.entry > b.entry ? 1 : 0);
}

// Searches by folded key alone (the order is folded-first, so this is a
// consistent probe).
struct FoldProbe {
  std::string s;
};

struct ItemLess {
  using is_transparent = void;
  bool operator()(const Item& a, const Item& b) const { return ItemCmp(a, b) < 0; }
  bool operator()(const Item& a, const FoldProbe& b) const { return FoldCmp(a.key, b.s) < 0; }
  bool operator()(const FoldProbe& a, const Item& b) const { return FoldCmp(a.s, b.key) < 0; }
};
using Model = std::multiset<Item, ItemLess>;

// A cursor with the engine's rule: on the n-th of several identical items;
// when that item is gone, between its neighbours.
struct ModelCursor {
  bool on = false;
  Item v;
  int ordinal = 0;
};

bool Same(const Item& a, const Item& b) { return ItemCmp(a, b) == 0; }

// Returns (iterator, on).
std::pair<Model::iterator, bool> Resolve(Model& m, const ModelCursor& c) {
  auto it = m.lower_bound(c.v);
  for (int k = 0; it != m.end() && Same(*it, c.v); ++k, ++it)
    if (k == c.ordinal) return {it, true};
  return {it, false};
}

void Place(Model& m, ModelCursor& c, Model::iterator it) {
  c.on = true;
  c.v = *it;
  c.ordinal = int(std::distance(m.lower_bound(*it), it));
}

using testsupport::TempDir;

std::vector<std::pair<std::string, int32_t>> Walk(int16_t h, int16_t* rcOut = nullptr) {
  std::vector<std::pair<std::string, int32_t>> out;
  int32_t e = 0;
  int16_t rc = GetFirst(h, e);
  while (rc == IDX_OK) {
    std::string k;
    int32_t e2;
    EXPECT_EQ(GetCurrentKey(h, k, e2), IDX_OK);
    EXPECT_EQ(e, e2);
    out.push_back({k, e});
    rc = GetNext(h, e);
  }
  if (rcOut) *rcOut = rc;
  return out;
}

std::vector<std::pair<std::string, int32_t>> ModelWalk(const Model& m) {
  std::vector<std::pair<std::string, int32_t>> out;
  for (auto& i : m) out.push_back({i.key, i.entry});
  return out;
}

// Keys that exercise the order: case variants, 1252 letters, chr(1) against
// the blank, trailing blanks, long keys.
std::string RandomKey(std::mt19937& rng) {
  static const std::string alpha = std::string("aAbBcC zZ\x01\xe9\xc9\xfc\xdc-09") + char('\x9a') + char('\x8a');
  std::uniform_int_distribution<int> longPick(0, 19);
  size_t len = longPick(rng) == 0 ? std::uniform_int_distribution<size_t>(100, 255)(rng)
                                  : std::uniform_int_distribution<size_t>(0, 12)(rng);
  std::string k;
  for (size_t i = 0; i < len; ++i) k += alpha[std::uniform_int_distribution<size_t>(0, alpha.size() - 1)(rng)];
  if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) k += "   ";
  return k;
}

// ---------------------------------------------------------------- tests

TEST(KeyIndexOrder, FoldsCaseThenRawBytesAndIgnoresTrailingBlanks) {
  InitIndexes();
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABD", -1},               // case folded first
      {"ABC", "abc", -1},               // then raw bytes: upper before lower
      {"abc  ", "abc", 0},              // trailing blanks do not count
      {"ab\x01", "ab ", 1},             // trimmed "ab" is shorter
      {"a\x01z", "a z", -1},            // chr(1) below the blank
      {"\xe9t\xe9", "\xc9T\xc9Z", -1},  // accented letters fold too
      {"Z", "\xe9", -1},
      {"", "a", -1},
  };
  for (auto& c : cases) {
    int r = CompareKeys(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
}

// Random adds, deletes, seeks and walks through two handles, checked
// against a model; reopened now and then.
void RandomOperationsMatchTheModel(const TempDir& dir) {
  InitIndexes();
  std::string path = dir / "MODELX01.WDX";
  std::mt19937 rng(20261214);
  Model model;
  int16_t h[2] = {0, 0};
  ModelCursor cur[2];
  ASSERT_EQ(OpenNDX(h[0], path, kCreateEmpty), IDX_OK);
  ASSERT_EQ(OpenNDX(h[1], path, kOpenExisting), IDX_OK);
  ASSERT_NE(h[0], h[1]);

  std::vector<std::string> pool;
  for (int i = 0; i < 400; ++i) pool.push_back(RandomKey(rng));
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

  // A first batch into the empty index goes through the bulk build.
  for (int i = 0; i < 6000; ++i) {
    std::string k = pool[size_t(pick(int(pool.size())))];
    int32_t e = 1 + pick(2000);
    ASSERT_EQ(AddKey(h[0], k, e, e), IDX_OK);
    model.insert({Trim(k), e});
  }
  // Counted before the build, also the items already spilled in runs.
  ASSERT_EQ(IndexItemCount(h[0]), int64_t(model.size()));

  const int kOps = 30000;
  for (int op = 0; op < kOps; ++op) {
    int which = pick(2);
    int16_t hd = h[which];
    ModelCursor& mc = cur[which];
    int kind = pick(100);
    int32_t e = 0;
    SCOPED_TRACE("op " + std::to_string(op) + " kind " + std::to_string(kind));
    if (kind < 30) {
      std::string k = pool[size_t(pick(int(pool.size())))];
      int32_t en = 1 + pick(2000);
      if (pick(10) == 0 && !model.empty()) {  // an identical pair
        auto it = std::next(model.begin(), pick(int(model.size())));
        k = it->key + "  ";
        en = it->entry;
      }
      ASSERT_EQ(AddKey(hd, k, en), IDX_OK);
      model.insert({Trim(k), en});
    } else if (kind < 55) {
      std::string k;
      int32_t en;
      if (pick(4) != 0 && !model.empty()) {
        auto it = std::next(model.begin(), pick(int(model.size())));
        k = it->key + (pick(2) ? " " : "");
        en = it->entry;
      } else {
        k = pool[size_t(pick(int(pool.size())))];
        en = 1 + pick(2000);
      }
      auto it = model.find({Trim(k), en});
      int16_t rc = DeleteKey(hd, k, en);
      if (it == model.end()) {
        ASSERT_EQ(rc, IDX_NOT_FOUND);
      } else {
        ASSERT_EQ(rc, IDX_OK);
        model.erase(it);
      }
    } else if (kind < 63) {
      std::string t = pick(8) == 0 ? std::string() : pool[size_t(pick(int(pool.size())))];
      if (pick(2)) t = t.substr(0, size_t(pick(int(t.size()) + 1)));
      // first item whose folded key is at or after the text
      auto it = model.lower_bound(FoldProbe{Trim(t)});
      int16_t rc = GetKey(hd, t, e);
      if (it == model.end()) {
        ASSERT_EQ(rc, IDX_NOT_FOUND);
      } else {
        ASSERT_EQ(rc, IDX_OK);
        ASSERT_EQ(e, it->entry);
        Place(model, mc, it);
      }
    } else if (kind < 66) {
      int16_t rc = GetFirst(hd, e);
      if (model.empty()) {
        ASSERT_EQ(rc, IDX_NOT_FOUND);
      } else {
        ASSERT_EQ(rc, IDX_OK);
        ASSERT_EQ(e, model.begin()->entry);
        Place(model, mc, model.begin());
      }
    } else if (kind < 82) {
      int16_t rc = GetNext(hd, e);
      Model::iterator it;
      if (!mc.on) {
        it = model.begin();
      } else {
        auto [r, on] = Resolve(model, mc);
        it = on ? std::next(r) : r;
      }
      if (it == model.end()) {
        ASSERT_EQ(rc, IDX_NOT_FOUND);
      } else {
        ASSERT_EQ(rc, IDX_OK);
        ASSERT_EQ(e, it->entry);
        Place(model, mc, it);
      }
    } else if (kind < 94) {
      int16_t rc = GetPrev(hd, e);
      bool found = false;
      Model::iterator it;
      if (mc.on) {
        auto [r, on] = Resolve(model, mc);
        (void)on;
        if (r != model.begin()) {
          it = std::prev(r);
          found = true;
        }
      }
      if (!found) {
        ASSERT_EQ(rc, IDX_NOT_FOUND);
      } else {
        ASSERT_EQ(rc, IDX_OK);
        ASSERT_EQ(e, it->entry);
        Place(model, mc, it);
      }
    } else if (kind < 98) {
      if (model.empty()) continue;
      auto target = std::next(model.begin(), pick(int(model.size())));
      std::string k = target->key.substr(0, size_t(pick(int(target->key.size()) + 1)));
      int32_t en = pick(5) == 0 ? 1 + pick(2000) : target->entry;
      auto it = model.lower_bound(FoldProbe{Trim(k)});
      while (it != model.end() && it->entry != en) ++it;
      int16_t rc = SeekPosition(hd, en, k);
      if (it == model.end()) {
        ASSERT_EQ(rc, IDX_NOT_FOUND);
      } else {
        ASSERT_EQ(rc, IDX_OK);
        Place(model, mc, it);
        std::string ck;
        int32_t ce;
        ASSERT_EQ(GetCurrentKey(hd, ck, ce), IDX_OK);
        ASSERT_EQ(ce, en);
        ASSERT_EQ(ck, it->key);
      }
    } else if (kind < 99) {
      // close and reopen one handle: commits, the cursor starts afresh
      ASSERT_EQ(CloseNDX(hd), IDX_OK);
      ASSERT_EQ(OpenNDX(h[which], path, kOpenExisting), IDX_OK);
      mc = ModelCursor{};
    } else {
      // close both: everything goes to disk and is read back
      ASSERT_EQ(CloseNDX(h[0]), IDX_OK);
      ASSERT_EQ(CloseNDX(h[1]), IDX_OK);
      ASSERT_EQ(OpenNDX(h[0], path, kOpenExisting), IDX_OK);
      ASSERT_EQ(OpenNDX(h[1], path, kOpenExisting), IDX_OK);
      cur[0] = cur[1] = ModelCursor{};
      ASSERT_EQ(IndexItemCount(h[0]), int64_t(model.size()));
    }
  }
  ASSERT_EQ(CloseNDX(h[0]), IDX_OK);
  ASSERT_EQ(CloseNDX(h[1]), IDX_OK);
  int16_t g;
  ASSERT_EQ(OpenNDX(g, path, kOpenExisting), IDX_OK);
  EXPECT_EQ(Walk(g), ModelWalk(model));
  // Deleting everything leaves an empty, usable index.
  for (auto& i : model) ASSERT_EQ(DeleteKey(g, i.key, i.entry), IDX_OK);
  int32_t e;
  EXPECT_EQ(GetFirst(g, e), IDX_NOT_FOUND);
  ASSERT_EQ(CloseNDX(g), IDX_OK);
  ASSERT_EQ(OpenNDX(g, path, kOpenExisting), IDX_OK);
  EXPECT_EQ(IndexItemCount(g), 0);
  ASSERT_EQ(CloseNDX(g), IDX_OK);
  EXPECT_EQ(indextest::OpenHandleCount(), 0);
}

TEST(KeyIndex, RandomOperationsMatchTheModelWithTwoHandlesAcrossReopen) {
  TempDir dir;
  RandomOperationsMatchTheModel(dir);
}

// A bulk build larger than its buffer sorts runs into a scratch file and
// merges them: the same index, and no file left beside it.
TEST(KeyIndex, ABulkBuildInSpilledRunsMatchesTheModel) {
  TempDir dir;
  indextest::SetBulkBufferLimit(2048);
  RandomOperationsMatchTheModel(dir);
  indextest::SetBulkBufferLimit(0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"MODELX01.WDX"});
}

// A line of width 0 or one left blank in every entry gives only empty keys
// (a sort or re-index of such a catalog): the bulk build holds no key bytes
// at all, yet builds, walks and updates an index in entry order.
TEST(KeyIndex, OnlyEmptyKeysBuildAndWalkInEntryOrder) {
  InitIndexes();
  TempDir dir;
  const std::string path = dir.path() + "/EMPTYX01.WDX";
  int16_t h;
  ASSERT_EQ(OpenNDX(h, path, kCreateEmpty), IDX_OK);
  for (int32_t e : {3, 1, 4, 2}) ASSERT_EQ(AddKey(h, e == 4 ? "   " : "", e), IDX_OK);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  ASSERT_EQ(OpenNDX(h, path, kOpenExisting), IDX_OK);
  const std::vector<std::pair<std::string, int32_t>> want = {{"", 1}, {"", 2}, {"", 3}, {"", 4}};
  EXPECT_EQ(Walk(h), want);
  int32_t e = 0;
  ASSERT_EQ(SeekPosition(h, 3, ""), IDX_OK);
  ASSERT_EQ(GetNext(h, e), IDX_OK);
  EXPECT_EQ(e, 4);
  ASSERT_EQ(DeleteKey(h, "", 2), IDX_OK);
  ASSERT_EQ(AddKey(h, "", 5), IDX_OK);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  ASSERT_EQ(OpenNDX(h, path, kOpenExisting), IDX_OK);
  const std::vector<std::pair<std::string, int32_t>> after = {{"", 1}, {"", 3}, {"", 4}, {"", 5}};
  EXPECT_EQ(Walk(h), after);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
}

TEST(KeyIndex, CursorStaysPutPastEitherEnd) {
  InitIndexes();
  TempDir dir;
  int16_t h;
  ASSERT_EQ(OpenNDX(h, dir / "A.WDX", kCreateEmpty), IDX_OK);
  int32_t e = 0;
  EXPECT_EQ(GetFirst(h, e), IDX_NOT_FOUND);  // empty: "no entry", not an error
  EXPECT_EQ(GetNext(h, e), IDX_NOT_FOUND);
  EXPECT_EQ(GetKey(h, "", e), IDX_NOT_FOUND);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(AddKey(h, std::string(1, char('A' + i)), i), IDX_OK);
  ASSERT_EQ(GetFirst(h, e), IDX_OK);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(GetPrev(h, e), IDX_NOT_FOUND);
  ASSERT_EQ(GetNext(h, e), IDX_OK);
  EXPECT_EQ(e, 2);
  ASSERT_EQ(GetNext(h, e), IDX_OK);
  EXPECT_EQ(e, 3);
  EXPECT_EQ(GetNext(h, e), IDX_NOT_FOUND);
  EXPECT_EQ(GetNext(h, e), IDX_NOT_FOUND);
  ASSERT_EQ(GetPrev(h, e), IDX_OK);
  EXPECT_EQ(e, 2);
  // GetKey: the first key at or after the text, case ignored; a failed
  // search leaves the cursor alone.
  ASSERT_EQ(GetKey(h, "c", e), IDX_OK);
  EXPECT_EQ(e, 2);
  EXPECT_EQ(GetKey(h, "Z", e), IDX_NOT_FOUND);
  ASSERT_EQ(GetNext(h, e), IDX_OK);
  EXPECT_EQ(e, 3);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
}

TEST(KeyIndex, CaseVariantsAreContiguousAndFoundFromTheirFirst) {
  InitIndexes();
  TempDir dir;
  int16_t h;
  ASSERT_EQ(OpenNDX(h, dir / "S.WDX", kCreateEmpty), IDX_OK);
  const char* keys[] = {"smithson", "SMITH", "Smyth", "smith", "Smith", "SMITHERS", "sm"};
  for (int i = 0; i < 7; ++i) ASSERT_EQ(AddKey(h, keys[i], i + 1), IDX_OK);
  int32_t e;
  ASSERT_EQ(GetKey(h, "smith", e), IDX_OK);
  std::vector<std::string> seen;
  std::string k;
  do {
    ASSERT_EQ(GetCurrentKey(h, k, e), IDX_OK);
    seen.push_back(k);
  } while (GetNext(h, e) == IDX_OK);
  EXPECT_EQ(seen, (std::vector<std::string>{"SMITH", "Smith", "smith", "SMITHERS", "smithson", "Smyth"}));
  // A key added with its blanks is removed by its trimmed text.
  ASSERT_EQ(AddKey(h, "JONES     ", 9, 9), IDX_OK);
  EXPECT_EQ(DeleteKey(h, "JONES", 9), IDX_OK);
  EXPECT_EQ(DeleteKey(h, "JONES", 9), IDX_NOT_FOUND);
  EXPECT_EQ(AddKey(h, std::string(256, 'x'), 1), IDX_BAD_ARGUMENT);
  EXPECT_EQ(AddKey(h, std::string(255, 'x'), 1), IDX_OK);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
}

TEST(KeyIndex, HandlesModesAndMissingFiles) {
  InitIndexes();
  TempDir dir;
  int16_t h = 0;
  EXPECT_EQ(OpenNDX(h, dir / "NONE.WDX", kOpenExisting), IDX_FILE_MISSING);
  EXPECT_FALSE(fs::exists(dir / "NONE.WDX"));
  EXPECT_EQ(OpenNDX(h, dir / "X.WDX", 1), IDX_BAD_ARGUMENT);
  EXPECT_EQ(OpenNDX(h, dir / "nofolder/X.WDX", kCreateEmpty), IDX_FILE_MISSING);
  int32_t e;
  EXPECT_EQ(GetFirst(0, e), IDX_BAD_HANDLE);
  EXPECT_EQ(CloseNDX(5), IDX_BAD_HANDLE);

  // At least 23 at once, numbered from 1; then the table runs out.
  std::vector<int16_t> hs;
  for (int i = 0; i < kMaxIndexHandles; ++i) {
    int16_t x;
    ASSERT_EQ(OpenNDX(x, dir / ("F" + std::to_string(i % 30) + ".WDX"), kCreateEmpty), IDX_OK);
    hs.push_back(x);
  }
  EXPECT_EQ(*std::min_element(hs.begin(), hs.end()), 1);
  int16_t x;
  EXPECT_EQ(OpenNDX(x, dir / "F0.WDX", kOpenExisting), IDX_TOO_MANY);
  for (int16_t y : hs) EXPECT_EQ(CloseNDX(y), IDX_OK);
  EXPECT_EQ(indextest::OpenHandleCount(), 0);

  // Mode 2 on an index with keys empties it, also for a second handle.
  ASSERT_EQ(OpenNDX(h, dir / "F1.WDX", kOpenExisting), IDX_OK);
  ASSERT_EQ(AddKey(h, "KEEP", 1), IDX_OK);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  int16_t a, b;
  ASSERT_EQ(OpenNDX(a, dir / "F1.WDX", kOpenExisting), IDX_OK);
  ASSERT_EQ(GetFirst(a, e), IDX_OK);
  ASSERT_EQ(OpenNDX(b, dir / "F1.WDX", kCreateEmpty), IDX_OK);
  EXPECT_EQ(GetFirst(a, e), IDX_NOT_FOUND);
  ASSERT_EQ(CloseNDX(b), IDX_OK);
  ASSERT_EQ(CloseNDX(a), IDX_OK);
  ASSERT_EQ(OpenNDX(a, dir / "F1.WDX", kOpenExisting), IDX_OK);
  EXPECT_EQ(IndexItemCount(a), 0);
  ASSERT_EQ(CloseNDX(a), IDX_OK);
  // No side files are left in the folder.
  for (auto& ent : fs::directory_iterator(dir.path())) EXPECT_EQ(ent.path().extension(), ".WDX") << ent.path();
}

TEST(KeyIndex, ReadOnlyFileCanBeReadButNotChanged) {
  InitIndexes();
  TempDir dir;
  std::string p = dir / "RO.WDX";
  int16_t h;
  ASSERT_EQ(OpenNDX(h, p, kCreateEmpty), IDX_OK);
  ASSERT_EQ(AddKey(h, "A", 1), IDX_OK);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  const std::string before = testsupport::ReadFile(p);
  {
    testsupport::ReadOnlyPath readOnly(p);
    ASSERT_EQ(readOnly.Error(), "");
    ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
    int32_t e;
    EXPECT_EQ(GetFirst(h, e), IDX_OK);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(AddKey(h, "B", 2), IDX_READ_ONLY);
    EXPECT_EQ(CloseNDX(h), IDX_OK);
  }
  EXPECT_EQ(testsupport::ReadFile(p), before);
}

// Builds a multi-level index and returns its items.
std::vector<std::pair<std::string, int32_t>> BuildSample(const std::string& path, int n, uint32_t seed) {
  std::mt19937 rng(seed);
  int16_t h;
  EXPECT_EQ(OpenNDX(h, path, kCreateEmpty), IDX_OK);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(AddKey(h, RandomKey(rng), i, i), IDX_OK);
  auto items = Walk(h);
  EXPECT_EQ(CloseNDX(h), IDX_OK);
  return items;
}

std::string ReadFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::string& p, const std::string& d) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(d.data(), std::streamsize(d.size()));
}

TEST(KeyIndexDamage, TruncatedOrForeignFilesAreRefused) {
  InitIndexes();
  TempDir dir;
  std::string p = dir / "D.WDX";
  BuildSample(p, 3000, 7);
  std::string image = ReadFile(p);
  ASSERT_GT(image.size(), 10u * 4096);
  for (size_t len :
       {size_t(0), size_t(100), size_t(4096), size_t(8191), size_t(8192), image.size() - 4096, image.size() - 1}) {
    WriteFile(p, image.substr(0, len));
    int16_t h;
    EXPECT_EQ(OpenNDX(h, p, kOpenExisting), IDX_CORRUPT) << len;
  }
  WriteFile(p, std::string(20000, 'x'));
  int16_t h;
  EXPECT_EQ(OpenNDX(h, p, kOpenExisting), IDX_CORRUPT);
  EXPECT_EQ(OpenNDX(h, dir.path(), kOpenExisting), IDX_CORRUPT);
  // Rebuilding over a damaged file starts an empty index.
  ASSERT_EQ(OpenNDX(h, p, kCreateEmpty), IDX_OK);
  ASSERT_EQ(AddKey(h, "NEW", 1), IDX_OK);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
  EXPECT_EQ(Walk(h), (std::vector<std::pair<std::string, int32_t>>{{"NEW", 1}}));
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  EXPECT_EQ(indextest::OpenHandleCount(), 0);
}

TEST(KeyIndexDamage, AFlippedByteIsRefusedOrChangesNothing) {
  InitIndexes();
  TempDir dir;
  std::string p = dir / "D.WDX";
  auto items = BuildSample(p, 3000, 11);
  // Some churn, so that both meta pages and free pages exist, then one
  // change that needs no new pages (its commit lists what it wrote).
  int16_t h;
  ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(DeleteKey(h, items[size_t(i) * 7].first, items[size_t(i) * 7].second), IDX_OK);
  const auto previous = Walk(h);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
  ASSERT_EQ(DeleteKey(h, previous[5].first, previous[5].second), IDX_OK);
  items = Walk(h);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  std::string image = ReadFile(p);
  // The pages the last commit wrote, as its meta page lists them.
  std::set<size_t> lastWritten;
  {
    auto ld32 = [&](size_t at) {
      return uint32_t(uint8_t(image[at])) | uint32_t(uint8_t(image[at + 1])) << 8 |
             uint32_t(uint8_t(image[at + 2])) << 16 | uint32_t(uint8_t(image[at + 3])) << 24;
    };
    const size_t meta = ld32(16) > ld32(4096 + 16) ? 0 : 4096;
    for (uint32_t i = 0; i < ld32(meta + 56); ++i) lastWritten.insert(ld32(meta + 60 + 8 * i));
    ASSERT_FALSE(lastWritten.empty());
  }
  std::mt19937 rng(3);
  int refused = 0, intact = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bad = image;
    size_t at = round < 64 ? size_t(round) * 64 % 8192 : std::uniform_int_distribution<size_t>(0, bad.size() - 1)(rng);
    bad[at] = char(bad[at] ^ (1 << (round % 8)));
    WriteFile(p, bad);
    int16_t g;
    int16_t rc = OpenNDX(g, p, kOpenExisting);
    if (rc != IDX_OK) {
      EXPECT_EQ(rc, IDX_CORRUPT);
      ++refused;
      continue;
    }
    int16_t walkRc;
    auto got = Walk(g, &walkRc);
    CloseNDX(g);
    if (walkRc == IDX_NOT_FOUND) {
      // A damaged newest meta page, or page the last commit wrote, reads
      // like a commit cut short: the index as committed before it.
      if ((at < 8192 || lastWritten.count(at / 4096)) && got == previous) continue;
      EXPECT_EQ(got, items) << "byte " << at;
      ++intact;
    } else {
      EXPECT_EQ(walkRc, IDX_CORRUPT);
      ++refused;
    }
  }
  EXPECT_GT(refused, 100);
  EXPECT_EQ(indextest::OpenHandleCount(), 0);
}

// Fails the n-th write or sync (and everything after it, as a dead process
// would); with `crash`, the writes since the last sync reach the disk only
// in part, some torn.
class FaultyIo : public indextest::IndexIo {
public:
  int failAt = -1;  // call number that fails
  bool crash = false;
  // With crash: a new length (Truncate) reaches the disk only with a sync,
  // and may be lost in the crash as a write may.
  bool lengthNeedsSync = false;
  std::map<int, off_t> pendingLength;
  int calls = 0;
  bool dead = false;
  std::mt19937 rng{99};
  struct Pending {
    int fd;
    off_t off;
    std::string data;
  };
  std::vector<Pending> pending;

  ssize_t Pread(int fd, void* buf, size_t n, off_t off) override {
    if (dead) {
      errno = EIO;
      return -1;
    }
    ssize_t r = IndexIo::Pread(fd, buf, n, off);
    if (crash && r >= 0) {
      // Writes not yet synced are visible to the process that made them.
      for (auto& w : pending) {
        if (w.fd != fd) continue;
        off_t lo = std::max(off, w.off), hi = std::min(off_t(off + off_t(n)), off_t(w.off + off_t(w.data.size())));
        if (lo < hi) {
          std::memcpy(static_cast<char*>(buf) + (lo - off), w.data.data() + (lo - w.off), size_t(hi - lo));
          r = std::max(r, ssize_t(hi - off));
        }
      }
    }
    return r;
  }
  bool Step() {
    if (dead) return false;
    if (calls++ == failAt) {
      dead = true;
      if (crash) {
        for (auto& w : pending) {
          int what = std::uniform_int_distribution<int>(0, 2)(rng);
          if (what == 0) continue;  // lost
          size_t len = w.data.size();
          if (what == 1) len = std::uniform_int_distribution<size_t>(0, len / 512)(rng) * 512;  // torn
          IndexIo::Pwrite(w.fd, w.data.data(), std::min(len, w.data.size()), w.off);
        }
        pending.clear();
        for (auto& [fd, length] : pendingLength)
          if (std::uniform_int_distribution<int>(0, 1)(rng) == 1) IndexIo::Truncate(fd, length);
        pendingLength.clear();
      }
      return false;
    }
    return true;
  }
  ssize_t Pwrite(int fd, const void* buf, size_t n, off_t off) override {
    if (!Step()) {
      errno = EIO;
      return -1;
    }
    if (crash) {
      pending.push_back({fd, off, std::string(static_cast<const char*>(buf), n)});
      return ssize_t(n);
    }
    return IndexIo::Pwrite(fd, buf, n, off);
  }
  int Sync(int fd) override {
    if (!Step()) {
      errno = EIO;
      return -1;
    }
    if (crash) {
      if (auto l = pendingLength.find(fd); l != pendingLength.end()) {
        IndexIo::Truncate(fd, l->second);
        pendingLength.erase(l);
      }
      for (auto& w : pending)
        if (w.fd == fd) IndexIo::Pwrite(fd, w.data.data(), w.data.size(), w.off);
      pending.erase(std::remove_if(pending.begin(), pending.end(), [&](const Pending& w) { return w.fd == fd; }),
                    pending.end());
    }
    return IndexIo::Sync(fd);
  }
  int Truncate(int fd, off_t len) override {
    if (!Step()) {
      errno = EIO;
      return -1;
    }
    if (crash && lengthNeedsSync) {
      pendingLength[fd] = len;
      return 0;
    }
    return IndexIo::Truncate(fd, len);
  }
};

struct IoGuard {
  explicit IoGuard(indextest::IndexIo* io) { indextest::SetIndexIo(io); }
  ~IoGuard() { indextest::SetIndexIo(nullptr); }
};

TEST(KeyIndexFaults, AFailureOrCrashMidUpdateLeavesTheOldOrTheNewIndex) {
  InitIndexes();
  TempDir dir;
  std::string p = dir / "F.WDX";
  auto before = BuildSample(p, 4000, 5);
  {
    // Two changes first, so the file has free pages and a save needs no
    // more room: such a commit syncs once.
    for (int i = 0; i < 2; ++i) {
      int16_t h;
      ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
      ASSERT_EQ(DeleteKey(h, before[size_t(i)].first, before[size_t(i)].second), IDX_OK);
      ASSERT_EQ(AddKey(h, "CHURN" + std::to_string(i), 4998 + i), IDX_OK);
      before = Walk(h);
      ASSERT_EQ(CloseNDX(h), IDX_OK);
    }
  }
  std::string base = ReadFile(p);

  // The update: a save's worth of changes plus enough to split pages, a
  // full rebuild (mode 2), and a single save (its commit syncs once).
  auto update = [&](int kind) -> int16_t {
    int16_t h;
    int16_t rc = OpenNDX(h, p, kind == 1 ? kCreateEmpty : kOpenExisting);
    if (rc != IDX_OK) return rc;
    std::mt19937 rng(42);
    if (kind == 2) {
      DeleteKey(h, before[17].first, before[17].second);
      AddKey(h, RandomKey(rng), 5000);
    } else if (kind == 0) {
      for (int i = 0; i < 300; ++i) {
        auto& it = before[size_t(i) * 13 % before.size()];
        DeleteKey(h, it.first, it.second);
        AddKey(h, RandomKey(rng), 5000 + i);
      }
    } else {
      for (int i = 1; i <= 2000; ++i) AddKey(h, RandomKey(rng), i, i);
    }
    return CloseNDX(h);
  };
  std::vector<std::pair<std::string, int32_t>> after[3];
  int calls[3];
  for (int kind = 0; kind < 3; ++kind) {
    WriteFile(p, base);
    FaultyIo count;
    {
      IoGuard g(&count);
      ASSERT_EQ(update(kind), IDX_OK);
    }
    calls[kind] = count.calls;
    int16_t h;
    ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
    after[kind] = Walk(h);
    ASSERT_EQ(CloseNDX(h), IDX_OK);
    ASSERT_NE(after[kind], before);
  }

  for (int kind = 0; kind < 3; ++kind) {
    for (int crash = 0; crash < 2; ++crash) {
      for (int run = 0; run < calls[kind] * (crash ? 8 : 1); ++run) {
        int n = crash ? run / 8 : run;
        SCOPED_TRACE("kind " + std::to_string(kind) + " crash " + std::to_string(crash) + " at " + std::to_string(n));
        WriteFile(p, base);
        FaultyIo io;
        io.failAt = n;
        io.crash = crash != 0;
        io.rng.seed(uint32_t(run));
        {
          IoGuard g(&io);
          EXPECT_NE(update(kind), IDX_OK);
        }
        ASSERT_EQ(indextest::OpenHandleCount(), 0);
        int16_t h;
        ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
        auto got = Walk(h);
        EXPECT_TRUE(got == before || got == after[kind]) << got.size();
        // And it takes further updates.
        ASSERT_EQ(AddKey(h, "AFTER", 1), IDX_OK);
        ASSERT_EQ(CloseNDX(h), IDX_OK);
      }
    }
  }
}

// A commit that adds pages to the file, failed or crashed at each of its
// writes and syncs (what was not synced may be lost or torn, the file's new
// length too): the index reads as before the commit or as after it.
TEST(KeyIndexFaults, ACrashInACommitThatGrowsTheFileLeavesTheOldOrTheNewIndex) {
  InitIndexes();
  TempDir dir;
  const std::string p = dir / "H.WDX";
  const auto before = BuildSample(p, 300, 7);
  const std::string base = ReadFile(p);
  auto update = [&]() -> int16_t {
    int16_t h;
    if (const int16_t rc = OpenNDX(h, p, kOpenExisting); rc != IDX_OK) return rc;
    for (int i = 0; i < 40; ++i) AddKey(h, "GROW" + std::to_string(100 + i), 1000 + i);
    return CloseNDX(h);
  };
  // Counted as the crashes run: unsynced writes do not lengthen the file,
  // so the commit makes its own call to do it.
  // A plain failure (the process lives on) makes fewer calls.
  FaultyIo count, plain;
  count.crash = count.lengthNeedsSync = true;
  for (FaultyIo* io : {&count, &plain}) {
    WriteFile(p, base);
    IoGuard g(io);
    ASSERT_EQ(update(), IDX_OK);
  }
  ASSERT_GT(fs::file_size(p), base.size()) << "the commit does not grow the file";
  int16_t h;
  ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
  const auto after = Walk(h);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  ASSERT_EQ(after.size(), before.size() + 40);
  // Few calls, so many ways each crash can end: which unsynced writes and
  // lengths survive, whole or torn.
  for (int n = 0; n < count.calls; ++n) {
    for (int run = n < plain.calls ? 0 : 1; run < 100; ++run) {
      SCOPED_TRACE("call " + std::to_string(n) + " run " + std::to_string(run));
      WriteFile(p, base);
      FaultyIo io;
      io.failAt = n;
      io.crash = io.lengthNeedsSync = run > 0;
      io.rng.seed(uint32_t(run));
      {
        IoGuard g(&io);
        EXPECT_NE(update(), IDX_OK);
      }
      ASSERT_EQ(indextest::OpenHandleCount(), 0);
      ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
      const auto got = Walk(h);
      EXPECT_TRUE(got == before || got == after) << got.size();
      ASSERT_EQ(CloseNDX(h), IDX_OK);
    }
  }
}

TEST(KeyIndexFaults, AFailedCommitLeavesTheSharedStateAsCommitted) {
  InitIndexes();
  TempDir dir;
  std::string p = dir / "G.WDX";
  auto before = BuildSample(p, 500, 9);
  int16_t a, b;
  ASSERT_EQ(OpenNDX(a, p, kOpenExisting), IDX_OK);
  ASSERT_EQ(OpenNDX(b, p, kOpenExisting), IDX_OK);
  ASSERT_EQ(AddKey(b, "LOST", 1), IDX_OK);
  FaultyIo io;
  io.failAt = 0;
  {
    IoGuard g(&io);
    EXPECT_EQ(CloseNDX(b), IDX_IO_ERROR);
  }
  // The other handle sees the committed index, learns at its close that
  // changes were lost, and keeps working.
  EXPECT_EQ(Walk(a), before);
  EXPECT_EQ(CloseNDX(a), IDX_IO_ERROR);
  ASSERT_EQ(OpenNDX(a, p, kOpenExisting), IDX_OK);
  ASSERT_EQ(AddKey(a, "KEPT", 2), IDX_OK);
  ASSERT_EQ(CloseNDX(a), IDX_OK);
  ASSERT_EQ(OpenNDX(a, p, kOpenExisting), IDX_OK);
  EXPECT_EQ(IndexItemCount(a), int64_t(before.size()) + 1);
  ASSERT_EQ(CloseNDX(a), IDX_OK);
}

TEST(KeyIndexFaults, ChangesLostToAReadFailureAreReportedAtClose) {
  InitIndexes();
  TempDir dir;
  std::string p = dir / "H.WDX";
  auto before = BuildSample(p, 3000, 13);
  int16_t a, b;
  ASSERT_EQ(OpenNDX(a, p, kOpenExisting), IDX_OK);
  ASSERT_EQ(OpenNDX(b, p, kOpenExisting), IDX_OK);
  ASSERT_EQ(AddKey(b, "\xff\xff", 1), IDX_OK);  // lands in the last leaf
  FaultyIo io;
  io.dead = true;  // every read fails from here
  int32_t e;
  {
    IoGuard g(&io);
    EXPECT_EQ(GetFirst(a, e), IDX_CORRUPT);
  }
  EXPECT_EQ(CloseNDX(b), IDX_IO_ERROR);
  EXPECT_EQ(Walk(a), before);
  ASSERT_EQ(CloseNDX(a), IDX_OK);
}

}  // namespace

namespace {

// A new index of "key 000001" .. for entries 1 .. n.
void WriteNumberedKeys(const std::string& path, int n) {
  int16_t h;
  ASSERT_EQ(OpenNDX(h, path, kCreateEmpty), IDX_OK);
  for (int i = 1; i <= n; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "key %06d", i);
    ASSERT_EQ(AddKey(h, key, i), IDX_OK);
  }
  ASSERT_EQ(CloseNDX(h), IDX_OK);
}

// An open index keeps a bounded number of pages: a full walk, and changes
// made halfway through it, hold no more than the bound and a path, and see
// every item in order.
TEST(KeyIndex, AWalkKeepsABoundedNumberOfPages) {
  InitIndexes();
  TempDir dir;
  struct Limit {
    Limit() { indextest::SetCachePageLimit(8); }
    ~Limit() { indextest::SetCachePageLimit(1024); }
  } limit;
  constexpr int kItems = 30000;
  ASSERT_NO_FATAL_FAILURE(WriteNumberedKeys(dir / "W.WDX", kItems));
  int16_t h;
  ASSERT_EQ(OpenNDX(h, dir / "W.WDX", kOpenExisting), IDX_OK);
  int32_t e = 0, expected = 1;
  size_t most = 0;
  for (int16_t rc = GetFirst(h, e); rc == IDX_OK; rc = GetNext(h, e)) {
    ASSERT_EQ(e, expected);
    // Halfway, a change through the same handle: the walk goes on after it.
    if (e == kItems / 2) {
      ASSERT_EQ(DeleteKey(h, "key 020000", 20000), IDX_OK);
    }
    expected = e == 19999 ? 20001 : e + 1;
    most = std::max(most, indextest::CachedPageCount(h));
  }
  EXPECT_EQ(expected, kItems + 1);
  EXPECT_LE(most, 8u + 16u);  // the bound, plus the pages the change copied and its path
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  ASSERT_EQ(OpenNDX(h, dir / "W.WDX", kOpenExisting), IDX_OK);
  EXPECT_EQ(IndexItemCount(h), kItems - 1);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
}

// Under the default bound too, a walk in key order holds only its path and
// the leaf it stands on, not every leaf it has passed.
TEST(KeyIndex, AWalkHoldsItsPathAndOneLeaf) {
  InitIndexes();
  TempDir dir;
  constexpr int kItems = 30000;  // over a hundred leaves, two levels
  ASSERT_NO_FATAL_FAILURE(WriteNumberedKeys(dir / "P.WDX", kItems));
  int16_t h;
  ASSERT_EQ(OpenNDX(h, dir / "P.WDX", kOpenExisting), IDX_OK);
  int32_t e = 0, expected = 1;
  size_t most = 0;
  std::string key;
  for (int16_t rc = GetFirst(h, e); rc == IDX_OK; rc = GetNext(h, e), ++expected) {
    ASSERT_EQ(e, expected);
    ASSERT_EQ(GetCurrentKey(h, key, e), IDX_OK);
    char want[16];
    std::snprintf(want, sizeof want, "key %06d", expected);
    ASSERT_EQ(key, want);
    most = std::max(most, indextest::CachedPageCount(h));
  }
  EXPECT_EQ(expected, kItems + 1);
  EXPECT_LE(most, 3u);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
}

}  // namespace

namespace {

struct CountingIo : indextest::IndexIo {
  int reads = 0, syncs = 0, listPageWrites = 0;
  ssize_t Pread(int fd, void* buf, size_t n, off_t off) override {
    ++reads;
    return IndexIo::Pread(fd, buf, n, off);
  }
  ssize_t Pwrite(int fd, const void* buf, size_t n, off_t off) override {
    // Byte 4 of a page is its kind; 3 is a page of the free list.
    for (size_t at = 0; off >= 8192 && at + 4096 <= n; at += 4096)
      if (static_cast<const uint8_t*>(buf)[at + 4] == 3) ++listPageWrites;
    return IndexIo::Pwrite(fd, buf, n, off);
  }
  int Sync(int fd) override {
    ++syncs;
    return IndexIo::Sync(fd);
  }
};

// A single change reads the pages on its path and the free list, not every
// branch page of a large index; the pages it frees are used again by the
// changes after it, so the file stops growing, and its commit syncs once and
// writes only the top page of a free list of several pages. The open reads
// the pages the last commit wrote, to know it whole.
TEST(KeyIndex, ASaveReadsOnlyItsPathAndReusesFreedPages) {
  InitIndexes();
  TempDir dir;
  int16_t h;
  ASSERT_EQ(OpenNDX(h, dir / "L.WDX", kCreateEmpty), IDX_OK);
  constexpr int kItems = 40000;
  auto key = [](int i) { return std::string(180, char('a' + i % 26)) + std::to_string(i); };  // about 20 to a page
  for (int i = 1; i <= kItems; ++i) ASSERT_EQ(AddKey(h, key(i), i), IDX_OK);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  // A rebuild beside the first tree: its pages make a free list of a few pages.
  ASSERT_EQ(OpenNDX(h, dir / "L.WDX", kCreateEmpty), IDX_OK);
  for (int i = 1; i <= kItems; ++i) ASSERT_EQ(AddKey(h, key(i), i), IDX_OK);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  uintmax_t sizeAfterFirst = 0;
  for (int round = 0; round < 30; ++round) {
    CountingIo io;
    IoGuard guard(&io);
    ASSERT_EQ(OpenNDX(h, dir / "L.WDX", kOpenExisting), IDX_OK);
    const int i = 1 + (round * 7919) % kItems;
    ASSERT_EQ(DeleteKey(h, key(i), i), IDX_OK);
    ASSERT_EQ(AddKey(h, key(i), i), IDX_OK);
    ASSERT_EQ(CloseNDX(h), IDX_OK);
    EXPECT_LE(io.reads, 24) << "round " << round;  // meta pages, the last commit's pages, two paths, the list
    EXPECT_LE(io.listPageWrites, 1) << "round " << round;
    if (round > 1) {
      EXPECT_EQ(io.syncs, 1) << "round " << round;  // the first two add pages
    }
    if (round == 1) sizeAfterFirst = fs::file_size(dir / "L.WDX");
  }
  EXPECT_LE(fs::file_size(dir / "L.WDX"), sizeAfterFirst + 8 * 4096);
  ASSERT_EQ(OpenNDX(h, dir / "L.WDX", kOpenExisting), IDX_OK);
  EXPECT_EQ(IndexItemCount(h), kItems);
  int32_t e = 0;
  std::string prev, k;
  int n = 0;
  for (int16_t rc = GetFirst(h, e); rc == IDX_OK; rc = GetNext(h, e), ++n) {
    GetCurrentKey(h, k, e);
    EXPECT_LE(CompareKeys(prev, k), 0);
    prev = k;
  }
  EXPECT_EQ(n, kItems);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
}

// A free list of several pages in the earlier layout (the first page full
// and named by the meta page, the last one partial) is read, used and
// written anew in the stack layout; nothing is lost and no page is handed
// out twice.
TEST(KeyIndex, AFreeListInTheEarlierLayoutIsReadAndRewritten) {
  InitIndexes();
  TempDir dir;
  const std::string p = dir / "O.WDX";
  constexpr int kItems = 40000;
  auto key = [](int i) { return std::string(180, char('a' + i % 26)) + std::to_string(i); };
  int16_t h;
  for (int round = 0; round < 2; ++round) {  // the second build frees the first tree
    ASSERT_EQ(OpenNDX(h, p, kCreateEmpty), IDX_OK);
    for (int i = 1; i <= kItems; ++i) ASSERT_EQ(AddKey(h, key(i), i), IDX_OK);
    ASSERT_EQ(CloseNDX(h), IDX_OK);
  }
  std::string image = ReadFile(p);
  auto at = [&](size_t off) { return reinterpret_cast<uint8_t*>(image.data()) + off; };
  auto ld32 = [&](size_t off) {
    const uint8_t* b = at(off);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  };
  auto st32 = [&](size_t off, uint32_t v) {
    for (int k = 0; k < 4; ++k) at(off)[k] = uint8_t(v >> (8 * k));
  };
  const size_t meta = ld32(16) > ld32(4096 + 16) ? 0 : 4096;
  // The list's pages in chain order and all its numbers.
  std::vector<uint32_t> chain, numbers;
  for (uint32_t no = ld32(meta + 48); no != 0; no = ld32(size_t(no) * 4096 + 8)) {
    chain.push_back(no);
    const uint32_t count = uint32_t(at(size_t(no) * 4096 + 6)[0]) | uint32_t(at(size_t(no) * 4096 + 7)[0]) << 8;
    for (uint32_t i = 0; i < count; ++i) numbers.push_back(ld32(size_t(no) * 4096 + 16 + 4 * i));
  }
  ASSERT_GE(chain.size(), 2u);
  ASSERT_EQ(numbers.size(), ld32(meta + 52));
  // The earlier layout: full pages first along the chain, the rest last.
  for (size_t k = 0; k < chain.size(); ++k) {
    const size_t page = size_t(chain[k]) * 4096, from = k * 1020;
    const size_t n = std::min<size_t>(1020, numbers.size() - from);
    std::memset(at(page + 6), 0, 4096 - 6);
    at(page + 6)[0] = uint8_t(n);
    at(page + 6)[1] = uint8_t(n >> 8);
    st32(page + 8, k + 1 < chain.size() ? chain[k + 1] : 0);
    for (size_t i = 0; i < n; ++i) st32(page + 16 + 4 * i, numbers[from + i]);
  }
  indextest::ResealIndexImage(image);
  WriteFile(p, image);
  const auto size = fs::file_size(p);
  for (int round = 0; round < 20; ++round) {
    CountingIo io;
    IoGuard guard(&io);
    ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
    const int i = 1 + (round * 7919) % kItems;
    ASSERT_EQ(DeleteKey(h, key(i), i), IDX_OK);
    ASSERT_EQ(AddKey(h, key(i), i), IDX_OK);
    ASSERT_EQ(CloseNDX(h), IDX_OK);
    EXPECT_LE(io.reads, 30) << "round " << round;  // the list was read, not the tree walked
  }
  EXPECT_LE(fs::file_size(p), size + 8 * 4096);  // the freed pages were found and used
  ASSERT_EQ(OpenNDX(h, p, kOpenExisting), IDX_OK);
  int32_t e = 0;
  int n = 0;
  std::string prev, k;
  for (int16_t rc = GetFirst(h, e); rc == IDX_OK; rc = GetNext(h, e), ++n) {
    GetCurrentKey(h, k, e);
    EXPECT_EQ(k, key(e));
    EXPECT_LE(CompareKeys(prev, k), 0);
    prev = k;
  }
  EXPECT_EQ(n, kItems);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
}

}  // namespace

// A commit that fails before its meta page leaves the file at the length of
// the index as committed; pages some earlier failure left past that length
// go at the next change; a handle let go without committing throws away
// the file's uncommitted changes, and the other handle's close says so.
TEST(KeyIndexFailures, AFailedOrAbandonedChangeLeavesNoPagesBehindAndIsReported) {
  namespace fault = plat::io::fault;
  testsupport::TempDir dir{"kicut"};
  const std::string path = dir / "CUT.WDX";
  int16_t h = -1;
  ASSERT_EQ(OpenNDX(h, path, kCreateEmpty), IDX_OK);
  for (int i = 0; i < 200; ++i) AddKey(h, "Key " + std::to_string(i), i + 1);
  ASSERT_EQ(CloseNDX(h), IDX_OK);
  const auto length = fs::file_size(path);
  const std::string committed = testsupport::ReadFile(path);
  auto addMore = [&] {
    EXPECT_EQ(OpenNDX(h, path, kOpenExisting), IDX_OK);
    for (int i = 0; i < 400; ++i) AddKey(h, "More " + std::to_string(i), 1000 + i);
  };
  // Count the calls of a commit that grows the file, on a copy.
  fs::copy_file(path, dir / "COPY.WDX");
  int16_t c = -1;
  ASSERT_EQ(OpenNDX(c, dir / "COPY.WDX", kOpenExisting), IDX_OK);
  for (int i = 0; i < 400; ++i) AddKey(c, "More " + std::to_string(i), 1000 + i);
  fault::ClearFaults();
  ASSERT_EQ(CloseNDX(c), IDX_OK);
  const int64_t calls = fault::CallCount(fault::Op::Write);
  ASSERT_GT(calls, 3);
  // Each call before the meta page's write and sync failing once.
  for (int64_t n = 1; n <= calls - 2; ++n) {
    addMore();
    {
      fault::ScopedFaults faults;
      fault::FailNthCall(n, ENOSPC, false, fault::Op::Write);
      EXPECT_EQ(CloseNDX(h), IDX_IO_ERROR) << n;
    }
    EXPECT_EQ(fs::file_size(path), length) << n;
  }
  // A tail no meta page counts goes with the next change, even one that
  // changes nothing.
  {
    std::ofstream tail(path, std::ios::binary | std::ios::app);
    tail << std::string(8192, 'x');
  }
  ASSERT_EQ(OpenNDX(h, path, kOpenExisting), IDX_OK);
  EXPECT_EQ(DeleteKey(h, "absent", 1), IDX_NOT_FOUND);
  EXPECT_EQ(CloseNDX(h), IDX_OK);
  EXPECT_EQ(testsupport::ReadFile(path), committed);
  // Two handles: the one let go takes the other's changes with it.
  int16_t other = -1;
  ASSERT_EQ(OpenNDX(h, path, kOpenExisting), IDX_OK);
  ASSERT_EQ(OpenNDX(other, path, kOpenExisting), IDX_OK);
  EXPECT_EQ(AddKey(h, "Gone", 9999), IDX_OK);
  EXPECT_EQ(AbandonNDX(other), IDX_OK);
  EXPECT_EQ(CloseNDX(h), IDX_IO_ERROR);
  EXPECT_EQ(testsupport::ReadFile(path), committed);
}

// Keys buffered for a new index's first build go with the abandoned
// changes too: a later commit through the other handle holds only its own.
TEST(KeyIndexFailures, AnAbandonedBuildLeavesNoKeyForTheOtherHandle) {
  testsupport::TempDir dir{"kibulk"};
  const std::string path = dir / "BULK.WDX";
  int16_t h = -1, other = -1;
  ASSERT_EQ(OpenNDX(h, path, kCreateEmpty), IDX_OK);
  ASSERT_EQ(OpenNDX(other, path, kOpenExisting), IDX_OK);
  EXPECT_EQ(AddKey(h, "Abandoned", 1), IDX_OK);
  EXPECT_EQ(AbandonNDX(other), IDX_OK);
  EXPECT_EQ(AddKey(h, "Kept", 2), IDX_OK);
  CloseNDX(h);
  ASSERT_EQ(OpenNDX(h, path, kOpenExisting), IDX_OK);
  int32_t e = 0;
  std::vector<int32_t> entries;
  for (int16_t r = GetFirst(h, e); r == IDX_OK; r = GetNext(h, e)) entries.push_back(e);
  EXPECT_EQ(entries, std::vector<int32_t>{2});
  CloseNDX(h);
}
