// qivshots OUTDIR: renders the catalog manager's forms into PNG files. The
// main window is shown on the program folder QIV_PROGRAM_DIR names (its
// third entry, which the demo gives a picture), when it is set.
#include "QivApp.h"
#include "frmAbout.h"
#include "frmBldIndex.h"
#include "frmEnd.h"
#include "frmEnterName.h"
#include "frmEnterNumber.h"
#include "frmGauge.h"
#include "frmQIVMain.h"
#include "frmStart.h"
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

  frmAbout about;
  ok &= Save(about, dir, "qiv-frmAbout");

  frmStart start;
  start.Timer1.stop();
  ok &= Save(start, dir, "qiv-frmStart");

  frmEnd end(nullptr);
  ok &= Save(end, dir, "qiv-frmEnd");

  if (std::getenv("QIV_PROGRAM_DIR")) {
    // The start picture closes at once; Select Number answers 3.
    plat::RegisterDialogHandler("frmStart", [](QDialog&) { return 1; });
    plat::RegisterDialogHandler("frmEnterNumber", [](QDialog& d) {
      auto& f = static_cast<frmEnterNumber&>(d);
      f.txtNumber->setText("3");
      f.cmdOK_Click();
      return 1;
    });
    CatalogState st;
    StartupState ss;
    AppNeighbours neighbours;
    frmQIVMain main(st, ss, neighbours);
    main.EndProgram = [] {};
    if (main.Form_Load()) {
      main.show();
      QApplication::processEvents();
      main.mnuVSelNumber_Click();
      ok &= Save(main, dir, "qiv-frmQIVMain");
    }
    plat::RegisterDialogHandler("frmEnd", [](QDialog&) { return 1; });
    main.Form_Unload();
    plat::ClearDialogHandlers();
  }
  plat::SetUi(nullptr);
  return ok ? 0 : 1;
}
