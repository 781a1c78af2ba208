// The directory reader over archives built byte by byte.
#include "ZipTestUtil.h"
#include "zip/ZipArchiver.h"
#include "ZipArchiverImpl.h"

#include "platform/ScriptedUi.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

using namespace zip;
using namespace ztest;

namespace {

// Collects what the component reports.
struct Watch {
  // One entry per message: the component's LastErrCode at the time of the call, not the code
  // argument, which the handler expects to be 0 every time.
  std::vector<int> numbers;
  std::vector<std::string> texts;
  int dirUpdates = 0;
  void Attach(TZipArchiver& z) {
    z.OnMessage = [this](TZipArchiver& s, int code, const std::string& text) {
      EXPECT_EQ(code, 0);
      numbers.push_back(s.LastErrCode);
      texts.push_back(text);
    };
    // Counted so the tests can require exactly one directory update per SetZipFilename, including
    // listings that are refused or find no file.
    z.OnDirUpdate = [this](TZipArchiver&) { ++dirUpdates; };
  }
};

// Two entries, no archive comment and no prefix, so the end record is the last 22 bytes; several
// cases below patch fields at `size() - 22 + k`.
std::string Plain() { return BuildZip(TwoEntries()); }
// 4 + 996 = 1000 bytes, which is why the prefixed cases expect ZipDataOffset and the first
// LocalHeaderOffset to be 1000.
const std::string kPrefix =
    "\x7f"
    "ELF" +
    std::string(996, 'S');  // 1000 bytes of program

// Central directory offset inside Plain() (the two local entries).
size_t CentralOffset() { return LocalHeader(TwoEntries()[0]).size() + LocalHeader(TwoEntries()[1]).size(); }

// One row of the listing table. `count` is the expected Count(). `messages` is the expected
// sequence of LastErrCode values seen by OnMessage. `nameKept` says whether ZipFilename() still
// returns the path. `dataOffset` is the expected ZipDataOffset, `shifted` the expected
// OffsetsShifted, and `comment` the expected ZipComment.
struct ListCase {
  const char* label;
  std::string fileName;
  std::optional<std::string> bytes;  // nullopt: no file
  int count;
  std::vector<int> messages;
  bool nameKept;
  int64_t dataOffset;
  bool shifted;
  std::string comment;
};

std::vector<ListCase> Cases() {
  std::vector<ListCase> c;
  c.push_back({"plain", "a.zip", Plain(), 2, {}, true, 0, false, ""});
  c.push_back(
      {"comment", "a.zip", BuildZip(TwoEntries(), "An archive comment"), 2, {}, true, 0, false, "An archive comment"});
  // The explicit length 11 keeps the signature bytes inside the string. The comment contains the
  // end signature, yet the listing must still find the real end record and return the whole
  // comment.
  const std::string sigComment = std::string("before PK\x05\x06", 11) + " after";
  c.push_back({"comment holding the end signature",
               "a.zip",
               BuildZip(TwoEntries(), sigComment),
               2,
               {},
               true,
               0,
               false,
               sigComment});
  // The comment ends with a complete 22-byte end record. The expected comment is built from a C
  // string literal, so it stops just before the record's first zero byte.
  const std::string recComment = "note:" + EndRecordBytes(0, 0, 0, 0, 0, 0, "");
  c.push_back({"comment ending in a whole end record",
               "a.zip",
               BuildZip(TwoEntries(), recComment),
               2,
               {},
               true,
               0,
               false,
               "note:PK\x05\x06"});
  // Trailing zeros that do not pad to a 512 boundary draw a garbage warning, but the entries still
  // list.
  c.push_back({"600 zero bytes appended",
               "a.zip",
               Plain() + std::string(600, '\0'),
               2,
               {msg::GarbageWarning},
               true,
               0,
               false,
               ""});
  {
    std::string z = Plain();
    // Bytes needed to reach the next multiple of 512. When the size is already a multiple, this
    // gives 512, not 0, so a whole zero block is appended.
    const size_t pad = 512 - z.size() % 512;
    c.push_back({"zero padding to a multiple of 512", "a.zip", z + std::string(pad, '\0'), 2, {}, true, 0, false, ""});
    // The same padding with its final byte non-zero is no longer accepted silently and draws the
    // warning.
    c.push_back({"padding to 512 with a non-zero byte",
                 "a.zip",
                 z + std::string(pad - 1, '\0') + "x",
                 2,
                 {msg::GarbageWarning},
                 true,
                 0,
                 false,
                 ""});
  }
  // Drops the two comment-length bytes at the end and declares 0x32 = 50 instead, followed by only
  // 10 bytes. The listing warns and keeps the 10 bytes that are present as the comment.
  c.push_back({"comment running past the end",
               "a.zip",
               Plain().substr(0, Plain().size() - 2) + "\x32" + std::string(1, '\0') + "0123456789",
               2,
               {msg::GarbageWarning},
               true,
               0,
               false,
               "0123456789"});
  // Built with offsets counting from the archive's own start, so the reader must add the 1000-byte
  // prefix itself. It warns, sets OffsetsShifted and reports ZipDataOffset 1000.
  c.push_back({"unshifted prefix",
               "a.exe",
               BuildZip(TwoEntries(), "", kPrefix, false),
               2,
               {msg::StructureWarning},
               true,
               1000,
               true,
               ""});
  // Offsets here already include the 1000-byte prefix, so there is no warning and no shift, though
  // ZipDataOffset is still 1000.
  c.push_back({"shifted prefix", "a.exe", BuildZip(TwoEntries(), "", kPrefix, true), 2, {}, true, 1000, false, ""});
  c.push_back({"not an archive", "a.zip", std::string(5000, 'T'), 0, {msg::NotValidZip}, false, 0, false, ""});
  // A bare end record is an empty archive: no message, and the name is kept.
  c.push_back({"22-byte .zip", "e.zip", EndRecordBytes(0, 0, 0, 0, 0, 0, ""), 0, {}, true, 0, false, ""});
  // An empty file is the name a writer takes for a new archive: nothing to
  // read yet. A .zip of an end record or less that is not one is no archive.
  c.push_back({"empty .zip", "n.zip", "", 0, {}, true, 0, false, ""});
  // Each of these is an end record or smaller without being a valid one; under .zip every one is
  // refused with NotValidZip and the name is dropped.
  for (const auto& [label, bytes] : std::initializer_list<std::pair<const char*, std::string>>{
           {"1-byte .zip", "P"},
           {"4-byte .zip of the end signature", std::string("PK\x05\x06", 4)},
           {"21 bytes of an end record", EndRecordBytes(0, 0, 0, 0, 0, 0, "").substr(0, 21)},
           {"22 bytes of text", std::string(22, 'T')}})
    c.push_back({label, "t.zip", bytes, 0, {msg::NotValidZip}, false, 0, false, ""});
  // With another extension, a valid bare end record is accepted just the same, and a 4-byte
  // non-archive is refused just the same.
  c.push_back(
      {"22 bytes under another extension", "e.dat", EndRecordBytes(0, 0, 0, 0, 0, 0, ""), 0, {}, true, 0, false, ""});
  c.push_back({"tiny non-archive under another extension",
               "e.dat",
               std::string("PK\x05\x06", 4),
               0,
               {msg::NotValidZip},
               false,
               0,
               false,
               ""});
  // A missing file draws no message, keeps the name and lists nothing.
  c.push_back({"missing file", "missing.zip", std::nullopt, 0, {}, true, 0, false, ""});
  {
    std::string z = Plain();
    // End-record fields at +8 and +10 (entries on this disk, total entries) both claim 3 while
    // only 2 central records exist, so reading the third fails.
    Set16(z, z.size() - 22 + 8, 3);
    Set16(z, z.size() - 22 + 10, 3);
    c.push_back({"truncated central directory", "a.zip", z, 0, {msg::CentralHeaderReadError}, false, 0, false, ""});
  }
  {
    std::string z = Plain();
    // Corrupts byte 2 of the first central header's signature.
    z[CentralOffset() + 2] = 9;
    c.push_back({"wrong central signature", "a.zip", z, 0, {msg::CentralSignatureWrong}, false, 0, false, ""});
  }
  {
    std::string z = Plain();
    // Start of the second central record. Its name length (+28), extra length (+30) and comment
    // length (+32) are each set to 300 in turn, running past the end of the file.
    const size_t second = CentralOffset() + CentralHeader(TwoEntries()[0], 0).size();
    Set16(z, second + 28, 300);
    c.push_back({"truncated name", "a.zip", z, 0, {msg::CentralNameReadError}, false, 0, false, ""});
  }
  {
    // The second record's extra field or comment running past the file.
    const size_t second = CentralOffset() + CentralHeader(TwoEntries()[0], 0).size();
    std::string z = Plain();
    Set16(z, second + 30, 300);
    c.push_back({"truncated extra field", "a.zip", z, 0, {msg::SeekError}, false, 0, false, ""});
    z = Plain();
    Set16(z, second + 32, 300);
    c.push_back({"truncated entry comment", "a.zip", z, 0, {msg::FileCommentReadError}, false, 0, false, ""});
  }
  {
    // A 64-bit end-of-directory locator in front of the end record.
    std::vector<TEntry> es = TwoEntries();
    // A 20-byte 64-bit locator (signature, disk 0, 64-bit offset 0, one disk) placed just before
    // the end record is refused with Zip64NotSupported.
    std::string z = Plain();
    std::string locator;
    Le32(locator, 0x07064b50);
    Le32(locator, 0);
    Le32(locator, 0);
    Le32(locator, 0);
    Le32(locator, 1);
    z.insert(z.size() - 22, locator);
    c.push_back({"zip64 end records", "a.zip", z, 0, {msg::Zip64NotSupported}, false, 0, false, ""});
  }
  {
    std::string z = Plain();
    // +20 and +24 of the first central header are the compressed and uncompressed sizes;
    // 0xFFFFFFFF in both is refused.
    Set32(z, CentralOffset() + 20, 0xFFFFFFFFu);
    Set32(z, CentralOffset() + 24, 0xFFFFFFFFu);
    c.push_back({"zip64 entry sizes", "a.zip", z, 0, {msg::Zip64NotSupported}, false, 0, false, ""});
  }
  {
    std::string z = Plain();
    // +16 of the end record is the central directory offset; 0xFFFFFFFF there is refused.
    Set32(z, z.size() - 22 + 16, 0xFFFFFFFFu);
    c.push_back({"zip64 directory offset", "a.zip", z, 0, {msg::Zip64NotSupported}, false, 0, false, ""});
  }
  return c;
}

}  // namespace

