// Times the archive manager's list on one archive, offscreen: LoadArchive
// until the first rows are painted (classic style, and explorer style at
// the root), then each sort code with its repaint, then Find Now "*.txt"
// over the whole archive with its repaint. Prints one line per figure in
// seconds.
#include "FormsTesting.h"
#include "TDlgSelect.h"
#include "TFrmMainTesting.h"
#include "platform/QtUi.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>

using namespace arvok;

static double Paint(TFrmMain& w, QElapsedTimer& t) {
  TFrmMainTesting::FileDisplay(w)->viewport()->repaint();
  return double(t.nsecsElapsed()) / 1e9;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_arvok_listing ARCHIVE\n");
    return 2;
  }
  plat::QtUiServices ui;
  plat::SetUi(&ui);
  for (bool classic : {true, false}) {
    TFrmMain w;
    TFrmMainTesting::Session(w).offerAssociation = false;  // no association question in the way
    w.resize(800, 600);
    w.SetClassicStyle(classic);
    w.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    w.LoadArchive(argv[1]);
    const double open = Paint(w, t);
    std::printf("open_%s %.6f rows=%d\n", classic ? "classic" : "explorer", open,
                TFrmMainTesting::Session(w).itemCount);
    if (!classic) continue;
    for (int code = 1; code <= 7; ++code) {
      t.restart();
      w.SortBy(code);
      std::printf("sort%d %.6f\n", code, Paint(w, t));
    }
    w.mnuSelectWithWildcardClick();
    Widget<QComboBox>(*TFrmMainTesting::DlgSelect(w), "EdtWildcard")->setEditText("*.txt");
    QApplication::processEvents();
    t.restart();
    TFrmMainTesting::DlgSelect(w)->btnFindClick();
    const double find = Paint(w, t);
    std::printf("find_txt %.6f rows=%d\n", find, TFrmMainTesting::Session(w).itemCount);
    TFrmMainTesting::DlgSelect(w)->btnCloseClick();
    w.close();
  }
  return 0;
}
