// The dBase III engine inside one process: appending records, reading them
// back as field texts, and the arithmetic of the evaluator.
#include "dbase/DBFENG.h"

#include "BenchScratch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace DBFENG;

namespace {

std::string Scratch() { return bench::ScratchDir(nullptr, "dbbench"); }

FieldList Fields() {
  FieldList fl(6);
  fl[0][0] = "5";
  fl[1] = {"", "0", "20", "C", "NAME", ""};
  fl[2] = {"", "0", "15", "C", "CITY", ""};
  fl[3] = {"", "2", "10", "N", "AMOUNT", ""};
  fl[4] = {"", "0", "8", "D", "WHEN", ""};
  fl[5] = {"", "0", "1", "L", "OK", ""};
  return fl;
}

// Creates the file from Fields() and appends n records of five texts each. f[0] stays empty and
// count is 5, so the field texts sit in f[1] to f[5]. AMOUNT cycles through i % 9973, so i = 10000
// gives "27.25". The error codes are never checked.
void Fill(const std::string& path, int n) {
  std::string p = path;
  int16_t h = 0, err = 0;
  DbCreate(p, h, Fields(), 6, err);
  std::vector<std::string> f(6);
  for (int i = 0; i < n; ++i) {
    f[0].clear();
    f[1] = "Customer " + std::to_string(i);
    f[2] = "Oslo";
    f[3] = std::to_string(i % 9973) + ".25";
    f[4] = "19991225";
    f[5] = "T";
    int16_t count = 5;
    int32_t recno = 0;
    DbAppend(h, err, count, f, recno);
  }
  DbClose(h, err, 0);
}

// Each iteration builds a fresh file of n records. Items are iterations times n, so the reported
// rate is records appended per second.
void BM_Append(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) Fill(Scratch() + "/APPEND", n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Append)->Arg(100000)->Unit(benchmark::kMillisecond);

// The file is filled once, outside the timed loop. Each iteration then opens it, reads every
// record by number from 1 to n, and closes it.
void BM_ReadFields(benchmark::State& state) {
  const int n = int(state.range(0));
  Fill(Scratch() + "/READ", n);
  for (auto _ : state) {
    std::string p = Scratch() + "/READ";
    int16_t h = 0, err = 0, type = 0, fields = 0;
    DbOpen(h, err, p, type, 12);
    std::vector<std::string> texts;
    for (int32_t r = 1; r <= n; ++r) {
      int32_t recno = r;
      DbReadFields(h, err, fields, texts, recno);
      // DoNotOptimize keeps the field texts read for each record from being optimised away.
      benchmark::DoNotOptimize(texts.data());
    }
    DbClose(h, err, 2);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadFields)->Arg(100000)->Unit(benchmark::kMillisecond);

// Times the evaluator alone on one fixed expression that mixes parentheses, MOD, a decimal
// exponent and division.
void BM_CalcExpression(benchmark::State& state) {
  for (auto _ : state) {
    int16_t err = 0;
    benchmark::DoNotOptimize(DbCalcExpression("2*(3+4)-10MOD3+1.5E+2/3", err));
  }
}
BENCHMARK(BM_CalcExpression);

}  // namespace

BENCHMARK_MAIN();
