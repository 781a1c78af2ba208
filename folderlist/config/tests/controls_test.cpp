// The own controls' rules: ShortenPath, the folder dialog component, the
// drag scroll, the address label, file versions and the window's sizes.
#include "vantroc/BrowseFolder.h"
#include "vantroc/ControlRules.h"
#include "rules_fixture.h"

#include <fstream>

using namespace vantroc;

namespace {

// ShortenPath keeps the first part, then "...", then as many trailing parts as fit in 35
// characters. A path that has only two parts, or that is still too long after shortening, is
// returned as the cases show.
TEST(ShortenPath, Table) {
  struct Case {
    std::string path;
    char sep;
    std::string result;
  } cases[] = {
      {"C:\\Documents\\Projects\\Reports\\Quarterly\\Final", '\\', "C:\\...\\Reports\\Quarterly\\Final"},
      {"/home/someone/Documents/Projects/Reports/Final", '/', "/.../Projects/Reports/Final"},
      {"/home/someone/Documents/Projects/Rep/Final", '/', "/.../Documents/Projects/Rep/Final"},
      {std::string(19, 'a') + "\\" + std::string(20, 'b'), '\\', std::string(19, 'a') + "\\" + std::string(20, 'b')},
      {"/short/path", '/', "/short/path"},
      {"/" + std::string(40, 'x'), '/', "/" + std::string(40, 'x')},        // two parts
      {"/a/" + std::string(40, 'x'), '/', "/.../" + std::string(40, 'x')},  // still too long
  };
  // For example, "/.../Projects/Reports/Final" is 27 characters; adding "Documents/" would make
  // 37, which is over 35, so that part is left out.
  for (const auto& c : cases) EXPECT_EQ(ShortenPath(c.path, c.sep, "...", 35), c.result) << c.path;
}

// The step is -1 within 20 pixels of the top or above it, and +1 within 20 of the bottom: 181 of
// 200 scrolls down, 180 does not. In a 30-pixel area, y 15 is in the top band, so the result is
// -1.
TEST(AutoScroll, ByPlaceInTheClientArea) {
  struct Case {
    int y, height, step;
  } cases[] = {{0, 200, -1},  {10, 200, -1}, {19, 200, -1}, {20, 200, 0},  {100, 200, 0},
               {180, 200, 0}, {181, 200, 1}, {199, 200, 1}, {-5, 200, -1}, {15, 30, -1}};
  for (const auto& c : cases) EXPECT_EQ(AutoScrollStep(c.y, c.height), c.step) << c.y << "/" << c.height;
}

// The URL is trimmed and used if anything is left; otherwise the trimmed caption is used, and
// all-blank input gives an empty target.
TEST(UrlLabel, OpensTheUrlElseTheCaption) {
  EXPECT_EQ(UrlLabelTarget("  https://a.example/  ", "caption"), "https://a.example/");
  EXPECT_EQ(UrlLabelTarget(" \t", " https://b.example/ "), "https://b.example/");
  EXPECT_EQ(UrlLabelTarget("", "  "), "");
}

// With an 8-pixel margin the tree is 359-16 = 343 wide. Buttons sit at 396-8-25 = 363. Apply is
// right-aligned at 359-8-75 = 276, and Cancel and OK each sit 80 further left. The label sits 3
// above the buttons, and the tree ends 5 above the label.
TEST(Sizes, ArrangeControlsAndLimits) {
  const MainLayout l = ArrangeControls(359, 396, 75, 25, 25, 13);
  EXPECT_EQ(l.tree, (Rect{8, 8, 343, 334}));
  EXPECT_EQ(l.lblHelp, (Rect{8, 347, 343, 13}));
  EXPECT_EQ(l.butOptions, (Rect{8, 363, 75, 25}));
  EXPECT_EQ(l.butApply, (Rect{276, 363, 75, 25}));
  EXPECT_EQ(l.butCancel, (Rect{196, 363, 75, 25}));
  EXPECT_EQ(l.butOK, (Rect{116, 363, 75, 25}));
  // The maximum height is the screen height minus 8 in both cases. On a 640-wide screen the
  // maximum width falls to the minimum of 348.
  EXPECT_EQ(MainSizeLimits(75, 1024, 768), (SizeLimits{348, 300, 542, 760}));
  EXPECT_EQ(MainSizeLimits(75, 640, 480), (SizeLimits{348, 300, 348, 472}));
  EXPECT_EQ(MainSizeLimits(75, 697, 480).maxWidth, 378);  // half is 348: not less than the minimum
}

class FileVersions : public VantrocWorld {};

// The value after the first non-empty FILEVERSION= marker, ended by a NUL, is taken: the empty
// marker before it is skipped, and the later "9" is never reached.
TEST_F(FileVersions, RowsForFilesWithAndWithoutVersions) {
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return dir + "/" + name;
  };
  // The marker far into a file, straddling a block border, after a false one.
  std::string big(70000, 'z');
  const std::string piece = std::string("FILEVERSION=") + '\0' + "FILEVERSION=1.2" + '\0';
  big.replace(65530, piece.size(), piece);
  const std::string stamped = write("libvantro.so", big + std::string(1, '\0') + "FILEVERSION=9");
  const std::string plain = write("plain", "no marker here");
  // A failed lookup leaves the output string as it was.
  std::string v = "untouched";
  EXPECT_TRUE(GetFileVersionString(stamped, v));
  EXPECT_EQ(v, "1.2");
  v = "untouched";
  EXPECT_FALSE(GetFileVersionString(plain, v));
  EXPECT_EQ(v, "untouched");
  EXPECT_FALSE(GetFileVersionString(dir + "/missing", v));
  // A library's real name carries its version.
  const std::string real = write("libthing.so.6.4.2", "");
  std::filesystem::create_symlink(real, dir + "/libthing.so.6");
  EXPECT_TRUE(GetFileVersionString(dir + "/libthing.so.6", v));
  EXPECT_EQ(v, "6.4.2");

