#include "TFrmMain.h"

#include "AboutBox.h"
#include "CustDlg.h"
#include "HistoryModel.h"
#include "IconCache.h"
#include "LicenseBox.h"
#include "TDlgPassword.h"
#include "TDlgProgress.h"
#include "TFrmView.h"
#include "Widgets.h"
#include "app/Paths.h"
#include "app/Startup.h"
#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TFrmMain.h"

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
const char* const kBrowserFilter =
    "All files (*.*)|*.*|Zip files (*.zip)|*.zip|Zip and executable files (*.zip;*.exe)|*.zip;*.exe";

std::string ProgramFolder() { return plat::S(QCoreApplication::applicationDirPath()); }

int g_windowNumber = 0;
}  // namespace

// ---- The progress machine's view of this window ----
class TFrmMain::View : public ProgressView {
public:
  explicit View(TFrmMain& w) : w_(w) {}
  TDlgProgress& D() const { return *w_.DlgProgress; }
  bool DialogVisible() const override { return D().isVisible(); }
  void ShowDialog() override { D().show(); }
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
  void SetWindowEnabled(bool e) override {
    w_.menuBar()->setEnabled(e);
    w_.centralWidget()->setEnabled(e);
    w_.ToolPanel->setEnabled(e);
  }
  void SetIdleImageVisible(bool v) override {
    w_.IdleImage->setVisible(v);
    w_.ActiveImage->setVisible(!v);
  }
  void SetBusyCursor(bool b) override { plat::Ui().SetBusy(b); }
  void RestoreStatusPanels() override { w_.statusBar()->clearMessage(); }
  void PumpEvents() override { plat::Ui().PumpEvents(); }

private:
  TFrmMain& w_;
};

class TFrmMain::TimerAdapter : public ProgressTimer {
public:
  explicit TimerAdapter(QTimer& t) : t_(t) {}
  void Start() override { t_.start(); }
  void Stop() override { t_.stop(); }
  bool Running() const override { return t_.isActive(); }

private:
  QTimer& t_;
};

TFrmMain::TFrmMain(std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent), Args(std::move(args)), ui_(std::make_unique<Ui::TFrmMain>()) {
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
  FileDisplay->setAccessibleName("File List");
  FileIcons->setAccessibleName("File List");
  DirTree->setAccessibleName("Folders");
  HistoryList->setAccessibleName("History");
  SysTreeView->setAccessibleName("File Browser");
  SysListView->setAccessibleName("File Browser");
  SysDetails_->setAccessibleName("File Browser");
  SysComboBox->setAccessibleName("Look in");
  FileFilter->setAccessibleName("Files of type");
  DlgProgress = new TDlgProgress(this);
  view_ = std::make_unique<View>(*this);
  Timer.setInterval(1500);
  Timer.setSingleShot(true);
  connect(&Timer, &QTimer::timeout, this, &TFrmMain::TimerTimer);
  timer_ = std::make_unique<TimerAdapter>(Timer);
  machine_ = std::make_unique<ProgressMachine>(*view_, *timer_);
  openTimer_.setInterval(200);
  openTimer_.setSingleShot(true);
  connect(&openTimer_, &QTimer::timeout, this, &TFrmMain::ProcessPendingOpens);

  // The component's form settings.
  ZipArchiver.AddCompLevel = 9;
  ZipArchiver.Unattended = false;
  ZipArchiver.SFXPath = "Arvok.SFX";
  ZipArchiver.SFXOverWriteMode = zip::OvrOpts::OvrConfirm;
  ZipArchiver.SFXCaption = "Self-extracting Archive";
  ZipArchiver.KeepFreeOnDisk1 = 0;
  ZipArchiver.ConfirmErase = false;
  ZipArchiver.OnDirUpdate = [this](zip::TZipArchiver&) { ZipArchiverDirUpdate(); };
  ZipArchiver.OnProgress = [this](zip::TZipArchiver&, zip::ProgressType t, const std::string& n, int64_t v) {
    ZipArchiverProgress(t, n, v);
  };
  // The engine asks through the window for the password of an encrypted
  // entry; the password goes to the engine only, never into Password.
  ZipArchiver.OwnerHandle = reinterpret_cast<intptr_t>(this);  // a token for the engine: someone can be asked
  ZipArchiver.OnPassword = [this](zip::TZipArchiver&, const std::string& entry, bool again, std::string& pw) {
    return AskEntryPassword(entry, again, pw, this);
  };
  BuildAddCommands();
  FormCreate();
}

TFrmMain::~TFrmMain() {
  if (!destroyed_) FormDestroy();
  ZipArchiver.OnDirUpdate = nullptr;
  ZipArchiver.OnProgress = nullptr;
  ZipArchiver.OnPassword = nullptr;
}

// ---------------------------------------------------------------- building

