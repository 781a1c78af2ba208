#pragma once
// What the catalog benchmarks share: milliseconds between two clock
// readings, line texts made of words of mixed case, an empty catalog with
// lines of given widths, and a stop on any SQLite failure.
#include "storage/CatalogFiles.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A line of `width` characters: random words of mixed case, blank-padded.
inline std::string WordText(std::mt19937& rng, size_t width) {
  static const char* const kWords[] = {"alpha", "Bravo", "CRAB", "delta", "Echo",     "foxtrot", "Golf",  "hotel",
                                       "India", "juliet", "KILO", "lima",  "Mike", "november", "Oscar",   "papa"};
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
  st.CatalogDir = dir.string();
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

}  // namespace bench
