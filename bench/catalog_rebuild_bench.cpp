// Edit Catalog's rebuild side by side with two peers on the same entries:
//  - ours: the catalog's line 0 widened from 30 to 32 (every entry copied
//    through TMP$$$ with its lines padded, flushed and renamed over the old
//    files);
//  - SQLite: the same rows copied into a new table with line 0 padded to 32
//    characters (CREATE TABLE ... AS SELECT in one transaction);
//  - the floor: a plain copy of the entries file, flushed.
// Usage: bench_catalog_rebuild [folder] [entries]
#include "storage/SaveMarkTesting.h"
#include "setup/CatalogOps.h"
#include "storage/CatalogFiles.h"

#include "platform/FileIo.h"

#include <sqlite3.h>

#include "BenchScratch.h"
#include "CatalogBench.h"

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

int main(int argc, char** argv) {
  const std::filesystem::path dir = bench::ScratchDir(argc > 1 ? argv[1] : nullptr, "qiv_bench_rebuild");
  const int n = argc > 2 ? std::atoi(argv[2]) : 100000;
  const std::vector<size_t> widths = {30, 20, 10, 8};

  const auto rows = bench::WordRows(n, widths);

  plat::FileTable files;
  CatalogState st(files);
  LineDefTable defs;
  CatalogHeader h = bench::MakeCatalog(st, dir, widths, defs);
  {
    const int16_t no = OpenCatalog(st, dir.string(), "BENCH");
    if (no == 0) return 1;
    EntryRecord e;
    e.Status = kStatusActive;
    for (int i = 0; i < n; ++i) {
      for (size_t l = 0; l < widths.size(); ++l) e.Lines[l] = rows[size_t(i)][l];
      WriteEntry(::qiv::TestChange(st, no), st, e, h, float(i + 1), no);
    }
    h.EntryCount = float(n);
    WriteCatalogHeader(::qiv::TestChange(st, no), st, no, h);
    files.CloseAll();
  }
  const std::string dat = (dir / "BENCH.DAT").string();
  const auto size = std::filesystem::file_size(dat);

  // The floor: the same bytes copied and flushed.
  auto t0 = Clock::now();
  {
    const std::string copy = (dir / "COPY.DAT").string();
    std::filesystem::copy_file(dat, copy);
    const int fd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || !plat::io::Sync(fd)) return 1;
    ::close(fd);
  }
  auto t1 = Clock::now();
  const double copyMs = Ms(t0, t1);

  // The catalog as it was before any rebuild, put back before each of ours.
  std::filesystem::copy_file(dat, dir / "ORIG.DAT");
  std::filesystem::copy_file(dir / "BENCH.SET", dir / "ORIG.SET");
  const auto rebuildOurs = [&] {
    std::filesystem::copy_file(dir / "ORIG.DAT", dat, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir / "ORIG.SET", dir / "BENCH.SET", std::filesystem::copy_options::overwrite_existing);
    CatalogHeader edited = h;
    edited.LineLengths[0] = 32;
    edited.RecordLength = int16_t(RecordLengthFor(edited));
    FormulaTable formulas{};
    const auto t0 = Clock::now();
    const int err = RewriteCatalog(st, dir.string(), "BENCH", h, defs, edited, formulas);
    const double ms = Ms(t0, Clock::now());
    if (err != 0) {
      std::fprintf(stderr, "rebuild failed: %d\n", err);
      std::exit(1);
    }
    return ms;
  };

  sqlite3* db = nullptr;
  bench::SqliteCheck(sqlite3_open((dir / "bench.db").string().c_str(), &db), db, "open");
  bench::SqliteCheck(sqlite3_exec(db, bench::kEntryTable, nullptr, nullptr, nullptr), db, "create");
  bench::InsertRows(db, rows);
  const auto rebuildPeer = [&] {
    bench::SqliteCheck(sqlite3_exec(db, "DROP TABLE IF EXISTS e2", nullptr, nullptr, nullptr), db, "drop");
    const auto t0 = Clock::now();
    bench::SqliteCheck(
        sqlite3_exec(db,
                     "BEGIN; CREATE TABLE e2 AS SELECT status, substr(l0 || '  ', 1, 32) AS l0, l1, l2, l3, nx, pv, "
                     "memo FROM e; COMMIT;",
                     nullptr, nullptr, nullptr),
        db, "rebuild");
    return Ms(t0, Clock::now());
  };

  bench::Paired rebuild;
  rebuild.Run(7, rebuildOurs, rebuildPeer);
  sqlite3_close(db);

  std::printf("entries %d, entries file %.1f MB\n", n, double(size) / 1e6);
  rebuild.Print("rebuild (line 0 from 30 to 32)", "sqlite copy, wider");
  std::printf("%-36s %9.1f ms (ours' median is %.2fx it)\n", "floor: plain copy of the file, flushed", copyMs,
              bench::Median(rebuild.ours) / copyMs);
  return 0;
}