void TFrmMain::BuildActions() {
  // The actions' names, texts, shortcuts and check marks, and the menu bar,
  // are in TFrmMain.ui; the style's icons, the groups and the tags here.
  ui_->setupUi(this);
  QStyle* st = style();
  ui_->mnuOpenArchive->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
  auto* paneGroup = new QActionGroup(this);
  for (QAction* a : {ui_->mnuExplorerFolders, ui_->mnuExplorerBrowser, ui_->mnuExplorerHistory, ui_->mnuExplorerNone})
    paneGroup->addAction(a);
  auto* styleGroup = new QActionGroup(this);
  for (QAction* a : {ui_->mnuLargeIcons, ui_->mnuSmallIcons, ui_->mnuList, ui_->mnuDetails}) styleGroup->addAction(a);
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
  connect(ui_->mnuToolbarShow, &QAction::triggered, this, [this](bool on) { toolDock_->setVisible(on); });
  connect(ui_->mnuTextLabels, &QAction::triggered, this, [this](bool on) {
    Settings.ToolCaptions = on;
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

QAction* TFrmMain::ArrangeAction(int tag) const {
  QAction* const items[] = {ui_->mnuArrange0, ui_->mnuArrange1, ui_->mnuArrange2,
                            ui_->mnuArrange3, ui_->mnuArrange4, ui_->mnuArrange5};
  return items[tag];
}

void TFrmMain::BuildMenus() {
  connect(ui_->mnuView, &QMenu::aboutToShow, this, [this] {
    ui_->mnuToolbarShow->setChecked(toolDock_->isVisibleTo(this));
    ui_->mnuTextLabels->setChecked(Settings.ToolCaptions);
    ui_->mnuStatusBar->setChecked(statusBar()->isVisibleTo(this));
    QAction* styles[] = {ui_->mnuLargeIcons, ui_->mnuSmallIcons, ui_->mnuList, ui_->mnuDetails};
    styles[viewStyle_]->setChecked(true);
    if (!SidePaneShown())
      ui_->mnuExplorerNone->setChecked(true);
    else {
      QAction* pages[] = {ui_->mnuExplorerFolders, ui_->mnuExplorerBrowser, ui_->mnuExplorerHistory};
      pages[ShownSidePage()]->setChecked(true);
    }
    ui_->mnuExplorerFolders->setVisible(!Settings.ClassicStyle);
    ArrangeAction(5)->setText(plat::Q(ArrangeLastCaption(Settings.ClassicStyle)));
  });

  // The list's pop-up menu.
  FileListMenu = new QMenu(this);
  FileListMenu->setObjectName("FileListMenu");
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
  ToolPanel = new QWidget(this);
  ToolPanel->setObjectName("ToolPanel");
  auto* lay = new QHBoxLayout(ToolPanel);
  lay->setContentsMargins(2, 0, 2, 0);
  ToolBar = new QToolBar(ToolPanel);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setIconSize(QSize(24, 21));
  ToolBar->addAction(ui_->BtnOpen);
  ToolBar->addSeparator();
  ToolBar->addAction(ui_->BtnBack);
  ToolBar->addSeparator();
  ToolBar->addAction(ui_->BtnViews);
  if (auto* b = qobject_cast<QToolButton*>(ToolBar->widgetForAction(ui_->BtnViews))) {
    b->setMenu(mnuViewButton);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  ToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
  ToolbarPopup = new QMenu(this);
  QAction* hide = ToolbarPopup->addAction("&Hide Toolbar");
  connect(hide, &QAction::triggered, this, [this] { toolDock_->hide(); });
  QAction* labels = ToolbarPopup->addAction("Show &Text Labels");
  labels->setCheckable(true);
  connect(labels, &QAction::triggered, this, [this](bool on) {
    Settings.ToolCaptions = on;
    AdjustToolbarSize();
  });
  connect(ToolbarPopup, &QMenu::aboutToShow, this, [this, labels] { labels->setChecked(Settings.ToolCaptions); });
  connect(ToolBar, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { ToolbarPopup->popup(ToolBar->mapToGlobal(p)); });
  lay->addWidget(ToolBar, 1);
  // The busy pictures at the right.
  auto* anim = new QWidget(ToolPanel);
  anim->setObjectName("AnimationPanel");
  auto* al = new QVBoxLayout(anim);
  al->setContentsMargins(0, 0, 0, 0);
  IdleImage = new ClickLabel(anim);
  IdleImage->setObjectName("IdleImage");
  IdleImage->setPixmap(QIcon(":/arvok/archive.svg").pixmap(24, 24));
  IdleImage->setToolTip("Arvok home page");
  IdleImage->setCursor(Qt::PointingHandCursor);
  ActiveImage = new QLabel(anim);
  ActiveImage->setObjectName("ActiveImage");
  ActiveImage->setPixmap(QIcon(":/arvok/busy.svg").pixmap(24, 24));
  ActiveImage->hide();
  al->addWidget(IdleImage, 0, Qt::AlignCenter);
  al->addWidget(ActiveImage, 0, Qt::AlignCenter);
  anim->setFixedWidth(31);
  lay->addWidget(anim);
  IdlePopup = new QMenu(this);
  IdlePopup->addAction(ui_->mnuHomePage);
  IdlePopup->addAction(ui_->mnuMail);
  connect(IdleImage, &ClickLabel::clicked, this, &TFrmMain::IdleImageClick);
  connect(IdleImage, &ClickLabel::contextMenu, this, [this](QPoint p) { IdlePopup->popup(p); });
  auto* top = new QToolBar(this);  // holds the panel under the menus
  top->setObjectName("ToolDock");
  top->setMovable(false);
  top->setFloatable(false);
  top->toggleViewAction()->setVisible(false);
  top->setContextMenuPolicy(Qt::PreventContextMenu);
  top->addWidget(ToolPanel);
  addToolBar(Qt::TopToolBarArea, top);
  connect(ToolPanel, &QObject::destroyed, top, &QObject::deleteLater);
  ToolPanel->installEventFilter(this);
  toolDock_ = top;
}

void TFrmMain::BuildCentral() {
  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  Splitter = new QSplitter(Qt::Horizontal, central);
  Splitter->setObjectName("Splitter");
  Splitter->setHandleWidth(3);
  Splitter->setChildrenCollapsible(false);
  BuildSidePane();
  Splitter->addWidget(TreeViewPanel);

  auto* right = new QWidget(Splitter);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(0);
  PnlHeader = new QWidget(right);
  PnlHeader->setObjectName("PnlHeader");
  PnlHeader->setFixedHeight(26);
  PnlHeader->setAutoFillBackground(true);
  QPalette hp = PnlHeader->palette();
  hp.setColor(QPalette::Window, palette().color(QPalette::Dark));
  hp.setColor(QPalette::WindowText, Qt::white);
  PnlHeader->setPalette(hp);
  auto* hl = new QHBoxLayout(PnlHeader);
  hl->setContentsMargins(4, 0, 4, 0);
  imgFolders = new ClickLabel(PnlHeader);
  imgFolders->setObjectName("imgFolders");
  imgFolders->setPixmap(style()->standardIcon(QStyle::SP_FileDialogListView).pixmap(18, 18));
  imgFolders->setToolTip("History");
  imgFolders->setCursor(Qt::PointingHandCursor);
  lblFileHeader = new EllipsisPanel(PnlHeader);
  lblFileHeader->setObjectName("lblFileHeader");
  QFont hf = lblFileHeader->font();
  hf.setBold(true);
  hf.setPixelSize(16);
  lblFileHeader->setFont(hf);
  hl->addWidget(imgFolders);
  hl->addWidget(lblFileHeader, 1);
  connect(imgFolders, &ClickLabel::released, this, &TFrmMain::imgFoldersMouseUp);
  connect(lblFileHeader, &EllipsisPanel::doubleClicked, this, [this] {
    PnlHeader->hide();
    Settings.FileHeader = false;
  });
  rv->addWidget(PnlHeader);

  Model = new ListingModel(Listing, this);
  ListStack = new QStackedWidget(right);
  FileDisplay = new QTableView(ListStack);
  FileDisplay->setObjectName("FileDisplay");
  FileDisplay->setModel(Model);
  FileDisplay->setSelectionBehavior(QAbstractItemView::SelectRows);
  FileDisplay->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FileDisplay->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FileDisplay->setShowGrid(false);
  FileDisplay->setWordWrap(false);
  FileDisplay->setTabKeyNavigation(false);
  FileDisplay->verticalHeader()->hide();
  FileDisplay->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  FileDisplay->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FileDisplay->horizontalHeader()->setSectionsMovable(true);  // header drag and drop
  FileDisplay->horizontalHeader()->setHighlightSections(false);
  FileDisplay->horizontalHeader()->setStretchLastSection(false);
  FileDisplay->setDragEnabled(true);
  FileDisplay->setIconSize(QSize(16, 16));
  // Sizes need room for "99,999.99 KB" in the list's font.
  const QFontMetrics fm = FileDisplay->fontMetrics();
  const int sizeWidth = std::max(60, fm.horizontalAdvance("99,999.99 KB") + 12);
  // The name column holds the icon too; dates are the widest of a month's.
  const int nameWidth = std::max(118, fm.horizontalAdvance("Configuration.xml") + 40);
  const int dateWidth = std::max(115, fm.horizontalAdvance("30 Sep 2026 23:59:59") + 16);
  const int typeWidth = std::max(120, fm.horizontalAdvance("plain text document") + 16);
  const int widths[] = {nameWidth, sizeWidth, typeWidth, dateWidth, 50, sizeWidth};
  for (int i = 0; i < ColCount; ++i) FileDisplay->setColumnWidth(i, widths[i]);
  connect(FileDisplay->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmMain::FileDisplayColumnClick);
  FileIcons = new QListView(ListStack);
  FileIcons->setObjectName("FileIcons");
  FileIcons->setModel(Model);
  FileIcons->setSelectionModel(FileDisplay->selectionModel());
  FileIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FileIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FileIcons->setUniformItemSizes(true);
  FileIcons->setResizeMode(QListView::Adjust);
  FileIcons->setDragEnabled(true);
  ListStack->addWidget(FileDisplay);
  ListStack->addWidget(FileIcons);
  ListStack->setCurrentWidget(FileDisplay);
  for (QAbstractItemView* v2 : {static_cast<QAbstractItemView*>(FileDisplay), static_cast<QAbstractItemView*>(FileIcons)}) {
    v2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(v2, &QWidget::customContextMenuRequested, this, [this, v2](const QPoint& p) {
      FileListMenuPopup();
      FileListMenu->popup(v2->viewport()->mapToGlobal(p));
    });
  }
  connect(FileDisplay->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TFrmMain::FileDisplaySelectionChanged);
  rv->addWidget(ListStack, 1);
  Splitter->addWidget(right);
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  v->addWidget(Splitter);
  setCentralWidget(central);
  // At first the window is wide enough for the side pane and every column
  // of the list (a stored placement replaces this), within the screen.
  int listWidth = 2 * FileDisplay->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int i = 0; i < ColCount; ++i) listWidth += FileDisplay->columnWidth(i);
  const int pane = std::max(217, TreeViewPanel->minimumSizeHint().width());
  const QMargins m = central->layout() ? central->layout()->contentsMargins() : QMargins();
  int wide = std::max(width(), pane + Splitter->handleWidth() + listWidth + m.left() + m.right() + 4);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) wide = std::min(wide, screen->availableGeometry().width());
  resize(wide, height());
  Splitter->setSizes({pane, wide - pane});
}

void TFrmMain::BuildSidePane() {
  TreeViewPanel = new QWidget;
  TreeViewPanel->setObjectName("TreeViewPanel");
  auto* v = new QVBoxLayout(TreeViewPanel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(2, 2, 2, 2);
  BtnBrowseView = new QToolButton(TreeViewPanel);
  BtnBrowseView->setObjectName("BtnBrowseView");
  BtnBrowseView->setText("Vie&ws");
  BtnBrowseView->setToolTip("Change explorer view");
  BtnBrowseView->setAutoRaise(true);
  BtnBrowseView->setPopupMode(QToolButton::MenuButtonPopup);
  BrowseViewMenu = new QMenu(BtnBrowseView);
  BrowseViewMenu->setObjectName("BrowseViewMenu");
  QAction* bvFolders = BrowseViewMenu->addAction("&Archive Folders");
  QAction* bvBrowser = BrowseViewMenu->addAction("&File Browser");
  QAction* bvHistory = BrowseViewMenu->addAction("&History");
  BrowseViewMenu->addSeparator();
  QAction* bvHide = BrowseViewMenu->addAction("Hi&de");
  for (QAction* a : {bvFolders, bvBrowser, bvHistory}) a->setCheckable(true);
  bvFolders->setObjectName("bvFolders");
  bvBrowser->setObjectName("bvBrowser");
  bvHistory->setObjectName("bvHistory");
  connect(bvFolders, &QAction::triggered, this, [this] { ShowSidePane(SideArchiveFolders); });
  connect(bvBrowser, &QAction::triggered, this, [this] { ShowSidePane(SideFileBrowser); });
  connect(bvHistory, &QAction::triggered, this, [this] { ShowSidePane(SideHistory); });
  connect(bvHide, &QAction::triggered, this, &TFrmMain::HideSidePane);
  BtnBrowseView->setMenu(BrowseViewMenu);
  connect(BrowseViewMenu, &QMenu::aboutToShow, this, &TFrmMain::BrowseViewMenuPopup);
  connect(BtnBrowseView, &QToolButton::clicked, this, &TFrmMain::BtnBrowseViewClick);
  BtnCloseBrowser = new QToolButton(TreeViewPanel);
  BtnCloseBrowser->setObjectName("BtnCloseBrowser");
  BtnCloseBrowser->setToolTip("Close");
  BtnCloseBrowser->setAutoRaise(true);
  BtnCloseBrowser->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  connect(BtnCloseBrowser, &QToolButton::clicked, this, &TFrmMain::BtnCloseBrowserClick);
  head->addWidget(BtnBrowseView);
  head->addStretch(1);
  head->addWidget(BtnCloseBrowser);
  v->addLayout(head);

  BrowsePanel = new QStackedWidget(TreeViewPanel);
  BrowsePanel->setObjectName("BrowsePanel");

  // Page 0: the file browser.
  auto* fb = new QWidget;
  fb->setObjectName("FileBrowser");
  auto* fv = new QVBoxLayout(fb);
  fv->setContentsMargins(0, 0, 0, 0);
  fv->setSpacing(2);
  CoolBar = new QWidget(fb);
  CoolBar->setObjectName("CoolBar");
  auto* cv = new QVBoxLayout(CoolBar);
  cv->setContentsMargins(2, 0, 2, 0);
  cv->setSpacing(2);
  SysComboBox = new QComboBox(CoolBar);
  SysComboBox->setObjectName("SysComboBox");
  ToolBar3 = new QToolBar(CoolBar);
  ToolBar3->setObjectName("ToolBar3");
  ToolBar3->setIconSize(QSize(16, 16));
  btnUpDir = ToolBar3->addAction(style()->standardIcon(QStyle::SP_FileDialogToParent), "Up One Level");
  btnUpDir->setObjectName("btnUpDir");
  btnBrowserList = ToolBar3->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), "List");
  btnBrowserList->setObjectName("btnBrowserList");
  btnBrowserDetails = ToolBar3->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), "Details");
  btnBrowserDetails->setObjectName("btnBrowserDetails");
  auto* bg = new QActionGroup(this);
  for (QAction* a : {btnBrowserList, btnBrowserDetails}) {
    a->setCheckable(true);
    bg->addAction(a);
  }
  btnBrowserList->setChecked(true);
  FileFilter = new QComboBox(CoolBar);
  FileFilter->setObjectName("FileFilter");
  for (const auto& item : ParseFilter(kBrowserFilter)) {
    QStringList masks;
    for (const auto& m : item.masks) {
      masks << plat::Q(m);
      if (m != "*") masks << plat::Q(m).toUpper();
    }
    FileFilter->addItem(plat::Q(item.text), masks);
  }
  CoolBand[0] = SysComboBox;
  CoolBand[1] = ToolBar3;
  CoolBand[2] = FileFilter;
  for (int i = 0; i < 3; ++i) {
    CoolBand[i]->setProperty("tag", i);
    cv->addWidget(CoolBand[i]);
  }
  fv->addWidget(CoolBar);
  FsModel = new QFileSystemModel(this);
  FsModel->setObjectName("FsModel");
  FsModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  FsModel->setNameFilterDisables(false);
  FsModel->setRootPath("/");
  SysTreeView = new QTreeView(fb);
  SysTreeView->setObjectName("SysTreeView");
  SysTreeView->setModel(FsModel);
  SysTreeView->hide();
  SysListView = new QListView(fb);
  SysListView->setObjectName("SysListView");
  SysListView->setModel(FsModel);
  SysListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SysListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SysListView->setDragEnabled(true);
  SysDetails_ = new QTreeView(fb);
  SysDetails_->setObjectName("SysDetailsView");
  SysDetails_->setModel(FsModel);
  SysDetails_->setSelectionModel(SysListView->selectionModel());
  SysDetails_->setRootIsDecorated(false);
  SysDetails_->setItemsExpandable(false);
  SysDetails_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SysDetails_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SysDetails_->hide();
  fv->addWidget(SysListView, 1);
  fv->addWidget(SysDetails_, 1);
  connect(SysListView, &QListView::activated, this, &TFrmMain::SysListViewDblClick);
  connect(SysDetails_, &QTreeView::activated, this, &TFrmMain::SysListViewDblClick);
  connect(btnUpDir, &QAction::triggered, this, &TFrmMain::btnUpDirClick);
  connect(btnBrowserList, &QAction::triggered, this, &TFrmMain::btnBrowserListClick);
  connect(btnBrowserDetails, &QAction::triggered, this, &TFrmMain::btnBrowserDetailsClick);
  connect(FileFilter, qOverload<int>(&QComboBox::activated), this, &TFrmMain::FileFilterChange);
  connect(SysComboBox, qOverload<int>(&QComboBox::activated), this,
          [this](int i) { NavigateBrowser(plat::S(SysComboBox->itemData(i).toString())); });
  connect(SysTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmMain::SysTreeViewChange);
  popCoolBar = new QMenu(this);
  popCoolBar->setObjectName("popCoolBar");
  const char* bands[] = {"System Bar", "Standard Buttons", "File Types"};
  for (int tag : {1, 0, 2}) {
    QAction* a = popCoolBar->addAction(bands[tag]);
    a->setCheckable(true);
    a->setChecked(true);
    a->setData(tag);
    popCoolBarItem[tag] = a;
    connect(a, &QAction::triggered, this, [this, tag] { popCoolBarClick(tag); });
  }
  CoolBar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(CoolBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popCoolBarPopup();
    popCoolBar->popup(CoolBar->mapToGlobal(p));
  });
  BrowsePanel->addWidget(fb);

  // Page 1: the archive's folders.
  auto* af = new QWidget;
  af->setObjectName("ArchiveFolders");
  auto* av = new QVBoxLayout(af);
  av->setContentsMargins(0, 0, 0, 0);
  av->setSpacing(0);
  av->addWidget(new QLabel("  Folders", af));
  DirTreeModel = new QStandardItemModel(this);
  DirTree = new QTreeView(af);
  DirTree->setObjectName("DirTree");
  DirTree->setModel(DirTreeModel);
  DirTree->setHeaderHidden(true);
  DirTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DirTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DirTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmMain::DirTreeChange);
  av->addWidget(DirTree, 1);
  BrowsePanel->addWidget(af);

  // Page 2: the history.
  auto* hi = new QWidget;
  hi->setObjectName("History");
  auto* hv = new QVBoxLayout(hi);
  hv->setContentsMargins(0, 0, 0, 0);
  HistoryModelPtr = new HistoryModel(Recent, this);
  HistoryList = new QTableView(hi);
  HistoryList->setObjectName("HistoryList");
  HistoryList->setModel(HistoryModelPtr);
  HistoryList->setSelectionBehavior(QAbstractItemView::SelectRows);
  HistoryList->setSelectionMode(QAbstractItemView::SingleSelection);
  HistoryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  HistoryList->setShowGrid(false);
  HistoryList->setWordWrap(false);
  HistoryList->verticalHeader()->hide();
  HistoryList->horizontalHeader()->setSectionsClickable(false);
  {
    const QFontMetrics hf = HistoryList->fontMetrics();
    HistoryList->setColumnWidth(0, std::max(100, hf.horizontalAdvance(" Rename archive.zip") + 40));
    HistoryList->setColumnWidth(1, std::max(150, hf.horizontalAdvance("/home/user/Downloads/folder") + 16));
  }
  HistoryList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(HistoryList, &QTableView::doubleClicked, this, &TFrmMain::HistoryListDblClick);
  hv->addWidget(HistoryList, 1);
  BrowsePanel->addWidget(hi);
  v->addWidget(BrowsePanel, 1);

  // The menu the tree and the history share.
  DirTreeMenu = new QMenu(this);
  DirTreeMenu->setObjectName("DirTreeMenu");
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
  for (QAbstractItemView* w : {static_cast<QAbstractItemView*>(DirTree), static_cast<QAbstractItemView*>(HistoryList)})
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
  ZipArchiver.SetDLLDirectory(ProgramFolder());
  ZipArchiver.TempDir = TempPath();
  InitialCaption = plat::S(windowTitle());
  Listing.FilterActive = false;
  HistoryMenu = nullptr;
  Settings = MainSettings{};
  LoadSettings();
  TempPaths.clear();
  OfferAssociation = true;
  if (!Args.empty() && Args[0] == "-r") KeepPlace = false;
  Recent = LoadRecent();
  MRUManagerChange();
  ApplyFormStorage();
  // A verb process answers as one from the start.
  if (CommandLineStepOf(Args) == arvok::CommandLineStep::RunVerb) IdentityValue = kVerbIdentityValue;
  StartListening();
}

