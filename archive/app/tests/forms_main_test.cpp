#include "AboutBox.h"
#include "ArvokTestEnv.h"
#include "FormsTesting.h"
#include "HistoryModel.h"
#include "LicenseBox.h"
#include "TDlgProgress.h"
#include "TFrmMainTesting.h"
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
    for (int r = 0; r < TFrmMainTesting::Model(w)->rowCount(); ++r)
      out.push_back(plat::S(
          TFrmMainTesting::Model(w)->data(TFrmMainTesting::Model(w)->index(r, col), Qt::DisplayRole).toString()));
    return out;
  }
  static void SelectFolder(TFrmMain& w, const std::vector<QString>& path) {
    QStandardItem* n = TFrmMainTesting::DirTreeModel(w)->item(0);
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
  QAbstractItemModelTester tester(TFrmMainTesting::Model(w), QAbstractItemModelTester::FailureReportingMode::Fatal);
  w.LoadArchive(Zip("DATA.ZIP", {{"Notes.TXT", 100, 60, 1}, {"empty.txt", 0, 0}, {"grown.bin", 100, 150},
                                 {"sub/x.txt"}}));
  EXPECT_EQ(Column(w, ColName), (V{"Sub", "Notes.txt+", "Empty.txt", "Grown.bin"}));
  EXPECT_EQ(Column(w, ColRatio), (V{"", "40%", "100%", "-50%"}));
  EXPECT_EQ(Column(w, ColSize)[1], "0.10 KB");
  EXPECT_EQ(Column(w, ColModified)[0], "");
  EXPECT_FALSE(Column(w, ColModified)[1].empty());
  EXPECT_EQ(TFrmMainTesting::Model(w)->FileDisplayVMGetItemInfo(99, 0), "");
  // Type, icon and ratio are worked out once per row and build.
  EXPECT_NE(TFrmMainTesting::Listing(w)[1]->IconIndex, -1);
  EXPECT_EQ(plat::S(w.windowTitle()), "Data.zip - Arvok");
  EXPECT_EQ(plat::S(TFrmMainTesting::lblFileHeader(w)->FullText()), "Data");
  EXPECT_EQ(plat::S(TFrmMainTesting::StatusPanel(w)[0]->text()), "4 object(s)");
  EXPECT_EQ(plat::S(TFrmMainTesting::StatusPanel(w)[1]->text()), "Size: 200 bytes");
  w.SelectRows({0});
  EXPECT_EQ(plat::S(TFrmMainTesting::StatusPanel(w)[0]->text()), "1 object(s) selected");
  EXPECT_EQ(plat::S(TFrmMainTesting::StatusPanel(w)[1]->text()), "");
  w.SelectRows({1, 3});
  EXPECT_EQ(plat::S(TFrmMainTesting::StatusPanel(w)[1]->text()), "Size: 200 bytes");
  EXPECT_EQ(plat::S(TFrmMainTesting::StatusPanel(w)[2]->text()), "Packed: 210 bytes");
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
  QHeaderView* h = TFrmMainTesting::FileDisplay(w)->horizontalHeader();
  EXPECT_EQ(h->logicalIndex(2), 2);
  EXPECT_TRUE(TFrmMainTesting::BtnBack(w)->isVisible() || !w.isVisible());
  // Classic: Path last, the pane leaves the archive folders.
  w.SetClassicStyle(true);
  EXPECT_EQ(h->logicalIndex(5), 2);
  EXPECT_EQ(plat::S(TFrmMainTesting::Model(w)->Caption(2)), "Path");
  EXPECT_EQ(TFrmMainTesting::BrowsePanel(w)->currentIndex(), PageFileBrowser);
  EXPECT_EQ(TFrmMainTesting::ItemCount(w), 4);
  // Search results: In Folder second.
  TFrmMainTesting::Listing(w).FilterActive = true;
  TFrmMainTesting::Listing(w).Mask = "*.txt";
  w.SetClassicStyle(false);
  EXPECT_EQ(h->logicalIndex(1), 2);
  EXPECT_EQ(plat::S(TFrmMainTesting::Model(w)->Caption(2)), "In Folder");
  EXPECT_EQ(plat::S(TFrmMainTesting::lblFileHeader(w)->FullText()), "Search Results");
  TFrmMainTesting::Listing(w).FilterActive = false;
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
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).FSpecArgs, (V{"a/b/*.*", "a/d.txt"}));
  SelectFolder(w, {});
  w.SelectRows({0});
  w.AddSelectedToSpecs();
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).FSpecArgs, (V{"a/*.*"}));

  // A component call that re-reads the archive keeps the current folder.
  SelectFolder(w, {"A"});
  w.RunComponentCall([&] { TFrmMainTesting::ZipArchiver(w).List(); });
  EXPECT_EQ(w.CurrentArchiveFolder(), "a/");
  EXPECT_EQ(Column(w, 0)[0], "B");
  EXPECT_TRUE(w.centralWidget()->isEnabled());

  // Back goes up and its hint names the parent.
  SelectFolder(w, {"A", "B"});
  w.BtnBackMouseMove();
  EXPECT_EQ(plat::S(TFrmMainTesting::BtnBack(w)->toolTip()), "Back to A/A");
  EXPECT_EQ(plat::S(TFrmMainTesting::lblFileHeader(w)->FullText()), "A/A/B");
  w.BtnBackClick();
  EXPECT_EQ(w.CurrentArchiveFolder(), "a/");

  // View styles step round.
  w.SetViewStyle(vsReport);
  w.ToolButton5Click();
  EXPECT_EQ(w.CurrentViewStyle(), vsIcon);
  EXPECT_EQ(TFrmMainTesting::ListStack(w)->currentWidget(), static_cast<QWidget*>(TFrmMainTesting::FileIcons(w)));
  w.mnuInvertSelectionClick();
  EXPECT_EQ(int(w.SelectedRows().size()), TFrmMainTesting::ItemCount(w));
  w.mnuInvertSelectionClick();
  EXPECT_TRUE(w.SelectedRows().empty());
}

