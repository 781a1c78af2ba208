// Spanned sets, drives and volumes, on real folders and on the simulated
// removable drive.
#include "ZipTestUtil.h"
#include "zip/ZipArchiver.h"
#include "ZipArchiverImpl.h"

#include "platform/ScriptedUi.h"
#include "platform/SimulatedDrive.h"

#include <gtest/gtest.h>

using namespace zip;
using namespace ztest;

namespace {

// Collects what the archiver reports through OnMessage: the code kept is the archiver's
// LastErrCode when the message is sent, not the callback's int argument, so each test compares
// against the archiver's own error code.
struct Watch {
  std::vector<int> numbers;
  std::vector<std::string> texts;
  // Replaces any earlier OnMessage handler and captures this, so the Watch must stay alive as long
  // as z can still send messages.
  void Attach(TZipArchiver& z) {
    z.OnMessage = [this](TZipArchiver& s, int, const std::string& t) {
      numbers.push_back(s.LastErrCode);
      texts.push_back(t);
    };
  }
};

// The four split-marker bytes that open the first volume of a set; the explicit length makes the
// string exactly these four bytes.
const std::string kMarker("PK\x07\x08", 4);

// A set of two volumes: the first holds the split marker, both local
// entries and the first central header; the second the second central
// header and the end record.
struct TwoVolumes {
  std::string vol0, vol1;
  TwoVolumes() {
    std::vector<TEntry> es = TwoEntries();
    const std::string l0 = LocalHeader(es[0]), l1 = LocalHeader(es[1]);
    // Local offsets count from the start of the first volume: the first entry sits right after the
    // 4-byte marker, and the second after the first entry. If l0 were 50 bytes, c1 would point at
    // 54.
    const std::string c0 = CentralHeader(es[0], 4), c1 = CentralHeader(es[1], static_cast<uint32_t>(4 + l0.size()));
    vol0 = kMarker + l0 + l1 + c0;
    // The directory size covers both central headers even though they lie on different volumes.
    // The directory offset is where c0 begins on vol0, after the marker and both local entries.
    vol1 = c1 + EndRecordBytes(1, 0, 1, 2, static_cast<uint32_t>(c0.size() + c1.size()),
                               static_cast<uint32_t>(4 + l0.size() + l1.size()), "");
  }
};

// A set of two volumes whose directory lies wholly on the second: the
// first holds the split marker and both local entries.
struct DirectoryOnTheLast {
  std::string vol0, vol1;
  DirectoryOnTheLast() {
    std::vector<TEntry> es = TwoEntries();
    const std::string l0 = LocalHeader(es[0]), l1 = LocalHeader(es[1]);
    // The same two central headers as in TwoVolumes, with the same offsets, but placed together so
    // the whole directory starts at offset 0 of the second volume.
    const std::string c = CentralHeader(es[0], 4) + CentralHeader(es[1], static_cast<uint32_t>(4 + l0.size()));
    vol0 = kMarker + l0 + l1;
    vol1 = c + EndRecordBytes(1, 1, 2, 2, static_cast<uint32_t>(c.size()), 0, "");
  }
};

// Members are built in declaration order, so the temporary folder exists before the drive uses its
// subfolders, and the drive exists before the guard takes it; each test that builds one gets its
// own drive.
struct SimFixture {
  TempDir dir;
  plat::SimulatedDrive drive{dir / "drive", dir / "store"};
  plat::VolumesGuard guard{drive};
  // Registers a disk without inserting it and returns the index that Insert and QueueDisks take;
  // the file is written onto that disk only when a name is given.
  int AddDisk(const std::string& label, const std::string& fileName = "", const std::string& bytes = "") {
    plat::SimDisk d;
    d.label = label;
    const int i = drive.AddDisk(d);
    if (!fileName.empty()) WriteFile(drive.FilesOf(i) + "/" + fileName, bytes);
    return i;
  }
  // Concatenates the name straight onto the drive root, with no separator added.
  std::string Path(const std::string& name) const { return drive.Root() + name; }
};

}  // namespace

