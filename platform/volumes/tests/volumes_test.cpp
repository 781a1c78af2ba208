// The Linux volumes over fixture tables, and the simulated removable drive.
#include "platform/SimulatedDrive.h"
#include "platform/Volumes.h"
#include "testsupport/Env.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;
using namespace plat;

namespace {

using testsupport::TempDir;

// Parent folders are created first so a deep fixture path can be written in one call. The binary
// stream stores text such as "1\n" byte for byte.
void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(LinuxVolumes, ParsesMountInfo) {
  // Each mountinfo line holds, in order: ID, parent ID, major:minor, root, mount point, options,
  // and any optional tags up to a lone "-". After the "-" come the filesystem type, the source and
  // the super options. The second line has two tags before the separator and a space written as
  // \040, and the garbage line has to be dropped.
  const std::string text =
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "40 27 8:17 / /media/my\\040stick rw,nosuid shared:5 master:2 - vfat /dev/sdb1 rw,uid=1000\n"
      "41 27 0:50 / /net/home rw - nfs4 server:/export/home rw\n"
      "garbage line\n"
      "42 27 0:51 / /media/my\\040stick rw - tmpfs tmpfs rw\n";
  const std::vector<MountEntry> m = LinuxVolumes::ParseMountInfo(text);
  // Five lines give four entries, because the garbage line is skipped rather than failing the
  // whole parse.
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].mountPoint, "/");
  // The kernel's \040 escape is decoded back to a space.
  EXPECT_EQ(m[1].mountPoint, "/media/my stick");
  // The "8:17" field is split into major 8 and minor 17.
  EXPECT_EQ(m[1].major, 8u);
  EXPECT_EQ(m[1].minor, 17u);
  EXPECT_EQ(m[1].fsType, "vfat");
  EXPECT_EQ(m[1].source, "/dev/sdb1");
  // The source "server:/export/home" contains a colon, yet the type before it still parses.
  EXPECT_EQ(m[2].fsType, "nfs4");

  // Longest mount point wins; a later mount on the same point lies on top.
  EXPECT_EQ(LinuxVolumes::MountOf(m, "/media/my stick/a.zip"), &m[3]);
  // "/media/my stick" is a string prefix of "/media/my sticky" but not a path prefix. A match must
  // end at a component boundary, so this path falls back to the root mount.
  EXPECT_EQ(LinuxVolumes::MountOf(m, "/media/my sticky/a.zip"), &m[0]);
  // A path equal to a mount point belongs to that mount itself.
  EXPECT_EQ(LinuxVolumes::MountOf(m, "/net/home"), &m[2]);
  EXPECT_TRUE(LinuxVolumes::IsNetworkFs("nfs4"));
  EXPECT_TRUE(LinuxVolumes::IsNetworkFs("cifs"));
  // A FUSE type with a network subtype counts as a network filesystem too.
  EXPECT_TRUE(LinuxVolumes::IsNetworkFs("fuse.sshfs"));
  EXPECT_FALSE(LinuxVolumes::IsNetworkFs("ext4"));
  // udev writes some label characters as \xHH escapes; \x20 becomes a space.
  EXPECT_EQ(LinuxVolumes::UnescapeUdev("MY\\x20DISK"), "MY DISK");
}

