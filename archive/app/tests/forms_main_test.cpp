#include "AboutBox.h"
#include "LicenseBox.h"
#include "ArvokTestEnv.h"
#include "FormsTesting.h"
#include "HistoryModel.h"
#include "TDlgProgress.h"
#include "TFrmMain.h"
#include "TIniCombo.h"
#include "Widgets.h"
#include "ZipFixture.h"
#include "app/Paths.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "platform/QtUi.h"
#include "platform/Registry.h"
#include "platform/ScriptedUi.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
using arvoktest::FixtureEntry;
namespace fs = std::filesystem;

namespace {

int argc_ = 1;
char arg0_[] = "arvok_forms_test";
char* argv_[] = {arg0_, nullptr};
QApplication* App() {
  static QApplication* app = new QApplication(argc_, argv_);
  return app;
}

struct Fixture : ::testing::Test {
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  Fixture() {
    App();
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
  }
  std::string Zip(const std::string& name, const std::vector<FixtureEntry>& entries) {
    const std::string p = env.Root() + "/" + name;
    arvoktest::WriteZip(p, entries);
    return p;
  }
  static std::vector<std::string> Column(TFrmMain& w, int col) {
    std::vector<std::string> out;
    for (int r = 0; r < w.Model->rowCount(); ++r)
      out.push_back(plat::S(w.Model->data(w.Model->index(r, col), Qt::DisplayRole).toString()));
    return out;
  }
  static void SelectFolder(TFrmMain& w, const std::vector<QString>& path) {
    QStandardItem* n = w.DirTreeModel->item(0);
    for (const QString& t : path) {
      QStandardItem* next = nullptr;
      for (int i = 0; i < n->rowCount(); ++i)
        if (n->child(i)->text() == t) next = n->child(i);
      ASSERT_NE(next, nullptr) << t.toStdString();
      n = next;
    }
    w.SelectTreeNode(n);
  }
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(Fixture, ItemTextsAndTheModel) {
  TFrmMain w;
  QAbstractItemModelTester tester(w.Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  w.LoadArchive(Zip("DATA.ZIP", {{"Notes.TXT", 100, 60, 1}, {"empty.txt", 0, 0}, {"grown.bin", 100, 150},
                                 {"sub/x.txt"}}));
  EXPECT_EQ(Column(w, ColName), (V{"Sub", "Notes.txt+", "Empty.txt", "Grown.bin"}));
  EXPECT_EQ(Column(w, ColRatio), (V{"", "40%", "100%", "-50%"}));
  EXPECT_EQ(Column(w, ColSize)[1], "0.10 KB");
  EXPECT_EQ(Column(w, ColModified)[0], "");
  EXPECT_FALSE(Column(w, ColModified)[1].empty());
  EXPECT_EQ(w.Model->FileDisplayVMGetItemInfo(99, 0), "");
  // Type, icon and ratio are worked out once per row and build.
  EXPECT_NE(w.Listing[1]->IconIndex, -1);
  EXPECT_EQ(plat::S(w.windowTitle()), "Data.zip - Arvok");
  EXPECT_EQ(plat::S(w.lblFileHeader->FullText()), "Data");
  EXPECT_EQ(plat::S(w.StatusPanel[0]->text()), "4 object(s)");
  EXPECT_EQ(plat::S(w.StatusPanel[1]->text()), "Size: 200 bytes");
  w.SelectRows({0});
  EXPECT_EQ(plat::S(w.StatusPanel[0]->text()), "1 object(s) selected");
  EXPECT_EQ(plat::S(w.StatusPanel[1]->text()), "");
  w.SelectRows({1, 3});
  EXPECT_EQ(plat::S(w.StatusPanel[1]->text()), "Size: 200 bytes");
  EXPECT_EQ(plat::S(w.StatusPanel[2]->text()), "Packed: 210 bytes");
  EXPECT_TRUE(w.Commands().fileSelected);
  EXPECT_TRUE(w.Commands().createSfx);
}

TEST_F(Fixture, NameAndTypeOrdersFollowTheLocale) {
  TFrmMain w;  // sets the list's collation
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TFileListing l;
  auto add = [&](const char* name, const char* type) {
    auto r = std::make_unique<TFileObject>();
    r->Name = name;
    r->TypeName = type;
    l.Rows.push_back(std::move(r));
  };
  add("b.txt", "text");
  add("sub/\xC3\xA4.txt", "text");  // a-umlaut sorts beside a, not after z
  add("A.txt", "\xC3\x84rchive");
  auto names = [&] {
    V out;
    for (const auto& r : l.Rows) out.push_back(FileNamePart(r->Name));
    return out;
  };
  SortListing(l, 1, true);
  EXPECT_EQ(names(), (V{"A.txt", "\xC3\xA4.txt", "b.txt"}));
  SortListing(l, 1, false);
  EXPECT_EQ(names(), (V{"b.txt", "\xC3\xA4.txt", "A.txt"}));
  // Type: the texts in the locale's order; the same text goes by name.
  SortListing(l, 7, true);
  EXPECT_EQ(names(), (V{"A.txt", "\xC3\xA4.txt", "b.txt"}));
  SortListing(l, 6, true);
  EXPECT_EQ(FolderPart(l.Rows.back()->Name), "sub/");
  QLocale::setDefault(before);
}

TEST_F(Fixture, LayoutsSortingAndSpecs) {
  TFrmMain w;
  w.ShowSidePane(SideArchiveFolders);
  w.LoadArchive(Zip("a.zip", {{"a/b/c.txt", 5}, {"a/d.txt", 900}, {"a/zz.txt", 7}, {"e.txt"}}));
  QHeaderView* h = w.FileDisplay->horizontalHeader();
  EXPECT_EQ(h->logicalIndex(2), 2);
  EXPECT_TRUE(w.BtnBack->isVisible() || !w.isVisible());
  // Classic: Path last, the pane leaves the archive folders.
  w.SetClassicStyle(true);
  EXPECT_EQ(h->logicalIndex(5), 2);
  EXPECT_EQ(plat::S(w.Model->Caption(2)), "Path");
  EXPECT_EQ(w.BrowsePanel->currentIndex(), PageFileBrowser);
  EXPECT_EQ(w.ItemCount, 4);
  // Search results: In Folder second.
  w.Listing.FilterActive = true;
  w.Listing.Mask = "*.txt";
  w.SetClassicStyle(false);
  EXPECT_EQ(h->logicalIndex(1), 2);
  EXPECT_EQ(plat::S(w.Model->Caption(2)), "In Folder");
  EXPECT_EQ(plat::S(w.lblFileHeader->FullText()), "Search Results");
  w.Listing.FilterActive = false;
  w.SetClassicStyle(false);
  EXPECT_EQ(h->logicalIndex(2), 2);

  SelectFolder(w, {"A"});
  EXPECT_EQ(Column(w, 0), (V{"B", "D.txt", "Zz.txt"}));
  // Size, then Name: size ascending, then names descending.
  w.FileDisplayColumnClick(ColSize);
  EXPECT_EQ(Column(w, 0), (V{"B", "Zz.txt", "D.txt"}));
  w.FileDisplayColumnClick(ColName);
  EXPECT_EQ(Column(w, 0), (V{"Zz.txt", "D.txt", "B"}));
  w.ArrangeByMenuItemClick(5);  // by Type (explorer)
  EXPECT_TRUE(SortAscending());
  EXPECT_EQ(Column(w, 0)[0], "B");

  // Specs: a folder row becomes its folder's files.
  w.SelectRows({0, 1});
  w.AddSelectedToSpecs();
  EXPECT_EQ(w.ZipArchiver.FSpecArgs, (V{"a/b/*.*", "a/d.txt"}));
  SelectFolder(w, {});
  w.SelectRows({0});
  w.AddSelectedToSpecs();
  EXPECT_EQ(w.ZipArchiver.FSpecArgs, (V{"a/*.*"}));

  // A component call that re-reads the archive keeps the current folder.
  SelectFolder(w, {"A"});
  w.RunComponentCall([&] { w.ZipArchiver.List(); });
  EXPECT_EQ(w.CurrentArchiveFolder(), "a/");
  EXPECT_EQ(Column(w, 0)[0], "B");
  EXPECT_TRUE(w.centralWidget()->isEnabled());

  // Back goes up and its hint names the parent.
  SelectFolder(w, {"A", "B"});
  w.BtnBackMouseMove();
  EXPECT_EQ(plat::S(w.BtnBack->toolTip()), "Back to A/A");
  EXPECT_EQ(plat::S(w.lblFileHeader->FullText()), "A/A/B");
  w.BtnBackClick();
  EXPECT_EQ(w.CurrentArchiveFolder(), "a/");

  // View styles step round.
  w.SetViewStyle(vsReport);
  w.ToolButton5Click();
  EXPECT_EQ(w.CurrentViewStyle(), vsIcon);
  EXPECT_EQ(w.ListStack->currentWidget(), static_cast<QWidget*>(w.FileIcons));
  w.mnuInvertSelectionClick();
  EXPECT_EQ(int(w.SelectedRows().size()), w.ItemCount);
  w.mnuInvertSelectionClick();
  EXPECT_TRUE(w.SelectedRows().empty());
}

TEST_F(Fixture, ArchiveFoldersTree) {
  TFrmMain w;
  w.LoadArchive(Zip("t.zip", {{"DOCS/a.txt"}, {"docs/sub/b.txt"}, {"x.txt"}}));
  QStandardItem* root = w.DirTreeModel->item(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(), "t.zip");
  ASSERT_EQ(root->rowCount(), 1);
  EXPECT_EQ(root->child(0)->text(), "Docs");
  ASSERT_EQ(root->child(0)->rowCount(), 1);
  EXPECT_EQ(root->child(0)->child(0)->text(), "Sub");
  w.LoadArchive(Zip("flat.zip", {{"x.txt"}, {"y.txt"}}));
  EXPECT_EQ(w.DirTreeModel->item(0)->rowCount(), 0);
  EXPECT_EQ(w.CurrentArchiveFolder(), "");
}

TEST_F(Fixture, RecentListHistoryAndMenus) {
  TFrmMain w;
  const std::string a = Zip("a.zip", {{"x"}});
  w.LoadArchive(a);
  w.LoadArchive(Zip("b.zip", {{"y"}}));
  w.LoadArchive(a);  // twice: one entry, at its old place
  EXPECT_EQ(w.Recent, (V{env.Root() + "/b.zip", a}));
  EXPECT_EQ(plat::S(w.HistoryModelPtr->HistoryListVMGetItemInfo(0, 0)), " B.zip");
  for (int i = 0; i < 14; ++i) AddRecentPath(w.Recent, "/gone/n" + std::to_string(i) + ".zip");
  w.MRUManagerChange();
  EXPECT_EQ(int(w.Recent.size()), 15);
  EXPECT_EQ(w.Recent.back(), env.Root() + "/b.zip");
  w.imgFoldersMouseUp({});
  ASSERT_NE(w.HistoryMenu, nullptr);
  int separators = 0;
  std::vector<QString> texts;
  for (QAction* act : w.HistoryMenu->actions()) {
    if (act->isSeparator()) ++separators;
    else texts.push_back(act->text());
  }
  EXPECT_EQ(separators, 2);
  EXPECT_EQ(texts[11].left(4), "&B  ");
  // A recent archive that is gone: the box, and out of the list.
  ui.PushAnswer(plat::MsgResult::OK);
  w.HistoryPopupClick(0);
  EXPECT_EQ(ui.Messages().back(), "/gone/n13.zip\nis no longer available.");
  EXPECT_EQ(int(w.Recent.size()), 14);
  EXPECT_EQ(LoadRecent().size(), 14u);

  // The history page's menu opens the row first.
  w.ShowSidePane(SideHistory);
  w.HistoryList->setCurrentIndex(w.HistoryModelPtr->index(13, 0));
  ui.PushBrowse(plat::FolderAnswer{});  // then Move's folder dialog, cancelled
  EXPECT_TRUE(w.DirtreeMenuClick(1));
  EXPECT_EQ(w.ZipArchiver.ZipFilename(), env.Root() + "/b.zip");
  w.HistoryList->setCurrentIndex(w.HistoryModelPtr->index(0, 0));
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_FALSE(w.DirtreeMenuClick(1));
}

TEST_F(Fixture, SidePanePages) {
  TFrmMain w;
  w.ShowSidePane(SideHistory);
  w.BtnBrowseViewClick();
  EXPECT_EQ(w.ShownSidePage(), SideArchiveFolders);
  w.BtnBrowseViewClick();
  EXPECT_EQ(w.ShownSidePage(), SideFileBrowser);
  w.SetClassicStyle(true);
  w.BrowseViewMenuPopup();
  EXPECT_FALSE(w.BrowseViewMenu->findChild<QAction*>("bvFolders")->isVisible());
  w.ShowSidePane(SideHistory);
  w.BtnBrowseViewClick();  // classic style still steps onto the folders page
  EXPECT_EQ(w.ShownSidePage(), SideArchiveFolders);
  w.HideSidePane();
  EXPECT_FALSE(w.SidePaneShown());
  w.ExplorerBar1Click();
  EXPECT_TRUE(w.SidePaneShown());

  // The browser follows the archive's folder.
  fs::create_directories(env.Root() + "/Archives");
  const std::string z = Zip("Archives/c.zip", {{"x"}});
  w.LoadArchive(z);
  EXPECT_EQ(w.BrowserFolder(), env.Root() + "/Archives");
  w.SyncFileBrowser(env.Root() + "/home/Desktop/");
  EXPECT_EQ(w.BrowserFolder(), env.Root() + "/home/Desktop");
  w.btnUpDirClick();
  EXPECT_EQ(w.BrowserFolder(), env.Root() + "/home");
  w.popCoolBarClick(2);
  w.popCoolBarPopup();
  EXPECT_FALSE(w.popCoolBarItem[2]->isChecked());
  EXPECT_TRUE(w.popCoolBarItem[0]->isChecked());
}

TEST_F(Fixture, CloseOrderTempFolderAndStoredValues) {
  auto w = std::make_unique<TFrmMain>();
  w->LoadArchive(Zip("a.zip", {{"x"}}));
  w->CheckoutFolder = env.Root() + "/co";
  w->CheckoutGroupFolder = env.Root() + "/group";
  fs::create_directories(w->CheckoutFolder);
  fs::create_directories(w->CheckoutGroupFolder);
  w->CheckoutMade = {w->CheckoutFolder, true, {}, w->CheckoutGroupFolder, true, {}, {}, {}};
  const std::string tf = TempFolder();
  arvoktest::ScratchEnv::Write(tf + "/view/file.txt", "v");
  w->TempPaths.push_back(tf + "/view/file.txt");
  w->ZipArchiver.Password = "secret";
  // Opening another archive asks about the checkout before it reads.
  int entriesWhenAsked = -1;
  ui.onPump = nullptr;
  ui.PushAnswer(plat::MsgResult::Yes);
  const std::string b = Zip("b.zip", {{"y"}, {"z"}});
  entriesWhenAsked = w->ZipArchiver.Count();
  w->LoadArchive(b);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], "Delete checkout Folders?\n  " + env.Root() + "/co\n  " + env.Root() + "/group");
  EXPECT_EQ(entriesWhenAsked, 1);
  EXPECT_FALSE(fs::exists(env.Root() + "/co"));
  EXPECT_FALSE(fs::exists(tf));
  EXPECT_TRUE(w->ZipArchiver.Password.empty());
  EXPECT_EQ(w->ZipArchiver.Count(), 2);

