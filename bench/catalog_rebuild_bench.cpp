// Edit Catalog's rebuild side by side with two peers on the same entries:
//  - ours: the catalog's line 0 widened from 30 to 32 (every entry copied
//    through TMP$$$ with its lines padded, flushed and renamed over the old
//    files);
//  - SQLite: the same rows copied into a new table with line 0 padded to 32
//    characters (CREATE TABLE ... AS SELECT in one transaction);
//  - the floor: a plain copy of the entries file, flushed.
// Usage: bench_catalog_rebuild [folder] [entries]
#include "setup/CatalogOps.h"
#include "storage/CatalogFiles.h"

#include "platform/FileIo.h"

#include <sqlite3.h>

#include "BenchScratch.h"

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
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

const char* kWords[] = {"alpha", "Bravo", "CRAB", "delta", "Echo", "foxtrot", "Golf", "hotel",
                        "India", "juliet", "KILO", "lima", "Mike", "november", "Oscar", "papa"};

std::string Text(std::mt19937& rng, size_t width) {
  std::string s;
  while (s.size() < width) s += std::string(kWords[rng() % 16]) + " ";
  s.resize(width, ' ');
  return s;
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = bench::ScratchDir(argc > 1 ? argv[1] : nullptr, "qiv_bench_rebuild");
  const int n = argc > 2 ? std::atoi(argv[2]) : 100000;
  const std::vector<size_t> widths = {30, 20, 10, 8};

  std::mt19937 rng(42);
  std::vector<std::vector<std::string>> rows(static_cast<size_t>(n));
  for (auto& r : rows)
    for (size_t w : widths) r.push_back(Text(rng, w));

  plat::FileTable files;
  CatalogState st(files);
  st.CatalogDir = dir.string();
  LineDefTable defs;
  CatalogHeader h;
  NewCatalogDefaults(st, "BENCH", defs, h);
  for (size_t i = 0; i < widths.size(); ++i) h.LineLengths[i] = int16_t(widths[i]);
  h.RecordLength = int16_t(RecordLengthFor(h));
  CreateCatalog(st, (dir / "BENCH").string(), defs, h);
  {
    const int16_t no = OpenCatalog(st, dir.string(), "BENCH");
    if (no == 0) return 1;
    EntryRecord e;
    e.Status = kStatusActive;
    for (int i = 0; i < n; ++i) {
      for (size_t l = 0; l < widths.size(); ++l) e.Lines[l] = rows[size_t(i)][l];
      WriteEntry(st, e, h, float(i + 1), no);
    }
    h.EntryCount = float(n);
    WriteCatalogHeader(st, no, h);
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

  CatalogHeader edited = h;
  edited.LineLengths[0] = 32;
  edited.RecordLength = int16_t(RecordLengthFor(edited));
  FormulaTable formulas{};
  t0 = Clock::now();
  const int err = RewriteCatalog(st, dir.string(), "BENCH", h, defs, edited, formulas);
  t1 = Clock::now();
  const double oursMs = Ms(t0, t1);
  if (err != 0) {
    std::fprintf(stderr, "rebuild failed: %d\n", err);
    return 1;
  }

  sqlite3* db = nullptr;
  Check(sqlite3_open((dir / "bench.db").string().c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "CREATE TABLE e(status REAL, l0 TEXT, l1 TEXT, l2 TEXT, l3 TEXT, nx REAL, pv REAL, memo REAL)",
                     nullptr, nullptr, nullptr), db, "create");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* ins = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO e VALUES(5,?,?,?,?,0,0,0)", -1, &ins, nullptr), db, "prepare");
  for (const auto& r : rows) {
    for (int c = 0; c < 4; ++c) sqlite3_bind_text(ins, c + 1, r[size_t(c)].data(), int(r[size_t(c)].size()), SQLITE_STATIC);
    Check(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  t0 = Clock::now();
  Check(sqlite3_exec(db,
                     "BEGIN; CREATE TABLE e2 AS SELECT status, substr(l0 || '  ', 1, 32) AS l0, l1, l2, l3, nx, pv, "
                     "memo FROM e; COMMIT;",
                     nullptr, nullptr, nullptr),
        db, "rebuild");
  t1 = Clock::now();
  const double peerMs = Ms(t0, t1);
  sqlite3_close(db);

  std::printf("entries %d, entries file %.1f MB\n", n, double(size) / 1e6);
  std::printf("%-34s %10s\n", "", "ms");
  std::printf("%-34s %10.1f\n", "rebuild (line 0 from 30 to 32)", oursMs);
  std::printf("%-34s %10.1f  ratio %.2f\n", "sqlite copy into a wider table", peerMs, oursMs / peerMs);
  std::printf("%-34s %10.1f  ratio %.2f\n", "plain copy of the file, flushed", copyMs, oursMs / copyMs);
  return 0;
}