// Each row gets a fresh folder and component. After listing, the input handle must be closed and
// exactly one directory update reported, whatever the outcome.
TEST(ZipList, FixtureTable) {
  for (const ListCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string path = dir / c.fileName;
    if (c.bytes) WriteFile(path, *c.bytes);
    TZipArchiver z;
    z.Unattended = true;
    Watch w;
    w.Attach(z);
    z.SetZipFilename(path);
    EXPECT_EQ(z.Count(), c.count);
    EXPECT_EQ(w.numbers, c.messages);
    EXPECT_EQ(z.ZipFilename(), c.nameKept ? path : std::string());
    EXPECT_EQ(z.ZipDataOffset, c.dataOffset);
    EXPECT_EQ(Internals(z).OffsetsShifted, c.shifted);
    EXPECT_EQ(z.ZipComment, c.comment);
    EXPECT_EQ(w.dirUpdates, 1);
    // A refusal also clears the entry list, not just the name.
    if (!c.nameKept) {
      EXPECT_TRUE(z.DirEntries.empty());
    }
    EXPECT_FALSE(Internals(z).InHandle.IsOpen());
  }
}

// Uses the shifted prefix, so the first entry's LocalHeaderOffset is the 1000-byte prefix. Fields
// not set here come from TwoEntries().
TEST(ZipList, EntryFieldsAsStored) {
  TempDir dir;
  std::vector<TEntry> es = TwoEntries();
  es[1].madeBy = 0x0B32;  // NTFS, version 50
  es[1].flag = 0x0008;
  es[1].method = 8;
  es[1].internal = 1;
  es[1].extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
  const std::string path = dir / "f.exe";
  WriteFile(path, BuildZip(es, "", kPrefix, true));
  TZipArchiver z;
  z.Unattended = true;
  z.SetZipFilename(path);
  ASSERT_EQ(z.Count(), 2);
  const ZipDirEntry& a = z.DirEntries[0];
  const ZipDirEntry& b = z.DirEntries[1];
  EXPECT_EQ(a.FileName, "readme.txt");
  EXPECT_EQ(a.Crc32, 0x11111111u);
  EXPECT_EQ(a.LocalHeaderOffset, 1000u);
  EXPECT_EQ(a.FileComment(), "");
  EXPECT_EQ(b.FileName, "docs/guide.txt");  // "/" stays the separator
  EXPECT_EQ(b.VersionMadeBy, 0x0B32);
  EXPECT_EQ(b.VersionNeeded, 20);
  EXPECT_EQ(b.Flag, 8);
  EXPECT_EQ(b.CompressionMethod, 8);
  EXPECT_EQ(b.DateTime, 0x5A8C6B2Du);
  EXPECT_EQ(b.CompressedSize, 100u);
  EXPECT_EQ(b.UncompressedSize, 100u);
  EXPECT_EQ(b.FileNameLength, 14);
  EXPECT_EQ(b.ExtraFieldLength, 9);
  EXPECT_EQ(b.FileCommentLength, 13);
  EXPECT_EQ(b.InternalAttributes, 1);
  EXPECT_EQ(b.ExternalAttributes, 0x41ED0010u);
  // The second local entry starts right after the prefix and the first local entry, header and
  // data together.
  EXPECT_EQ(b.LocalHeaderOffset, 1000u + LocalHeader(es[0]).size());
  EXPECT_EQ(b.FileComment(), "entry comment");
  EXPECT_EQ(z.ZipDataOffset, 1000);
  EXPECT_EQ(z.LastDiskNumber, 0);
  EXPECT_FALSE(z.IsSpanned);
}