void TFrmMain::FormActivate() {
  AdjustToolbarSize();
  TouchSocket(socketPath_);
}

// The question comes once the window is on screen, whether or not it ever
// gets the focus: asked on activation, it came at a moment a window manager
// chose (or, without one, not at all), on top of whatever the user had
// started meanwhile.
void TFrmMain::OfferZipAssociationSoon() {
  QTimer::singleShot(0, this, [this] { OfferZipAssociation(); });
}

void TFrmMain::FormClose() { CloseArchive(false); }

void TFrmMain::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  Model->SetItemCount(0);
  ItemCount = 0;
  SaveSettings();
  StoreFormStorage();
  if (FrmView) FrmView->StoreFormStorage();
  CleanTempFiles();
  ClearFavoritesMenu();
  ClearRows(Listing);
  delete HistoryMenu;
  HistoryMenu = nullptr;
  if (server_) {
    server_->close();
    ::unlink(socketPath_.c_str());
  }
}

void TFrmMain::FormResize() {
  const int w = statusBar()->width();
  StatusPanel[0]->setFixedWidth(std::max(100, w / 3));
  StatusPanel[1]->setFixedWidth(std::max(100, w / 3));
  if (TreeViewPanel->isVisibleTo(this) && TreeViewPanel->width() >= width() - 8) {
    const int pane = width() - width() / 4;
    Splitter->setSizes({pane, width() - pane});
  }
}