  w->mnuCloseArchiveClick();
  EXPECT_EQ(w->ZipArchiver.ZipFilename(), "");
  EXPECT_EQ(plat::S(w->windowTitle()), "Arvok");
  EXPECT_EQ(plat::S(w->lblFileHeader->FullText()), "Arvok Version 2.60");
  EXPECT_FALSE(w->Commands().archiveOpen);

  const std::string tf2 = TempFolder();
  w->HideSidePane();
  w->toolDock_->hide();
  w->close();
  EXPECT_FALSE(fs::exists(tf2));
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kSettingsKey);
  std::vector<std::string> names = k.ValueNames();
  EXPECT_EQ(V(names.begin(), names.begin() + 11),
            (V{"ToolBar", "ToolCaptions", "ToolHeight", "StatusBar", "ExplorerBar", "ClassicStyle", "FileHeader",
               "ExplorerBarWidth", "ExplorerContent", "UseCustomViewer", "ReuseWindows"}));
  EXPECT_EQ(k.ReadBool("ExplorerBar"), false);
  EXPECT_EQ(k.ReadBool("ToolBar"), false);
  w.reset();
  TFrmMain again;
  EXPECT_FALSE(again.SidePaneShown());
  EXPECT_EQ(again.Recent.size(), 2u);
}

