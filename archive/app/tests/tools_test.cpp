/*
 * Unit tests for the tool helpers: checkout proposals, names, the icon walk and its undo; install
 * setup paths and texts; virus-scan token replacement, arguments and scanner lookup. Favourites
 * are covered as numbered registry values, along with their captions, folder listing and the
 * device-bounded search for .zip files, and so is the fixed-drive filter over mount information.
 * Helpers run on temporary trees. Callbacks for association, saving, device, status, stopping,
 * clock and pumping are replaced by lambdas that record what the code under test asks.
 */
#include "ArvokTestEnv.h"
#include "app/Settings.h"
#include "app/ToolsRules.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

using namespace arvok;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {
// Creates the file with one byte of content; exec sets mode 0755 so that it counts as executable.
void Touch(const std::string& p, bool exec = false) {
  testsupport::WriteFile(p, "x");
  if (exec) ::chmod(p.c_str(), 0755);
}
// Expects p to start with root followed by one separator, and strips both.
std::string Rel(const std::string& root, const std::string& p) { return p.substr(root.size() + 1); }
}  // namespace

// ---------------------------------------------------------------- checkout

TEST(Checkout, ProposalAndLimit) {
  // The folder is the archive path without its extension, and the group is its base name.
  const auto p = ProposeCheckout("/home/u/Downloads/tools.zip");
  EXPECT_EQ(p.folder, "/home/u/Downloads/tools");
  EXPECT_EQ(p.group, "tools");
  EXPECT_EQ(ProposeCheckout("a.zi").folder, "");

  struct Case {
    const char* text;
    std::optional<int> limit;
  } cases[] = {{"50", 50},
               {"0", 0},
               {"-3", -3},
               {"51", std::nullopt},
               {"ab", std::nullopt},
               {"", std::nullopt},
               {"5x", std::nullopt},
               {"-", std::nullopt},
               {"99999999999", std::nullopt}};
  // Whole numbers up to 50 are accepted, zero and negatives included. Anything above 50, text with
  // other characters, a lone minus or a value out of int range gives no value.
  for (const auto& c : cases) EXPECT_EQ(ParseIconLimit(c.text), c.limit) << c.text;
}

TEST(Checkout, GroupNames) {
  struct Case {
    const char* folder;
    const char* group;
    bool ok;
  } cases[] = {{"/t/x", "tools", true}, {"/t/x", "my tools", true}, {"", "tools", false},  {"t/x", "tools", false},
               {"/t/x", "", false},     {"/t/x", ".", false},       {"/t/x", "..", false}, {"/t/x", "a/b", false},
               {"/t/x", "a\nb", false}, {"/t/x", "a\tb", false}};
  // The folder must be absolute. The group must be non-empty, not . or .., and free of slashes,
  // newlines and tabs; spaces are allowed.
  for (const auto& c : cases) EXPECT_EQ(ValidCheckoutNames(c.folder, c.group), c.ok) << c.group;
}

