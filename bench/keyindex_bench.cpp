// Key index files side by side with SQLite on the same data:
//  - a rebuild of three line indexes over 100,000 entries against
//    CREATE INDEX ... COLLATE NOCASE on the same three columns;
//  - one entry's save (old keys out, new keys in, indexes closed) against
//    one row's UPDATE of the three indexed columns in its own transaction.
// Ours runs the catalog manager's own procedures on a catalog of that many
// entries (reading the entries file included); both sides write to the same
// folder and sync to disk as they commit.
// Usage: bench_keyindex [folder] [entries] [walk]
// With "walk" only the key walk is measured (the indexes built once).
#include "storage/SaveMark.h"
#include "storage/SaveMarkTesting.h"
#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"
#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/LineIndexes.h"

#include <sqlite3.h>

#include "BenchScratch.h"
#include "CatalogBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace qivlib;
using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::PeakMeter;

namespace {


const char* kWords[] = {"alpha",
                        "Bravo",
                        "CHARLIE",
                        "delta",
                        "Echo",
                        "foxtrot",
                        "Golf",
                        "hotel",
                        "India",
                        "juliet",
                        "Kilo",
                        "LIMA",
                        "mike",
                        "November",
                        "oscar",
                        "Papa",
                        "quebec",
                        "Romeo",
                        "sierra",
                        "Tango",
                        "uniform",
                        "Victor",
                        "whiskey",
                        "X-ray",
                        "yankee",
                        "Zulu",
                        "\xe9t\xe9",
                        "\xc9"
                        "cole",
                        "M\xfcller",
                        "smith",
                        "Smith",
                        "SMITH"};

std::string Line(std::mt19937& rng, size_t width) {
  std::string s;
  std::uniform_int_distribution<size_t> w(0, std::size(kWords) - 1);
  while (s.size() < width) {
    s += kWords[w(rng)];
    s += ' ';
    s += std::to_string(rng() % 1000);
    s += ' ';
  }
  s.resize(width);  // padded to the line's width, as stored
  return s;
}

struct Entry {
  std::string line[6];
};
const size_t kWidth[6] = {30, 20, 10, 40, 8, 12};

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "?");
    std::exit(1);
  }
}

