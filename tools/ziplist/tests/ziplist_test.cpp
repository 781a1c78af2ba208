// The tool's output is what later checks read: its exact form.
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/ZipBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

using namespace testsupport;
using namespace testsupport::zipbytes;

namespace {

// Runs the tool with its output going to outPath and its errors to
// errPath; the exit status.
int Spawn(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath = "/dev/null") {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all{ZIPLIST};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  char* envp[] = {nullptr};
  pid_t pid = 0;
  int st = -1;
  if (posix_spawn(&pid, ZIPLIST, &fa, nullptr, argv.data(), envp) == 0) ::waitpid(pid, &st, 0);
  posix_spawn_file_actions_destroy(&fa);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string RunTool(const std::vector<std::string>& args, const std::string& dir, int* status) {
  const std::string out = dir + "/.out";
  *status = Spawn(args, out);
  return ReadFile(out);
}

}  // namespace

TEST(ZipListTool, PrintsEntriesStateAndMessages) {
  TempDir dir;
  std::vector<TEntry> es = TwoEntries();
  es[0].name = "tab\there.txt";
  WriteFile(dir / "a.exe", BuildZip(es, "line one\nline two", std::string(1000, 'S'), false));
  int st = -1;
  const std::string out = RunTool({dir / "a.exe"}, dir.path(), &st);
  EXPECT_EQ(st, 0);
  const size_t second = LocalHeader(es[0]).size();
  EXPECT_EQ(out,
            "tab\\there.txt\t0\t11111111\t12\t12\t5a8c6b2d\t788\t81a40000\t0\n"
            "docs/guide.txt\t0\t22222222\t100\t100\t5a8c6b2d\t788\t41ed0010\t" +
                std::to_string(second) +
                "\n"
                "comment\tline one\\nline two\n"
                "ZipDataOffset\t1000\n"
                "IsSpanned\t0\n"
                "message\t10203\tWarning - Error in zip structure!\n");

  WriteFile(dir / "bad.zip", std::string(100, 'x'));
  EXPECT_EQ(RunTool({dir / "bad.zip"}, dir.path(), &st),
            "comment\t\nZipDataOffset\t0\nIsSpanned\t0\nmessage\t11036\tThis archive is not a valid Zip archive\n");
  EXPECT_EQ(st, 1);
  RunTool({}, dir.path(), &st);
  EXPECT_EQ(st, 2);
}

TEST(ZipListTool, ControlBytesInNamesAreEscaped) {
  TempDir dir;
  TEntry a;
  a.name = std::string("a\x1b[2J\0\x7f.txt", 11);
  WriteFile(dir / "c.zip", BuildZip({a}));
  int st = -1;
  const std::string out = RunTool({dir / "c.zip"}, dir.path(), &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(out.substr(0, out.find('\t')), "a\\x1b[2J\\x00\\x7f.txt");
}


// A list that cannot be written out (a full disk) is no list: status 1,
// also when the whole list is shorter than one piece of output.
TEST(ZipListTool, AListThatCannotBeWrittenFails) {
  TempDir dir;
  WriteFile(dir / "a.zip", BuildZip(TwoEntries()));
  std::vector<TEntry> many;
  for (int i = 0; i < 2000; ++i) {
    TEntry e;
    e.name = "folder/entry" + std::to_string(i) + ".txt";
    many.push_back(e);
  }
  WriteFile(dir / "many.zip", BuildZip(many));
  for (const char* name : {"a.zip", "many.zip"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Spawn({dir / name}, "/dev/full"), 1);
    EXPECT_EQ(Spawn({dir / name}, "/dev/null"), 0);
  }
}

// A missing or unreadable archive is named with the cause on stderr; no
// list, status 1.
TEST(ZipListTool, AMissingArchiveIsNamedWithItsCause) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.zip");
  const struct {
    std::string archive, cause;
  } rows[] = {{dir / "missing.zip", "No such file or directory"}, {dir / "folder.zip", "Is a directory"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.archive);
    const std::string out = dir / ".out", err = dir / ".err";
    EXPECT_EQ(Spawn({row.archive}, out, err), 1);
    EXPECT_EQ(ReadFile(out), "");
    EXPECT_EQ(ReadFile(err), "ziplist: cannot read the archive " + row.archive + ": " + row.cause + "\n");
  }
}

// A file the component refuses as a whole, of any size (a .zip of an end
// record's size or less among them), is no list: status 1, and the archive
// is named on stderr with the component's message, which the list keeps in
// its place too.
TEST(ZipListTool, AnArchiveRefusedWholeIsNamedOnStandardError) {
  TempDir dir;
  std::string overlapping = BuildZip(TwoEntries());
  // The second record's local header at the first's.
  const size_t second = LocalHeader(TwoEntries()[0]).size() + LocalHeader(TwoEntries()[1]).size() +
                        CentralHeader(TwoEntries()[0], 0).size();
  Set32(overlapping, second + 42, 0);
  const std::string notAnArchive = "This archive is not a valid Zip archive";
  const struct {
    const char* name;
    std::string bytes;
    int id;
    std::string says;  // on stderr: a line break of the message is a blank
  } rows[] = {
      {"first.zip", std::string("PK\x07\x08PK\x03\x04", 8) + std::string(40, 'x'), 11045,
       "This is the first file in a backup set, please choose the last file of this set"},
      {"one-byte.zip", "P", 11036, notAnArchive},
      {"signature.zip", std::string("PK\x05\x06", 4), 11036, notAnArchive},
      {"record-size.zip", std::string(22, 'T'), 11036, notAnArchive},
      {"text.zip", std::string(5000, 'T'), 11036, notAnArchive},
      {"overlap.zip", overlapping, 11051,
       "The entries of this archive overlap one another or its directory; it is refused"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir / row.name, out = dir / ".out", err = dir / ".err";
    WriteFile(path, row.bytes);
    EXPECT_EQ(Spawn({path}, out, err), 1);
    EXPECT_EQ(ReadFile(err), "ziplist: the archive " + path + " is refused: " + row.says + "\n");
    std::string listed = row.says;
    if (row.id == 11045) listed.replace(listed.find(", ") + 1, 1, "\\n");
    EXPECT_NE(ReadFile(out).find("message\t" + std::to_string(row.id) + "\t" + listed + "\n"), std::string::npos)
        << ReadFile(out);
  }
  // An empty file: a new archive to the component, whose writers take the
  // name so, but nothing to list.
  const std::string empty = dir / "empty.zip", out = dir / ".out", err = dir / ".err";
  WriteFile(empty, "");
  EXPECT_EQ(Spawn({empty}, out, err), 1);
  EXPECT_EQ(ReadFile(err), "ziplist: the archive " + empty + " is an empty file: no archive has been written to it\n");
}
