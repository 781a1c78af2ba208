/*
 * Simulates a removable drive with swappable disks inside a plain folder and passes every other
 * root to a fallback VolumeSystem. Each disk that is added gets a store directory. Inserting a
 * disk moves its files into the folder, and the next change moves them back out, so the folder
 * holds the current disk's files. Queries on the folder answer from the SimDisk records, with free
 * space worked out from the files present. DiskChangeRequested inserts the next queued disk or the
 * next one in turn, and formats, changeRequests and formatResult let a caller watch and steer
 * formatting.
 */
#include "platform/SimulatedDrive.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace plat {

namespace {

std::string Canon(const std::string& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? std::string() : c.string();
}

std::string NoSlash(const std::string& p) {
  if (p.size() > 1 && p.back() == '/') return p.substr(0, p.size() - 1);
  return p;
}

void MoveContents(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::directory_iterator(from)) fs::rename(e.path(), to / e.path().filename());
}

}  // namespace

// The folders are created before being canonicalised, so both resolve to real paths; a failure
// throws.
SimulatedDrive::SimulatedDrive(std::string folder, std::string store, VolumeSystem* fallback) : fallback_(fallback) {
  fs::create_directories(folder);
  fs::create_directories(store);
  folder_ = Canon(folder);
  store_ = Canon(store);
  if (folder_.empty() || store_.empty()) throw std::runtime_error("simulated drive: bad folders");
}

// Without a fallback, the drive's own LinuxVolumes answers.
VolumeSystem& SimulatedDrive::Fallback() { return fallback_ ? *fallback_ : linux_; }

// True for the folder itself or anything under it, compared after canonicalising, so "/sim" does
// not own "/simx".
bool SimulatedDrive::Mine(const std::string& path) const {
  const std::string c = Canon(path);
  if (c.empty()) return false;
  return c == folder_ ||
         (c.size() > folder_.size() && c.compare(0, folder_.size(), folder_) == 0 && c[folder_.size()] == '/');
}

std::string SimulatedDrive::Root() const { return folder_ + "/"; }

std::string SimulatedDrive::StoreOf(int i) const { return store_ + "/disk" + std::to_string(i); }

// The inserted disk's files sit in the folder, and the other disks' files stay in their store
// directories.
std::string SimulatedDrive::FilesOf(int i) const { return i == current_ ? folder_ : StoreOf(i); }

int SimulatedDrive::AddDisk(const SimDisk& d) {
  disks_.push_back(d);
  const int i = static_cast<int>(disks_.size()) - 1;
  // A zero serial is replaced by 0x1000 plus the index, so the third disk gets 0x1002.
  if (disks_.back().serial == 0) disks_.back().serial = 0x1000u + static_cast<uint32_t>(i);
  fs::create_directories(StoreOf(i));
  return i;
}

void SimulatedDrive::Insert(int i) {
  // An index of -1 ejects the disk; an index at or past the disk count throws before anything
  // moves.
  if (i == current_) return;
  if (i >= static_cast<int>(disks_.size())) throw std::out_of_range("simulated drive: no such disk");
  if (current_ >= 0) MoveContents(folder_, StoreOf(current_));
  // current_ is cleared between the two moves, so the drive reads as empty if moving the new disk
  // in throws.
  current_ = -1;
  if (i >= 0) {
    MoveContents(StoreOf(i), folder_);
    current_ = i;
  }
}

// Replaces any earlier queue.
void SimulatedDrive::QueueDisks(const std::vector<int>& order) { queue_.assign(order.begin(), order.end()); }

int64_t SimulatedDrive::UsedBytes() const {
  int64_t used = 0;
  std::error_code ec;
  // Counts regular files only; an error ends the walk or skips a file.
  for (fs::recursive_directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (it->is_regular_file(ec2)) used += static_cast<int64_t>(it->file_size(ec2));
  }
  return used;
}

std::string SimulatedDrive::DriveRootOf(const std::string& path) {
  return Mine(path) ? Root() : Fallback().DriveRootOf(path);
}

bool SimulatedDrive::DriveExists(const std::string& root) {
  return NoSlash(root) == folder_ || Fallback().DriveExists(root);
}

DriveType SimulatedDrive::GetDriveType(const std::string& root) {
  return NoSlash(root) == folder_ ? DriveType::Removable : Fallback().GetDriveType(root);
}

