/*
 * Exercises FolderListTree and the free store functions, each test against its own store: defaults
 * when nothing is stored, how mistyped stored values are read, save and reload, refused group
 * names, a damaged store, merging with folders another process adds, whole-save visibility to a
 * concurrent reader, and the values the extension writes. A nested ScopedStore gives each table
 * row a fresh store. Work in a forked child goes through InOtherProcess, which closes the store
 * first so that parent and child each open their own connection.
 */
#include "folderlist/FolderListTree.h"
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace folderlist;
using plat::reg::Hive;
using plat::reg::Key;
using Names = std::vector<std::string>;

namespace {

class Tree : public ::testing::Test {
protected:
  static Key Settings() { return Key::Open(Hive::CurrentUser, kSettingsKey, true); }
  static Key Folders() { return Key::Open(Hive::CurrentUser, kFoldersKey, true); }

  // Runs fn in a second process, as the shell extension would.
  static void InOtherProcess(const std::function<void()>& fn) {
    // Closing before the fork keeps the child from inheriting the parent's open connection; the
    // parent's later reads reopen the store, as other tests here rely on.
    plat::reg::CloseStore();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      fn();
      plat::reg::CloseStore();
      // _exit skips the child's copies of static destructors and exit handlers, the test
      // framework's among them, so only the parent reports results.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Only the exit status reaches the parent, so a child that crashes or stops early fails the
    // test here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  plat::reg::ScopedStore store;
  FolderListTree tree;
};

TEST_F(Tree, NoTreeAtAll) {
  Options start;
  start.moveByDefault = false;  // the load leaves the Booleans alone
  // With nothing stored, the caption falls back to the default while moveByDefault keeps start's
  // false; the menu reader, which has no start value, reports true.
  auto loaded = tree.LoadSettings(start);
  EXPECT_EQ(loaded.options.menuCaption, "&Vantro");
  EXPECT_FALSE(loaded.options.moveByDefault);
  EXPECT_TRUE(loaded.options.confirmDelete && loaded.options.confirmGroupDelete && loaded.options.validateFolders);
  EXPECT_EQ(loaded.folders, FolderList{});
  EXPECT_FALSE(loaded.bounds);
  MenuOptions menu = ReadMenuOptions();
  EXPECT_EQ(menu.caption, "&Vantro");
  EXPECT_TRUE(menu.moveByDefault);
  MenuStatistics stats = ReadMenuStatistics();
  EXPECT_EQ(stats.ourCount, 0u);
  // With no statistics stored, both counts read as zero and the last browsed folder as empty.
  EXPECT_EQ(stats.remainsFree, 0);
  EXPECT_EQ(ReadLastBrowsedFolder(), "");
  // Reading made nothing.
  EXPECT_FALSE(plat::reg::KeyExists(Hive::CurrentUser, "SOFTWARE\\Drevik"));
}

// Each row writes raw values and checks that the tree loader and the menu reader agree: a caption
// counts only as a non-empty string; MoveByDefault counts only as a full DWORD, where 0 is false
// and any other number, 2 here, true; bounds come back only when all four window values exist as
// integers.
TEST_F(Tree, SettingsReaderRules) {
  struct Row {
    const char* what;
    std::function<void(Key&)> setup;
    std::string caption;
    bool move;
    std::optional<WindowBounds> bounds;
  } rows[] = {
      {"empty caption", [](Key& k) { k.WriteString("MenuCaption", ""); }, "&Vantro", true, std::nullopt},
      {"caption", [](Key& k) { k.WriteString("MenuCaption", "&Go to"); }, "&Go to", true, std::nullopt},
      {"caption as DWORD", [](Key& k) { k.WriteDword("MenuCaption", 5); }, "&Vantro", true, std::nullopt},
      {"move stored as 2", [](Key& k) { k.WriteDword("MoveByDefault", 2); }, "&Vantro", true, std::nullopt},
      {"move stored as 0", [](Key& k) { k.WriteDword("MoveByDefault", 0); }, "&Vantro", false, std::nullopt},
      {"move as REG_SZ", [](Key& k) { k.WriteString("MoveByDefault", "0"); }, "&Vantro", true, std::nullopt},
      {"move as 2 bytes", [](Key& k) { k.WriteRaw("MoveByDefault", plat::reg::REG_DWORD, "\0\0", 2); }, "&Vantro", true,
       std::nullopt},
      {"three of four window values",
       [](Key& k) {
         k.WriteInt("FormLeft", 10);
         k.WriteInt("FormTop", 20);
         k.WriteInt("FormWidth", 300);
       },
       "&Vantro", true, std::nullopt},
      {"four window values, negative place",
       [](Key& k) {
         k.WriteInt("FormLeft", -1200);
         k.WriteInt("FormTop", -5);
         k.WriteInt("FormWidth", 359);
         k.WriteInt("FormHeight", 396);
       },
       "&Vantro", true, WindowBounds{-1200, -5, 359, 396}},
      {"one window value mistyped",
       [](Key& k) {
         k.WriteString("FormLeft", "1");
         k.WriteInt("FormTop", 5);
         k.WriteInt("FormWidth", 359);
         k.WriteInt("FormHeight", 396);
       },
       "&Vantro", true, std::nullopt},
  };
  for (auto& r : rows) {
    plat::reg::ScopedStore fresh;
    Key k = Settings();
    r.setup(k);
    FolderListTree t;
    auto loaded = t.LoadSettings();
    EXPECT_EQ(loaded.options.menuCaption, r.caption) << r.what;
    EXPECT_EQ(loaded.options.moveByDefault, r.move) << r.what;
    EXPECT_EQ(loaded.bounds, r.bounds) << r.what;
    MenuOptions menu = ReadMenuOptions();
    EXPECT_EQ(menu.caption, r.caption) << r.what;
    EXPECT_EQ(menu.moveByDefault, r.move) << r.what;
  }
}

TEST_F(Tree, SaveWritesOptionsAndFoldersAndReloads) {
  Options options;
  options.menuCaption = "&Folders";
  options.moveByDefault = false;
  options.confirmGroupDelete = false;
  FolderList saved{{{"Work", {"/home/u/work", "/home/u/work", "/srv/w"}}, {"Archive", {"/home/u/old"}}, {"Empty", {}}},
                   {"/tmp", "/home/u"}};
  ASSERT_EQ(tree.SaveSettings(options, saved), FolderListTree::SaveResult::Saved);

  Key s = Settings();
  // Flags are stored as DWORD 1 or 0, including the options left at their defaults.
  EXPECT_EQ(s.ReadDword("MoveByDefault"), 0u);
  EXPECT_EQ(s.ReadDword("ConfirmDelete"), 1u);
  EXPECT_EQ(s.ReadDword("ConfirmGroupDelete"), 0u);
  EXPECT_EQ(s.ReadDword("ValidateFolders"), 1u);
  EXPECT_EQ(s.ReadString("MenuCaption"), "&Folders");
  // A folder is stored as a data-free string value named by its path under its group's key, so the
  // duplicate /home/u/work can exist only once.
  auto raw = Folders().OpenSubKey("Work").ReadRaw("/srv/w");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, plat::reg::REG_SZ);
  EXPECT_TRUE(raw->data.empty());

