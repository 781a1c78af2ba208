// One right-click over a 20 x 20 folder list, in the host's process: the
// registry part (finding the handler, the extension's reads and its
// statistics), the whole session (loading the extension, building and
// releasing the menu) and the popup built from it (offscreen).
#include "folderlist/FolderListTree.h"
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"
#include "shellhost/MenuView.h"
#include "shellhost/Session.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Built once by each benchmark before its loop: it registers the library, stores 20 groups of 20
// folders (400 in all), and writes a one-byte file for the sessions to open.
struct World {
  plat::reg::ScopedStore store;
  std::string file;
  World() {
    std::string err;
    // Neither the result nor err is checked here.
    shellhost::RegisterLibrary(VANTRO_LIBRARY, true, &err);
    for (int g = 0; g < 20; ++g) {
      // Each group's key is opened before its 20 folders are added to it.
      plat::reg::Key::Open(plat::reg::Hive::CurrentUser,
                           std::string(folderlist::kFoldersKey) + "\\Group " + std::to_string(g), true);
      for (int f = 0; f < 20; ++f)
        folderlist::AddFolderToGroup("Group " + std::to_string(g),
                                     "/home/user/projects/g" + std::to_string(g) + "/folder " + std::to_string(f));
    }
    // The file lives in the store's own directory, so it goes away with the store.
    file = store.Dir() + "/a.txt";
    std::ofstream(file) << "a";
  }
};

void BM_RegistryPart(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    auto handlers = shellhost::FindHandlers(false);
    auto options = folderlist::ReadMenuOptions();
    auto list = folderlist::ReadFolderList();
    benchmark::DoNotOptimize(handlers);
    benchmark::DoNotOptimize(options);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_RegistryPart)->Unit(benchmark::kMicrosecond);

void BM_SessionOpenClose(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    shellhost::Session s;
    // Open must return 1. Anything else marks the run as failed with "no menu", but the loop still
    // calls Close.
    if (s.Open({w.file}) != 1) state.SkipWithError("no menu");
    s.Close();
  }
}
BENCHMARK(BM_SessionOpenClose)->Unit(benchmark::kMicrosecond);

void BM_SessionAndPopupView(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    shellhost::Session s;
    s.Open({w.file});
    auto view = shellhost::BuildMenuView(s, s.Menu());
    view->popup(QPoint(10, 10));
    // The popup is shown on the offscreen platform, and its events are handled here so that
    // showing it is part of the time measured.
    QApplication::processEvents();
    view->hide();
    // The view is freed before Close, so it never outlives the session it was built from.
    view.reset();
    s.Close();
  }
}
BENCHMARK(BM_SessionAndPopupView)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // With overwrite 0, a QT_QPA_PLATFORM already set in the environment wins. This must run before
  // QApplication is built.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QApplication comes before the benchmarks, because BM_SessionAndPopupView builds widgets.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