TEST(LinuxVolumes, KindLabelAndSerialFromTheSystemTables) {
  TempDir t;
  // Three mount points stand for a removable stick, a network share and a fixed disk.
  const std::string stick = t / "mnt/stick", share = t / "mnt/share", disk = t / "mnt/disk";
  fs::create_directories(stick);
  fs::create_directories(share);
  fs::create_directories(disk);
  // sysfs: sdb is removable and sdb1 a partition of it; sda is fixed.
  Write(t / "sys/devices/sdb/removable", "1\n");
  Write(t / "sys/devices/sdb/sdb1/partition", "1\n");
  Write(t / "sys/devices/sda/removable", "0\n");
  fs::create_directories(t / "sys/block");
  // Links named major:minor, as in the mountinfo device field, lead from a mount entry to its
  // device folder.
  fs::create_directory_symlink(t / "sys/devices/sdb/sdb1", t / "sys/block/8:17");
  fs::create_directory_symlink(t / "sys/devices/sda", t / "sys/block/8:0");
  // udev's links to the device node.
  Write(t / "dev/sdb1", "");
  fs::create_directories(t / "dev/by-label");
  fs::create_directories(t / "dev/by-uuid");
  // The link name keeps udev's escape; the label expected below has it decoded.
  fs::create_symlink(t / "dev/sdb1", t / "dev/by-label/PKBACK#\\x20001");
  // The volume serial is read from this UUID: 1A2B-3C4D becomes 0x1A2B3C4D.
  fs::create_symlink(t / "dev/sdb1", t / "dev/by-uuid/1A2B-3C4D");
  // The stick's source is the fixture device node, so the by-label and by-uuid links can be
  // matched to it by their target.
  Write(t / "mountinfo", "1 0 8:0 / " + disk +
                             " rw - ext4 /dev/sda rw\n"
                             "2 0 8:17 / " +
                             stick + " rw - vfat " + (t / "dev/sdb1") +
                             " rw\n"
                             "3 0 0:40 / " +
                             share + " rw - cifs //srv/share rw\n");

  // Every table path points into the fixture, so none of the machine's own tables is read.
  LinuxVolumes v;
  v.mountInfoPath = t / "mountinfo";
  v.sysBlockPath = t / "sys/block";
  v.diskByLabelPath = t / "dev/by-label";
  v.diskByUuidPath = t / "dev/by-uuid";

  // A path's root is the mount point that holds it, with a trailing slash.
  EXPECT_EQ(v.DriveRootOf(stick + "/sub/a.zip"), stick + "/");
  EXPECT_EQ(v.GetDriveType(stick + "/"), DriveType::Removable);
  EXPECT_EQ(v.GetDriveType(disk + "/"), DriveType::Fixed);
  EXPECT_EQ(v.GetDriveType(share + "/"), DriveType::Remote);
  // No fixture line mounts "/", so a path under no listed mount has no root directory at all.
  EXPECT_EQ(v.GetDriveType(t / "elsewhere/"), DriveType::NoRootDir);
  EXPECT_TRUE(v.DriveExists(stick + "/"));
  // Only a mount point is a drive; a folder below one is not.
  EXPECT_FALSE(v.DriveExists(stick + "/sub/"));

  VolumeInfo info;
  // Preset to -1 so the failing call below has to set it.
  int error = -1;
  ASSERT_TRUE(v.GetVolumeInformation(stick + "/", info, &error));
  EXPECT_EQ(info.label, "PKBACK# 001");
  EXPECT_EQ(info.serial, 0x1A2B3C4Du);
  EXPECT_EQ(info.fileSystem, "vfat");
  EXPECT_FALSE(v.GetVolumeInformation(t / "elsewhere/", info, &error));
  EXPECT_EQ(error, volerr::PathNotFound);

  int64_t freeBytes = 0, total = 0;
  // The space figures come from the real filesystem under the temp folder, so only a positive
  // total is checked.
  EXPECT_TRUE(v.GetDiskFreeSpace(stick + "/", freeBytes, total));
  EXPECT_GT(total, 0);
  // Labels are read only here, and real disks are never formatted.
  EXPECT_FALSE(v.SetVolumeLabel(stick + "/", "X"));
  EXPECT_EQ(v.FormatDisk(stick + "/", "X"), fmtres::NotPossible);
}

TEST(LinuxVolumes, ThisMachine) {
  TempDir t;
  LinuxVolumes v;
  // The default paths are used here, so the answer depends on whichever mount holds the temp
  // folder.
  const std::string root = v.DriveRootOf(t / "a.zip");
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.back(), '/');
  EXPECT_TRUE(v.DriveExists(root));
  int64_t freeBytes = -1, total = -1;
  EXPECT_TRUE(v.GetDiskFreeSpace(root, freeBytes, total));
  EXPECT_GT(total, 0);
  EXPECT_GE(freeBytes, 0);
  // Each call of Volumes() returns the same object.
  EXPECT_EQ(&Volumes(), &Volumes());
}

