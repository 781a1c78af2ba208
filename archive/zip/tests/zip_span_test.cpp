// Spanned sets: the writer and the joiner, on part files of a fixed drive
// and on the simulated removable drive.
#include "ZipTestUtil.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipFile.h"
#include "ZipArchiverImpl.h"

#include "platform/FileIoTesting.h"
#include "platform/ScriptedUi.h"
#include "platform/SimulatedDrive.h"
#include "testsupport/Mounts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <ctime>
#include <deque>
#include <filesystem>
#include <thread>

using namespace zip;
using namespace ztest;
namespace fs = std::filesystem;

namespace {

// A local entry with a data descriptor (sizes 0 in the local header).
std::string LocalWithDescriptor(const TEntry& e, bool signature) {
  std::string s = LocalHeader(e);
  // Zero the sizes of the local header and take the data off.
  Set32(s, 18, 0);
  Set32(s, 22, 0);
  std::string d;
  if (signature) Le32(d, 0x08074b50);
  Le32(d, e.crc);
  Le32(d, static_cast<uint32_t>(e.data.size()));
  Le32(d, static_cast<uint32_t>(e.data.size()));
  return s + d;
}

// An archive of entries; entries with flag bit 3 get a descriptor, 16 bytes
// when sig16 is set, else 12.
std::string Archive(const std::vector<TEntry>& entries, const std::string& comment = "", bool sig16 = true) {
  std::string locals, central;
  for (const TEntry& e : entries) {
    central += CentralHeader(e, static_cast<uint32_t>(locals.size()));
    locals += (e.flag & 8) ? LocalWithDescriptor(e, sig16) : LocalHeader(e);
  }
  const uint16_t n = static_cast<uint16_t>(entries.size());
  return locals + central +
         EndRecordBytes(0, 0, n, n, static_cast<uint32_t>(central.size()), static_cast<uint32_t>(locals.size()),
                        comment);
}

std::string Bytes(size_t n, int seed) {
  std::string s(n, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(seed);
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

std::vector<TEntry> Mixed() {
  TEntry a;
  a.name = "stored.txt";
  a.data = "plain stored bytes\n";
  a.crc = 0x01020304;
  TEntry b;
  b.name = "dir/deflated.bin";
  b.method = 8;
  b.data = Bytes(300, 1);
  b.crc = 0xA0B0C0D0;
  b.extra = "";
  b.comment = "a comment on an entry";
  TEntry c;
  c.name = "descriptor.dat";
  c.method = 8;
  c.flag = 8;
  c.data = Bytes(77, 2);
  c.crc = 0x55667788;
  TEntry d;
  d.name = "Readme.TXT";
  d.data = "case one";
  d.crc = 0x1;
  TEntry e;
  e.name = "readme.txt";  // differs from d only in case
  e.data = "case two";
  e.crc = 0x2;
  return {a, b, c, d, e};
}

struct Watch {
  std::vector<int> codes;
  std::vector<std::string> texts;
  void Attach(TZipArchiver& z) {
    z.OnMessage = [this](TZipArchiver& s, int, const std::string& t) {
      codes.push_back(s.LastErrCode);
      texts.push_back(t);
    };
  }
};

// A component set up for quiet spanning on fixed drives.
struct Fixed {
  TempDir dir;
  TZipArchiver z;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  Fixed() {
    z.MinFreeVolumeSize = 1;
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected box: " << what; };
  }
  std::string Write(const std::string& archive, int64_t maxVolume, const std::string& target = "arch.zip") {
    WriteFile(dir / "in.zip", archive);
    z.MaxVolumeSize = maxVolume;
    EXPECT_EQ(Internals(z).WriteSpan(dir / "in.zip", dir / target), 0) << z.LastMessage;
    return dir / target;
  }
  int Parts() const {
    int n = 0;
    while (fs::exists(std::string(dir / "arch") + TZipArchiver::Impl::VolumeNumberText(n) + ".zip")) ++n;
    return n;
  }
  std::string Part(int n) const { return std::string(dir / "arch") + TZipArchiver::Impl::VolumeNumberText(n) + ".zip"; }
  // Joins through the last part into the folder; the joined bytes.
  std::string Join(int result = 0) {
    std::string out = dir / "out/";
    fs::create_directories(out);
    EXPECT_EQ(Internals(z).ReadSpan(Part(Parts() - 1), out), result) << z.LastMessage;
    if (result != 0) return {};
    return ReadFile(out);
  }
};

uint16_t U16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | static_cast<uint32_t>(U16(s, at + 2)) << 16; }

}  // namespace

// ReadSpan(WriteSpan(A)) == A, for volume ends inside data, at unit edges
// and inside headers.
TEST(ZipSpan, RoundTripOnPartFilesForEveryVolumeSize) {
  const std::vector<std::pair<const char*, std::string>> archives = {
      {"mixed with comment", Archive(Mixed(), "the archive comment")},
      {"mixed, 12-byte descriptors", Archive(Mixed(), "", false)},
      {"one entry", Archive({Mixed()[0]})},
      {"empty", Archive({}, "only a comment")},
  };
  for (const auto& [what, a] : archives) {
    for (int64_t size = 120; size <= static_cast<int64_t>(a.size()) + 40; size += 7) {
      SCOPED_TRACE(std::string(what) + ", volume size " + std::to_string(size));
      Fixed f;
      f.Write(a, size);
      ASSERT_FALSE(fs::exists(f.dir / "arch.zip"));
      for (int i = 0; i < f.Parts(); ++i) ASSERT_LE(static_cast<int64_t>(fs::file_size(f.Part(i))), size);
      ASSERT_EQ(f.Join(), a);
      ASSERT_EQ(f.z.LastDiskNumber, f.Parts() - 1);
    }
  }
}

TEST(ZipSpan, RoundTripOnTheRemovableDrive) {
  const std::string a = Archive(Mixed(), "comment");
  for (int64_t capacity : {int64_t{150}, int64_t{211}, int64_t{400}, int64_t{5000}}) {
    SCOPED_TRACE(capacity);
    TempDir dir;
    plat::SimulatedDrive drive{dir / "drive", dir / "store"};
    plat::VolumesGuard vg{drive};
    plat::ScriptedUi ui;
    ui.answerDefaults = true;
    plat::UiGuard ug{ui};
    // The drive starts empty: the first OK puts disk 0 in.
    for (int i = 0; i < 12; ++i) drive.AddDisk(plat::SimDisk{"", capacity});
    WriteFile(dir / "in.zip", a);
    TZipArchiver z;
    z.MinFreeVolumeSize = 1;
    ASSERT_EQ(Internals(z).WriteSpan(dir / "in.zip", drive.Root() + "set.zip"), 0) << z.LastMessage;
    const int last = drive.Current();
    for (int i = 0; i <= last; ++i) {
      EXPECT_EQ(drive.Disk(i).label, "PKBACK# " + TZipArchiver::Impl::VolumeNumberText(i));
      EXPECT_TRUE(fs::exists(drive.FilesOf(i) + "/set.zip"));
    }
    std::string out = dir / "out/";
    fs::create_directories(out);
    ASSERT_EQ(Internals(z).ReadSpan(drive.Root() + "set.zip", out), 0) << z.LastMessage;
    EXPECT_EQ(ReadFile(out), a);
  }
}

namespace {

// A removable drive of this machine as the desktop shows it: the device
// stays the same, and every disk put into it is mounted under a folder of
// its own (a formatted disk under a new one). A change of disk mounts the
// next disk of the queue, or the one after the current one when the queue
// is empty.
struct DiskPerFolder : plat::LinuxVolumes {
  std::string base;
  std::vector<std::string> labels, folders;
  std::deque<int> queue;
  int current = -1;
  int formats = 0;
  explicit DiskPerFolder(const std::string& t, int disks) : base(fs::canonical(t).string()), labels(disks) {
    WriteFile(base + "/sys/devices/sdb/removable", "1\n");
    WriteFile(base + "/sys/devices/sdb/sdb1/partition", "1\n");
    fs::create_directories(base + "/sys/block");
    fs::create_directory_symlink(base + "/sys/devices/sdb/sdb1", base + "/sys/block/8:17");
    WriteFile(base + "/dev/sdb1", "");
    mountInfoPath = base + "/mountinfo";
    sysBlockPath = base + "/sys/block";
    diskByLabelPath = base + "/dev/by-label";
    diskByUuidPath = base + "/dev/by-uuid";
    for (int i = 0; i < disks; ++i) {
      folders.push_back(base + "/media/disk" + std::to_string(i));
      fs::create_directories(folders.back());
    }
  }
  void Mount(int i) {
    current = i;
    WriteFile(mountInfoPath, "1 0 8:17 / " + folders[size_t(i)] + " rw - vfat " + base + "/dev/sdb1 rw\n");
    fs::remove_all(diskByLabelPath);
    fs::create_directories(diskByLabelPath);
    std::string link = labels[size_t(i)];
    if (link.empty()) return;
    for (size_t at; (at = link.find(' ')) != std::string::npos;) link.replace(at, 1, "\\x20");
    fs::create_symlink(base + "/dev/sdb1", diskByLabelPath + "/" + link);
  }
  bool SetVolumeLabel(const std::string& root, const std::string& label) override {
    if (GetDriveType(root) != plat::DriveType::Removable) return false;
    labels[size_t(current)] = label;
    Mount(current);
    return true;
  }
  int FormatDisk(const std::string& root, const std::string& label) override {
    if (GetDriveType(root) != plat::DriveType::Removable) return plat::fmtres::NotPossible;
    ++formats;
    fs::remove_all(folders[size_t(current)]);
    folders[size_t(current)] += "-formatted";
    fs::create_directories(folders[size_t(current)]);
    labels[size_t(current)] = label;
    Mount(current);
    return plat::fmtres::Done;
  }
  void DiskChangeRequested(const std::string&) override {
    int next = (current + 1) % static_cast<int>(labels.size());
    if (!queue.empty()) {
      next = queue.front();
      queue.pop_front();
    }
    Mount(next);
  }
};

}  // namespace

TEST(ZipSpan, RoundTripOnARemovableDriveWhoseDisksMountApart) {
  for (bool erase : {false, true}) {
    SCOPED_TRACE(erase ? "every disk erased first" : "disks as they come");
    TempDir dir;
    fs::create_directories(dir / "m");
    DiskPerFolder drive(dir / "m", 8);
    plat::VolumesGuard vg{drive};
    plat::ScriptedUi ui;
    ui.answerDefaults = true;
    plat::UiGuard ug{ui};
    const std::string a = Archive(Mixed(), "comment");
    WriteFile(dir / "in.zip", a);
    drive.Mount(0);
    drive.queue = {0};
    TZipArchiver z;
    z.MinFreeVolumeSize = 1;
    z.MaxVolumeSize = 150;
    if (erase) z.AddOptions = {AddOptsEnum::AddDiskSpanErase};
    const std::string first = drive.folders[0] + "/set.zip";
    ASSERT_EQ(Internals(z).WriteSpan(dir / "in.zip", first), 0) << z.LastMessage;
    const int last = drive.current;
    ASSERT_GE(last, 3);
    EXPECT_EQ(drive.formats, erase ? last + 1 : 0);
    for (int i = 0; i <= last; ++i) {
      EXPECT_EQ(drive.labels[size_t(i)], "PKBACK# " + TZipArchiver::Impl::VolumeNumberText(i));
      EXPECT_TRUE(fs::exists(drive.folders[size_t(i)] + "/set.zip")) << i;
    }

    // Opened where the last disk is mounted; the others are asked for and
    // come up under their own folders (a wrong disk is asked for again).
    ui.ClearTranscript();
    std::string out = dir / "out/";
    fs::create_directories(out);
    ASSERT_EQ(Internals(z).ReadSpan(drive.folders[size_t(last)] + "/set.zip", out), 0) << z.LastMessage;
    EXPECT_EQ(ReadFile(out), a);
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages()[0].substr(0, 26), "Please insert disk volume ");
  }
}

