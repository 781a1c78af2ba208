#pragma once
// What the catalog benchmarks share: milliseconds between two clock
// readings, paired rounds against a peer with their medians, spread and the
// machine's load, a phase's peak memory, line texts made of words of mixed
// case, an empty catalog with lines of given widths, and a stop on any
// SQLite failure.
#include "storage/CatalogFiles.h"

#include <sqlite3.h>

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

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The one-minute load average, as uptime shows it.
inline double Load() {
  double l = -1;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &l) != 1) l = -1;
    std::fclose(f);
  }
  return l;
}

// A phase's peak memory: the resident-set high-water mark is reset before
// it, and the figure is how far the peak rose above what the process held
// when the phase began.
inline long StatusKb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n);
  std::fclose(f);
  return kb;
}
struct PeakMeter {
  long base = 0;
  long sqliteBase = 0;
  void Start() {
    malloc_trim(0);  // memory freed earlier goes back, so the phase's own shows
    sqlite3_memory_highwater(1);
    sqliteBase = long(sqlite3_memory_used());
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);  // resets the high-water mark
      std::fclose(f);
    }
    base = StatusKb("VmRSS:");
  }
  double MiB() const { return double(StatusKb("VmHWM:") - base) / 1024.0; }
  // SQLite's own heap (its page cache included) above the start.
  double SqliteMiB() const { return double(sqlite3_memory_highwater(0) - sqliteBase) / 1048576.0; }
};

// Rounds of ours and the peer's run one after the other (alternating which
// goes first), each with the load when it ran: the medians, the median of
// the rounds' ratios and their spread (lowest to highest).
struct Paired {
  std::vector<double> ours, peer, load;
  // rounds of ours() and peer() (each returns its milliseconds), ours first
  // in the even rounds; the even rounds also measure each side's peak
  // memory: the process's for ours, SQLite's heap for the peer.
  template <class Ours, class Peer>
  void Run(int rounds, Ours ours, Peer peer) {
    for (int round = 0; round < rounds; ++round) {
      double o, p;
      if (round % 2 == 0) {
        meter.Start();
        o = ours();
        peakOurs = std::max(peakOurs, meter.MiB());
        meter.Start();
        p = peer();
        peakPeer = std::max(peakPeer, meter.SqliteMiB());
      } else {
        p = peer();
        o = ours();
      }
      Add(o, p);
    }
  }
  void Add(double o, double p) {
    ours.push_back(o);
    peer.push_back(p);
    load.push_back(Load());
  }
  void Print(const char* what, const char* peerName) const {
    std::vector<double> r;
    for (size_t i = 0; i < ours.size(); ++i) r.push_back(ours[i] / peer[i]);
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    const auto [llo, lhi] = std::minmax_element(load.begin(), load.end());
    std::printf("%-36s ours %9.1f ms  %-22s %9.1f ms  ratio %.2f (%.2f-%.2f, %zu rounds)  load %.1f-%.1f\n", what,
                Median(ours), peerName, Median(peer), Median(r), *lo, *hi, r.size(), *llo, *lhi);
    std::printf("  peak memory: ours %.1f MiB, sqlite (its heap) %.1f MiB\n", peakOurs, peakPeer);
  }
  PeakMeter meter;
  double peakOurs = 0, peakPeer = 0;
};

// A line of `width` characters: random words of mixed case, blank-padded.
inline std::string WordText(std::mt19937& rng, size_t width) {
  static const char* const kWords[] = {"alpha", "Bravo",  "CRAB", "delta", "Echo", "foxtrot",  "Golf",  "hotel",
                                       "India", "juliet", "KILO", "lima",  "Mike", "november", "Oscar", "papa"};
  std::string s;
  while (s.size() < width) s += std::string(kWords[rng() % 16]) + " ";
  s.resize(width, ' ');
  return s;
}

// The texts of n entries, a line of each width, the same in every run.
inline std::vector<std::vector<std::string>> WordRows(int n, const std::vector<size_t>& widths) {
  std::mt19937 rng(42);
  std::vector<std::vector<std::string>> rows(static_cast<size_t>(n));
  for (auto& r : rows)
    for (size_t w : widths) r.push_back(WordText(rng, w));
  return rows;
}

// Creates the empty catalog BENCH in dir, its first lines of the widths
// given, and returns its header.
inline qiv::CatalogHeader MakeCatalog(qiv::CatalogState& st, const std::filesystem::path& dir,
                                      const std::vector<size_t>& widths, qiv::LineDefTable& defs) {
  st.Paths.CatalogDir = dir.string();
  qiv::CatalogHeader h;
  qiv::NewCatalogDefaults(st, "BENCH", defs, h);
  for (size_t i = 0; i < widths.size(); ++i) h.LineLengths[i] = int16_t(widths[i]);
  h.RecordLength = int16_t(qiv::RecordLengthFor(h));
  qiv::CreateCatalog(st, (dir / "BENCH").string(), defs, h);
  return h;
}

inline void SqliteCheck(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The table e of the catalog benchmarks (a row per entry, the four texts as
// they are) filled with rows in one transaction.
inline void InsertRows(sqlite3* db, const std::vector<std::vector<std::string>>& rows) {
  SqliteCheck(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* ins = nullptr;
  SqliteCheck(sqlite3_prepare_v2(db, "INSERT INTO e VALUES(5,?,?,?,?,0,0,0)", -1, &ins, nullptr), db, "prepare");
  for (const auto& r : rows) {
    for (int c = 0; c < 4; ++c)
      sqlite3_bind_text(ins, c + 1, r[size_t(c)].data(), int(r[size_t(c)].size()), SQLITE_STATIC);
    SqliteCheck(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  SqliteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}
constexpr const char* kEntryTable =
    "CREATE TABLE e(status REAL, l0 TEXT, l1 TEXT, l2 TEXT, l3 TEXT, nx REAL, pv REAL, memo REAL)";

}  // namespace bench
