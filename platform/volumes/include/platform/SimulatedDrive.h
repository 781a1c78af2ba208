#pragma once
// A removable drive for tests. A folder stands for the drive: whatever is
// in it is the content of the disk in the drive. The drive has a pool of
// disks (label, capacity, formatted or not); a disk that is not in the
// drive keeps its files in a store folder of its own. When the user is
// asked to change disks and answers OK, the drive takes the next disk of
// its queue (or, when the queue is empty, the next disk of the pool).
// Paths outside the folder are answered by the fallback volume system.
#include "platform/Volumes.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct SimDisk {
  std::string label;
  int64_t capacity = 1457664;  // a 1.44 MB floppy
  bool formatted = true;
  uint32_t serial = 0;
};

class SimulatedDrive : public VolumeSystem {
public:
  // folder stands for the drive, store keeps the disks that are out; both
  // are created. fallback answers every other path (the Linux volumes when
  // nullptr).
  SimulatedDrive(std::string folder, std::string store, VolumeSystem* fallback = nullptr);

  // Adds a disk to the pool (not inserted); returns its index.
  int AddDisk(const SimDisk& d);
  // Puts disk i into the drive (taking out the one there); -1 empties it.
  void Insert(int i);
  int Current() const { return current_; }
  const SimDisk& Disk(int i) const { return disks_.at(static_cast<size_t>(i)); }
  SimDisk& Disk(int i) { return disks_.at(static_cast<size_t>(i)); }
  int DiskCount() const { return static_cast<int>(disks_.size()); }
  // Disks to insert, in order, at the next change requests.
  void QueueDisks(const std::vector<int>& order);
  // The folder that holds disk i's files: the drive's folder while it is
  // inserted, its store folder otherwise.
  std::string FilesOf(int i) const;
  // The drive root ("<folder>/").
  std::string Root() const;

  int changeRequests = 0;
  // What the next formats answer; a negative result leaves the disk as it was.
  int formatResult = fmtres::Done;
  int formats = 0;

  std::string DriveRootOf(const std::string& path) override;
  bool DriveExists(const std::string& root) override;
  DriveType GetDriveType(const std::string& root) override;
  bool GetVolumeInformation(const std::string& root, VolumeInfo& info, int* error) override;
  bool GetDiskFreeSpace(const std::string& root, int64_t& freeBytes, int64_t& totalBytes) override;
  bool SetVolumeLabel(const std::string& root, const std::string& label) override;
  int FormatDisk(const std::string& root, const std::string& label) override;
  void DiskChangeRequested(const std::string& root) override;
  std::string CurrentRoot(const std::string& root) override { return Mine(root) ? root : Fallback().CurrentRoot(root); }

private:
  bool Mine(const std::string& path) const;
  std::string StoreOf(int i) const;
  int64_t UsedBytes() const;
  VolumeSystem& Fallback();

  std::string folder_;
  std::string store_;
  VolumeSystem* fallback_;
  LinuxVolumes linux_;
  std::vector<SimDisk> disks_;
  std::deque<int> queue_;
  int current_ = -1;
  bool labelFiles_ = false;

  void LabelChanged(int i);
  friend std::unique_ptr<SimulatedDrive> SimulatedDriveFromEnvironment();
};

// A simulated drive for a real program that a test drives from outside:
// SUITE_SIMULATED_DRIVE names the folder that stands for the drive, and
// SUITE_SIMULATED_DISKS the pool's disks by their capacities in bytes,
// separated by commas (one 1.44 MB disk when it is unset). The drive starts
// empty; every change request puts the next disk of the pool in. Disks that
// are out keep their files in "<folder>.disks/diskN", and every disk's label
// is written to "<folder>.disks/diskN.label" whenever it changes, so that
// the test can look at the disks after the program ended. nullptr when
// SUITE_SIMULATED_DRIVE is unset or empty; a list it cannot read throws
// std::invalid_argument.
inline constexpr const char* kSimulatedDriveEnv = "SUITE_SIMULATED_DRIVE";
inline constexpr const char* kSimulatedDisksEnv = "SUITE_SIMULATED_DISKS";
std::unique_ptr<SimulatedDrive> SimulatedDriveFromEnvironment();

}  // namespace plat