  FolderListTree again;
  auto loaded = again.LoadSettings();
  EXPECT_EQ(loaded.options.menuCaption, "&Folders");
  EXPECT_FALSE(loaded.options.moveByDefault);
  EXPECT_FALSE(loaded.options.confirmGroupDelete);
  // Groups come back in name order, the same path once, the empty group
  // as an empty group, root folders last in their order.
  FolderList expected{{{"Archive", {"/home/u/old"}}, {"Empty", {}}, {"Work", {"/home/u/work", "/srv/w"}}},
                      {"/tmp", "/home/u"}};
  EXPECT_EQ(loaded.folders, expected);

  // A later save replaces the list: a deleted group and folder are gone.
  FolderList smaller{{{"Work", {"/srv/w"}}}, {}};
  ASSERT_EQ(again.SaveSettings(loaded.options, smaller), FolderListTree::SaveResult::Saved);
  EXPECT_EQ(ReadFolderList(), smaller);
}

// tree saves without loading first; groups given as Work, Archive come back as Archive, Work, in
// name order.
TEST_F(Tree, GroupOrderAfterSave) {
  ASSERT_EQ(tree.SaveSettings({}, {{{"Work", {}}, {"Archive", {}}}, {}}), FolderListTree::SaveResult::Saved);
  FolderList back = tree.LoadSettings().folders;
  ASSERT_EQ(back.groups.size(), 2u);
  EXPECT_EQ(back.groups[0].name, "Archive");
  EXPECT_EQ(back.groups[1].name, "Work");
}

TEST_F(Tree, GroupNameWithBackslashIsRefused) {
  ASSERT_EQ(tree.SaveSettings({}, {{{"Keep", {"/k"}}}, {}}), FolderListTree::SaveResult::Saved);
  Options changed;
  changed.menuCaption = "changed";
  // A backslash would make the name a key path of two parts, and an empty name names no key;
  // either one refuses the whole save, including the options and the valid group Good.
  for (const char* bad : {"a\\b", ""}) {
    EXPECT_FALSE(IsValidGroupName(bad));
    EXPECT_EQ(tree.SaveSettings(changed, {{{"Good", {"/g"}}, {bad, {"/x"}}}, {}}),
              FolderListTree::SaveResult::InvalidGroupName);
  }
  // Nothing of the refused saves was written.
  EXPECT_EQ(ReadFolderList(), (FolderList{{{"Keep", {"/k"}}}, {}}));
  EXPECT_NE(Settings().ReadString("MenuCaption"), "changed");
  EXPECT_TRUE(IsValidGroupName("New Group (2)"));
}

// A damaged store with an empty-named key under the folders: the list loads
// without it, and the next save succeeds.
TEST_F(Tree, EmptyNamedGroupInADamagedStoreIsSkipped) {
  ASSERT_EQ(tree.SaveSettings({}, {{{"Work", {"/w"}}}, {"/r"}}), FolderListTree::SaveResult::Saved);
  plat::reg::CloseStore();
  // The store is an SQLite file; with the connection closed, a row with an empty name and fold
  // goes straight under the folders key, a key the save would refuse to create.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.File().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO keys(parent, name, fold) SELECT id, '', '' FROM keys WHERE fold = 'folders'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  FolderListTree fresh;
  FolderList loaded = fresh.LoadSettings().folders;
  ASSERT_EQ(loaded.groups.size(), 1u);
  EXPECT_EQ(loaded.groups[0].name, "Work");
  EXPECT_EQ(loaded.rootFolders, Names{"/r"});
  loaded.groups[0].folders.push_back("/w2");
  ASSERT_EQ(fresh.SaveSettings({}, loaded), FolderListTree::SaveResult::Saved);
  EXPECT_EQ(Key::Open(Hive::CurrentUser, kFoldersKey).SubKeyNames(), Names{"Work"});
}

TEST_F(Tree, FoldersAddedByTheExtensionSurviveTheSave) {
  ASSERT_EQ(tree.SaveSettings({}, {{{"Work", {"/w1", "/w2"}}}, {"/r1", "/r2"}}), FolderListTree::SaveResult::Saved);
  // This load sets the baseline that lets the later save tell the user's deletions from the
  // extension's additions.
  FolderList loaded = tree.LoadSettings().folders;

  // While the configuration program runs, the extension adds folders.
  InOtherProcess([] {
    // Matches Work regardless of case, so /w3 lands in the existing group instead of making a
    // second one.
    AddFolderToGroup("work", "/w3");      // group found without regard to case
    AddFolderToGroup("Music", "/m1");     // a new group
    AddFolderToGroup(kUngrouped, "/r3");  // a root folder
    // /r1 was already there at load, so this adds nothing and the user's later deletion of it
    // stands.
    AddFolderToGroup(kUngrouped, "/r1");  // already there
  });

  // The user deletes /w1 and /r1 and adds /w0.
  FolderList edited{{{"Work", {"/w2", "/w0"}}}, {"/r2"}};
  ASSERT_EQ(tree.SaveSettings({}, edited), FolderListTree::SaveResult::Saved);
  // Additions made since the load go after the user's own order: Work is /w2, /w0, then /w3, the
  // root is /r2 then /r3, and Music is new.
  FolderList expected{{{"Music", {"/m1"}}, {"Work", {"/w2", "/w0", "/w3"}}}, {"/r2", "/r3"}};
  EXPECT_EQ(ReadFolderList(), expected);

  // The window shows them from now on; saving that again changes nothing
  // and the user's deletions stay deleted.
  EXPECT_EQ(tree.Baseline(), expected);
  // The baseline now holds the merged list, so saving it adds nothing twice and brings back
  // neither /w1 nor /r1.
  ASSERT_EQ(tree.SaveSettings({}, tree.Baseline()), FolderListTree::SaveResult::Saved);
  EXPECT_EQ(ReadFolderList(), expected);

  // A user who deletes the whole group loses only what was there at load:
  // the group comes back with the extension's folder, and the save says so.
  FolderListTree fresh;
  fresh.LoadSettings();
  InOtherProcess([] { AddFolderToGroup("Work", "/w4"); });
  // fresh loaded Work as /w2, /w0, /w3; deleting the group drops those three, but /w4, added after
  // the load, brings Work back with only that folder.
  ASSERT_EQ(fresh.SaveSettings({}, {{{"Music", {"/m1"}}}, {"/r2", "/r3"}}), FolderListTree::SaveResult::Saved);
  EXPECT_EQ(ReadFolderList(), (FolderList{{{"Music", {"/m1"}}, {"Work", {"/w4"}}}, {"/r2", "/r3"}}));
  EXPECT_EQ(fresh.Conflicts(), Names{"Work"});
}

// A reader in another process sees the old list or the new one, never a
// part of either.
TEST_F(Tree, ReadersNeverSeeHalfASave) {
  const FolderList a{{{"A1", {"/a1", "/a2"}}, {"A2", {"/a3"}}}, {"/ra"}};
  const FolderList b{{{"B1", {"/b1"}}, {"B2", {"/b2", "/b3", "/b4"}}, {"B3", {}}}, {"/rb1", "/rb2"}};
  ASSERT_EQ(tree.SaveSettings({}, a), FolderListTree::SaveResult::Saved);
  // The child below makes its own connection, so the parent's is closed before the fork.
  plat::reg::CloseStore();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FolderListTree writer;
    int bad = 0;
    for (int i = 0; i < 300; ++i) {
      // Loading before each save makes the stored list the baseline, so each save leaves exactly a
      // or b rather than a merge of both; i = 0 writes b.
      writer.LoadSettings();
      if (writer.SaveSettings({}, i % 2 ? a : b) != FolderListTree::SaveResult::Saved) ++bad;
    }
    plat::reg::CloseStore();
    _exit(bad ? 1 : 0);
  }
  int torn = 0, reads = 0, status = 0;
  // Reads as often as it can until the child exits; any list other than exactly a or b counts as
  // torn.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    FolderList seen = ReadFolderList();
    ++reads;
    if (!(seen == a || seen == b)) ++torn;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(torn, 0) << "of " << reads;
}

