/*
 * Checks the pure rules behind the main window: which commands are enabled for an archive state,
 * the caption, header and back texts, the three status panels, list column layouts and sort codes,
 * the side pane pages and history menu, and temporary folder cleanup. Most tests feed inputs to
 * one free function and compare the returned struct or string. The table tests compare whole state
 * structs byte by byte with memcmp, so every flag is checked at once. The cleanup tests run inside
 * a ScratchEnv, where TempFolder is made directly under the environment's Tmp directory and
 * CleanTempFiles removes it.
 */
#include "ArvokTestEnv.h"
#include "app/MainRules.h"
#include "testsupport/Files.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace arvok;
namespace fs = std::filesystem;

TEST(MainRules, UpdateCommandsTable) {
  struct Case {
    const char* what;
    // Aggregate-initialised in declaration order, so each case lists only the leading inputs it
    // needs and the rest keep their defaults.
    CommandInputs in;
    CommandStates out;
  };
  // Builds an expected state from pointers to bool members: each named member is set true on a
  // default-constructed CommandStates, so a case names only the commands that should be on.
  auto S = [](std::initializer_list<bool CommandStates::*> on) {
    CommandStates s;
    for (auto m : on) s.*m = true;
    return s;
  };
  using C = CommandStates;
  // The extension is compared without case: ".EXE" offers convertToZip instead of createSfx, and
  // ".tar" offers neither. A fifth input of 1 in "setup inside" swaps checkoutMenu for installMenu
  // and adds checkoutFaceInstall.
  Case cases[] = {
      {"nothing open", {}, {}},
      {"new archive", {"/x/new.zip", 0}, S({&C::archiveOpen})},
      {"zip with entries",
       {"/x/a.zip", 3},
       S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::createSfx})},
      {"exe",
       {"/x/a.EXE", 3},
       S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::convertToZip})},
      {"setup inside",
       {"/x/a.zip", 3, 0, false, 1},
       S({&C::archiveOpen, &C::hasEntries, &C::installMenu, &C::checkoutButton, &C::createSfx,
          &C::checkoutFaceInstall})},
      {"folder selected",
       {"/x/a.zip", 3, 1, false, -1, true, false},
       S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::createSfx, &C::openSelected})},
      {"file selected below root",
       {"/x/a.tar", 3, 2, true, -1, true, true},
       S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::openSelected, &C::fileSelected,
          &C::backButton, &C::backMenu})},
      {"back as separator",
       {"/x/a.tar", 3, 0, false, -1, true, true, true},
       S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::backButton})},
  };
  // memcmp over sizeof s checks every flag in one comparison; c.what names the failing row.
  for (const auto& c : cases) {
    CommandStates s = UpdateCommands(c.in);
    EXPECT_EQ(std::memcmp(&s, &c.out, sizeof s), 0) << c.what;
  }
}

// The caption shows the capitalised file name ("DATA.ZIP" becomes "Data.zip"), or the program name
// alone when no archive is open. The header path is the name without extension followed by the
// current folders joined with "/", and a true second argument (search) drops the folders. The back
// hint drops the last path component.
TEST(MainRules, Texts) {
  EXPECT_EQ(CaptionText("/x/DATA.ZIP"), "Data.zip - Arvok");
  EXPECT_EQ(CaptionText(""), "Arvok");
  EXPECT_EQ(HeaderPath("/x/DATA.ZIP", false, {}), "Data");
  EXPECT_EQ(HeaderPath("/x/DATA.ZIP", false, {"Docs", "Old"}), "Data/Docs/Old");
  EXPECT_EQ(HeaderPath("/x/DATA.ZIP", true, {"Docs"}), "Data");
  EXPECT_EQ(HeaderText("Arvok", false, ""), "Arvok Version 2.60");
  EXPECT_EQ(HeaderText("Data.zip - Arvok", true, "Data"), "Search Results");
  EXPECT_EQ(HeaderText("Data.zip - Arvok", false, "Data"), "Data");
  EXPECT_EQ(BackHint("Data/docs/old"), "Back to Data/docs");
}

