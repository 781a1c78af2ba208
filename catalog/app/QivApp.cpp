#include "QivApp.h"

#include "frmGauge.h"
#include "platform/QtUi.h"
#include "platform/SingleInstance.h"
#include "qivlib/Desktop.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QHeaderView>
#include <QTableWidget>
#include <QScreen>
#include <QVBoxLayout>

namespace qiv {

frmQIVMain::frmQIVMain(CatalogState& st, StartupState& ss) : st_(st), ss_(ss) {
  setObjectName("frmQIVMain");
  QMenu* file = menuBar()->addMenu("&File");
  QAction* exit = file->addAction("E&xit");
  exit->setObjectName("mnuFExit");
  connect(exit, &QAction::triggered, this, [this] { mnuFExit_Click(); });
  mnuView_ = menuBar()->addMenu("&View");
  mnuView_->setObjectName("mnuView");
  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  lblCatalog_ = new QLabel(central);
  grdEntries_ = new QTableWidget(central);
  grdEntries_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdEntries_->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->addWidget(lblCatalog_);
  v->addWidget(grdEntries_);
  setCentralWidget(central);
  resize(632, 432);
}

QString frmQIVMain::Caption() const {
  // The caption begins with the product name.
  QString c = "QIV";
  if (!st_.CatalogName.empty()) c += " - " + plat::FromAnsi(st_.CatalogName);
  return c;
}

void frmQIVMain::Form_Load() {
  InitPaths(st_);
  ReadReportDest(st_);
  FontFacts facts;
  QFontMetrics fm(font());
  facts.maxCharWidthPx = fm.maxWidth();
  facts.aveCharWidthPx = fm.averageCharWidth();
  facts.heightPx = fm.height();
  facts.dialogBaseUnits = fm.averageCharWidth();
  const double dpiX = logicalDpiX() > 0 ? logicalDpiX() : 96, dpiY = logicalDpiY() > 0 ? logicalDpiY() : 96;
  facts.twipsPerPixelX = 1440.0 / dpiX;
  facts.twipsPerPixelY = 1440.0 / dpiY;
  InitTextMetrics(ss_, facts);
  InitCatalogExtensions(st_);
  ReadProgramSettings(st_);
  ReadSearchMode(st_);
  OpenStartupCatalog(st_);
  if (!st_.CatalogName.empty()) {
    if (FileExists(st_.CatalogDir + "/" + st_.CatalogName + ".MCR") == -1) ReadMacros(st_);
  } else {
    DisableBrowse(*this);
  }
  ShowCatalog();
  CenterForm(*this);
}

void frmQIVMain::ShowCatalog() {
  setWindowTitle(Caption());
  grdEntries_->clear();
  grdEntries_->setRowCount(0);
  grdEntries_->setColumnCount(0);
  if (st_.CatalogName.empty()) {
    lblCatalog_->setText("No catalog is open. Settings: " + plat::Q(st_.IniPath));
    return;
  }
  const long count = static_cast<long>(st_.CurrentHeader.EntryCount);
  lblCatalog_->setText(QString("Catalog %1 in %2: %3 entries")
                           .arg(plat::FromAnsi(st_.CatalogName), plat::Q(st_.CatalogDir))
                           .arg(count));
  // The lines in use, as columns; the entries as rows (a first look at the
  // catalog until the entry screen is in place).
  std::vector<int> lines;
  QStringList headers;
  for (int i = 0; i < kLineCount - 1; ++i) {
    if (st_.CurrentHeader.LineLengths[i] == 0) continue;
    lines.push_back(i);
    headers << plat::FromAnsi(st_.LineDefs[i].Name).trimmed();
  }
  grdEntries_->setColumnCount(static_cast<int>(lines.size()));
  grdEntries_->setHorizontalHeaderLabels(headers);
  const long shown = std::min<long>(count, 10000);
  grdEntries_->setRowCount(static_cast<int>(shown));
  QStringList rowNames;
  for (long n = 1; n <= shown; ++n) {
    EntryRecord entry;
    rowNames << QString::number(n);
    if (ReadEntry(st_, entry, st_.CurrentHeader, static_cast<float>(n), st_.CatalogFileNo) != -1) continue;
    for (size_t c = 0; c < lines.size(); ++c) {
      QString text = plat::FromAnsi(entry.Lines[lines[c]]).trimmed();
      if (entry.Status == 9.0f) text = "(deleted) " + text;
      grdEntries_->setItem(static_cast<int>(n - 1), static_cast<int>(c), new QTableWidgetItem(text));
    }
  }
  grdEntries_->setVerticalHeaderLabels(rowNames);
  grdEntries_->resizeColumnsToContents();
}

void frmQIVMain::mnuFExit_Click() { close(); }

void frmQIVMain::SetBrowseEnabled(bool enabled) { mnuView_->setEnabled(enabled); }

void frmQIVMain::ComeForward() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void frmQIVMain::closeEvent(QCloseEvent* e) {
  if (!st_.CatalogName.empty() && st_.CatalogFileNo > 0) {
    CloseCatalog(st_, st_.CatalogFileNo);
    st_.CatalogFileNo = 0;
  }
  e->accept();
}

int Main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("qiv");
  qivlib::FixRegistry();

  // A running copy is brought forward and this copy ends before it reads
  // or writes anything.
  plat::SingleInstance instance("qiv");
  if (!instance.TryBecomePrimary()) {
    instance.SendToPrimary("raise", 2000);
    return 0;
  }

  plat::QtUiServices ui;
  plat::SetUi(&ui);
  CatalogState st;
  const auto progressBox = InstallProgressBox(st.Progress);
  st.IniFileName = "QIV.INI";
  StartupState ss;
  frmQIVMain main(st, ss);
  ui.SetMainWindow(&main);
  QObject::connect(&instance, &plat::SingleInstance::messageReceived, &main,
                   [&main](const QByteArray&) { main.ComeForward(); });
  main.Form_Load();
  main.show();
  int rc = app.exec();
  plat::SetUi(nullptr);
  return rc;
}

}  // namespace qiv
