// The main window's rules: the tree, names, delete, move, drag, load and
// save, the popup, and the export command.
#include "vantroc/MainRules.h"
#include "folderlist/FolderListTree.h"
#include "platform/Registry.h"
#include "rules_fixture.h"
#include "testsupport/Env.h"
#include "testsupport/Files.h"
#include "testsupport/ReadOnly.h"
#include "testsupport/TempDir.h"

#include <cerrno>
#include <fstream>
#include "platform/FileIoTesting.h"
#include <sys/wait.h>

using namespace vantroc;
using folderlist::FolderList;
using plat::MsgResult;
using Names = std::vector<std::string>;

namespace {

class Main : public VantrocWorld {
protected:
  folderlist::FolderListTree store;
  MainRules rules{store};

  // "name" for a folder, "name/" for a group followed by "[child,...]".
  std::string Shape() const {
    std::string s;
    for (int i = 0; i < rules.tree.TopCount(); ++i) {
      const TreeNode* n = rules.tree.Top(i);
      if (i) s += ' ';
      s += n->text;
      if (n->IsGroup()) {
        s += "/[";
        for (size_t c = 0; c < n->children.size(); ++c) s += (c ? "," : "") + n->children[c]->text;
        s += "]";
      }
    }
    return s;
  }
  TreeNode* Find(const std::string& text) {
    for (int i = 0; i < rules.tree.TopCount(); ++i) {
      TreeNode* n = rules.tree.Top(i);
      if (n->text == text) return n;
      for (auto& c : n->children)
        if (c->text == text) return c.get();
    }
    ADD_FAILURE() << "no node " << text;
    return nullptr;
  }
  void Build(const FolderList& list) { rules.tree.FromFolderList(list); }
};

TEST_F(Main, NewGroupsGoAfterTheLastGroupWithUniqueNames) {
  struct Case {
    FolderList start;
    std::string after;
  } cases[] = {
      {{}, "New Group/[] New Group (2)/[] New Group (3)/[]"},
      {{{}, {"r1", "r2"}}, "New Group/[] New Group (2)/[] New Group (3)/[] r1 r2"},
      {{{{"Work", {"w1"}}}, {"r1"}}, "Work/[w1] New Group/[] New Group (2)/[] New Group (3)/[] r1"},
  };
  for (const auto& c : cases) {
    Build(c.start);
    for (int i = 0; i < 3; ++i) rules.mnuPTreeNewGroupClick();
    EXPECT_EQ(Shape(), c.after);
    EXPECT_TRUE(rules.Modified());
    EXPECT_EQ(rules.selected->text, "New Group (3)");
  }
  // A freed name is taken again; the numbers skip names in use whatever
  // their case.
  Build({{{"new group (2)", {}}, {"NEW GROUP", {}}}, {}});
  rules.mnuPTreeNewGroupClick();
  EXPECT_EQ(rules.selected->text, "New Group (3)");
}

TEST_F(Main, RenamingTrimsAndRefusesBadOrDuplicateNames) {
  struct Case {
    const char* typed;
    const char* result;
    bool warned;
  } cases[] = {
      {"  work  ", "work", false}, {"\tTabbed\r\n", "Tabbed", false},
      {"HOME", "Mine", true},  // "Home" exists: the group keeps its name
      {"", "Mine", true},          {"   ", "Mine", true},
      {"a\\b", "Mine", true},      {"a[b]", "Mine", true},
      {"a\tb", "Mine", true},      {"<ungrouped>", "<ungrouped>", false},
      {"Mine", "Mine", false},  // its own name again
  };
  ui.answerDefaults = true;
  for (const auto& c : cases) {
    rules.LoadSettings();  // Apply off
    Build({{{"Home", {}}, {"Mine", {}}}, {}});
    ui.ClearTranscript();
    TreeNode* mine = Find("Mine");
    ASSERT_TRUE(rules.TreeEditing(mine));
    EXPECT_EQ(rules.TreeEdited(mine, c.typed), c.result) << c.typed;
    EXPECT_EQ(mine->text, c.result);
    EXPECT_EQ(rules.Modified(), !c.warned) << c.typed;  // a refused name changes nothing
    if (c.warned) {
      ASSERT_EQ(ui.Messages().size(), 1u) << c.typed;
      const std::string name = TrimControls(c.typed);
      EXPECT_EQ(ui.Messages()[0], name.empty()
                                      ? "A group needs a name: the name typed is blank."
                                      : "The group named \"" + name + "\" already exists or has invalid name.");
      EXPECT_EQ(ui.Transcript()[1].title, "Warning");
      EXPECT_EQ(ui.BeepCount(), 1);
    } else {
      EXPECT_TRUE(ui.Transcript().empty()) << c.typed;
    }
  }
  // 255 characters pass, 256 do not.
  Build({{{"Work", {}}}, {}});
  EXPECT_EQ(rules.TreeEdited(Find("Work"), std::string(255, 'x')), std::string(255, 'x'));
  ui.PushAnswer(MsgResult::OK);
  EXPECT_EQ(rules.TreeEdited(rules.tree.Top(0), std::string(256, 'x')), std::string(255, 'x'));
}

TEST_F(Main, OnlyGroupsAreEditedAndThePopupFollowsTheSelection) {
  Build({{{"G", {"/g1"}}}, {"/r"}});
  EXPECT_EQ(rules.mnuTreePopupPopup(), (PopupState{false, false, false}));
  rules.selected = Find("G");
  EXPECT_EQ(rules.mnuTreePopupPopup(), (PopupState{true, false, true}));
  EXPECT_TRUE(rules.TreeEditing(rules.selected));
  for (const char* folder : {"/g1", "/r"}) {
    rules.selected = Find(folder);
    EXPECT_EQ(rules.mnuTreePopupPopup(), (PopupState{true, true, false}));
    EXPECT_FALSE(rules.TreeEditing(rules.selected));
  }
  EXPECT_EQ(ui.BeepCount(), 2);
}

TEST_F(Main, DeleteAsksAsTheOptionsSay) {
  struct Case {
    const char* node;
    bool confirmFolder, confirmGroup;
    std::optional<MsgResult> answer;
    const char* question;
    bool deleted;
  } cases[] = {
      {"G", true, true, MsgResult::Yes,
       "Are you sure you want to delete the group \"G\" with all it's folders from the list?", true},
      {"G", true, true, MsgResult::No,
       "Are you sure you want to delete the group \"G\" with all it's folders from the list?", false},
      {"Empty", true, true, MsgResult::Yes, "Are you sure you want to delete the group \"Empty\" from the list?", true},
      {"G", true, false, std::nullopt, nullptr, true},
      {"/g1", true, true, MsgResult::Yes, "Are you sure you want to delete the folder \"/g1\" from the list?", true},
      {"/r", true, false, MsgResult::No, "Are you sure you want to delete the folder \"/r\" from the list?", false},
      {"/r", false, true, std::nullopt, nullptr, true},
  };
  for (const auto& c : cases) {
    Build({{{"G", {"/g1"}}, {"Empty", {}}}, {"/r"}});
    rules.SetModified();
    rules.options.confirmDelete = c.confirmFolder;
    rules.options.confirmGroupDelete = c.confirmGroup;
    ui.ClearTranscript();
    if (c.answer) ui.PushAnswer(*c.answer);
    rules.selected = Find(c.node);
    rules.DeleteSelected();
    if (c.question) {
      ASSERT_EQ(ui.Transcript().size(), 2u);
      EXPECT_EQ(ui.Transcript()[0].kind, "beep");
      EXPECT_EQ(ui.Transcript()[1].text, c.question);
      EXPECT_EQ(ui.Transcript()[1].buttons, plat::MsgButtons::YesNo);
      EXPECT_EQ(ui.Transcript()[1].icon, plat::MsgIcon::Exclamation);
    } else {
      EXPECT_TRUE(ui.Transcript().empty());
    }
    EXPECT_EQ(Shape().find(c.node) == std::string::npos, c.deleted) << c.node << " " << Shape();
    EXPECT_EQ(rules.selected == nullptr, c.deleted);
  }
  // Del while a name is being edited does nothing.
  Build({{{"G", {}}}, {}});
  rules.selected = Find("G");
  rules.editing = true;
  rules.DeleteSelected();
  EXPECT_EQ(Shape(), "G/[]");
  EXPECT_TRUE(ui.QueueEmpty());
}

TEST_F(Main, MoveToRoot) {
  Build({{{"G", {"/g1", "/g2"}}}, {"/r"}});
  rules.selected = Find("G");
  rules.mnuPTreeMoveToRootClick();
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_FALSE(rules.Modified());
  rules.selected = Find("/g1");
  rules.mnuPTreeMoveToRootClick();
  EXPECT_EQ(Shape(), "G/[/g2] /r /g1");
  EXPECT_TRUE(rules.Modified());
  rules.selected = Find("/r");
  rules.mnuPTreeMoveToRootClick();
  EXPECT_EQ(Shape(), "G/[/g2] /g1 /r");
}

struct DragCase {
  const char* source;
  const char* target;
  const char* shape;  // "" = unchanged with a beep
};

TEST_F(Main, DragRules) {
  const FolderList start{{{"A", {"/a1"}}, {"B", {}}, {"C", {"/c1", "/c2"}}}, {"/r1", "/r2"}};
  const std::string before = "A/[/a1] B/[] C/[/c1,/c2] /r1 /r2";
  const DragCase cases[] = {
      {"A", "/r1", "B/[] A/[/a1] C/[/c1,/c2] /r1 /r2"},  // before the last group
      {"C", "/r2", ""},                                  // onto itself: beep
      {"A", "/c2", "B/[] A/[/a1] C/[/c1,/c2] /r1 /r2"},  // a group's folder stands for its group
      {"C", "A", "C/[/c1,/c2] A/[/a1] B/[] /r1 /r2"},
      {"A", "/a1", ""},
      {"/r1", "B", "A/[/a1] B/[/r1] C/[/c1,/c2] /r2"},  // first child of the group
      {"/c2", "C", "A/[/a1] B/[] C/[/c2,/c1] /r1 /r2"},
      {"/r2", "/c1", "A/[/a1] B/[] C/[/r2,/c1,/c2] /r1"},  // into the group, before the folder
      {"/a1", "/r2", "A/[] B/[] C/[/c1,/c2] /r1 /a1 /r2"},
      {"/r1", "/r1", ""},
  };
  for (const auto& c : cases) {
    Build(start);
    rules.selected = nullptr;
    ui.ClearTranscript();
    TreeNode* source = Find(c.source);
    TreeNode* dest = Find(c.target);
    // The tree's proposal: first child of a target with children, else
    // just before it.
    TNodeAttachMode mode = dest->children.empty() ? TNodeAttachMode::naInsert : TNodeAttachMode::naAddChildFirst;
    bool allow = true;
    rules.TreeDragDropQuery(source, dest, mode, allow);
    if (allow) rules.tree.Move(source, dest, mode);
    const bool refused = *c.shape == 0;
    EXPECT_EQ(Shape(), refused ? before : c.shape) << c.source << " onto " << c.target;
    EXPECT_EQ(ui.BeepCount(), refused ? 1 : 0) << c.source << " onto " << c.target;
    EXPECT_EQ(rules.Modified(), !refused);
    rules.butApplyClick();  // clears the flag for the next case
  }
}

TEST_F(Main, AddFolderAsksForAFolderOfTheGroup) {
  const std::string a = Folder("a"), b = Folder("b");
  Build({{{"G", {"/g1"}}}, {"/r"}});
  struct Case {
    const char* selected;
    std::string chosen;
    const char* title;
    const char* shape;
  } cases[] = {
      {"/g1", a, "Select a directory you want to add to the group \"G\":", "G/[/g1,A] /r"},
      {"G", b, "Select a directory you want to add to the group \"G\":", "G/[/g1,A,B] /r"},
      {"/r", a, "Select a directory you want to add to the group \"ungrouped\":", "G/[/g1,A,B] /r A"},
      {nullptr, "", "Select a directory you want to add to the group \"ungrouped\":", "G/[/g1,A,B] /r A"},
  };
  for (const auto& c : cases) {
    rules.selected = c.selected ? Find(c.selected) : nullptr;
    ui.PushBrowse({c.chosen, {}, std::nullopt, 0});
    rules.mnuPTreeAddClick();
    EXPECT_EQ(ui.lastFolderDialog.title, c.title);
    EXPECT_EQ(ui.lastFolderDialog.root, plat::kDesktopRoot);  // the desktop: home, "/" and the disks
    std::string shape = Shape();
    for (auto [path, letter] : {std::pair{a, "A"}, std::pair{b, "B"}})
      for (size_t at; (at = shape.find(path)) != std::string::npos;) shape.replace(at, path.size(), letter);
    EXPECT_EQ(shape, c.shape);
    if (!c.chosen.empty()) {
      EXPECT_EQ(rules.selected->text, c.chosen);
      EXPECT_FALSE(rules.selected->missing);
    }
  }
}

TEST_F(Main, ValidationMarksMissingFolders) {
  const std::string here = Folder("here");
  // A folder that is there though its path is too long to be looked at in
  // one call is not marked as missing.
  testsupport::DeepFolder deep(dir, 5000);
  ASSERT_TRUE(deep.Made());
  for (bool validate : {true, false}) {
    {
      plat::reg::Key f = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kFoldersKey, true);
      f.OpenSubKey("G", true).WriteString(dir + "/gone", "");
      f.WriteString(here, "");
      f.WriteString(deep.path(), "");
      plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey, true)
          .WriteBool("ValidateFolders", validate);
    }
    rules.LoadSettings();
    EXPECT_EQ(Find(dir + "/gone")->missing, validate);
    EXPECT_EQ(Find(dir + "/gone")->ImageIndex(), validate ? 3 : 0);
    EXPECT_FALSE(Find(here)->missing);
    EXPECT_FALSE(Find(deep.path())->missing);
    EXPECT_EQ(Find("G")->ImageIndex(), 2);
    EXPECT_EQ(Find("G")->SelectedIndex(), 1);
    EXPECT_FALSE(rules.Modified());
  }
}

