/*
 * Checks the desktop helpers inside a scratch environment. TShellLink::Save writes a .desktop file
 * in place of a .lnk. RecycleFile deletes for good or moves to the Trash. MailFile hands a file to
 * an xdg-email found on PATH. HasAssociation asks pluggable hooks for a MIME type and then its
 * handler. The association test clears its hooks at the end so later tests see none.
 */
#include "ArvokTestEnv.h"
#include "app/Desktop.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace arvok;
namespace fs = std::filesystem;

TEST(Desktop, DesktopShortcut) {
  arvoktest::ScratchEnv env;
  const std::string exe = env.Tmp() + "/my prog";
  arvoktest::ScratchEnv::Write(exe, "#!/bin/sh\n");
  // Made executable so the target is a runnable program, unlike the notes.txt document below,
  // which ends up behind xdg-open.
  chmod(exe.c_str(), 0755);
  TShellLink link;
  link.Path = env.Tmp() + "/Start.lnk";
  link.Target = exe;
  // A quote, a percent sign and a dollar sign each need their own escaping under the Exec rules,
  // as the expected line below shows.
  link.Arguments = "\"a b\" 100% $x";
  link.Description = "Runs it";
  link.WorkingDir = env.Tmp();
  ASSERT_TRUE(link.Save());
  // Save swaps the .lnk suffix for .desktop: Start.lnk gives Start.desktop, and the name without
  // suffix becomes Name=Start.
  std::ifstream in(env.Tmp() + "/Start.desktop");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("Name=Start\n"), std::string::npos);
  EXPECT_NE(text.find("Comment=Runs it\n"), std::string::npos);
  // Quoted by the Exec rules, then backslashes doubled as a string value.
  EXPECT_NE(text.find("Exec=\"" + exe + "\" \"a b\" 100%% \"\\\\$x\"\n"), std::string::npos) << text;
  // Only the .desktop file is written; no .lnk file appears beside it.
  EXPECT_FALSE(fs::exists(env.Tmp() + "/Start.lnk"));

  // A document runs through the desktop's opener.
  link.Target = env.Tmp() + "/notes.txt";
  // A path with no suffix still gains one: Notes gives Notes.desktop.
  link.Path = env.Tmp() + "/Notes";
  ASSERT_TRUE(link.Save());
  std::ifstream in2(env.Tmp() + "/Notes.desktop");
  std::string text2((std::istreambuf_iterator<char>(in2)), {});
  EXPECT_NE(text2.find("Exec=xdg-open " + env.Tmp() + "/notes.txt\n"), std::string::npos) << text2;

  // A newline could add keys of its own: refused, nothing written.
  link.Path = env.Tmp() + "/Bad";
  // The embedded newline would start a second Exec line, so Save must return false and leave no
  // file.
  link.Description = "x\nExec=rm -rf ~";
  std::string err;
  EXPECT_FALSE(link.Save(&err));
  EXPECT_FALSE(fs::exists(env.Tmp() + "/Bad.desktop"));
}

TEST(Desktop, RecycleFile) {
  arvoktest::ScratchEnv env;
  // For good: a link goes, its target stays.
  const std::string target = env.Tmp() + "/keep.txt", link = env.Tmp() + "/dir/link";
  arvoktest::ScratchEnv::Write(target, "x");
  arvoktest::ScratchEnv::Write(env.Tmp() + "/dir/a.txt", "a");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Permanent removal of the folder removes the symlink inside it without following it, so the
  // target outside survives.
  EXPECT_EQ(RecycleFile(env.Tmp() + "/dir", false), 0);
  EXPECT_FALSE(fs::exists(env.Tmp() + "/dir"));
  EXPECT_TRUE(fs::exists(target));

  // To the Trash, with its info file.
  EXPECT_EQ(RecycleFile(target, true), 0);
  EXPECT_FALSE(fs::exists(target));
  // The Trash lives under the data folder of the scratch environment's home.
  EXPECT_TRUE(fs::exists(env.Root() + "/home/.local/share/Trash/files/keep.txt"));

  // A Trash that cannot be made is an error, and the file stays.
  const std::string other = env.Tmp() + "/other.txt";
  arvoktest::ScratchEnv::Write(other, "o");
  arvoktest::ScratchEnv::Write(env.Root() + "/blocked", "not a folder");
  // XDG_DATA_HOME now names a regular file, so no Trash folder can be made beneath it.
  env.Set("XDG_DATA_HOME", env.Root() + "/blocked");
  std::string err;
  EXPECT_EQ(RecycleFile(other, true, &err), -1);
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(fs::exists(other));
  // A path that does not exist fails with -1 too, even for permanent removal.
  EXPECT_EQ(RecycleFile(env.Tmp() + "/missing", false, &err), -1);
}

TEST(Desktop, MailFile) {
  arvoktest::ScratchEnv env;
  const std::string bin = env.Root() + "/bin";
  // PATH names only a folder that does not exist yet, so no xdg-email can be found.
  env.Set("PATH", bin);
  EXPECT_FALSE(MailFile("/x/a.zip"));  // no mail program
  const std::string log = env.Root() + "/argv.txt";
  // The script writes each argument it receives on a line of its own, so the log shows exactly how
  // MailFile split its arguments.
  arvoktest::ScratchEnv::Write(bin + "/xdg-email", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " + log + "\n");
  chmod((bin + "/xdg-email").c_str(), 0755);
  EXPECT_TRUE(MailFile("/x/my archive.zip"));
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The subject is the file name part, and the path with its space arrives as one argument.
  EXPECT_EQ(text, "--subject\nmy archive.zip\n--attach\n/x/my archive.zip\n");
  // A nonzero exit status from the mail program makes MailFile return false.
  arvoktest::ScratchEnv::Write(bin + "/xdg-email", "#!/bin/sh\nexit 3\n");
  EXPECT_FALSE(MailFile("/x/a.zip"));
}

TEST(Desktop, HasAssociation) {
  arvoktest::ScratchEnv env;
  int asked = 0;
  // The first hook maps a name to a MIME type, with an empty result for unknown names; the second
  // maps a type to a handler and counts how often it is asked.
  SetAssociationHooks(
      {[](const std::string& n) { return n.size() > 4 && n.substr(n.size() - 4) == ".txt" ? "text/plain" : ""; },
       [&](const std::string& mime) {
         ++asked;
         return mime == "text/plain" ? std::string("editor.desktop") : std::string();
       }});
  EXPECT_TRUE(HasAssociation("a.txt"));
  // Both names give text/plain, so the second answer comes from the cache and asked stays at 1.
  EXPECT_TRUE(HasAssociation("b.txt"));  // cached by type
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(HasAssociation("a.unknown"));
  // A folder counts as associated, although the name hook gives it no type.
  EXPECT_TRUE(HasAssociation(env.Tmp()));  // a folder
  SetAssociationHooks({});
}
