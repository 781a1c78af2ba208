// qivshots OUTDIR: renders the catalog manager's small forms and, when
// QIV_PROGRAM_DIR names a program folder, its main window, into PNG files.
#include "QivApp.h"
#include "frmBldIndex.h"
#include "frmEnterName.h"
#include "frmEnterNumber.h"
#include "frmGauge.h"
#include "platform/QtUi.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <cstdio>
#include <cstdlib>

using namespace qiv;

static bool Save(QWidget& w, const QString& dir, const QString& name) {
  w.show();
  QApplication::processEvents();
  const QString path = dir + "/" + name + ".png";
  const bool ok = w.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
  w.hide();
  return ok;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qivshots OUTDIR\n");
    return 2;
  }
  const QString dir = argv[1];
  plat::QtUiServices ui;
  plat::SetUi(&ui);
  bool ok = true;

  ProgressController pc;
  pc.SetYield([] {});
  frmGauge gauge(pc);
  gauge.ShowProgress(1, 75, "Building index for TITLE", true);
  gauge.SetProgressValue(30);
  ok &= Save(gauge, dir, "qiv-frmGauge");

  frmBldIndex saving;
  saving.ShowSaving(12);
  ok &= Save(saving, dir, "qiv-frmBldIndex");

  frmEnterName name;
  name.setWindowTitle("New Catalog");
  name.lblUserAction->setText("Enter New Catalog Name");
  name.Tag = "0";
  name.txtName->setText("BOOKS");
  ok &= Save(name, dir, "qiv-frmEnterName");

  frmEnterNumber number;
  number.setWindowTitle("Select Number");
  number.lblUserAction->setText("Enter the number of the entry you wish to display.");
  number.txtNumber->setText("42");
  ok &= Save(number, dir, "qiv-frmEnterNumber");

  if (std::getenv("QIV_PROGRAM_DIR")) {
    CatalogState st;
    StartupState ss;
    frmQIVMain main(st, ss);
    main.Form_Load();
    ok &= Save(main, dir, "qiv-main");
  }
  plat::SetUi(nullptr);
  return ok ? 0 : 1;
}
