/*
 * Builds and runs the archive program's main window: menus, toolbar, a side pane (archive folder
 * tree, file browser, history) and the entry list, all bound to one session holding the archive
 * component, the listing, the settings and the recent list. Archive work runs through RunCommand
 * and RunComponentCall. The component reports back through OnDirUpdate, which rebuilds the folder
 * tree and then the list, and through OnProgress, which feeds a ProgressMachine that drives the
 * progress dialog through the View and TimerAdapter adapters. Every list or selection change ends
 * in UpdateStatus and UpdateCommands, which recompute texts and enabled commands from plain
 * inputs. A per-process local socket lets other processes query an identity, activate this window
 * or queue archives to open.
 */
#include "TFrmMain.h"

#include "AboutBox.h"
#include "CustDlg.h"
#include "HistoryModel.h"
#include "IconCache.h"
#include "LicenseBox.h"
#include "TDlgEntryPassword.h"
#include "app/CommandRules.h"
#include "TDlgProgress.h"
#include "TFrmView.h"
#include "Widgets.h"
#include "app/Paths.h"
#include "app/StartupRules.h"
#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TFrmMain.h"
#include "ui_TFrmMainToolBar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace arvok {

namespace {
// Gives the folder of the running executable, where the component is told to look for its
// libraries.
std::string ProgramFolder() { return plat::S(QCoreApplication::applicationDirPath()); }

// Counts the windows created in this process, so each window's socket name gets a distinct suffix;
// the first window uses none.
int g_windowNumber = 0;
}  // namespace

// ---- The progress machine's view of this window ----
class TFrmMain::View : public ProgressView {
public:
  // Adapts this window and its progress dialog to the ProgressView interface, so the progress
  // machine drives them only through these forwarding calls.
  explicit View(TFrmMain& w) : w_(w) {}
  // DlgProgress is created in the constructor before this adapter, so the pointer is set whenever
  // the machine calls in.
  TDlgProgress& D() const { return *w_.DlgProgress; }
  bool DialogVisible() const override { return D().isVisible(); }
  void ShowDialog() override { D().show(); }
  // hide() delivers no close event, so FormClose is called first to reset the cancel flag as a
  // real close would.
  void CloseDialog() override {
    D().FormClose();
    D().hide();
  }
  bool AnimationRunning() const override { return D().AnimationRunning(); }
  void StartAnimation() override { D().StartAnimation(); }
  void StopAnimation() override { D().StopAnimation(); }
  bool Cancelled() const override { return D().Cancelled(); }
  void ClearCancelled() override { D().ClearCancelled(); }
  void SetCounter(const std::string& t) override { D().SetCounter(plat::Q(t)); }
  void SetFileName(const std::string& n) override { D().SetFileName(plat::Q(n)); }
  void SetFileBar(int m, int p) override { D().SetFileBar(m, p); }
  void SetFileBarPosition(int p) override { D().SetFileBarPosition(p); }
  void SetBatchBar(int m, int p) override { D().SetBatchBar(m, p); }
  void SetBatchBarPosition(int p) override { D().SetBatchBarPosition(p); }
  void SetCaption(const std::string& c) override { D().setWindowTitle(plat::Q(c)); }
  // Turns input off on the menus, the central area and the toolbar panel while an operation runs.
  // The progress dialog is a separate window and stays usable.
  void SetWindowEnabled(bool e) override {
    w_.menuBar()->setEnabled(e);
    w_.centralWidget()->setEnabled(e);
    w_.ToolPanel->setEnabled(e);
  }
  // The idle and busy pictures are exclusive; exactly one of them shows.
  void SetIdleImageVisible(bool v) override {
    w_.toolBarUi_->IdleImage->setVisible(v);
    w_.toolBarUi_->ActiveImage->setVisible(!v);
  }
  void SetBusyCursor(bool b) override { plat::Ui().SetBusy(b); }
  void RestoreStatusPanels() override { w_.statusBar()->clearMessage(); }
  void PumpEvents() override { plat::Ui().PumpEvents(); }

private:
  TFrmMain& w_;
};

// Adapts the window's single-shot QTimer to the ProgressTimer interface the progress machine uses.
class TFrmMain::TimerAdapter : public ProgressTimer {
public:
  explicit TimerAdapter(QTimer& t) : t_(t) {}
  void Start() override { t_.start(); }
  void Stop() override { t_.stop(); }
  bool Running() const override { return t_.isActive(); }

private:
  QTimer& t_;
};

// The build steps run in order. BuildActions runs setupUi, which every later step needs.
// BuildMenus creates mnuViewButton before BuildToolBar attaches it to the Views button.
// BuildToolBar creates ToolPanel, which LoadSettings sizes later.
TFrmMain::TFrmMain(std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent),
      session_(std::move(args)),
      ui_(std::make_unique<Ui::TFrmMain>()),
      toolBarUi_(std::make_unique<Ui::TFrmMainToolBar>()) {
  InitArvokResources();
  InstallTextCollation();
  setObjectName("TFrmMain");
  setWindowTitle(kInitialCaption);
  setWindowIcon(QIcon(":/arvok/archive.svg"));
  resize(760, 520);
  BuildActions();
  BuildMenus();
  BuildToolBar();
  BuildCentral();
  BuildStatusBar();
  BuildOperations();
  BuildSettingsCommands();
  BuildDragDrop();
  BuildToolsAndFavorites();
  // Names for the lists and trees that show no caption of their own, as a
  // screen reader announces them.
  ui_->FileDisplay->setAccessibleName("File List");
  ui_->FileIcons->setAccessibleName("File List");
  ui_->DirTree->setAccessibleName("Folders");
  ui_->HistoryList->setAccessibleName("History");
  ui_->SysTreeView->setAccessibleName("File Browser");
  ui_->SysListView->setAccessibleName("File Browser");
  ui_->SysDetailsView->setAccessibleName("File Browser");
  ui_->SysComboBox->setAccessibleName("Look in");
  ui_->FileFilter->setAccessibleName("Files of type");
  // The dialog, the View adapter, the timer adapter and the machine are created in this order
  // because each one holds a reference to what came before.
  DlgProgress = new TDlgProgress(this);
  view_ = std::make_unique<View>(*this);
  // The machine's Timeout runs 1500 ms after a Start; single-shot, so it fires once per Start.
  Timer.setInterval(1500);
  Timer.setSingleShot(true);
  connect(&Timer, &QTimer::timeout, this, &TFrmMain::TimerTimer);
  timer_ = std::make_unique<TimerAdapter>(Timer);
  machine_ = std::make_unique<ProgressMachine>(*view_, *timer_);
  // Queued peer opens are drained through this timer rather than inside the socket handler. 200 ms
  // is the retry delay while the window is busy.
  openTimer_.setInterval(200);
  openTimer_.setSingleShot(true);
  connect(&openTimer_, &QTimer::timeout, this, &TFrmMain::ProcessPendingOpens);

  // FormCreate comes last because it loads settings into the finished widgets and starts the
  // socket.
  BuildAddCommands();
  FormCreate();
}

// FormDestroy has usually run already from closeEvent; the destroyed_ flag keeps it to one run.
// The session's handlers are dropped only after that final save.
TFrmMain::~TFrmMain() {
  if (!destroyed_) FormDestroy();
  session_.DropHandlers();
}

// The component's settings for this window, and how the window hears it.
void TFrmMain::SetUpComponent(zip::TZipArchiver& z) {
  // Compression level 9, and Unattended off, so the component may raise its own questions.
  z.AddCompLevel = 9;
  z.Unattended = false;
  z.SFXPath = "Arvok.SFX";
  z.SFXOverWriteMode = zip::OvrOpts::OvrConfirm;
  z.SFXCaption = "Self-extracting Archive";
  z.KeepFreeOnDisk1 = 0;
  z.ConfirmErase = false;
  // Libraries are looked up next to the executable, and temporary files go under TempPath().
  z.SetDLLDirectory(ProgramFolder());
  z.TempDir = TempPath();
  // Folder updates rebuild the tree and the list, and progress reports go to the progress machine,
  // both on this window.
  z.OnDirUpdate = [this](zip::TZipArchiver&) { ZipArchiverDirUpdate(); };
  z.OnProgress = [this](zip::TZipArchiver& c, zip::ProgressType t, const std::string& n, int64_t v) {
    ZipArchiverProgress(c, t, n, v);
  };
  // The engine asks through the window for the password of an encrypted
  // entry; the password goes to the engine only, never into Password.
  z.OwnerHandle = reinterpret_cast<intptr_t>(this);  // a token for the engine: someone can be asked
  z.OnPassword = [this](zip::TZipArchiver&, const std::string& entry, bool again, std::string& pw) {
    return AskEntryPassword(entry, again, pw, this);
  };
}

// ---------------------------------------------------------------- building