TEST_F(Fixture, ProgressDisablesTheWindowAndCancelReachesTheComponent) {
  TFrmMain w;
  w.ZipArchiverProgress(zip::ProgressType::ProgrTotalFiles, "", 2);
  EXPECT_FALSE(w.centralWidget()->isEnabled());
  EXPECT_TRUE(w.Timer.isActive());
  w.ZipArchiverProgress(zip::ProgressType::ProgrNewFile, "a.txt", 100000);
  EXPECT_EQ(plat::S(Widget<QLabel>(*w.DlgProgress, "Label1")->text()), "(1/2)");
  w.TimerTimer();
  w.ZipArchiverProgress(zip::ProgressType::ProgrStep, "", 10);
  EXPECT_TRUE(w.DlgProgress->isVisible());
  // Escape is Cancel; the next report asks the component to cancel.
  QTest::keyClick(w.DlgProgress, Qt::Key_Escape);
  EXPECT_TRUE(w.DlgProgress->Cancelled());
  w.ZipArchiverProgress(zip::ProgressType::ProgrStep, "", 10);
  EXPECT_TRUE(w.ZipArchiver.CancelRequested);
  EXPECT_FALSE(w.DlgProgress->isVisible());
  EXPECT_TRUE(w.centralWidget()->isEnabled());
  EXPECT_TRUE(w.Progress().OperationCancelled());
}