// A store that stopped being usable after the list was shown: the failed
// save says which file and why, and the list stays unsaved.
TEST_F(Main, AFailedSaveNamesTheStoreAndTheCause) {
  rules.LoadSettings();
  rules.mnuPTreeNewGroupClick();
  rules.TreeEdited(rules.selected, "Work");
  plat::reg::CloseStore();
  testsupport::WriteFile(VantrocWorld::store.File(), "someone else's notes");
  std::filesystem::remove(VantrocWorld::store.File() + "-wal");
  std::filesystem::remove(VantrocWorld::store.File() + "-shm");
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_FALSE(rules.SaveSettings());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], "The settings could not be saved.\n\nThe settings file " + VantrocWorld::store.File() +
                                  " is not a settings store (file is not a database).");
  EXPECT_EQ(testsupport::ReadFile(VantrocWorld::store.File()), "someone else's notes");
}

// A store that can be read but not changed (a read-only disk, a file
// without write rights): the list is shown, the window says once that
// changes cannot be saved, and Apply names the file and the cause.
TEST_F(Main, AReadOnlyStoreIsShownAndApplySaysWhy) {
  folderlist::AddFolderToGroup("Work", "/w1");
  plat::reg::CloseStore();
  testsupport::ReadOnlyPath readOnly(VantrocWorld::store.Dir());
  ASSERT_EQ(readOnly.Error(), "");
  const std::string cause =
      ::geteuid() == 0 ? "the disk it is on is read-only" : "this account has no right to change it";
  const std::string why = "ettings file " + VantrocWorld::store.File() + " cannot be changed: " + cause + ".";
  rules.LoadSettings();
  EXPECT_EQ(Shape(), "Work/[/w1]");
  ui.PushAnswer(MsgResult::OK);
  rules.TellIfReadOnly();
  rules.TellIfReadOnly();  // once
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], "The folder list is shown, but changes to it cannot be saved: the s" + why +
                                  "\n\nTo keep changes, make the file writable and start Configure Vantro again.");
  rules.mnuPTreeNewGroupClick();
  ui.PushAnswer(MsgResult::OK);
  EXPECT_FALSE(rules.SaveSettings());
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1], "The settings could not be saved.\n\nThe s" + why);
  EXPECT_TRUE(rules.Modified());
}

