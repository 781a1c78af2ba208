// The decisions of the entry and archive file commands.
#include "ArvokTestEnv.h"
#include "app/OperationsRules.h"
#include "app/Paths.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace arvok;
using V = std::vector<std::string>;

// The first proposal for an archive is its path without the extension. Proposing the same archive
// again, after a Cancel, falls to the first history entry and then to the fallback folder passed
// last. A different archive clears the remembered folder.
TEST(ExtractProposal, FolderBesideTheArchiveOnceThenTheHistory) {
  struct Case {
    std::string zip, lastArchive, lastFolder;
    V history;
    std::string expect;
    std::string lastFolderAfter;
  } cases[] = {
      {"/dl/tools.zip", "", "", {}, "/dl/tools", ""},
      // After a Cancel for the same archive: the history, else the temp folder.
      {"/dl/tools.zip", "/dl/tools.zip", "/dl/tools", {"/x/last"}, "/x/last", "/dl/tools"},
      {"/dl/tools.zip", "/dl/tools.zip", "/dl/tools", {}, "/tmpdir", "/dl/tools"},
      // Another archive was extracted last: proposed again.
      {"/dl/tools.zip", "/dl/other.zip", "/dl/other", {"/x/last"}, "/dl/tools", ""},
      {"/dl/a.zip", "", "", {}, "/dl/a", ""},
      {"/dl/a.z", "", "", {"/h"}, "/h", ""},  // four characters: no proposal
  };
  for (auto& c : cases) {
    // The folder is passed by reference and may be cleared, so each case works on a copy.
    std::string last = c.lastFolder;
    EXPECT_EQ(ExtractFolderProposal(c.zip, c.lastArchive, last, c.history, "/tmpdir"), c.expect) << c.zip;
    EXPECT_EQ(last, c.lastFolderAfter);
  }
  // Each case sets one of the option struct's last two flags and yields the matching single
  // ExtrOpts value.
  EXPECT_EQ(ExtractOptionsOf({"/f", true, true, false}), zip::ExtrOpts{zip::ExtrOptsEnum::ExtrOverWrite});
  EXPECT_EQ(ExtractOptionsOf({"/f", true, false, true}), zip::ExtrOpts{zip::ExtrOptsEnum::ExtrDirNames});
}

// For a file, only its own entry is picked and extracted without folder names, so it lands
// directly in the temp folder under its file name.
TEST(TempExtract, FilesLandByNameFoldersKeepTheStoredSpelling) {
  zip::EntryNames names;
  std::vector<zip::ZipDirEntry> entries(3);
  entries[0].FileName = names.Add("readme.txt");
  entries[1].FileName = names.Add("Docs/Letters/Hello.txt");
  entries[2].FileName = names.Add("docs/letters/x.txt");
  TFileObject file;
  file.Name = "Docs/Letters/Hello.txt";
  file.Entry = 1;
  TempExtractPlan p = PlanTempExtract("/t", "docs/letters/", file, entries);
  EXPECT_EQ(p.entries, (zip::PickedEntries{{1, "Docs/Letters/Hello.txt"}}));
  EXPECT_FALSE(p.dirNames);
  EXPECT_EQ(p.path, "/t/Hello.txt");
  EXPECT_EQ(p.item, "/t/Hello.txt");

  TFileObject folder;
  folder.Name = "letters";
  folder.IsFolder = true;
  // For a folder, every entry under it is picked, however its stored name is cased ("Docs/Letters"
  // and "docs/letters"), and readme.txt is left out. Folder names are kept. The path uses the
  // first match's stored spelling, and item is the top-level folder.
  p = PlanTempExtract("/t", "docs/", folder, entries);
  EXPECT_EQ(p.entries, (zip::PickedEntries{{1, "Docs/Letters/Hello.txt"}, {2, "docs/letters/x.txt"}}));
  EXPECT_TRUE(p.dirNames);
  EXPECT_EQ(p.path, "/t/Docs/Letters");
  EXPECT_EQ(p.item, "/t/Docs");
  // A folder at the top level has the same path and item.
  folder.Name = "docs";
  p = PlanTempExtract("/t", "", folder, entries);
  EXPECT_EQ(p.path, "/t/Docs");
  EXPECT_EQ(p.item, "/t/Docs");
}