void TFrmMain::AdjustToolbarSize() {
  ApplyToolCaptions();
  const int h = Settings.ToolCaptions ? 45 : 31;
  ToolPanel->setFixedHeight(h);
  if (QWidget* anim = ToolPanel->findChild<QWidget*>("AnimationPanel")) anim->setFixedWidth(Settings.ToolCaptions ? h : 31);
  Settings.ToolHeight = h;
}

void TFrmMain::ApplyToolCaptions() {
  ToolBar->setToolButtonStyle(Settings.ToolCaptions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void TFrmMain::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFrmMain::closeEvent(QCloseEvent* e) {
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
  arvok::LoadSettings(Settings);
  // Stored numbers come from outside: keep them within what the window can show.
  Settings.ToolHeight = std::clamp(Settings.ToolHeight, 20, 100);
  Settings.ExplorerBarWidth = std::clamp(Settings.ExplorerBarWidth, 20, 4000);
  toolDock_->setVisible(Settings.ToolBar);
  ApplyToolCaptions();
  ToolPanel->setFixedHeight(Settings.ToolHeight);
  statusBar()->setVisible(Settings.StatusBar);
  TreeViewPanel->setVisible(Settings.ExplorerBar);
  Splitter->setSizes({Settings.ExplorerBarWidth, std::max(100, width() - Settings.ExplorerBarWidth)});
  SetClassicStyle(Settings.ClassicStyle);
  PnlHeader->setVisible(Settings.FileHeader);
  int page = Settings.ExplorerContent;
  if (page < 0 || page > 2) page = PageFileBrowser;
  if (Settings.ClassicStyle && page == PageArchiveFolders) page = PageFileBrowser;
  BrowsePanel->setCurrentIndex(page);
  // The browser starts at the desktop (home when there is none).
  const std::string desktop = SpecialFolderPath(SpecialFolder::DesktopDirectory);
  NavigateBrowser(plat::io::IsFolder(desktop) ? desktop : SpecialFolderPath(SpecialFolder::MyComputer));
}

void TFrmMain::SaveSettings() {
  Settings.ToolBar = toolDock_->isVisibleTo(this);
  Settings.ToolHeight = ToolPanel->height() > 0 ? ToolPanel->height() : Settings.ToolHeight;
  Settings.StatusBar = statusBar()->isVisibleTo(this);
  Settings.ExplorerBar = TreeViewPanel->isVisibleTo(this);
  if (Settings.ExplorerBar && isVisible()) Settings.ExplorerBarWidth = TreeViewPanel->width();
  Settings.FileHeader = PnlHeader->isVisibleTo(this);
  Settings.ExplorerContent = BrowsePanel->currentIndex();
  arvok::SaveSettings(Settings);
  SaveRecent(Recent);
}

void TFrmMain::ApplyFormStorage() {
  FormStorage f = LoadFormStorage();
  if (KeepPlace && f.geometry) restoreGeometry(QByteArray(reinterpret_cast<const char*>(f.geometry->data()), qsizetype(f.geometry->size())));
  if (f.viewStyle && *f.viewStyle >= 0 && *f.viewStyle <= 3) SetViewStyle(ViewStyle(*f.viewStyle));
  if (f.font) {
    QFont font;
    if (font.fromString(plat::Q(*f.font))) {
      FileDisplay->setFont(font);
      FileIcons->setFont(font);
      DirTree->setFont(font);
    }
  }
  ApplyExtendedStyles(f.extendedStyles.value_or(kDefaultExtendedStyles));
  if (f.columns)
    FileDisplay->horizontalHeader()->restoreState(
        QByteArray(reinterpret_cast<const char*>(f.columns->data()), qsizetype(f.columns->size())));
  // The layout of the style decides column 2's place and caption.
  SetClassicStyle(Settings.ClassicStyle);
  if (f.coolBarBands)
    for (int i = 0; i < 3; ++i) CoolBand[i]->setVisible(!(*f.coolBarBands & (1 << i)));
}

void TFrmMain::StoreFormStorage() {
  FormStorage f;
  QByteArray g = saveGeometry();
  f.geometry = std::vector<uint8_t>(g.begin(), g.end());
  f.viewStyle = int(viewStyle_);
  f.extendedStyles = ExtendedStyles;
  f.font = plat::S(FileDisplay->font().toString());
  QByteArray c = FileDisplay->horizontalHeader()->saveState();
  f.columns = std::vector<uint8_t>(c.begin(), c.end());
  int bands = 0;
  for (int i = 0; i < 3; ++i)
    if (!CoolBand[i]->isVisibleTo(CoolBar)) bands |= 1 << i;
  f.coolBarBands = bands;
  SaveFormStorage(f, KeepPlace);
}

// ---------------------------------------------------------------- archive


void TFrmMain::mnuOpenArchiveClick() { archiveFile_.OpenArchive(); }

void TFrmMain::LoadArchive(const std::string& path) {
  ItemCount = 0;
  Model->SetItemCount(0);
  CloseArchive(false);
  ZipArchiver.Password.clear();
  plat::Ui().SetBusy(true);
  IdleImage->hide();
  statusBar()->showMessage("Loading archive ...");
  plat::Ui().PumpEvents();
  // A new archive starts at its root.
  DirTreeModel->clear();
  restoreFolder_.clear();
  machine_->BeginCall();
  ZipArchiver.SetZipFilename(path);
  machine_->EndCall();
  AddToRecent(ZipArchiver.ZipFilename());
  if (!ending_) SyncFileBrowser(FolderPart(ZipArchiver.ZipFilename()));
  emit archiveLoaded();
}

void TFrmMain::CloseArchive(bool clearList) {
  ClearFavoritesMenu();
  tools_.OfferCheckoutCleanup();
  CleanTempFiles();
  if (clearList) {
    ItemCount = 0;
    Model->SetItemCount(0);
    machine_->BeginCall();
    ZipArchiver.SetZipFilename("");
    machine_->EndCall();
  }
  ZipArchiver.Password.clear();
}


void TFrmMain::DeleteCheckoutFolders() { tools_.DeleteCheckoutFolders(); }

void TFrmMain::CleanTempFiles() { arvok::CleanTempFiles(TempPaths); }

void TFrmMain::mnuCloseArchiveClick() { CloseArchive(true); }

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

bool TFrmMain::Busy() const { return machine_->InCall() || QApplication::activeModalWidget() != nullptr; }

void TFrmMain::ZipArchiverDirUpdate() {
  // The tree first, so the rows are built for the folder that stays current.
  FillArchiveFolders();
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
      QSignalBlocker block(DirTree->selectionModel());
      DirTree->setCurrentIndex(node->index());
    }
  }
  RebuildList();
  plat::Ui().SetBusy(false);
  IdleImage->show();
  ActiveImage->hide();
  statusBar()->clearMessage();
}