// The structure warning is raised first, then the refusal. Attended, each shows one OK box titled
// with ApplicationTitle.
TEST(ZipList, MessagesShownUnlessUnattended) {
  TempDir dir;
  const std::string bad = dir / "bad.zip";
  WriteFile(bad, std::string(300, 'x'));
  const std::string prefixed = dir / "p.exe";
  WriteFile(prefixed, BuildZip(TwoEntries(), "", kPrefix, false));

  plat::ScriptedUi ui;
  // With answerDefaults set, every box is answered with its default button, so both listings run
  // without scripted answers.
  ui.answerDefaults = true;
  plat::UiGuard guard(ui);
  TZipArchiver z;
  z.ApplicationTitle = "Arvok";
  Watch w;
  w.Attach(z);
  z.SetZipFilename(prefixed);
  z.SetZipFilename(bad);
  ASSERT_EQ(ui.Transcript().size(), 2u);
  EXPECT_EQ(ui.Transcript()[0].text, "Warning - Error in zip structure!");
  EXPECT_EQ(ui.Transcript()[1].text, "This archive is not a valid Zip archive");
  // A warning carries the warning icon, a refusal the error icon.
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Exclamation);
  EXPECT_EQ(ui.Transcript()[1].icon, plat::MsgIcon::Critical);
  for (const plat::UiEvent& e : ui.Transcript()) {
    EXPECT_EQ(e.title, "Arvok");
    EXPECT_EQ(e.buttons, plat::MsgButtons::OK);
  }
  EXPECT_EQ(w.numbers, (std::vector<int>{msg::StructureWarning, msg::NotValidZip}));
  EXPECT_EQ(w.texts[1], "This archive is not a valid Zip archive");
  EXPECT_FALSE(ui.IsBusy());

  // Unattended: the same messages reach OnMessage, no box is shown.
  ui.ClearTranscript();
  w = Watch{};
  w.Attach(z);
  z.Unattended = true;
  z.SetZipFilename(prefixed);
  z.SetZipFilename(bad);
  // A missing file adds no message and does not reset LastErrCode or LastMessage, so both still
  // hold the earlier refusal.
  z.SetZipFilename(dir / "nothing-here.zip");
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_EQ(w.numbers, (std::vector<int>{msg::StructureWarning, msg::NotValidZip}));
  EXPECT_EQ(z.LastErrCode, msg::NotValidZip);
  EXPECT_EQ(z.LastMessage, "This archive is not a valid Zip archive");
}

