// The tool's exit status: success only when every file it was asked to
// handle was handled, and the ones that were not are named.
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/ZipBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

using namespace testsupport;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome Tool(const std::vector<std::string>& args, const std::string& dir) {
  const std::string out = dir + "/.out", err = dir + "/.err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all{ZIPCLI};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  char* envp[] = {nullptr};
  pid_t pid = 0;
  int st = -1;
  Outcome r;
  if (posix_spawn(&pid, ZIPCLI, &fa, nullptr, argv.data(), envp) == 0) ::waitpid(pid, &st, 0);
  posix_spawn_file_actions_destroy(&fa);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

TEST(ZipCliTool, ExitsNonZeroNamingWhatWasNotHandled) {
  TempDir dir;
  const std::string zip = dir / "x.zip";
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "b.txt", "b");
  Outcome r = Tool({"add", zip, dir / "a.txt"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // One of two added, one name matching nothing.
  r = Tool({"add", zip, dir / "b.txt", dir / "none*.txt"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find("none*.txt"), std::string::npos) << r.err;
  // Names matching the same entry are each handled.
  r = Tool({"add", zip, dir / "a.txt"}, dir.path());
  r = Tool({"delete", zip, "*.txt", "b.txt"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  Tool({"add", zip, dir / "a.txt"}, dir.path());
  // A delete with a name matching nothing beside one that matches.
  r = Tool({"delete", zip, "a.txt", "missing.txt"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
}

// Names from an archive are outside input: on a terminal no control byte
// arrives raw, and a NUL does not cut the message that names the entry.
TEST(ZipCliTool, HostileNamesArePrintedEscapedAndWhole) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  TEntry a;
  a.name = std::string("evil\x1b]0;X\0e.txt", 15);
  a.data = "hello";
  TEntry b;
  b.name = "bell\x07.txt";
  b.data = "x";
  WriteFile(dir / "h.zip", BuildZip({a, b}));
  for (const char* verb : {"test", "extract"}) {
    std::vector<std::string> args{verb, dir / "h.zip"};
    if (std::string(verb) == "extract") args.push_back(dir / "out");
    const Outcome r = Tool(args, dir.path());
    EXPECT_EQ(r.status, 1) << verb;
    for (const std::string* text : {&r.out, &r.err})
      for (char c : *text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << verb << ": " << *text;
    EXPECT_NE(r.out.find("evil\\x1b]0;X\\x00e.txt: unsafe name refused"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("file: evil\\x1b]0;X\\x00e.txt (5 bytes)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bell\\x07.txt"), std::string::npos) << r.out;
  }
}

// A refused archive gets its one message, not a second one saying no archive
// was named.
TEST(ZipCliTool, ARefusedArchiveGetsOneMessage) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  std::string bytes = BuildZip(TwoEntries());
  // A ZIP64 end locator just before the end record.
  bytes.insert(bytes.size() - 22, std::string("PK\x06\x07", 4) + std::string(16, '\0'));
  WriteFile(dir / "z64.zip", bytes);
  for (const char* verb : {"test", "extract"}) {
    std::vector<std::string> args{verb, dir / "z64.zip"};
    if (std::string(verb) == "extract") args.push_back(dir / "out");
    const Outcome r = Tool(args, dir.path());
    EXPECT_EQ(r.status, 1) << verb;
    EXPECT_NE(r.out.find("Zip64"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("no zip file specified"), std::string::npos) << r.out;
  }
}

// A spanned set from a shell: part files of at most the size asked, then
// extracted through its last part; a size that is no size is refused.
TEST(ZipCliTool, SpannedSetWrittenAndExtracted) {
  TempDir dir;
  std::string noise(20000, '\0');
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  WriteFile(dir / "in/noise.bin", noise);
  Outcome r = Tool({"add", dir / "set.zip", "--level", "0", "--span", "8k", dir / "in/noise.bin"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string last = dir / "set003.zip";
  EXPECT_NE(r.out.find("spanned set, last part " + last), std::string::npos) << r.out;
  for (const char* part : {"set001.zip", "set002.zip", "set003.zip"}) EXPECT_LE(ReadFile(dir / part).size(), 8192u);
  EXPECT_FALSE(Exists(dir / "set.zip"));
  r = Tool({"extract", last, dir / "out"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir / "out/noise.bin"), noise);
  r = Tool({"add", dir / "big.zip", "--span", "99999999999999m", dir / "in/noise.bin"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(Exists(dir / "big001.zip"));
}

}  // namespace