void TFrmMain::RebuildList() {
  ListingContext ctx;
  ctx.classicStyle = Settings.ClassicStyle;
  ctx.currentFolder = CurrentArchiveFolder();
  ctx.folderTypeName = plat::S(IconCache::Instance().FolderTypeName());
  ctx.folderIconIndex = IconCache::Instance().FolderIndex();
  ItemCount = Listing.BuildListing(ZipArchiver.DirEntries, ctx);
  Model->SetItemCount(ItemCount);
  UpdateStatus();
}

std::vector<int> TFrmMain::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : FileDisplay->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TFrmMain::SelectRows(const std::vector<int>& rows) {
  QItemSelection sel;
  for (int r : rows) sel.select(Model->index(r, 0), Model->index(r, ColCount - 1));
  FileDisplay->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

void TFrmMain::FileDisplaySelectionChanged() { UpdateStatus(); }

void TFrmMain::UpdateStatus() {
  const std::vector<int> sel = SelectedRows();
  StatusInputs in;
  in.itemCount = ItemCount;
  in.selectedCount = int(sel.size());
  in.totalSize = Listing.TotalSize;
  in.totalPacked = Listing.TotalPacked;
  for (int r : sel) {
    if (r >= Listing.Count()) continue;
    in.selectedSize += Listing[r]->Size;
    in.selectedPacked += Listing[r]->Packed;
  }
  if (!sel.empty() && sel[0] < Listing.Count()) in.firstSelectedIsFolder = Listing[sel[0]]->IsFolder;
  StatusTexts t = StatusPanels(in);
  StatusPanel[0]->setText(plat::Q(t.panel1));
  StatusPanel[1]->setText(plat::Q(t.panel2));
  StatusPanel[2]->setText(plat::Q(t.panel3));
  UpdateCommands();
}

void TFrmMain::UpdateCommands() {
  const std::vector<int> sel = SelectedRows();
  CommandInputs in;
  in.zipFilename = ZipArchiver.ZipFilename();
  in.entryCount = ZipArchiver.Count();
  in.selectedCount = int(sel.size());
  in.firstSelectedIsFile = !sel.empty() && sel[0] < Listing.Count() && !Listing[sel[0]]->IsFolder;
  in.setupIndex = Listing.SetupIndex;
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
  lblFileHeader->SetFullText(plat::Q(HeaderText(caption, Listing.FilterActive, HeaderPath(), InitialCaption)));
  UpdateOperationCommands();
  UpdateToolCommands();
}

std::string TFrmMain::CaptionText() const { return arvok::CaptionText(ZipArchiver.ZipFilename(), InitialCaption); }

std::string TFrmMain::HeaderPath() const {
  return arvok::HeaderPath(ZipArchiver.ZipFilename(), Settings.ClassicStyle, SelectedNodeTexts());
}


void TFrmMain::AddToRecent(const std::string& path) { archiveFile_.AddToRecent(path); }

void TFrmMain::MRUManagerChange() {
  ui_->mnuReopenMenu->clear();
  for (size_t i = 0; i < Recent.size(); ++i) {
    if (i > 0 && i % 5 == 0) ui_->mnuReopenMenu->addSeparator();
    QAction* a = ui_->mnuReopenMenu->addAction(
        QString("&%1 %2").arg(i < 10 ? QString::number(i) : QString(QChar('A' + int(i) - 10)), plat::Q(Recent[i])));
    connect(a, &QAction::triggered, this, [this, i] { MRUManagerClick(int(i)); });
  }
  ui_->mnuReopenMenu->setEnabled(!Recent.empty());
  HistoryModelPtr->Refresh();
}


void TFrmMain::MRUManagerClick(int index) { archiveFile_.OpenRecent(index); }

// ---------------------------------------------------------------- list view

void TFrmMain::SetClassicStyle(bool value) {
  Settings.ClassicStyle = value;
  const ListLayout layout = LayoutFor(value, Listing.FilterActive);
  Model->SetClassicStyle(value);
  Model->SetTypeCaption(plat::Q(TypeColumnCaption(layout)));
  QHeaderView* h = FileDisplay->horizontalHeader();
  const std::vector<int> order = ColumnOrder(layout);
  for (int v = 0; v < int(order.size()); ++v) h->moveSection(h->visualIndex(order[size_t(v)]), v);
  SetBackAsSeparator(layout != LayoutExplorer);
  if (SidePaneShown() && value && BrowsePanel->currentIndex() == PageArchiveFolders) ShowSidePane(SideFileBrowser);
  FileDisplay->setColumnWidth(ColType, std::max(125, FileDisplay->fontMetrics().horizontalAdvance("plain text document") + 16));
  RebuildList();
}

void TFrmMain::SetBackAsSeparator(bool separator) {
  backSeparator_ = separator;
  ui_->BtnBack->setVisible(!separator);
}

void TFrmMain::SortBy(int code) {
  ColumnToggle = !ColumnToggle;
  SortListing(Listing, code, ColumnToggle);
  Model->SetItemCount(ItemCount);
  UpdateStatus();
}

void TFrmMain::FileDisplayColumnClick(int column) {
  const int code = ColumnCaptionToCode(plat::S(Model->Caption(column)));
  if (code) SortBy(code);
}

void TFrmMain::ArrangeByMenuItemClick(int tag) {
  const int code = ArrangeTagToCode(tag, Settings.ClassicStyle);
  if (code) SortBy(code);
}

void TFrmMain::SetViewStyle(ViewStyle style) {
  viewStyle_ = style;
  if (style == vsReport) {
    ListStack->setCurrentWidget(FileDisplay);
  } else {
    FileIcons->setViewMode(style == vsIcon ? QListView::IconMode : QListView::ListMode);
    FileIcons->setIconSize(style == vsIcon ? QSize(32, 32) : QSize(16, 16));
    FileIcons->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
    FileIcons->setWrapping(style != vsSmallIcon || true);
    FileIcons->setGridSize(style == vsIcon ? QSize(96, 64) : QSize());
    FileIcons->setWordWrap(style == vsIcon);
    ListStack->setCurrentWidget(FileIcons);
  }
}

void TFrmMain::ToolButton5Click() { SetViewStyle(ViewStyle((int(viewStyle_) + 1) % 4)); }

void TFrmMain::mnuViewButtonPopup() {
  if (QAction* bar = mnuViewButton->findChild<QAction*>("mnuViewButtonExplorerBar")) bar->setChecked(SidePaneShown());
  QAction* styles[] = {ui_->mnuLargeIcons, ui_->mnuSmallIcons, ui_->mnuList, ui_->mnuDetails};
  styles[viewStyle_]->setChecked(true);
}

void TFrmMain::FileListMenuPopup() {
  ArrangeAction(5)->setText(plat::Q(ArrangeLastCaption(Settings.ClassicStyle)));
  FileListMenuOperations();
}

void TFrmMain::mnuSelectAllClick() {
  ListStack->currentWidget()->setFocus();
  FileDisplay->selectAll();
}

void TFrmMain::mnuInvertSelectionClick() {
  ListStack->currentWidget()->setFocus();
  if (ItemCount == 0) return;
  QItemSelection all(Model->index(0, 0), Model->index(ItemCount - 1, ColCount - 1));
  FileDisplay->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

// ---------------------------------------------------------------- side pane

void TFrmMain::ShowSidePane(SidePage page) {
  TreeViewPanel->show();
  BrowsePanel->setCurrentIndex(NotebookIndexOf(page));
  if (page == SideArchiveFolders) DirTree->show();
}

void TFrmMain::HideSidePane() { TreeViewPanel->hide(); }

bool TFrmMain::SidePaneShown() const { return TreeViewPanel->isVisibleTo(this); }

SidePage TFrmMain::ShownSidePage() const { return SidePageOfNotebook(BrowsePanel->currentIndex()); }

void TFrmMain::BtnBrowseViewClick() { ShowSidePane(NextSidePage(ShownSidePage())); }

void TFrmMain::BrowseViewMenuPopup() {
  auto* f = BrowseViewMenu->findChild<QAction*>("bvFolders");
  auto* b = BrowseViewMenu->findChild<QAction*>("bvBrowser");
  auto* h = BrowseViewMenu->findChild<QAction*>("bvHistory");
  f->setVisible(!Settings.ClassicStyle);
  const SidePage p = ShownSidePage();
  f->setChecked(p == SideArchiveFolders);
  b->setChecked(p == SideFileBrowser);
  h->setChecked(p == SideHistory);
}

void TFrmMain::ExplorerBar1Click() {
  if (SidePaneShown()) HideSidePane();
  else TreeViewPanel->show();
}

void TFrmMain::FillArchiveFolders() {
  // Rebuilding the tree is no change of folder: the caller builds the rows once.
  QSignalBlocker block(DirTree->selectionModel());
  openNode_ = nullptr;
  DirTreeModel->clear();
  if (ZipArchiver.ZipFilename().empty()) return;
  auto* root = new QStandardItem(IconCache::Instance().ArchiveIcon(), plat::Q(FileNamePart(ZipArchiver.ZipFilename())));
  DirTreeModel->appendRow(root);
  std::unordered_set<std::string> seen;
  for (const auto& e : ZipArchiver.DirEntries) {
    std::string part = FolderPart(e.FileName);
    if (part.empty()) continue;
    if (!seen.insert(LowerAscii(part)).second) continue;
    AddFolderPath(part, root);
  }
  DirTree->expand(root->index());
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
  const QModelIndex i = DirTree->selectionModel()->currentIndex();
  return i.isValid() ? DirTreeModel->itemFromIndex(i) : nullptr;
}

std::vector<std::string> TFrmMain::SelectedNodeTexts() const {
  std::vector<std::string> texts;
  for (QStandardItem* n = SelectedTreeNode(); n && n->parent(); n = n->parent()) texts.insert(texts.begin(), plat::S(n->text()));
  return texts;
}

std::string TFrmMain::CurrentArchiveFolder() const { return CurrentArchiveFolderOf(SelectedNodeTexts()); }

void TFrmMain::SelectTreeNode(QStandardItem* node) {
  if (node) DirTree->setCurrentIndex(node->index());
}

void TFrmMain::DirTreeChange() {
  // A selected folder shows open (the tree's selected image).
  const QIcon closed = IconCache::Instance().Icon(IconCache::Instance().FolderIndex());
  const QIcon open = QIcon::fromTheme("folder-open", style()->standardIcon(QStyle::SP_DirOpenIcon));
  if (openNode_ && openNode_->model() == DirTreeModel && openNode_->parent()) openNode_->setIcon(closed);
  openNode_ = SelectedTreeNode();
  if (openNode_ && openNode_->parent()) openNode_->setIcon(open);
  RebuildList();
}

void TFrmMain::BtnBackClick() {
  QStandardItem* n = SelectedTreeNode();
  if (n && n->parent()) SelectTreeNode(n->parent());
}

void TFrmMain::BtnBackMouseMove() {
  if (!backSeparator_) ui_->BtnBack->setToolTip(plat::Q(BackHint(HeaderPath())));
}

std::string TFrmMain::BrowserFolder() const {
  const QModelIndex i = SysTreeView->currentIndex();
  return i.isValid() ? plat::S(FsModel->filePath(i)) : std::string();
}

void TFrmMain::NavigateBrowser(const std::string& folder) {
  if (folder.empty()) return;
  const QModelIndex idx = FsModel->index(plat::Q(folder));
  if (!idx.isValid()) return;
  SysTreeView->setCurrentIndex(idx);
  SysTreeViewChange();
}

void TFrmMain::SysTreeViewChange() {
  const QModelIndex idx = SysTreeView->currentIndex();
  SysListView->setRootIndex(idx);
  SysDetails_->setRootIndex(idx);
  btnUpDir->setEnabled(idx.isValid() && idx.parent().isValid());
  UpdateBrowserCombo();
}

void TFrmMain::UpdateBrowserCombo() {
  // Home, the desktop, the mounted volumes and the current folder's chain.
  const QString current = plat::Q(BrowserFolder());
  QSignalBlocker block(SysComboBox);
  SysComboBox->clear();
  QStyle* st = style();
  const QString home = plat::Q(SpecialFolderPath(SpecialFolder::MyComputer));
  const QString desk = plat::Q(SpecialFolderPath(SpecialFolder::DesktopDirectory));
  SysComboBox->addItem(st->standardIcon(QStyle::SP_DesktopIcon), "Desktop", desk);
  SysComboBox->addItem(st->standardIcon(QStyle::SP_DirHomeIcon), "Home", home);
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady()) continue;
    const QString root = v.rootPath();
    if (root.startsWith("/proc") || root.startsWith("/sys") || root.startsWith("/dev") || root.startsWith("/run"))
      continue;
    QString label = v.displayName() == root ? root : v.displayName() + " (" + root + ")";
    SysComboBox->addItem(st->standardIcon(QStyle::SP_DriveHDIcon), label, root);
  }
  if (!current.isEmpty()) {
    QStringList chain;
    QString p = current;
    while (!p.isEmpty() && p != "/") {
      chain.prepend(p);
      p = QFileInfo(p).path();
    }
    int depth = 0;
    for (const QString& c : chain)
      SysComboBox->addItem(st->standardIcon(QStyle::SP_DirIcon), QString(2 * ++depth, ' ') + QFileInfo(c).fileName(), c);
    SysComboBox->setCurrentIndex(SysComboBox->count() - 1);
    if (current == desk) SysComboBox->setCurrentIndex(0);
  }
}

