/*
 * Tests the browse item of the context menu and the folder dialog behind it: the scripted UI hands
 * the next dialog a queued FolderAnswer and records the dialog's state in lastFolderDialog for the
 * checks. BrowseTest creates an empty Work group and a shell popup menu for each test. Browse
 * makes a handler over one file, fills the menu, finds the browse entry for the wanted group in
 * the command table and invokes it by offset. The checks cover where the file lands, which list
 * gains the chosen folder, the saved last folder, the dialog's title and status, and the message
 * shown when the store is read-only.
 */
#include "Fixture.h"

#include "platform/KeyState.h"
#include "testsupport/ReadOnly.h"
#include "vantro/BrowseDialog.h"

namespace vantro::test {
namespace {

using plat::reg::Hive;
using plat::reg::Key;

class BrowseTest : public ExtensionTest {
protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    chosen_ = root_ / "chosen";
    fs::create_directories(chosen_);
    // Each test starts with one empty group named Work, so the menu has a group browse item to
    // find.
    Key::Open(Hive::CurrentUser, std::string(folderlist::kFoldersKey) + "\\Work", true);
    shellMenu_ = plat::menu::CreatePopupMenu();
  }
  void TearDown() override {
    // Destroyed before the base TearDown, so the bitmap count is compared after this menu is gone.
    plat::menu::DestroyMenu(shellMenu_);
    ExtensionTest::TearDown();
  }
  // Writes root_/sel/a.txt again on each call and returns its path; the browse tests select only
  // this file.
  std::string File() {
    const fs::path p = root_ / "sel/a.txt";
    WriteFile(p, "a");
    return p.string();
  }
  // Invokes the browse item of the group ("" = the submenu's own).
  HRESULT Browse(Handler& h, const std::string& group) {
    EXPECT_EQ(Make(h, {File()}), S_OK);
    EXPECT_GT(h.menu->QueryContextMenu(shellMenu_, 0, 1, 1000, CMF_NORMAL), 0);
    const auto& t = TContextMenuTesting::CommandTable(h.Object());
    for (UINT i = 0; i < t.size(); ++i) {
      // The submenu's own entry has Root set; a group's entry is a non-root one whose Group
      // matches. With "Work" the loop skips the root entry and stops at the first mekBrowse entry
      // for Work.
      if (t[i].Kind == mekBrowse && t[i].Root == group.empty() && (group.empty() || t[i].Group == group)) {
        CMINVOKECOMMANDINFO info;
        // The command is chosen by its offset, which is its index in the command table.
        info.verbOffset = i;
        return h.menu->InvokeCommand(&info);
      }
    }
    ADD_FAILURE() << "no browse item for " << group;
    return E_FAIL;
  }
  fs::path chosen_;
  plat::menu::HMENU shellMenu_ = 0;
};

TEST_F(BrowseTest, WhereTheChosenFolderLands) {
  struct Case {
    std::string group;  // "" = the submenu's own browse item
    bool box;
    std::vector<std::string> rootFolders, workFolders;
    std::string title;
  } cases[] = {
      {"",
       true,
       {"CHOSEN"},
       {},
       "Select a folder to move selected file(s) to. Folder will be added to the group \"<ungrouped>\" too."},
      {"Work",
       true,
       {},
       {"CHOSEN"},
       "Select a folder to move selected file(s) to. Folder will be added to the group \"Work\" too."},
      {"Work", false, {}, {}, ""},
      {"", false, {}, {}, ""},
  };
  // Each case resets the list and settings to a lone empty Work group and empties chosen_, so no
  // case sees what an earlier one left.
  for (auto& c : cases) {
    plat::reg::DeleteKeyTree(Hive::CurrentUser, folderlist::kFoldersKey);
    plat::reg::DeleteKeyTree(Hive::CurrentUser, folderlist::kSettingsKey);
    Key::Open(Hive::CurrentUser, std::string(folderlist::kFoldersKey) + "\\Work", true);
    for (auto& e : fs::directory_iterator(chosen_)) fs::remove_all(e.path());
    plat::FolderAnswer a;
    a.path = chosen_.string();
    a.check = c.box;
    // The dialog returns chosen_ with the box as given; with the box unchecked the file still
    // moves, but no list gains the folder.
    ui_.PushBrowse(a);
    Handler h;
    EXPECT_EQ(Browse(h, c.group), S_OK);
    EXPECT_TRUE(fs::exists(chosen_ / "a.txt"));
    auto list = folderlist::ReadFolderList();
    // Each expected entry becomes chosen_'s path, which is known only at run time; the cases fix
    // only how many entries each list holds.
    for (auto* v : {&c.rootFolders, &c.workFolders})
      for (auto& f : *v) f = chosen_.string();
    EXPECT_EQ(list.rootFolders, c.rootFolders) << c.group << c.box;
    // The root list is not a group, so exactly one group, Work, exists after every case.
    ASSERT_EQ(list.groups.size(), 1u);
    EXPECT_EQ(list.groups[0].folders, c.workFolders) << c.group << c.box;
    EXPECT_EQ(folderlist::ReadLastBrowsedFolder(), chosen_.string());
    const auto& st = ui_.lastFolderDialog;
    // Unchecked cases give no title to compare; the remaining dialog fields are checked in every
    // case.
    if (!c.title.empty()) {
      EXPECT_EQ(st.title, c.title);
    }
    // Every dialog offers the add-to-group box and is rooted at the desktop, and its status line
    // ends on the chosen folder.
    EXPECT_EQ(st.extra, plat::FolderDialogExtra::CheckBox);
    EXPECT_EQ(st.extraCaption, "&Add folder to the group");
    EXPECT_EQ(st.root, plat::kDesktopRoot);
    EXPECT_EQ(st.statusText, chosen_.string());
  }
}

// A settings file that cannot be changed: the files are moved, and the box
// says that the folder could not be added to the group, and why.
TEST_F(BrowseTest, AFolderTheStoreCannotTakeIsSaid) {
  plat::reg::CloseStore();
  testsupport::ReadOnlyPath readOnly(store_.Dir());
  ASSERT_EQ(readOnly.Error(), "");
  plat::FolderAnswer a;
  a.path = chosen_.string();
  a.check = true;
  ui_.PushBrowse(a);
  // The queued OK answers the single message box that the failed add raises.
  ui_.PushAnswer(plat::MsgResult::OK);
  Handler h;
  EXPECT_EQ(Browse(h, "Work"), S_OK);
  EXPECT_TRUE(fs::exists(chosen_ / "a.txt"));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  // The message ends with the reason StoreReadOnly reports; the file has moved, but the Work group
  // stays empty.
  EXPECT_EQ(ui_.Messages()[0], "The folder \"" + chosen_.string() +
                                   "\" could not be added to the group: " + *plat::reg::StoreReadOnly() + ".");
  EXPECT_TRUE(folderlist::ReadFolderList().groups.at(0).folders.empty());
}

// The dialog hands back its check box with its answer: checked only when
// OK was pressed with the box checked, never left over from an earlier one.
TEST_F(BrowseTest, TheDialogAnswersWithItsCheckBox) {
  struct Case {
    bool ok, box;
  } cases[] = {{true, true}, {true, false}, {true, true}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    plat::FolderAnswer a;  // no path: Cancel
    if (c.ok) a.path = chosen_.string();
    a.check = c.box;
    ui_.PushBrowse(a);
    // Called directly, without a handler or menu.
    const BrowseResult r = BrowseForFolder("Browse", 0);
    EXPECT_EQ(r.ok, c.ok) << c.ok << c.box;
    EXPECT_EQ(r.addToGroup, c.ok && c.box) << c.ok << c.box;
  }
}

TEST_F(BrowseTest, CopyTitleAndAGroupNamedLikeTheRoot) {
  // A group that happens to be called "<ungrouped>" is an ordinary group.
  Key::Open(Hive::CurrentUser, std::string(folderlist::kFoldersKey) + "\\<ungrouped>", true);
  // With MoveByDefault false the item copies, so the title says copy and the file stays in sel.
  Key::Open(Hive::CurrentUser, folderlist::kSettingsKey, true).WriteBool("MoveByDefault", false);
  plat::FolderAnswer a;
  a.path = chosen_.string();
  ui_.PushBrowse(a);
  Handler h;
  EXPECT_EQ(Browse(h, "<ungrouped>"), S_OK);
  EXPECT_EQ(ui_.lastFolderDialog.title,
            "Select a folder to copy selected file(s) to. Folder will be added to the group \"<ungrouped>\" too.");
  EXPECT_TRUE(fs::exists(root_ / "sel/a.txt"));  // copied
  auto list = folderlist::ReadFolderList();
  EXPECT_TRUE(list.rootFolders.empty());
  // The chosen folder has to be in the group named "<ungrouped>", while rootFolders stays empty.
  bool inGroup = false;
  for (auto& g : list.groups)
    inGroup = inGroup || (g.name == "<ungrouped>" && g.folders == std::vector{chosen_.string()});
  EXPECT_TRUE(inGroup);
}

TEST_F(BrowseTest, CtrlPreselectsTheLastFolder) {
  ASSERT_TRUE(folderlist::WriteLastBrowsedFolder(chosen_.string()));
  for (bool ctrl : {false, true}) {
    plat::FolderAnswer a;  // Cancel
    ui_.PushBrowse(a);
    Handler h;
    // With Ctrl held, the dialog preselects the saved last folder; without it, that folder is not
    // among the selections.
    plat::KeyGuard keys(ctrl ? std::initializer_list<int>{plat::VK_CONTROL} : std::initializer_list<int>{});
    EXPECT_EQ(Browse(h, ""), S_OK);
    const auto& sel = ui_.lastFolderDialog.selections;
    EXPECT_EQ(std::find(sel.begin(), sel.end(), chosen_.string()) != sel.end(), ctrl);
    EXPECT_TRUE(ui_.lastFolderDialog.extraChecked);  // every dialog starts checked
  }
  EXPECT_TRUE(fs::exists(root_ / "sel/a.txt"));  // Cancel did nothing
  EXPECT_TRUE(folderlist::ReadFolderList().rootFolders.empty());
}

TEST_F(BrowseTest, OKNeedsAFolderWithAPath) {
  plat::FolderAnswer a;
  // The dialog visits chosen_ first and then a path that does not exist; OK stays disabled there,
  // so the answer is a cancel.
  a.visit = {chosen_.string()};
  a.path = (root_ / "not-there").string();  // OK stays disabled: cancelled
  ui_.PushBrowse(a);
  Handler h;
  EXPECT_EQ(Browse(h, ""), S_OK);
  const auto& st = ui_.lastFolderDialog;
  EXPECT_FALSE(st.okEnabled);
  EXPECT_EQ(st.statusText, "");
  // The status text before the last one showed chosen_; the last one is empty once the missing
  // path is visited.
  EXPECT_EQ(st.statusTexts.at(st.statusTexts.size() - 2), chosen_.string());
  EXPECT_TRUE(fs::exists(root_ / "sel/a.txt"));
  // A cancel saves no last browsed folder.
  EXPECT_EQ(folderlist::ReadLastBrowsedFolder(), "");
}

}  // namespace
}  // namespace vantro::test