TEST(Checkout, WalkByChoiceAndLimit) {
  testsupport::TempDir t("walk");
  const std::string r = t.path() + "/tree";
  // Five programs at the top and a subfolder with three more; documents beside them.
  for (const char* n : {"a.exe", "b.com", "c.bat", "d.pif"}) Touch(r + "/" + n);
  Touch(r + "/e.sh", true);
  Touch(r + "/notes.txt");
  Touch(r + "/plain.dat");  // no program for it
  for (const char* n : {"f.exe", "g.exe", "h.exe"}) Touch(r + "/sub/" + n);
  Touch(r + "/sub/readme.txt");
  // A link out of the tree is never entered.
  Touch(t.path() + "/outside/evil.exe");
  fs::create_directory_symlink(t.path() + "/outside", r + "/link");
  // The fake association table: programs, text files and folders.
  auto assoc = [](const std::string& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    return p.find(".dat") == std::string::npos;
  };
  auto walk = [&](int choice, int limit) {
    CheckoutWalker w;
    w.choice = choice;
    w.limit = limit;
    w.groupFolder = "/g";
    w.associated = assoc;
    std::vector<std::string> links;
    // Checks that each target lies directly in the folder passed, then records "link relative to
    // the group < target relative to the tree".
    w.save = [&](const std::string& target, const std::string& dir, const std::string& link) {
      EXPECT_EQ(dir + "/" + fs::path(target).filename().string(), target);
      links.push_back(Rel("/g", link) + "<" + Rel(r, target));
    };
    w.CreateCheckoutIcons(r);
    // Every saved link must also be listed in written.
    EXPECT_EQ(w.written.size(), links.size());
    return links;
  };
  // Top-level files come before the subfolder's, each set in name order, and the link to the
  // outside folder is skipped. Link names are the file name plus .desktop.
  EXPECT_EQ(walk(IconsProgramsAndDocuments, 50),
            (V{"a.exe.desktop<a.exe", "b.com.desktop<b.com", "c.bat.desktop<c.bat", "d.pif.desktop<d.pif",
               "e.sh.desktop<e.sh", "notes.txt.desktop<notes.txt", "f.exe.desktop<sub/f.exe", "g.exe.desktop<sub/g.exe",
               "h.exe.desktop<sub/h.exe", "readme.txt.desktop<sub/readme.txt"}));
  // Programs only: folders are no programs, so sub is not walked.
  EXPECT_EQ(walk(IconsProgramsOnly, 50), (V{"a.exe.desktop<a.exe", "b.com.desktop<b.com", "c.bat.desktop<c.bat",
                                            "d.pif.desktop<d.pif", "e.sh.desktop<e.sh"}));
  EXPECT_EQ(walk(IconsDocumentsOnly, 50), (V{"notes.txt.desktop<notes.txt", "readme.txt.desktop<sub/readme.txt"}));
  // 11 is the 10 files above plus plain.dat.
  EXPECT_EQ(walk(IconsAllFiles, 50).size(), 11u);  // plain.dat too
  // Limit 2 counts per folder.
  EXPECT_EQ(walk(IconsProgramsOnly, 2), (V{"a.exe.desktop<a.exe", "b.com.desktop<b.com"}));
  EXPECT_EQ(walk(IconsAllFiles, 2), (V{"a.exe.desktop<a.exe", "b.com.desktop<b.com"}));
  // Limit 0: the first name of each folder only.
  EXPECT_EQ(walk(IconsAllFiles, 0), (V{"a.exe.desktop<a.exe"}));
  // An unknown choice writes nothing.
  EXPECT_TRUE(walk(-1, 50).empty());
}

TEST(Checkout, LaterSameNameReplacesAndGroupMenu) {
  arvoktest::ScratchEnv env;
  const std::string r = env.Root() + "/x";
  Touch(r + "/a/same.txt");
  Touch(r + "/b/same.txt");
  // A name with a control character gets no link, so only the two same.txt links are written.
  Touch(r + "/b/bad\x01name.txt");
  const std::string group = env.Root() + "/home/.local/share/applications/tools";
  fs::create_directories(group);
  CheckoutWalker w;
  w.choice = IconsAllFiles;
  w.groupFolder = group;
  w.CreateCheckoutIcons(r);
  // Both files map to the same link path, so the later one, from b, is what remains.
  EXPECT_EQ(w.written, (V{group + "/same.txt.desktop", group + "/same.txt.desktop"}));
  const std::string link = testsupport::ReadFile(group + "/same.txt.desktop");
  EXPECT_NE(link.find(r + "/b/same.txt"), std::string::npos) << link;

  // The directory entry goes under desktop-directories and the merged menu under .config/menus,
  // both named with a fixed prefix and the group. Each link appears in the menu as group-linkname.
  GroupMenuFiles m = WriteGroupMenu("tools", group);
  EXPECT_EQ(m.directoryFile, env.Root() + "/home/.local/share/desktop-directories/arvok-tools.directory");
  EXPECT_EQ(m.menuFile, env.Root() + "/home/.config/menus/applications-merged/arvok-tools.menu");
  EXPECT_NE(testsupport::ReadFile(m.directoryFile).find("Type=Directory\nName=tools\n"), std::string::npos);
  const std::string menu = testsupport::ReadFile(m.menuFile);
  EXPECT_NE(menu.find("<Filename>tools-same.txt.desktop</Filename>"), std::string::npos) << menu;
  EXPECT_NE(menu.find("<Directory>arvok-tools.directory</Directory>"), std::string::npos) << menu;
}