TEST_F(Fixture, HelpAboutAndLinks) {
  TFrmMain w;
  ui.openResult = false;  // the desktop cannot open the help page
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuHelpTopicsClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages().back(), "Cannot locate helpfile.");
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuHomePageClick();
  EXPECT_EQ(ui.Messages().back(), "Unable to launch default browser");
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuMailClick();
  EXPECT_EQ(ui.Messages().back(), "Unable to launch Mail client");
  ui.PushAnswer(plat::MsgResult::No);
  w.IdleImageClick();
  EXPECT_EQ(ui.Messages().back(), "Connect to the Arvok home page now?");
  std::string about;
  plat::RegisterDialogHandler("AboutBox", [&](QDialog& d) {
    about = plat::S(d.findChild<QLabel*>("ProductName")->text());
    return 1;
  });
  w.mnuAboutClick();
  EXPECT_EQ(about, "Arvok Version 2.60");
  bool readOnly = false;
  plat::RegisterDialogHandler("LicenseBox", [&](QDialog& d) {
    auto* text = d.findChild<QPlainTextEdit*>("LicenseText");
    readOnly = text && text->isReadOnly() && !text->toPlainText().isEmpty();
    return 1;
  });
  w.mnuLicenseClick();
  EXPECT_TRUE(readOnly);
  plat::ClearDialogHandlers();
}

