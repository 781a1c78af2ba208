#pragma once
// Drives and volumes. A "drive root" is the mount point that holds a path,
// written with a trailing "/" ("/" for the root file system, "/media/usb/"
// for a stick). Removable means the block device's sysfs `removable` flag,
// network means a network file system (nfs, cifs, sshfs, ...), free space
// is statvfs. Labels are set and disks formatted only through udisks2 over
// D-Bus, and only on a device whose removable flag is verified; every
// other device refuses. The simulated drive (SimulatedDrive.h) does both
// for tests.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// Drive kinds keep the old numbers.
enum class DriveType : int {
  Unknown = 0,
  NoRootDir = 1,  // no such drive
  Removable = 2,
  Fixed = 3,
  Remote = 4,  // network
  CdRom = 5,
  RamDisk = 6,
};

// Why a volume query failed, with the old error numbers.
namespace volerr {
constexpr int None = 0;
constexpr int PathNotFound = 3;  // no such drive
constexpr int NotReady = 21;     // no disk in the drive
constexpr int GenFailure = 31;   // a disk that is not formatted
}  // namespace volerr

struct VolumeInfo {
  std::string label;
  uint32_t serial = 0;
  std::string fileSystem;
};

// Results of FormatDisk, the numbers its callers test for.
namespace fmtres {
constexpr int Done = 0;
constexpr int Error = -1;
constexpr int Cancelled = -2;
constexpr int NotPossible = -3;
}  // namespace fmtres

class VolumeSystem {
public:
  virtual ~VolumeSystem() = default;

  // The drive root holding path (made absolute, links resolved), ending in
  // "/"; "" when no mount holds it.
  virtual std::string DriveRootOf(const std::string& path) = 0;
  // true when root names a drive root that is present now.
  virtual bool DriveExists(const std::string& root) = 0;
  virtual DriveType GetDriveType(const std::string& root) = 0;
  // Label, serial and file system of the volume in the drive. On failure
  // false, and *error (when given) says why (volerr).
  virtual bool GetVolumeInformation(const std::string& root, VolumeInfo& info, int* error) = 0;
  // Bytes the caller may still write, and the volume's total bytes; false
  // when the drive does not tell.
  virtual bool GetDiskFreeSpace(const std::string& root, int64_t& freeBytes, int64_t& totalBytes) = 0;
  // Gives the disk in the drive a label. Real drives refuse (false).
  virtual bool SetVolumeLabel(const std::string& root, const std::string& label) = 0;
  // Erases the disk in the drive and labels it; fmtres codes. Real drives
  // answer NotPossible.
  virtual int FormatDisk(const std::string& root, const std::string& label) = 0;
  // The user was asked to put another disk into the drive and answered OK.
  // A real drive has nothing to do (the user swapped the disk); the
  // simulated drive swaps its disk here.
  virtual void DiskChangeRequested(const std::string& root) { (void)root; }
  // Where the drive known as root is mounted now: a format can make the
  // desktop mount the disk under a new path.
  virtual std::string CurrentRoot(const std::string& root) { return root; }
};

// The installed volume system (the Linux one when none was installed).
// SetVolumes does not take ownership; nullptr goes back to the Linux one.
VolumeSystem& Volumes();
void SetVolumes(VolumeSystem* v);

// Installs v for the lifetime of the guard (tests).
class VolumesGuard {
public:
  explicit VolumesGuard(VolumeSystem& v);
  ~VolumesGuard();
  VolumesGuard(const VolumesGuard&) = delete;
  VolumesGuard& operator=(const VolumesGuard&) = delete;
private:
  VolumeSystem* previous_;
};

// The drive roots a drive list offers: "/" first, then the mount points of
// disks (a /dev source) and network shares, in mount order, without the
// system's own mounts under /proc, /sys, /dev and /run. mountInfoText is
// the mountinfo table to use ("" reads /proc/self/mountinfo).
std::vector<std::string> ListDriveRoots(const std::string& mountInfoText = "");

// One line of /proc/self/mountinfo.
struct MountEntry {
  unsigned major = 0, minor = 0;
  std::string mountPoint;  // unescaped, without trailing "/" (except "/")
  std::string fsType;
  std::string source;  // "/dev/sdb1", "server:/export", "tmpfs"
};

// The real drives of this machine.
class LinuxVolumes : public VolumeSystem {
public:
  std::string DriveRootOf(const std::string& path) override;
  bool DriveExists(const std::string& root) override;
  DriveType GetDriveType(const std::string& root) override;
  bool GetVolumeInformation(const std::string& root, VolumeInfo& info, int* error) override;
  bool GetDiskFreeSpace(const std::string& root, int64_t& freeBytes, int64_t& totalBytes) override;
  // Through udisks2, for a verified removable device only.
  bool SetVolumeLabel(const std::string& root, const std::string& label) override;
  int FormatDisk(const std::string& root, const std::string& label) override;
  std::string CurrentRoot(const std::string& root) override { return Translate(root); }

  // The bus udisks2 is reached on: the system bus when empty (tests use a
  // private bus).
  std::string busAddress;

  // Where the tables are read from; tests point them at fixtures.
  std::string mountInfoPath = "/proc/self/mountinfo";
  std::string sysBlockPath = "/sys/dev/block";
  std::string diskByLabelPath = "/dev/disk/by-label";
  std::string diskByUuidPath = "/dev/disk/by-uuid";

  // Parses mountinfo text; malformed lines are skipped.
  static std::vector<MountEntry> ParseMountInfo(const std::string& text);
  // The mount that holds an absolute path (the longest mount point that is
  // a leading part of it; of equal ones the last mounted); nullptr if none.
  static const MountEntry* MountOf(const std::vector<MountEntry>& mounts, const std::string& absPath);
  // Network file systems count as network drives.
  static bool IsNetworkFs(const std::string& fsType);
  // "\x20" escapes of udev's /dev/disk/by-label names.
  static std::string UnescapeUdev(const std::string& name);

private:
  std::vector<MountEntry> ReadMounts() const;
  // The mount of the drive known as root: the mount at root (or where a
  // format moved it), else, for a removable drive seen before, wherever
  // its device is mounted now (another disk of the drive is mounted under
  // a path of its own).
  bool FindMount(const std::string& root, MountEntry& out) const;
  // A removable drive seen before whose device holds no mounted disk now.
  bool RemovableWithoutDisk(const std::string& root) const;
  bool RemovableDevice(unsigned major, unsigned minor) const;
  // The udisks2 object of the removable block device mounted at root; ""
  // when it is not a removable device.
  std::string RemovableObject(const std::string& root) const;
  std::string Translate(const std::string& root) const;
  struct KnownDrive {
    unsigned major = 0, minor = 0;
    bool removable = false;
  };
  mutable std::mutex mutex_;                         // a format runs on a thread of its own
  std::map<std::string, std::string> remounted_;     // drive root -> its mount now
  mutable std::map<std::string, KnownDrive> known_;  // drive root -> its device
};

// Shared helper: root as a drive root text (trailing "/").
std::string WithTrailingSlash(const std::string& path);

}  // namespace plat