// Every prefix length from 0 to the full size is listed by one reused component. Whenever the name
// is dropped, there must be a message and no entries. Count() must always match what is kept.
// Updates total full.size() + 1, one per listing.
TEST(ZipList, EveryTruncationEndsInAListingOrAMessage) {
  TempDir dir;
  const std::string full = BuildZip(TwoEntries(), "comment", kPrefix.substr(0, 40), true);
  const std::string path = dir / "t.bin";
  TZipArchiver z;
  z.Unattended = true;
  Watch w;
  w.Attach(z);
  for (size_t len = 0; len <= full.size(); ++len) {
    WriteFile(path, full.substr(0, len));
    w.numbers.clear();
    z.SetZipFilename(path);
    if (z.ZipFilename().empty()) {
      EXPECT_FALSE(w.numbers.empty()) << len;
      EXPECT_TRUE(z.DirEntries.empty()) << len;
    }
    EXPECT_EQ(z.Count(), static_cast<int>(z.ZipFilename().empty() ? 0 : z.DirEntries.size()));
  }
  EXPECT_EQ(z.Count(), 2);
  EXPECT_EQ(w.dirUpdates, static_cast<int>(full.size()) + 1);
}

// Leftover disk number, last disk and volume label are written into the component first. The
// listing must reset DiskNr and LastDiskNumber to 0 and raise no message.
TEST(ZipList, StaleStateOfAnEarlierArchiveIsNotUsed) {
  TempDir dir;
  const std::string path = dir / "a.zip";
  WriteFile(path, Plain());
  TZipArchiver z;
  z.Unattended = true;
  Watch w;
  w.Attach(z);
  // As a spanning operation might have left them.
  Internals(z).DiskNr = 4;
  z.LastDiskNumber = 5;
  Internals(z).VolumeLabel = "PKBACK# 005";
  z.SetZipFilename(path);
  EXPECT_EQ(z.Count(), 2);
  EXPECT_TRUE(w.numbers.empty());
  EXPECT_EQ(Internals(z).DiskNr, 0);
  EXPECT_EQ(z.LastDiskNumber, 0);
  // An empty archive after a spanned one does not keep the set's marks.
  z.LastDiskNumber = 3;
  z.IsSpanned = true;
  const std::string empty = dir / "e.zip";
  WriteFile(empty, EndRecordBytes(0, 0, 0, 0, 0, 0, ""));
  z.SetZipFilename(empty);
  EXPECT_EQ(z.LastDiskNumber, 0);
  EXPECT_FALSE(z.IsSpanned);
}