TEST(ZipVolumes, FirstOrMiddleVolumeOfASet) {
  std::vector<TEntry> es = TwoEntries();
  const std::string firstVolume = kMarker + LocalHeader(es[0]) + LocalHeader(es[1]);
  const std::string middleVolume = LocalHeader(es[1]) + std::string(40, 'z');
  struct Row {
    const char* label;
    bool removable;
    std::string diskLabel;
    std::string bytes;
    int expected;
    std::string text;
  } rows[] = {
      {"marker, label 001", true, "PKBACK# 001", firstVolume, msg::FirstDiskOfSet,
       "This is the first disk in a backup set,\nplease insert the last disk of this set"},
      {"marker on a fixed drive", false, "", firstVolume, msg::FirstFileOfSet,
       "This is the first file in a backup set,\nplease choose the last file of this set"},
      {"no marker, label 003", true, "PKBACK# 003", middleVolume, msg::NthDiskOfSet,
       "This is the 3th disk in a backup set,\nplease insert the last disk of this set"},
      {"marker, label 002", true, "PKBACK# 002", firstVolume, msg::FirstFileOfSet, ""},
      {"no marker, other label", true, "BACKUP", middleVolume, msg::NotValidZip, ""},
  };
  // A new fixture for each row, so no disk or file from an earlier row is left on the drive.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    SimFixture f;
    std::string path;
    if (r.removable) {
      f.drive.Insert(f.AddDisk(r.diskLabel, "set.zip", r.bytes));
      path = f.Path("set.zip");
    } else {
      path = f.dir / "set.zip";
      WriteFile(path, r.bytes);
    }
    TZipArchiver z;
    // Unattended keeps any prompt from appearing, so the row's single message is the only outcome
    // to check.
    z.Unattended = true;
    Watch w;
    w.Attach(z);
    z.SetZipFilename(path);
    EXPECT_EQ(w.numbers, std::vector<int>{r.expected});
    // The text is compared only when the row gives one and a message arrived; this avoids indexing
    // an empty list when the count check has already failed.
    if (!r.text.empty() && !w.texts.empty()) {
      EXPECT_EQ(w.texts[0], r.text);
    }
    // A rejected volume leaves the archiver with no file name and no entries.
    EXPECT_EQ(z.ZipFilename(), "");
    EXPECT_EQ(z.Count(), 0);
  }
}

TEST(ZipVolumes, SetOfPartFilesOnAFixedDrive) {
  TempDir dir;
  TwoVolumes set;
  WriteFile(dir / "arch001.zip", set.vol0);
  WriteFile(dir / "arch002.zip", set.vol1);
  plat::ScriptedUi ui;  // any box would fail the test: fixed drives never prompt
  plat::UiGuard guard(ui);
  TZipArchiver z;
  Watch w;
  w.Attach(z);
  // Opening the last part lists the whole directory, which spans both files.
  z.SetZipFilename(dir / "arch002.zip");
  ASSERT_EQ(z.Count(), 2);
  EXPECT_EQ(z.DirEntries[0].FileName, "readme.txt");
  EXPECT_EQ(z.DirEntries[1].FileName, "docs/guide.txt");
  EXPECT_TRUE(z.IsSpanned);
  EXPECT_EQ(z.LastDiskNumber, 1);
  EXPECT_FALSE(Internals(z).OffsetsShifted);
  EXPECT_TRUE(w.numbers.empty());
  EXPECT_EQ(z.ZipFilename(), dir / "arch002.zip");
  EXPECT_TRUE(ui.Transcript().empty());

  // Without the first part the set cannot be read, and the message names it.
  std::filesystem::remove(dir / "arch001.zip");
  // Unattended from here on, so a missing part is reported as a message and nothing waits for an
  // answer.
  z.Unattended = true;
  z.SetZipFilename(dir / "arch002.zip");
  EXPECT_EQ(w.numbers, std::vector<int>{msg::PartMissing});
  // The missing part's name comes from the opened part's name with its number changed to 001.
  EXPECT_EQ(z.LastMessage, "The part file " + std::string(dir / "arch001.zip") + " of this set does not exist");
  EXPECT_EQ(z.ZipFilename(), "");
}

