#pragma once
// Real archives for the window tests: a small source tree packed by the
// suite's own command-line tool.
#include "ArvokTestEnv.h"
#include "platform/Process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace arvoktest {

// Writes src/a.txt, src/sub/b.txt and src/sub/c d.txt under root.
inline void WriteSourceTree(const std::string& root) {
  std::filesystem::create_directories(root + "/src/sub");
  ScratchEnv::Write(root + "/src/a.txt", "alpha\n");
  ScratchEnv::Write(root + "/src/sub/b.txt", std::string(5000, 'b'));
  ScratchEnv::Write(root + "/src/sub/c d.txt", "gamma\n");
}

// Runs a program and gives its exit code (-1 when it cannot start).
inline int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir = "") {
  plat::ProcessHandle h = plat::StartProgram(program, args, dir);
  return h.valid() ? plat::WaitForProgram(h, false) : -1;
}

// Packs root/src into archive with folder names kept.
inline bool PackSourceTree(const std::string& zipcli, const std::string& root, const std::string& archive) {
  return RunProgram(zipcli, {"add", archive, "--recurse", "--dirnames", "src"}, root) == 0;
}

}  // namespace arvoktest