// The joiner's kernel copy: what the read buffer holds goes first, both
// positions move on, a copy at the end is short without an error, and a
// file in memory leaves the copy to reads and writes.
TEST(ZipSpan, KernelCopyBetweenFiles) {
  TempDir dir;
  const std::string bytes = Bytes(300000, 5);
  WriteFile(dir / "in.bin", bytes);
  ZipFile in, out;
  ASSERT_TRUE(in.OpenRead(dir / "in.bin"));
  ASSERT_TRUE(out.Create(dir / "out.bin"));
  uint8_t head[10];
  ASSERT_EQ(in.Read(head, 10), 10u);  // the buffer now holds what follows
  ASSERT_EQ(out.Write(head, 10), 10u);
  size_t copied = 0;
  ASSERT_TRUE(in.CopyTo(out, 200000, copied));
  EXPECT_EQ(copied, 200000u);
  EXPECT_EQ(in.Tell(), 200010);
  EXPECT_EQ(out.Tell(), 200010);
  ASSERT_TRUE(in.CopyTo(out, 200000, copied));
  EXPECT_EQ(copied, bytes.size() - 200010);
  EXPECT_EQ(in.Error(), 0);
  EXPECT_TRUE(in.AtEnd());
  out.Close();
  EXPECT_EQ(ReadFile(dir / "out.bin"), bytes);

  ZipFile memory;
  ASSERT_TRUE(memory.OpenBytes(bytes));
  ASSERT_TRUE(out.Create(dir / "out2.bin"));
  EXPECT_FALSE(memory.CopyTo(out, 100, copied));
  EXPECT_EQ(copied, 0u);
  EXPECT_EQ(memory.Tell(), 0);
}

