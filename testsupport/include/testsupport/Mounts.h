#pragma once
// Disks of a test's own, as a person's machine may have them: a small tmpfs
// that fills up, and a folder seen through a read-only mount. Both need
// root (the test runs as root here; elsewhere Why() says what is missing)
// and are unmounted, with their mount folders removed, when the object goes,
// whatever the test left on them.
//
//   testsupport::SmallTmpfs disk(64 * 1024);
//   ASSERT_TRUE(disk.Mounted()) << disk.Why();
//   ... files in disk.path() ...
//   ASSERT_TRUE(disk.Fill());       // no free byte left
//
//   testsupport::ReadOnlyView ro(folder);  // folder, read-only, at ro.path()
#include "testsupport/SmallDisk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace mounts_detail {
inline std::string NewFolder(const char* prefix, std::string& why) {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
  if (!::mkdtemp(templ.data())) {
    why = std::string("no folder to mount on: ") + std::strerror(errno);
    return {};
  }
  if (::geteuid() != 0) why = "mounting needs root";
  return templ;
}
}  // namespace mounts_detail

// The small disk that fills up is the one of SmallDisk.h.
using SmallTmpfs = SmallDisk;

// A folder bound read-only at a new place: writes there fail with EROFS,
// as on a read-only disk, while the folder itself stays writable.
class ReadOnlyView {
public:
  explicit ReadOnlyView(const std::string& folder) {
    path_ = mounts_detail::NewFolder("readonly", why_);
    if (path_.empty() || !why_.empty()) return;
    if (::mount(folder.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      why_ = std::string("bind mount: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
    if (::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      why_ = std::string("remount read-only: ") + std::strerror(errno);
  }
  ~ReadOnlyView() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  ReadOnlyView(const ReadOnlyView&) = delete;
  ReadOnlyView& operator=(const ReadOnlyView&) = delete;

  bool Mounted() const { return mounted_ && why_.empty(); }
  const std::string& Why() const { return why_; }
  const std::string& path() const { return path_; }

private:
  std::string path_, why_;
  bool mounted_ = false;
};

}  // namespace testsupport
