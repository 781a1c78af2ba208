// Catalog entries side by side with SQLite on the same data:
//  - writing N entries (a block of entries per positioned write, as bulk
//    loads write them) against inserting N rows in one transaction, in
//    paired rounds;
//  - a sequential search over every entry (read a block at a time as the
//    search does, then the criteria test with a case-insensitive substring
//    condition) against
//    SELECT count(*) ... WHERE line0 LIKE '%ab%';
//  - 10,000 entries read at random numbers against SELECT by rowid.
// Usage: bench_catalog_entries [folder] [entries]
#include "storage/SaveMarkTesting.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/EntryScan.h"

#include <sqlite3.h>

#include "BenchScratch.h"
#include "CatalogBench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace qiv;
using bench::Clock;
using bench::Ms;

int main(int argc, char** argv) {
  // A folder of our own inside the one given: only that one is removed.
  const std::filesystem::path dir = bench::ScratchDir(argc > 1 ? argv[1] : nullptr, "qiv_bench_entries");
  const int n = argc > 2 ? std::atoi(argv[2]) : 100000;
  const std::vector<size_t> widths = {30, 20, 10, 8};

  // The same texts for both sides.
  const auto rows = bench::WordRows(n, widths);

  plat::FileTable files;
  CatalogState st(files);
  LineDefTable defs;
  CatalogHeader h;
  int16_t no = 0;
  EntryRecord e;
  e.Status = kStatusActive;

  sqlite3* db = nullptr;
  bench::SqliteCheck(sqlite3_open((dir / "bench.db").string().c_str(), &db), db, "open");

  // Both sides write into new files each round.
  const auto writeOurs = [&] {
    files.CloseAll();
    std::filesystem::remove(dir / "BENCH.DAT");
    std::filesystem::remove(dir / "BENCH.SET");
    h = bench::MakeCatalog(st, dir, widths, defs);
    no = OpenCatalog(st, dir.string(), "BENCH");
    if (no == 0) std::exit(1);
    const auto t0 = Clock::now();
    ::qiv::TestChange change(st, no);
    EntryWriter out(change, st, h, no);
    for (int i = 0; i < n; ++i) {
      for (size_t l = 0; l < widths.size(); ++l) e.Lines[l] = rows[size_t(i)][l];
      if (out.Put(e, i + 1) != 0) std::exit(1);
    }
    if (out.Flush() != 0) std::exit(1);
    h.EntryCount = float(n);
    WriteCatalogHeader(::qiv::TestChange(st, no), st, no, h);
    return Ms(t0, Clock::now());
  };
  const auto writePeer = [&] {
    bench::SqliteCheck(sqlite3_exec(db, "DROP TABLE IF EXISTS e", nullptr, nullptr, nullptr), db, "drop");
    bench::SqliteCheck(sqlite3_exec(db, bench::kEntryTable, nullptr, nullptr, nullptr), db, "create");
    const auto t0 = Clock::now();
    bench::InsertRows(db, rows);
    return Ms(t0, Clock::now());
  };
  bench::Paired write;
  write.Run(7, writeOurs, writePeer);

  st.Search.Criteria[0] = {0, "ab"};
  st.Search.CriteriaCount = 1;
  auto t0 = Clock::now();
  long hitsOurs = 0;
  {
    // As the main window's search walks the entries: a block at a time.
    EntryScanner scan(st, h, no);
    for (int i = 1; i <= n; ++i) {
      scan.Read(e, i);
      if (SearchCriteriaTest(st.Search, e) == -1) ++hitsOurs;
    }
  }
  auto t1 = Clock::now();
  const double searchOurs = Ms(t0, t1);

  std::mt19937 pick(7);
  t0 = Clock::now();
  for (int i = 0; i < 10000; ++i) ReadEntry(st, e, h, float(1 + pick() % uint32_t(n)), no);
  t1 = Clock::now();
  const double randomOurs = Ms(t0, t1);
  files.CloseAll();

  t0 = Clock::now();
  sqlite3_stmt* q = nullptr;
  bench::SqliteCheck(sqlite3_prepare_v2(db, "SELECT count(*) FROM e WHERE status <> 9 AND l0 LIKE '%ab%'", -1, &q,
                                        nullptr),
                     db, "q");
  bench::SqliteCheck(sqlite3_step(q), db, "count");
  const long hitsPeer = long(sqlite3_column_int64(q, 0));
  sqlite3_finalize(q);
  t1 = Clock::now();
  const double searchPeer = Ms(t0, t1);

  pick.seed(7);
  t0 = Clock::now();
  bench::SqliteCheck(sqlite3_prepare_v2(db, "SELECT * FROM e WHERE rowid = ?", -1, &q, nullptr), db, "q2");
  for (int i = 0; i < 10000; ++i) {
    sqlite3_bind_int64(q, 1, 1 + pick() % uint32_t(n));
    bench::SqliteCheck(sqlite3_step(q), db, "row");
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  t1 = Clock::now();
  const double randomPeer = Ms(t0, t1);
  sqlite3_close(db);

  std::printf("entries %d, hits %ld (peer %ld)\n", n, hitsOurs, hitsPeer);
  std::printf("%-34s %10s %10s %8s\n", "", "ours ms", "sqlite ms", "ratio");
  std::printf("%-34s %10.1f %10.1f %8.2f\n", "sequential search (substring)", searchOurs, searchPeer,
              searchOurs / searchPeer);
  std::printf("%-34s %10.1f %10.1f %8.2f\n", "10,000 random entry reads", randomOurs, randomPeer,
              randomOurs / randomPeer);
  write.Print("write all entries", "sqlite INSERT, 1 txn");
  return hitsOurs == hitsPeer ? 0 : 1;
}