TEST(ZipSpan, TargetedLayouts) {
  const std::vector<TEntry> es = Mixed();
  const std::string a = Archive(es, "c");
  {
    SCOPED_TRACE("one volume: disk numbers 0, directory offset counts the marker");
    Fixed f;
    f.Write(a, 0);
    ASSERT_EQ(f.Parts(), 1);
    const std::string v = ReadFile(f.Part(0));
    EXPECT_EQ(v.size(), a.size() + 4);
    EXPECT_EQ(v.substr(0, 4), std::string("PK\x07\x08", 4));
    const size_t end = v.size() - 22 - 1;
    EXPECT_EQ(U16(v, end + 4), 0);
    EXPECT_EQ(U16(v, end + 6), 0);
    EXPECT_EQ(U32(v, end + 16), U32(a, a.size() - 23 + 16) + 4);
    EXPECT_EQ(U16(v, end + 8), es.size());  // the entries on this disk hold the total
  }
  {
    SCOPED_TRACE("a header that does not fit starts the next volume at offset 0");
    // Volume 0: marker + first entry (30 + 10 + 19 = 59 bytes) = 63; the
    // second header (30 + 16) does not fit in 100.
    Fixed f;
    f.Write(a, 100);
    EXPECT_EQ(fs::file_size(f.Part(0)), 63u);
    EXPECT_EQ(U32(ReadFile(f.Part(1)), 0), 0x04034b50u);
    f.z.SetZipFilename(f.Part(f.Parts() - 1));
    ASSERT_EQ(f.z.DirEntries.size(), es.size());
    EXPECT_EQ(f.z.DirEntries[1].DiskNumberStart, 1);
    EXPECT_EQ(f.z.DirEntries[1].LocalHeaderOffset, 0u);
  }
  {
    SCOPED_TRACE("an exact end leaves no empty volume");
    const std::string one = Archive({es[0]});  // 59 + 56 + 22 bytes
    Fixed f;
    f.Write(one, 4 + 59);     // the local entry fills volume 0 exactly
    EXPECT_EQ(f.Parts(), 3);  // the directory, then the end record that no longer fits
    EXPECT_EQ(fs::file_size(f.Part(0)), 63u);
    EXPECT_EQ(fs::file_size(f.Part(1)), 56u);
    EXPECT_EQ(fs::file_size(f.Part(2)), 22u);
    EXPECT_EQ(f.Join(), one);
    Fixed g;
    g.Write(one, static_cast<int64_t>(one.size()) + 4);  // the whole set fills volume 0 exactly
    EXPECT_EQ(g.Parts(), 1);
  }
  {
    SCOPED_TRACE("KeepFreeOnDisk1 lowers only volume 0");
    Fixed f;
    f.z.KeepFreeOnDisk1 = 50;
    f.Write(a, 200);
    EXPECT_LE(fs::file_size(f.Part(0)), 150u);
    EXPECT_GT(fs::file_size(f.Part(1)), 150u);
    EXPECT_EQ(f.Join(), a);
  }
  {
    SCOPED_TRACE("a unit larger than an empty volume fails at once");
    std::vector<TEntry> big = {es[0]};
    big[0].comment = std::string(300, 'c');
    Fixed f;
    WriteFile(f.dir / "in.zip", Archive(big));
    f.z.MaxVolumeSize = 120;
    Watch w;
    w.Attach(f.z);
    f.z.Unattended = true;
    EXPECT_EQ(Internals(f.z).WriteSpan(f.dir / "in.zip", f.dir / "arch.zip"), -7);
    EXPECT_EQ(f.z.LastErrCode, msg::NotEnoughSpace);
    EXPECT_LE(f.Parts(), 2);
  }
  {
    SCOPED_TRACE("a target without extension");
    Fixed f;
    WriteFile(f.dir / "in.zip", a);
    f.z.MaxVolumeSize = 200;
    ASSERT_EQ(Internals(f.z).WriteSpan(f.dir / "in.zip", f.dir / "arch"), 0);
    EXPECT_TRUE(fs::exists(f.dir / "arch001"));
    EXPECT_TRUE(fs::exists(f.dir / "arch002"));
    EXPECT_EQ(f.z.LastDiskNumber, 0);  // the running estimate is not left behind
  }
}

// Every volume carries the time of the archive it was made from, and the
// joined archive the time of the last volume.
TEST(ZipSpan, VolumesAndTheJoinedArchiveAreStamped) {
  Fixed f;
  WriteFile(f.dir / "in.zip", Archive(Mixed(), "c"));
  struct tm when {};
  when.tm_year = 101;
  when.tm_mon = 1;
  when.tm_mday = 3;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 6;
  when.tm_isdst = -1;
  const time_t made = mktime(&when);
  const struct timespec times[2] = {{made, 0}, {made, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, std::string(f.dir / "in.zip").c_str(), times, 0), 0);
  f.z.MaxVolumeSize = 150;
  ASSERT_EQ(Internals(f.z).WriteSpan(f.dir / "in.zip", f.dir / "arch.zip"), 0) << f.z.LastMessage;
  ASSERT_GE(f.Parts(), 3);
  const auto seconds = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : time_t{0};
  };
  for (int i = 0; i < f.Parts(); ++i) EXPECT_EQ(seconds(f.Part(i)), made) << i;
  // The last part gets another time: the joined archive takes it.
  const struct timespec later[2] = {{made + 3600, 0}, {made + 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.Part(f.Parts() - 1).c_str(), later, 0), 0);
  std::string out = f.dir / "out/";
  fs::create_directories(out);
  ASSERT_EQ(Internals(f.z).ReadSpan(f.Part(f.Parts() - 1), out), 0) << f.z.LastMessage;
  EXPECT_EQ(seconds(out), made + 3600);
}