TEST(SimulatedDrive, DisksKeepTheirFilesWhenSwapped) {
  TempDir t;
  // The first folder is the drive's root. Each disk's files are kept apart while the disk is out,
  // so they can come back when it is inserted again.
  SimulatedDrive d(t / "drive", t / "store");
  // While the guard lives, Volumes() answers with d.
  VolumesGuard guard(d);
  SimDisk a;
  a.label = "ONE";
  // A known capacity makes free space exact: 10000 minus the 3000 bytes written is 7000.
  a.capacity = 10000;
  SimDisk b;
  b.label = "TWO";
  // An unformatted disk fails GetVolumeInformation with GenFailure until FormatDisk runs on it.
  b.formatted = false;
  const int ia = d.AddDisk(a), ib = d.AddDisk(b);
  EXPECT_EQ(&Volumes(), &d);
  EXPECT_EQ(Volumes().DriveRootOf(t / "drive/x.zip"), d.Root());
  EXPECT_EQ(Volumes().GetDriveType(d.Root()), DriveType::Removable);
  EXPECT_NE(Volumes().DriveRootOf(t / "other.zip"), d.Root());

  VolumeInfo info;
  int error = 0;
  // No disk has been inserted yet, so the drive reports NotReady.
  EXPECT_FALSE(d.GetVolumeInformation(d.Root(), info, &error));
  EXPECT_EQ(error, volerr::NotReady);

  d.Insert(ia);
  // Written straight into the drive folder, as the program under test would do.
  Write(t / "drive/f.bin", std::string(3000, 'f'));
  int64_t freeBytes = 0, total = 0;
  ASSERT_TRUE(d.GetDiskFreeSpace(d.Root(), freeBytes, total));
  EXPECT_EQ(total, 10000);
  EXPECT_EQ(freeBytes, 7000);

  d.Insert(ib);
  // Inserting disk b takes disk a's file out of the folder along with disk a.
  EXPECT_FALSE(fs::exists(t / "drive/f.bin"));
  EXPECT_FALSE(d.GetVolumeInformation(d.Root(), info, &error));
  EXPECT_EQ(error, volerr::GenFailure);
  // Formatting sets the label and makes the disk readable.
  EXPECT_EQ(d.FormatDisk(d.Root(), "PKBACK# 002"), fmtres::Done);
  ASSERT_TRUE(d.GetVolumeInformation(d.Root(), info, &error));
  EXPECT_EQ(info.label, "PKBACK# 002");

  // A change request takes the queued disk, then the next of the pool.
  d.QueueDisks({ia});
  d.DiskChangeRequested(d.Root());
  EXPECT_EQ(d.Current(), ia);
  EXPECT_TRUE(fs::exists(t / "drive/f.bin"));
  // The new label goes to the inserted disk's record, which Disk(ia) then shows.
  ASSERT_TRUE(d.SetVolumeLabel(d.Root(), "RENAMED"));
  EXPECT_EQ(d.Disk(ia).label, "RENAMED");
  // The queue is empty now, so the pool's next disk after ia is ib.
  d.DiskChangeRequested(d.Root());
  EXPECT_EQ(d.Current(), ib);
  // Both requests are counted.
  EXPECT_EQ(d.changeRequests, 2);

  // With the result forced to Cancelled, FormatDisk answers it and the disk's files stay.
  d.formatResult = fmtres::Cancelled;
  Write(t / "drive/keep.bin", "k");
  EXPECT_EQ(d.FormatDisk(d.Root(), "X"), fmtres::Cancelled);
  EXPECT_TRUE(fs::exists(t / "drive/keep.bin"));
}

// What a program driven by a test finds in its environment: the drive
// starts empty, the pool holds the listed capacities in order, and a list it
// cannot read is refused, not taken in part.
TEST(SimulatedDrive, MadeFromTheEnvironment) {
  TempDir t;
  const std::string folder = t / "floppy";
  {
    // With the drive variable unset there is no simulated drive at all.
    testsupport::ScopedEnv drive(kSimulatedDriveEnv, nullptr);
    EXPECT_EQ(SimulatedDriveFromEnvironment(), nullptr);
  }
  // The drive folder's disks are stored beside it, in folder + ".disks".
  testsupport::ScopedEnv drive(kSimulatedDriveEnv, folder.c_str());
  struct Case {
    const char* disks;
    std::vector<int64_t> capacities;  // empty: refused
  } cases[] = {
      {nullptr, {1457664}}, {"100000,70000", {100000, 70000}},
      {"100000,", {}},      {",100000", {}},
      {"100000,7x", {}},    {"0", {}},
      {"-5", {}},
  };
  for (const Case& c : cases) {
    testsupport::ScopedEnv disks(kSimulatedDisksEnv, c.disks);
    if (c.capacities.empty()) {
      // Every refused case has a non-null string, so c.disks can be streamed as is.
      EXPECT_THROW(SimulatedDriveFromEnvironment(), std::invalid_argument) << c.disks;
      continue;
    }
    std::unique_ptr<SimulatedDrive> d = SimulatedDriveFromEnvironment();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->DiskCount(), int(c.capacities.size())) << (c.disks ? c.disks : "unset");
    for (int i = 0; i < d->DiskCount(); ++i) EXPECT_EQ(d->Disk(i).capacity, c.capacities[size_t(i)]);
    // A new drive starts with no disk inserted.
    EXPECT_EQ(d->Current(), -1);
    EXPECT_EQ(d->GetDriveType(d->Root()), DriveType::Removable);
    // With nothing queued, a change request inserts the pool's first disk.
    d->DiskChangeRequested(d->Root());
    EXPECT_EQ(d->Current(), 0);
    EXPECT_TRUE(fs::is_directory(folder + ".disks/disk0"));
    // Every label is kept beside the disk's files, the blank one too.
    EXPECT_TRUE(fs::exists(folder + ".disks/disk" + std::to_string(d->DiskCount() - 1) + ".label"));
    ASSERT_TRUE(d->SetVolumeLabel(d->Root(), "PKBACK# 001"));
    std::ifstream label(folder + ".disks/disk0.label", std::ios::binary);
    // The label file holds exactly the label bytes, with no newline added.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(label), {}), "PKBACK# 001");
  }
}