void TFrmMain::BuildActions() {
  // The actions' names, texts, shortcuts and check marks, and the menu bar,
  // are in TFrmMain.ui; the style's icons, the groups and the tags here.
  ui_->setupUi(this);
  QStyle* st = style();
  ui_->mnuOpenArchive->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
  // Each group makes its four actions exclusive, so one check mark shows for the side pane
  // (including None) and one for the view style.
  auto* paneGroup = new QActionGroup(this);
  for (QAction* a : {ui_->mnuExplorerFolders, ui_->mnuExplorerBrowser, ui_->mnuExplorerHistory, ui_->mnuExplorerNone})
    paneGroup->addAction(a);
  auto* styleGroup = new QActionGroup(this);
  for (QAction* a : {ui_->mnuLargeIcons, ui_->mnuSmallIcons, ui_->mnuList, ui_->mnuDetails}) styleGroup->addAction(a);
  // Six Arrange By items; the tag i later picks the sort code through ArrangeTagToCode together
  // with the current style.
  for (int i = 0; i < 6; ++i) {
    QAction* a = ArrangeAction(i);
    a->setData(i);  // the tag
    connect(a, &QAction::triggered, this, [this, i] { ArrangeByMenuItemClick(i); });
  }
  ui_->BtnOpen->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
  ui_->BtnBack->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
  ui_->BtnViews->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));

  connect(ui_->mnuOpenArchive, &QAction::triggered, this, &TFrmMain::mnuOpenArchiveClick);
  connect(ui_->BtnOpen, &QAction::triggered, this, &TFrmMain::mnuOpenArchiveClick);
  connect(ui_->mnuCloseArchive, &QAction::triggered, this, &TFrmMain::mnuCloseArchiveClick);
  connect(ui_->mnuExit, &QAction::triggered, this, &QWidget::close);
  connect(ui_->mnuBack, &QAction::triggered, this, &TFrmMain::BtnBackClick);
  connect(ui_->BtnBack, &QAction::triggered, this, &TFrmMain::BtnBackClick);
  connect(ui_->BtnBack, &QAction::hovered, this, &TFrmMain::BtnBackMouseMove);
  connect(ui_->mnuSelectAll, &QAction::triggered, this, &TFrmMain::mnuSelectAllClick);
  connect(ui_->mnuInvertSelection, &QAction::triggered, this, &TFrmMain::mnuInvertSelectionClick);
  // The menu toggles change widget visibility directly; SaveSettings reads that visibility back
  // when settings are saved.
  connect(ui_->mnuToolbarShow, &QAction::triggered, this, [this](bool on) { ui_->ToolDock->setVisible(on); });
  connect(ui_->mnuTextLabels, &QAction::triggered, this, [this](bool on) {
    session_.settings.ToolCaptions = on;
    AdjustToolbarSize();
  });
  connect(ui_->mnuStatusBar, &QAction::triggered, this, [this](bool on) { statusBar()->setVisible(on); });
  connect(ui_->mnuExplorerFolders, &QAction::triggered, this, [this] { ShowSidePane(SideArchiveFolders); });
  connect(ui_->mnuExplorerBrowser, &QAction::triggered, this, [this] { ShowSidePane(SideFileBrowser); });
  connect(ui_->mnuExplorerHistory, &QAction::triggered, this, [this] { ShowSidePane(SideHistory); });
  connect(ui_->mnuExplorerNone, &QAction::triggered, this, &TFrmMain::HideSidePane);
  connect(ui_->mnuLargeIcons, &QAction::triggered, this, &TFrmMain::BtnLargeIconClick);
  connect(ui_->mnuSmallIcons, &QAction::triggered, this, &TFrmMain::BtnSmallIconClick);
  connect(ui_->mnuList, &QAction::triggered, this, &TFrmMain::BtnListViewClick);
  connect(ui_->mnuDetails, &QAction::triggered, this, &TFrmMain::BtnDetailViewClick);
  connect(ui_->BtnViews, &QAction::triggered, this, &TFrmMain::ToolButton5Click);
  connect(ui_->mnuHelpTopics, &QAction::triggered, this, &TFrmMain::mnuHelpTopicsClick);
  connect(ui_->mnuHomePage, &QAction::triggered, this, &TFrmMain::mnuHomePageClick);
  connect(ui_->mnuMail, &QAction::triggered, this, &TFrmMain::mnuMailClick);
  connect(ui_->mnuLicense, &QAction::triggered, this, &TFrmMain::mnuLicenseClick);
  connect(ui_->mnuAbout, &QAction::triggered, this, &TFrmMain::mnuAboutClick);
}

// The tag must be 0 to 5, because the array is indexed without a check.
QAction* TFrmMain::ArrangeAction(int tag) const {
  QAction* const items[] = {ui_->mnuArrange0, ui_->mnuArrange1, ui_->mnuArrange2,
                            ui_->mnuArrange3, ui_->mnuArrange4, ui_->mnuArrange5};
  return items[tag];
}

// Browser bar bands by tag: 0 is the look-in combo, 1 the button bar and 2 the file-type filter.
// The tag must be 0 to 2, and these tags are the bits stored in coolBarBands.
QWidget* TFrmMain::CoolBand(int tag) const {
  QWidget* const bands[] = {ui_->SysComboBox, ui_->ToolBar3, ui_->FileFilter};
  return bands[tag];
}

void TFrmMain::BuildMenus() {
  // The View menu's checks are refreshed from live state each time it opens, because other menus
  // and buttons change the same widgets and settings.
  connect(ui_->mnuView, &QMenu::aboutToShow, this, [this] {
    ui_->mnuToolbarShow->setChecked(ui_->ToolDock->isVisibleTo(this));
    ui_->mnuTextLabels->setChecked(session_.settings.ToolCaptions);
    ui_->mnuStatusBar->setChecked(statusBar()->isVisibleTo(this));
    QAction* styles[] = {ui_->mnuLargeIcons, ui_->mnuSmallIcons, ui_->mnuList, ui_->mnuDetails};
    // viewStyle_ is used as the index, so ViewStyle values must stay 0 to 3 in the order large,
    // small, list, details.
    styles[viewStyle_]->setChecked(true);
    if (!SidePaneShown()) ui_->mnuExplorerNone->setChecked(true);
    else {
      QAction* pages[] = {ui_->mnuExplorerFolders, ui_->mnuExplorerBrowser, ui_->mnuExplorerHistory};
      pages[ShownSidePage()]->setChecked(true);
    }
    // Classic style has no archive-folder page, so its item is hidden.
    ui_->mnuExplorerFolders->setVisible(!session_.settings.ClassicStyle);
    ArrangeAction(5)->setText(plat::Q(ArrangeLastCaption(session_.settings.ClassicStyle)));
  });

  // The list's pop-up menu.
  FileListMenu = new QMenu(this);
  FileListMenu->setObjectName("FileListMenu");
  // The same QAction objects as the main menu are added here, so check and enabled states stay in
  // step across every menu that shows them.
  QMenu* display = FileListMenu->addMenu("&Display");
  for (QAction* a : {ui_->mnuLargeIcons, ui_->mnuSmallIcons, ui_->mnuList, ui_->mnuDetails}) display->addAction(a);
  FileListMenu->addMenu(ui_->mnuArrangeMenu);
  FileListMenu->addSeparator();
  QAction* pane = FileListMenu->addAction("&Explorer Bar");
  connect(pane, &QAction::triggered, this, &TFrmMain::ExplorerBar1Click);
  FileListMenu->addSeparator();
  FileListMenu->addAction(ui_->mnuSelectAll);
  FileListMenu->addAction(ui_->mnuInvertSelection);

  // The Views button's menu.
  mnuViewButton = new QMenu(this);
  mnuViewButton->setObjectName("mnuViewButton");
  QAction* bar = mnuViewButton->addAction("&Explorer Bar");
  bar->setObjectName("mnuViewButtonExplorerBar");
  bar->setCheckable(true);
  connect(bar, &QAction::triggered, this, &TFrmMain::ExplorerBar1Click);
  mnuViewButton->addSeparator();
  for (QAction* a : {ui_->mnuLargeIcons, ui_->mnuSmallIcons, ui_->mnuList, ui_->mnuDetails})
    mnuViewButton->addAction(a);
  connect(mnuViewButton, &QMenu::aboutToShow, this, &TFrmMain::mnuViewButtonPopup);
}

void TFrmMain::BuildToolBar() {
  // The panel under the menus is laid out in TFrmMainToolBar.ui and sits in
  // ToolDock (TFrmMain.ui); its buttons, pictures, menus and connections here.
  ToolPanel = new QWidget(this);
  toolBarUi_->setupUi(ToolPanel);
  QToolBar* bar = toolBarUi_->ToolBar;
  bar->addAction(ui_->BtnOpen);
  bar->addSeparator();
  bar->addAction(ui_->BtnBack);
  bar->addSeparator();
  bar->addAction(ui_->BtnViews);
  // The Views button cycles the style on a click and drops mnuViewButton from its arrow. The setup
  // is skipped if the toolbar gives no QToolButton.
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(ui_->BtnViews))) {
    b->setMenu(mnuViewButton);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  ToolbarPopup = new QMenu(this);
  QAction* hide = ToolbarPopup->addAction("&Hide Toolbar");
  connect(hide, &QAction::triggered, this, [this] { ui_->ToolDock->hide(); });
  QAction* labels = ToolbarPopup->addAction("Show &Text Labels");
  labels->setCheckable(true);
  connect(labels, &QAction::triggered, this, [this](bool on) {
    session_.settings.ToolCaptions = on;
    AdjustToolbarSize();
  });
  // The labels check is refreshed at each opening, because the View menu changes the same setting.
  connect(ToolbarPopup, &QMenu::aboutToShow, this,
          [this, labels] { labels->setChecked(session_.settings.ToolCaptions); });
  connect(bar, &QWidget::customContextMenuRequested, this,
          [this, bar](const QPoint& p) { ToolbarPopup->popup(bar->mapToGlobal(p)); });
  // The busy pictures at the right.
  toolBarUi_->IdleImage->setPixmap(QIcon(":/arvok/archive.svg").pixmap(24, 24));
  toolBarUi_->ActiveImage->setPixmap(QIcon(":/arvok/busy.svg").pixmap(24, 24));
  IdlePopup = new QMenu(this);
  IdlePopup->addAction(ui_->mnuHomePage);
  IdlePopup->addAction(ui_->mnuMail);
  connect(toolBarUi_->IdleImage, &ClickLabel::clicked, this, &TFrmMain::IdleImageClick);
  connect(toolBarUi_->IdleImage, &ClickLabel::contextMenu, this, [this](QPoint p) { IdlePopup->popup(p); });
  QToolBar* dock = ui_->ToolDock;
  // The dock's own show/hide entry is hidden; the toolbar's visibility is driven by mnuToolbarShow
  // and the Hide Toolbar popup.
  dock->toggleViewAction()->setVisible(false);
  dock->addWidget(ToolPanel);
  // When the panel is destroyed, the dock is deleted with it.
  connect(ToolPanel, &QObject::destroyed, dock, &QObject::deleteLater);
  ToolPanel->installEventFilter(this);
}