// A join whose joined file cannot be written (the temporary folder's disk
// is full) names that file and the system's reason, never an intact part;
// a spanned add without a temporary folder names the one it could not make.
TEST(ZipSpan, AFileThatCannotBeWrittenIsTheOneNamed) {
  Fixed f;
  f.Write(Archive(Mixed()), 150);
  ASSERT_GE(f.Parts(), 3);
  f.z.Unattended = true;
  std::string out = f.dir / "out/";
  fs::create_directories(out);
  {
    plat::io::fault::ScopedFaults faults;
    plat::io::fault::FailNthCall(1, ENOSPC, true, plat::io::fault::Op::Write);
    EXPECT_NE(Internals(f.z).ReadSpan(f.Part(f.Parts() - 1), out), 0);
  }
  EXPECT_EQ(f.z.LastMessage.find("in part file"), std::string::npos) << f.z.LastMessage;
  EXPECT_NE(f.z.LastMessage.find(std::string(f.dir / "out/zip")), std::string::npos) << f.z.LastMessage;
  EXPECT_NE(f.z.LastMessage.find(std::strerror(ENOSPC)), std::string::npos) << f.z.LastMessage;
  EXPECT_TRUE(fs::is_empty(f.dir / "out"));

  WriteFile(f.dir / "a.txt", "a");
  f.z.SetZipFilename(f.dir / "new.zip");
  f.z.TempDir = f.dir / "missing";
  f.z.AddOptions = AddOpts{AddOptsEnum::AddDiskSpan};
  f.z.FSpecArgs = {f.dir / "a.txt"};
  f.z.AddFiles();
  EXPECT_EQ(f.z.LastMessage.rfind("Temporary file could not be created: " + std::string(f.dir / "missing/zip"), 0), 0u)
      << f.z.LastMessage;
  EXPECT_NE(f.z.LastMessage.find(std::strerror(ENOENT)), std::string::npos) << f.z.LastMessage;
}

TEST(ZipSpan, ListAndPartsThatAreNotTheLast) {
  Fixed f;
  f.Write(Archive(Mixed(), "cmt"), 150);
  ASSERT_GE(f.Parts(), 3);
  f.z.SetZipFilename(f.Part(f.Parts() - 1));
  ASSERT_EQ(f.z.DirEntries.size(), Mixed().size());
  EXPECT_EQ(f.z.DirEntries[3].FileName, "Readme.TXT");
  EXPECT_EQ(f.z.LastDiskNumber, f.Parts() - 1);
  f.z.Unattended = true;
  std::string out = f.dir / "o/";
  fs::create_directories(out);
  struct Row {
    int part;
    int code;
    std::string text;
  } rows[] = {{0, msg::FirstDiskOfSet,
               "This is the first disk in a backup set,\nplease insert the last disk of this set"},
              {1, msg::NthDiskOfSet, "This is the 2th disk in a backup set,\nplease insert the last disk of this set"}};
  for (const Row& r : rows) {
    std::string o = out;
    EXPECT_EQ(Internals(f.z).ReadSpan(f.Part(r.part), o), -7);
    EXPECT_EQ(f.z.LastErrCode, r.code);
    EXPECT_EQ(f.z.LastMessage, r.text);
    EXPECT_EQ(o, "");
  }
  EXPECT_TRUE(fs::is_empty(out));
}

TEST(ZipSpan, DamagedSetsFailWithTheirMessageAndLeaveNothing) {
  const std::string a = Archive(Mixed(), "cmt");
  struct Row {
    const char* what;
    std::function<void(Fixed&)> damage;
    int code;
  } rows[] = {
      {"no split signature",
       [](Fixed& f) {
         std::string v = ReadFile(f.Part(0));
         v[2] = 'X';
         WriteFile(f.Part(0), v);
       },
       msg::ExtLocalSignatureError},
      {"wrong local signature",
       [](Fixed& f) {
         std::string v = ReadFile(f.Part(0));
         v[5] = 'X';
         WriteFile(f.Part(0), v);
       },
       msg::LocalSignatureWrong},
      {"a local name missing from the directory",
       [](Fixed& f) {
         std::string v = ReadFile(f.Part(0));
         v[4 + 30] = 'Q';
         WriteFile(f.Part(0), v);
       },
       msg::LocalHeaderNotFound},
      {"wrong central signature",
       [](Fixed& f) {
         const int last = f.Parts() - 1;
         std::string v = ReadFile(f.Part(last));
         const size_t endAt = v.size() - 22 - 3;
         const uint16_t disk = U16(v, endAt + 6);
         std::string c = ReadFile(f.Part(disk));
         c[U32(v, endAt + 16) + 1] = 'X';
         WriteFile(f.Part(disk), c);
       },
       msg::CentralSignatureWrong},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fixed f;
    f.z.Unattended = true;
    f.Write(a, 150);
    r.damage(f);
    std::string out = f.dir / "out/";
    fs::create_directories(out);
    EXPECT_EQ(Internals(f.z).ReadSpan(f.Part(f.Parts() - 1), out), -7);
    if (r.code) {
      EXPECT_EQ(f.z.LastErrCode, r.code) << f.z.LastMessage;
    }
    // The message names the part file it could not read.
    EXPECT_NE(f.z.LastMessage.find("\nin part file: " + f.dir.path() + "/arch00"), std::string::npos)
        << f.z.LastMessage;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(fs::is_empty(f.dir / "out"));
  }
}

