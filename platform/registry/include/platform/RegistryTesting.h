#pragma once
// For tests: moves this process's registry store into a fresh temporary
// folder for the lifetime of the object, and removes it afterwards.
#include "platform/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace plat::reg {

// How long a call waits for a store another program holds (0: the usual
// 30 s). Closes this thread's connection.
void SetBusyTimeoutForTests(int ms);

class ScopedStore {
public:
  ScopedStore() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "regtest.XXXXXX").string();
    if (char* d = mkdtemp(tmpl.data())) dir_ = d;
    if (const char* old = std::getenv(kStoreEnv)) previous_ = old, hadPrevious_ = true;
    setenv(kStoreEnv, File().c_str(), 1);
    CloseStore();
  }
  ~ScopedStore() {
    CloseStore();
    if (hadPrevious_) setenv(kStoreEnv, previous_.c_str(), 1);
    else unsetenv(kStoreEnv);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ScopedStore(const ScopedStore&) = delete;
  ScopedStore& operator=(const ScopedStore&) = delete;

  std::string Dir() const { return dir_; }
  std::string File() const { return dir_ + "/registry.db"; }

private:
  std::string dir_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace plat::reg
