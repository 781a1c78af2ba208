#pragma once
// The archive manager's main window: one archive at a time, its folder tree
// or a file browser or the history in the side pane, the archive list, a
// toolbar, the header and a three-part status bar. It owns the archive
// component and the listing; the decisions live in the rules library.
#include "ListingModel.h"
#include "app/AddCommandRules.h"
#include "app/AddRules.h"
#include "app/ArchiveFileRules.h"
#include "app/CustomizeRules.h"
#include "app/DragDropRules.h"
#include "app/DropRules.h"
#include "app/EntryRules.h"
#include "app/FavoritesMenuRules.h"
#include "app/HelpRules.h"
#include "app/Listing.h"
#include "app/MainRules.h"
#include "app/MainSession.h"
#include "app/MainView.h"
#include "app/ProgressMachine.h"
#include "app/Settings.h"
#include "app/SettingsRules.h"
#include "app/ToolRules.h"
#include "app/ToolsRules.h"
#include "app/VerbRules.h"
#include "zip/ZipArchiver.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QFileSystemModel;
class QLabel;
class QLocalServer;
class QMenu;
class QStandardItem;
class QStandardItemModel;

namespace Ui {
class TFrmMain;
class TFrmMainToolBar;
}

namespace arvok {

class HistoryModel;
class TCustomOpenDialog;
class TDlgProgress;
class TDlgSelect;
class TFrmView;
class TDlgDragDrop;
class TDlgMakeExe;
class TDragFilesSrc;
class TDragFilesTrg;
struct FindFilter;

// The list's view styles, as stored.
enum ViewStyle { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

class TFrmMain : public QMainWindow, private MainView {
  Q_OBJECT
public:
  // args: the program's arguments (without the program name).
  explicit TFrmMain(std::vector<std::string> args = {}, QWidget* parent = nullptr);
  ~TFrmMain() override;

  // ---- Life ----
  void FormCreate();
  void FormActivate();
  void FormClose();
  void FormDestroy();
  void FormResize();
  void AdjustToolbarSize();

  // ---- Archive ----
  void mnuOpenArchiveClick();
  void LoadArchive(const std::string& path) override;
  void CloseArchive(bool clearList) override;
  void ZipArchiverDirUpdate();
  void UpdateStatus() override;
  void UpdateCommands() override;
  CommandStates Commands() const { return commands_; }
  std::string CaptionText() const;
  std::string HeaderPath() const;
  void AddToRecent(const std::string& path);
  void MRUManagerClick(int index);
  void MRUManagerChange();
  void CleanTempFiles();
  void DeleteCheckoutFolders();
  void mnuCloseArchiveClick();
  // Every component call runs here: the window stays disabled until the
  // call has returned, and the current folder is kept.
  void RunComponentCall(const std::function<void()>& call) override;
  bool Busy() const override;

  // ---- List view ----
  void SetClassicStyle(bool value) override;
  void SortBy(int code);
  void FileDisplayColumnClick(int column);
  void ArrangeByMenuItemClick(int tag);
  void SetViewStyle(ViewStyle style);
  ViewStyle CurrentViewStyle() const { return viewStyle_; }
  void BtnLargeIconClick() { SetViewStyle(vsIcon); }
  void BtnSmallIconClick() { SetViewStyle(vsSmallIcon); }
  void BtnListViewClick() { SetViewStyle(vsList); }
  void BtnDetailViewClick() { SetViewStyle(vsReport); }
  void ToolButton5Click();
  void mnuViewButtonPopup();
  void mnuSelectAllClick();
  void mnuInvertSelectionClick();
  zip::PickedEntries SelectedEntries() const;
  std::vector<int> SelectedRows() const override;
  void SelectRows(const std::vector<int>& rows);
  void FileDisplaySelectionChanged();
  void FileListMenuPopup();

  // ---- Side pane ----
  void ShowSidePane(SidePage page);
  void HideSidePane();
  bool SidePaneShown() const;
  SidePage ShownSidePage() const;
  void FillArchiveFolders();
  QStandardItem* AddFolderPath(const std::string& path, QStandardItem* node);
  void DirTreeChange();
  void SelectTreeNode(QStandardItem* node);
  QStandardItem* SelectedTreeNode() const;
  std::vector<std::string> SelectedNodeTexts() const;
  std::string CurrentArchiveFolder() const override;
  void BtnBackClick();
  void BtnBackMouseMove();
  void SyncFileBrowser(const std::string& folder);
  std::string BrowserFolder() const;
  void NavigateBrowser(const std::string& folder);
  void SysListViewDblClick(const QModelIndex& index);
  void btnUpDirClick();
  void SysTreeViewChange();
  void btnBrowserListClick();
  void btnBrowserDetailsClick();
  void FileFilterChange(int index);
  void popCoolBarPopup();
  void popCoolBarClick(int tag);
  void UpdateBrowserCombo();
  bool OpenSelectedHistory();
  void HistoryListDblClick();
  void imgFoldersMouseUp(QPoint at);
  void HistoryPopupClick(int index);
  void BtnBrowseViewClick();
  void BrowseViewMenuPopup();
  void BtnCloseBrowserClick() { HideSidePane(); }
  void ExplorerBar1Click();
  void DirTreeMenuPopup();
  bool DirtreeMenuClick(int tag);