TEST(Checkout, UndoRemovesOnlyWhatWasMade) {
  testsupport::TempDir t("undo");
  const std::string folder = t.path() + "/Downloads/tools";
  const std::string group = t.path() + "/apps/tools";
  Touch(folder + "/old.txt");
  Touch(folder + "/docs/old.txt");
  Touch(group + "/older.desktop");
  Touch(t.path() + "/keep/target.txt");
  fs::create_directory_symlink(t.path() + "/keep", folder + "/keeplink");
  // SnapshotTree does not follow the link, so the target outside never shows up.
  const V before = SnapshotTree(folder);
  EXPECT_EQ(std::count(before.begin(), before.end(), folder + "/keeplink/target.txt"), 0) << "a link was entered";
  Touch(folder + "/new.txt");
  Touch(folder + "/docs/new.txt");
  Touch(folder + "/fresh/deep/new.txt");
  // New files are listed singly, but a new folder only at its top (fresh, not its contents), all
  // in sorted order.
  EXPECT_EQ(AddedPaths(folder, before), (V{folder + "/docs/new.txt", folder + "/fresh", folder + "/new.txt"}));
  Touch(group + "/new.txt.desktop");

  CheckoutRecord rec;
  rec.folder = folder;
  rec.added = AddedPaths(folder, before);
  rec.groupFolder = group;
  rec.shortcuts = {group + "/new.txt.desktop"};
  // With only added paths and shortcuts recorded, undo removes exactly those. The snapshot is
  // restored, and the older shortcut and the link's target are left in place.
  UndoCheckout(rec);
  EXPECT_EQ(SnapshotTree(folder), before);
  EXPECT_TRUE(fs::exists(group + "/older.desktop"));
  EXPECT_FALSE(fs::exists(group + "/new.txt.desktop"));
  EXPECT_TRUE(fs::exists(t.path() + "/keep/target.txt"));

  // Folders the checkout made go whole; a link inside is removed, its target kept.
  rec = {};
  // folderMade and groupMade let undo remove the two folders whole.
  rec.folder = folder;
  rec.folderMade = true;
  rec.groupFolder = group;
  rec.groupMade = true;
  UndoCheckout(rec);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(group));
  EXPECT_TRUE(fs::exists(t.path() + "/keep/target.txt"));
}

// ---------------------------------------------------------------- install

TEST(Install, SetupPathAndTexts) {
  struct Case {
    const char* stored;
    const char* path;
  } cases[] = {{"disk1/setup.exe", "/t/ZipInstall/disk1/setup.exe"},
               {"setup.exe", "/t/ZipInstall/setup.exe"},
               {"disk1\\setup.exe", "/t/ZipInstall/disk1/setup.exe"},
               {"../setup.exe", ""},
               {"a/../../setup.exe", ""},
               {"/etc/setup.exe", ""},
               {"sub/", ""}};
  // Stored names are placed under the base, with backslashes read as separators. Names that climb
  // out, absolute names and folder entries give an empty path and a reason in why, and only they
  // get a reason.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(InstallSetupPath("/t/ZipInstall", c.stored, &why), c.path) << c.stored;
    EXPECT_EQ(why.empty(), *c.path != 0) << c.stored;
  }
  EXPECT_EQ(InstallWhenText("setup.exe"), "When setup.exe completes,\npress the OK button to return to Arvok");
  EXPECT_EQ(InstallLeftText("/t/ZipInstall"), "Files in /t/ZipInstall where not removed");

  testsupport::TempDir t("setup");
  Touch(t.path() + "/s");
  fs::create_symlink(t.path() + "/s", t.path() + "/l");
  fs::create_directory(t.path() + "/d");
  // Only a regular file passes; a symlink to one, a folder or a missing path fails with a reason.
  EXPECT_TRUE(SetupReady(t.path() + "/s"));
  for (const char* n : {"/l", "/d", "/missing"}) {
    std::string why;
    EXPECT_FALSE(SetupReady(t.path() + n, &why));
    EXPECT_FALSE(why.empty());
  }
}

