// The udisks2 backend against a fake udisks2 service on a private bus (the
// fake runs on the system python3, which has the D-Bus bindings):
// labels and formats reach a removable device, and nothing reaches a fixed
// one.
#include "platform/Volumes.h"

#include "testsupport/Files.h"
#include "testsupport/TempDir.h"

#include "testsupport/PrivateBus.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

extern char** environ;

using namespace plat;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using testsupport::Child;
using testsupport::Spawn;

bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 200; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

}  // namespace

TEST(Udisks, LabelsAndFormatsOnlyARemovableDevice) {
  if (!testsupport::HavePrivateBusTools()) GTEST_SKIP() << "dbus-daemon or python3-dbus is missing";
  TempDir t;
  // A removable partition sdz1 and a fixed disk sdy.
  WriteFile(t / "sys/devices/sdz/removable", "1\n");
  WriteFile(t / "sys/devices/sdz/sdz1/partition", "1\n");
  WriteFile(t / "sys/devices/sdy/removable", "0\n");
  fs::create_directories(t / "sys/block");
  fs::create_directory_symlink(t / "sys/devices/sdz/sdz1", t / "sys/block/8:241");
  fs::create_directory_symlink(t / "sys/devices/sdy", t / "sys/block/8:224");
  const std::string stick = t / "mnt/stick", disk = t / "mnt/disk", later = t / "mnt/PKBACK# 001";
  fs::create_directories(stick);
  fs::create_directories(disk);
  fs::create_directories(later);
  WriteFile(t / "mountinfo", "1 0 8:224 / " + disk +
                                 " rw - ext4 /dev/sdy rw\n"
                                 "2 0 8:241 / " +
                                 stick + " rw - vfat /dev/sdz1 rw\n");

  // The private bus and the fake service.
  Child bus;
  const std::string address = testsupport::StartPrivateBus(bus);
  ASSERT_FALSE(address.empty());
  const std::string log = t / "calls.log";
  Child fake;
  ASSERT_TRUE(
      Spawn(fake, {"/usr/bin/python3", FAKE_UDISKS, address, log, later, "/org/freedesktop/UDisks2/block_devices/sdz1",
                   "/org/freedesktop/UDisks2/block_devices/sdy"}));
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("ready") != std::string::npos; }));

  LinuxVolumes v;
  v.mountInfoPath = t / "mountinfo";
  v.sysBlockPath = t / "sys/block";
  v.busAddress = address;

  // The fixed disk: refused, and no call made.
  EXPECT_FALSE(v.SetVolumeLabel(disk + "/", "PKBACK# 001"));
  EXPECT_EQ(v.FormatDisk(disk + "/", "PKBACK# 001"), fmtres::NotPossible);
  EXPECT_FALSE(v.SetVolumeLabel(t / "nowhere/", "PKBACK# 001"));

  // The removable one: a label, then a format that remounts it elsewhere.
  EXPECT_TRUE(v.SetVolumeLabel(stick + "/", "PKBACK# 002"));
  EXPECT_EQ(v.FormatDisk(stick + "/", "PKBACK# 001"), fmtres::Done);
  // udisks2 mounted the disk again under its new label, as the mount
  // table shows.
  WriteFile(t / "mountinfo", "1 0 8:224 / " + disk +
                                 " rw - ext4 /dev/sdy rw\n"
                                 "4 0 8:241 / " +
                                 (t / "mnt/PKBACK#\\040001") + " rw - vfat /dev/sdz1 rw\n");
  EXPECT_EQ(v.CurrentRoot(stick + "/"), later + "/");
  // The next disk comes up elsewhere on the same device, and the drive
  // follows it there.
  const std::string next = t / "mnt/next";
  fs::create_directories(next);
  WriteFile(t / "mountinfo", "1 0 8:224 / " + disk +
                                 " rw - ext4 /dev/sdy rw\n"
                                 "3 0 8:241 / " +
                                 next + " rw - vfat /dev/sdz1 rw\n");
  EXPECT_EQ(v.CurrentRoot(stick + "/"), next + "/");
  EXPECT_TRUE(v.SetVolumeLabel(stick + "/", "PKBACK# 002"));
  EXPECT_EQ(ReadFile(log),
            "ready\n"
            "SetLabel /org/freedesktop/UDisks2/block_devices/sdz1 PKBACK# 002\n"
            "Unmount /org/freedesktop/UDisks2/block_devices/sdz1\n"
            "Format /org/freedesktop/UDisks2/block_devices/sdz1 vfat label=PKBACK# 001\n"
            "Mount /org/freedesktop/UDisks2/block_devices/sdz1\n"
            "SetLabel /org/freedesktop/UDisks2/block_devices/sdz1 PKBACK# 002\n");
}
