// The main window's file list: item texts, the model, orders, layouts,
// sorting and the columns' widths.
#include "MainFixture.h"

TEST_F(Fixture, ItemTextsAndTheModel) {
  TFrmMain w;
  QAbstractItemModelTester tester(TFrmMainTesting::Model(w), QAbstractItemModelTester::FailureReportingMode::Fatal);
  w.LoadArchive(
      Zip("DATA.ZIP", {{"Notes.TXT", 100, 60, 1}, {"empty.txt", 0, 0}, {"grown.bin", 100, 150}, {"sub/x.txt"}}));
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
  EXPECT_EQ(TFrmMainTesting::Session(w).itemCount, 4);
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
  w.ArrangeByMenuItemClick(5);                            // by Type (explorer)
  EXPECT_TRUE(TFrmMainTesting::Session(w).columnToggle);  // the third sort runs ascending again
  EXPECT_EQ(Column(w, 0)[0], "B");

  // A folder row stands for the entries below it, each picked by place.
  auto names = [](const zip::PickedEntries& picked) {
    V out;
    for (const auto& p : picked) out.push_back(p.Name);
    return out;
  };
  w.SelectRows({0, 1});
  EXPECT_EQ(names(w.SelectedEntries()), (V{"a/d.txt", "a/b/c.txt"}));
  SelectFolder(w, {});
  w.SelectRows({0});
  EXPECT_EQ(names(w.SelectedEntries()), (V{"a/b/c.txt", "a/d.txt", "a/zz.txt"}));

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
  EXPECT_EQ(int(w.SelectedRows().size()), TFrmMainTesting::Session(w).itemCount);
  w.mnuInvertSelectionClick();
  EXPECT_TRUE(w.SelectedRows().empty());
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
