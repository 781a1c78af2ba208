// The stub program's own options, run as a user runs it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "testsupport/Mounts.h"
#include "testsupport/TempDir.h"
#include "testsupport/ZipBytes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct RunResult {
  int status = -1;
  std::string out, err;
};

std::string Drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  ::close(fd);
  return s;
}

// Runs program with args; stdout and stderr go to files so neither pipe can fill.
RunResult RunStub(const std::string& program, const std::vector<std::string>& args, const std::string& input = "") {
  const std::string dir = std::filesystem::temp_directory_path().string();
  std::string outName = dir + "/stubout.XXXXXX", errName = dir + "/stuberr.XXXXXX";
  const int outFd = ::mkstemp(outName.data()), errFd = ::mkstemp(errName.data());
  RunResult r;
  if (outFd < 0 || errFd < 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  posix_spawn_file_actions_adddup2(&fa, errFd, 2);
  std::string inName = "/dev/null";
  if (!input.empty()) {
    inName = dir + "/stubin.XXXXXX";
    const int inFd = ::mkstemp(inName.data());
    if (inFd < 0 || ::write(inFd, input.data(), input.size()) != ssize_t(input.size())) return r;
    ::close(inFd);
  }
  posix_spawn_file_actions_addopen(&fa, 0, inName.c_str(), O_RDONLY, 0);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0) {}
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  ::lseek(outFd, 0, SEEK_SET);
  ::lseek(errFd, 0, SEEK_SET);
  r.out = Drain(outFd);
  r.err = Drain(errFd);
  ::unlink(outName.c_str());
  ::unlink(errName.c_str());
  if (!input.empty()) ::unlink(inName.c_str());
  return r;
}

// The stub under the name a made program has.
std::string StubAs(const std::string& name) {
  const std::string p = std::filesystem::temp_directory_path().string() + "/" + name;
  std::filesystem::copy_file(SFX_STUB_PATH, p, std::filesystem::copy_options::overwrite_existing);
  return p;
}

}  // namespace

TEST(SfxStubOptions, HelpNamesTheProgramAndItsOptions) {
  const std::string prog = StubAs("setup-tools");
  for (const char* opt : {"--help", "-h"}) {
    const RunResult r = RunStub(prog, {opt});
    EXPECT_EQ(r.status, 0) << opt;
    EXPECT_EQ(r.err, "") << opt;
    EXPECT_EQ(r.out.rfind("usage: setup-tools [-d FOLDER]", 0), 0u) << r.out;
    for (const char* o : {"--dest", "--yes", "--no", "--password", "--list", "--help"})
      EXPECT_NE(r.out.find(o), std::string::npos) << o;
    EXPECT_EQ(r.out.find("ARVOK"), std::string::npos);
  }
  // A wrong option or a stray argument is named, with the program's own
  // name, and fails.
  for (const char* wrong : {"--bogus", "stray"}) {
    const RunResult bad = RunStub(prog, {wrong});
    EXPECT_EQ(bad.status, 2) << wrong;
    EXPECT_NE(bad.err.find("usage: setup-tools"), std::string::npos) << bad.err;
  }
  std::filesystem::remove(prog);
}

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stub carrying one file, "a.txt" holding "hello", made with the
// option byte given.
std::string ProgramWith(const std::string& name, uint8_t options) {
  using namespace testsupport::zipbytes;
  const std::string prog = StubAs(name);
  const std::string stub = FileText(prog);
  std::string header = "MPU";
  header += char(options);
  header += std::string(3, '\0');
  header.resize(256, '\0');
  TEntry a;
  a.name = "a.txt";
  a.data = "hello";
  a.crc = 0x3610A686;
  std::ofstream out(prog, std::ios::binary | std::ios::trunc);
  out << BuildZip({a}, "", stub + header, true);
  return prog;
}

}  // namespace