// By name alone, only the extension counts, compared without case. "exe" without a dot is not a
// program.
TEST(Opening, ProgramsAreRecognisedByNameOrContent) {
  for (const char* n : {"setup.EXE", "a.com", "x.Bat", "y.cmd", "z.pif", "s.scr", "run.sh", "app.DESKTOP"})
    EXPECT_TRUE(IsProgramFile(n, "")) << n;
  for (const char* n : {"readme.txt", "exe", "shell.shx", "a.zip"}) EXPECT_FALSE(IsProgramFile(n, "")) << n;
  arvoktest::ScratchEnv env;
  const std::string dir = env.Root() + "/p";
  struct Case {
    const char* name;
    std::string bytes;
    bool exec;
    bool program;
  } cases[] = {{"plain", "hello", false, false},
               {"elf",
                std::string("\x7f"
                            "ELF\x02\x01",
                            6),
                false, true},
               {"script", "#!/bin/sh\necho hi\n", false, true},
               {"bit", "data", true, true}};
  // With a file path, the first bytes or the execute permission can also mark a program. The "bit"
  // case has neither a known header nor a script start, so only its permission makes it one.
  for (const auto& c : cases) {
    const std::string p = dir + "/" + c.name;
    arvoktest::ScratchEnv::Write(p, c.bytes);
    ::chmod(p.c_str(), c.exec ? 0755 : 0644);
    EXPECT_EQ(IsProgramFile(c.name, p), c.program) << c.name;
  }
  // A directory is never a program, whatever its permission bits.
  EXPECT_FALSE(IsProgramFile("folder", dir));
  EXPECT_EQ(ProgramQuestion("run.sh"), "run.sh is a program. Do you want to run it?");
  EXPECT_TRUE(IsZipName("/a/B.ZIP"));
  EXPECT_FALSE(IsZipName("/a/zip"));
}

// The focused row acts when it is selected; otherwise the first selected row acts, and -1 means
// none.
TEST(Opening, ActingRowActivationAndThePopUp) {
  EXPECT_EQ(ActingRow(3, {1, 3}), 3);
  EXPECT_EQ(ActingRow(2, {1, 3}), 1);
  EXPECT_EQ(ActingRow(-1, {}), -1);

  TFileObject txt, folder, data, bin;
  txt.Name = "Docs/ReadMe.TXT";
  folder.Name = "docs";
  folder.IsFolder = true;
  data.Name = "data.abc";
  bin.Name = "tool.bin";
  // Folders open in place. A .TXT name is viewed even with a folder prefix and upper case.
  // data.abc with false goes to Open With, and tool.bin with true to OpenSelected.
  EXPECT_EQ(ActivateDecision(nullptr, true), ActivateAction::Nothing);
  EXPECT_EQ(ActivateDecision(&folder, false), ActivateAction::OpenFolder);
  EXPECT_EQ(ActivateDecision(&txt, true), ActivateAction::View);
  EXPECT_EQ(ActivateDecision(&data, false), ActivateAction::OpenWith);
  EXPECT_EQ(ActivateDecision(&bin, true), ActivateAction::OpenSelected);

  // Inputs are positional: two selection flags, an entry count, the focused object and the flag
  // that separates the "no association" row from "associated". Extract, delete and add stay on in
  // every row.
  struct Case {
    const char* what;
    FileListMenuInputs in;
    bool open, openWith, view, properties;
    MenuDefault def;
  } cases[] = {
      {"nothing selected", {false, false, 3, nullptr, true}, false, false, false, false, MenuDefault::None},
      {"text", {true, true, 3, &txt, true}, true, true, true, true, MenuDefault::View},
      {"folder", {true, false, 3, &folder, true}, true, false, false, false, MenuDefault::Open},
      {"no association", {true, true, 3, &data, false}, false, true, true, true, MenuDefault::OpenWith},
      {"associated", {true, true, 3, &bin, true}, true, true, true, true, MenuDefault::Open},
  };
  for (const auto& c : cases) {
    const FileListMenuStates s = FileListMenuRules(c.in);
    EXPECT_EQ(s.open, c.open) << c.what;
    EXPECT_EQ(s.openWith, c.openWith) << c.what;
    EXPECT_EQ(s.view, c.view) << c.what;
    EXPECT_EQ(s.properties, c.properties) << c.what;
    EXPECT_EQ(s.defaultItem, c.def) << c.what;
    EXPECT_TRUE(s.extract && s.del && s.add) << c.what;
  }
  // Extract turns off when the count is zero.
  EXPECT_FALSE(FileListMenuRules({false, false, 0, nullptr, true}).extract);
}

