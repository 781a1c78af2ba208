#include "QivApp.h"

#include "frmGauge.h"
#include "platform/QtUi.h"
#include "platform/SingleInstance.h"
#include "platform/Text.h"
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
#include <QTableView>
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
  entryModel_ = new TableModel(entryRows_, this);
  grdEntries_ = new QTableView(central);
  grdEntries_->setObjectName("grdEntries");
  grdEntries_->setModel(entryModel_);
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
  entryRows_.Load(st_);
  entryModel_->Reset();
  if (st_.CatalogName.empty()) {
    lblCatalog_->setText("No catalog is open. Settings: " + plat::Q(st_.IniPath));
    return;
  }
  const long count = static_cast<long>(st_.CurrentHeader.EntryCount);
  lblCatalog_->setText(QString("Catalog %1 in %2: %3 entries")
                           .arg(plat::FromAnsi(st_.CatalogName), plat::Q(st_.CatalogDir))
                           .arg(count));
  grdEntries_->resizeColumnsToContents();
}

namespace {
std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
}  // namespace

void EntryRows::Load(CatalogState& st) {
  captions_.clear();
  cells_.clear();
  if (st.CatalogName.empty()) return;
  std::vector<size_t> lines;
  for (size_t i = 0; i < size_t(kLineCount - 1); ++i) {
    if (st.CurrentHeader.LineLengths[i] == 0) continue;
    lines.push_back(i);
    captions_.push_back(Trimmed(plat::AnsiToUtf8(st.LineDefs[i].Name)));
  }
  const long shown = std::min<long>(static_cast<long>(st.CurrentHeader.EntryCount), 10000);
  for (long n = 1; n <= shown; ++n) {
    std::vector<std::string>& row = cells_.emplace_back(lines.size());
    EntryRecord entry;
    if (ReadEntry(st, entry, st.CurrentHeader, static_cast<float>(n), st.CatalogFileNo) != -1) continue;
    for (size_t c = 0; c < lines.size(); ++c) {
      row[c] = Trimmed(plat::AnsiToUtf8(entry.Lines[lines[c]]));
      if (entry.Status == 9.0f) row[c] = "(deleted) " + row[c];
    }
  }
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