// A set with a part missing or cut short: every entry that lies wholly on
// the parts that are there is joined, each one left out fails naming the
// part it needed, and a set that gives nothing fails naming it.
TEST(ZipSpan, IncompleteSetsGiveTheWholeEntriesAndNameThePart) {
  const std::vector<TEntry> es = Mixed();
  const std::string a = Archive(es, "cmt");
  struct Row {
    const char* what;
    int part;
    std::function<void(const std::string&)> damage;
    const char* says;
  } rows[] = {
      {"a middle part missing", 1, [](const std::string& p) { fs::remove(p); }, "does not exist"},
      {"a middle part cut short in its data", 1, [](const std::string& p) { fs::resize_file(p, 20); },
       "ends too early"},
      {"the first part cut inside its second header", 0, [](const std::string& p) { fs::resize_file(p, 4 + 59 + 10); },
       "ends too early"},
      {"the first part missing", 0, [](const std::string& p) { fs::remove(p); }, "does not exist"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fixed f;
    f.z.Unattended = true;
    f.Write(a, 150);
    ASSERT_GE(f.Parts(), 4);
    const std::string lastPart = f.Part(f.Parts() - 1);
    r.damage(f.Part(r.part));
    std::vector<std::pair<int, std::string>> failed;
    f.z.OnMessage = [&](TZipArchiver&, int code, const std::string& t) {
      if (code != 0) failed.push_back({code, t});
    };
    std::string out = f.dir / "out/";
    fs::create_directories(out);
    ASSERT_EQ(Internals(f.z).ReadSpan(lastPart, out), 0) << f.z.LastMessage;
    const std::string joined = ReadFile(out);
    ASSERT_FALSE(failed.empty());
    // Each names a part; the first the part that is not whole.
    for (const auto& [code, text] : failed) {
      EXPECT_NE(code, 0);
      EXPECT_NE(text.find(": The part file " + f.dir.path() + "/arch00"), std::string::npos) << text;
    }
    EXPECT_NE(failed[0].second.find("The part file " + f.Part(r.part) + " of this set " + r.says), std::string::npos)
        << failed[0].second;
    // The joined archive holds the others, each byte for byte.
    TZipArchiver check;
    WriteFile(f.dir / "out.zip", joined);
    check.SetZipFilename(f.dir / "out.zip");
    EXPECT_EQ(check.DirEntries.size() + failed.size(), es.size());
    EXPECT_FALSE(check.DirEntries.empty());
    for (const auto& d : check.DirEntries) {
      const auto it = std::find_if(es.begin(), es.end(), [&](const TEntry& e) { return e.name == d.FileName; });
      ASSERT_NE(it, es.end()) << d.FileName;
      for (const auto& [code, text] : failed) EXPECT_EQ(text.find(d.FileName.str() + ":"), std::string::npos);
      const size_t at = d.LocalHeaderOffset;
      const size_t data = at + 30 + U16(joined, at + 26) + U16(joined, at + 28);
      EXPECT_EQ(joined.substr(data, it->data.size()), it->data) << d.FileName;
    }
  }
  // With the parts holding every local entry gone there is nothing to give.
  Fixed f;
  f.z.Unattended = true;
  f.Write(a, 150);
  const int last = f.Parts() - 1;
  const std::string lastPart = f.Part(last);
  for (int n = 0; n < last; ++n) fs::remove(f.Part(n));
  std::string out = f.dir / "o/";
  fs::create_directories(out);
  const int result = Internals(f.z).ReadSpan(lastPart, out);
  EXPECT_EQ(result, -7);
  EXPECT_NE(f.z.LastMessage.find(" of this set does not exist"), std::string::npos) << f.z.LastMessage;
  EXPECT_EQ(out, "");
}

// ---- prompts on the simulated removable drive ----

namespace {

struct Removable {
  TempDir dir;
  plat::SimulatedDrive drive{dir / "drive", dir / "store"};
  plat::VolumesGuard vg{drive};
  plat::ScriptedUi ui;
  plat::UiGuard ug{ui};
  TZipArchiver z;
  Watch w;
  Removable(int disks, int64_t capacity = 1000) {
    // The drive starts empty: the first OK puts disk 0 in.
    for (int i = 0; i < disks; ++i) drive.AddDisk(plat::SimDisk{"", capacity});
    z.MinFreeVolumeSize = 1;
    w.Attach(z);
  }
  int Write(const std::string& archive) {
    WriteFile(dir / "in.zip", archive);
    return Internals(z).WriteSpan(dir / "in.zip", drive.Root() + "set.zip");
  }
};

}  // namespace

TEST(ZipSpan, PromptsNameTheVolumeAndTheDrive) {
  Removable r(4, 1000);
  r.drive.Insert(0);  // a disk is in the drive: its size gives the estimate
  // A little over twice 1000 bytes with the marker: 3 volumes.
  for (int i = 0; i < 3; ++i) r.ui.PushAnswer(plat::MsgResult::OK);
  std::vector<TEntry> es(7, Mixed()[1]);
  for (size_t i = 0; i < es.size(); ++i) es[i].name = "file" + std::to_string(i);
  ASSERT_EQ(r.Write(Archive(es)), 0) << r.z.LastMessage;
  const std::vector<std::string> boxes = r.ui.Messages();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "Please insert disk volume 1 of 3\nin drive: " + r.drive.Root());
  EXPECT_EQ(boxes[2].substr(0, 32), "Please insert disk volume 3 of 3");
}

TEST(ZipSpan, OverwriteQuestions) {
  const std::string a = Archive(Mixed());
  {
    SCOPED_TRACE("another file: 11039; No asks again for the same number");
    Removable r(3);
    WriteFile(r.drive.FilesOf(0) + "/set.zip", "old");
    r.ui.PushAnswer(plat::MsgResult::OK);  // insert volume 1
    r.ui.PushAnswer(plat::MsgResult::No);  // keep the old file
    r.ui.PushAnswer(plat::MsgResult::OK);  // insert volume 1 again (disk 1)
    ASSERT_EQ(r.Write(a), 0) << r.z.LastMessage;
    const auto boxes = r.ui.Messages();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1], "There is already a file " + r.drive.Root() + "set.zip\nDo you want to overwrite this file");
    EXPECT_EQ(r.ui.Transcript()[1].title, "Confirm");
    EXPECT_EQ(boxes[2].substr(0, 27), "Please insert disk volume 1");
    EXPECT_EQ(ReadFile(r.drive.FilesOf(0) + "/set.zip"), "old");
    EXPECT_EQ(r.drive.Disk(1).label, "PKBACK# 001");
  }
  {
    SCOPED_TRACE("an earlier disk of this set: 11040; Cancel is quiet");
    Removable r(3, 1000);
    r.z.MaxVolumeSize = 400;
    r.ui.answerDefaults = true;
    ASSERT_EQ(r.Write(a), 0) << r.z.LastMessage;
    // The same set again, with disk 0 (volume 1 of the first run) offered
    // for volumes 1 and 2.
    r.ui.answerDefaults = false;
    r.ui.ClearTranscript();
    r.drive.Insert(-1);
    r.drive.QueueDisks({0, 0});
    r.ui.PushAnswer(plat::MsgResult::OK);
    r.ui.PushAnswer(plat::MsgResult::Yes);
    r.ui.PushAnswer(plat::MsgResult::OK);
    r.ui.PushAnswer(plat::MsgResult::Cancel);
    EXPECT_EQ(Internals(r.z).WriteSpan(r.dir / "in.zip", r.drive.Root() + "set.zip"), -7);
    EXPECT_EQ(r.z.LastErrCode, msg::UserCanceled);
    const auto boxes = r.ui.Messages();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[1].substr(0, 24), "There is already a file ");
    EXPECT_EQ(boxes[3], "ATTENTION: This is previous disk no 1!!!\nAre you sure you want to overwrite the contents");
  }
}

