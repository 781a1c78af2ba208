/*
 * Tests the context menu handler as the shell would drive it. Each test stores folders or settings
 * in the registry store, initializes a handler over a selection and calls QueryContextMenu on an
 * empty popup, the fixture's shellMenu_. It then checks the returned count, the submenu as text
 * lines, the command table and the statistics the handler writes back. QueryContextMenu inserts
 * into shellMenu_, so a test that builds twice destroys and recreates it between builds; otherwise
 * item 1 would still be the first submenu.
 */
#include "Fixture.h"

#include "vantro/StringsDLL.h"

namespace vantro::test {
namespace {

using plat::menu::CreatePopupMenu;
using plat::menu::DestroyMenu;
using plat::reg::Hive;
using plat::reg::Key;

class MenuTest : public ExtensionTest {
protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    file_ = (root_ / "a.txt").string();
    WriteFile(file_, "a");
    shellMenu_ = CreatePopupMenu();
  }
  void TearDown() override {
    DestroyMenu(shellMenu_);
    ExtensionTest::TearDown();
  }
  // Opening each group's key with the third argument true is what makes a group without folders,
  // such as "Empty", exist, since AddFolderToGroup is never called for it; root folders go under
  // kUngrouped.
  void Folders(const folderlist::FolderList& list) {
    for (const auto& g : list.groups) {
      Key::Open(Hive::CurrentUser, std::string(folderlist::kFoldersKey) + "\\" + g.name, true);
      for (const auto& f : g.folders) ASSERT_TRUE(folderlist::AddFolderToGroup(g.name, f));
    }
    for (const auto& f : list.rootFolders) ASSERT_TRUE(folderlist::AddFolderToGroup(folderlist::kUngrouped, f));
  }
  // Writable settings key; tests delete the whole tree and reopen it to start each case from
  // defaults.
  Key Settings() { return Key::Open(Hive::CurrentUser, folderlist::kSettingsKey, true); }
  // Builds over one file and describes the submenu (item 1 of the shell's menu).
  std::vector<std::string> Build(Handler& h, UINT first = 100, UINT last = 30000, HRESULT* result = nullptr) {
    EXPECT_EQ(Make(h, {file_}), S_OK);
    // Inserts at position 0, so the handler's separator is item 0 and its submenu item 1.
    HRESULT hr = h.menu->QueryContextMenu(shellMenu_, 0, first, last, CMF_NORMAL);
    if (result) *result = hr;
    std::vector<std::string> lines;
    auto item = plat::menu::GetMenuItem(shellMenu_, 1);
    // An empty vector means the handler added nothing to the shell menu.
    if (!item) return lines;
    lines.push_back(item->text);
    // Passing first makes each "#n" an offset from the first identifier, so the numbers match the
    // indices of the command table.
    Describe(item->submenu, first, lines, "  ");
    return lines;
  }
  std::string file_;
  plat::menu::HMENU shellMenu_ = 0;
};

TEST_F(MenuTest, EmptyTreeHoldsTheFixedItems) {
  Handler h;
  HRESULT hr = 0;
  auto lines = Build(h, 100, 30000, &hr);
  // The five fixed commands (Desktop, the two clipboard items, Browse and Configure) take
  // identifiers 0 to 4.
  EXPECT_EQ(hr, 5);
  EXPECT_EQ(lines, (std::vector<std::string>{"&Vantro (move)", "  &Desktop #0", "  Filename(s) to &Clipboard #1",
                                             "  8.3 &Filename(s) to Clipboard #2", "  -", "  &Browse for Folder... #3",
                                             "  -", "  C&onfigure... #4"}));
  EXPECT_EQ(TContextMenuTesting::CommandTable(h.Object())[0],
            NewMenuEntry(mekDesktop, "<ungrouped>", desktop_.string()));
  EXPECT_EQ(TContextMenuTesting::CommandTable(h.Object())[3], NewMenuEntry(mekBrowse, "<ungrouped>", "", true));
  EXPECT_EQ(TContextMenuTesting::CommandTable(h.Object())[4], NewMenuEntry(mekConfigure, "", ""));
  auto stats = folderlist::ReadMenuStatistics();
  EXPECT_EQ(stats.ourCount, 5u);
  // The free count is last minus the identifiers used after first: 30000 - (100 + 5) = 29895.
  EXPECT_EQ(stats.remainsFree, 30000 - 105);
  // Building the menu also records version fields and a non-empty location under the tree key.
  Key tree = Key::Open(Hive::CurrentUser, folderlist::kTreeKey);
  EXPECT_EQ(tree.ReadDword("VersionMajor"), 1u);
  EXPECT_EQ(tree.ReadDword("VersionMinor"), 2u);
  EXPECT_EQ(tree.ReadDword("VersionBuild"), 0u);
  EXPECT_EQ(tree.ReadBool("VersionBeta"), false);
  EXPECT_FALSE(tree.ReadString("Location").value_or("").empty());
}

TEST_F(MenuTest, GroupsRootFoldersAndTheirEntries) {
  Folders({{{"Work", {"/w/one", "/w/a&b"}}, {"Empty", {}}}, {"/r/root"}});
  Handler h;
  HRESULT hr = 0;
  auto lines = Build(h, 100, 30000, &hr);
  // Groups enumerate in case-folded order.
  EXPECT_EQ(lines, (std::vector<std::string>{"&Vantro (move)", "  Empty >", "    &Browse for Folder... #5", "  Work >",
                                             "    /w/one #6", "    /w/a&&b #7", "    -", "    &Browse for Folder... #8",
                                             "  -", "  /r/root #9", "  -", "  &Desktop #0",
                                             "  Filename(s) to &Clipboard #1", "  8.3 &Filename(s) to Clipboard #2",
                                             "  -", "  &Browse for Folder... #3", "  -", "  C&onfigure... #4"}));
  // 10 = 5 fixed + Empty's Browse + Work's two folders and Browse + the root folder, numbered 5 to
  // 9 in menu order after the fixed 0 to 4.
  EXPECT_EQ(hr, 10);
  const auto& t = TContextMenuTesting::CommandTable(h.Object());
  // A group without folders gets only its Browse item, with no separator above it.
  EXPECT_EQ(t[5], NewMenuEntry(mekBrowse, "Empty", ""));
  EXPECT_EQ(t[7], NewMenuEntry(mekFolder, "Work", "/w/a&b"));  // the raw path
  // A root folder's entry has group "", whereas the fixed Desktop and Browse entries carry
  // "<ungrouped>".
  EXPECT_EQ(t[9], NewMenuEntry(mekFolder, "", "/r/root"));
}

TEST_F(MenuTest, Captions) {
  struct Case {
    std::function<void(Key&)> set;
    const char* caption;
  } cases[] = {
      {[](Key&) {}, "&Vantro (move)"},
      {[](Key& k) { k.WriteString("MenuCaption", " \t&Folders \r\n"); }, "&Folders (move)"},
      {[](Key& k) { k.WriteString("MenuCaption", ""); }, "&Vantro (move)"},
      {[](Key& k) { k.WriteDword("MenuCaption", 7); }, "&Vantro (move)"},
      {[](Key& k) { k.WriteBool("MoveByDefault", false); }, "&Vantro (copy)"},
      {[](Key& k) { k.WriteDword("MoveByDefault", 2); }, "&Vantro (move)"},
      {[](Key& k) { k.WriteString("MoveByDefault", "0"); }, "&Vantro (move)"},
  };
  // Each case starts from an empty settings key and a fresh shell menu, so only that case's single
  // write is in effect. Surrounding whitespace is trimmed from the caption, an empty or non-string
  // caption falls back to the default, and only a false bool in MoveByDefault turns "(move)" into
  // "(copy)".
  for (auto& c : cases) {
    plat::reg::DeleteKeyTree(Hive::CurrentUser, folderlist::kSettingsKey);
    Key k = Settings();
    c.set(k);
    DestroyMenu(shellMenu_);
    shellMenu_ = CreatePopupMenu();
    Handler h;
    EXPECT_EQ(Build(h).at(0), c.caption);
  }
}

TEST_F(MenuTest, NothingIsAdded) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    UINT flags;
  } cases[] = {
      {"default only", {"/x"}, CMF_DEFAULTONLY},
      {"verbs only", {"/x"}, CMF_VERBSONLY},
      {"empty selection", {}, CMF_NORMAL},
      {"root first", {"/", "/x"}, CMF_NORMAL},
  };
  for (auto& c : cases) {
    Handler h;
    EXPECT_EQ(Make(h, c.names), S_OK) << c.what;
    // With these flags, an empty selection, or "/" as the first name, the handler returns 0 and
    // inserts nothing.
    EXPECT_EQ(h.menu->QueryContextMenu(shellMenu_, 0, 1, 1000, c.flags), 0) << c.what;
    EXPECT_EQ(plat::menu::GetMenuItemCount(shellMenu_), 0) << c.what;
  }
  Handler h;
  EXPECT_EQ(Make(h, {"/x", "/"}), S_OK);  // a root later in the selection does not matter
  EXPECT_EQ(h.menu->QueryContextMenu(shellMenu_, 0, 1, 1000, CMF_NORMAL), 5);
}