TEST_F(Fixture, HistoryBoxAndHistoryModel) {
  TIniCombo box;
  box.RegKey = kHistoryKey;
  box.RegSubKey = "Extract";
  box.LoadHistory();
  EXPECT_EQ(box.count(), 0);
  box.setEditText("/home/a");
  box.RememberCurrentText();
  box.setEditText("/home/b");
  box.RememberCurrentText();
  box.setEditText("/HOME/A");
  box.RememberCurrentText();
  TIniCombo again;
  again.RegKey = kHistoryKey;
  again.RegSubKey = "Extract";
  again.LoadHistory();
  ASSERT_EQ(again.count(), 2);
  EXPECT_EQ(again.itemText(0), "/home/b");
  EXPECT_EQ(again.itemText(1), "/home/a");

  TFrmMain w;
  QAbstractItemModelTester tester(w.HistoryModelPtr, QAbstractItemModelTester::FailureReportingMode::Fatal);
  w.LoadArchive(Zip("HIST.ZIP", {{"x"}}));
  EXPECT_EQ(plat::S(w.HistoryModelPtr->HistoryListVMGetItemInfo(0, 0)), " Hist.zip");
  EXPECT_EQ(plat::S(w.HistoryModelPtr->HistoryListVMGetItemInfo(0, 1)), CapitalizeName(env.Root() + "/"));
}