// -n answers no to every question, the one about overwriting included:
// an existing file stays, whatever the program was made to do with it,
// and is not counted. -y and a run that asks nothing keep the maker's
// choice.
TEST(SfxStubOptions, NoKeepsExistingFilesWhateverTheMakerChose) {
  const uint8_t always = 0x08, never = 0x10, hidden = 0x04, autoRun = 0x40;
  const struct {
    uint8_t options;
    std::vector<std::string> args;
    bool overwritten;
  } cases[] = {
      {always, {"-n"}, false},
      {uint8_t(always | hidden), {"-n"}, false},
      {uint8_t(always | autoRun), {"-n"}, false},
      {0, {"-n"}, false},
      {never, {"-n"}, false},
      {always, {"-y"}, true},
      {uint8_t(always | hidden), {"-y"}, true},
      {never, {"-y"}, false},
      {uint8_t(always | autoRun), {}, true},
      {uint8_t(never | autoRun), {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << int(c.options) << " " << (c.args.empty() ? "" : c.args[0]));
    const std::string prog = ProgramWith("setup-keep", c.options);
    testsupport::TempDir dir("sfxkeep");
    const std::string into = dir.path() + "/out";
    std::filesystem::create_directories(into);
    { std::ofstream(into + "/a.txt") << "mine"; }
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-d", into});
    const RunResult r = RunStub(prog, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FileText(into + "/a.txt"), c.overwritten ? "hello" : "mine");
    const std::string count = c.overwritten ? "1 file(s) extracted" : "0 file(s) extracted";
    EXPECT_NE(r.out.find(count), std::string::npos) << r.out;
    std::filesystem::remove(prog);
  }
}

// Nobody at the terminal (its input at an end), -y or -n: every question
// takes its answer once, and a folder that takes no file or a full disk
// ends the run with the path or entry and the reason, and a failed status.
TEST(SfxStubOptions, UnattendedRunsEndOnAReadOnlyOrFullDisk) {
  testsupport::TempDir dir("sfxunattended");
  std::filesystem::create_directories(dir.path() + "/ro");
  testsupport::ReadOnlyView ro(dir.path() + "/ro");
  testsupport::SmallDisk full(64 * 1024);
  if (!ro.Mounted() || !full.Mounted() || !full.Fill()) GTEST_SKIP() << ro.Why() << full.Why();
  const std::string prog = ProgramWith("setup-unattended", 0);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } rows[] = {
      {{"-d", ro.path() + "/sub"}, 2, "Cannot use the folder " + ro.path() + "/sub: Read-only file system\n"},
      {{"-y", "-d", ro.path()}, 1, "a.txt: cannot create: Read-only file system\n1 file(s) could not be extracted\n"},
      {{"-n", "-d", full.path()}, 1, "a.txt: write error: No space left on device\n1 file(s) could not be extracted\n"},
      {{"-d", full.path()}, 1, "a.txt: write error: No space left on device\n1 file(s) could not be extracted\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args.back());
    const RunResult r = RunStub(prog, row.args);
    EXPECT_EQ(r.status, row.status) << r.out;
    EXPECT_EQ(r.err, row.err);
  }
  std::filesystem::remove(prog);
}

// Made to confirm each existing file (the choice hidden): the question is
// asked on the terminal, and a yes overwrites the file, a no keeps it.
TEST(SfxStubOptions, ConfirmEachAsksForEveryExistingFile) {
  for (const char* answer : {"y\n", "n\n"}) {
    SCOPED_TRACE(answer);
    const std::string prog = ProgramWith("setup-confirm", 0x04);
    testsupport::TempDir dir("sfxconfirm");
    const std::string into = dir.path() + "/out";
    std::filesystem::create_directories(into);
    { std::ofstream(into + "/a.txt") << "mine"; }
    const RunResult r = RunStub(prog, {"-d", into}, answer);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Overwrite a.txt? [y/N]"), std::string::npos) << r.out;
    EXPECT_EQ(FileText(into + "/a.txt"), answer[0] == 'y' ? "hello" : "mine");
    std::filesystem::remove(prog);
  }
}

// The help says what -n does to existing files.
TEST(SfxStubOptions, HelpSaysNoKeepsExistingFiles) {
  const std::string prog = StubAs("setup-help");
  const RunResult r = RunStub(prog, {"--help"});
  EXPECT_NE(r.out.find("-n, --no               answer no to every question: existing files\n"
                       "                         are kept, whatever the program was made to do"),
            std::string::npos)
      << r.out;
  std::filesystem::remove(prog);
}

// The closing count is of files written: a folder entry is no file, and a
// file left alone because it exists (-n) was not extracted.
TEST(SfxStubOptions, CountsOnlyTheFilesItWrote) {
  using namespace testsupport::zipbytes;
  const std::string prog = StubAs("setup-count");
  std::string stub;
  {
    std::ifstream in(prog, std::ios::binary);
    stub.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string header = "MPU";
  header += std::string(4, '\0');
  header.resize(256, '\0');
  TEntry folder;
  folder.name = "docs/";
  folder.external = 0x41ED0010;
  TEntry a;
  a.name = "docs/a.txt";
  a.data = "hello";
  a.crc = 0x3610A686;
  TEntry b = a;
  b.name = "b.txt";
  {
    std::ofstream out(prog, std::ios::binary | std::ios::trunc);
    out << BuildZip({folder, a, b}, "", stub + header, true);
  }
  testsupport::TempDir dir("sfxcount");
  const std::string into = dir.path() + "/out";
  const RunResult first = RunStub(prog, {"-n", "-d", into});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("\n2 file(s) extracted to "), std::string::npos) << first.out;
  const RunResult again = RunStub(prog, {"-n", "-d", into});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("\n0 file(s) extracted to "), std::string::npos) << again.out;
  std::filesystem::remove(prog);
}
