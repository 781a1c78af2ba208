#include "testsupport/FuzzScratch.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace testsupport {

namespace {

std::string g_dir;

void RemoveNow() {
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}

// Starts the guard: a shell in a session of its own (so a signal to the
// target's process group spares it) that reads the pipe until the target's
// end closes, then removes the folder. Only async-signal-safe calls between
// fork and exec.
void StartGuard(const std::string& dir) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(fds[0], 0);  // dup2 clears close-on-exec on the copy
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execl("/bin/sh", "sh", "-c", "cat >/dev/null; rm -rf -- \"$0\"", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  if (pid < 0) ::close(fds[1]);
  // The write end stays open (close-on-exec) for the target's lifetime.
}

}  // namespace

const std::string& FuzzScratchDir(const char* prefix) {
  if (!g_dir.empty()) return g_dir;
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/" + prefix + ".XXXXXX";
  if (!::mkdtemp(t.data())) std::abort();
  g_dir = t;
  StartGuard(g_dir);
  std::atexit(RemoveNow);
  return g_dir;
}

}  // namespace testsupport