void TFrmMain::SyncFileBrowser(const std::string& folderIn) {
  std::string folder = folderIn;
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
  if (FsModel->isDir(index)) {
    NavigateBrowser(path);
    return;
  }
  std::string ext = LowerAscii(FileNamePart(path));
  if (ext.size() >= 4 && ext.compare(ext.size() - 4, 4, ".zip") == 0) LoadArchive(path);
  else plat::Ui().OpenWithDesktop(path);
}

void TFrmMain::btnUpDirClick() {
  const QModelIndex i = SysTreeView->currentIndex();
  if (i.isValid() && i.parent().isValid()) NavigateBrowser(plat::S(FsModel->filePath(i.parent())));
}

void TFrmMain::btnBrowserListClick() {
  btnBrowserList->setChecked(true);
  SysDetails_->hide();
  SysListView->show();
}

void TFrmMain::btnBrowserDetailsClick() {
  btnBrowserDetails->setChecked(true);
  SysListView->hide();
  SysDetails_->show();
}

void TFrmMain::FileFilterChange(int index) {
  QStringList masks = FileFilter->itemData(index).toStringList();
  if (masks == QStringList{"*"}) masks.clear();
  FsModel->setNameFilters(masks);
  (SysListView->isVisible() ? static_cast<QWidget*>(SysListView) : SysDetails_)->setFocus();
}

