// The catalog manager's global search and two-level sort side by side with
// SQLite on the same 100,000 rows in the same folder, warm cache, median of
// five rounds:
//  - global search: every entry, lines 0 to 20, case ignored, a text in about
//    1 % of the entries (the scan the mode 4 walk, the Global Search listing
//    and the quick view share) against SELECT count(*) ... LIKE '%text%'
//    over the same 21 columns;
//  - sort on two levels as Utilities > Sort runs it (the sort index, the
//    chain walk writing both links of every entry, the settings) against
//    stepping SELECT rowid ... ORDER BY l0 COLLATE NOCASE, l1 COLLATE NOCASE
//    and storing each row's previous and next rowid in one transaction;
//    both sync at the end.
// Usage: bench_qiv_search_sort [folder] [entries]
#include "storage/SaveMarkTesting.h"
#include "mainwindow/MainWindowRules.h"
#include "reports/SortSetupRules.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"

#include <sqlite3.h>

#include "BenchScratch.h"
#include "CatalogBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qiv;
using bench::Clock;
using bench::Ms;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}



void Sync(const std::filesystem::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The main window without a window.
class NoScreen : public HeadlessScreen {};

// The sort setup closed with OK on lines 0 and 1.
struct TwoLevels : NeighbourServices {
  explicit TwoLevels(CatalogState& st) {
    frmSortSetup = [&st] {
      SortSetupRules setup;
      setup.Load(st);
      setup.ClearAll();
      setup.Add(0);
      setup.Add(1);
      setup.Ok(st);
      return setup.Accepted;
    };
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = bench::ScratchDir(argc > 1 ? argv[1] : nullptr, "qiv_bench_search_sort");
  const int n = argc > 2 ? std::atoi(argv[2]) : 100000;
  constexpr int kRounds = 5;
  // Eight lines in use, line 20 among them (the attachment line).
  const std::vector<std::pair<int, size_t>> widths = {{0, 30}, {1, 24}, {2, 10}, {3, 8},
                                                      {4, 12}, {5, 20}, {6, 16}, {20, 40}};
  const std::string needle = "zebra";

  std::mt19937 rng(42);
  std::vector<std::array<std::string, kLineCount>> rows(static_cast<size_t>(n));
  for (auto& r : rows) {
    for (auto [line, w] : widths) r[size_t(line)] = bench::WordText(rng, w);
    if (rng() % 100 == 0) {  // about 1 %: the text in one line, in any case
      const auto& [line, w] = widths[rng() % widths.size()];
      std::string word = rng() % 2 ? "ZEBRA" : "Zebra";
      r[size_t(line)].replace(rng() % (w - word.size()), word.size(), word);
    }
  }

  // ---- ours
  plat::FileTable files;
  CatalogState st(files);
  st.Paths.CatalogDir = dir.string();
  st.Paths.ProgramDir = dir.string();
  st.Paths.IniPath = (dir / "QIV.INI").string();
  LineDefTable defs;
  CatalogHeader h;
  NewCatalogDefaults(st, "BENCH", defs, h);
  for (auto [line, w] : widths) {
    h.LineLengths[size_t(line)] = int16_t(w);
    defs[size_t(line)].Name = "LINE " + std::to_string(line);
    defs[size_t(line)].Name.resize(14, ' ');
  }
  h.RecordLength = int16_t(RecordLengthFor(h));
  CreateCatalog(st, (dir / "BENCH").string(), defs, h);
  const int16_t no = OpenCatalog(st, dir.string(), "BENCH");
  if (no == 0) return 1;
  st.Catalog.CatalogName = "BENCH";
  st.Catalog.CatalogFileNo = no;
  ReadCatalogSettings(st, (dir / "BENCH").string());
  {
    EntryRecord e;
    e.Status = kStatusActive;
    for (int i = 0; i < n; ++i) {
      e.Lines = rows[size_t(i)];
      WriteEntry(::qiv::TestChange(st, no), st, e, st.Catalog.CurrentHeader, float(i + 1), no);
    }
    st.Catalog.CurrentHeader.EntryCount = float(n);
    WriteCatalogHeader(::qiv::TestChange(st, no), st, no, st.Catalog.CurrentHeader);
  }
  st.Search.Text = needle;
  st.Catalog.CurrentSettings.ChangeCase(false);
  auto searchOurs = [&] {
    EntryScanner scan(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
    EntryRecord e;
    long hits = 0;
    const int64_t count = int64_t(st.Catalog.CurrentHeader.EntryCount);
    for (int64_t k = 1; k <= count; ++k)
      if (scan.Read(e, k) == -1 && GlobalTextTest(st.Search, st.Catalog, e) != 0) ++hits;
    return hits;
  };
  NoScreen screen;
  TwoLevels levels(st);
  MainWindowRules window(st, screen, levels);
  auto sortOurs = [&] {
    window.Utilities.Sort();
    Sync(dir / "BENCH.DAT");
    Sync(dir / IndexFileName(0, "BENCH"));
    return st.Catalog.CurrentSettings.SortFlag == 1.0f;
  };

  // ---- SQLite, the same rows
  sqlite3* db = nullptr;
  bench::SqliteCheck(sqlite3_open((dir / "bench.db").string().c_str(), &db), db, "open");
  std::string create = "CREATE TABLE e(";
  for (int l = 0; l < kLineCount; ++l) create += "l" + std::to_string(l) + " TEXT, ";
  create += "prev INTEGER, next INTEGER)";
  bench::SqliteCheck(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), db, "create");
  bench::SqliteCheck(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  {
    std::string sql = "INSERT INTO e VALUES(";
    for (int l = 0; l < kLineCount; ++l) sql += "?,";
    sql += "0,0)";
    sqlite3_stmt* ins = nullptr;
    bench::SqliteCheck(sqlite3_prepare_v2(db, sql.c_str(), -1, &ins, nullptr), db, "prepare");
    for (const auto& r : rows) {
      for (int l = 0; l < kLineCount; ++l)
        sqlite3_bind_text(ins, l + 1, r[size_t(l)].data(), int(r[size_t(l)].size()), SQLITE_STATIC);
      bench::SqliteCheck(sqlite3_step(ins), db, "insert");
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  }
  bench::SqliteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  std::string count = "SELECT count(*) FROM e WHERE ";
  for (int l = 0; l < kLineCount; ++l) count += (l ? " OR l" : "l") + std::to_string(l) + " LIKE '%" + needle + "%'";
  auto searchPeer = [&] {
    sqlite3_stmt* q = nullptr;
    bench::SqliteCheck(sqlite3_prepare_v2(db, count.c_str(), -1, &q, nullptr), db, "count");
    bench::SqliteCheck(sqlite3_step(q), db, "count");
    const long hits = long(sqlite3_column_int64(q, 0));
    sqlite3_finalize(q);
    return hits;
  };
  auto sortPeer = [&] {
    sqlite3_stmt* q = nullptr;
    sqlite3_stmt* up = nullptr;
    bench::SqliteCheck(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    bench::SqliteCheck(sqlite3_prepare_v2(db, "SELECT rowid FROM e ORDER BY l0 COLLATE NOCASE, l1 COLLATE NOCASE", -1,
                                          &q, nullptr),
                       db, "order");
    bench::SqliteCheck(sqlite3_prepare_v2(db, "UPDATE e SET prev = ?, next = ? WHERE rowid = ?", -1, &up, nullptr), db,
                       "update");
    std::vector<int64_t> order;
    order.reserve(size_t(n));
    while (sqlite3_step(q) == SQLITE_ROW) order.push_back(sqlite3_column_int64(q, 0));
    sqlite3_finalize(q);
    for (size_t i = 0; i < order.size(); ++i) {
      sqlite3_bind_int64(up, 1, order[i ? i - 1 : i]);
      sqlite3_bind_int64(up, 2, order[i + 1 < order.size() ? i + 1 : i]);
      sqlite3_bind_int64(up, 3, order[i]);
      bench::SqliteCheck(sqlite3_step(up), db, "update");
      sqlite3_reset(up);
    }
    sqlite3_finalize(up);
    bench::SqliteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    return order.size() == size_t(n);
  };

  // Warm the cache, then five rounds of each.
  const long hitsOurs = searchOurs(), hitsPeer = searchPeer();
  if (!sortOurs() || !sortPeer()) {
    std::fprintf(stderr, "a sort did not complete\n");
    return 1;
  }
  std::vector<double> so, sp, to, tp;
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = Clock::now();
    searchOurs();
    auto t1 = Clock::now();
    searchPeer();
    auto t2 = Clock::now();
    sortOurs();
    auto t3 = Clock::now();
    sortPeer();
    auto t4 = Clock::now();
    so.push_back(Ms(t0, t1));
    sp.push_back(Ms(t1, t2));
    to.push_back(Ms(t2, t3));
    tp.push_back(Ms(t3, t4));
  }
  sqlite3_close(db);
  files.CloseAll();

  std::printf("entries %d, global hits %ld (sqlite %ld), median of %d rounds\n", n, hitsOurs, hitsPeer, kRounds);
  std::printf("%-36s %10s %10s %8s %8s\n", "", "ours ms", "sqlite ms", "ratio", "target");
  std::printf("%-36s %10.1f %10.1f %8.2f %8s\n", "global search, 21 lines, no case", Median(so), Median(sp),
              Median(so) / Median(sp), "<= 1.0");
  std::printf("%-36s %10.1f %10.1f %8.2f %8s\n", "sort on two levels, links, sync", Median(to), Median(tp),
              Median(to) / Median(tp), "<= 1.0");
  return hitsOurs == hitsPeer ? 0 : 1;
}
