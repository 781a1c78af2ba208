/*
 * Checks how the settings, history boxes, recent archive list and window layout are stored in the
 * registry layer inside a scratch environment, and read back.
 */
#include "ArvokTestEnv.h"
#include "app/Settings.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

using namespace arvok;
using plat::reg::Hive;
using plat::reg::Key;

// Without a key, LoadSettings returns false and keeps the defaults. Values are read in a fixed
// order, and the first one that is missing or not a DWORD stops the reading. Later fields keep
// their defaults: ToolHeight 31, ExplorerBarWidth 217, ExplorerContent 0 and ReuseWindows true.
TEST(Settings, ReadingStopsAtTheFirstMissingOrMistypedValue) {
  arvoktest::ScratchEnv env;
  MainSettings s;
  EXPECT_FALSE(LoadSettings(s));  // no key: the defaults
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey, true);
  k.WriteDword("ToolBar", 0);
  k.WriteDword("ToolCaptions", 1);
  ASSERT_TRUE(LoadSettings(s));
  EXPECT_FALSE(s.ToolBar);
  EXPECT_TRUE(s.ToolCaptions);
  EXPECT_EQ(s.ToolHeight, 31);
  EXPECT_TRUE(s.ReuseWindows);

  // Everything up to ExplorerBar; ExplorerBarWidth missing stops the rest.
  k.WriteDword("ToolHeight", 45);
  k.WriteDword("StatusBar", 0);
  k.WriteDword("ExplorerBar", 0);
  k.WriteDword("ClassicStyle", 1);
  k.WriteDword("FileHeader", 0);
  k.WriteDword("ExplorerContent", 2);
  k.WriteDword("UseCustomViewer", 1);
  k.WriteDword("ReuseWindows", 0);
  MainSettings t;
  LoadSettings(t);
  EXPECT_EQ(t.ToolHeight, 45);
  EXPECT_FALSE(t.ExplorerBar);
  EXPECT_EQ(t.ExplorerBarWidth, 217);
  EXPECT_FALSE(t.ClassicStyle);
  EXPECT_TRUE(t.FileHeader);
  EXPECT_EQ(t.ExplorerContent, 0);
  EXPECT_TRUE(t.ReuseWindows);

  // A text value midway stops the reading there too.
  k.WriteDword("ExplorerBarWidth", 300);
  k.WriteString("ClassicStyle", "1");
  MainSettings u;
  LoadSettings(u);
  EXPECT_EQ(u.ExplorerBarWidth, 300);
  EXPECT_FALSE(u.ClassicStyle);
  EXPECT_TRUE(u.ReuseWindows);
}

// Saving writes every value in the order it is read, so a full save is always read back whole.
TEST(Settings, RoundTripInTheStoredOrder) {
  arvoktest::ScratchEnv env;
  MainSettings s;
  s.ToolCaptions = true;
  s.ClassicStyle = true;
  s.ExplorerBarWidth = 250;
  s.ExplorerContent = 2;
  s.ReuseWindows = false;
  ASSERT_TRUE(SaveSettings(s));
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey);
  EXPECT_EQ(k.ValueNames(), (std::vector<std::string>{"ToolBar", "ToolCaptions", "ToolHeight", "StatusBar",
                                                      "ExplorerBar", "ClassicStyle", "FileHeader", "ExplorerBarWidth",
                                                      "ExplorerContent", "UseCustomViewer", "ReuseWindows"}));
  MainSettings r;
  LoadSettings(r);
  EXPECT_TRUE(r.ToolCaptions && r.ClassicStyle && !r.ReuseWindows);
  EXPECT_EQ(r.ExplorerBarWidth, 250);
  EXPECT_EQ(r.ExplorerContent, 2);

  EXPECT_EQ(ReadCustomViewer(), "");
  WriteCustomViewer("/usr/bin/less");
  EXPECT_EQ(ReadCustomViewer(), "/usr/bin/less");
  VirusSettings v;
  v.runMinimised = true;
  ReadVirusSettings(v);  // VirusMin missing: keeps the caller's value
  EXPECT_TRUE(v.runMinimised);
  // The struct is the command, its argument text and the minimise flag. Reading replaces only the
  // fields whose values exist.
  WriteVirusSettings({"/usr/bin/clamscan", "%f", false});
  ReadVirusSettings(v);
  EXPECT_EQ(v.command, "/usr/bin/clamscan");
  EXPECT_FALSE(v.runMinimised);
}

// New text goes to the front of the list. A text already present, compared without case, stays
// where it is.
TEST(Settings, HistoryBoxes) {
  arvoktest::ScratchEnv env;
  EXPECT_TRUE(LoadHistoryItems(kHistoryKey, "Viewer").empty());
  std::vector<std::string> items{"/usr/bin/less"};
  InsertHistoryText(items, "/usr/bin/more");
  InsertHistoryText(items, "/USR/BIN/LESS");  // present: keeps its place
  ASSERT_TRUE(SaveHistoryItems(kHistoryKey, "Viewer", items));
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Viewer"), (std::vector<std::string>{"/usr/bin/more", "/usr/bin/less"}));
  // Items are stored where they are read.
  Key k = Key::Open(Hive::CurrentUser, std::string(kHistoryKey) + "\\Viewer");
  EXPECT_EQ(k.ReadString("Item_1"), "/usr/bin/less");
  // A value of another name counts, shown by its name unless Item_n is set.
  k.WriteString("Odd", "");
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Viewer").back(), "Odd");
}

// A new path goes to the front and returns true. A repeat, compared without case, returns false
// and does not move. Sixteen distinct paths leave kRecentCapacity entries with only "/a.zip"
// dropped, so the capacity is 15. Removal also ignores case.
TEST(Settings, RecentList) {
  arvoktest::ScratchEnv env;
  std::vector<std::string> r;
  EXPECT_TRUE(AddRecentPath(r, "/a.zip"));
  EXPECT_TRUE(AddRecentPath(r, "/b.zip"));
  EXPECT_FALSE(AddRecentPath(r, "/A.ZIP"));  // twice: one entry, at its old place
  EXPECT_EQ(r, (std::vector<std::string>{"/b.zip", "/a.zip"}));
  for (int i = 0; i < 14; ++i) AddRecentPath(r, "/n" + std::to_string(i) + ".zip");
  EXPECT_EQ(int(r.size()), kRecentCapacity);
  EXPECT_EQ(r.front(), "/n13.zip");
  EXPECT_EQ(r.back(), "/b.zip");  // the 16th dropped the oldest
  ASSERT_TRUE(SaveRecent(r));
  EXPECT_EQ(LoadRecent(), r);
  RemoveRecentPath(r, "/N0.zip");
  SaveRecent(r);
  EXPECT_EQ(LoadRecent().size(), 14u);
}

// With false, the window geometry is not saved, but the view style is saved either way.
TEST(Settings, FormStorageKeepsNoPlaceForAnRWindow) {
  arvoktest::ScratchEnv env;
  FormStorage f;
  f.geometry = std::vector<uint8_t>{1, 2, 3};
  f.viewStyle = 3;
  f.columns = std::vector<uint8_t>{9};
  SaveFormStorage(f, false);
  FormStorage g = LoadFormStorage();
  EXPECT_FALSE(g.geometry);
  EXPECT_EQ(g.viewStyle, 3);
  SaveFormStorage(f, true);
  EXPECT_EQ(LoadFormStorage().geometry, f.geometry);
}
