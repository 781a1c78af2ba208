/*
 * Tests the Customize rules without a dialog. FillCustomize turns a CustomizeState into the
 * choices shown, and ApplyCustomize turns edited choices back into a CustomizeApply.
 * RunAssociationChanges then carries out the association and context menu parts of that result
 * through an AssociationOps. FakeAssociation stands in for those operations: it records each call
 * by name, and when refuse is set every one of them fails. ProgramCheck covers the test that a
 * viewer or scanner command names an executable program.
 */
#include "ArvokTestEnv.h"
#include "app/CustomizeRules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>

using namespace arvok;

namespace {
// Records the calls; answers with the state it was given.
struct FakeAssociation : AssociationOps {
  // associated and registered are what the two queries return; refuse makes every change return
  // false and, when an error pointer is given, write "refused: " followed by the call's name.
  bool associated = false, registered = false, refuse = false;
  std::vector<std::string> calls;
  bool IsAssociated() override { return associated; }
  bool IsContextMenuRegistered() override { return registered; }
  bool Call(const char* name, std::string* error) {
    calls.push_back(name);
    if (refuse && error) *error = std::string("refused: ") + name;
    return !refuse;
  }
  bool Associate(std::string* e) override { return Call("Associate", e); }
  bool RestoreAssociation(std::string* e) override { return Call("RestoreAssociation", e); }
  bool RegisterContextMenu(std::string* e) override { return Call("RegisterContextMenu", e); }
  bool UnregisterContextMenu(std::string* e) override { return Call("UnregisterContextMenu", e); }
};
}  // namespace

TEST(Customize, FillShowsTheState) {
  CustomizeState s;
  // These two style bits read back as selectFiles 0 and clickItems 0; applying them again adds
  // LVS_EX_UNDERLINEHOT.
  s.extendedStyles = LVS_EX_ONECLICKACTIVATE | LVS_EX_TRACKSELECT;
  // Not reusing windows shows as openArchives 1.
  s.reuseWindows = false;
  // A classic style shows as archiveStyle 0.
  s.classicStyle = true;
  s.showHeader = false;
  s.useCustomViewer = true;
  s.viewer = "/usr/bin/less";
  s.virus = {"clamscan", "-r %d", true};
  s.associated = true;
  CustomizeChoices c = FillCustomize(s, false);
  EXPECT_EQ(c.selectFiles, 0);
  EXPECT_FALSE(c.allowHeaderDrag);
  EXPECT_EQ(c.clickItems, 0);
  EXPECT_EQ(c.openArchives, 1);
  EXPECT_EQ(c.archiveStyle, 0);
  EXPECT_FALSE(c.showHeader);
  EXPECT_TRUE(c.externalViewer);
  EXPECT_EQ(c.viewer, "/usr/bin/less");
  EXPECT_EQ(c.scanParams, "-r %d");
  EXPECT_TRUE(c.scanMin);
  EXPECT_TRUE(c.associate);
  // contextMenus, left at its default in the state, reads back false.
  EXPECT_FALSE(c.contextMenus);
  // The first page is the display page unless the second argument is true, which opens the
  // applications page.
  EXPECT_EQ(c.firstPage, PageDisplay);
  EXPECT_EQ(FillCustomize(s, true).firstPage, PageApplications);
  // Unchanged choices change nothing.
  CustomizeApply a = ApplyCustomize(c, s);
  EXPECT_EQ(a.extendedStyles, LVS_EX_ONECLICKACTIVATE | LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT);
  // The style chosen is already the classic one, so setClassicStyle stays empty.
  EXPECT_FALSE(a.setClassicStyle);
  EXPECT_EQ(a.association, AssocChange::None);
  EXPECT_EQ(a.contextMenus, MenuChange::None);
}