TEST_F(Fixture, ArchiveFoldersTree) {
  TFrmMain w;
  w.LoadArchive(Zip("t.zip", {{"DOCS/a.txt"}, {"docs/sub/b.txt"}, {"x.txt"}}));
  QStandardItem* root = TFrmMainTesting::DirTreeModel(w)->item(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(), "t.zip");
  ASSERT_EQ(root->rowCount(), 1);
  EXPECT_EQ(root->child(0)->text(), "Docs");
  ASSERT_EQ(root->child(0)->rowCount(), 1);
  EXPECT_EQ(root->child(0)->child(0)->text(), "Sub");
  w.LoadArchive(Zip("flat.zip", {{"x.txt"}, {"y.txt"}}));
  EXPECT_EQ(TFrmMainTesting::DirTreeModel(w)->item(0)->rowCount(), 0);
  EXPECT_EQ(w.CurrentArchiveFolder(), "");
}

TEST_F(Fixture, RecentListHistoryAndMenus) {
  TFrmMain w;
  const std::string a = Zip("a.zip", {{"x"}});
  w.LoadArchive(a);
  w.LoadArchive(Zip("b.zip", {{"y"}}));
  w.LoadArchive(a);  // twice: one entry, at its old place
  EXPECT_EQ(TFrmMainTesting::Recent(w), (V{env.Root() + "/b.zip", a}));
  EXPECT_EQ(plat::S(TFrmMainTesting::HistoryModelPtr(w)->HistoryListVMGetItemInfo(0, 0)), " B.zip");
  for (int i = 0; i < 14; ++i) AddRecentPath(TFrmMainTesting::Recent(w), "/gone/n" + std::to_string(i) + ".zip");
  w.MRUManagerChange();
  EXPECT_EQ(int(TFrmMainTesting::Recent(w).size()), 15);
  EXPECT_EQ(TFrmMainTesting::Recent(w).back(), env.Root() + "/b.zip");
  w.imgFoldersMouseUp({});
  ASSERT_NE(TFrmMainTesting::HistoryMenu(w), nullptr);
  int separators = 0;
  std::vector<QString> texts;
  for (QAction* act : TFrmMainTesting::HistoryMenu(w)->actions()) {
    if (act->isSeparator()) ++separators;
    else texts.push_back(act->text());
  }
  EXPECT_EQ(separators, 2);
  EXPECT_EQ(texts[11].left(4), "&B  ");
  // A recent archive that is gone: the box, and out of the list.
  ui.PushAnswer(plat::MsgResult::OK);
  w.HistoryPopupClick(0);
  EXPECT_EQ(ui.Messages().back(), "/gone/n13.zip\nis no longer available.");
  EXPECT_EQ(int(TFrmMainTesting::Recent(w).size()), 14);
  EXPECT_EQ(LoadRecent().size(), 14u);

  // The history page's menu opens the row first.
  w.ShowSidePane(SideHistory);
  TFrmMainTesting::HistoryList(w)->setCurrentIndex(TFrmMainTesting::HistoryModelPtr(w)->index(13, 0));
  ui.PushBrowse(plat::FolderAnswer{});  // then Move's folder dialog, cancelled
  EXPECT_TRUE(w.DirtreeMenuClick(1));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), env.Root() + "/b.zip");
  TFrmMainTesting::HistoryList(w)->setCurrentIndex(TFrmMainTesting::HistoryModelPtr(w)->index(0, 0));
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
  EXPECT_FALSE(TFrmMainTesting::BrowseViewMenu(w)->findChild<QAction*>("bvFolders")->isVisible());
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
  EXPECT_FALSE(TFrmMainTesting::popCoolBarItem(w)[2]->isChecked());
  EXPECT_TRUE(TFrmMainTesting::popCoolBarItem(w)[0]->isChecked());
}