bool SimulatedDrive::GetVolumeInformation(const std::string& root, VolumeInfo& info, int* error) {
  if (NoSlash(root) != folder_) return Fallback().GetVolumeInformation(root, info, error);
  info = VolumeInfo{};
  // An empty drive reports NotReady, and an unformatted disk reports GenFailure.
  if (current_ < 0 || !disks_[static_cast<size_t>(current_)].formatted) {
    if (error) *error = current_ < 0 ? volerr::NotReady : volerr::GenFailure;
    return false;
  }
  const SimDisk& d = disks_[static_cast<size_t>(current_)];
  info.label = d.label;
  info.serial = d.serial;
  // Every simulated disk reports vfat.
  info.fileSystem = "vfat";
  if (error) *error = volerr::None;
  return true;
}

bool SimulatedDrive::GetDiskFreeSpace(const std::string& root, int64_t& freeBytes, int64_t& totalBytes) {
  if (NoSlash(root) != folder_) return Fallback().GetDiskFreeSpace(root, freeBytes, totalBytes);
  freeBytes = totalBytes = -1;
  if (current_ < 0 || !disks_[static_cast<size_t>(current_)].formatted) return false;
  totalBytes = disks_[static_cast<size_t>(current_)].capacity;
  // Free space is the capacity minus the bytes of the folder's files, floored at zero when the
  // files exceed the capacity.
  freeBytes = totalBytes - UsedBytes();
  if (freeBytes < 0) freeBytes = 0;
  return true;
}

bool SimulatedDrive::SetVolumeLabel(const std::string& root, const std::string& label) {
  if (NoSlash(root) != folder_) return Fallback().SetVolumeLabel(root, label);
  if (current_ < 0 || !disks_[static_cast<size_t>(current_)].formatted) return false;
  disks_[static_cast<size_t>(current_)].label = label;
  LabelChanged(current_);
  return true;
}

void SimulatedDrive::LabelChanged(int i) {
  // Writes only when labelFiles_ is set, to the disk's store path plus ".label".
  if (labelFiles_) std::ofstream(StoreOf(i) + ".label", std::ios::binary | std::ios::trunc) << Disk(i).label;
}

int SimulatedDrive::FormatDisk(const std::string& root, const std::string& label) {
  if (NoSlash(root) != folder_) return Fallback().FormatDisk(root, label);
  // Counted even when the format then fails.
  ++formats;
  // A negative formatResult is returned without touching the disk.
  if (formatResult < 0) return formatResult;
  if (current_ < 0) return fmtres::Error;
  // Empties the folder, which holds the inserted disk's files.
  for (const fs::directory_entry& e : fs::directory_iterator(folder_)) fs::remove_all(e.path());
  SimDisk& d = disks_[static_cast<size_t>(current_)];
  d.formatted = true;
  d.label = label;
  LabelChanged(current_);
  // A non-negative formatResult is returned once the disk is formatted.
  return formatResult;
}

void SimulatedDrive::DiskChangeRequested(const std::string& root) {
  if (NoSlash(root) != folder_) {
    Fallback().DiskChangeRequested(root);
    return;
  }
  ++changeRequests;
  // A queued disk goes first. Otherwise the next disk in turn is inserted, wrapping round: with
  // three disks, disk 2 is followed by 0, and an empty drive (-1) gets disk 0.
  if (!queue_.empty()) {
    const int next = queue_.front();
    queue_.pop_front();
    Insert(next);
  } else if (!disks_.empty()) {
    Insert((current_ + 1) % static_cast<int>(disks_.size()));
  }
}

std::unique_ptr<SimulatedDrive> SimulatedDriveFromEnvironment() {
  const char* folder = std::getenv(kSimulatedDriveEnv);
  // An unset or empty variable means no simulated drive.
  if (!folder || !*folder) return nullptr;
  std::vector<int64_t> capacities;
  if (const char* list = std::getenv(kSimulatedDisksEnv); list && *list) {
    const std::string text = list;
    size_t start = 0;
    for (;;) {
      const size_t comma = text.find(',', start);
      const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      char* end = nullptr;
      // Each comma-separated item must be a whole positive decimal. "1000,2000" gives two disks,
      // while "", "0" or "12x" throws.
      const long long v = item.empty() ? -1 : std::strtoll(item.c_str(), &end, 10);
      if (v <= 0 || *end != '\0')
        throw std::invalid_argument(std::string(kSimulatedDisksEnv) + ": not a capacity: \"" + item + "\"");
      capacities.push_back(v);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else {
    // Without a list, the drive gets one disk with the default capacity.
    capacities.push_back(SimDisk{}.capacity);
  }
  // The store directory sits beside the folder, named after it with ".disks" added.
  auto drive = std::make_unique<SimulatedDrive>(folder, NoSlash(folder) + ".disks");
  // Set before the disks are added, so each disk's label file is written at once.
  drive->labelFiles_ = true;
  for (const int64_t c : capacities) {
    SimDisk d;
    d.capacity = c;
    drive->LabelChanged(drive->AddDisk(d));
  }
  return drive;
}

}  // namespace plat
