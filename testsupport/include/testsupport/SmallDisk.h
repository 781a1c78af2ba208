#pragma once
// A small disk of the test's own: a tmpfs of a given size mounted on a
// fresh folder, for tests of what a program does when the disk fills up.
// Mounting needs root; Mounted() says whether it worked. The disk is
// unmounted and its folder removed when the object goes, whatever the test
// left on it.
//
//   testsupport::SmallDisk disk(256 * 1024);
//   if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
//   ... make files in disk.path() ...
//   disk.Fill();  // no free byte left
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

class SmallDisk {
public:
  explicit SmallDisk(size_t bytes) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/smalldisk.XXXXXX";
    if (!::mkdtemp(templ.data())) {
      why_ = std::string("no folder to mount on: ") + std::strerror(errno);
      return;
    }
    folder_ = templ;
    if (::geteuid() != 0) {
      why_ = "mounting a small disk needs root";
      return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      why_ = std::string("mount tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Why the disk is not there.
  const std::string& Why() const { return why_; }
  const std::string& path() const { return folder_; }

  // Takes every free byte with the file ".fill" (tmpfs gives whole pages,
  // so the last bytes are taken one at a time), then gives back leave bytes
  // (whole pages). False when the disk did not fill.
  bool Fill(size_t leave = 0) {
    const std::string name = folder_ + "/.fill";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    static const char zeros[4096] = {};
    bool full = false;
    for (size_t chunk : {sizeof zeros, size_t(1)}) {
      for (;;) {
        const ssize_t w = ::write(fd, zeros, chunk);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
          full = errno == ENOSPC;
          break;
        }
      }
    }
    if (full && leave > 0) {
      const off_t size = ::lseek(fd, 0, SEEK_END);
      full = size >= off_t(leave) && ::ftruncate(fd, size - off_t(leave)) == 0;
    }
    ::close(fd);
    return full;
  }
  // Gives back what Fill took.
  void Unfill() { ::unlink((folder_ + "/.fill").c_str()); }

private:
  std::string folder_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace testsupport