  // ---- Help ----
  void mnuHelpTopicsClick();
  void mnuHomePageClick();
  void mnuMailClick();
  void IdleImageClick();
  void mnuAboutClick();
  void mnuLicenseClick();

  // ---- Settings ----
  void LoadSettings();
  void SaveSettings();
  void ApplyFormStorage();
  void StoreFormStorage();

  // ---- Hand-over ----
  bool StartListening();
  std::string SocketPath() const { return socketPath_; }
  void ActivateFromPeer();
  void OpenFromPeer(const std::string& path);
  void ProcessPendingOpens();
  void OpenCommandLineArchive();
  // Shows the window (with the archive of the command line), or runs the
  // verb hidden: then the code the run is to end with.
  std::optional<int> CommandLineStep();

  // ---- Add, New Archive, Find Files and the command-line verbs ----
  // (TFrmMainAdd.cpp, TFrmMainFind.cpp, TFrmMainVerbs.cpp)
  AddChoices CurrentAddChoices() const;
  void BuildAddCommands();
  void UpdateAddCommands();
  void BtnAddToArchiveClick();
  void AddDialogInitDone(TCustomOpenDialog& sender);
  void AddDialogFileOK(TCustomOpenDialog& sender);
  void PerformAdd(std::vector<std::string> files, bool keepFolderNames);
  // The password, or nullopt when the prompt was cancelled.
  std::optional<std::string> AskPassword() override;
  bool NewArchiveDialog();
  void BtnNewArchiveClick();
  void mnuSelectWithWildcardClick();
  // Find Files: the list shows the entries that pass the filter, or every
  // entry again (nullptr); returns the rows shown.
  int ShowFound(const FindFilter* filter);
  // The caption of the window's message boxes.
  const std::string& MessageCaption() const { return session_.caption; }
  // True when the archive's drive is removable.
  bool ArchiveOnRemovableDrive() const;
  // The verb of the command line (the window stays hidden): the code the
  // run ends with.
  int RunCommandLine();

  // ---- Entry and archive file commands (TFrmMainOperations.cpp) ----
  // Picks a program for Open With ("" = cancelled).
  std::string AskOpenWithProgram();
  void BuildOperations();
  void UpdateOperationCommands();
  void FileListMenuOperations();
  int FocusedRow() const override;
  void BtnExtractClick();
  std::string ExtractEntryToTemp(int row);
  void ViewEntry(int row, int mode);
  bool ViewInternal(const std::string& path, std::string* why);
  void OpenWithShell(const std::string& path);
  void OpenWithProgram();
  void ActivateEntry();
  void OpenArchiveFolder(int row) override;
  void OpenSelected();
  void FileDisplayKeyDown(int key);
  void mnuViewClick();
  void mnuOpenClick();
  void mnuTestClick();
  void DeleteSelected();
  void MoveArchiveFile();
  void mnuCopyArchiveClick();
  void mnuRenameArchiveClick();
  void mnuDeleteArchiveClick();
  void mnuCreateShortcutClick();
  void mnuMailArchiveClick();
  void mnuArchiveInfoClick();
  void popPropertiesClick();
  // The folder the user picks for an archive file command ("" = cancelled).
  std::string BrowseFolder(const std::string& caption, const std::string& title, const std::string& start);
  // ---- Settings and desktop integration: Customize, the ZIP association,
  // the self-extractor wizard, drag and drop ----
  void BuildSettingsCommands();
  void UpdateSettingsCommands();
  void ApplyExtendedStyles(int32_t styles);
  CustomizeState CurrentCustomizeState();
  // Virus Scan opens it on PageApplications.
  void mnuCustomizeClick(CustomizePage firstPage = PageDisplay);
  void OfferZipAssociation();
  void OfferZipAssociationSoon();
  void ShowSfxWizard() override;
  int MakeSfxFromWizard(const TDlgMakeExe& dlg);
  void mnuMakeEXEClick() { ShowSfxWizard(); }
  void mnuMakeZIPClick();
  void BuildDragDrop();
  void DragFilesTrgDrop(TDragFilesTrg& sender);
  void InitDropDialog(TDlgDragDrop& dlg);
  // Returns true when the event was taken (a drag ran).
  bool FileDisplayMouseDown(Qt::MouseButton button, int x, int y);
  bool FileDisplayMouseMove(Qt::MouseButtons buttons, int x, int y);
  void DragFilesSrcDropping();
  std::vector<DragRow> SelectedDragRows() const;
  // The file browser's drag onto the archive list.
  bool FileDisplayDragOver(const QObject* source) const;
  void FileDisplayDragDrop();
  // The target typed in the drop dialog becomes the open archive.
  void SetTargetArchive(const std::string& path) override;
  // The verbs -a, -x and -s: paths are the arguments from the second on.
  void AddDialogVerb(const std::vector<std::string>& paths);
  void MakeSfxVerb(const std::string& path);
  void ResetRegistrationVerb();
  // ---- Tools and Favorites (checkout, install, virus scan, favourites) ----
  void BuildToolsAndFavorites();
  void UpdateToolCommands();
  void mnuCheckoutClick();
  void CreateCheckoutIcons(const std::string& folder);
  void mnuInstallClick();
  void BtnCheckoutClick();
  void mnuVirusScanClick();
  void mnuAddToFavClick();
  void mnuFavoritesClick();
  void ClearFavoritesMenu();
  void AddFavoritesMenuItem(const FavoriteMenuItem& item, QMenu* parent);
  void FavFolderClick(QMenu* item);
  static std::string GetFavoriteItemPath(const QAction* item);
  void FreeMenuTree(QAction* item);
  void FavItemClick(const QAction* item);
  void popFavDirsPopup();
  void FavDirClick(const QAction* item);
  void btnFavDirsClick();

