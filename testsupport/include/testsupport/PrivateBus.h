#pragma once
// Child processes of a test and a private message bus for the tests that
// talk D-Bus: nothing reaches the user's own session bus.
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

// A child process ended by its id when the test ends.
struct Child {
  pid_t pid = -1;
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// Starts args[0] (looked up on PATH) with args, its standard output on
// stdoutFd when given.
inline bool Spawn(Child& c, const std::vector<std::string>& args, int stdoutFd = -1) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawnp(&c.pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) c.pid = -1;
  return rc == 0;
}

// True when dbus-daemon and the python3 D-Bus modules of the fakes are here.
inline bool HavePrivateBusTools() {
  return std::system("command -v dbus-daemon >/dev/null && /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null") == 0;
}

// Starts a bus of its own in bus; its address, "" when it did not start.
inline std::string StartPrivateBus(Child& bus) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const bool started = Spawn(bus, {"dbus-daemon", "--session", "--nofork", "--print-address=1"}, fds[1]);
  ::close(fds[1]);
  std::string address;
  char ch;
  while (started && ::read(fds[0], &ch, 1) == 1 && ch != '\n') address += ch;
  ::close(fds[0]);
  return address;
}

}  // namespace testsupport