TEST(ZipVolumes, SetOnRemovableDisksAsksForEachVolume) {
  SimFixture f;
  TwoVolumes set;
  const int d0 = f.AddDisk("PKBACK# 001", "set.zip", set.vol0);
  const int d1 = f.AddDisk("PKBACK# 002", "set.zip", set.vol1);
  f.drive.Insert(d1);
  // The user first inserts the wrong disk, then the right ones.
  f.drive.QueueDisks({d1, d0, d1});
  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  for (int i = 0; i < 3; ++i) ui.PushAnswer(plat::MsgResult::OK);
  TZipArchiver z;
  z.ApplicationTitle = "Arvok";
  z.SetZipFilename(f.Path("set.zip"));
  ASSERT_EQ(z.Count(), 2);
  EXPECT_EQ(z.LastDiskNumber, 1);
  EXPECT_TRUE(z.IsSpanned);
  const std::string drive = "\nin drive: " + f.drive.Root();
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Please insert disk volume 1 of 2" + drive,
                                                     "Please insert disk volume 1 of 2" + drive,
                                                     "Please insert disk volume 2 of 2" + drive}));
  for (const plat::UiEvent& e : ui.Transcript()) {
    EXPECT_EQ(e.buttons, plat::MsgButtons::OKCancel);
    EXPECT_EQ(e.title, "Arvok");
  }
  EXPECT_EQ(f.drive.changeRequests, 3);
  EXPECT_TRUE(ui.QueueEmpty());
}

TEST(ZipVolumes, CancelOrUnattendedAtTheDiskPrompt) {
  for (bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "unattended" : "cancel");
    SimFixture f;
    TwoVolumes set;
    f.AddDisk("PKBACK# 001", "set.zip", set.vol0);
    f.drive.Insert(f.AddDisk("PKBACK# 002", "set.zip", set.vol1));
    plat::ScriptedUi ui;
    plat::UiGuard guard(ui);
    // Only the attended case has an answer queued, and it is a single Cancel for the first prompt.
    if (!unattended) ui.PushAnswer(plat::MsgResult::Cancel);
    TZipArchiver z;
    z.Unattended = unattended;
    Watch w;
    w.Attach(z);
    z.SetZipFilename(f.Path("set.zip"));
    EXPECT_EQ(w.numbers, std::vector<int>{unattended ? msg::UnattendedSpanning : msg::UserCanceled});
    EXPECT_EQ(ui.Transcript().size(), unattended ? 0u : 1u);  // the cancel itself is not shown
    EXPECT_EQ(z.ZipFilename(), "");
    EXPECT_EQ(z.Count(), 0);
  }
}

// The disk of volume 1 is in but the set's file is not on it: the message
// names the volume, the disk and the file, and asks again; Cancel at the
// prompt then says that nothing was extracted (or tested).
TEST(ZipVolumes, ADiskWithoutItsVolumeIsNamedAndCancelSaysWhatWasNotDone) {
  for (bool test : {false, true}) {
    SCOPED_TRACE(test ? "test" : "extract");
    SimFixture f;
    DirectoryOnTheLast set;
    // The volume-1 disk has the right label but no file on it.
    const int d0 = f.AddDisk("PKBACK# 001");
    f.drive.Insert(f.AddDisk("PKBACK# 002", "set.zip", set.vol1));
    f.drive.QueueDisks({d0, d0});
    plat::ScriptedUi ui;
    plat::UiGuard guard(ui);
    TZipArchiver z;
    z.ApplicationTitle = "Arvok";
    // Listed from the last volume alone.
    z.SetZipFilename(f.Path("set.zip"));
    ASSERT_EQ(z.Count(), 2);
    if (test) z.ExtrOptions = {ExtrOptsEnum::ExtrTest};
    // Four answers in order: OK to the first prompt (the empty d0 goes in), OK to the message
    // about the missing file, Cancel at the repeated prompt, and OK to the closing message. Two
    // inserts of d0 are queued to match.
    for (plat::MsgResult a : {plat::MsgResult::OK, plat::MsgResult::OK, plat::MsgResult::Cancel, plat::MsgResult::OK})
      ui.PushAnswer(a);
    std::string out = f.dir / "out/";
    std::filesystem::create_directories(out);
    // ReadSpan fails with a nonzero result and leaves out empty.
    EXPECT_NE(Internals(z).ReadSpan(f.Path("set.zip"), out), 0);
    const std::string prompt = "Please insert disk volume 1 of 2\nin drive: " + f.drive.Root();
    EXPECT_EQ(ui.Messages(),
              (std::vector<std::string>{prompt,
                                        "Volume 1 of 2 (the disk labelled PKBACK# 001) does not hold the file " +
                                            f.Path("set.zip") +
                                            ".\nInsert the disk that holds it, or press Cancel at the next prompt",
                                        prompt,
                                        "Cancelled at the prompt for volume 1 of 2: nothing was " +
                                            std::string(test ? "tested in " : "extracted from ") + f.Path("set.zip")}));
    EXPECT_EQ(z.LastErrCode, msg::UserCanceled);
    // The output folder string is cleared by the cancelled read.
    EXPECT_EQ(out, "");
    EXPECT_TRUE(ui.QueueEmpty());
  }
}

