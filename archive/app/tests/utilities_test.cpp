/*
 * Checks the app's standalone helpers against fixed expectations: size and ratio text, name masks
 * and path pieces, command splitting and process start, desktop shortcuts, the trash, mail and
 * file associations. Table tests loop over a local Case array and print the failing input with
 * each mismatch. Tests that touch files or the environment first create a ScratchEnv and work only
 * beneath its Tmp() or Root() folders. Global state that a test changes, such as the current
 * folder or the association hooks, is put back before the test ends.
 */
#include "ArvokTestEnv.h"
#include "app/Desktop.h"
#include "app/NumberText.h"
#include "app/Paths.h"
#include "app/Programs.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace arvok;
namespace fs = std::filesystem;

// With bytes true, sizes below 1024 stay exact, with thousands separators. With bytes false, even
// 1 byte shows as KB. MB is the largest unit: 5<<40 bytes / 1048576 gives 5,242,880.00 MB.
TEST(Misc, SizeText) {
  struct Case {
    int64_t size;
    bool bytes;
    const char* text;
  } cases[] = {
      {1023, true, "1,023 bytes"}, {1024, true, "1.00 KB"},   {1, false, "0.01 KB"},
      {0, false, "0 KB"},          {1048576, true, "1.00 MB"}, {1048576, false, "1.00 MB"},
      {512, true, "512 bytes"},    {1536, true, "1.50 KB"},   {12582912, false, "12.00 MB"},
      {int64_t(5) << 40, true, "5,242,880.00 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.size, c.bytes), c.text) << c.size;
}

TEST(Misc, CompressionRatio) {
  // A zero original size reports 100 rather than dividing by zero.
  EXPECT_EQ(CompressionRatio(0, 0), 100);
  EXPECT_EQ(CompressionRatio(1000, 250), 75);
  EXPECT_EQ(CompressionRatio(100, 150), -50);
  // The saving is 100 - 100*packed/original, rounded half to even: 200,1 gives 99.5, which rounds
  // to 100.
  EXPECT_EQ(CompressionRatio(200, 1), 100);    // 99.5 -> 100 (even)
  EXPECT_EQ(CompressionRatio(200, 3), 98);     // 98.5 -> 98 (even)
  EXPECT_EQ(CompressionRatio(200, 303), -52);  // -51.5 -> -52 (even)
}

// A mask matches the whole name, ignoring letter case. "*.*" needs a dot, so "readme" fails. An
// empty mask matches only an empty name.
TEST(Misc, MatchesMask) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"readme", "*.*", false}, {"README", "readme", true}, {"readme1", "readme", false},
      {"readme", "read", false}, {"a.txt", "*.tx?", true},  {"abc.txt", "a*.txt", true},
      {"abab", "*b", false},     {"", "?", false},          {"anything", "*", true},
      {"A.TXT", "*.txt", true},  {"x", "", false},          {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

// FolderPart keeps the trailing slash. RemoveExtension looks only at the last component, so
// "/dir.old/file" is unchanged. NormalizeEntryName lowers the case and turns backslashes into
// slashes.
TEST(Misc, NameParts) {
  EXPECT_EQ(FileNamePart("dir/sub/file.txt"), "file.txt");
  EXPECT_EQ(FolderPart("dir/sub/file.txt"), "dir/sub/");
  EXPECT_EQ(FileNamePart("file"), "file");
  EXPECT_EQ(FolderPart("file"), "");
  EXPECT_EQ(RemoveExtension("/dir.old/file"), "/dir.old/file");
  EXPECT_EQ(RemoveExtension("a.zip"), "a");
  EXPECT_EQ(NormalizeEntryName("Docs\\Sub/X.TXT"), "docs/sub/x.txt");
  EXPECT_EQ(CapitalizeName("README.TXT"), "Readme.txt");
  EXPECT_EQ(CapitalizeName(""), "");
}

TEST(Misc, ExpandLongPath) {
  arvoktest::ScratchEnv env;
  const std::string d = env.Tmp() + "/Program Files";
  fs::create_directories(d + "/Sub");
  EXPECT_EQ(ExpandLongPath("/"), "/");
  // "." and ".." are resolved, so the result has no such components.
  EXPECT_EQ(ExpandLongPath(d + "/./Sub/../Sub"), d + "/Sub");
  const std::string cwd = fs::current_path();
  fs::current_path(env.Tmp());
  // A relative name is resolved against the current folder. The folder is restored on the next
  // line so that later tests are unaffected.
  EXPECT_EQ(ExpandLongPath("Program Files"), d);
  fs::current_path(cwd);
  try {
    ExpandLongPath(d + "/missing/x");
    // Reached only when no LongPathError was thrown.
    FAIL();
  } catch (const LongPathError& e) {
    EXPECT_EQ(std::string(e.what()), "Path " + d + "/missing/x does not exist!");
  }
}

// Quotes group words and are removed, and \" yields a literal quote. "" yields an empty word. $, *
// and ; pass through as text, with no shell expansion.
TEST(Misc, SplitCommand) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  \"/opt/my prog\"  \"x y\" z ", {"/opt/my prog", "x y", "z"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"a \"\" b", {"a", "", "b"}},
      {"$HOME *.txt ;ls", {"$HOME", "*.txt", ";ls"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommand(c.text), c.words) << c.text;
}

TEST(Misc, StartProcessReportsAFailedStart) {
  std::string err;
  // A failed start gives an invalid handle and an error text that names the program.
  EXPECT_FALSE(StartProcess("no-such-program-here --x", &err).valid());
  EXPECT_NE(err.find("no-such-program-here"), std::string::npos);
  plat::ProcessHandle h = StartProcess("true");
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(plat::WaitForProgram(h, false), 0);
}

// Save writes Path with its extension replaced by .desktop and writes no .lnk file.
TEST(Misc, DesktopShortcut) {
  arvoktest::ScratchEnv env;
  const std::string exe = env.Tmp() + "/my prog";
  arvoktest::ScratchEnv::Write(exe, "#!/bin/sh\n");
  chmod(exe.c_str(), 0755);
  TShellLink link;
  link.Path = env.Tmp() + "/Start.lnk";
  link.Target = exe;
  link.Arguments = "\"a b\" 100% $x";
  link.Description = "Runs it";
  link.WorkingDir = env.Tmp();
  ASSERT_TRUE(link.Save());
  std::ifstream in(env.Tmp() + "/Start.desktop");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("Name=Start\n"), std::string::npos);
  EXPECT_NE(text.find("Comment=Runs it\n"), std::string::npos);
  // Quoted by the Exec rules, then backslashes doubled as a string value.
  EXPECT_NE(text.find("Exec=\"" + exe + "\" \"a b\" 100%% \"\\\\$x\"\n"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(env.Tmp() + "/Start.lnk"));

  // A document runs through the desktop's opener.
  link.Target = env.Tmp() + "/notes.txt";
  link.Path = env.Tmp() + "/Notes";
  // A Path without an extension also gets .desktop. A target that is not executable opens through
  // xdg-open.
  ASSERT_TRUE(link.Save());
  std::ifstream in2(env.Tmp() + "/Notes.desktop");
  std::string text2((std::istreambuf_iterator<char>(in2)), {});
  EXPECT_NE(text2.find("Exec=xdg-open " + env.Tmp() + "/notes.txt\n"), std::string::npos) << text2;

  // A newline could add keys of its own: refused, nothing written.
  link.Path = env.Tmp() + "/Bad";
  link.Description = "x\nExec=rm -rf ~";
  std::string err;
  // A newline in a field makes Save fail and write nothing.
  EXPECT_FALSE(link.Save(&err));
  EXPECT_FALSE(fs::exists(env.Tmp() + "/Bad.desktop"));
}

TEST(Misc, RecycleFile) {
  arvoktest::ScratchEnv env;
  // For good: a link goes, its target stays.
  const std::string target = env.Tmp() + "/keep.txt", link = env.Tmp() + "/dir/link";
  arvoktest::ScratchEnv::Write(target, "x");
  arvoktest::ScratchEnv::Write(env.Tmp() + "/dir/a.txt", "a");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Deleting for good removes the folder and the link inside it without following the link.
  EXPECT_EQ(RecycleFile(env.Tmp() + "/dir", false), 0);
  EXPECT_FALSE(fs::exists(env.Tmp() + "/dir"));
  EXPECT_TRUE(fs::exists(target));

  // To the Trash, with its info file.
  EXPECT_EQ(RecycleFile(target, true), 0);
  EXPECT_FALSE(fs::exists(target));
  // Recycling moves the file into Trash/files under the data folder, here
  // Root()/home/.local/share.
  EXPECT_TRUE(fs::exists(env.Root() + "/home/.local/share/Trash/files/keep.txt"));

  // A Trash that cannot be made is an error, and the file stays.
  const std::string other = env.Tmp() + "/other.txt";
  arvoktest::ScratchEnv::Write(other, "o");
  arvoktest::ScratchEnv::Write(env.Root() + "/blocked", "not a folder");
  // Pointing XDG_DATA_HOME at a plain file makes the Trash impossible to create.
  env.Set("XDG_DATA_HOME", env.Root() + "/blocked");
  std::string err;
  EXPECT_EQ(RecycleFile(other, true, &err), -1);
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(RecycleFile(env.Tmp() + "/missing", false, &err), -1);
}

TEST(Misc, MailFile) {
  arvoktest::ScratchEnv env;
  const std::string bin = env.Root() + "/bin";
  // The bin folder does not exist yet, so no mail program can be found.
  env.Set("PATH", bin);
  EXPECT_FALSE(MailFile("/x/a.zip"));  // no mail program
  const std::string log = env.Root() + "/argv.txt";
  // The script writes each argument it receives on its own line.
  arvoktest::ScratchEnv::Write(bin + "/xdg-email", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " + log + "\n");
  chmod((bin + "/xdg-email").c_str(), 0755);
  EXPECT_TRUE(MailFile("/x/my archive.zip"));
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The subject is the bare file name and the attachment is the full path, each passed as one
  // argument despite the space.
  EXPECT_EQ(text, "--subject\nmy archive.zip\n--attach\n/x/my archive.zip\n");
  arvoktest::ScratchEnv::Write(bin + "/xdg-email", "#!/bin/sh\nexit 3\n");
  // A non-zero exit from the mail program makes MailFile return false.
  EXPECT_FALSE(MailFile("/x/a.zip"));
}

TEST(Misc, HasAssociation) {
  arvoktest::ScratchEnv env;
  int asked = 0;
  // The first hook maps a name to a MIME type, and the second maps a type to a handler. asked
  // counts the calls to the second hook.
  SetAssociationHooks({[](const std::string& n) { return n.size() > 4 && n.substr(n.size() - 4) == ".txt" ? "text/plain" : ""; },
                       [&](const std::string& mime) {
                         ++asked;
                         return mime == "text/plain" ? std::string("editor.desktop") : std::string();
                       }});
  EXPECT_TRUE(HasAssociation("a.txt"));
  EXPECT_TRUE(HasAssociation("b.txt"));  // cached by type
  // Two .txt names cost one handler lookup, because results are cached per type.
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(HasAssociation("a.unknown"));
  EXPECT_TRUE(HasAssociation(env.Tmp()));  // a folder
  // Clearing the hooks keeps this test's lambdas, which capture a local variable, out of later
  // tests.
  SetAssociationHooks({});
}

TEST(Misc, SpecialFolders) {
  arvoktest::ScratchEnv env;
  // The expectations place the home folder at Root()/home.
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::DesktopDirectory), env.Root() + "/home/Desktop");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::Programs), env.Root() + "/home/.local/share/applications");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::MyComputer), env.Root() + "/home");
  env.Set("TMPDIR", "relative");
  // A relative TMPDIR is ignored in favour of /tmp.
  EXPECT_EQ(TempPath(), "/tmp");
}