void TFrmMain::BuildCentral() {
  // The splitter, the side pane and the list are in TFrmMain.ui; their
  // pictures, fonts, models, column widths and connections here.
  BuildSidePane();
  QPalette hp = ui_->PnlHeader->palette();
  hp.setColor(QPalette::Window, palette().color(QPalette::Dark));
  hp.setColor(QPalette::WindowText, Qt::white);
  ui_->PnlHeader->setPalette(hp);
  ui_->imgFolders->setPixmap(style()->standardIcon(QStyle::SP_FileDialogListView).pixmap(18, 18));
  QFont hf = ui_->lblFileHeader->font();
  hf.setBold(true);
  hf.setPixelSize(16);
  ui_->lblFileHeader->setFont(hf);
  connect(ui_->imgFolders, &ClickLabel::released, this, &TFrmMain::imgFoldersMouseUp);
  connect(ui_->lblFileHeader, &EllipsisPanel::doubleClicked, this, [this] {
    ui_->PnlHeader->hide();
    session_.settings.FileHeader = false;
  });

  // One model serves both the table and the icon list. They also share one selection model, so
  // status and commands read the selection from FileDisplay whichever view is shown.
  Model = new ListingModel(session_.listing, this);
  ui_->FileDisplay->setModel(Model);
  // Rows have a fixed height of the font height plus 6 pixels.
  ui_->FileDisplay->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  ui_->FileDisplay->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ui_->FileDisplay->horizontalHeader()->setSectionsMovable(true);  // header drag and drop
  // Sizes need room for "99,999.99 KB" in the list's font.
  const QFontMetrics fm = ui_->FileDisplay->fontMetrics();
  // Each width is the larger of a floor and a sample text's width plus padding. For example, if
  // the size sample measures 70 px, the size columns get 82; if it measures less than 48, they get
  // the 60 px floor.
  const int sizeWidth = std::max(60, fm.horizontalAdvance("99,999.99 KB") + 12);
  // The name column holds the icon too; dates are the widest of a month's.
  const int nameWidth = std::max(118, fm.horizontalAdvance("Configuration.xml") + 40);
  const int dateWidth = std::max(115, fm.horizontalAdvance("30 Sep 2026 23:59:59") + 16);
  const int typeWidth = std::max(120, fm.horizontalAdvance("plain text document") + 16);
  // Columns 1 and 5 share the size width and column 4 is fixed at 50 px; ColCount must not exceed
  // these six entries.
  const int widths[] = {nameWidth, sizeWidth, typeWidth, dateWidth, 50, sizeWidth};
  for (int i = 0; i < ColCount; ++i) ui_->FileDisplay->setColumnWidth(i, widths[i]);
  connect(ui_->FileDisplay->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmMain::FileDisplayColumnClick);
  ui_->FileIcons->setModel(Model);
  ui_->FileIcons->setSelectionModel(ui_->FileDisplay->selectionModel());
  for (QAbstractItemView* v2 :
       {static_cast<QAbstractItemView*>(ui_->FileDisplay), static_cast<QAbstractItemView*>(ui_->FileIcons)}) {
    // The list's own commands are updated just before the menu pops up at the click point.
    connect(v2, &QWidget::customContextMenuRequested, this, [this, v2](const QPoint& p) {
      FileListMenuPopup();
      FileListMenu->popup(v2->viewport()->mapToGlobal(p));
    });
  }
  connect(ui_->FileDisplay->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TFrmMain::FileDisplaySelectionChanged);
  // At first the window is wide enough for the side pane and every column
  // of the list (a stored placement replaces this), within the screen.
  int listWidth = 2 * ui_->FileDisplay->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int i = 0; i < ColCount; ++i) listWidth += ui_->FileDisplay->columnWidth(i);
  const int pane = std::max(217, ui_->TreeViewPanel->minimumSizeHint().width());
  const QMargins m = centralWidget()->layout() ? centralWidget()->layout()->contentsMargins() : QMargins();
  int wide = std::max(width(), pane + ui_->Splitter->handleWidth() + listWidth + m.left() + m.right() + 4);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    wide = std::min(wide, screen->availableGeometry().width());
  resize(wide, height());
  // The pane gets its width and the list gets the rest.
  ui_->Splitter->setSizes({pane, wide - pane});
}

void TFrmMain::BuildSidePane() {
  BrowseViewMenu = new QMenu(ui_->BtnBrowseView);
  BrowseViewMenu->setObjectName("BrowseViewMenu");
  QAction* bvFolders = BrowseViewMenu->addAction("&Archive Folders");
  QAction* bvBrowser = BrowseViewMenu->addAction("&File Browser");
  QAction* bvHistory = BrowseViewMenu->addAction("&History");
  BrowseViewMenu->addSeparator();
  QAction* bvHide = BrowseViewMenu->addAction("Hi&de");
  // Hide is not checkable; only the three pages carry a check mark.
  for (QAction* a : {bvFolders, bvBrowser, bvHistory}) a->setCheckable(true);
  bvFolders->setObjectName("bvFolders");
  bvBrowser->setObjectName("bvBrowser");
  bvHistory->setObjectName("bvHistory");
  connect(bvFolders, &QAction::triggered, this, [this] { ShowSidePane(SideArchiveFolders); });
  connect(bvBrowser, &QAction::triggered, this, [this] { ShowSidePane(SideFileBrowser); });
  connect(bvHistory, &QAction::triggered, this, [this] { ShowSidePane(SideHistory); });
  connect(bvHide, &QAction::triggered, this, &TFrmMain::HideSidePane);
  ui_->BtnBrowseView->setMenu(BrowseViewMenu);
  connect(BrowseViewMenu, &QMenu::aboutToShow, this, &TFrmMain::BrowseViewMenuPopup);
  connect(ui_->BtnBrowseView, &QToolButton::clicked, this, &TFrmMain::BtnBrowseViewClick);
  ui_->BtnCloseBrowser->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  connect(ui_->BtnCloseBrowser, &QToolButton::clicked, this, &TFrmMain::BtnCloseBrowserClick);

  // The file browser: the buttons of its bar and the folders' model (its
  // file types are FileTypeBox's own).
  btnUpDir = ui_->ToolBar3->addAction(style()->standardIcon(QStyle::SP_FileDialogToParent), "Up One Level");
  btnUpDir->setObjectName("btnUpDir");
  btnBrowserList = ui_->ToolBar3->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), "List");
  btnBrowserList->setObjectName("btnBrowserList");
  btnBrowserDetails = ui_->ToolBar3->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), "Details");
  btnBrowserDetails->setObjectName("btnBrowserDetails");
  auto* bg = new QActionGroup(this);
  for (QAction* a : {btnBrowserList, btnBrowserDetails}) {
    a->setCheckable(true);
    bg->addAction(a);
  }
  btnBrowserList->setChecked(true);
  FsModel = new QFileSystemModel(this);
  FsModel->setObjectName("FsModel");
  // Shows folders and files without . and .., and name filters hide non-matching files instead of
  // greying them out.
  FsModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  FsModel->setNameFilterDisables(false);
  // The model watches from the filesystem root, so any absolute path NavigateBrowser gets can be
  // indexed.
  FsModel->setRootPath("/");
  ui_->SysTreeView->setModel(FsModel);
  ui_->SysListView->setModel(FsModel);
  ui_->SysDetailsView->setModel(FsModel);
  // The list and details views share one selection, so switching between them keeps it.
  ui_->SysDetailsView->setSelectionModel(ui_->SysListView->selectionModel());
  connect(ui_->SysListView, &QListView::activated, this, &TFrmMain::SysListViewDblClick);
  connect(ui_->SysDetailsView, &QTreeView::activated, this, &TFrmMain::SysListViewDblClick);
  connect(btnUpDir, &QAction::triggered, this, &TFrmMain::btnUpDirClick);
  connect(btnBrowserList, &QAction::triggered, this, &TFrmMain::btnBrowserListClick);
  connect(btnBrowserDetails, &QAction::triggered, this, &TFrmMain::btnBrowserDetailsClick);
  connect(ui_->FileFilter, qOverload<int>(&QComboBox::activated), this, &TFrmMain::FileFilterChange);
  // Each combo item carries its folder path as data, and choosing an item navigates there.
  connect(ui_->SysComboBox, qOverload<int>(&QComboBox::activated), this,
          [this](int i) { NavigateBrowser(plat::S(ui_->SysComboBox->itemData(i).toString())); });
  connect(ui_->SysTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmMain::SysTreeViewChange);
  popCoolBar = new QMenu(this);
  popCoolBar->setObjectName("popCoolBar");
  const char* bands[] = {"System Bar", "Standard Buttons", "File Types"};
  // The menu lists the button bar first (order 1, 0, 2), while popCoolBarItem stays indexed by
  // tag, not by menu position.
  for (int tag : {1, 0, 2}) {
    QAction* a = popCoolBar->addAction(bands[tag]);
    a->setCheckable(true);
    a->setChecked(true);
    a->setData(tag);
    popCoolBarItem[tag] = a;
    connect(a, &QAction::triggered, this, [this, tag] { popCoolBarClick(tag); });
  }
  connect(ui_->CoolBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popCoolBarPopup();
    popCoolBar->popup(ui_->CoolBar->mapToGlobal(p));
  });

  // The archive's folders.
  DirTreeModel = new QStandardItemModel(this);
  ui_->DirTree->setModel(DirTreeModel);
  connect(ui_->DirTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmMain::DirTreeChange);

  // The history.
  HistoryModelPtr = new HistoryModel(session_.recent, this);
  ui_->HistoryList->setModel(HistoryModelPtr);
  ui_->HistoryList->horizontalHeader()->setSectionsClickable(false);
  {
    const QFontMetrics hf = ui_->HistoryList->fontMetrics();
    // Each column is at least a floor wide, or wider to fit a sample text.
    ui_->HistoryList->setColumnWidth(0, std::max(100, hf.horizontalAdvance(" Rename archive.zip") + 40));
    ui_->HistoryList->setColumnWidth(1, std::max(150, hf.horizontalAdvance("/home/user/Downloads/folder") + 16));
  }
  connect(ui_->HistoryList, &QTableView::doubleClicked, this, &TFrmMain::HistoryListDblClick);

  // The menu the tree and the history share.
  DirTreeMenu = new QMenu(this);
  DirTreeMenu->setObjectName("DirTreeMenu");
  // An item's tag is both its key in dirTreeCommands_ and the value passed back on a click; items
  // with no registered command are hidden at popup time.
  auto item = [this](const char* text, int tag) {
    QAction* a = DirTreeMenu->addAction(text);
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { DirtreeMenuClick(tag); });
    return a;
  };
  dtMove = item("Move Archive ...", 1);
  dtCopy = item("Copy Archive ...", 2);
  dtRename = item("Rename Archive ...", 3);
  DirTreeMenu->addSeparator();
  dtCheckout = item("Checkout ...", 4);
  dtInstall = item("&Install ...", 5);
  DirTreeMenu->addSeparator();
  dtShortcut = item("Create Shortcut ...", 6);
  // The tree and the history share one menu. It opens only if at least one non-separator item is
  // still visible after DirTreeMenuPopup has set them.
  for (QAbstractItemView* w :
       {static_cast<QAbstractItemView*>(ui_->DirTree), static_cast<QAbstractItemView*>(ui_->HistoryList)})
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& p) {
      DirTreeMenuPopup();
      bool any = false;
      for (QAction* a : DirTreeMenu->actions()) any |= a->isVisible() && !a->isSeparator();
      if (any) DirTreeMenu->popup(w->viewport()->mapToGlobal(p));
    });
}

