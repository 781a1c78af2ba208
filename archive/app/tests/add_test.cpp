/*
 * Tests the Add command's rules, with no window and no engine. The rules are free functions, each
 * called with literal cases: compression levels, option sets, path preparation and the common
 * folder, which files count as empty archives, archive names, the spanning list and file-dialog
 * filters. Only the path and empty-archive tests touch disk, inside a scratch folder made for each
 * test.
 */
#include "ArvokTestEnv.h"
#include "app/AddRules.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

using namespace arvok;
using zip::AddOptsEnum;
using V = std::vector<std::string>;

// Each pair is a dialog index and the level expected when the default is 6: 0→9, 1→7, 2→5, 3→2,
// 4→0. The out-of-range indexes 5 and -1 both expect 6, the same as the second argument.
TEST(AddRules, CompressionLevelsAndOptions) {
  const int levels[][2] = {{0, 9}, {1, 7}, {2, 5}, {3, 2}, {4, 0}, {5, 6}, {-1, 6}};
  for (auto [index, level] : levels) EXPECT_EQ(CompLevelFor(index, 6), level) << index;

  // The AddChoices are filled by position. The second field varies with the update action (0–3,
  // with 7 out of range) and the third with spanning (0, 1, 2). Setting all four bools still
  // yields only recursion and hidden files.
  struct Case {
    AddChoices c;
    std::set<AddOptsEnum> want;
  } cases[] = {
      {{0, 0, 2, false, false, false, false}, {}},
      {{0, 1, 2}, {AddOptsEnum::AddFreshen}},
      {{0, 2, 2}, {AddOptsEnum::AddMove}},
      {{0, 3, 2}, {AddOptsEnum::AddUpdate}},
      {{0, 7, 2}, {}},  // an unknown action adds nothing
      {{0, 0, 0}, {AddOptsEnum::AddDiskSpan}},
      {{0, 0, 1}, {AddOptsEnum::AddDiskSpanErase}},
      {{0, 0, 2, true, true, true, true}, {AddOptsEnum::AddRecurseDirs, AddOptsEnum::AddHiddenFiles}},
  };
  for (const auto& k : cases) {
    const zip::AddOpts o = AddOptionsFor(k.c);
    // Every option value from 0 through AddDiskSpanErase is checked both ways, so an unexpected
    // extra option fails as surely as a missing one.
    for (unsigned e = 0; e <= unsigned(AddOptsEnum::AddDiskSpanErase); ++e) {
      const auto opt = AddOptsEnum(e);
      // Encryption and folder names are PerformAdd's own.
      EXPECT_EQ(o.Has(opt), k.want.count(opt) > 0) << "action " << k.c.AddActionIndex << " option " << e;
    }
  }
}

TEST(AddRules, PathsAndTheCommonFolder) {
  arvoktest::ScratchEnv env;
  const std::string r = env.Root();
  std::filesystem::create_directories(r + "/a/b");
  V paths = {r + "/a/", r + "/a/b", r + "/a/f.txt"};
  PreparePaths(paths, [](const std::string& p) { return std::filesystem::is_directory(p); });
  EXPECT_EQ(paths, (V{r + "/a/*.*", r + "/a/b/*.*", r + "/a/f.txt"}));

  struct Case {
    V in;
    bool keep;
    std::string folder;
    V out;
  } cases[] = {
      // One folder: its files without its name; kept, with its name.
      {{"/h/u/docs/*.*"}, false, "/h/u/docs", {"*.*"}},
      {{"/h/u/docs/*.*"}, true, "/h/u", {"docs/*.*"}},
      // Files of two folders: the folder above both.
      {{"/h/u/x/one.txt", "/h/u/y/two.txt"}, false, "/h/u", {"x/one.txt", "y/two.txt"}},
      // Components, not characters: /h/ab and /h/abc have /h in common.
      {{"/h/ab/1", "/h/abc/2"}, false, "/h", {"ab/1", "abc/2"}},
      // Two top folders and a root file: the root keeps its "/".
      {{"/a/f", "/b/g"}, false, "/", {"a/f", "b/g"}},
      {{"/f"}, false, "/", {"f"}},
      {{"/a/*.*"}, true, "/", {"a/*.*"}},
      // The shortest folder is not always the common one.
      {{"/h/u/x/1", "/h/v/2"}, false, "/h", {"u/x/1", "v/2"}},
  };
  // CommonFolder returns the folder and rewrites the paths in place so they are relative to it, or
  // to its parent when folder names are kept.
  for (auto& c : cases) {
    V p = c.in;
    EXPECT_EQ(CommonFolder(p, c.keep), c.folder) << c.in[0];
    EXPECT_EQ(p, c.out) << c.in[0];
  }
}