  ProgressMachine& Progress() { return *machine_; }
  // Test hook: the progress timer's firing.
  void TimerTimer();
  void SetUpComponent(zip::TZipArchiver& z);
  // A report of the component's, during one of its calls.
  void ZipArchiverProgress(zip::TZipArchiver& z, zip::ProgressType type, const std::string& name, int64_t number);

signals:
  void archiveLoaded();

protected:
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  // The session: the archive, its rows and the other state the command
  // rules share (declared before the rules that work on it).
  MainSession session_;
  // ---- The window's parts (tests, the screenshot tool and the benchmark
  // reach them and the session through TFrmMainTesting.h) ----
  // ---- Components ----
  ListingModel* Model = nullptr;
  QLabel* StatusPanel[3] = {};
  QTimer Timer;
  TDlgProgress* DlgProgress = nullptr;
  // Side pane (its widgets are in TFrmMain.ui).
  QMenu* BrowseViewMenu = nullptr;
  QStandardItemModel* DirTreeModel = nullptr;
  HistoryModel* HistoryModelPtr = nullptr;
  QMenu* DirTreeMenu = nullptr;
  QFileSystemModel* FsModel = nullptr;
  QMenu* HistoryMenu = nullptr;
  // Actions and menus made in code, by their menu items' names (the menu
  // bar and its actions are in TFrmMain.ui).
  QAction* popCoolBarItem[3];
  QAction *dtCheckout, *dtInstall;
  QMenu* FileListMenu;
  // The archive file commands of the tree's and history's menu, by tag
  // (1 move, 2 copy, 3 rename, 4 checkout, 5 install, 6 shortcut); an item
  // shows once its command is set.
  std::map<int, std::function<void()>> dirTreeCommands_;
  std::unique_ptr<TCustomOpenDialog> AddDialog;
  TDlgSelect* DlgSelect = nullptr;
  TFrmView* FrmView = nullptr;            // the one viewer of the run
  TDragFilesTrg* DragFilesTrg = nullptr;  // the archive list
  TDragFilesSrc* DragFilesSrc = nullptr;
  bool Dragging = false;
  QMenu* popFavDirs = nullptr;
  // ---- Widgets, actions and state only the window's own files use ----
  QWidget* ToolPanel = nullptr;  // the panel under the menus (TFrmMainToolBar.ui), in ToolDock
  QMenu* popCoolBar = nullptr;
  QAction *btnUpDir, *btnBrowserList, *btnBrowserDetails;
  QAction *dtMove, *dtCopy, *dtRename, *dtShortcut;
  QMenu *mnuViewButton, *ToolbarPopup, *IdlePopup;
  QAction *popSep1 = nullptr, *popSep3 = nullptr;
  TDragFilesTrg* DragFilesTrg1 = nullptr;  // the history list
  int MouseDownX = 0, MouseDownY = 0;
  QAction* btnFavDirs = nullptr;

  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildCentral();
  void BuildSidePane();
  void BuildStatusBar();
  void RebuildList();
  void SetBackAsSeparator(bool separator);
  bool BackIsSeparator() const { return backSeparator_; }
  void ApplyToolCaptions();