TEST(ZipList, FailedListingEmptiesTheListAndTheName) {
  TempDir dir;
  const std::string good = dir / "g.zip";
  WriteFile(good, Plain());
  std::string z2 = Plain();
  // Only the total-entries field is raised to 3, and that alone is enough for the listing to fail.
  Set16(z2, z2.size() - 22 + 10, 3);
  const std::string bad = dir / "b.zip";
  WriteFile(bad, z2);
  TZipArchiver z;
  z.Unattended = true;
  z.SetZipFilename(good);
  ASSERT_EQ(z.Count(), 2);
  z.SetZipFilename(bad);
  EXPECT_EQ(z.Count(), 0);
  EXPECT_TRUE(z.DirEntries.empty());
  EXPECT_EQ(z.ZipFilename(), "");
  EXPECT_EQ(z.ZipDataOffset, 0);
}

// Not unattended, so each refusal is shown as a Critical box naming the path.
TEST(ZipList, AFolderAPipeOrADeviceIsNoArchive) {
  TempDir dir;
  const std::string fifo = dir / "pipe.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir / "dir.zip";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  plat::ScriptedUi ui;
  ui.answerDefaults = true;
  plat::UiGuard guard(ui);
  for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
    ui.ClearTranscript();
    TZipArchiver z;
    Watch w;
    w.Attach(z);
    // Opening a FIFO for reading with no writer blocks, and /dev/zero never ends, so the check for
    // a regular file has to come before any read.
    z.SetZipFilename(path);  // must not block
    EXPECT_EQ(w.numbers, std::vector<int>{msg::NotRegularFile}) << path;
    EXPECT_EQ(z.ZipFilename(), "") << path;
    EXPECT_EQ(z.Count(), 0);
    ASSERT_EQ(ui.Transcript().size(), 1u) << path;
    EXPECT_EQ(ui.Transcript()[0].text, path + " is not a regular file");
    EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Critical);
  }
}

