// The main window: its controls, the load, the layout of the entry lines,
// painting, resizing, activation and the unload.
#include "frmQIVMain.h"

#include "BoxStyle.h"
#include "Resources.h"
#include "frmBldIndex.h"
#include "frmEnd.h"
#include "frmEnterNumber.h"
#include "frmStart.h"
#include "platform/Numbers.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "forms/Prompts.h"
#include "ui_frmQIVMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>

namespace qiv {

namespace {

// Keys of the status bar panels, in order. Each panel is stored in panels_ under its key, and
// SetPanel and Panel look it up by these strings.
const char* const kPanels[] = {"Entry", "CatName", "Deleted", "Sorted", "RptDest", "SearchMode"};
// Minimum pixel widths, matched to kPanels by index. The last panel, SearchMode, also gets stretch
// 1, so it takes the remaining width.
const int kPanelWidths[] = {96, 96, 80, 80, 100, 110};

}  // namespace

// rules_ and media_ are handed this window as their service while it is still being built. The
// controls they reach through it exist only after setupUi and BindControls below.
frmQIVMain::frmQIVMain(CatalogState& st, StartupState& ss, NeighbourServices& neighbours, QWidget* parent)
    : QMainWindow(parent),
      st_(st),
      ss_(ss),
      neighbours_(neighbours),
      ui_(std::make_unique<Ui::frmQIVMain>()),
      rules_(st, *this, neighbours),
      boxStyle_(std::make_unique<BoxStyle>()),
      media_(std::make_unique<MediaRules>(st, *this, *this, neighbours)) {
  InitMainWindowResources();
  ui_->setupUi(this);
  // The window's font, for stable metrics on every desktop.
  QFont font("DejaVu Sans", 8);
  font.setBold(true);
  ui_->centralwidget->setFont(font);
  ui_->StatusBar1->setFont(font);
  BindControls();
  // Registers this window in the shared state. The destructor clears the entry only if it still
  // points here.
  st_.BuildWindow = this;
  // Hides every top-level window first, then asks the event loop to exit with code 0. The EXIT
  // picture calls this from its button.
  EndProgram = [] {
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    QCoreApplication::exit(0);
  };
}

frmQIVMain::~frmQIVMain() {
  if (st_.BuildWindow == this) st_.BuildWindow = nullptr;
  // Removes the application-wide filter installed in BindControls, so no later event is delivered
  // to a destroyed window. qApp may already be gone at this point.
  if (qApp) qApp->removeEventFilter(this);
}

void frmQIVMain::BindControls() {
  // Indexes every named action and menu from the .ui by object name, skipping actions with an
  // empty name. Later lookups through at() throw for a name that is not here.
  for (QAction* a : findChildren<QAction*>())
    if (!a->objectName().isEmpty()) actions_[a->objectName().toStdString()] = a;
  for (QMenu* m : findChildren<QMenu*>()) menus_[m->objectName().toStdString()] = m;
  // Buttons are looked up by the names ButtonNames() gives. A name with no matching widget is
  // stored as null.
  for (const std::string& n : ButtonNames()) buttons_[n] = findChild<QPushButton*>(QString::fromStdString(n));

  // Creates the six status panels in kPanels order. Only the last one stretches.
  for (int k = 0; k < 6; ++k) {
    auto* l = new QLabel(ui_->StatusBar1);
    l->setObjectName(QString("StatusBar1_") + kPanels[k]);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(kPanelWidths[k]);
    ui_->StatusBar1->addWidget(l, k == 5 ? 1 : 0);
    panels_[kPanels[k]] = l;
  }
  panels_["RptDest"]->setText("MAIN WINDOW");

  lblFieldName[0] = ui_->lblFieldName_0;
  txtFieldData[0] = ui_->txtFieldData_0;

  // Binds an action, found by name, to a member handler. at() throws std::out_of_range if the .ui
  // lacks the action.
  auto connectAction = [this](const char* name, void (frmQIVMain::*handler)()) {
    connect(actions_.at(name), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  connectAction("mnuFCatalogMaintenance", &frmQIVMain::mnuFCatalogMaintenance_Click);
  connectAction("mnuFExit", &frmQIVMain::mnuFExit_Click);
  connectAction("mnuESaveEntry", &frmQIVMain::mnuESaveEntry_Click);
  connectAction("mnuEEraseScreen", &frmQIVMain::mnuEEraseScreen_Click);
  connectAction("mnuEDeleteEntry", &frmQIVMain::mnuEDeleteEntry_Click);
  connectAction("mnuEUndeleteEntry", &frmQIVMain::mnuEUndeleteEntry_Click);
  connectAction("mnuECopyPrev", &frmQIVMain::mnuECopyPrev_Click);
  connectAction("mnuECopyLast", &frmQIVMain::mnuECopyLast_Click);
  connectAction("mnuEMemo", &frmQIVMain::mnuEMemo_Click);
  connectAction("mnuERemoveMemo", &frmQIVMain::mnuERemoveMemo_Click);
  connectAction("mnuEPicSound", &frmQIVMain::mnuEPicSound_Click);
  connectAction("mnuVSelNumber", &frmQIVMain::mnuVSelNumber_Click);
  connectAction("mnuVPrevious", &frmQIVMain::mnuVPrevious_Click);
  connectAction("mnuVNext", &frmQIVMain::mnuVNext_Click);
  connectAction("mnuVReset", &frmQIVMain::mnuVReset_Click);
  connectAction("mnuVMemo", &frmQIVMain::mnuVMemo_Click);
  connectAction("mnuUSetupMacro", &frmQIVMain::mnuUSetupMacro_Click);
  connectAction("mnuHContents", &frmQIVMain::mnuHContents_Click);
  connectAction("mnuHWebSite", &frmQIVMain::mnuHWebSite_Click);
  connectAction("mnuHAbout", &frmQIVMain::mnuHAbout_Click);

  // The same binding for buttons. A name missing from buttons_ throws, while a stored null pointer
  // reaches connect as is.
  auto connectButton = [this](const char* name, void (frmQIVMain::*handler)()) {
    connect(buttons_.at(name), &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  };
  connectButton("cmdPrevious", &frmQIVMain::cmdPrevious_Click);
  connectButton("cmdNext", &frmQIVMain::cmdNext_Click);
  connectButton("cmdCopyLast", &frmQIVMain::cmdCopyLast_Click);
  connectButton("cmdDelete", &frmQIVMain::cmdDelete_Click);
  connectButton("cmdSave", &frmQIVMain::cmdSave_Click);
  connectButton("cmdAlpha", &frmQIVMain::cmdAlpha_Click);
  connectButton("cmdClear", &frmQIVMain::cmdClear_Click);
  connectButton("cmdSequential", &frmQIVMain::cmdSequential_Click);
  connectButton("cmdExport", &frmQIVMain::cmdExport_Click);
  connectButton("cmdSelectCat", &frmQIVMain::cmdSelectCat_Click);

  BindSearchCommands();
  BindUtilityCommands();
  BindMediaCommands();
  BindListingCommands();

  // The window sees every key before its controls do.
  qApp->installEventFilter(this);
  // The central widget's own filter brings its paint events to eventFilter, which draws the frames
  // and icons.
  ui_->centralwidget->installEventFilter(this);
}

// Unlike actions_.at, an unknown name gives null instead of throwing.
QAction* frmQIVMain::Action(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}
QMenu* frmQIVMain::Menu(const std::string& name) const {
  auto it = menus_.find(name);
  return it == menus_.end() ? nullptr : it->second;
}
QPushButton* frmQIVMain::Button(const std::string& name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

// For example, a catalog named BOOKS opened read-only gives "QIV - BOOKS (read-only)". With no
// catalog, the caption is just "QIV".
QString frmQIVMain::Caption() const {
  // The caption begins with the product name (a second copy looks for it).
  QString c = "QIV";
  if (!st_.Catalog.CatalogName.empty()) c += " - " + plat::FromAnsi(st_.Catalog.CatalogName);
  // Said once, where it stays in sight: nothing can be saved in the catalog.
  if (!st_.Catalog.CatalogName.empty() && st_.Catalog.CatalogFileNo > 0 && st_.Catalog.CatalogReadOnly == -1)
    c += " (read-only)";
  return c;
}

// Returns false only when the security check denies access. The window is then hidden, and
// unloaded_ is set so a later close skips Form_Unload's work.
bool frmQIVMain::Form_Load() {
  // 1. Caption, the dormant commands, the player flag, insert mode.
  setWindowTitle(Caption());
  for (const auto& [name, action] : actions_)
    if (HiddenAtLoad(name)) action->setVisible(false);
  for (const auto& [name, button] : buttons_)
    if (HiddenAtLoad(name)) button->setVisible(false);
  media_->OutsidePlayerPaused = 0;
  rules_.State.InsertMode = 1;
  // 2. The thumbnail and the sound icon: the size of the sound picture, blank.
  for (QLabel* img : {ui_->Image1, ui_->Image2}) {
    img->resize(ui_->Image4->size());
    img->setPixmap(ui_->Image3->pixmap());
  }
  // 3. Criteria and the alphabetical index.
  st_.Search.StartCriteriaCount = st_.Search.EndCriteriaCount = st_.Search.CriteriaCount = 0;
  st_.Output.PaperMode = 0;
  // -1 marks that no alphabetical index is open.
  st_.Indexes.AlphaIndexHandle = -1;
  // 4.
  ResetSpeedSearchMenus();
  // 5. Paths, settings, metrics and the program-wide settings.
  InitPaths(st_);
  st_.Output.ReportDest = ReadReportDest(st_.Paths);
  const QFontMetrics fm(ui_->centralwidget->font());
  FontFacts facts;
  int widest = 0;
  // Measures the widest printable ASCII glyph, 0x20 through 0x7E, in the window font.
  for (char16_t c = 0x20; c < 0x7F; ++c) widest = std::max(widest, fm.horizontalAdvance(QChar(c)));
  facts.maxCharWidthPx = widest;
  facts.aveCharWidthPx = fm.averageCharWidth();
  facts.heightPx = fm.height();
  facts.dialogBaseUnits = fm.averageCharWidth();
  // Falls back to 96 dpi when the screen reports none. At 96 dpi, a pixel is 1440 / 96 = 15 twips.
  const double dpiX = logicalDpiX() > 0 ? logicalDpiX() : 96, dpiY = logicalDpiY() > 0 ? logicalDpiY() : 96;
  facts.twipsPerPixelX = twipsPerPixelX_ = 1440.0 / dpiX;
  facts.twipsPerPixelY = twipsPerPixelY_ = 1440.0 / dpiY;
  // Runs before PlaceLines and LayoutFields, which read ss_.MaxCharWidth and ss_.LineHeight.
  InitTextMetrics(ss_, facts);
  InitCatalogExtensions(st_.Catalog);
  // Read before ReadProgramSettings fills SecurityCode. Both values feed SecurityCheckNeeded.
  const bool codeStored = ProgramSettingsHoldCode(st_.Paths.ProgramDir);
  ReadProgramSettings(*st_.Files, st_.Paths, st_.Program);
  // ViewOnly starts at 0 and becomes -1 only through the security check below.
  st_.Program.ViewOnly = 0;

  // 6. The security check.
  if (SecurityCheckNeeded(codeStored, st_.Program.SecurityCode)) {
    frmEnterNumber prompt(this);
    prompt.setWindowTitle("Security Check");
    prompt.SetPrompt("Please Enter Password");
    prompt.SetPasswordEntry(boxStyle_.get());
    // The password is at most three characters long.
    prompt.SetMaxLength(3);
    const bool accepted = prompt.Ask();
    std::optional<std::string> answer;
    // A cancelled prompt passes no answer at all, which SecurityOutcome can tell apart from an
    // empty answer.
    if (accepted) answer = prompt.Text().toStdString();
    switch (SecurityOutcome(st_.Program.SecurityCode, answer)) {
      case Access::Full: break;
      case Access::Denied:
        plat::Ui().Beep();
        plat::Ui().Message("ACCESS DENIED!!!", kProgramTitle);
        // Setting unloaded_ here makes the later close skip Form_Unload, so no catalog is closed
        // and no EXIT picture is shown.
        unloaded_ = true;
        hide();
        return false;
      case Access::ViewOnly:
        st_.Program.ViewOnly = -1;
        st_.Program.SecurityCode = -1;  // in memory only
        break;
    }
  }
  // 7.
  st_.Search.Kind = ReadSearchMode(st_.Paths);

  // 9. The start picture, then the hourglass.
  {
    // The start picture is modal and is destroyed at the end of this block, before the busy
    // pointer is set.
    frmStart start(this);
    plat::ShowModal(start);
  }
  PointerBusy();

  // 10, 11. The 21 lines.
  PlaceLines();

  // 12, 13. The remembered catalog with its report format and macros.
  OpenStartupCatalog(st_, DriveRoot);
  if (!st_.Catalog.CatalogName.empty()) {
    // Any result of ReadReportFormat other than -1 counts as failure. The report is then dropped
    // from the settings after a warning.
    if (!st_.Catalog.CurrentSettings.CurrentReportName.empty() &&
        ReadReportFormat(*st_.Files, st_.Paths, st_.Catalog.CurrentSettings.CurrentReportName, st_.Report.CurrentReport,
                         st_.Report.CurrentReportOptions) != -1) {
      plat::Ui().Beep();
      // The busy pointer is cleared before the warning box appears.
      PointerDefault();
      plat::Ui().MessageBox("Report " + st_.Catalog.CurrentSettings.CurrentReportName +
                                " is missing or invalid. No report selected.",
                            kProgramTitle, plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
      st_.Catalog.CurrentSettings.DropMissingReport();
    }
    // FileExists gives -1 when the .MCR file is there, and macros are read only in that case.
    if (FileExists(JoinPath(st_.Paths.CatalogDir, st_.Catalog.CatalogName + ".MCR")) == -1) ReadMacros(st_);
    LayoutFields();
    // A SortFlag of exactly 1 shows SORTED. Any other value shows UNSORTED.
    SetPanel("Sorted", st_.Catalog.CurrentSettings.SortFlag == 1.0f ? "SORTED" : "UNSORTED");
  } else {
    // 14.
    SetPanel("Sorted", "");
  }
  // Runs on both paths, with or without an open catalog, so every command reflects the catalog
  // just opened.
  ApplyCommandStates();
  // 15.
  SetPanel("CatName", st_.Catalog.CatalogName);
  SetPanel("RptDest", ReportDestText(st_.Output.ReportDest));
  setWindowTitle(Caption());
  // 16.
  rules_.Entries.EraseScreen();
  // From here on, Form_Resize is allowed to lay out the lines.
  loaded_ = true;
  // 17. A view-only run opens on the last entry.
  if (st_.Program.ViewOnly == -1) mnuVPrevious_Click();
  // 18.
  CenterForm(*this);
  PointerDefault();
  plat::Ui().PumpEvents();
  return true;
}

void frmQIVMain::PlaceLines() {
  QLabel* label0 = lblFieldName[0];
  QLineEdit* box0 = txtFieldData[0];
  QPalette grey = box0->palette();
  grey.setColor(QPalette::Base, QColor(192, 192, 192));
  grey.setColor(QPalette::Text, Qt::black);
  box0->setPalette(grey);
  box0->setFrame(false);
  box0->setTextMargins(0, 0, 0, 0);
  box0->setStyle(boxStyle_.get());
  label0->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const int top = label0->y();
  const int height = QFontMetrics(box0->font()).height();
  // The label is 14 of the widest characters wide, converted from twips to pixels.
  const int labelWidth = TwipsToPixels(14.0 * ss_.MaxCharWidth, twipsPerPixelX_);
  label0->setGeometry(label0->x(), top, labelWidth, height);
  box0->setGeometry(label0->x() + labelWidth + 3, top, box0->width(), height);
  for (int i = 0; i < kLineCount; ++i) {
    if (i > 0 && !txtFieldData[size_t(i)]) {
      auto* l = new QLabel(ui_->centralwidget);
      l->setObjectName(QString("lblFieldName_%1").arg(i));
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      auto* b = new QLineEdit(ui_->centralwidget);
      b->setObjectName(QString("txtFieldData_%1").arg(i));
      b->setFrame(false);
      b->setTextMargins(0, 0, 0, 0);
      b->setPalette(grey);
      b->setStyle(boxStyle_.get());
      l->hide();
      b->hide();
      lblFieldName[size_t(i)] = l;
      txtFieldData[size_t(i)] = b;
    }
    QLabel* l = lblFieldName[size_t(i)];
    QLineEdit* b = txtFieldData[size_t(i)];
    // The boxes' names for assistive tools; their captions change with the catalog.
    b->setAccessibleName(QString("Line %1").arg(i + 1));
    const int y = top + i * (height + 3);
    l->setGeometry(label0->x(), y, labelWidth, height);
    b->setGeometry(box0->x(), y, box0->width(), height);
    // A SecurityCode of -1, set for view-only access, makes every box read-only.
    if (st_.Program.SecurityCode == -1) SetReadOnly(*b);
    b->installEventFilter(this);
    // Each box passes its own index to txtFieldData_Change.
    connect(b, &QLineEdit::textChanged, this, [this, i] { txtFieldData_Change(i); });
  }
}

// Hides the three speed-search items and marks their lines as -1, meaning none.
void frmQIVMain::ResetSpeedSearchMenus() {
  for (int k = 1; k <= 3; ++k) actions_.at("mnuVSpeed" + std::to_string(k))->setVisible(false);
  rules_.State.Layout.SpeedSearchLines = {-1, -1, -1};
}

void frmQIVMain::LayoutFields() {
  ResetSpeedSearchMenus();
  // Before PlaceLines has run, the last line is still null, so no layout is done.
  if (!txtFieldData[kLineCount - 1]) return;  // the lines are made by the load
  LayoutMetrics m;
  m.maxCharWidthTw = ss_.MaxCharWidth;
  m.twipsPerPixelX = twipsPerPixelX_;
  m.twipsPerPixelY = twipsPerPixelY_;
  // Pixel positions are turned into twips, rounded half to even, for ComputeLayout.
  m.boxLeftTw = int(plat::RoundHalfEven(txtFieldData[0]->x() * twipsPerPixelX_));
  m.windowWidthTw = int(plat::RoundHalfEven(ui_->centralwidget->width() * twipsPerPixelX_));
  for (int j = 0; j < kLineCount; ++j) m.labelTopPx[size_t(j)] = lblFieldName[size_t(j)]->y();
  // The result is kept in rules_.State.Layout, where PaintIcons and the speed-search code read it.
  rules_.State.Layout = ComputeLayout(st_, m);
  const FieldLayout& L = rules_.State.Layout;
  const int lineHeightPx = TwipsToPixels(ss_.LineHeight, twipsPerPixelY_);
  const int boxHeight = QFontMetrics(txtFieldData[0]->font()).height();
  QWidget* previous = nullptr;
  for (int j = 0; j < kLineCount; ++j) {
    QLabel* l = lblFieldName[size_t(j)];
    QLineEdit* b = txtFieldData[size_t(j)];
    const LineLayout& line = L.lines[size_t(j)];
    // Hidden lines are skipped entirely, so they get no caption, size or place in the tab order.
    if (!line.shown) {
      l->hide();
      b->hide();
      continue;
    }
    // A box is read-only if its line is locked or if the view-only security state holds.
    b->setReadOnly(line.locked || st_.Program.SecurityCode == -1);
    l->resize(l->width(), lineHeightPx);
    l->setText(plat::FromAnsi(line.caption));
    b->resize(TwipsToPixels(line.widthTw, twipsPerPixelX_), boxHeight);
    // The limit is never set below 1.
    b->setMaxLength(std::max(1, line.maxLength));
    l->show();
    b->show();
    // Tab order follows the shown lines from top to bottom, passing over hidden ones.
    if (previous) setTabOrder(previous, b);
    previous = b;
  }
  // Only the first speedCount items are shown, each captioned from the layout.
  for (int k = 0; k < L.speedCount; ++k) {
    QAction* a = actions_.at("mnuVSpeed" + std::to_string(k + 1));
    a->setText(plat::FromAnsi(L.SpeedSearchCaptions[size_t(k)]));
    a->setVisible(true);
  }
  // Repaints the central widget so PaintIcons draws the new icon places.
  ui_->centralwidget->update();
}

// Draws a sunken frame around each box visible in the central widget, then the key, sum and calc
// pixmaps at the layout's places. The sum icon is drawn one pixel higher than its stored Y.
void frmQIVMain::PaintIcons(QPainter& p) {
  for (QLineEdit* b : txtFieldData)
    if (b && b->isVisibleTo(ui_->centralwidget)) DrawSunkenFrame(p, b->geometry());
  const FieldLayout& L = rules_.State.Layout;
  for (int j = 0; j < kLineCount; ++j) {
    if (L.KeyIcons[size_t(j)].Shown)
      p.drawPixmap(L.KeyIcons[size_t(j)].X, L.KeyIcons[size_t(j)].Y, ui_->picKey->pixmap());
    if (L.SumIcons[size_t(j)].Shown)
      p.drawPixmap(L.SumIcons[size_t(j)].X, L.SumIcons[size_t(j)].Y - 1, ui_->picSum->pixmap());
    if (L.CalcIcons[size_t(j)].Shown)
      p.drawPixmap(L.CalcIcons[size_t(j)].X, L.CalcIcons[size_t(j)].Y, ui_->picCalc->pixmap());
  }
}

void frmQIVMain::Form_Resize() {
  // Skipped while minimized and until Form_Load has finished, since the lines may not exist yet.
  if (isMinimized() || !loaded_) return;
  LayoutFields();
  QWidget* c = ui_->centralwidget;
  // A hidden status bar counts as zero height.
  const int statusHeight = ui_->StatusBar1->isVisible() ? ui_->StatusBar1->height() : 0;
  // The status bar lies below the central widget; the formulas count it in.
  const ResizePlaces p = ComputeResize(c->width(), c->height() + statusHeight, statusHeight, ui_->Image1->width(),
                                       ui_->Image1->height(), ui_->Image2->width());
  ui_->Image1->move(p.image1Left, p.image1Top);
  ui_->Image2->move(p.image2Left, p.image2Top);
  // The meter, the two labels and the two sliders keep their x and move to the common meter row.
  for (QWidget* w : std::initializer_list<QWidget*>{ui_->MMAudioPlayLevelX1, ui_->lblPosition, ui_->lblVolume,
                                                    ui_->sldVolume, ui_->sldPosition})
    w->move(w->x(), p.meterTop);
}

void frmQIVMain::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  Form_Resize();
}

void frmQIVMain::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  // Restoring from minimized reruns the layout that was skipped while the window was minimized.
  if (e->type() == QEvent::WindowStateChange && !isMinimized()) Form_Resize();
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void frmQIVMain::Form_Activate() {
  // Reruns the focus handling for the remembered line. A FocusedLine below 0 means there is none.
  if (rules_.State.FocusedLine >= 0 && txtFieldData[size_t(rules_.State.FocusedLine)])
    txtFieldData_GotFocus(rules_.State.FocusedLine);
}

void frmQIVMain::mnuFExit_Click() { close(); }

void frmQIVMain::closeEvent(QCloseEvent* e) {
  // While a search, list or build runs (the window's controls disabled),
  // its close box does nothing, as on a disabled window: closing then would
  // shut the catalog under the running walk and end the program from
  // inside it, without a word.
  if (!controlsEnabled_ && !unloaded_) {
    e->ignore();
    return;
  }
  // Typed text that cannot be saved is not dropped without a word.
  if (!unloaded_ && !rules_.Entries.MayCloseScreen()) {
    e->ignore();
    return;
  }
  // Runs before the close is accepted, so the catalog is stored and closed while the window still
  // exists.
  Form_Unload();
  e->accept();
}

void frmQIVMain::Form_Unload() {
  // Runs only once. A denied security check also sets the flag.
  if (unloaded_) return;
  unloaded_ = true;
  // A printer document still open (Print Current Entry) goes to the printer.
  rules_.Listings.Destinations().EndPrintJob();
  StopPlayer();
  // A CatalogFileNo above 0 means the catalog file is open. It is zeroed after closing, so the old
  // number is not used again.
  if (!st_.Catalog.CatalogName.empty() && st_.Catalog.CatalogFileNo > 0) {
    // Only what this session changed and could not store yet, written
    // while the catalog is still open, so that a read-only one is left
    // alone; the exit goes on when they cannot be stored.
    StoreUnstoredSettings(st_, st_.Catalog.CatalogName, SessionSettingsNotStored(st_.Catalog.CatalogName));
    CloseCatalog(st_, st_.Catalog.CatalogFileNo);
    st_.Catalog.CatalogFileNo = 0;
    // The EXIT picture appears only when a catalog was open. Otherwise the close simply goes on.
    frmEnd end(EndProgram, this);
    plat::ShowModal(end);
  }
}

void frmQIVMain::ComeForward() {
  // Restores a minimized window before raising and activating it.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// ---- enabled states

bool frmQIVMain::CommandAvailable(const std::string& needs) const { return NeedsAvailable(needs, neighbours_); }

// Every menu, menu item and button is enabled from CommandEnabled against one shared context.
// View-only covers both the ViewOnly flag and a SecurityCode of -1.
void frmQIVMain::ApplyCommandStates() {
  CommandContext c;
  c.catalogOpen = rules_.Entries.CatalogOpen();
  c.viewOnly = st_.Program.ViewOnly == -1 || st_.Program.SecurityCode == -1;
  c.available = [this](const std::string& n) { return CommandAvailable(n); };
  for (const std::string& n : MenuNames()) menus_.at(n)->menuAction()->setEnabled(CommandEnabled(n, c));
  for (const std::string& n : MenuItemNames()) actions_.at(n)->setEnabled(CommandEnabled(n, c));
  for (const std::string& n : ButtonNames()) buttons_.at(n)->setEnabled(CommandEnabled(n, c));
  // The picture and sound items are then further limited by pictureAllowed_ and soundAllowed_.
  ApplyMediaMenus();
}

void frmQIVMain::ApplyMediaMenus() {
  CommandContext c;
  c.catalogOpen = rules_.Entries.CatalogOpen();
  c.viewOnly = st_.Program.ViewOnly == -1 || st_.Program.SecurityCode == -1;
  c.available = [this](const std::string& n) { return CommandAvailable(n); };
  // Both the local flag and the command rules must allow the item.
  actions_.at("mnuVShowBMP")->setEnabled(pictureAllowed_ && CommandEnabled("mnuVShowBMP", c));
  actions_.at("mnuVPlayWav")->setEnabled(soundAllowed_ && CommandEnabled("mnuVPlayWav", c));
}

void frmQIVMain::EnableCatalogCommands() { ApplyCommandStates(); }

void frmQIVMain::DisableBrowse() { SetBrowseEnabled(false); }

// Enabling recomputes every command's state rather than restoring only the View items. Disabling
// turns off the View menu, its items and the five browse buttons.
void frmQIVMain::SetBrowseEnabled(bool enabled) {
  if (enabled) {
    ApplyCommandStates();
    return;
  }
  menus_.at("mnuView")->menuAction()->setEnabled(false);
  for (const std::string& n : MenuItemNames())
    if (MenuOf(n) == "mnuView") actions_.at(n)->setEnabled(false);
  for (const char* n : {"cmdPrevious", "cmdNext", "cmdAlpha", "cmdClear", "cmdSequential"})
    buttons_.at(n)->setEnabled(false);
}

// Relays out the lines before the command states and caption change, so everything follows the new
// catalog.
void frmQIVMain::CatalogChanged() {
  LayoutFields();
  ApplyCommandStates();
  setWindowTitle(Caption());
}

// ---- panels, boxes and the rest of the services

void frmQIVMain::SetPanel(const std::string& key, const std::string& text) {
  // An unknown key is ignored.
  auto it = panels_.find(key);
  if (it != panels_.end()) it->second->setText(plat::FromAnsi(text));
}

std::string frmQIVMain::Panel(const std::string& key) const {
  auto it = panels_.find(key);
  // An unknown key reads as an empty string.
  return it == panels_.end() ? std::string() : plat::ToAnsi(it->second->text());
}

std::string frmQIVMain::BoxText(int i) const {
  // An index out of range, or a line not created yet, reads as empty.
  QLineEdit* b = i >= 0 && i < kLineCount ? txtFieldData[size_t(i)] : nullptr;
  return b ? plat::ToAnsi(b->text()) : std::string();
}

void frmQIVMain::SetBoxText(int i, const std::string& text) {
  QLineEdit* b = i >= 0 && i < kLineCount ? txtFieldData[size_t(i)] : nullptr;
  // Out-of-range indexes and missing boxes are ignored.
  if (!b) return;
  // A box never holds more than its line; the attachment line has no limit here.
  b->setText(plat::FromAnsi(text));
}

// The attachment is held in the last line, kLineCount - 1.
std::string frmQIVMain::AttachmentText() const { return BoxText(kLineCount - 1); }
void frmQIVMain::SetAttachmentText(const std::string& text) { SetBoxText(kLineCount - 1, text); }

bool frmQIVMain::SpeedSearchVisible(int i) const {
  // Only indexes 0 to 2 map to the items mnuVSpeed1 to mnuVSpeed3.
  QAction* a = i >= 0 && i < 3 ? Action("mnuVSpeed" + std::to_string(i + 1)) : nullptr;
  return a && a->isVisible();
}

std::string frmQIVMain::SpeedSearchCaption(int i) const {
  QAction* a = i >= 0 && i < 3 ? Action("mnuVSpeed" + std::to_string(i + 1)) : nullptr;
  return a ? plat::ToAnsi(a->text()) : std::string();
}

// Only the main window's own controls: the dialogs, boxes and progress
// windows opened over it are its children and must still take input.
void frmQIVMain::SetMainWindowEnabled(bool enabled) {
  // closeEvent checks controlsEnabled_ to refuse closing while a run is in progress.
  controlsEnabled_ = enabled;
  plat::SetControlsEnabled(*this, enabled);
}

void frmQIVMain::ShowSortState(bool sorted) { SetPanel("Sorted", sorted ? "SORTED" : "UNSORTED"); }

bool frmQIVMain::ExportPromptChecked() const {
  const auto it = actions_.find("mnuRExportPrompt");
  // A missing item reads as unchecked.
  return it != actions_.end() && it->second->isChecked();
}

void frmQIVMain::FocusFirstLine() {
  // Focuses the first line whose length in the header is above zero, never the attachment line. If
  // no such line exists, focus stays where it is.
  for (int j = 0; j < kLineCount - 1; ++j)
    if (st_.Catalog.CurrentHeader.LineLengths[size_t(j)] > 0 && txtFieldData[size_t(j)]) {
      txtFieldData[size_t(j)]->setFocus();
      return;
    }
}

void frmQIVMain::ShowSavingBox(float entryNo) {
  // Replacing saving_ destroys any saving box that is still open.
  saving_ = std::make_unique<frmBldIndex>();
  saving_->ShowSaving(entryNo);
}

void frmQIVMain::CloseSavingBox() { saving_.reset(); }

std::optional<std::string> frmQIVMain::AskNumber(const std::string& caption, const std::string& prompt) {
  frmEnterNumber f(this);
  f.setWindowTitle(plat::FromAnsi(caption));
  f.SetPrompt(plat::FromAnsi(prompt));
  // A cancelled prompt gives nullopt, while an empty confirmed answer gives an empty string.
  if (!f.Ask()) return std::nullopt;
  return f.Text().toStdString();
}

bool frmQIVMain::eventFilter(QObject* obj, QEvent* e) {
  // Returning false passes the paint event on to the central widget as well.
  if (obj == ui_->centralwidget && e->type() == QEvent::Paint) {
    QPainter p(ui_->centralwidget);
    PaintIcons(p);
    return false;
  }
  // Every other event, including the keys seen through the application-wide filter, goes to
  // KeyEventFilter.
  return KeyEventFilter(obj, e);
}

}  // namespace qiv