// A step is two points. The cap of 24 holds only a size already at 24, and the floor of 8 stops
// the step down from 8.
TEST(Viewer, FontSteps) {
  EXPECT_EQ(LargerFont(22), 24);
  EXPECT_EQ(LargerFont(24), 24);
  EXPECT_EQ(LargerFont(23), 25);  // below 24: still one step
  EXPECT_EQ(SmallerFont(10), 8);
  EXPECT_EQ(SmallerFont(8), 8);
  EXPECT_EQ(TestFirstLine("/dl/Tools.zip"), "Testing Tools.zip ...");
}

// A name without an extension gets the default one. "tools2.old" is kept as typed, while "t.gz"
// still gets ".zip" added. A name containing "/", an empty name, "." and ".." are refused with the
// same reason.
TEST(ArchiveFile, RenameTargets) {
  struct Case {
    const char* text;
    const char* expect;  // "" = refused
  } cases[] = {{"tools2", "/dl/tools2.zip"},
               {"tools2.old", "/dl/tools2.old"},
               {"t.gz", "/dl/t.gz.zip"},
               {"ab", "/dl/ab.zip"},
               {"../x", ""},
               {"a/b", ""},
               {"", ""},
               {".", ""},
               {"..", ""}};
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(RenameTarget("/dl/", c.text, ".zip", &why), c.expect) << c.text;
    EXPECT_EQ(why, *c.expect ? "" : "Invalid file name.") << c.text;
  }
  // A folder without its trailing slash is not accepted by MoveTarget. A shortcut takes the
  // archive's name with ".desktop" in place of its extension.
  EXPECT_EQ(MoveTarget("/x/", "a.zip"), "/x/a.zip");
  EXPECT_EQ(MoveTarget("/", "a.zip"), "/a.zip");
  EXPECT_EQ(ShortcutPath("/links/", "tools.zip"), "/links/tools.desktop");
}

// The result is an errno value: EEXIST leaves both files as they were, and 0 means the source has
// moved.
TEST(ArchiveFile, RenameNeverReplaces) {
  arvoktest::ScratchEnv env;
  const std::string a = env.Root() + "/a.zip", b = env.Root() + "/b.zip", c = env.Root() + "/c.zip";
  arvoktest::ScratchEnv::Write(a, "A");
  arvoktest::ScratchEnv::Write(b, "B");
  EXPECT_EQ(RenameNoReplace(a, b), EEXIST);
  EXPECT_EQ(testsupport::ReadFile(a), "A");
  EXPECT_EQ(testsupport::ReadFile(b), "B");
  EXPECT_EQ(RenameNoReplace(a, c), 0);
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(testsupport::ReadFile(c), "A");
}

// An empty archive reports 0 KB with its byte count, a ratio of 100% (nothing over nothing), the
// capitalised name, the folder with its trailing slash and no date when the last argument is 0.
TEST(ArchiveFile, InformationTexts) {
  ArchiveInfoTexts t = ArchiveInformation("/dl/EMPTY.ZIP", {}, 0, 0);
  EXPECT_EQ(t.size, "0 KB (0 bytes)");
  EXPECT_EQ(t.packed, "0 KB (0 bytes)");
  EXPECT_EQ(t.ratio, "100%");
  EXPECT_EQ(t.files, "0");
  EXPECT_EQ(t.name, "Empty.zip");
  EXPECT_EQ(t.caption, "Empty.zip Properties");
  EXPECT_EQ(t.folder, "/dl/");
  EXPECT_EQ(t.date, "");
  // Sums past 4 GiB stay whole.
  std::vector<zip::ZipDirEntry> big(2);
  for (auto& e : big) {
    e.UncompressedSize = 0xC0000000u;
    e.CompressedSize = 0x40000000u;
  }
  t = ArchiveInformation("/dl/big.zip", big, 2, 0);
  EXPECT_EQ(t.size, "6,144.00 MB (6,442,450,944 bytes)");
  EXPECT_EQ(t.packed, "2,048.00 MB (2,147,483,648 bytes)");
  EXPECT_EQ(t.ratio, "67%");
  EXPECT_EQ(t.files, "2");
  // dd mmmm yyyy tt.
  testsupport::ScopedEnv tz("TZ", "UTC");
  tzset();
  EXPECT_EQ(LongDateTimeText(1781434079), "14 June 2026 10:47:59");
}