// Counts the page reads of the index engine.
struct PageReads : qivlib::indextest::IndexIo {
  long count = 0;
  ssize_t Pread(int fd, void* buf, size_t n, off_t off) override {
    ++count;
    return IndexIo::Pread(fd, buf, n, off);
  }
};

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // A folder of our own inside the one given: only that one is removed.
  const std::string dir = bench::ScratchDir(argc > 1 ? argv[1] : nullptr, "bench_keyindex");
  int n = argc > 2 ? std::atoi(argv[2]) : 100000;
  InitIndexes();

  std::mt19937 rng(1234);
  std::vector<Entry> entries(size_t(n) + 1);
  for (int i = 1; i <= n; ++i)
    for (int l = 0; l < 6; ++l) entries[size_t(i)].line[l] = Line(rng, kWidth[l]);

  // ---- the catalog: three keyed lines among plain ones, every entry active
  qiv::CatalogState st;
  st.Paths.CatalogDir = dir;
  st.Catalog.CatalogName = "BENCH";
  {
    qiv::LineDefTable defs;
    qiv::CatalogHeader h;
    qiv::NewCatalogDefaults(st, "BENCH", defs, h);
    for (int l = 0; l < 6; ++l) h.LineLengths[size_t(l)] = int16_t(kWidth[l]);
    for (int l = 0; l < 3; ++l) defs[size_t(l)].LineType = qiv::kLineKeyed;
    h.RecordLength = int16_t(qiv::RecordLengthFor(h));
    qiv::CreateCatalog(st, dir + "/BENCH", defs, h);
  }
  st.Catalog.CatalogFileNo = qiv::OpenCatalog(st, dir, "BENCH");
  if (st.Catalog.CatalogFileNo <= 0) return 1;
  {
    ::qiv::TestChange change(st);
    qiv::EntryRecord rec;
    rec.Status = qiv::kStatusActive;
    for (int i = 1; i <= n; ++i) {
      for (int l = 0; l < 6; ++l) rec.Lines[size_t(l)] = entries[size_t(i)].line[l];
      if (qiv::WriteEntry(change, st, rec, st.Catalog.CurrentHeader, float(i), st.Catalog.CatalogFileNo) != 0) return 1;
    }
    st.Catalog.CurrentHeader.EntryCount = float(n);
    qiv::WriteCatalogHeader(change, st, st.Catalog.CatalogFileNo, st.Catalog.CurrentHeader);
  }

  // ---- re-index: ours, as the catalog manager's Re-index runs it
  const bool walkOnly = argc > 3 && std::strcmp(argv[3], "walk") == 0;
  const int kRounds = walkOnly ? 1 : 5;
  std::vector<double> ours, theirs;
  PeakMeter meter;
  double reindexPeak = 0, sqlitePeak = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (round == 0) meter.Start();
    auto t0 = Clock::now();
    qiv::IndexTable slots;
    // One change for the whole rebuild, as ReIndex holds it.
    qiv::CatalogChange change(st, qiv::MarkedChange::Save);
    if (!qiv::CreateAllIndexes(change, st, slots, st.Catalog.LineDefs, st.Catalog.CurrentHeader)) return 1;
    qiv::EntryRecord rec;
    qiv::EntryScanner scan(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
    for (int i = 1; i <= n; ++i) {
      scan.Read(rec, i);
      if (rec.Status != qiv::kStatusDeleted) qiv::AddEntryKeys(change, st, slots, rec.Lines, float(i));
    }
    qiv::CloseAllIndexes(st.Indexes, slots);
    ours.push_back(Ms(t0, Clock::now()));
    if (round == 0) reindexPeak = meter.MiB();
  }
  std::string idx[3];
  for (int l = 0; l < 3; ++l) idx[l] = dir + "/" + qiv::IndexFileName(int16_t(l), "BENCH");
  // The part of it that only reads the entries.
  std::vector<double> readOnly;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    qiv::EntryRecord rec;
    qiv::EntryScanner scan(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
    for (int i = 1; i <= n; ++i) scan.Read(rec, i);
    readOnly.push_back(Ms(t0, Clock::now()));
  }

  // ---- rebuild: SQLite, the rows already in the table
  std::string dbPath = dir + "/bench.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return 1;
  Exec(db, "PRAGMA synchronous=FULL");
  Exec(db, "CREATE TABLE entry(id INTEGER PRIMARY KEY, l0 TEXT, l1 TEXT, l2 TEXT, l3 TEXT, l4 TEXT, l5 TEXT)");
  Exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO entry VALUES(?,?,?,?,?,?,?)", -1, &ins, nullptr);
  for (int i = 1; i <= n; ++i) {
    sqlite3_bind_int(ins, 1, i);
    for (int l = 0; l < 6; ++l) {
      const std::string& t = entries[size_t(i)].line[l];
      sqlite3_bind_text(ins, 2 + l, t.data(), int(t.size()), SQLITE_TRANSIENT);
    }
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  Exec(db, "COMMIT");
  for (int round = 0; round < kRounds; ++round) {
    Exec(db, "DROP INDEX IF EXISTS i0; DROP INDEX IF EXISTS i1; DROP INDEX IF EXISTS i2");
    if (round == 0) meter.Start();
    auto t0 = Clock::now();
    Exec(db, "BEGIN");
    Exec(db, "CREATE INDEX i0 ON entry(l0 COLLATE NOCASE)");
    Exec(db, "CREATE INDEX i1 ON entry(l1 COLLATE NOCASE)");
    Exec(db, "CREATE INDEX i2 ON entry(l2 COLLATE NOCASE)");
    Exec(db, "COMMIT");
    theirs.push_back(Ms(t0, Clock::now()));
    if (round == 0) sqlitePeak = meter.SqliteMiB();
  }
  double mo = Median(ours), mt = Median(theirs);
  std::printf("entries: %d, three keyed lines, folder %s\n", n, dir.c_str());
  std::printf("reading the entries alone       %8.1f ms\n", Median(readOnly));
  std::printf("re-index, 3 keyed lines ours %8.1f ms   sqlite CREATE INDEX x3 %8.1f ms   ratio %.2f\n", mo, mt,
              mo / mt);
  std::printf("re-index peak memory     ours %8.1f MiB  sqlite (its heap)      %8.1f MiB\n", reindexPeak, sqlitePeak);

  // ---- a full walk of one index in key order: ours through a fresh handle,
  // SQLite through its index; paired rounds, alternating which goes first
  {
    bench::Paired walk;
    int64_t seen = 0, rows = 0;
    std::string key;
    const auto walkOurs = [&] {
      auto t0 = Clock::now();
      int16_t h;
      seen = 0;
      if (OpenNDX(h, idx[0], kOpenExisting) != IDX_OK) std::exit(1);
      int32_t e;
      for (int16_t rc = GetFirst(h, e); rc == IDX_OK; rc = GetNext(h, e)) {
        GetCurrentKey(h, key, e);
        ++seen;
      }
      CloseNDX(h);
      return Ms(t0, Clock::now());
    };
    const auto walkPeer = [&] {
      auto t0 = Clock::now();
      sqlite3_stmt* walk = nullptr;
      sqlite3_prepare_v2(db, "SELECT l0, id FROM entry INDEXED BY i0 ORDER BY l0 COLLATE NOCASE", -1, &walk, nullptr);
      rows = 0;
      while (sqlite3_step(walk) == SQLITE_ROW) {
        key.assign(reinterpret_cast<const char*>(sqlite3_column_text(walk, 0)), size_t(sqlite3_column_bytes(walk, 0)));
        ++rows;
      }
      sqlite3_finalize(walk);
      return Ms(t0, Clock::now());
    };
    walk.Run(7, walkOurs, walkPeer);
    char what[64];
    std::snprintf(what, sizeof what, "full key walk (%lld keys)", static_cast<long long>(seen));
    walk.Print(what, "sqlite index scan");
    if (rows != seen) std::printf("  (sqlite walked %lld rows)\n", static_cast<long long>(rows));
  }
  if (walkOnly) {
    sqlite3_close(db);
    return 0;
  }

  // ---- single save: ours, as the main window saves an edited entry
  std::uniform_int_distribution<int> pickEntry(1, n);
  const int kSaves = 200;
  std::vector<double> saveOurs, saveTheirs;
  PageReads reads;
  qivlib::indextest::SetIndexIo(&reads);
  for (int s = 0; s < kSaves; ++s) {
    int e = pickEntry(rng);
    qiv::EntryRecord old, rec;
    qiv::ReadEntry(st, old, st.Catalog.CurrentHeader, float(e), st.Catalog.CatalogFileNo);
    rec = old;
    for (int l = 0; l < 3; ++l) rec.Lines[size_t(l)] = Line(rng, kWidth[l]);
    auto t0 = Clock::now();
    qiv::IndexTable slots;
    {
      // One save is one change: its lock and mark are part of its cost.
      qiv::CatalogChange change(st, qiv::MarkedChange::Save);
      qiv::OpenCatalogIndexes(st, slots);
      qiv::RemoveEntryKeys(change, st, slots, old.Lines, float(e));
      qiv::WriteEntry(change, st, rec, st.Catalog.CurrentHeader, float(e), st.Catalog.CatalogFileNo);
      qiv::AddEntryKeys(change, st, slots, rec.Lines, float(e));
      qiv::CloseAllIndexes(st.Indexes, slots);
    }
    saveOurs.push_back(Ms(t0, Clock::now()));
  }
  qivlib::indextest::SetIndexIo(nullptr);
  // ---- single save: SQLite
  sqlite3_stmt* up = nullptr;
  sqlite3_prepare_v2(db, "UPDATE entry SET l0=?, l1=?, l2=? WHERE id=?", -1, &up, nullptr);
  for (int s = 0; s < kSaves; ++s) {
    int e = pickEntry(rng);
    std::string k[3];
    for (int l = 0; l < 3; ++l) k[l] = Line(rng, kWidth[l]);
    auto t0 = Clock::now();
    for (int l = 0; l < 3; ++l) sqlite3_bind_text(up, 1 + l, k[l].data(), int(k[l].size()), SQLITE_STATIC);
    sqlite3_bind_int(up, 4, e);
    if (sqlite3_step(up) != SQLITE_DONE) return 1;
    sqlite3_reset(up);
    saveTheirs.push_back(Ms(t0, Clock::now()));
  }
  sqlite3_finalize(up);
  sqlite3_close(db);
  double so = Median(saveOurs), sq = Median(saveTheirs);
  std::printf("single save (3 indexes) ours %8.3f ms   sqlite UPDATE       %8.3f ms   ratio %.2f\n", so, sq, so / sq);
  std::printf("  page reads per save, 3 indexes: %.1f\n", double(reads.count) / kSaves);
  uintmax_t bytes = 0;
  for (int l = 0; l < 3; ++l) bytes += fs::file_size(idx[l]);
  std::printf("index files: %ju bytes in all\n", bytes);
  return 0;
}