TEST_F(Tree, WindowPositionAndExtensionValues) {
  ASSERT_TRUE(tree.StoreWindowPosition({-10, 20, 359, 396}));
  EXPECT_EQ(tree.LoadSettings().bounds, (WindowBounds{-10, 20, 359, 396}));

  ASSERT_TRUE(WriteMenuStatistics({7, -3}));
  MenuStatistics stats = ReadMenuStatistics();
  EXPECT_EQ(stats.ourCount, 7u);
  EXPECT_EQ(stats.remainsFree, -3);
  // -3 is stored as its 32-bit two's complement DWORD and read back signed by ReadMenuStatistics.
  EXPECT_EQ(Settings().ReadDword("MenuRemainsFree"), 0xFFFFFFFDu);

  ASSERT_TRUE(WriteLastBrowsedFolder("/home/u/Pictures"));
  EXPECT_EQ(ReadLastBrowsedFolder(), "/home/u/Pictures");

  ASSERT_TRUE(WriteVersionValues("/opt/vantro/libvantro.so"));
  Key top = Key::Open(Hive::CurrentUser, kTreeKey);
  EXPECT_EQ(top.ValueNames(), Names({"VersionMajor", "VersionMinor", "VersionBuild", "VersionBeta", "Location"}));
  EXPECT_EQ(top.ReadDword("VersionMinor"), 2u);
  EXPECT_EQ(top.ReadDword("VersionBeta"), 0u);
  EXPECT_EQ(top.ReadString("Location"), "/opt/vantro/libvantro.so");

  // Only the exact "<ungrouped>" is the root.
  ASSERT_TRUE(AddFolderToGroup("<Ungrouped>", "/x"));
  ASSERT_TRUE(AddFolderToGroup("<ungrouped>", "/y"));
  EXPECT_EQ(ReadFolderList(), (FolderList{{{"<Ungrouped>", {"/x"}}}, {"/y"}}));
  // A name that cannot be one key is refused, not split into two keys.
  EXPECT_FALSE(AddFolderToGroup("a\\b", "/z"));
  EXPECT_FALSE(plat::reg::KeyExists(Hive::CurrentUser, std::string(kFoldersKey) + "\\a"));
}

}  // namespace