void TFrmMain::BuildStatusBar() {
  // The bar is in TFrmMain.ui; its three panels are placed here.
  QStatusBar* sb = ui_->StatusBar;
  // Panels 0 and 1 get fixed widths in FormResize, and panel 2 takes the stretch.
  for (int i = 0; i < 3; ++i) {
    StatusPanel[i] = new QLabel(sb);
    StatusPanel[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
    StatusPanel[i]->setMinimumWidth(100);
    StatusPanel[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sb->addWidget(StatusPanel[i], i == 2 ? 1 : 0);
  }
}

// ---------------------------------------------------------------- life

void TFrmMain::FormCreate() {
  // The component is configured for this window before any settings or files are loaded.
  RunCommand(
      session_, *this, OwnReport(), [this](zip::TZipArchiver& z) { SetUpComponent(z); }, [](zip::TZipArchiver&) {});
  // The first window title is kept as the base caption that CaptionText and HeaderText build on.
  session_.caption = plat::S(windowTitle());
  session_.listing.FilterActive = false;
  HistoryMenu = nullptr;
  // Settings are reset to their defaults, so loading starts from a known state.
  session_.settings = MainSettings{};
  LoadSettings();
  session_.tempPaths.clear();
  session_.offerAssociation = true;
  // A first argument of -r turns keepPlace off, so the stored placement is neither restored nor
  // kept.
  if (!session_.args.empty() && session_.args[0] == "-r") session_.keepPlace = false;
  session_.recent = LoadRecent();
  MRUManagerChange();
  // Form storage is applied after the settings, because it ends with SetClassicStyle using the
  // loaded style.
  ApplyFormStorage();
  // A verb process answers as one from the start.
  if (CommandLineStepOf(session_.args) == arvok::CommandLineStep::RunVerb) session_.identity = kVerbIdentityValue;
  // Listening starts only after the identity is set, so the first peer query already gets the
  // final value.
  StartListening();
}

void TFrmMain::FormActivate() {
  AdjustToolbarSize();
  // Each activation touches the socket path, which is empty if listening never started.
  TouchSocket(socketPath_);
}

// The question comes once the window is on screen, whether or not it ever
// gets the focus: asked on activation, it came at a moment a window manager
// chose (or, without one, not at all), on top of whatever the user had
// started meanwhile.
void TFrmMain::OfferZipAssociationSoon() {
  QTimer::singleShot(0, this, [this] { OfferZipAssociation(); });
}

// Closing the window closes the archive without clearing the list; FormDestroy empties it next.
void TFrmMain::FormClose() { CloseArchive(false); }

void TFrmMain::FormDestroy() {
  // Runs at most once, whether it is reached from closeEvent or from the destructor.
  if (destroyed_) return;
  destroyed_ = true;
  // The views' row count goes to zero before ClearRows empties the listing, so no view reads a row
  // that is gone.
  Model->SetItemCount(0);
  session_.itemCount = 0;
  // Settings and placement are saved while every widget still exists to be read.
  SaveSettings();
  StoreFormStorage();
  if (FrmView) FrmView->StoreFormStorage();
  CleanTempFiles();
  ClearFavoritesMenu();
  ClearRows(session_.listing);
  delete HistoryMenu;
  HistoryMenu = nullptr;
  // The socket file is removed so that peers no longer find this window.
  if (server_) {
    server_->close();
    ::unlink(socketPath_.c_str());
  }
}

void TFrmMain::FormResize() {
  // The first two panels each take a third of the bar, at least 100 px; for example, a 900 px bar
  // gives 300 each.
  const int w = statusBar()->width();
  StatusPanel[0]->setFixedWidth(std::max(100, w / 3));
  StatusPanel[1]->setFixedWidth(std::max(100, w / 3));
  // If the side pane fills the window to within 8 px, it is cut to three quarters of the width.
  // For example, an 800 px window gives a 600 px pane and a 200 px list.
  if (ui_->TreeViewPanel->isVisibleTo(this) && ui_->TreeViewPanel->width() >= width() - 8) {
    const int pane = width() - width() / 4;
    ui_->Splitter->setSizes({pane, width() - pane});
  }
}

void TFrmMain::AdjustToolbarSize() {
  ApplyToolCaptions();
  // The toolbar is 45 px high with text labels and 31 px without. The animation panel is square at
  // 45 or 31 px wide, and the height is stored for the next load.
  const int h = session_.settings.ToolCaptions ? 45 : 31;
  ToolPanel->setFixedHeight(h);
  toolBarUi_->AnimationPanel->setFixedWidth(session_.settings.ToolCaptions ? h : 31);
  session_.settings.ToolHeight = h;
}

void TFrmMain::ApplyToolCaptions() {
  toolBarUi_->ToolBar->setToolButtonStyle(session_.settings.ToolCaptions ? Qt::ToolButtonTextUnderIcon
                                                                         : Qt::ToolButtonIconOnly);
}

void TFrmMain::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  // ActivationChange also fires when the focus is lost; only gaining it runs FormActivate.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFrmMain::closeEvent(QCloseEvent* e) {
  // ending_ is set first, so LoadArchive stops syncing the file browser once closing has begun.
  ending_ = true;
  FormClose();
  FormDestroy();
  e->accept();
}

void TFrmMain::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  FormResize();
}

bool TFrmMain::eventFilter(QObject* o, QEvent* e) { return QMainWindow::eventFilter(o, e); }

// ---------------------------------------------------------------- settings

