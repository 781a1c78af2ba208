// Names that are not UTF-8, added by the tool: stored as their bytes, and
// what unzip, python's zipfile and our own extract give back.
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

// program with args in dir; standard output and error together.
Outcome Exec(const std::vector<std::string>& args, const std::string& dir) {
  const std::string outName = dir + "/.out";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome r;
  pid_t pid = 0;
  if (posix_spawn(&pid, all[0].c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0) {}
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = ReadFile(outName);
  fs::remove(outName);
  return r;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Stored as its bytes without the UTF-8 flag (as zip stores such names
// here): unzip gives the same bytes back; our extract and python read the
// name from code page 437, and the add says which name comes back so. A
// UTF-8 name keeps its flag and comes back from every reader as it is.
TEST(ZipCliNames, ANameThatIsNotUtf8IsStoredAsItsBytesAndTheAddSaysHowItComesBack) {
  for (const char* peer : {"/usr/bin/unzip", "/usr/bin/python3"})
    if (::access(peer, X_OK) != 0) GTEST_SKIP() << peer << " is not installed";
  TempDir scratch("zipcli-names");
  const std::string dir = scratch.path();
  const std::string latin = "caf\xE9.txt", utf8 = "ok\xC3\xA9.txt";
  const std::string cp437 = "caf\xCE\x98.txt";  // 0xE9 is a theta in code page 437
  fs::create_directories(dir + "/src");
  WriteFile(dir + "/src/" + latin, "latin");
  WriteFile(dir + "/src/" + utf8, "utf8");
  const std::string zip = dir + "/n.zip";

  const Outcome add = Exec({ZIPCLI, "add", zip, dir + "/src/" + latin, dir + "/src/" + utf8}, dir);
  EXPECT_EQ(add.status, 0) << add.out;
  const std::string note = "note: " + dir + "/src/" + latin +
                           ": the name is not valid UTF-8; stored as its bytes, it is read back as " + cp437 + "\n";
  EXPECT_NE(add.out.find(note), std::string::npos) << add.out;
  EXPECT_EQ(add.out.find("note: ", add.out.find(note) + 1), std::string::npos) << add.out;

  // Python: each stored name in hex with its UTF-8 flag, then the name as it reads it.
  const Outcome py = Exec({"/usr/bin/python3", "-c",
                           "import sys, zipfile\n"
                           "for i in sorted(zipfile.ZipFile(sys.argv[1]).infolist(), key=lambda i: i.filename):\n"
                           "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
                           "    print(raw.hex(), i.flag_bits & 0x800, i.filename.encode('utf-8').hex())\n",
                           zip},
                          dir);
  ASSERT_EQ(py.status, 0) << py.out;
  EXPECT_EQ(py.out,
            "636166e92e747874 0 636166ce982e747874\n"
            "6f6bc3a92e747874 2048 6f6bc3a92e747874\n");

  fs::create_directories(dir + "/unzip");
  const Outcome un = Exec({"/usr/bin/unzip", "-q", zip, "-d", dir + "/unzip"}, dir);
  EXPECT_EQ(un.status, 0) << un.out;
  EXPECT_EQ(NamesIn(dir + "/unzip"), (std::vector<std::string>{latin, utf8}));

  const Outcome ours = Exec({ZIPCLI, "extract", zip, dir + "/ours"}, dir);
  EXPECT_EQ(ours.status, 0) << ours.out;
  EXPECT_EQ(NamesIn(dir + "/ours"), (std::vector<std::string>{cp437, utf8}));
  EXPECT_EQ(ReadFile(dir + "/ours/" + cp437), "latin");
}