// No store yet, and its folder cannot be written: the empty list is shown,
// the window says once that the folder cannot be written and why, and
// Apply says the same; nothing is made.
TEST_F(Main, AStoreThatCannotBeMadeShowsTheEmptyListAndSaysWhy) {
  testsupport::TempDir dir("notmade");
  const std::string folder = dir.path() + "/config";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/registry.db";
  testsupport::ScopedEnv moved(plat::reg::kStoreEnv, file.c_str());
  plat::reg::CloseStore();
  testsupport::ReadOnlyPath readOnly(folder);
  ASSERT_EQ(readOnly.Error(), "");
  const std::string cause =
      ::geteuid() == 0 ? "the disk it is on is read-only" : "this account has no right to write in it";
  const std::string why =
      "ettings file " + file + " cannot be made: the folder " + folder + " cannot be written (" + cause + ").";
  rules.LoadSettings();
  EXPECT_EQ(Shape(), "");
  ui.PushAnswer(MsgResult::OK);
  rules.TellIfReadOnly();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], "The folder list is empty, and changes to it cannot be saved: the s" + why +
                                  "\n\nTo keep changes, make the folder writable and start Configure Vantro again.");
  rules.mnuPTreeNewGroupClick();
  ui.PushAnswer(MsgResult::OK);
  EXPECT_FALSE(rules.SaveSettings());
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1], "The settings could not be saved.\n\nThe s" + why);
  plat::reg::CloseStore();
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A second window on the same store, as a second start gives it.
class TwoWindows : public Main {
protected:
  void SetUp() override {
    Main::SetUp();
    for (const char* p : {"/p1", "/p2"}) folderlist::AddFolderToGroup("Pictures", p);
    for (const char* p : {"/r1", "/r2"}) folderlist::AddFolderToGroup(folderlist::kUngrouped, p);
    rules.LoadSettings();
    other.LoadSettings();
  }
  static TreeNode* Top(MainRules& r, const std::string& text) {
    for (int i = 0; i < r.tree.TopCount(); ++i)
      if (r.tree.Top(i)->text == text) return r.tree.Top(i);
    return nullptr;
  }
  // Renames a group in a window; false when the window has no such group.
  static bool Rename(MainRules& r, const std::string& from, const std::string& to) {
    TreeNode* n = Top(r, from);
    if (n) r.TreeEdited(n, to);
    return n != nullptr;
  }
  folderlist::FolderListTree otherStore;
  MainRules other{otherStore};
};