void TFrmMain::popCoolBarPopup() {
  for (int tag = 0; tag < 3; ++tag) popCoolBarItem[tag]->setChecked(CoolBand[tag]->isVisibleTo(CoolBar));
}

void TFrmMain::popCoolBarClick(int tag) {
  if (tag < 0 || tag > 2) return;
  CoolBand[tag]->setVisible(!CoolBand[tag]->isVisibleTo(CoolBar));
}


bool TFrmMain::OpenSelectedHistory() {
  const QModelIndex i = HistoryList->selectionModel()->currentIndex();
  return i.isValid() && archiveFile_.OpenRecent(i.row());
}

void TFrmMain::HistoryListDblClick() { OpenSelectedHistory(); }

void TFrmMain::imgFoldersMouseUp(QPoint at) {
  delete HistoryMenu;
  HistoryMenu = new QMenu(this);
  HistoryMenu->setObjectName("HistoryMenu");
  for (size_t i = 0; i < Recent.size(); ++i) {
    if (HistoryMenuSeparatorBefore(int(i))) HistoryMenu->addSeparator();
    QAction* a = HistoryMenu->addAction(plat::Q(HistoryMenuCaption(int(i), Recent[i])));
    a->setData(int(i));
    connect(a, &QAction::triggered, this, [this, i] { HistoryPopupClick(int(i)); });
  }
  if (!at.isNull()) HistoryMenu->popup(at);
}