TEST(AddRules, OnlyAnEmptyFileOrABareEndRecordMakesWay) {
  arvoktest::ScratchEnv env;
  const std::string r = env.Root();
  // The signature plus 18 zero bytes makes a 22-byte bare end record.
  std::string end = "PK\x05\x06";
  end.append(18, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    bool disposable;
  } cases[] = {
      {"empty.zip", "", true},
      {"end.zip", end, true},
      {"text.zip", "twenty-two bytes here.", false},
      {"entries.zip", std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0", 12) + std::string(10, '\0'), false},
  };
  for (const auto& c : cases) {
    // Every case is either 0 or 22 bytes long; the 22-byte text file has the length of an end
    // record. Size alone therefore cannot decide, and the bytes must.
    ASSERT_EQ(c.bytes.size() == 0 || c.bytes.size() == 22, true) << c.name;
    env.Write(r + "/" + c.name, c.bytes);
    EXPECT_EQ(IsDisposableEmptyArchive(r + "/" + c.name), c.disposable) << c.name;
  }
  // A missing path and a folder are never disposable.
  EXPECT_FALSE(IsDisposableEmptyArchive(r + "/missing.zip"));
  EXPECT_FALSE(IsDisposableEmptyArchive(r));  // a folder
}

TEST(AddRules, Names) {
  const std::pair<const char*, const char*> news[] = {
      {"/d/Backup", "/d/Backup.zip"},           {"/d/BACKUP.ZIP", "/d/BACKUP.ZIP.zip"}, {"/d/a.zip", "/d/a.zip"},
      {"/d/my.zipper.zip", "/d/my.zipper.zip"}, {"/d/x.zip.zip", "/d/x.zip.zip"},       {"/d/a.Zip", "/d/a.Zip.zip"},
  };
  // ".zip" is appended unless the name already ends in lowercase ".zip". The check is
  // case-sensitive, so "/d/a.Zip" becomes "/d/a.Zip.zip".
  for (auto [in, out] : news) EXPECT_EQ(NewArchiveName(in), out) << in;

  // QuickAddArchiveName swaps the last extension for .zip and, while that name exists, tries [2],
  // [3] and so on. A name without an extension just gets .zip.
  std::set<std::string> existing;
  auto exists = [&](const std::string& p) { return existing.count(p) > 0; };
  EXPECT_EQ(QuickAddArchiveName("/docs/report.doc", exists), "/docs/report.zip");
  existing.insert("/docs/report.zip");
  EXPECT_EQ(QuickAddArchiveName("/docs/report.doc", exists), "/docs/report[2].zip");
  existing.insert("/docs/report[2].zip");
  EXPECT_EQ(QuickAddArchiveName("/docs/report.doc", exists), "/docs/report[3].zip");
  EXPECT_EQ(QuickAddArchiveName("/docs/my.folder", exists), "/docs/my.zip");
  EXPECT_EQ(QuickAddArchiveName("/docs/plain", exists), "/docs/plain.zip");
}

TEST(AddRules, SpanningList) {
  struct Case {
    bool removable, exists;
    V items;
    bool enabled;
    int selection;
    int index;
  } cases[] = {
      {true, false, {"Automatic", "Automatic + auto erase disk prompt", "No spanning"}, true, 1, 1},
      {true, false, {"Automatic", "Automatic + auto erase disk prompt", "No spanning"}, true, 0, 0},
      {true, true, {"File already exists"}, false, 0, 2},
      {false, false, {"Removable media only"}, false, 0, 2},
      {false, true, {"Removable media only"}, false, 0, 2},
  };
  // With removable media and no existing file, three enabled choices are offered and the index is
  // the selection. Otherwise one disabled item explains why, and the index is 2, the position of
  // "No spanning" in the full list.
  for (const auto& c : cases) {
    const SpanList s = SpanListFor(c.removable, c.exists);
    EXPECT_EQ(s.items, c.items);
    EXPECT_EQ(s.enabled, c.enabled);
    EXPECT_EQ(SpanIndexFor(c.removable, c.exists, c.selection), c.index);
  }
}

TEST(AddRules, DialogFilters) {
  // Each "label|patterns" pair becomes "label (patterns)". "*.*" becomes "*", ";" separators
  // become spaces, and a label's own parenthesised list is replaced. An empty string gives no
  // filters.
  EXPECT_EQ(DialogNameFilters("All files (*.*)|*.*|Text files (*.txt)|*.txt|Graphic files|*.bmp;*.gif"),
            (V{"All files (*)", "Text files (*.txt)", "Graphic files (*.bmp *.gif)"}));
  EXPECT_EQ(DialogNameFilters("Zip files|*.ZIP|All files (*.*)|*.*"), (V{"Zip files (*.ZIP)", "All files (*)"}));
  EXPECT_EQ(DialogNameFilters(""), V{});
  // A trailing slash is removed except from the root "/" itself.
  EXPECT_EQ(TrimInitialDir("/home/u/"), "/home/u");
  EXPECT_EQ(TrimInitialDir("/"), "/");
}