  // ---- MainView: what the command rules ask of the window ----
  void ClearSelection() override;
  void RecentChanged() override { MRUManagerChange(); }
  bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string* error) override;
  std::string ProgramPath() const override;
  std::string ExtractThroughDialog(const std::string& folder, bool selectionAvailable) override;
  std::optional<bool> AskDeleteEntireArchive(bool haveSelection) override;
  bool ShowInViewer(const std::string& path, std::string* why) override { return ViewInternal(path, why); }
  void ShowTestResults(const std::vector<std::string>& lines) override;
  std::string AskFolder(const std::string& title, const std::string& start) override;
  std::optional<std::string> AskRename(const std::string& currentName,
                                       const std::function<bool(const std::string&)>& accept) override;
  void ShowArchiveInformation(const ArchiveInfoTexts& texts) override;
  void ShowEntryProperties(int row) override;
  void ShowSearching(bool on) override;
  void ArchiveFileMade() override;
  bool OperationCancelled() const override;
  std::optional<CheckoutAnswer> AskCheckout(const CheckoutProposal& proposal, bool proposeFolder) override;
  std::optional<bool> AskInstall(const std::string& setupEntry) override;
  void Minimize() override;
  void RestoreWindow() override;
  void WaitForProgram(plat::ProcessHandle& h) override;
  void ShowReport(const std::string& caption, const std::string& text) override;
  void OpenApplicationsSettings() override;
  bool HeaderShown() const override;
  std::string ListFont() const override;
  std::optional<CustomizeChoices> AskCustomize(const CustomizeChoices& choices, CustomizePage firstPage) override;
  void ApplyListLook(int32_t extendedStyles, const std::string& font, bool showHeader) override;
  void StoreSettings() override;
  std::optional<bool> RunNewArchiveCommand() override;
  std::optional<DropDialogAnswer> AskDropChoices(const std::vector<std::string>& files) override;
  bool AddDroppedFiles(const std::vector<std::string>& files, bool keepFolderNames) override;
  void DropOnArchiveList(const std::vector<std::string>& files) override;
  void AddWithChoices(const std::vector<std::string>& files, bool keepFolderNames, const AddChoices& choices) override;
  std::optional<ExtractChoice> AskExtractTo(const std::string& folder) override;

  // Outside programs started and the add of dropped files, replaced by
  // tests through TFrmMainTesting.h; unset, the real ones run.
  friend struct TFrmMainTesting;
  std::function<bool(const std::string& program, const std::vector<std::string>& args, std::string* error)> startHook_;
  std::function<void(const std::vector<std::string>& files, bool keepFolderNames)> addHook_;

  // The menu bar, its actions, the tool bar under it, the splitter with the
  // side pane and the list, and the status bar, from TFrmMain.ui.
  std::unique_ptr<Ui::TFrmMain> ui_;
  // The tool bar panel's buttons and busy pictures, from TFrmMainToolBar.ui.
  std::unique_ptr<Ui::TFrmMainToolBar> toolBarUi_;
  // View, Arrange Icons' items by their tags (0 name ... 5 type).
  QAction* ArrangeAction(int tag) const;
  // The file browser's bands by their tags (0 folders, 1 buttons, 2 file types).
  QWidget* CoolBand(int tag) const;

  class View;
  class TimerAdapter;
  std::unique_ptr<View> view_;
  std::unique_ptr<TimerAdapter> timer_;
  std::unique_ptr<ProgressMachine> machine_;
  CommandStates commands_;
  ViewStyle viewStyle_ = vsReport;
  bool backSeparator_ = false;
  bool destroyed_ = false;
  bool ending_ = false;
  std::vector<std::string> restoreFolder_;
  bool keepFolder_ = false;
  QStandardItem* openNode_ = nullptr;  // the folder node shown open
  QLocalServer* server_ = nullptr;
  std::string socketPath_;
  std::deque<std::string> pendingOpens_;
  QTimer openTimer_;
  // The command rules, one per family, over the session.
  EntryRules entries_{session_, *this};
  ArchiveFileRules archiveFile_{session_, *this};
  AddCommandRules adds_{session_, *this};
  DropRules drops_{session_, *this};
  SettingsRules settingsRules_{session_, *this};
  VerbRules verbs_{session_, drops_, *this};
  HelpRules help_{session_, *this};
  FavoritesMenuRules favorites_{session_, *this};
  ToolRules tools_{session_, *this};
};

}  // namespace arvok