// A rename in one window and a deletion in the other both stay, each window
// shows the stored list after its Apply, and where both renamed the same
// group the later Apply wins and says so.
TEST_F(TwoWindows, EachKeepsTheOthersChanges) {
  ASSERT_TRUE(Rename(rules, "Pictures", "Family Pics"));
  rules.butApplyClick();
  other.options.confirmDelete = false;
  other.selected = Top(other, "/r1");
  ASSERT_NE(other.selected, nullptr);
  other.DeleteSelected();
  other.butApplyClick();
  const FolderList both{{{"Family Pics", {"/p1", "/p2"}}}, {"/r2"}};
  EXPECT_EQ(folderlist::ReadFolderList(), both);
  EXPECT_EQ(other.tree.ToFolderList(), both);  // the window shows the rename
  EXPECT_TRUE(ui.Messages().empty());
  rules.selected = Top(rules, "/r2");
  rules.butApplyClick();  // the first window applies again
  EXPECT_EQ(folderlist::ReadFolderList(), both);
  EXPECT_EQ(rules.tree.ToFolderList(), both);
  EXPECT_EQ(rules.selected, nullptr);  // the node it had is gone with the old tree
  ASSERT_NE(Top(rules, "/r2"), nullptr);
  EXPECT_TRUE(Top(rules, "/r2")->missing);  // the list shown again is checked again

  ASSERT_TRUE(Rename(rules, "Family Pics", "Holidays"));
  ASSERT_TRUE(Rename(other, "Family Pics", "Trips"));
  rules.butApplyClick();
  ui.ClearTranscript();
  ui.PushAnswer(MsgResult::OK);
  other.butApplyClick();
  EXPECT_EQ(folderlist::ReadFolderList(), (FolderList{{{"Trips", {"/p1", "/p2"}}}, {"/r2"}}));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].find("the changes saved now were kept: \"Trips\""), std::string::npos) << ui.Messages()[0];
  EXPECT_EQ(ui.Transcript().back().title, "Information");
}

