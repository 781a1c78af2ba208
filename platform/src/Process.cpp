#include "platform/Process.h"

#include "platform/FileIo.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A descriptor that becomes readable when the child ends, so a wait can
// sleep in poll() instead of spinning; -1 when the kernel has none.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Starts program as StartProgram does; with outFd >= 0 the child's standard
// output goes to outFd, and its standard input and error to /dev/null;
// with errFd >= 0 its standard error goes to errFd.
ProcessHandle Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                    int outFd, std::string* error, int errFd = -1) {
  ProcessHandle h;
  if (program.empty() || program[0] != '/') {
    SetError(error, "Not an absolute program path: " + program);
    return h;
  }
  errno = 0;
  if (!IsExecutableFile(program)) {
    SetError(error, program + ": " + (errno ? std::strerror(errno) : "not an executable file"));
    return h;
  }
  if (!workDir.empty() && !io::IsFolder(workDir)) {
    SetError(error, "Folder not found: " + workDir);
    return h;
  }

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  if (outFd >= 0) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  // The child starts with no blocked signals and default actions for the
  // ones a desktop program commonly ignores or catches.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    // The exec or the change of folder failed in the child; it is gone.
    SetError(error, program + ": " + std::strerror(rc));
    return h;
  }
  h.pid = pid;
  return h;
}

}  // namespace

bool IsExecutableFile(const std::string& path) { return io::IsFile(path) && ::access(path.c_str(), X_OK) == 0; }

ProcessHandle StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                           std::string* error) {
  return Spawn(program, args, workDir, -1, error);
}

ProcessHandle StartProgramErrorsTo(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& workDir, int errFd, std::string* error) {
  return Spawn(program, args, workDir, -1, error, errFd);
}

std::optional<std::string> RunAndCapture(const std::string& program, const std::vector<std::string>& args,
                                         size_t maxOutput) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  ProcessHandle h = Spawn(program, args, "", fds[1], nullptr);
  ::close(fds[1]);
  if (!h.valid()) {
    ::close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = io::Read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    if (out.size() < maxOutput) out.append(buf, std::min(size_t(n), maxOutput - out.size()));
  }
  ::close(fds[0]);
  if (WaitForProgram(h, false) != 0) return std::nullopt;
  return out;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                   std::string* error) {
  ProcessHandle h = StartProgram(program, args, workDir, error);
  if (!h.valid()) return false;
  // Someone must collect the child's status, or it lingers as a zombie
  // until we exit.
  ReapInBackground(h);
  return true;
}

void ReapInBackground(ProcessHandle& h) {
  if (!h.valid()) return;
  if (!h.finished)
    std::thread([pid = h.pid] {
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
  h = ProcessHandle{};
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t colon = dirs.find(':', pos);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(pos, colon - pos);
    pos = colon + 1;
    // Only absolute entries: an empty or relative entry would pick programs
    // out of whatever the current folder is.
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

bool PollProgram(ProcessHandle& h) {
  if (!h.valid()) return false;
  if (h.finished) return true;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(h.pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == h.pid) {
    h.finished = true;
    h.exitCode = ExitCodeOf(status);
  } else if (r < 0) {
    // Not our child any more (collected elsewhere): it has ended.
    h.finished = true;
  }
  return h.finished;
}

int WaitForProgram(ProcessHandle& h, bool pumpEvents) {
  if (!h.valid()) return -1;
  if (!pumpEvents) {
    if (!h.finished) {
      int status = 0;
      pid_t r;
      do {
        r = ::waitpid(h.pid, &status, 0);
      } while (r < 0 && errno == EINTR);
      h.finished = true;
      if (r == h.pid) h.exitCode = ExitCodeOf(status);
    }
    return h.exitCode;
  }
  const int pidfd = OpenPidFd(h.pid);
  while (!PollProgram(h)) {
    Ui().PumpEvents();
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, 20);
    } else {
      timespec ts{0, 20 * 1000 * 1000};
      ::nanosleep(&ts, nullptr);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return h.exitCode;
}

}  // namespace plat