TEST(ZipVolumes, CheckDriveOnTheSimulatedDrive) {
  SimFixture f;
  plat::SimDisk unformatted;
  unformatted.formatted = false;
  const int blank = f.drive.AddDisk(unformatted);
  const int labelled = f.AddDisk("HOLIDAY", "x.bin", std::string(1000, 'x'));
  TZipArchiver z;
  Internals(z).DriveRoot = f.drive.Root();
  // With no disk inserted the check fails; an unformatted disk fails too unless AddDiskSpanErase
  // is among the add options.
  EXPECT_FALSE(Internals(z).CheckDrive());  // no disk in the drive
  f.drive.Insert(blank);
  EXPECT_FALSE(Internals(z).CheckDrive());
  z.AddOptions.Include(AddOptsEnum::AddDiskSpanErase);
  EXPECT_TRUE(Internals(z).CheckDrive());
  f.drive.Insert(labelled);
  EXPECT_TRUE(Internals(z).CheckDrive());
  EXPECT_EQ(Internals(z).VolumeLabel, "HOLIDAY");
  EXPECT_EQ(Internals(z).DiskSize, 1457664);
  Internals(z).GetDiskSpace(dsFree);
  // The only content of the labelled disk is the 1000-byte file, so the free space is the disk
  // size minus 1000.
  EXPECT_EQ(Internals(z).FreeOnDisk, 1457664 - 1000);
}

namespace {
// A machine on which the drive of a path has gone away.
class NoDrives : public plat::LinuxVolumes {
public:
  // Every path maps to the same root, and that root is reported as missing.
  std::string DriveRootOf(const std::string&) override { return "/media/gone/"; }
  bool DriveExists(const std::string&) override { return false; }
};
}  // namespace

TEST(ZipVolumes, DriveThatCannotBeFound) {
  TempDir dir;
  WriteFile(dir / "a.zip", std::string(100, 'a'));
  NoDrives none;
  plat::VolumesGuard guard(none);
  TZipArchiver z;
  z.Unattended = true;
  Watch w;
  w.Attach(z);
  z.SetZipFilename(dir / "a.zip");
  EXPECT_EQ(w.numbers, std::vector<int>{msg::DriveNotDefined});
  // The message names the root returned by DriveRootOf, not the folder the archive is in.
  EXPECT_EQ(w.texts[0], "Drive /media/gone/ is NOT defined");
  EXPECT_EQ(z.ZipFilename(), "");
}

TEST(ZipVolumes, RealDriveOfATemporaryFile) {
  TempDir dir;
  TZipArchiver z;
  z.Unattended = true;
  WriteFile(dir / "a.zip", BuildZip(TwoEntries()));
  z.SetZipFilename(dir / "a.zip");
  ASSERT_EQ(z.Count(), 2);
  // On a real folder the drive root is an absolute path ending in a separator, and the disk size
  // is read from that drive.
  ASSERT_FALSE(Internals(z).DriveRoot.empty());
  EXPECT_EQ(Internals(z).DriveRoot.front(), '/');
  EXPECT_EQ(Internals(z).DriveRoot.back(), '/');
  EXPECT_GT(Internals(z).DiskSize, 0);
  EXPECT_EQ(Internals(z).ArchiveFileSize(), static_cast<int64_t>(BuildZip(TwoEntries()).size()));
}