TEST(ZipSpan, SpaceLabelsUnattendedCancelAndCreation) {
  const std::string a = Archive(Mixed());
  {
    SCOPED_TRACE("too little space: 11032, Cancel then 11007 with no second box");
    Removable r(2, 1000);
    r.z.MinFreeVolumeSize = 5000;
    r.ui.PushAnswer(plat::MsgResult::OK);
    r.ui.PushAnswer(plat::MsgResult::Cancel);
    EXPECT_EQ(r.Write(a), -7);
    EXPECT_EQ(r.z.LastErrCode, msg::UserCanceled);
    ASSERT_EQ(r.ui.Messages().size(), 2u);
    EXPECT_EQ(r.ui.Messages()[1], "This disk has not enough free space available");
    EXPECT_FALSE(fs::exists(r.drive.FilesOf(r.drive.Current()) + "/set.zip"));
  }
  {
    SCOPED_TRACE("Unattended: 11025 before any box");
    Removable r(2);
    r.z.Unattended = true;
    EXPECT_EQ(r.Write(a), -7);
    EXPECT_EQ(r.z.LastErrCode, msg::UnattendedSpanning);
    EXPECT_TRUE(r.ui.Transcript().empty());
  }
  {
    SCOPED_TRACE("the volume cannot be created: Retry asks again, Abort gives 11009");
    Removable r(2);
    // A folder where the volume file should go.
    fs::create_directories(r.drive.FilesOf(0) + "/set.zip");
    r.ui.PushAnswer(plat::MsgResult::OK);      // insert volume 1
    r.ui.PushAnswer(plat::MsgResult::Yes);     // overwrite what is there
    r.ui.PushAnswer(plat::MsgResult::Retry);   // the creation fails
    r.ui.PushAnswer(plat::MsgResult::Cancel);  // and fails again: give up
    r.ui.PushAnswer(plat::MsgResult::OK);      // the error box
    EXPECT_EQ(r.Write(a), -7);
    EXPECT_EQ(r.z.LastErrCode, msg::OutputNotCreated);
    const auto boxes = r.ui.Messages();
    ASSERT_EQ(boxes.size(), 5u);
    const std::string cannot =
        "Could not create output file on the destination disk. Please check the disk is not write-protected.";
    EXPECT_EQ(boxes[2], cannot);
    EXPECT_EQ(boxes[3], cannot);
    EXPECT_EQ(boxes[4], "Creation of output file failed: " + r.drive.FilesOf(0) + "/set.zip: File exists");
    EXPECT_TRUE(fs::is_directory(r.drive.FilesOf(0) + "/set.zip"));
  }
  {
    SCOPED_TRACE("the label cannot be set: 11005");
    TempDir dir;
    struct NoLabels : plat::SimulatedDrive {
      using SimulatedDrive::SimulatedDrive;
      bool SetVolumeLabel(const std::string&, const std::string&) override { return false; }
    } drive(dir / "drive", dir / "store");
    drive.AddDisk(plat::SimDisk{});
    drive.Insert(0);
    plat::VolumesGuard vg{drive};
    plat::ScriptedUi ui;
    plat::UiGuard ug{ui};
    ui.PushAnswer(plat::MsgResult::OK);  // insert the disk
    ui.PushAnswer(plat::MsgResult::OK);  // the error box
    TZipArchiver z;
    WriteFile(dir / "in.zip", a);
    EXPECT_EQ(Internals(z).WriteSpan(dir / "in.zip", drive.Root() + "set.zip"), -7);
    EXPECT_EQ(z.LastErrCode, msg::LabelNotSet);
    EXPECT_EQ(ui.Messages().back(), "Volume label could not be set");
  }
  {
    SCOPED_TRACE("an unformatted disk is ready only with AddDiskSpanErase, then formatted");
    Removable r(2);
    r.drive.Disk(0).formatted = false;
    r.z.AddOptions = {AddOptsEnum::AddDiskSpanErase};
    r.ui.PushAnswer(plat::MsgResult::OK);  // insert volume 1 (disk 0)
    r.ui.PushAnswer(plat::MsgResult::OK);  // erase
    ASSERT_EQ(r.Write(a), 0) << r.z.LastMessage;
    EXPECT_EQ(r.drive.formats, 1);
    EXPECT_EQ(r.ui.Messages()[1], "Erase disk now?\nNote: all data on the disk will be lost.");
    EXPECT_TRUE(r.drive.Disk(0).formatted);
    EXPECT_EQ(r.drive.Disk(0).label, "PKBACK# 001");
  }
  {
    SCOPED_TRACE("cancel through the pump: 11007, written volumes kept");
    Removable r(4, 150);
    r.ui.answerDefaults = true;
    int steps = 0;
    r.z.OnProgress = [&](TZipArchiver& s, ProgressType t, const std::string&, int64_t) {
      if (t == ProgressType::ProgrNewFile && ++steps == 4) s.CancelRequested = true;
    };
    EXPECT_EQ(r.Write(a), -7);
    EXPECT_EQ(r.z.LastErrCode, msg::UserCanceled);
    EXPECT_TRUE(fs::exists(r.drive.FilesOf(1) + "/set.zip"));
    EXPECT_TRUE(fs::exists(r.dir / "in.zip"));
  }
}

// Console services as a tool without a desktop has them (every box
// answered with its default, Retry for a Retry box), counting the boxes; a
// run that keeps asking is cut off after 20 of them.
struct CountingConsole : plat::ConsoleUi {
  int boxes = 0;
  CountingConsole() { quiet = true; }
  plat::MsgResult MessageBox(const std::string& text, const std::string& title, plat::MsgButtons buttons,
                             plat::MsgIcon icon, int defaultButton) override {
    if (++boxes > 20) return plat::MsgResult::Cancel;
    return ConsoleUi::MessageBox(text, title, buttons, icon, defaultButton);
  }
};