// One component lists archive after archive: nothing of an earlier list
// (more entries, longer names, comments) shows in a later one.
TEST(ZipList, AListReadAgainKeepsNothingOfTheLast) {
  // The CRC is 100 × count + i, so entries at the same position in different archives differ even
  // when their names repeat.
  auto archive = [](int count, const std::string& stem, bool comments) {
    std::vector<TEntry> es;
    for (int i = 0; i < count; ++i) {
      TEntry e;
      e.name = stem + std::to_string(i) + ".txt";
      e.data = std::string(static_cast<size_t>(i + 1), 'x');
      e.crc = static_cast<uint32_t>(100 * count + i);
      if (comments) e.comment = "comment of " + e.name;
      es.push_back(e);
    }
    return BuildZip(es);
  };
  // Serialises every field that a stale earlier list could leak into: name, comment, CRC, size and
  // offset.
  auto shown = [](const TZipArchiver& z) {
    std::string out;
    for (const ZipDirEntry& e : z.DirEntries)
      out += e.FileName.str() + "|" + e.FileComment().str() + "|" + std::to_string(e.Crc32) + "|" +
             std::to_string(e.UncompressedSize) + "|" + std::to_string(e.LocalHeaderOffset) + "\n";
    return out;
  };
  TempDir dir;
  const std::vector<std::string> paths = {dir / "a.zip", dir / "b.zip", dir / "c.zip", dir / "d.zip"};
  WriteFile(paths[0], archive(40, "a-rather-long-folder-name/and-a-long-file-name-", true));
  WriteFile(paths[1], archive(3, "s", false));
  WriteFile(paths[2], archive(60, "c/", false));
  WriteFile(paths[3], std::string(300, 'T'));  // no archive: the list empties
  TZipArchiver reused;
  reused.Unattended = true;
  // The order long, short, longer, long again, refusal, short makes each listing follow one with
  // more entries, longer texts or comments, or a failure.
  for (size_t k : {0, 1, 2, 0, 3, 1}) {
    SCOPED_TRACE(paths[k]);
    TZipArchiver fresh;
    fresh.Unattended = true;
    fresh.SetZipFilename(paths[k]);
    reused.SetZipFilename(paths[k]);
    EXPECT_EQ(reused.Count(), fresh.Count());
    EXPECT_EQ(shown(reused), shown(fresh));
  }
}

// Folder names repeat every 7 entries, and data lengths run 0 to 12, so zero-length entries are
// included.
TEST(ZipList, ManyEntries) {
  std::vector<TEntry> es;
  for (int i = 0; i < 3000; ++i) {
    TEntry e;
    e.name = "dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".txt";
    e.data = std::string(static_cast<size_t>(i % 13), 'd');
    e.crc = static_cast<uint32_t>(i);
    es.push_back(e);
  }
  TempDir dir;
  const std::string path = dir / "many.zip";
  WriteFile(path, BuildZip(es, "c"));
  TZipArchiver z;
  z.Unattended = true;
  z.SetZipFilename(path);
  ASSERT_EQ(z.Count(), 3000);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(z.DirEntries[static_cast<size_t>(i)].FileName, es[static_cast<size_t>(i)].name);
    ASSERT_EQ(z.DirEntries[static_cast<size_t>(i)].Crc32, static_cast<uint32_t>(i));
  }
}

