// Times the favourite search's walk over one folder tree, offscreen: the
// search dialog's SearchFolder with its status texts, result rows and
// event pumping. Prints "search SECONDS rows=N".
#include "FavoritesModels.h"
#include "TdlgFavSearch.h"
#include "platform/QtUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace arvok;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_arvok_favsearch TREE\n");
    return 2;
  }
  plat::QtUiServices ui;
  plat::SetUi(&ui);
  TdlgFavSearch d;
  d.show();
  QApplication::processEvents();
  QElapsedTimer t;
  t.start();
  d.SearchFolder(argv[1]);
  const double s = double(t.nsecsElapsed()) / 1e9;
  std::printf("search %.6f rows=%d\n", s, d.Results->rowCount());
  return 0;
}