TEST_F(Fixture, CloseOrderTempFolderAndStoredValues) {
  auto w = std::make_unique<TFrmMain>();
  w->LoadArchive(Zip("a.zip", {{"x"}}));
  TFrmMainTesting::CheckoutFolder(*w) = env.Root() + "/co";
  TFrmMainTesting::CheckoutGroupFolder(*w) = env.Root() + "/group";
  fs::create_directories(TFrmMainTesting::CheckoutFolder(*w));
  fs::create_directories(TFrmMainTesting::CheckoutGroupFolder(*w));
  TFrmMainTesting::CheckoutMade(*w) = {
      TFrmMainTesting::CheckoutFolder(*w), true, {}, TFrmMainTesting::CheckoutGroupFolder(*w), true, {}, {}, {}};
  const std::string tf = TempFolder();
  arvoktest::ScratchEnv::Write(tf + "/view/file.txt", "v");
  TFrmMainTesting::TempPaths(*w).push_back(tf + "/view/file.txt");
  TFrmMainTesting::ZipArchiver(*w).Password = "secret";
  // Opening another archive asks about the checkout before it reads.
  int entriesWhenAsked = -1;
  ui.onPump = nullptr;
  ui.PushAnswer(plat::MsgResult::Yes);
  const std::string b = Zip("b.zip", {{"y"}, {"z"}});
  entriesWhenAsked = TFrmMainTesting::ZipArchiver(*w).Count();
  w->LoadArchive(b);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], "Delete checkout Folders?\n  " + env.Root() + "/co\n  " + env.Root() + "/group");
  EXPECT_EQ(entriesWhenAsked, 1);
  EXPECT_FALSE(fs::exists(env.Root() + "/co"));
  EXPECT_FALSE(fs::exists(tf));
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(*w).Password.empty());
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).Count(), 2);

  w->mnuCloseArchiveClick();
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), "");
  EXPECT_EQ(plat::S(w->windowTitle()), "Arvok");
  EXPECT_EQ(plat::S(TFrmMainTesting::lblFileHeader(*w)->FullText()), "Arvok Version 2.60");
  EXPECT_FALSE(w->Commands().archiveOpen);

  const std::string tf2 = TempFolder();
  w->HideSidePane();
  TFrmMainTesting::toolDock_(*w)->hide();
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
  EXPECT_EQ(TFrmMainTesting::Recent(again).size(), 2u);
}