// One window changes the menu's options, the other another option and
// the list: each Apply keeps the other's work, in either order, and says
// nothing; the window that applied later then holds the other's options.
TEST_F(TwoWindows, OptionsOfOneAndFoldersOfTheOtherBothStay) {
  for (bool optionsFirst : {true, false}) {
    SCOPED_TRACE(optionsFirst ? "the options are applied first" : "the folders are applied first");
    plat::reg::DeleteKeyTree(plat::reg::Hive::CurrentUser, folderlist::kTreeKey);
    for (const char* p : {"/r1", "/r2"}) folderlist::AddFolderToGroup(folderlist::kUngrouped, p);
    folderlist::FolderListTree storeA, storeB;
    MainRules a{storeA}, b{storeB};
    a.LoadSettings();
    b.LoadSettings();
    folderlist::Options mine = a.options;
    mine.moveByDefault = false;
    mine.menuCaption = "&Mine";
    a.OptionsChanged(mine);
    b.options.confirmDelete = false;
    b.selected = Top(b, "/r1");
    ASSERT_NE(b.selected, nullptr);
    b.DeleteSelected();
    (optionsFirst ? a : b).butApplyClick();
    MainRules& later = optionsFirst ? b : a;
    later.butApplyClick();
    EXPECT_TRUE(ui.Messages().empty());
    const plat::reg::Key settings = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey);
    EXPECT_EQ(settings.ReadBool("MoveByDefault"), false);
    EXPECT_EQ(settings.ReadString("MenuCaption"), "&Mine");
    EXPECT_EQ(settings.ReadBool("ConfirmDelete"), false);
    EXPECT_EQ(folderlist::ReadFolderList().rootFolders, Names{"/r2"});
    EXPECT_FALSE(later.options.moveByDefault);
    EXPECT_EQ(later.options.menuCaption, "&Mine");
    EXPECT_FALSE(later.options.confirmDelete);
  }
}