TEST_F(MenuTest, PositionsInTheShellMenu) {
  // Five items with identifiers 1 to 5, so the insertion point has items both before and after it.
  for (int i = 0; i < 5; ++i) plat::menu::AppendMenu(shellMenu_, 0, UINT(i + 1), "item " + std::to_string(i));
  Handler h;
  ASSERT_EQ(Make(h, {file_}), S_OK);
  // Inserting at position 3 puts a separator at 3, the popup at 4 and a separator at 5, pushing
  // "item 3" to 6: 5 + 3 = 8 items.
  EXPECT_EQ(h.menu->QueryContextMenu(shellMenu_, 3, 100, 200, CMF_NORMAL), 5);
  ASSERT_EQ(plat::menu::GetMenuItemCount(shellMenu_), 8);
  EXPECT_EQ(plat::menu::GetMenuItem(shellMenu_, 3)->kind, plat::menu::ItemKind::Separator);
  auto sub = *plat::menu::GetMenuItem(shellMenu_, 4);
  EXPECT_EQ(sub.kind, plat::menu::ItemKind::Popup);
  // The popup's check bitmap is set and is the same handle for both states, a 12-pixel-wide image.
  EXPECT_NE(sub.checked, 0u);
  EXPECT_EQ(sub.checked, sub.unchecked);
  auto bmp = plat::menu::GetBitmap(sub.checked);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->width, 12);
  EXPECT_EQ(plat::menu::GetMenuItem(shellMenu_, 5)->kind, plat::menu::ItemKind::Separator);
  EXPECT_EQ(plat::menu::GetMenuItem(shellMenu_, 6)->text, "item 3");
}