// In bytes mode 1536 is 1.50 KB, while 100 is under 1024 and stays in bytes.
TEST(MainRules, StatusPanels) {
  StatusInputs in;
  in.itemCount = 12;
  in.totalSize = 1536;
  in.totalPacked = 100;
  StatusTexts t = StatusPanels(in);
  EXPECT_EQ(t.panel1, "12 object(s)");
  EXPECT_EQ(t.panel2, "Size: 1.50 KB");
  EXPECT_EQ(t.panel3, "Packed: 100 bytes");
  in.selectedCount = 2;
  in.firstSelectedIsFolder = true;
  // With a selection, panel 1 counts the selected items, and panels 2 and 3 are empty while the
  // selected size is still zero.
  t = StatusPanels(in);
  EXPECT_EQ(t.panel1, "2 object(s) selected");
  EXPECT_EQ(t.panel2, "");
  EXPECT_EQ(t.panel3, "");
  // 6 << 30 is 6,442,450,944, past 32 bits. It is shown in megabytes (6,144.00) because sizes
  // never move on to a larger unit.
  in.selectedSize = uint64_t(6) << 30;  // totals are 64-bit
  EXPECT_EQ(StatusPanels(in).panel2, "Size: 6,144.00 MB");
  in.selectedCount = 0;
  in.itemCount = 65535;
  EXPECT_EQ(StatusPanels(in).panel1, "65535 object(s)");  // a plain count
}

