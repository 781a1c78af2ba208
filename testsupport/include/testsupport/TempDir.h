#pragma once
// A scratch folder under $TMPDIR (the test's own scratch area when run by
// ctest), removed with everything in it when the object goes, read-only
// files and folders included.
#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
public:
  // Makes $TMPDIR/<prefix>.XXXXXX; throws std::runtime_error when it cannot.
  explicit TempDir(std::string_view prefix = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(std::string_view name) const;

private:
  std::string path_;
};

// The temporary folder: $TMPDIR in its plain form (no "//", ".", ".." or
// trailing "/") when it is an absolute path below /, else /tmp.
std::string TempRoot();

// Where a test program's scratch folder is made: TempRoot() when it is
// short, else /tmp. Catalog paths hold at most 65 characters, so a test's
// files must not depend on how long the caller's $TMPDIR is.
std::string ScratchBase();

// Removes a tree, making read-only folders writable first. Missing is fine.
void RemoveTree(const std::string& path);

}  // namespace testsupport
