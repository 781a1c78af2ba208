#pragma once
// A per-test home for the archive manager's tests: HOME, the XDG folders,
// TMPDIR and the registry store in a folder of its own inside the test's
// scratch area, so a test can name the paths it expects.
#include "platform/Registry.h"
#include "testsupport/Env.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace arvoktest {

class ScratchEnv {
public:
  ScratchEnv() : dir_("arvok") {
    const std::string& r = dir_.path();
    Set("HOME", r + "/home");
    Set("XDG_DATA_HOME", r + "/home/.local/share");
    Set("XDG_CONFIG_HOME", r + "/home/.config");
    Set("XDG_CACHE_HOME", r + "/home/.cache");
    Set("XDG_RUNTIME_DIR", r + "/run");
    Set("XDG_DESKTOP_DIR", r + "/home/Desktop");
    Set("SUITE_REGISTRY", r + "/registry.db");
    for (const char* d : {"/home/.local/share", "/home/.config", "/home/.cache", "/home/Desktop", "/run", "/tmp"})
      std::filesystem::create_directories(r + d);
    std::filesystem::permissions(r + "/run", std::filesystem::perms::owner_all);
    Set("TMPDIR", r + "/tmp");
    plat::reg::CloseStore();
  }
  ~ScratchEnv() {
    plat::reg::CloseStore();
    while (!vars_.empty()) vars_.pop_back();  // newest first
  }
  ScratchEnv(const ScratchEnv&) = delete;
  ScratchEnv& operator=(const ScratchEnv&) = delete;

  const std::string& Root() const { return dir_.path(); }
  std::string Tmp() const { return dir_.path() + "/tmp"; }
  void Set(const std::string& name, const std::string& value) {
    vars_.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
  }
  static void Write(const std::string& path, const std::string& bytes) { testsupport::WriteFile(path, bytes); }

private:
  testsupport::TempDir dir_;
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> vars_;
};

}  // namespace arvoktest
