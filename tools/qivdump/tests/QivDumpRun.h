#pragma once
// Runs the built qivdump (QIVDUMP) for the tool's tests and collects its
// output and exit status.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qivdumptest {

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Result {
  int status = -1;
  std::string out;
};

// Runs qivdump; stderr joins stdout when withErrors; input: a file read as
// its standard input ("" for none); prefix: a program and its arguments
// that run qivdump (another user's rights).
inline Result Dump(const std::vector<std::string>& args, bool withErrors = false, const std::string& input = "",
                   const std::vector<std::string>& prefix = {}) {
  std::string cmd;
  for (const auto& p : prefix) cmd += Quote(p) + " ";
  cmd += Quote(QIVDUMP);
  for (const auto& a : args) cmd += " " + Quote(a);
  if (!input.empty()) cmd += " < " + Quote(input);
  cmd += withErrors ? " 2>&1" : " 2>/dev/null";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Runs qivdump (errors joined to the output) without the rights that let
// root pass over permission bits: as root it runs with no capability at all
// (setpriv), as another user as that user. A folder of mode 555 is then one
// it may read and not write.
inline Result DumpUnprivilegedWithInput(const std::vector<std::string>& args, const std::string& input) {
  if (::geteuid() != 0) return Dump(args, true, input);
  return Dump(args, true, input, {"/usr/bin/setpriv", "--bounding-set=-all", "--inh-caps=-all", "--"});
}
inline Result DumpUnprivileged(const std::vector<std::string>& args) { return DumpUnprivilegedWithInput(args, ""); }

// Runs qivdump with QIV_TEST_KILL_AT=point, its output thrown away, and
// waits for it: true when it died of SIGKILL (it reached the point).
// input: a file read as its standard input ("" for none).
inline bool KilledAt(const std::string& point, const std::vector<std::string>& args, const std::string& input = "") {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::setenv("QIV_TEST_KILL_AT", point.c_str(), 1);
    if (!input.empty() && !std::freopen(input.c_str(), "r", stdin)) _exit(127);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv{const_cast<char*>(QIVDUMP)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(QIVDUMP, argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace qivdumptest