// ---------------------------------------------------------------- virus scan

TEST(VirusScan, ReplaceToken) {
  // Every occurrence is replaced and true is returned.
  std::string p = "a %f b %f";
  EXPECT_TRUE(ReplaceToken(p, "%f", "/r.txt"));
  EXPECT_EQ(p, "a /r.txt b /r.txt");
  p = "*.* *.*";
  // When the value contains the token, only the first occurrence is replaced, so the text never
  // grows without end.
  EXPECT_TRUE(ReplaceToken(p, "*.*", "/vs/*.*"));  // the value holds the token: once
  EXPECT_EQ(p, "/vs/*.* *.*");
  p = "%d %d";
  EXPECT_TRUE(ReplaceToken(p, "%d", "/x%d/"));  // never searched again, never endless
  EXPECT_EQ(p, "/x%d/ %d");
  // false when the token does not occur at all.
  EXPECT_FALSE(ReplaceToken(p, "%f", "x"));
}

TEST(VirusScan, Arguments) {
  // %d becomes the scan folder with a trailing slash, %f the report path, and the first *.* the
  // folder without a slash. When neither folder token is present, the folder is appended. A later
  // *.* or %d is left as text once the folder is placed. Double quotes group words into one
  // argument and are removed.
  const std::string vs = "/tmp/arvok-1/vs", rep = "/tmp/arvok-1/vsp.txt";
  struct Case {
    const char* params;
    V args;
  } cases[] = {
      {"/scan %d /log=%f", {"/scan", vs + "/", "/log=" + rep}},
      {"*.* /r", {vs, "/r"}},
      {"*.* *.*", {vs, "*.*"}},
      {"", {vs}},
      {"%f", {rep, vs}},
      {"-r --log=%f %d", {"-r", "--log=" + rep, vs + "/"}},
      {"*.* %d", {vs, "%d"}},
      {"\"--log=%f x\" %d", {"--log=" + rep + " x", vs + "/"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanArguments(c.params, vs, rep), c.args) << c.params;
}

TEST(VirusScan, ProgramAndReport) {
  testsupport::TempDir t("scanner");
  const std::string s = t.path() + "/my scanner";
  Touch(s, true);
  // An absolute executable path, spaces included, is returned unchanged, and a bare name is looked
  // up as FindProgram does. A relative path with a folder, a missing file or empty text gives "".
  EXPECT_EQ(ScannerProgram(s), s);
  EXPECT_EQ(ScannerProgram("sh"), plat::FindProgram("sh"));
  EXPECT_EQ(ScannerProgram("bin/sh"), "");
  EXPECT_EQ(ScannerProgram(t.path() + "/missing"), "");
  EXPECT_EQ(ScannerProgram(""), "");
  EXPECT_EQ(ReportText("ok \xc3\xa9"), "ok \xc3\xa9");
  // The first input passes through unchanged; the lone final byte of the second is rewritten as
  // two bytes.
  EXPECT_EQ(ReportText("caf\xe9"), "caf\xc3\xa9");
  // Only the file name appears in the question.
  EXPECT_EQ(ScanQuestion("/a/b/Data.zip"), "Scan the contents of Data.zip for virus infection?");
}

// ---------------------------------------------------------------- favourites

TEST(Favorites, RegistryListWithGap) {
  arvoktest::ScratchEnv env;
  {
    // Values at indices 0, 1 and 3 leave a gap at 2.
    auto k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kFavoritesKey, true);
    k.WriteString("Item_0", "/a");
    k.WriteString("Item_1", "/b");
    k.WriteString("Item_3", "/d");
  }
  // Loading stops at the first missing index, so /d is never read.
  V list = LoadFavorites();
  EXPECT_EQ(list, (V{"/a", "/b"}));
  // The duplicate check ignores case.
  EXPECT_FALSE(AddFavoriteUnique(list, "/A"));
  EXPECT_TRUE(AddFavoriteUnique(list, "/c"));
  list.erase(list.begin());
  // Saving writes the list to consecutive indices from 0. Index 2 stays absent, so the next load
  // again stops before Item_3.
  ASSERT_TRUE(SaveFavorites(list));
  auto k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kFavoritesKey);
  EXPECT_EQ(k.ReadString("Item_0"), "/b");
  EXPECT_EQ(k.ReadString("Item_1"), "/c");
  EXPECT_FALSE(k.ValueExists("Item_2"));
  EXPECT_EQ(k.ReadString("Item_3"), "/d");  // behind the gap: never read, never touched
  EXPECT_EQ(LoadFavorites(), (V{"/b", "/c"}));
}

