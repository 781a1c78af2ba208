#pragma once
// Runs the built qivdump (QIVDUMP) for the tool's tests and collects its
// output and exit status.
#include <cstdio>
#include <string>
#include <sys/wait.h>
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

// Runs qivdump; stderr joins stdout when withErrors.
inline Result Dump(const std::vector<std::string>& args, bool withErrors = false) {
  std::string cmd = Quote(QIVDUMP);
  for (const auto& a : args) cmd += " " + Quote(a);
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

}  // namespace qivdumptest