void TFrmMain::LoadSettings() {
  arvok::LoadSettings(session_.settings);
  // Stored numbers come from outside: keep them within what the window can show.
  session_.settings.ToolHeight = std::clamp(session_.settings.ToolHeight, 20, 100);
  session_.settings.ExplorerBarWidth = std::clamp(session_.settings.ExplorerBarWidth, 20, 4000);
  ui_->ToolDock->setVisible(session_.settings.ToolBar);
  ApplyToolCaptions();
  ToolPanel->setFixedHeight(session_.settings.ToolHeight);
  statusBar()->setVisible(session_.settings.StatusBar);
  ui_->TreeViewPanel->setVisible(session_.settings.ExplorerBar);
  // The list side gets the rest of the width, at least 100 px.
  ui_->Splitter->setSizes(
      {session_.settings.ExplorerBarWidth, std::max(100, width() - session_.settings.ExplorerBarWidth)});
  SetClassicStyle(session_.settings.ClassicStyle);
  ui_->PnlHeader->setVisible(session_.settings.FileHeader);
  // The stored page is checked. Outside 0..2 it becomes the file browser, and in classic style,
  // which has no archive-folder page, the folder page also falls back to the file browser.
  int page = session_.settings.ExplorerContent;
  if (page < 0 || page > 2) page = PageFileBrowser;
  if (session_.settings.ClassicStyle && page == PageArchiveFolders) page = PageFileBrowser;
  ui_->BrowsePanel->setCurrentIndex(page);
  // The browser starts at the desktop (home when there is none).
  const std::string desktop = SpecialFolderPath(SpecialFolder::DesktopDirectory);
  NavigateBrowser(plat::io::IsFolder(desktop) ? desktop : SpecialFolderPath(SpecialFolder::MyComputer));
}

void TFrmMain::SaveSettings() {
  session_.settings.ToolBar = ui_->ToolDock->isVisibleTo(this);
  // A zero height, from a panel never laid out, keeps the loaded value.
  session_.settings.ToolHeight = ToolPanel->height() > 0 ? ToolPanel->height() : session_.settings.ToolHeight;
  session_.settings.StatusBar = statusBar()->isVisibleTo(this);
  session_.settings.ExplorerBar = ui_->TreeViewPanel->isVisibleTo(this);
  // The pane width is saved only while the pane and the window are shown, because a hidden
  // widget's width is not its laid-out size.
  if (session_.settings.ExplorerBar && isVisible()) session_.settings.ExplorerBarWidth = ui_->TreeViewPanel->width();
  session_.settings.FileHeader = ui_->PnlHeader->isVisibleTo(this);
  session_.settings.ExplorerContent = ui_->BrowsePanel->currentIndex();
  arvok::SaveSettings(session_.settings);
  SaveRecent(session_.recent);
}

void TFrmMain::ApplyFormStorage() {
  FormStorage f = LoadFormStorage();
  // Geometry is restored only with keepPlace on and a stored geometry present.
  if (session_.keepPlace && f.geometry)
    restoreGeometry(QByteArray(reinterpret_cast<const char*>(f.geometry->data()), qsizetype(f.geometry->size())));
  // A stored view style outside 0..3 is ignored.
  if (f.viewStyle && *f.viewStyle >= 0 && *f.viewStyle <= 3) SetViewStyle(ViewStyle(*f.viewStyle));
  if (f.font) {
    QFont font;
    // A font string that QFont cannot parse leaves the current font.
    if (font.fromString(plat::Q(*f.font))) {
      ui_->FileDisplay->setFont(font);
      ui_->FileIcons->setFont(font);
      ui_->DirTree->setFont(font);
    }
  }
  // A placement with no stored extended styles gets kDefaultExtendedStyles.
  ApplyExtendedStyles(f.extendedStyles.value_or(kDefaultExtendedStyles));
  if (f.columns)
    ui_->FileDisplay->horizontalHeader()->restoreState(
        QByteArray(reinterpret_cast<const char*>(f.columns->data()), qsizetype(f.columns->size())));
  // The layout of the style decides column 2's place and caption.
  SetClassicStyle(session_.settings.ClassicStyle);
  if (f.coolBarBands)
    for (int i = 0; i < 3; ++i) CoolBand(i)->setVisible(!(*f.coolBarBands & (1 << i)));
}

void TFrmMain::StoreFormStorage() {
  FormStorage f;
  QByteArray g = saveGeometry();
  f.geometry = std::vector<uint8_t>(g.begin(), g.end());
  f.viewStyle = int(viewStyle_);
  f.extendedStyles = session_.extendedStyles;
  f.font = plat::S(ui_->FileDisplay->font().toString());
  QByteArray c = ui_->FileDisplay->horizontalHeader()->saveState();
  f.columns = std::vector<uint8_t>(c.begin(), c.end());
  // The inverse of the loading step: bit i is set when band i is hidden.
  int bands = 0;
  for (int i = 0; i < 3; ++i)
    if (!CoolBand(i)->isVisibleTo(ui_->CoolBar)) bands |= 1 << i;
  f.coolBarBands = bands;
  SaveFormStorage(f, session_.keepPlace);
}

// ---------------------------------------------------------------- archive


void TFrmMain::mnuOpenArchiveClick() { archiveFile_.OpenArchive(); }

// The list is emptied before the old archive closes, so the views read no rows while the archive
// is swapped. The loading message is painted by pumping events before the blocking open.
void TFrmMain::LoadArchive(const std::string& path) {
  session_.itemCount = 0;
  Model->SetItemCount(0);
  CloseArchive(false);
  plat::Ui().SetBusy(true);
  toolBarUi_->IdleImage->hide();
  statusBar()->showMessage("Loading archive ...");
  plat::Ui().PumpEvents();
  // A new archive starts at its root.
  DirTreeModel->clear();
  // The remembered folder is cleared, so the coming folder update does not try to reselect a
  // folder of the previous archive.
  restoreFolder_.clear();
  OpenArchive(session_, *this, path);
  // The recent list records the name the component reports after opening, not the argument.
  AddToRecent(session_.Zip().ZipFilename());
  // The file browser moves to the archive's folder unless the window is closing.
  if (!ending_) SyncFileBrowser(FolderPart(session_.Zip().ZipFilename()));
  emit archiveLoaded();
}

// With clearList false (loading, closing the window), only favourites, checkouts and temporary
// files are dealt with. With true, the list is also emptied and the component gets an empty file
// name.
void TFrmMain::CloseArchive(bool clearList) {
  ClearFavoritesMenu();
  tools_.OfferCheckoutCleanup();
  CleanTempFiles();
  if (clearList) {
    session_.itemCount = 0;
    Model->SetItemCount(0);
    RunCommand(session_, *this, OpeningReport(), [](zip::TZipArchiver& z) { z.SetZipFilename(""); });
  }
}


void TFrmMain::DeleteCheckoutFolders() { tools_.DeleteCheckoutFolders(); }

void TFrmMain::CleanTempFiles() { arvok::CleanTempFiles(session_.tempPaths); }

void TFrmMain::mnuCloseArchiveClick() { CloseArchive(true); }

// Brackets one component call. The guard remembers the selected folder path and tells the machine
// a call began; its destructor ends the call and forgets the path, even when call() throws. While
// keepFolder_ is set, ZipArchiverDirUpdate uses the remembered path to put the user back in the
// same folder.
void TFrmMain::RunComponentCall(const std::function<void()>& call) {
  // One guard round: whatever way the call leaves, the window comes back.
  struct Round {
    TFrmMain& w;
    explicit Round(TFrmMain& win) : w(win) {
      w.restoreFolder_ = w.SelectedNodeTexts();
      w.keepFolder_ = true;
      w.machine_->BeginCall();
    }
    ~Round() {
      w.machine_->EndCall();
      w.keepFolder_ = false;
      w.restoreFolder_.clear();
    }
  } round(*this);
  call();
}

// The window counts as busy while a component call runs or any modal dialog is open;
// ProcessPendingOpens waits on this.
bool TFrmMain::Busy() const { return machine_->InCall() || QApplication::activeModalWidget() != nullptr; }

void TFrmMain::ZipArchiverDirUpdate() {
  // The tree first, so the rows are built for the folder that stays current.
  FillArchiveFolders();
  // Walks the new tree from the root by the remembered texts, matching exactly and stopping at the
  // first missing one, so the nearest surviving ancestor gets selected. For example, with Docs and
  // Old remembered and Old gone, Docs is selected.
  if (keepFolder_ && !restoreFolder_.empty() && DirTreeModel->rowCount() > 0) {
    QStandardItem* node = DirTreeModel->item(0);
    for (const auto& t : restoreFolder_) {
      QStandardItem* next = nullptr;
      for (int i = 0; i < node->rowCount(); ++i)
        if (plat::S(node->child(i)->text()) == t) next = node->child(i);
      if (!next) break;
      node = next;
    }
    if (node != DirTreeModel->item(0)) {
      // The selection signal is blocked so DirTreeChange does not build the rows as well;
      // RebuildList below builds them once.
      QSignalBlocker block(ui_->DirTree->selectionModel());
      ui_->DirTree->setCurrentIndex(node->index());
    }
  }
  RebuildList();
  // The busy cursor and picture that LoadArchive set are undone here.
  plat::Ui().SetBusy(false);
  toolBarUi_->IdleImage->show();
  toolBarUi_->ActiveImage->hide();
  statusBar()->clearMessage();
}

// Builds the rows for the selected folder from the component's entries, then updates the row count
// and the status.
void TFrmMain::RebuildList() {
  ListingContext ctx;
  ctx.classicStyle = session_.settings.ClassicStyle;
  ctx.currentFolder = CurrentArchiveFolder();
  ctx.folderTypeName = plat::S(IconCache::Instance().FolderTypeName());
  ctx.folderIconIndex = IconCache::Instance().FolderIndex();
  session_.itemCount = session_.listing.BuildListing(session_.Zip().DirEntries, ctx);
  Model->SetItemCount(session_.itemCount);
  UpdateStatus();
}