// After an Apply the window's groups are named as stored: a second rename
// carries what the other window added to the group meanwhile.
TEST_F(TwoWindows, ASecondRenameCarriesTheOthersAdditions) {
  ASSERT_TRUE(Rename(rules, "Pictures", "Family Pics"));
  rules.butApplyClick();
  TreeNode* pictures = Top(other, "Pictures");
  ASSERT_NE(pictures, nullptr);
  other.tree.Append(pictures, NodeKind::Folder, "/p3");
  other.SetModified();
  other.butApplyClick();
  ASSERT_TRUE(Rename(rules, "Family Pics", "Holidays"));
  rules.butApplyClick();
  EXPECT_EQ(folderlist::ReadFolderList(), (FolderList{{{"Holidays", {"/p1", "/p2", "/p3"}}}, {"/r1", "/r2"}}));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(Main, SaveMatrixKeepsWhatTheExtensionAddedMeanwhile) {
  rules.LoadSettings();
  rules.mnuPTreeNewGroupClick();
  rules.TreeEdited(rules.selected, "Work");
  // Another process (the shell extension) adds a folder meanwhile.
  plat::reg::CloseStore();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool ok = folderlist::AddFolderToGroup("<ungrouped>", "/from/extension");
    plat::reg::CloseStore();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Apply saves and goes off.
  rules.butApplyClick();
  EXPECT_FALSE(rules.Modified());
  FolderList stored = folderlist::ReadFolderList();
  EXPECT_EQ(stored, (FolderList{{{"Work", {}}}, {"/from/extension"}}));

  // OK without changes writes nothing: a value planted meanwhile stays.
  plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey, true).WriteBool("MoveByDefault", false);
  EXPECT_TRUE(rules.butOKClick());
  EXPECT_EQ(plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey).ReadBool("MoveByDefault"),
            false);

  // OK with changes saves them, and only them: the option planted
  // meanwhile stays, and the window now holds it.
  rules.selected = Find("Work");
  rules.options.confirmGroupDelete = false;
  rules.DeleteSelected();
  EXPECT_TRUE(rules.butOKClick());
  stored = folderlist::ReadFolderList();
  EXPECT_EQ(stored, (FolderList{{}, {"/from/extension"}}));
  const plat::reg::Key settings = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey);
  EXPECT_EQ(settings.ReadBool("MoveByDefault"), false);
  EXPECT_EQ(settings.ReadBool("ConfirmGroupDelete"), false);
  EXPECT_FALSE(rules.options.moveByDefault);

  // Cancel stores only the window rectangle.
  rules.mnuPTreeNewGroupClick();
  rules.StoreWindowPosition({10, 20, 400, 500});
  EXPECT_EQ(folderlist::ReadFolderList(), stored);
  folderlist::FolderListTree again;
  EXPECT_EQ(again.LoadSettings().bounds, (folderlist::WindowBounds{10, 20, 400, 500}));
}

