/*
 * Makes a path read-only while a ReadOnlyPath lives and puts it back in the destructor. A non-root
 * process drops the write bits with chmod and remembers the old mode. Root, whom those bits do not
 * stop, bind-mounts the path onto itself and remounts that read-only, undone later with a detached
 * unmount. Failures are kept as text in error_ rather than thrown.
 */
#include "testsupport/ReadOnly.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

ReadOnlyPath::ReadOnlyPath(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    error_ = path_ + ": " + std::strerror(errno);
    return;
  }
  if (::geteuid() != 0) {
    // The mask keeps the special, read and execute bits and clears the three write bits: 0644
    // becomes 0444.
    if (::chmod(path_.c_str(), st.st_mode & 07555) != 0) {
      error_ = "chmod " + path_ + ": " + std::strerror(errno);
      return;
    }
    oldMode_ = int(st.st_mode & 07777);
    return;
  }
  // The remount keeps the flags the mount below already has: where they are
  // locked (a container), dropping one would be refused.
  struct statvfs vfs {};
  unsigned long keep = 0;
  if (::statvfs(path_.c_str(), &vfs) == 0) {
    if (vfs.f_flag & ST_NOSUID) keep |= MS_NOSUID;
    if (vfs.f_flag & ST_NODEV) keep |= MS_NODEV;
    if (vfs.f_flag & ST_NOEXEC) keep |= MS_NOEXEC;
    if (vfs.f_flag & ST_NOATIME) keep |= MS_NOATIME;
    if (vfs.f_flag & ST_NODIRATIME) keep |= MS_NODIRATIME;
    if (vfs.f_flag & ST_RELATIME) keep |= MS_RELATIME;
  }
  // Only a bind mount can be remounted read-only on its own, so the path is first bound onto
  // itself.
  if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    error_ = "bind mount of " + path_ + ": " + std::strerror(errno);
    return;
  }
  // Set before the remount, so a failed remount is still unmounted by the destructor.
  mounted_ = true;
  if (::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | keep, nullptr) != 0)
    error_ = "read-only remount of " + path_ + ": " + std::strerror(errno);
}

ReadOnlyPath::~ReadOnlyPath() {
  // MNT_DETACH lets the unmount go ahead even while files under the path are still open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (oldMode_ >= 0) ::chmod(path_.c_str(), mode_t(oldMode_));
}

}  // namespace testsupport