// Rows come back sorted, so [0] is the topmost selected row, which the status and command code
// treat as the first selection.
std::vector<int> TFrmMain::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : ui_->FileDisplay->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TFrmMain::SelectRows(const std::vector<int>& rows) {
  QItemSelection sel;
  // Each row is selected across all columns, replacing the old selection.
  for (int r : rows) sel.select(Model->index(r, 0), Model->index(r, ColCount - 1));
  ui_->FileDisplay->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

void TFrmMain::FileDisplaySelectionChanged() { UpdateStatus(); }

void TFrmMain::UpdateStatus() {
  const std::vector<int> sel = SelectedRows();
  StatusInputs in;
  in.itemCount = session_.itemCount;
  in.selectedCount = int(sel.size());
  in.totalSize = session_.listing.TotalSize;
  in.totalPacked = session_.listing.TotalPacked;
  for (int r : sel) {
    // Rows past the listing's count are skipped, so a selection from a longer listing adds
    // nothing.
    if (r >= session_.listing.Count()) continue;
    in.selectedSize += session_.listing[r]->Size;
    in.selectedPacked += session_.listing[r]->Packed;
  }
  if (!sel.empty() && sel[0] < session_.listing.Count()) in.firstSelectedIsFolder = session_.listing[sel[0]]->IsFolder;
  StatusTexts t = StatusPanels(in);
  StatusPanel[0]->setText(plat::Q(t.panel1));
  StatusPanel[1]->setText(plat::Q(t.panel2));
  StatusPanel[2]->setText(plat::Q(t.panel3));
  UpdateCommands();
}

// Turns plain state into command flags through arvok::UpdateCommands, applies the flags, and
// refreshes the caption and header. The other Update*Commands calls apply their own groups.
void TFrmMain::UpdateCommands() {
  const std::vector<int> sel = SelectedRows();
  CommandInputs in;
  in.zipFilename = session_.Zip().ZipFilename();
  in.entryCount = session_.Zip().Count();
  in.selectedCount = int(sel.size());
  in.firstSelectedIsFile = !sel.empty() && sel[0] < session_.listing.Count() && !session_.listing[sel[0]]->IsFolder;
  in.setupIndex = session_.listing.SetupIndex;
  QStandardItem* node = SelectedTreeNode();
  in.treeNodeSelected = node != nullptr;
  in.treeNodeHasParent = node && node->parent() != nullptr;
  in.backIsSeparator = backSeparator_;
  commands_ = arvok::UpdateCommands(in);
  ui_->mnuCloseArchive->setEnabled(commands_.archiveOpen);
  ui_->mnuSelectAll->setEnabled(commands_.hasEntries);
  ui_->mnuInvertSelection->setEnabled(commands_.hasEntries);
  ui_->BtnBack->setEnabled(commands_.backButton);
  if (commands_.backButton) ui_->BtnBack->setToolTip("Back");
  ui_->mnuBack->setEnabled(commands_.backMenu);
  UpdateAddCommands();
  UpdateSettingsCommands();
  const std::string caption = CaptionText();
  setWindowTitle(plat::Q(caption));
  ui_->lblFileHeader->SetFullText(
      plat::Q(HeaderText(caption, session_.listing.FilterActive, HeaderPath(), session_.caption)));
  UpdateOperationCommands();
  UpdateToolCommands();
}

std::string TFrmMain::CaptionText() const { return arvok::CaptionText(session_.Zip().ZipFilename(), session_.caption); }

std::string TFrmMain::HeaderPath() const {
  return arvok::HeaderPath(session_.Zip().ZipFilename(), session_.settings.ClassicStyle, SelectedNodeTexts());
}


void TFrmMain::AddToRecent(const std::string& path) { archiveFile_.AddToRecent(path); }

void TFrmMain::MRUManagerChange() {
  ui_->mnuReopenMenu->clear();
  // Rebuilds the Reopen menu with accelerators 0 to 9, then A, B and so on, and a separator before
  // index 5, 10 and so on. For example, index 11 is labelled &B.
  for (size_t i = 0; i < session_.recent.size(); ++i) {
    if (i > 0 && i % 5 == 0) ui_->mnuReopenMenu->addSeparator();
    QAction* a = ui_->mnuReopenMenu->addAction(
        QString("&%1 %2").arg(i < 10 ? QString::number(i) : QString(QChar('A' + int(i) - 10)),
                              plat::Q(session_.recent[i])));
    connect(a, &QAction::triggered, this, [this, i] { MRUManagerClick(int(i)); });
  }
  ui_->mnuReopenMenu->setEnabled(!session_.recent.empty());
  // The history pane reads the same recent list and is refreshed with the menu.
  HistoryModelPtr->Refresh();
}


void TFrmMain::MRUManagerClick(int index) { archiveFile_.OpenRecent(index); }

// ---------------------------------------------------------------- list view

void TFrmMain::SetClassicStyle(bool value) {
  session_.settings.ClassicStyle = value;
  // The layout depends on both the style and whether a search filter is active.
  const ListLayout layout = LayoutFor(value, session_.listing.FilterActive);
  Model->SetClassicStyle(value);
  Model->SetTypeCaption(plat::Q(TypeColumnCaption(layout)));
  QHeaderView* h = ui_->FileDisplay->horizontalHeader();
  const std::vector<int> order = ColumnOrder(layout);
  // Moves each logical column into its visual slot in turn; for example, order {0,3,1} puts column
  // 3 second.
  for (int v = 0; v < int(order.size()); ++v) h->moveSection(h->visualIndex(order[size_t(v)]), v);
  // Back becomes a separator in every layout but the explorer one.
  SetBackAsSeparator(layout != LayoutExplorer);
  // Classic style has no archive-folder page, so a pane showing it switches to the file browser.
  if (SidePaneShown() && value && ui_->BrowsePanel->currentIndex() == PageArchiveFolders) ShowSidePane(SideFileBrowser);
  ui_->FileDisplay->setColumnWidth(
      ColType, std::max(125, ui_->FileDisplay->fontMetrics().horizontalAdvance("plain text document") + 16));
  RebuildList();
}

void TFrmMain::SetBackAsSeparator(bool separator) {
  backSeparator_ = separator;
  ui_->BtnBack->setVisible(!separator);
}

void TFrmMain::SortBy(int code) {
  // Each sort flips the one shared toggle. Sorting a column twice reverses it, and switching
  // columns also flips the direction.
  session_.columnToggle = !session_.columnToggle;
  SortListing(session_.listing, code, session_.columnToggle);
  Model->SetItemCount(session_.itemCount);
  UpdateStatus();
}

void TFrmMain::FileDisplayColumnClick(int column) {
  // The column is mapped by its caption, not its index, because the header can be reordered and
  // captions change with the style; a code of 0 means no sort.
  const int code = ColumnCaptionToCode(plat::S(Model->Caption(column)));
  if (code) SortBy(code);
}

void TFrmMain::ArrangeByMenuItemClick(int tag) {
  const int code = ArrangeTagToCode(tag, session_.settings.ClassicStyle);
  if (code) SortBy(code);
}

void TFrmMain::SetViewStyle(ViewStyle style) {
  viewStyle_ = style;
  // Report style shows the table; the other three styles reuse one QListView in icon or list mode.
  if (style == vsReport) {
    ui_->ListStack->setCurrentWidget(ui_->FileDisplay);
  } else {
    ui_->FileIcons->setViewMode(style == vsIcon ? QListView::IconMode : QListView::ListMode);
    ui_->FileIcons->setIconSize(style == vsIcon ? QSize(32, 32) : QSize(16, 16));
    ui_->FileIcons->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
    ui_->FileIcons->setWrapping(style != vsSmallIcon || true);
    ui_->FileIcons->setGridSize(style == vsIcon ? QSize(96, 64) : QSize());
    ui_->FileIcons->setWordWrap(style == vsIcon);
    ui_->ListStack->setCurrentWidget(ui_->FileIcons);
  }
}

// Cycles through the four styles; after details (3) it wraps to large icons (0).
void TFrmMain::ToolButton5Click() { SetViewStyle(ViewStyle((int(viewStyle_) + 1) % 4)); }

void TFrmMain::mnuViewButtonPopup() {
  if (QAction* bar = mnuViewButton->findChild<QAction*>("mnuViewButtonExplorerBar")) bar->setChecked(SidePaneShown());
  QAction* styles[] = {ui_->mnuLargeIcons, ui_->mnuSmallIcons, ui_->mnuList, ui_->mnuDetails};
  styles[viewStyle_]->setChecked(true);
}

void TFrmMain::FileListMenuPopup() {
  ArrangeAction(5)->setText(plat::Q(ArrangeLastCaption(session_.settings.ClassicStyle)));
  FileListMenuOperations();
}

void TFrmMain::mnuSelectAllClick() {
  // The visible view gets the focus, and the shared selection model selects everything in both
  // views.
  ui_->ListStack->currentWidget()->setFocus();
  ui_->FileDisplay->selectAll();
}

void TFrmMain::mnuInvertSelectionClick() {
  ui_->ListStack->currentWidget()->setFocus();
  if (session_.itemCount == 0) return;
  // Toggling the rectangle of all rows and columns flips every row's selection; with no rows there
  // is nothing to toggle.
  QItemSelection all(Model->index(0, 0), Model->index(session_.itemCount - 1, ColCount - 1));
  ui_->FileDisplay->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

// ---------------------------------------------------------------- side pane

void TFrmMain::ShowSidePane(SidePage page) {
  ui_->TreeViewPanel->show();
  // NotebookIndexOf maps the side page to the stacked widget's index.
  ui_->BrowsePanel->setCurrentIndex(NotebookIndexOf(page));
  if (page == SideArchiveFolders) ui_->DirTree->show();
}

void TFrmMain::HideSidePane() { ui_->TreeViewPanel->hide(); }

bool TFrmMain::SidePaneShown() const { return ui_->TreeViewPanel->isVisibleTo(this); }

SidePage TFrmMain::ShownSidePage() const { return SidePageOfNotebook(ui_->BrowsePanel->currentIndex()); }

// Each click moves to the next page in NextSidePage's order.
void TFrmMain::BtnBrowseViewClick() { ShowSidePane(NextSidePage(ShownSidePage())); }

void TFrmMain::BrowseViewMenuPopup() {
  auto* f = BrowseViewMenu->findChild<QAction*>("bvFolders");
  auto* b = BrowseViewMenu->findChild<QAction*>("bvBrowser");
  auto* h = BrowseViewMenu->findChild<QAction*>("bvHistory");
  f->setVisible(!session_.settings.ClassicStyle);
  const SidePage p = ShownSidePage();
  f->setChecked(p == SideArchiveFolders);
  b->setChecked(p == SideFileBrowser);
  h->setChecked(p == SideHistory);
}

// Shows the pane on whatever page it last had, or hides it.
void TFrmMain::ExplorerBar1Click() {
  if (SidePaneShown()) HideSidePane();
  else ui_->TreeViewPanel->show();
}

void TFrmMain::FillArchiveFolders() {
  // Rebuilding the tree is no change of folder: the caller builds the rows once.
  QSignalBlocker block(ui_->DirTree->selectionModel());
  // openNode_ points into the model that is about to be cleared, so it is dropped first.
  openNode_ = nullptr;
  DirTreeModel->clear();
  // With no archive open, the tree stays empty.
  if (session_.Zip().ZipFilename().empty()) return;
  auto* root =
      new QStandardItem(IconCache::Instance().ArchiveIcon(), plat::Q(FileNamePart(session_.Zip().ZipFilename())));
  DirTreeModel->appendRow(root);
  std::unordered_set<std::string> seen;
  for (const auto& e : session_.Zip().DirEntries) {
    std::string part = FolderPart(e.FileName.str());
    if (part.empty()) continue;
    // Folder paths are deduplicated ignoring ASCII case, so a folder spelled two ways is added
    // once.
    if (!seen.insert(LowerAscii(part)).second) continue;
    AddFolderPath(part, root);
  }
  ui_->DirTree->expand(root->index());
}

QStandardItem* TFrmMain::AddFolderPath(const std::string& path, QStandardItem* node) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/' && path[i] != '\\') continue;
    const QString text = plat::Q(CapitalizeName(path.substr(start, i - start)));
    start = i + 1;
    QStandardItem* found = nullptr;
    for (int c = 0; c < node->rowCount(); ++c)
      if (node->child(c)->text() == text) found = node->child(c);  // the last one wins
    if (!found) {
      found = new QStandardItem(IconCache::Instance().Icon(IconCache::Instance().FolderIndex()), text);
      node->appendRow(found);
    }
    node = found;
  }
  return node;
}