TEST_F(Main, OpenUrlAndHelpReportFailures) {
  ui.openResult = false;
  ui.PushAnswer(MsgResult::OK);
  rules.OpenUrl("https://x.example/");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0],
            "Failed to connect to https://x.example/ with your default web browser.\n\nPlease try to enter the URL "
            "manually.");
  EXPECT_EQ(ui.Transcript().back().title, "Error");
  ui.openResult = true;
  rules.OpenUrl("https://x.example/");
  EXPECT_EQ(ui.Messages().size(), 1u);
}

class Export : public Main {
protected:
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(Export, TheCommandWritesTheStoredTreeAndSaysSo) {
  folderlist::AddFolderToGroup("Work", "/w");
  const std::string file = dir + "/out";  // the extension is added
  ui.PushFiles({file});
  ui.PushAnswer(MsgResult::OK);
  rules.pmnuTreeSaveClick();
  ASSERT_EQ(ui.Transcript().size(), 3u);
  EXPECT_EQ(ui.Transcript()[0].title, "Export settings to file");
  EXPECT_EQ(ui.Transcript()[0].text, "Registry files (*.reg)");
  EXPECT_EQ(ui.Transcript()[1].kind, "beep");
  EXPECT_EQ(ui.Transcript()[2].title, "Information");
  EXPECT_EQ(Read(file + ".reg"),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Drevik\\Vantro\\1.0]\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Drevik\\Vantro\\1.0\\Folders]\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Drevik\\Vantro\\1.0\\Folders\\Work]\r\n\"/w\"=\"\"\r\n\r\n");
}

TEST_F(Export, FailuresAndUnsavedChanges) {
  // Nothing stored yet: the key is missing.
  ui.PushFiles({dir + "/a.reg"});
  ui.PushAnswer(MsgResult::OK);
  rules.pmnuTreeSaveClick();
  EXPECT_EQ(ui.Messages(), Names{"Registry access failed."});
  EXPECT_FALSE(std::filesystem::exists(dir + "/a.reg"));

  // Unsaved changes: Cancel stops, No exports the stored tree, Yes applies first.
  folderlist::AddFolderToGroup("Old", "/o");
  rules.LoadSettings();
  rules.mnuPTreeNewGroupClick();
  ui.ClearTranscript();
  ui.PushAnswer(MsgResult::Cancel);
  rules.pmnuTreeSaveClick();
  EXPECT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].buttons, plat::MsgButtons::YesNoCancel);

  ui.PushAnswer(MsgResult::No);
  ui.PushFiles({dir + "/no.reg"});
  ui.PushAnswer(MsgResult::OK);
  rules.pmnuTreeSaveClick();
  EXPECT_EQ(Read(dir + "/no.reg").find("New Group"), std::string::npos);
  EXPECT_TRUE(rules.Modified());

  ui.PushAnswer(MsgResult::Yes);
  ui.PushFiles({dir + "/yes.reg"});
  ui.PushAnswer(MsgResult::OK);
  rules.pmnuTreeSaveClick();
  EXPECT_NE(Read(dir + "/yes.reg").find("\\Folders\\New Group]"), std::string::npos);
  EXPECT_FALSE(rules.Modified());

  // An unwritable place.
  ui.ClearTranscript();
  ui.PushFiles({dir + "/no/such/folder/x.reg"});
  ui.PushAnswer(MsgResult::OK);
  rules.pmnuTreeSaveClick();
  EXPECT_EQ(ui.Messages(),
            Names{"Error saving file \"" + dir + "/no/such/folder/x.reg\".\n\nNo such file or directory."});
  // A read-only or full disk: the system's reason, and nothing left behind.
  {
    plat::io::fault::ScopedFaults faults;
    for (const auto& [err, why] :
         {std::pair{EROFS, "Read-only file system."}, std::pair{ENOSPC, "No space left on device."}}) {
      ui.ClearTranscript();
      ui.PushFiles({dir + "/ro.reg"});
      ui.PushAnswer(MsgResult::OK);
      plat::io::fault::FailNthCall(1, err, true, plat::io::fault::Op::Write);
      rules.pmnuTreeSaveClick();
      EXPECT_EQ(ui.Messages(), Names{"Error saving file \"" + dir + "/ro.reg\".\n\n" + why});
      EXPECT_FALSE(std::filesystem::exists(dir + "/ro.reg"));
    }
  }
  // Cancel in the file dialog ends the command.
  ui.ClearTranscript();
  ui.PushFiles({});
  rules.pmnuTreeSaveClick();
  EXPECT_EQ(ui.Transcript().size(), 1u);
  EXPECT_TRUE(ui.QueueEmpty());
}

