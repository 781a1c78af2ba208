#pragma once
// Sets (or unsets) one environment variable for the lifetime of the object
// and puts back what was there before.
#include <optional>
#include <string>

namespace testsupport {

class ScopedEnv {
public:
  // value nullptr unsets the variable.
  ScopedEnv(std::string name, const char* value);
  ScopedEnv(std::string name, const std::string& value) : ScopedEnv(std::move(name), value.c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testsupport