QStandardItem* TFrmMain::SelectedTreeNode() const {
  const QModelIndex i = ui_->DirTree->selectionModel()->currentIndex();
  return i.isValid() ? DirTreeModel->itemFromIndex(i) : nullptr;
}

// Gives the texts from the root's child down to the selected node, leaving out the root (the
// archive name); with the root selected the list is empty.
std::vector<std::string> TFrmMain::SelectedNodeTexts() const {
  std::vector<std::string> texts;
  for (QStandardItem* n = SelectedTreeNode(); n && n->parent(); n = n->parent())
    texts.insert(texts.begin(), plat::S(n->text()));
  return texts;
}

std::string TFrmMain::CurrentArchiveFolder() const { return CurrentArchiveFolderOf(SelectedNodeTexts()); }

void TFrmMain::SelectTreeNode(QStandardItem* node) {
  if (node) ui_->DirTree->setCurrentIndex(node->index());
}

void TFrmMain::DirTreeChange() {
  // A selected folder shows open (the tree's selected image).
  const QIcon closed = IconCache::Instance().Icon(IconCache::Instance().FolderIndex());
  const QIcon open = QIcon::fromTheme("folder-open", style()->standardIcon(QStyle::SP_DirOpenIcon));
  // The previous node gets the closed icon back only if it is still in this model and is not the
  // root, which keeps the archive icon.
  if (openNode_ && openNode_->model() == DirTreeModel && openNode_->parent()) openNode_->setIcon(closed);
  openNode_ = SelectedTreeNode();
  if (openNode_ && openNode_->parent()) openNode_->setIcon(open);
  RebuildList();
}

void TFrmMain::BtnBackClick() {
  QStandardItem* n = SelectedTreeNode();
  // Back goes up one folder; at the root, or with nothing selected, nothing happens.
  if (n && n->parent()) SelectTreeNode(n->parent());
}

void TFrmMain::BtnBackMouseMove() {
  // The hint follows the current header path and is set only while Back is a button.
  if (!backSeparator_) ui_->BtnBack->setToolTip(plat::Q(BackHint(HeaderPath())));
}

std::string TFrmMain::BrowserFolder() const {
  const QModelIndex i = ui_->SysTreeView->currentIndex();
  return i.isValid() ? plat::S(FsModel->filePath(i)) : std::string();
}

void TFrmMain::NavigateBrowser(const std::string& folder) {
  // Empty paths, and paths the model cannot index, leave the browser where it was.
  if (folder.empty()) return;
  const QModelIndex idx = FsModel->index(plat::Q(folder));
  if (!idx.isValid()) return;
  ui_->SysTreeView->setCurrentIndex(idx);
  // Called directly as well, so the views and the combo update even when the index did not change
  // and no currentChanged fired.
  SysTreeViewChange();
}

void TFrmMain::SysTreeViewChange() {
  const QModelIndex idx = ui_->SysTreeView->currentIndex();
  ui_->SysListView->setRootIndex(idx);
  ui_->SysDetailsView->setRootIndex(idx);
  // Up is enabled only below a top-level item.
  btnUpDir->setEnabled(idx.isValid() && idx.parent().isValid());
  UpdateBrowserCombo();
}

void TFrmMain::UpdateBrowserCombo() {
  // Home, the desktop, the mounted volumes and the current folder's chain.
  const QString current = plat::Q(BrowserFolder());
  QSignalBlocker block(ui_->SysComboBox);
  ui_->SysComboBox->clear();
  QStyle* st = style();
  const QString home = plat::Q(SpecialFolderPath(SpecialFolder::MyComputer));
  const QString desk = plat::Q(SpecialFolderPath(SpecialFolder::DesktopDirectory));
  ui_->SysComboBox->addItem(st->standardIcon(QStyle::SP_DesktopIcon), "Desktop", desk);
  ui_->SysComboBox->addItem(st->standardIcon(QStyle::SP_DirHomeIcon), "Home", home);
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady()) continue;
    const QString root = v.rootPath();
    // Pseudo filesystems under /proc, /sys, /dev and /run are left out.
    if (root.startsWith("/proc") || root.startsWith("/sys") || root.startsWith("/dev") || root.startsWith("/run"))
      continue;
    // The label shows the volume name with its root in parentheses when the two differ.
    QString label = v.displayName() == root ? root : v.displayName() + " (" + root + ")";
    ui_->SysComboBox->addItem(st->standardIcon(QStyle::SP_DriveHDIcon), label, root);
  }
  if (!current.isEmpty()) {
    QStringList chain;
    QString p = current;
    // Builds the chain top-down. For example, /home/u/docs gives /home, /home/u and /home/u/docs,
    // each indented two more spaces.
    while (!p.isEmpty() && p != "/") {
      chain.prepend(p);
      p = QFileInfo(p).path();
    }
    int depth = 0;
    for (const QString& c : chain)
      ui_->SysComboBox->addItem(st->standardIcon(QStyle::SP_DirIcon),
                                QString(2 * ++depth, ' ') + QFileInfo(c).fileName(), c);
    // The current folder, the last item, is selected; the desktop instead selects the Desktop
    // entry at index 0.
    ui_->SysComboBox->setCurrentIndex(ui_->SysComboBox->count() - 1);
    if (current == desk) ui_->SysComboBox->setCurrentIndex(0);
  }
}

void TFrmMain::SyncFileBrowser(const std::string& folderIn) {
  std::string folder = folderIn;
  // A trailing slash is dropped, but not from a bare /. The browser moves only when the folder
  // differs from the current one ignoring ASCII case, while the desktop path always navigates on
  // an exact match.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder == BrowserFolder()) return;
  if (folder == SpecialFolderPath(SpecialFolder::DesktopDirectory)) {
    NavigateBrowser(folder);
    return;
  }
  if (LowerAscii(folder) != LowerAscii(BrowserFolder())) NavigateBrowser(folder);
}

void TFrmMain::SysListViewDblClick(const QModelIndex& index) {
  if (!index.isValid()) return;
  const std::string path = plat::S(FsModel->filePath(index));
  // Folders open in the browser, names ending in .zip (any case) load as archives, and anything
  // else goes to OpenWithDesktop.
  if (FsModel->isDir(index)) {
    NavigateBrowser(path);
    return;
  }
  std::string ext = LowerAscii(FileNamePart(path));
  if (ext.size() >= 4 && ext.compare(ext.size() - 4, 4, ".zip") == 0) LoadArchive(path);
  else plat::Ui().OpenWithDesktop(path);
}

