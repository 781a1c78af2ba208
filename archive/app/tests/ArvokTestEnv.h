#pragma once
// Every test of the archive manager runs with HOME, the XDG folders, TMPDIR
// and the registry store inside a scratch folder of its own, removed at the
// end.
#include "platform/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace arvoktest {

class ScratchEnv {
public:
  ScratchEnv() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && base[0] == '/' ? base : "/tmp") + "/arvoktest.XXXXXX";
    root_ = mkdtemp(tmpl.data());
    Set("HOME", root_ + "/home");
    Set("XDG_DATA_HOME", root_ + "/home/.local/share");
    Set("XDG_CONFIG_HOME", root_ + "/home/.config");
    Set("XDG_CACHE_HOME", root_ + "/home/.cache");
    Set("XDG_RUNTIME_DIR", root_ + "/run");
    Set("XDG_DESKTOP_DIR", root_ + "/home/Desktop");
    Set("SUITE_REGISTRY", root_ + "/registry.db");
    Set("TMPDIR", root_ + "/tmp");
    for (const char* d : {"/home/.local/share", "/home/.config", "/home/.cache", "/home/Desktop", "/run", "/tmp"})
      std::filesystem::create_directories(root_ + d);
    std::filesystem::permissions(root_ + "/run", std::filesystem::perms::owner_all);
    plat::reg::CloseStore();
  }
  ~ScratchEnv() {
    plat::reg::CloseStore();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second.first) setenv(it->first.c_str(), it->second.second.c_str(), 1);
      else unsetenv(it->first.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchEnv(const ScratchEnv&) = delete;
  ScratchEnv& operator=(const ScratchEnv&) = delete;

  const std::string& Root() const { return root_; }
  std::string Tmp() const { return root_ + "/tmp"; }
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, {old != nullptr, old ? old : ""}});
    setenv(name.c_str(), value.c_str(), 1);
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

private:
  std::string root_;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

}  // namespace arvoktest