TEST(Customize, ApplyTable) {
  struct Case {
    bool associated, registered;  // the state
    bool associate, menus;        // the choices
    int selectFiles, clickItems;
    bool headerDrag;
    int style;  // 0 classic
    bool classicBefore;
    std::vector<std::string> calls;
    int32_t styles;
    int classicChange;  // -1 none, 0 off, 1 on
  };
  // The rows show how the styles are built: selectFiles 1 adds FULLROWSELECT, clickItems 0 adds
  // TRACKSELECT, ONECLICKACTIVATE and UNDERLINEHOT, and header drag adds HEADERDRAGDROP. Row
  // three, for example, has selectFiles 0, clickItems 1 and drag on, which gives HEADERDRAGDROP
  // alone. The classic flag is set only when it differs: style 0 over a non-classic state gives 1,
  // style 1 over a classic state gives 0, and otherwise -1.
  const Case cases[] = {
      {false,
       false,
       true,
       true,
       1,
       1,
       true,
       1,
       false,
       {"Associate", "RegisterContextMenu"},
       LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP,
       -1},
      {true,
       true,
       false,
       false,
       0,
       0,
       false,
       0,
       false,
       {"RestoreAssociation", "UnregisterContextMenu"},
       LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT,
       1},
      {true, false, true, true, 0, 1, true, 1, true, {"RegisterContextMenu"}, LVS_EX_HEADERDRAGDROP, 0},
      {false,
       true,
       false,
       true,
       1,
       0,
       false,
       0,
       true,
       {},
       LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT,
       -1},
  };
  for (const Case& k : cases) {
    CustomizeState s;
    s.associated = k.associated;
    s.contextMenus = k.registered;
    s.classicStyle = k.classicBefore;
    CustomizeChoices c = FillCustomize(s, false);
    c.associate = k.associate;
    c.contextMenus = k.menus;
    c.selectFiles = k.selectFiles;
    c.clickItems = k.clickItems;
    c.allowHeaderDrag = k.headerDrag;
    c.archiveStyle = k.style;
    c.openArchives = 1;
    c.externalViewer = true;
    c.viewer = "less";
    c.scanProgram = "clamscan";
    CustomizeApply a = ApplyCustomize(c, s);
    FakeAssociation ops;
    std::string error;
    // Only choices that differ from the state become calls: row three is already associated, so
    // only RegisterContextMenu runs, and row four changes neither, so no call is made.
    EXPECT_TRUE(RunAssociationChanges(a, ops, &error));
    EXPECT_EQ(ops.calls, k.calls);
    EXPECT_EQ(a.extendedStyles, k.styles);
    EXPECT_EQ(a.setClassicStyle.has_value() ? int(*a.setClassicStyle) : -1, k.classicChange);
    // openArchives was set to 1, so reuseWindows comes back false, matching the way the state was
    // read.
    EXPECT_FALSE(a.reuseWindows);
    EXPECT_TRUE(a.useCustomViewer);
    EXPECT_EQ(a.viewer, "less");
    EXPECT_EQ(a.virus.command, "clamscan");
  }
  // A refused change names the first refusal.
  CustomizeApply a;
  a.association = AssocChange::Associate;
  a.contextMenus = MenuChange::Register;
  FakeAssociation ops;
  ops.refuse = true;
  std::string error;
  EXPECT_FALSE(RunAssociationChanges(a, ops, &error));
  EXPECT_EQ(error, "refused: Associate");
}

TEST(Customize, ProgramCheck) {
  arvoktest::ScratchEnv env;
  const std::string tool = env.Root() + "/my tools/view er";
  std::filesystem::create_directories(env.Root() + "/my tools");
  arvoktest::ScratchEnv::Write(tool, "#!/bin/sh\n");
  ::chmod(tool.c_str(), 0755);
  arvoktest::ScratchEnv::Write(env.Root() + "/plain", "text");
  // Empty text counts as found, since no program is set.
  EXPECT_TRUE(ProgramTextFound(""));
  EXPECT_TRUE(ProgramTextFound(tool));          // a whole path with blanks
  // Only the first word of the command is looked up on PATH.
  EXPECT_TRUE(ProgramTextFound("sh -c true"));  // the first word on PATH
  // A quoted path with blanks, followed by an argument, is also accepted.
  EXPECT_TRUE(ProgramTextFound("\"" + tool + "\" -x"));
  EXPECT_FALSE(ProgramTextFound(env.Root() + "/plain"));  // not executable
  EXPECT_FALSE(ProgramTextFound(env.Root() + "/missing"));
  EXPECT_FALSE(ProgramTextFound("no-such-program-here --now"));

  // The viewer is checked first, so its message and focus are returned even though the scanner is
  // missing as well.
  CustomizeOkCheck c = CheckCustomizePrograms(env.Root() + "/missing", "/also/missing");
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.message, "Unable to find the specified file viewer!");
  EXPECT_EQ(c.focus, CustomizeOkCheck::Viewer);
  // An empty viewer passes, which lets the scanner's failure be reported.
  c = CheckCustomizePrograms("", "/also/missing");
  EXPECT_EQ(c.message, "Unable to find the specified virus scanner!");
  EXPECT_EQ(c.focus, CustomizeOkCheck::Scanner);
  EXPECT_TRUE(CheckCustomizePrograms(tool, "sh").ok);
}