TEST(Favorites, CaptionsAndFolderListing) {
  // A caption is the last path part, with a trailing slash ignored and the root kept as "/".
  EXPECT_EQ(FavoriteCaption("/"), "/");
  EXPECT_EQ(FavoriteCaption("/home/u/Downloads"), "Downloads");
  EXPECT_EQ(FavoriteCaption("/home/u/Downloads/"), "Downloads");
  // A single & is doubled so the menu shows it literally.
  EXPECT_EQ(EscapeMenuText("Tom & Jerry"), "Tom && Jerry");
  EXPECT_EQ(FavoriteArchiveCaption("Data.ZIP"), "Data");
  EXPECT_EQ(JoinPath("/", "Data.zip"), "/Data.zip");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");

  testsupport::TempDir t("fav");
  for (const char* d : {"alpha", "beta", "release.old"}) fs::create_directories(t.path() + "/" + d);
  for (const char* f : {"Data.ZIP", "a.zip", "notes.txt", "zip"}) Touch(t.path() + "/" + f);
  std::vector<std::string> got;
  // Each entry is tagged D: for a folder and A: for an archive.
  for (const auto& e : ScanFavoriteFolder(t.path())) got.push_back((e.folder ? "D:" : "A:") + e.name);
  // Folders come first in descending name order, then files ending in .zip in any case, sorted by
  // byte value so upper case comes first. Other files, including one named just zip, are left out.
  EXPECT_EQ(got, (V{"D:release.old", "D:beta", "D:alpha", "A:Data.ZIP", "A:a.zip"}));
  EXPECT_TRUE(ScanFavoriteFolder(t.path() + "/missing").empty());
}

