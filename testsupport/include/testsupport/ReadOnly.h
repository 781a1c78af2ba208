#pragma once
// Makes a file or folder read-only for the test, the way a person meets
// one: permission bits stop no one running as root, so as root the path is
// bind mounted onto itself read-only (writes fail with EROFS, as on a
// read-only disk); otherwise its write bits are taken away (EACCES). Put
// back when the object goes, before the TempDir holding it is removed.
#include <string>

namespace testsupport {

class ReadOnlyPath {
public:
  explicit ReadOnlyPath(std::string path);
  ~ReadOnlyPath();
  ReadOnlyPath(const ReadOnlyPath&) = delete;
  ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

  // Empty when the path is read-only now; otherwise why it is not
  // (ASSERT_EQ(ro.Error(), "")).
  const std::string& Error() const { return error_; }

private:
  std::string path_, error_;
  bool mounted_ = false;
  int oldMode_ = -1;  // the mode to put back when the bits were changed
};

}  // namespace testsupport