// The classic layout moves column 2 to the end, and the search layout moves it to second place.
// "Path" and "In Folder" both map to code 6, and an unknown caption maps to 0. Arrange tags 0 to 4
// map to tag + 1, and tag 5 maps to 6 when the flag is set, otherwise to 7.
TEST(MainRules, ListLayoutsAndCodes) {
  EXPECT_EQ(ColumnOrder(LayoutFor(false, false)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ColumnOrder(LayoutFor(true, false)), (std::vector<int>{0, 1, 3, 4, 5, 2}));
  EXPECT_EQ(ColumnOrder(LayoutFor(true, true)), (std::vector<int>{0, 2, 1, 3, 4, 5}));
  EXPECT_EQ(TypeColumnCaption(LayoutClassic), "Path");
  EXPECT_EQ(TypeColumnCaption(LayoutSearch), "In Folder");
  const std::pair<const char*, int> captions[] = {{"Name", 1},      {"Size", 2},      {"Modified", 3},
                                                  {"Ratio", 4},     {"Packed", 5},    {"Path", 6},
                                                  {"In Folder", 6}, {"File Type", 7}, {"Other", 0}};
  for (auto [c, code] : captions) EXPECT_EQ(ColumnCaptionToCode(c), code) << c;
  EXPECT_EQ(ArrangeTagToCode(0, false), 1);
  EXPECT_EQ(ArrangeTagToCode(4, false), 5);
  EXPECT_EQ(ArrangeTagToCode(5, true), 6);
  EXPECT_EQ(ArrangeTagToCode(5, false), 7);
  EXPECT_EQ(ArrangeLastCaption(true), "by Path");
}

// The side pane cycles through three pages in a fixed order and wraps back to the archive folders.
TEST(MainRules, SidePane) {
  EXPECT_EQ(NextSidePage(SideArchiveFolders), SideFileBrowser);
  EXPECT_EQ(NextSidePage(SideFileBrowser), SideHistory);
  EXPECT_EQ(NextSidePage(SideHistory), SideArchiveFolders);
  std::vector<std::string> captions;
  std::vector<int> separators;
  // History captions use the accelerators 0 to 9 and then letters, so item 10 is &A. A separator
  // comes before items 5 and 10.
  for (int i = 0; i < 12; ++i) {
    if (HistoryMenuSeparatorBefore(i)) separators.push_back(i);
    captions.push_back(HistoryMenuCaption(i, "/p"));
  }
  EXPECT_EQ(captions[0], "&0  /p");
  EXPECT_EQ(captions[9], "&9  /p");
  EXPECT_EQ(captions[10], "&A  /p");
  EXPECT_EQ(captions[11], "&B  /p");
  EXPECT_EQ(separators, (std::vector<int>{5, 10}));

  // DirTreeMenuPopup takes the page, whether an archive is open, whether a history entry is
  // selected, the entry count and the setup index (-1 for none). It returns six flags. The archive
  // folders page needs an open archive, the history page needs a history selection, and the file
  // browser page needs neither. The fifth flag needs entries and no setup, and the sixth needs a
  // setup index.
  struct Case {
    SidePage page;
    bool open, histSel;
    int entries;
    int32_t setup;
    DirTreeMenuStates want;
  } cases[] = {
      {SideArchiveFolders, true, false, 3, -1, {true, true, true, true, true, false}},
      {SideArchiveFolders, true, false, 3, 2, {true, true, true, true, false, true}},
      {SideArchiveFolders, true, false, 0, -1, {true, true, true, true, false, false}},
      {SideArchiveFolders, false, true, 3, -1, {}},
      {SideHistory, true, true, 3, -1, {true, true, true, true, false, false}},
      {SideHistory, true, false, 3, -1, {}},
      {SideFileBrowser, false, true, 3, -1, {true, true, true, true, true, false}},
  };
  for (const auto& c : cases) {
    DirTreeMenuStates s = DirTreeMenuPopup(c.page, c.open, c.histSel, c.entries, c.setup);
    EXPECT_EQ(std::memcmp(&s, &c.want, sizeof s), 0) << int(c.page) << c.open << c.histSel << c.setup;
  }
}

// A folder beside the temporary folder whose name only starts with the
// temporary folder's name is not inside it: its files stay.
TEST(MainRules, CleanTempFilesKeepsASiblingThatSharesTheNamesStart) {
  // The "-kept" and "x" paths share the temporary folder's leading characters, so containment has
  // to be judged by whole path components rather than a string prefix.
  arvoktest::ScratchEnv env;
  const std::string tf = TempFolder();
  ASSERT_FALSE(tf.empty());
  const std::string sibling = tf + "-kept/keep.txt", longer = tf + "x/keep.txt";
  arvoktest::ScratchEnv::Write(sibling, "s");
  arvoktest::ScratchEnv::Write(longer, "l");
  arvoktest::ScratchEnv::Write(tf + "/view/a.txt", "a");
  std::vector<std::string> paths{sibling, longer, tf + "/view/a.txt"};
  CleanTempFiles(paths);
  // The temporary folder itself is removed once its listed file is gone.
  EXPECT_FALSE(fs::exists(tf));
  EXPECT_EQ(testsupport::ReadFile(sibling), "s");
  EXPECT_EQ(testsupport::ReadFile(longer), "l");
}

// TempFolder lives directly in env.Tmp(), is readable only by its owner (mode 0700), and repeated
// calls return the same path.
TEST(MainRules, CleanTempFilesStaysInsideItsFolder) {
  arvoktest::ScratchEnv env;
  const std::string tf = TempFolder();
  ASSERT_FALSE(tf.empty());
  EXPECT_EQ(fs::path(tf).parent_path(), env.Tmp());
  EXPECT_EQ(fs::status(tf).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(TempFolder(), tf);
  const std::string outside = env.Root() + "/outside.txt", target = env.Root() + "/target";
  arvoktest::ScratchEnv::Write(outside, "o");
  arvoktest::ScratchEnv::Write(target + "/keep.txt", "k");
  arvoktest::ScratchEnv::Write(tf + "/view/a.txt", "a");
  ASSERT_EQ(symlink(target.c_str(), (tf + "/link").c_str()), 0);
  // The list mixes a real file inside, a file outside, a file reached through a symlink that leads
  // out, a ".." escape and a missing path. Only the first may be deleted.
  std::vector<std::string> paths{tf + "/view/a.txt", outside, tf + "/link/keep.txt", tf + "/../outside.txt",
                                 tf + "/missing"};
  CleanTempFiles(paths);
  // The caller's list is emptied even though most of its paths were skipped.
  EXPECT_TRUE(paths.empty());
  EXPECT_FALSE(fs::exists(tf));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(target + "/keep.txt"));
  // After cleanup a new call makes the folder again.
  const std::string again = TempFolder();
  EXPECT_NE(again, "");
  EXPECT_TRUE(fs::is_directory(again));
  std::vector<std::string> none;
  // An empty list must not fail.
  CleanTempFiles(none);
}