// Unattended, no question of the writer is put to anyone: each ends the
// write at once (Retry only a bounded number of times) with its refusal,
// said once and naming the file and the reason, and no part file stays.
TEST(ZipSpan, UnattendedQuestionsEndWithTheirRefusal) {
  const std::string a = Archive(Mixed());
  struct Row {
    const char* question;
    int id;
    // The target; keep holds the mount it is on, why says why it cannot be tried.
    std::function<std::string(TempDir&, std::shared_ptr<void>& keep, std::string& why)> place;
    std::string text;  // the refusal, PART standing for the first part file's path
  } rows[] = {
      {"the part file cannot be created (read-only disk)", msg::OutputNotCreated,
       [](TempDir& dir, std::shared_ptr<void>& keep, std::string& why) {
         fs::create_directories(dir / "ro");
         auto ro = std::make_shared<testsupport::ReadOnlyView>(dir / "ro");
         keep = ro;
         why = ro->Why();
         return ro->path() + "/arch.zip";
       },
       "Creation of output file failed: PART: Read-only file system"},
      {"the disk has no room (full)", msg::NotEnoughSpace,
       [](TempDir&, std::shared_ptr<void>& keep, std::string& why) {
         auto disk = std::make_shared<testsupport::SmallDisk>(64 * 1024);
         keep = disk;
         why = disk->Mounted() && disk->Fill() ? "" : disk->Why() + " (or not filled)";
         return disk->path() + "/arch.zip";
       },
       "This disk has not enough free space available: PART"},
      {"a part file of that name is there (overwrite it?)", msg::PartFileExists,
       [](TempDir& dir, std::shared_ptr<void>&, std::string&) {
         WriteFile(dir / "arch001.zip", "another's");
         return dir / "arch.zip";
       },
       "There is already a file PART; an unattended add does not overwrite it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.question);
    TempDir dir;
    std::shared_ptr<void> keep;
    std::string why;
    const std::string target = row.place(dir, keep, why);
    if (!why.empty()) GTEST_SKIP() << why;
    CountingConsole console;
    plat::UiGuard guard{console};
    TZipArchiver z;
    z.Unattended = true;
    z.MinFreeVolumeSize = 1;
    z.MaxVolumeSize = 200;
    Watch w;
    w.Attach(z);
    WriteFile(dir / "in.zip", a);
    EXPECT_EQ(Internals(z).WriteSpan(dir / "in.zip", target), -7);
    EXPECT_EQ(console.boxes, 0);
    EXPECT_EQ(z.LastErrCode, row.id);
    const std::string part = target.substr(0, target.size() - 4) + "001.zip";
    std::string text = row.text;
    text.replace(text.find("PART"), 4, part);
    EXPECT_EQ(w.texts, std::vector<std::string>{text});
    EXPECT_EQ(fs::exists(part), row.id == msg::PartFileExists);
  }
}

// The one place that answers questions: attended, the box and its answer;
// unattended, Retry twice at most for a question that offers it, then its
// refusal, and at once for any other.
TEST(ZipSpan, UnattendedRetryIsAnsweredTwiceThenRefused) {
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  TZipArchiver z;
  const TZipArchiver::Impl::Question retry{"again?", plat::MsgButtons::RetryCancel, plat::MsgIcon::Critical,
                                           EZipArchiver(msg::OutputNotCreated, true, "refused")};
  const TZipArchiver::Impl::Question yesNo{"replace?", plat::MsgButtons::YesNoCancel, plat::MsgIcon::Question,
                                           EZipArchiver(msg::PartFileExists, true, "kept")};
  int retries = 0;
  ui.PushAnswer(plat::MsgResult::Retry);
  EXPECT_EQ(Internals(z).Ask(retry, retries), plat::MsgResult::Retry);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"again?"});
  z.Unattended = true;
  for (const auto* q : {&retry, &yesNo}) {
    SCOPED_TRACE(q->text);
    int answered = 0;
    retries = 0;
    try {
      for (int i = 0; i < 100; ++i, ++answered) EXPECT_EQ(Internals(z).Ask(*q, retries), plat::MsgResult::Retry);
    } catch (const EZipArchiver& e) {
      EXPECT_EQ(e.Text(), q->unattended.Text());
    }
    EXPECT_EQ(answered, q == &retry ? 2 : 0);
  }
  EXPECT_EQ(ui.Messages().size(), 1u);
}

// Insert a disk, erase it: unattended, a removable drive is refused (11025)
// before either is asked, and no disk is wiped.
TEST(ZipSpan, UnattendedNoDiskIsAskedForNorErased) {
  Removable r(2);
  r.drive.Insert(0);
  r.z.AddOptions = {AddOptsEnum::AddDiskSpanErase};
  r.z.Unattended = true;
  EXPECT_EQ(r.Write(Archive(Mixed())), -7);
  EXPECT_EQ(r.z.LastErrCode, msg::UnattendedSpanning);
  EXPECT_TRUE(r.ui.Transcript().empty());
  EXPECT_EQ(r.drive.formats, 0);
}

TEST(ZipSpan, ASecondFormatWhileOneRunsGetsMinusOne) {
  Removable r(2);
  TZipArchiver other;
  int inner = 0;
  struct Hooked : plat::SimulatedDrive {
    using SimulatedDrive::SimulatedDrive;
    std::function<void()> during;
    int FormatDisk(const std::string& root, const std::string& label) override {
      if (during) during();
      return SimulatedDrive::FormatDisk(root, label);
    }
  } drive(r.dir / "d2", r.dir / "s2");
  drive.AddDisk(plat::SimDisk{});
  drive.Insert(0);
  plat::VolumesGuard g{drive};
  Internals(other).DriveRoot = drive.Root();
  drive.during = [&] { inner = Internals(other).FormatDisk(); };
  Internals(r.z).DriveRoot = drive.Root();
  Internals(r.z).VolumeLabel = "PKBACK# 001";
  EXPECT_EQ(Internals(r.z).FormatDisk(), plat::fmtres::Done);
  EXPECT_EQ(inner, plat::fmtres::Error);
  EXPECT_EQ(drive.Disk(0).label, "PKBACK# 001");
  drive.during = nullptr;
  EXPECT_EQ(Internals(other).FormatDisk(), plat::fmtres::Done);  // free again
}