// F1 when nothing can show the help: the box tells a missing file from a
// missing program, and offers no Help button that would fail again.
TEST_F(Main, HelpThatCannotBeShownSaysWhyOnce) {
  testsupport::WriteFile(dir + "/vantro.html", "<html></html>");
  ui.openResult = false;
  const struct {
    std::string file;
    const char* says;
  } cases[] = {{dir + "/vantro.html", "No program to show the help file"},
               {dir + "/missing.html", "could not be opened"}};
  for (const auto& c : cases) {
    ui.ClearTranscript();
    ui.PushAnswer(MsgResult::OK);
    rules.HelpContents(c.file);
    std::vector<std::string> kinds;
    for (const auto& e : ui.Transcript()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"open", "beep", "message"})) << c.file;
    const auto& box = ui.Transcript().back();
    EXPECT_NE(box.text.find(c.says), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(c.file), std::string::npos) << box.text;
    EXPECT_EQ(box.buttons, plat::MsgButtons::OK);
  }
}

// The error box has OK and Help: Help opens the help file and brings the
// box back; without a help file (or one that cannot be opened) it beeps.
TEST_F(Main, TheErrorBoxOffersHelpAndComesBack) {
  ui.PushAnswer(MsgResult::Help);
  ui.PushAnswer(MsgResult::OK);
  ShowErrorMsg("Registry access failed.", dir + "/vantro.html");
  std::vector<std::string> kinds;
  for (const auto& e : ui.Transcript()) kinds.push_back(e.kind == "open" ? "open " + e.text : e.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"beep", "message", "open " + dir + "/vantro.html", "message"}));
  EXPECT_EQ(ui.Transcript()[1].buttons, plat::MsgButtons::OKHelp);
  EXPECT_EQ(ui.Transcript()[1].icon, plat::MsgIcon::Critical);

  // When nothing shows the help, Help says why, as F1 does, and the box
  // comes back; without a help file at all it beeps.
  ui.ClearTranscript();
  ui.openResult = false;
  for (auto answer : {MsgResult::Help, MsgResult::OK, MsgResult::OK}) ui.PushAnswer(answer);
  ShowErrorMsg("Registry access failed.", dir + "/vantro.html");
  kinds.clear();
  for (const auto& e : ui.Transcript()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"beep", "message", "open", "beep", "message", "message"}));
  ASSERT_EQ(ui.Messages().size(), 3u);
  ASSERT_EQ(ui.Transcript().size(), 6u);
  EXPECT_EQ(ui.Messages()[1], "The help file \"" + dir + "/vantro.html\" could not be opened.");
  EXPECT_EQ(ui.Transcript()[4].buttons, plat::MsgButtons::OK);
  EXPECT_EQ(ui.Messages()[2], "Registry access failed.");
  ui.ClearTranscript();
  ui.PushAnswer(MsgResult::Help);
  ui.PushAnswer(MsgResult::OK);
  ShowErrorMsg("Registry access failed.", "");
  kinds.clear();
  for (const auto& e : ui.Transcript()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"beep", "message", "beep", "message"}));

  // The rules' own error boxes open the help file handed to them.
  rules.SetErrorHelpFile(dir + "/vantro.html");
  ui.ClearTranscript();
  ui.openResult = true;
  ui.PushFiles({dir + "/no/such/folder/x.reg"});
  ui.PushAnswer(MsgResult::Help);
  ui.PushAnswer(MsgResult::OK);
  rules.pmnuTreeSaveClick();
  std::vector<std::string> opened;
  for (const auto& e : ui.Transcript())
    if (e.kind == "open") opened.push_back(e.text);
  EXPECT_EQ(opened, std::vector<std::string>{dir + "/vantro.html"});
  EXPECT_TRUE(ui.QueueEmpty());
}

}  // namespace