void TFrmMain::btnUpDirClick() {
  const QModelIndex i = ui_->SysTreeView->currentIndex();
  if (i.isValid() && i.parent().isValid()) NavigateBrowser(plat::S(FsModel->filePath(i.parent())));
}

void TFrmMain::btnBrowserListClick() {
  btnBrowserList->setChecked(true);
  ui_->SysDetailsView->hide();
  ui_->SysListView->show();
}

void TFrmMain::btnBrowserDetailsClick() {
  btnBrowserDetails->setChecked(true);
  ui_->SysListView->hide();
  ui_->SysDetailsView->show();
}

void TFrmMain::FileFilterChange(int index) {
  QStringList masks = ui_->FileFilter->itemData(index).toStringList();
  // A filter of just * means no filter. The focus then goes to whichever browser view is visible.
  if (masks == QStringList{"*"}) masks.clear();
  FsModel->setNameFilters(masks);
  (ui_->SysListView->isVisible() ? static_cast<QWidget*>(ui_->SysListView) : ui_->SysDetailsView)->setFocus();
}

void TFrmMain::popCoolBarPopup() {
  for (int tag = 0; tag < 3; ++tag) popCoolBarItem[tag]->setChecked(CoolBand(tag)->isVisibleTo(ui_->CoolBar));
}

void TFrmMain::popCoolBarClick(int tag) {
  // Only tags 0 to 2 exist.
  if (tag < 0 || tag > 2) return;
  CoolBand(tag)->setVisible(!CoolBand(tag)->isVisibleTo(ui_->CoolBar));
}


bool TFrmMain::OpenSelectedHistory() {
  const QModelIndex i = ui_->HistoryList->selectionModel()->currentIndex();
  // False when no history row is current or OpenRecent returns false.
  return i.isValid() && archiveFile_.OpenRecent(i.row());
}

void TFrmMain::HistoryListDblClick() { OpenSelectedHistory(); }

void TFrmMain::imgFoldersMouseUp(QPoint at) {
  // The menu is rebuilt on each call and the old one deleted; a null point builds it without
  // showing it.
  delete HistoryMenu;
  HistoryMenu = new QMenu(this);
  HistoryMenu->setObjectName("HistoryMenu");
  for (size_t i = 0; i < session_.recent.size(); ++i) {
    if (HistoryMenuSeparatorBefore(int(i))) HistoryMenu->addSeparator();
    QAction* a = HistoryMenu->addAction(plat::Q(HistoryMenuCaption(int(i), session_.recent[i])));
    a->setData(int(i));
    connect(a, &QAction::triggered, this, [this, i] { HistoryPopupClick(int(i)); });
  }
  if (!at.isNull()) HistoryMenu->popup(at);
}

void TFrmMain::HistoryPopupClick(int index) { MRUManagerClick(index); }

void TFrmMain::DirTreeMenuPopup() {
  const bool histSel = ui_->HistoryList->selectionModel()->currentIndex().isValid();
  // Enabled states come from arvok::DirTreeMenuPopup, and an item is visible only when a command
  // is registered for its tag.
  DirTreeMenuStates s = arvok::DirTreeMenuPopup(ShownSidePage(), !session_.Zip().ZipFilename().empty(), histSel,
                                                session_.Zip().Count(), session_.listing.SetupIndex);
  const std::pair<QAction*, bool> items[] = {{dtMove, s.move},       {dtCopy, s.copy},
                                             {dtRename, s.rename},   {dtCheckout, s.checkout},
                                             {dtInstall, s.install}, {dtShortcut, s.shortcut}};
  for (auto [a, on] : items) {
    a->setEnabled(on);
    a->setVisible(dirTreeCommands_.count(a->data().toInt()) > 0);
  }
  // A separator shows only between groups that show an item.
  const QList<QAction*> acts = DirTreeMenu->actions();
  // For example, with Checkout and Install both hidden, the separators around them hide too; a
  // separator at either end never shows.
  for (qsizetype i = 0; i < acts.size(); ++i) {
    if (!acts[i]->isSeparator()) continue;
    bool before = false, after = false;
    for (qsizetype j = i - 1; j >= 0 && !acts[j]->isSeparator(); --j) before |= acts[j]->isVisible();
    for (qsizetype j = i + 1; j < acts.size() && !acts[j]->isSeparator(); ++j) after |= acts[j]->isVisible();
    acts[i]->setVisible(before && after);
  }
}

bool TFrmMain::DirtreeMenuClick(int tag) {
  // On the history page, the selected archive is opened first, and the command runs only if that
  // worked. The result is false only when that open fails.
  if (ShownSidePage() == SideHistory && !OpenSelectedHistory()) return false;
  auto it = dirTreeCommands_.find(tag);
  if (it != dirTreeCommands_.end() && it->second) it->second();
  return true;
}

// ---------------------------------------------------------------- help

void TFrmMain::mnuHelpTopicsClick() { help_.HelpTopics(); }
void TFrmMain::mnuHomePageClick() { help_.HomePage(); }
void TFrmMain::mnuMailClick() { help_.Mail(); }
void TFrmMain::IdleImageClick() { help_.OfferHomePage(); }

void TFrmMain::mnuAboutClick() {
  AboutBox box(this);
  plat::ShowModal(box);
}

void TFrmMain::mnuLicenseClick() {
  LicenseBox box(this);
  plat::ShowModal(box);
}

// ---------------------------------------------------------------- progress

void TFrmMain::ZipArchiverProgress(zip::TZipArchiver& z, zip::ProgressType type, const std::string& name,
                                   int64_t number) {
  // The component's cancel request is passed along with each report.
  machine_->Report(ProgressReport(int(type)), name, number, z.CancelRequested);
}

void TFrmMain::TimerTimer() { machine_->Timeout(); }

// ---------------------------------------------------------------- hand-over

bool TFrmMain::StartListening() {
  // With no socket folder there is no hand-over, and the window runs without listening.
  const std::string dir = SocketFolder();
  if (dir.empty()) return false;
  const int n = g_windowNumber++;
  // The name is the process id, with -n added for the second and later windows of the process; for
  // example, 4242.sock, then 4242-1.sock.
  socketPath_ = dir + "/" + std::to_string(getpid()) + (n ? "-" + std::to_string(n) : std::string()) + ".sock";
  ::unlink(socketPath_.c_str());
  // A leftover file of the same name is removed just before, so listen can bind the path.
  server_ = new QLocalServer(this);
  // Only the owning user may connect.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(plat::Q(socketPath_))) {
    delete server_;
    server_ = nullptr;
    socketPath_.clear();
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      ucred cred{};
      socklen_t len = sizeof cred;
      // Connections from a different user id, or whose peer credentials cannot be read, are
      // aborted.
      if (getsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
        s->abort();
        s->deleteLater();
        continue;
      }
      // Each connection gets its own frame reader, held by the lambda, so frames split across
      // reads are joined.
      auto reader = std::make_shared<FrameReader>();
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      connect(s, &QLocalSocket::readyRead, this, [this, s, reader] {
        const QByteArray data = s->readAll();
        reader->Append(data.constData(), size_t(data.size()));
        uint8_t type;
        std::string payload;
        while (reader->Next(type, payload)) {
          if (type == FrameIdentify) {
            std::string v(4, '\0');
            // The identity goes back as four bytes, lowest byte first.
            for (int i = 0; i < 4; ++i) v[size_t(i)] = char((session_.identity >> (8 * i)) & 0xFF);
            const std::string f = EncodeFrame(FrameValue, v);
            s->write(f.data(), qint64(f.size()));
          } else if (type == FrameActivate) {
            ActivateFromPeer();
          } else if (type == FrameOpen) {
            // Opens are acknowledged at once but queued, and they run later from openTimer_,
            // outside this handler.
            pendingOpens_.push_back(payload);
            const std::string f = EncodeFrame(FrameAck);
            s->write(f.data(), qint64(f.size()));
            openTimer_.start(0);
          }
        }
        s->flush();
      });
    }
  });
  return true;
}

void TFrmMain::ActivateFromPeer() {
  ++session_.peerActivations;
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TFrmMain::ProcessPendingOpens() {
  if (pendingOpens_.empty()) return;
  // Nothing changes the archive under a running operation or a dialog.
  if (Busy()) {
    // The next try comes 200 ms later, and the queue keeps its order.
    openTimer_.start(200);
    return;
  }
  // One path is opened per run; if more remain, the timer fires again at once.
  const std::string path = pendingOpens_.front();
  pendingOpens_.pop_front();
  OpenFromPeer(path);
  if (!pendingOpens_.empty()) openTimer_.start(0);
}

void TFrmMain::OpenFromPeer(const std::string& path) { archiveFile_.OpenNamed(path); }

void TFrmMain::OpenCommandLineArchive() { OpenFromPeer(CommandLineArchive(session_.args)); }

std::optional<int> TFrmMain::CommandLineStep() {
  // ShowEmpty and OpenArchive show the window and return no value; RunVerb returns
  // RunCommandLine's result without showing the window here.
  switch (CommandLineStepOf(session_.args)) {
    case arvok::CommandLineStep::ShowEmpty:
      UpdateStatus();
      show();
      OfferZipAssociationSoon();
      break;
    case arvok::CommandLineStep::RunVerb: return RunCommandLine();
    case arvok::CommandLineStep::OpenArchive:
      OpenCommandLineArchive();
      show();
      OfferZipAssociationSoon();
      break;
  }
  return std::nullopt;
}

}  // namespace arvok