// A set's name held by another writer: the spanned write waits, says so,
// and can be cancelled while waiting, having made no part; the file held
// stays as it was.
TEST(ZipSpan, AWriteWaitsForTheWriterHoldingTheSetName) {
  Fixed f;
  WriteFile(f.dir / "arch.zip", "held");
  const int held = ::open((f.dir / "arch.zip").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::vector<std::string> texts;
  f.z.OnMessage = [&texts](TZipArchiver& s, int, const std::string& t) {
    texts.push_back(t);
    if (t.rfind("waiting for another program writing ", 0) == 0) s.CancelRequested = true;
  };
  WriteFile(f.dir / "in.zip", Archive(Mixed()));
  f.z.MaxVolumeSize = 150;
  EXPECT_EQ(Internals(f.z).WriteSpan(f.dir / "in.zip", f.dir / "arch.zip"), -7);
  EXPECT_EQ(f.z.LastErrCode, msg::UserCanceled);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "waiting for another program writing " + f.dir / "arch.zip");
  EXPECT_EQ(f.Parts(), 0);
  EXPECT_EQ(ReadFile(f.dir / "arch.zip"), "held");
  ::close(held);
}

// Attended, a part file in the way is replaced after Yes (a new file, not
// the old one written into: a hard link to it keeps the old bytes); a
// failure later removes the parts made, and only those.
TEST(ZipSpan, PartFilesInTheWayAndAFailedSet) {
  const std::string a = Archive(Mixed(), "cmt");
  {
    Fixed f;
    WriteFile(f.dir / "arch002.zip", "old");
    // Older than the set (a file of the set's own time is taken for an
    // earlier volume of it).
    fs::last_write_time(f.dir / "arch002.zip", fs::file_time_type::clock::now() - std::chrono::hours(48));
    ASSERT_EQ(::link((f.dir / "arch002.zip").c_str(), (f.dir / "kept.zip").c_str()), 0);
    f.ui.PushAnswer(plat::MsgResult::Yes);
    f.Write(a, 150);
    ASSERT_EQ(f.ui.Messages().size(), 1u);
    EXPECT_EQ(f.ui.Messages()[0],
              "There is already a file " + f.dir / "arch002.zip" + "\nDo you want to overwrite this file");
    EXPECT_EQ(ReadFile(f.dir / "kept.zip"), "old");
    EXPECT_EQ(f.Join(), a);
  }
  {
    // Cancelled at the question for the third part.
    Fixed f;
    WriteFile(f.dir / "arch003.zip", "theirs");
    f.ui.PushAnswer(plat::MsgResult::Cancel);
    WriteFile(f.dir / "in.zip", a);
    f.z.MaxVolumeSize = 150;
    EXPECT_EQ(Internals(f.z).WriteSpan(f.dir / "in.zip", f.dir / "arch.zip"), -7);
    EXPECT_EQ(f.z.LastErrCode, msg::UserCanceled);
    EXPECT_FALSE(fs::exists(f.Part(0)));
    EXPECT_FALSE(fs::exists(f.Part(1)));
    EXPECT_EQ(ReadFile(f.Part(2)), "theirs");
    EXPECT_FALSE(fs::exists(f.dir / "arch.zip"));
  }
}

namespace {

// An archive as zip writes it from a pipe with the format forced: the
// local sizes at the 64-bit mark with their values in the local extra
// field, a central size and the directory offset at the mark with their
// values in the central extra field and the 64-bit end record, which
// stands with its locator in front of the end record. Every value fits.
// classic: the same archive as a classic writer makes it.
std::string WideArchive(const std::vector<TEntry>& entries, bool classic) {
  auto extra = [](std::initializer_list<uint64_t> values) {
    std::string x;
    Le16(x, 0x0001);
    Le16(x, static_cast<uint32_t>(8 * values.size()));
    for (uint64_t v : values) {
      Le32(x, static_cast<uint32_t>(v));
      Le32(x, static_cast<uint32_t>(v >> 32));
    }
    return x;
  };
  std::string locals, central;
  for (TEntry e : entries) {
    const uint64_t size = e.data.size();
    e.localExtra = extra({size, size});
    e.extra = extra({size});
    std::string local = LocalHeader(e), record = CentralHeader(e, static_cast<uint32_t>(locals.size()));
    Set32(local, 18, 0xFFFFFFFFu);
    Set32(local, 22, 0xFFFFFFFFu);
    if (!classic) Set32(record, 24, 0xFFFFFFFFu);
    locals += local;
    central += record;
  }
  const auto n = static_cast<uint16_t>(entries.size());
  std::string tail;
  if (!classic) {
    Le32(tail, 0x06064b50);
    Le32(tail, 44);
    Le32(tail, 0);
    Le16(tail, 0x032d);
    Le16(tail, 45);
    Le32(tail, 0);
    Le32(tail, 0);
    for (uint64_t v : {uint64_t{n}, uint64_t{n}, uint64_t{central.size()}, uint64_t{locals.size()}}) {
      Le32(tail, static_cast<uint32_t>(v));
      Le32(tail, 0);
    }
    Le32(tail, 0x07064b50);
    Le32(tail, 0);
    Le32(tail, static_cast<uint32_t>(locals.size() + central.size()));
    Le32(tail, 0);
    Le32(tail, 1);
  }
  return locals + central + tail +
         EndRecordBytes(0, 0, n, n, static_cast<uint32_t>(central.size()),
                        classic ? static_cast<uint32_t>(locals.size()) : 0xFFFFFFFFu, "the comment");
}

}  // namespace

// A set written from an archive with 64-bit records whose values fit, and
// joined again: the joined archive is the classic one (sizes in their own
// fields, no 64-bit end record), for every volume size.
TEST(ZipSpan, AnArchiveWithSixtyFourBitRecordsSpansAsAClassicOne) {
  std::vector<TEntry> entries = Mixed();
  entries.resize(3);
  for (TEntry& e : entries) e.flag &= ~uint16_t{8};  // no descriptors: the sizes stand in the records
  const std::string wide = WideArchive(entries, false), classic = WideArchive(entries, true);
  for (int64_t size = 200; size <= static_cast<int64_t>(wide.size()) + 40; size += 97) {
    SCOPED_TRACE("volume size " + std::to_string(size));
    Fixed f;
    f.Write(wide, size);
    ASSERT_GT(f.Parts(), 0);
    ASSERT_EQ(f.Join(), classic);
  }
}