TEST_F(Fixture, CommandLineStepDispatch) {
  const std::string z = Zip("cmd.zip", {{"x"}});
  {
    TFrmMain w({"-r", z, "ignored"});
    w.CommandLineStep();
    EXPECT_EQ(w.ZipArchiver.ZipFilename(), z);
    EXPECT_FALSE(w.KeepPlace);
    EXPECT_TRUE(w.isVisible());
  }
  {
    // -x: the wizard, for the archive named, from a hidden window.
    TFrmMain w({"-x", z});
    bool ran = false;
    plat::RegisterDialogHandler("TDlgMakeExe", [&](QDialog&) {
      ran = true;
      return 0;
    });
    EXPECT_EQ(w.CommandLineStep(), 0);
    plat::ClearDialogHandlers();
    EXPECT_TRUE(ran);
    EXPECT_EQ(w.IdentityValue, kVerbIdentityValue);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ZipArchiver.ZipFilename(), z);
  }
  {
    TFrmMain w({env.Root() + "/missing/x.zip"});
    ui.PushAnswer(plat::MsgResult::OK);
    w.CommandLineStep();
    EXPECT_EQ(ui.Messages().back(), "Path " + env.Root() + "/missing/x.zip does not exist!");
    EXPECT_TRUE(w.isVisible());
  }
}

// At the default widths the usual content is shown whole: names, dates,
// sizes, and the history pane's archive names.
TEST_F(Fixture, ColumnsFitTheirUsualContent) {
  // 14 Dec 2026 17:45 (DOS date and time).
  const uint32_t dec14 = (uint32_t((2026 - 1980) << 9 | 12 << 5 | 14) << 16) | (17 << 11 | 45 << 5);
  const std::string zip = Zip("Rename archive.zip", {{"Configuration.xml", 81234567, 7654321, 0, dec14},
                                                     {"readme.txt", 1200, 600, 0, dec14}});
  TFrmMain w;
  w.LoadArchive(zip);
  auto fits = [](QAbstractItemView& v, QAbstractItemModel& m, int width, int row, int col) {
    const QString text = m.data(m.index(row, col), Qt::DisplayRole).toString();
    const bool icon = !m.data(m.index(row, col), Qt::DecorationRole).isNull();
    return v.fontMetrics().horizontalAdvance(text) + (icon ? 24 : 0) + 8 <= width;
  };
  for (int r = 0; r < w.Model->rowCount(); ++r)
    for (int c = 0; c < w.Model->columnCount(); ++c)
      EXPECT_TRUE(fits(*w.FileDisplay, *w.Model, w.FileDisplay->columnWidth(c), r, c))
          << r << "," << c << ": " << plat::S(w.Model->data(w.Model->index(r, c), Qt::DisplayRole).toString());
  QAbstractItemModel& h = *w.HistoryList->model();
  ASSERT_GE(h.rowCount(), 1);
  EXPECT_TRUE(fits(*w.HistoryList, h, w.HistoryList->columnWidth(0), 0, 0))
      << plat::S(h.data(h.index(0, 0), Qt::DisplayRole).toString());
}