  FileVersionRow row = MakeFileVersionRow(stamped);
  EXPECT_EQ(row.name, "libvantro.so");
  EXPECT_EQ(row.version, "1.2");
  EXPECT_TRUE(row.date.has_value());
  // A missing file still gives its base name, with an empty version and no date.
  row = MakeFileVersionRow(dir + "/libmissing.so");
  EXPECT_EQ(row.name, "libmissing.so");
  EXPECT_EQ(row.version, "");
  EXPECT_FALSE(row.date.has_value());
}

class BrowseFolderTest : public VantrocWorld {};

// The dialog's reply is scripted. OK takes the chosen folder and the check box; the status text is
// the chosen path shortened to 35 characters.
TEST_F(BrowseFolderTest, TheCheckBoxIsTakenOnOKAndKeptOnCancel) {
  const std::string a = Folder("a/deeper/and/deeper/still/more/folders");
  TBrowseFolder dlg;
  dlg.Title = "Pick";
  dlg.CustomButtonVisible = true;
  dlg.Directory = dir;
  EXPECT_EQ(dlg.CustomButtonCaption(), "Include &Subfolders");
  EXPECT_EQ(dlg.Flags, unsigned(bfFileSysDirsOnly | bfStatusText));

  ui.PushBrowse({a, {}, true, 0});
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.Directory, a);
  EXPECT_TRUE(dlg.CustomButtonChecked);
  EXPECT_EQ(ui.lastFolderDialog.extra, plat::FolderDialogExtra::CheckBox);
  EXPECT_EQ(ui.lastFolderDialog.extraCaption, "Include &Subfolders");
  EXPECT_EQ(ui.lastFolderDialog.start, dir);
  EXPECT_EQ(ui.lastFolderDialog.root, plat::kDesktopRoot);  // home, "/" and the disks
  EXPECT_EQ(ui.lastFolderDialog.statusText, ShortenPath(a, '/', "...", 35));

  // Cancel leaves both Directory and the check box as the last OK set them.
  ui.PushBrowse({"", {}, false, 0});  // cleared, then Cancel
  EXPECT_FALSE(dlg.Execute());
  EXPECT_TRUE(dlg.CustomButtonChecked);
  EXPECT_EQ(dlg.Directory, a);

  ui.PushBrowse({dir, {}, false, 0});
  ASSERT_TRUE(dlg.Execute());
  EXPECT_FALSE(dlg.CustomButtonChecked);
}

// A width of 0 gives the default of 75. With SyncCustomButton the button is enabled only while the
// selected folder exists: it is off for the gone folder. The root's selection is reported before
// OnInitialized, and a caption set in the click handler reaches the dialog.
TEST_F(BrowseFolderTest, EventsSyncAndThePushButton) {
  TBrowseFolder dlg;
  dlg.Folder = TSHFolders::foMyComputer;
  dlg.CustomButtonVisible = true;
  dlg.CustomButtonType = TCustomButtonType::btPushButton;
  dlg.SetCustomButtonWidth(0);
  EXPECT_EQ(dlg.CustomButtonWidth(), 75);
  dlg.SyncCustomButton = true;
  dlg.ShowFullPath = false;
  std::vector<std::string> log;
  dlg.OnInitialized = [&](TBrowseFolder&, TBrowseFolder::DialogHandle) { log.push_back("init"); };
  dlg.OnSelectionChanged = [&](TBrowseFolder& s, TBrowseFolder::DialogHandle, const std::string& d) {
    log.push_back("sel " + d + (s.CustomButtonEnabled() ? " on" : " off"));
  };
  dlg.OnCustomButtonClick = [&](TBrowseFolder& s, TBrowseFolder::DialogHandle) {
    log.push_back("click");
    s.SetCustomButtonCaption("Clicked");
  };
  ui.PushBrowse({dir, {dir + "/gone", dir}, std::nullopt, 1});
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(log, (std::vector<std::string>{"sel / on", "init", "sel " + dir + "/gone off", "sel " + dir + " on",
                                           "click", "sel " + dir + " on"}));
  EXPECT_EQ(ui.lastFolderDialog.root, "/");
  EXPECT_TRUE(ui.lastFolderDialog.statusTexts.empty());
  EXPECT_EQ(dlg.CustomButtonCaption(), "Clicked");
  EXPECT_EQ(ui.lastFolderDialog.extraCaption, "Clicked");
}

}  // namespace
