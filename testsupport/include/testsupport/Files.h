#pragma once
// Whole-file helpers for tests.
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// The file's bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Writes bytes, replacing the file and making missing parent folders;
// throws std::runtime_error when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);
// Anything at path (a dangling symbolic link counts).
bool Exists(const std::string& path);

// A real folder whose path is longer than the system takes in one call
// (at least length bytes), made below base one name at a time; removed,
// the same way, when the object goes.
class DeepFolder {
public:
  DeepFolder(const std::string& base, size_t length);
  ~DeepFolder();
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;
  const std::string& path() const { return path_; }
  bool Made() const { return made_; }

private:
  std::string base_, path_;
  std::vector<std::string> names_;
  bool made_ = false;
};

}  // namespace testsupport
