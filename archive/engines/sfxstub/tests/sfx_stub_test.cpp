// The stub program's own options, run as a user runs it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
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
RunResult RunStub(const std::string& program, const std::vector<std::string>& args) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  std::string outName = dir + "/stubout.XXXXXX", errName = dir + "/stuberr.XXXXXX";
  const int outFd = ::mkstemp(outName.data()), errFd = ::mkstemp(errName.data());
  RunResult r;
  if (outFd < 0 || errFd < 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  posix_spawn_file_actions_adddup2(&fa, errFd, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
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
  // A wrong option is named, with the program's own name, and fails.
  const RunResult bad = RunStub(prog, {"--bogus"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("usage: setup-tools"), std::string::npos) << bad.err;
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