// Names and comments from an MS-DOS host, all in code page 437's upper
// half: every byte turns into three of UTF-8, so the texts outgrow the
// room the directory's size gives them and the store takes further
// pieces. Every text read earlier stays as it was, also those longer than
// 254 bytes, and a second list in the same component reads the same.
TEST(ZipList, NamesThatDecodeLongerThanStoredStayWhole) {
  struct Glyph {
    char stored;
    const char* text;
  };
  const Glyph glyphs[] = {{'\xC4', "\xE2\x94\x80"},
                          {'\xB3', "\xE2\x94\x82"},
                          {'\xDB', "\xE2\x96\x88"},
                          {'\xB0', "\xE2\x96\x91"}};
  std::vector<TEntry> es;
  std::vector<std::string> names, comments;
  for (int i = 0; i < 1500; ++i) {
    TEntry e;
    e.madeBy = 0x0014;  // host 0, version 20
    std::string name, comment;
    // FileNameLength must stay the stored byte count: 200 stored bytes decode to 600, yet the
    // length still reads 200.
    const int length = 1 + i % 200;  // 3 to 600 bytes decoded
    for (int k = 0; k < length; ++k) {
      const Glyph& g = glyphs[(i + k) % 4];
      e.name += g.stored;
      name += g.text;
    }
    // Only every third entry has a comment, 1 to 90 stored bytes long, so empty and non-empty
    // comments alternate.
    if (i % 3 == 0) {
      for (int k = 0; k < 1 + i % 90; ++k) {
        e.comment += glyphs[k % 4].stored;
        comment += glyphs[k % 4].text;
      }
    }
    e.crc = static_cast<uint32_t>(i);
    es.push_back(e);
    names.push_back(name);
    comments.push_back(comment);
  }
  TempDir dir;
  const std::string path = dir / "oem.zip";
  const std::string other = dir / "other.zip";
  WriteFile(path, BuildZip(es));
  WriteFile(other, Plain());
  TZipArchiver z;
  z.Unattended = true;
  // Listing another archive in between and then the first again checks that reusing the store
  // gives the same texts.
  for (const std::string& p : {path, other, path}) {
    z.SetZipFilename(p);
    if (p == other) continue;
    ASSERT_EQ(z.Count(), 1500);
    for (size_t i = 0; i < es.size(); ++i) {
      const ZipDirEntry& e = z.DirEntries[i];
      ASSERT_EQ(e.FileName, names[i]) << i;
      ASSERT_EQ(e.FileName.size(), names[i].size()) << i;
      ASSERT_EQ(e.FileComment(), comments[i]) << i;
      ASSERT_EQ(e.FileComment().empty(), comments[i].empty()) << i;
      ASSERT_EQ(e.FileNameLength, es[i].name.size()) << i;
    }
  }
}

// The entry text store on its own: texts of every length class (empty,
// one length byte, the long form from 255 bytes) land across the end of a
// first piece of every small size, and each reads back whole after the
// rest were added.
TEST(EntryNames, TextsAcrossThePiecesEndsStayWhole) {
  // 254, 255 and 256 straddle the switch to the long length form. The zeros and small values
  // between the long ones vary where each text lands.
  const size_t lengths[] = {0, 1, 2, 5, 254, 255, 256, 3, 1000, 4, 0, 7};
  const size_t count = std::size(lengths);
  // The first-piece size runs 1 to 199 in steps of 1, then grows in steps of 1 + room/200 up to
  // 1299.
  for (size_t room = 1; room < 1300; room += 1 + room / 200) {
    SCOPED_TRACE(room);
    EntryNames store;
    store.Reset(room);
    // Each name with a second text (an entry's comment) of another length.
    std::vector<std::string> texts, seconds;
    std::vector<EntryText> kept;
    for (int round = 0; round < 3; ++round)
      for (size_t k = 0; k < count; ++k) {
        texts.push_back(std::string(lengths[k], static_cast<char>('a' + texts.size() % 26)));
        // The second text takes the length five places on, so it always differs in length class
        // from the name it follows.
        seconds.push_back(std::string(lengths[(k + 5) % count], static_cast<char>('A' + texts.size() % 26)));
        kept.push_back(store.Add(texts.back(), seconds.back()));
      }
    for (size_t i = 0; i < texts.size(); ++i) {
      // Checked only after all 36 texts of the three rounds were added, so a later Add that
      // disturbed an earlier text would show here.
      ASSERT_EQ(kept[i], texts[i]) << i;
      ASSERT_EQ(kept[i].size(), texts[i].size()) << i;
      ASSERT_EQ(kept[i].Following(), seconds[i]) << i;
    }
  }
  EntryNames store;
  store.Reset(16);
  EXPECT_TRUE(store.Add("", "").empty());
  EXPECT_TRUE(store.Add("", "").Following().empty());
  // A single-argument Add leaves Following() empty. An empty name can still carry a comment.
  EXPECT_TRUE(store.Add("name").Following().empty());
  const EntryText onlyComment = store.Add("", "comment");
  EXPECT_TRUE(onlyComment.empty());
  EXPECT_EQ(onlyComment.Following(), "comment");
}