TEST_F(Fixture, ProgressDisablesTheWindowAndCancelReachesTheComponent) {
  TFrmMain w;
  w.ZipArchiverProgress(zip::ProgressType::ProgrTotalFiles, "", 2);
  EXPECT_FALSE(w.centralWidget()->isEnabled());
  EXPECT_TRUE(TFrmMainTesting::Timer(w).isActive());
  w.ZipArchiverProgress(zip::ProgressType::ProgrNewFile, "a.txt", 100000);
  EXPECT_EQ(plat::S(Widget<QLabel>(*TFrmMainTesting::DlgProgress(w), "Label1")->text()), "(1/2)");
  w.TimerTimer();
  w.ZipArchiverProgress(zip::ProgressType::ProgrStep, "", 10);
  EXPECT_TRUE(TFrmMainTesting::DlgProgress(w)->isVisible());
  // Escape is Cancel; the next report asks the component to cancel.
  QTest::keyClick(TFrmMainTesting::DlgProgress(w), Qt::Key_Escape);
  EXPECT_TRUE(TFrmMainTesting::DlgProgress(w)->Cancelled());
  w.ZipArchiverProgress(zip::ProgressType::ProgrStep, "", 10);
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(w).CancelRequested);
  EXPECT_FALSE(TFrmMainTesting::DlgProgress(w)->isVisible());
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
  QAbstractItemModelTester tester(TFrmMainTesting::HistoryModelPtr(w),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  w.LoadArchive(Zip("HIST.ZIP", {{"x"}}));
  EXPECT_EQ(plat::S(TFrmMainTesting::HistoryModelPtr(w)->HistoryListVMGetItemInfo(0, 0)), " Hist.zip");
  EXPECT_EQ(plat::S(TFrmMainTesting::HistoryModelPtr(w)->HistoryListVMGetItemInfo(0, 1)),
            CapitalizeName(env.Root() + "/"));
}

TEST_F(Fixture, CommandLineStepDispatch) {
  const std::string z = Zip("cmd.zip", {{"x"}});
  {
    TFrmMain w({"-r", z, "ignored"});
    w.CommandLineStep();
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), z);
    EXPECT_FALSE(TFrmMainTesting::KeepPlace(w));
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
    EXPECT_EQ(TFrmMainTesting::IdentityValue(w), kVerbIdentityValue);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), z);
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
  for (int r = 0; r < TFrmMainTesting::Model(w)->rowCount(); ++r)
    for (int c = 0; c < TFrmMainTesting::Model(w)->columnCount(); ++c)
      EXPECT_TRUE(fits(*TFrmMainTesting::FileDisplay(w), *TFrmMainTesting::Model(w),
                       TFrmMainTesting::FileDisplay(w)->columnWidth(c), r, c))
          << r << "," << c << ": "
          << plat::S(
                 TFrmMainTesting::Model(w)->data(TFrmMainTesting::Model(w)->index(r, c), Qt::DisplayRole).toString());
  QAbstractItemModel& h = *TFrmMainTesting::HistoryList(w)->model();
  ASSERT_GE(h.rowCount(), 1);
  EXPECT_TRUE(fits(*TFrmMainTesting::HistoryList(w), h, TFrmMainTesting::HistoryList(w)->columnWidth(0), 0, 0))
      << plat::S(h.data(h.index(0, 0), Qt::DisplayRole).toString());
}
