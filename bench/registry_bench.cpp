// The registry store as the folder-list tool uses it: the shell extension
// reads the whole folder list and writes its statistics on every context
// menu; the configuration program rewrites the list on every save.
#include "folderlist/FolderListTree.h"
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"

#include <benchmark/benchmark.h>

using namespace folderlist;

namespace {

// Builds groups × perGroup folder paths, plus perGroup root folders. For example, {5, 5} gives 25
// group folders and 5 root folders, and {20, 20} gives 400 and 20.
FolderList MakeList(int groups, int perGroup) {
  FolderList l;
  for (int g = 0; g < groups; ++g) {
    FolderGroup group{"Group " + std::to_string(g), {}};
    for (int f = 0; f < perGroup; ++f)
      group.folders.push_back("/home/user/projects/g" + std::to_string(g) + "/f" + std::to_string(f));
    l.groups.push_back(std::move(group));
  }
  for (int f = 0; f < perGroup; ++f) l.rootFolders.push_back("/srv/root" + std::to_string(f));
  return l;
}

// The list is saved once before timing. Each iteration then does the reads and writes of one
// context menu: menu options, the whole folder list, the statistics (group count and 10) and the
// version values.
void BM_MenuBuildReads(benchmark::State& state) {
  // The store object is declared first, so it lives across every registry call in this benchmark.
  plat::reg::ScopedStore store;
  FolderListTree tree;
  const Options options = tree.LoadSettings().options;
  tree.SaveSettings(options, MakeList(int(state.range(0)), int(state.range(1))));
  for (auto _ : state) {
    MenuOptions o = ReadMenuOptions();
    FolderList l = ReadFolderList();
    WriteMenuStatistics({uint32_t(l.groups.size()), 10});
    WriteVersionValues("/opt/vantro/libvantro.so");
    benchmark::DoNotOptimize(o);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MenuBuildReads)->Args({5, 5})->Args({20, 20})->Unit(benchmark::kMicrosecond);

// Options are loaded once before timing, and each iteration rewrites the same list with them.
void BM_Save(benchmark::State& state) {
  plat::reg::ScopedStore store;
  FolderListTree tree;
  FolderList list = MakeList(int(state.range(0)), int(state.range(1)));
  const Options options = tree.LoadSettings().options;
  for (auto _ : state) tree.SaveSettings(options, list);
}
BENCHMARK(BM_Save)->Args({5, 5})->Args({20, 20})->Unit(benchmark::kMicrosecond);

// The counter grows on every iteration, so each write stores a different value.
void BM_SingleWrite(benchmark::State& state) {
  plat::reg::ScopedStore store;
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kSettingsKey, true);
  uint32_t i = 0;
  for (auto _ : state) k.WriteDword("MenuOurCount", ++i);
}
BENCHMARK(BM_SingleWrite)->Unit(benchmark::kMicrosecond);

// The value is written once before the loop, so only reads are timed.
void BM_ReadDword(benchmark::State& state) {
  plat::reg::ScopedStore store;
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kSettingsKey, true);
  k.WriteDword("MoveByDefault", 1);
  for (auto _ : state) benchmark::DoNotOptimize(k.ReadDword("MoveByDefault"));
}
BENCHMARK(BM_ReadDword)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