TEST_F(MenuTest, IdentifiersStopAtTheLastOne) {
  Folders({{{"G", {"/g1", "/g2", "/g3"}}}, {"/r1", "/r2"}});
  Handler h;
  HRESULT hr = 0;
  // first and last are inclusive, so 100 to 106 gives 7 identifiers. The fixed five are kept, and
  // the folders get only the two left, so /g3, G's Browse and both root folders are dropped.
  auto lines = Build(h, 100, 106, &hr);  // 7 identifiers: the 5 fixed ones and two folders
  EXPECT_EQ(hr, 7);
  EXPECT_EQ(TContextMenuTesting::CommandTable(h.Object()).size(), 7u);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"&Vantro (move)", "  G >", "    /g1 #5", "    /g2 #6", "  -", "  &Desktop #0",
                                      "  Filename(s) to &Clipboard #1", "  8.3 &Filename(s) to Clipboard #2", "  -",
                                      "  &Browse for Folder... #3", "  -", "  C&onfigure... #4"}));
  // remainsFree is -1 when the range ran out before every item was placed.
  EXPECT_EQ(folderlist::ReadMenuStatistics().remainsFree, -1);

  // Identifiers cut to 16 bits, and a range with none left.
  DestroyMenu(shellMenu_);
  shellMenu_ = CreatePopupMenu();
  Handler none;
  ASSERT_EQ(Make(none, {file_}), S_OK);
  // A range whose first identifier lies above its last leaves no identifiers, so nothing is
  // inserted and 0 is returned.
  EXPECT_EQ(none.menu->QueryContextMenu(shellMenu_, 0, 200, 100, CMF_NORMAL), 0);
  EXPECT_EQ(plat::menu::GetMenuItemCount(shellMenu_), 0);
}

TEST_F(MenuTest, SelectionArrivesWhole) {
  // The path is over 300 characters and must come through unshortened and in selection order.
  const std::string longPath = "/" + std::string(150, 'p') + "/" + std::string(150, 'q');
  Handler h;
  ASSERT_EQ(Make(h, {longPath, file_}), S_OK);
  EXPECT_EQ(TContextMenuTesting::SelectedFiles(h.Object()), (std::vector<std::string>{longPath, file_}));

  Handler text;
  // With the third argument true, Make's Initialize fails with E_FAIL.
  EXPECT_EQ(Make(text, {file_}, true), E_FAIL);
  Handler none;
  void* p = nullptr;
  ASSERT_EQ(Factory().CreateInstance(nullptr, IID_IShellExtInit, &p), S_OK);
  none.init = static_cast<IShellExtInit*>(p);
  // A null data object is refused with E_FAIL rather than an empty selection.
  EXPECT_EQ(none.init->Initialize(nullptr, nullptr, 0), E_FAIL);
}

TEST_F(MenuTest, ControlCharactersAreShownVisibly) {
  // The tab and the DEL each become a three-byte UTF-8 sequence, and the "&" is doubled so it is
  // not read as an access key.
  EXPECT_EQ(MenuText("/a\tb&c"),
            "/a\xE2\x90\x89"
            "b&&c");
  EXPECT_EQ(MenuText("/x\x7F"), "/x\xE2\x90\xA1");
}

TEST_F(MenuTest, ChangedStatisticsAreWrittenAgain) {
  Handler h1;
  Build(h1);
  // A stored count that differs from the menu just built is rewritten on the next build.
  Settings().WriteDword("MenuOurCount", 99);
  DestroyMenu(shellMenu_);
  shellMenu_ = CreatePopupMenu();
  Handler h2;
  Build(h2);
  EXPECT_EQ(folderlist::ReadMenuStatistics().ourCount, 5u);
}

TEST_F(MenuTest, MenuBitmapIsTwoArrowheads) {
  auto b = MenuBitmap();
  // A 12 by 12 ARGB image read row by row: pixel (x, y) sits at y * 12 + x, so (1, 5) is index 61.
  ASSERT_EQ(b.pixels.size(), 144u);
  auto at = [&](int x, int y) { return b.pixels[size_t(y * 12 + x)]; };
  EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(at(1, 5), 0xFF000000u);  // black tip row
  EXPECT_EQ(at(6, 5), 0xFFFF0000u);  // red
  EXPECT_EQ(at(5, 5), 0xFF000000u);  // the black point
  EXPECT_EQ(at(11, 5), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vantro::test