// The desktop mounts every disk under a path of its own: a removable drive
// is followed by its device from one disk to the next, and stays a drive
// without a disk in between; a fixed one is not followed.
TEST(LinuxVolumes, ARemovableDriveIsFollowedByItsDevice) {
  TempDir t;
  const std::string first = t / "media/PKBACK# 001", second = t / "media/PKBACK# 002", disk = t / "mnt/disk",
                    moved = t / "mnt/moved";
  for (const std::string& d : {first, second, disk, moved}) fs::create_directories(d);
  Write(t / "sys/devices/sdb/removable", "1\n");
  Write(t / "sys/devices/sdb/sdb1/partition", "1\n");
  Write(t / "sys/devices/sda/removable", "0\n");
  fs::create_directories(t / "sys/block");
  fs::create_directory_symlink(t / "sys/devices/sdb/sdb1", t / "sys/block/8:17");
  fs::create_directory_symlink(t / "sys/devices/sda", t / "sys/block/8:0");
  // Rewrites the fixture mountinfo. Spaces in the stick's path become \040, as the kernel writes
  // them, and an empty argument leaves that line out.
  const auto mount = [&](std::string stickAt, const std::string& diskAt) {
    for (size_t at; (at = stickAt.find(' ')) != std::string::npos;) stickAt.replace(at, 1, "\\040");
    std::string text;
    if (!diskAt.empty()) text += "1 0 8:0 / " + diskAt + " rw - ext4 /dev/sda rw\n";
    if (!stickAt.empty()) text += "2 0 8:17 / " + stickAt + " rw - vfat /dev/sdb1 rw\n";
    Write(t / "mountinfo", text);
  };
  LinuxVolumes v;
  v.mountInfoPath = t / "mountinfo";
  v.sysBlockPath = t / "sys/block";
  v.diskByLabelPath = t / "dev/by-label";
  v.diskByUuidPath = t / "dev/by-uuid";
  // The root as first seen; it is used for every lookup after the disk moves.
  const std::string stick = first + "/";

  mount(first, disk);
  EXPECT_EQ(v.GetDriveType(stick), DriveType::Removable);
  EXPECT_EQ(v.GetDriveType(disk + "/"), DriveType::Fixed);

  // The disk is taken out.
  mount("", "");
  // The old stick root stays a drive because its device was removable.
  EXPECT_TRUE(v.DriveExists(stick));
  EXPECT_EQ(v.GetDriveType(stick), DriveType::Removable);
  VolumeInfo info;
  int error = -1;
  // A known but empty drive answers NotReady rather than PathNotFound.
  EXPECT_FALSE(v.GetVolumeInformation(stick, info, &error));
  EXPECT_EQ(error, volerr::NotReady);
  int64_t freeBytes = 0, total = 0;
  EXPECT_FALSE(v.GetDiskFreeSpace(stick, freeBytes, total));
  // An unmounted fixed disk is not kept as a drive.
  EXPECT_FALSE(v.DriveExists(disk + "/"));

  // The next disk comes up under its own path; the fixed disk elsewhere is
  // another drive.
  mount(second, moved);
  // CurrentRoot maps the first root to where the same device is mounted now.
  EXPECT_EQ(v.CurrentRoot(stick), second + "/");
  EXPECT_TRUE(v.GetVolumeInformation(stick, info, &error));
  EXPECT_EQ(info.fileSystem, "vfat");
  EXPECT_TRUE(v.GetDiskFreeSpace(stick, freeBytes, total));
  // The fixed disk mounted at "moved" is not followed from its old path.
  EXPECT_FALSE(v.DriveExists(disk + "/"));
  // The root of a device that is not followed maps to itself.
  EXPECT_EQ(v.CurrentRoot(disk + "/"), disk + "/");
}
