// The store and the rest of the process: a program that opens and closes
// the store's own files (a file dialog listing the store's folder does)
// drops every lock the process holds on them. Another program's writes
// must still not be lost, and this program's writes not hidden.
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

using namespace plat::reg;

namespace {

constexpr const char* kApp = "Software\\Held";

// Runs the other program with args; its exit code.
int Other(std::vector<std::string> args) {
  args.insert(args.begin(), REGISTRY_CHILD);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, REGISTRY_CHILD, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Opens and closes each of the store's files, as a look into a folder does.
void TouchStoreFiles(const std::string& db) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const int fd = ::open((db + suffix).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
}

TEST(StoreLocks, OpeningTheStoreFilesInTheProcessLosesNothing) {
  ScopedStore store;
  // This program holds the store: a key open across what the user does.
  Key held = Key::Open(Hive::CurrentUser, kApp, true);
  ASSERT_TRUE(held.WriteString("Ours0", "0"));
  for (int round = 1; round <= 3; ++round) {
    const std::string r = std::to_string(round);
    TouchStoreFiles(store.File());
    // Another program writes and ends (its close may tidy the store's files).
    EXPECT_EQ(Other({"write", kApp, "Theirs" + r, r}), 0);
    // This program sees that write and writes again through its old key.
    EXPECT_EQ(held.ReadString("Theirs" + r), r) << "round " << r;
    ASSERT_TRUE(held.WriteString("Ours" + r, r)) << LastError();
    TouchStoreFiles(store.File());
    // A third program sees everything both wrote.
    std::vector<std::string> check{"check", kApp};
    for (int i = 0; i <= round; ++i) check.insert(check.end(), {"Ours" + std::to_string(i), std::to_string(i)});
    for (int i = 1; i <= round; ++i) check.insert(check.end(), {"Theirs" + std::to_string(i), std::to_string(i)});
    EXPECT_EQ(Other(check), 0) << "round " << r;
  }
}

}  // namespace
