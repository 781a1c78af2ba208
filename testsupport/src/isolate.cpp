// suite_isolate PROGRAM [ARG...]
// Runs one test process in a fresh scratch folder: HOME, the XDG folders,
// TMPDIR, the registry store and the catalog's program folder all point
// inside it, so a test can never reach the real user's files. The folder
// is removed when the test ends (kept when SUITE_TEST_KEEP is set). The
// test runs with SUITE_TEST set and with the sanitizers' options the suite
// expects, unless the caller set them.
#include "testsupport/Isolation.h"
#include "testsupport/TempDir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
volatile sig_atomic_t g_child = 0;
void Forward(int sig) {
  if (g_child > 0) ::kill(g_child, sig);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: suite_isolate PROGRAM [ARG...]\n");
    return 2;
  }
  std::string root = testsupport::ScratchBase() + "/suite-test.XXXXXX";
  if (!::mkdtemp(root.data())) {
    std::fprintf(stderr, "suite_isolate: cannot make %s: %s\n", root.c_str(), std::strerror(errno));
    return 2;
  }
  std::string why;
  if (!testsupport::IsolateInto(root, &why)) {
    std::fprintf(stderr, "suite_isolate: %s\n", why.c_str());
    testsupport::RemoveTree(root);
    return 2;
  }
  ::setenv("SUITE_TEST", "1", 0);
  ::setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0", 0);
  ::setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1", 0);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("suite_isolate: fork");
    testsupport::RemoveTree(root);
    return 2;
  }
  if (pid == 0) {
    // A test whose runner is killed (a ctest time-out) goes with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) _exit(127);
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "suite_isolate: cannot run %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }
  g_child = pid;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) std::signal(sig, Forward);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (!std::getenv("SUITE_TEST_KEEP")) testsupport::RemoveTree(root);
  else std::fprintf(stderr, "suite_isolate: kept %s\n", root.c_str());
  if (WIFSIGNALED(status)) {
    std::signal(WTERMSIG(status), SIG_DFL);
    ::kill(::getpid(), WTERMSIG(status));
    return 128 + WTERMSIG(status);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