void TFrmMain::HistoryPopupClick(int index) { MRUManagerClick(index); }

void TFrmMain::DirTreeMenuPopup() {
  const bool histSel = HistoryList->selectionModel()->currentIndex().isValid();
  DirTreeMenuStates s = arvok::DirTreeMenuPopup(ShownSidePage(), !ZipArchiver.ZipFilename().empty(), histSel,
                                                ZipArchiver.Count(), Listing.SetupIndex);
  const std::pair<QAction*, bool> items[] = {{dtMove, s.move},         {dtCopy, s.copy},         {dtRename, s.rename},
                                             {dtCheckout, s.checkout}, {dtInstall, s.install},   {dtShortcut, s.shortcut}};
  for (auto [a, on] : items) {
    a->setEnabled(on);
    a->setVisible(dirTreeCommands_.count(a->data().toInt()) > 0);
  }
  // A separator shows only between groups that show an item.
  const QList<QAction*> acts = DirTreeMenu->actions();
  for (qsizetype i = 0; i < acts.size(); ++i) {
    if (!acts[i]->isSeparator()) continue;
    bool before = false, after = false;
    for (qsizetype j = i - 1; j >= 0 && !acts[j]->isSeparator(); --j) before |= acts[j]->isVisible();
    for (qsizetype j = i + 1; j < acts.size() && !acts[j]->isSeparator(); ++j) after |= acts[j]->isVisible();
    acts[i]->setVisible(before && after);
  }
}

bool TFrmMain::DirtreeMenuClick(int tag) {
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

void TFrmMain::ZipArchiverProgress(zip::ProgressType type, const std::string& name, int64_t number) {
  machine_->Report(ProgressReport(int(type)), name, number, ZipArchiver.CancelRequested);
}

void TFrmMain::TimerTimer() { machine_->Timeout(); }

// ---------------------------------------------------------------- hand-over

bool TFrmMain::StartListening() {
  const std::string dir = SocketFolder();
  if (dir.empty()) return false;
  const int n = g_windowNumber++;
  socketPath_ = dir + "/" + std::to_string(getpid()) + (n ? "-" + std::to_string(n) : std::string()) + ".sock";
  ::unlink(socketPath_.c_str());
  server_ = new QLocalServer(this);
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
      if (getsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
        s->abort();
        s->deleteLater();
        continue;
      }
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
            for (int i = 0; i < 4; ++i) v[size_t(i)] = char((IdentityValue >> (8 * i)) & 0xFF);
            const std::string f = EncodeFrame(FrameValue, v);
            s->write(f.data(), qint64(f.size()));
          } else if (type == FrameActivate) {
            ActivateFromPeer();
          } else if (type == FrameOpen) {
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
  ++PeerActivations;
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TFrmMain::ProcessPendingOpens() {
  if (pendingOpens_.empty()) return;
  // Nothing changes the archive under a running operation or a dialog.
  if (Busy()) {
    openTimer_.start(200);
    return;
  }
  const std::string path = pendingOpens_.front();
  pendingOpens_.pop_front();
  OpenFromPeer(path);
  if (!pendingOpens_.empty()) openTimer_.start(0);
}

void TFrmMain::OpenFromPeer(const std::string& path) { archiveFile_.OpenNamed(path); }

void TFrmMain::OpenCommandLineArchive() { OpenFromPeer(CommandLineArchive(Args)); }

std::optional<int> TFrmMain::CommandLineStep() {
  switch (CommandLineStepOf(Args)) {
    case arvok::CommandLineStep::ShowEmpty:
      UpdateStatus();
      show();
      OfferZipAssociationSoon();
      break;
    case arvok::CommandLineStep::RunVerb:
      return RunCommandLine();
    case arvok::CommandLineStep::OpenArchive:
      OpenCommandLineArchive();
      show();
      OfferZipAssociationSoon();
      break;
  }
  return std::nullopt;
}

}  // namespace arvok