TEST(Favorites, SearchWalk) {
  testsupport::TempDir t("search");
  const std::string r = t.path() + "/root";
  Touch(r + "/one.zip");
  Touch(r + "/two.ZIP");
  Touch(r + "/a/b/deep.zip");
  Touch(r + "/a/b/c/x.zip");
  Touch(r + "/a/notzip.txt");
  Touch(r + "/mnt/other.zip");  // on a faked second device
  Touch(t.path() + "/outside/o.zip");
  fs::create_directory_symlink(r, r + "/a/loop");
  fs::create_directory_symlink(t.path() + "/outside", r + "/out");
  fs::create_symlink(t.path() + "/outside/o.zip", r + "/a/linked.zip");

  auto run = [&](const std::string& start, std::function<bool(const std::string&, const V&)> stopAt,
                 V* statuses = nullptr) {
    FavoriteSearch s;
    V rows;
    std::string current;
    s.searchable = [](const std::string&) { return true; };
    // Paths containing /mnt report another device, so that folder is not entered.
    s.deviceOf = [&](const std::string& p, const struct stat& st) {
      return p.find("/mnt") != std::string::npos ? uint64_t(st.st_dev) + 1 : uint64_t(st.st_dev);
    };
    s.status = [&](const std::string& text) {
      current = text;
      if (statuses) statuses->push_back(text);
    };
    // Stop is polled with the folder currently being read and the rows reported so far.
    s.stopRequested = [&] { return stopAt && stopAt(current, rows); };
    // Each row is the folder relative to the temp root and its .zip count.
    s.result = [&](const std::string& f, int n) { rows.push_back(Rel(t.path(), f) + "=" + std::to_string(n)); };
    s.SearchFolder(start);
    return rows;
  };
  // Rows come deepest first, one per folder that directly holds .zip files. root has two, while a
  // holds only a text file and a symlinked archive, so it gets no row. Links to folders, inside or
  // outside the tree, are not followed.
  EXPECT_EQ(run(r, nullptr), (V{"root/a/b/c=1", "root/a/b=1", "root=2"}));
  // Stopped while reading root/a/b/c: no row for it nor for a/b, a or root.
  EXPECT_TRUE(run(r, [](const std::string& s, const V&) { return s.find("/c") != std::string::npos; }).empty());
  // Stopped after c was done: its row stays.
  EXPECT_EQ(run(r, [](const std::string&, const V& rows) { return !rows.empty(); }), (V{"root/a/b/c=1"}));
  V statuses;
  // A trailing slash on the start is dropped in the status text, and each folder's status comes
  // before its subfolders'.
  EXPECT_EQ(run(r + "/a/b/", nullptr, &statuses), (V{"root/a/b/c=1", "root/a/b=1"}));
  EXPECT_EQ(statuses, (V{"Searching: " + r + "/a/b", "Searching: " + r + "/a/b/c"}));
  EXPECT_TRUE(run(t.path() + "/missing", nullptr).empty());

  // Pumps once an interval has passed since the start or the last pump, on a
  // machine just booted (the clock near its epoch) as on one up for months.
  using namespace std::chrono_literals;
  // Each clock reading adds a minute, and a pump is due once three minutes have passed since the
  // first reading or the last pump, giving pumps at minutes 3, 6, 9 and so on. The run is repeated
  // near the clock's epoch and far from it.
  for (const auto up : {std::chrono::steady_clock::duration(5min), std::chrono::steady_clock::duration(24h * 100)}) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::minutes>(up).count());
    const auto t0 = std::chrono::steady_clock::time_point{} + up;
    auto now = t0;
    FavoriteSearch s;
    s.searchable = [](const std::string&) { return true; };
    s.clock = [&] { return now += 1min; };  // every reading a minute later
    std::vector<long> pumps;                // minutes since the first reading
    s.pump = [&] { pumps.push_back(long(std::chrono::duration_cast<std::chrono::minutes>(now - t0).count() - 1)); };
    s.pumpInterval = 3min;
    s.SearchFolder(r);
    const long readings = long(std::chrono::duration_cast<std::chrono::minutes>(now - t0).count());
    // At least seven readings guarantee two pumps to compare.
    ASSERT_GE(readings, 7);
    std::vector<long> expected;
    for (long m = 3; m < readings; m += 3) expected.push_back(m);
    EXPECT_EQ(pumps, expected);
  }
}

TEST(Favorites, FixedDrivesFromMountinfo) {
  testsupport::TempDir t("drives");
  const std::string disk = t.path() + "/disk", stick = t.path() + "/stick";
  // The fake sysfs: block entries named by major:minor link to device folders, whose removable
  // file marks sdb as removable and sda as fixed.
  testsupport::WriteFile(t.path() + "/sys/devices/sdb/removable", "1\n");
  testsupport::WriteFile(t.path() + "/sys/devices/sda/removable", "0\n");
  fs::create_directories(t.path() + "/sys/block");
  fs::create_directory_symlink(t.path() + "/sys/devices/sdb", t.path() + "/sys/block/8:16");
  fs::create_directory_symlink(t.path() + "/sys/devices/sda", t.path() + "/sys/block/8:0");
  // Four mounts: the fixed disk, the removable stick, a network share and proc. Only the disk is
  // kept.
  const std::string info = "1 0 8:0 / " + disk + " rw - ext4 /dev/sda rw\n" + "2 0 8:16 / " + stick +
                           " rw - vfat /dev/sdb rw\n" + "3 0 0:40 / " + t.path() + "/share rw - cifs //srv/share rw\n" +
                           "4 0 0:5 / /proc rw - proc proc rw\n";
  testsupport::WriteFile(t.path() + "/mountinfo", info);
  plat::LinuxVolumes v;
  v.mountInfoPath = t.path() + "/mountinfo";
  v.sysBlockPath = t.path() + "/sys/block";
  const V roots = plat::ListDriveRoots(info);
  EXPECT_EQ(FixedDrives(v, roots), (V{disk}));
  EXPECT_EQ(FoldersFoundText(3), "Folders Found: 3");
}
