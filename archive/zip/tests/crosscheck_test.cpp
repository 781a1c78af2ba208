// Our listing against what zipinfo and python's zipfile report, for
// archives that zip, 7z and python make at test time.
#include "ZipTestUtil.h"
#include "zip/ZipArchiver.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

extern char** environ;

using namespace zip;
using namespace ztest;

namespace {

// True when the path names a file this process may execute; each test skips rather than fails when
// a peer program is missing.
bool HaveProgram(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Runs argv[0] (an absolute path) in dir with the arguments; its standard
// output is returned, the exit status in *status.
std::string RunPeer(const std::vector<std::string>& argv, const std::string& dir, int* status = nullptr) {
  // The child's standard output goes to this scratch file in dir, which is read back and removed
  // after the child exits; standard error is thrown away.
  const std::string out = dir + "/.stdout";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // The child, not this process, changes into dir, so relative names in argv such as "plain.zip"
  // are taken from dir.
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int st = -1;
  // A fixed environment: a UTF-8 C locale and UTC, so the peers' output does not depend on the
  // caller's settings.
  std::vector<std::string> env{"LC_ALL=C.UTF-8", "TZ=UTC", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // If the spawn fails, waitpid is never called and st stays -1, which WIFEXITED rejects, so
  // *status becomes -1; a child killed by a signal also gives -1.
  if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data()) == 0) ::waitpid(pid, &st, 0);
  posix_spawn_file_actions_destroy(&fa);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::string text = ReadFile(out);
  std::filesystem::remove(out);
  return text;
}

// Empty fields are kept, so "a\t\tb" gives three fields; a trailing newline gives a last empty
// string, which is why CompareWithPeers only asks for at least Count() + 1 lines.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Two lowercase digits per byte, the form python's bytes.hex() prints, so names and comments
// compare as plain text.
std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : bytes) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

std::string Unhex(const std::string& h) {
  std::string b;
  // Reads the digits in pairs; an odd last digit is dropped, and an empty string gives an empty
  // result.
  for (size_t i = 0; i + 1 < h.size(); i += 2) b += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return b;
}

// What python's zipfile reads: one line per entry.
const char* kPython = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    raw = i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
    y, mo, d, h, mi, s = i.date_time
    dt = ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s // 2)
    print('\t'.join([raw.hex(), str(i.CRC), str(i.compress_size), str(i.file_size), str(i.compress_type),
                     str(i.create_system << 8 | i.create_version), str(i.external_attr), str(i.header_offset),
                     str(i.flag_bits), str(dt), str(i.volume), str(i.internal_attr), i.comment.hex()]))
print('comment\t' + z.comment.hex())
)";

// One entry's values from zipinfo -v; -1 and an empty crc remain when the output had no such line,
// and then the comparisons fail.
struct ZipInfoEntry {
  int64_t offset = -1, compressed = -1, uncompressed = -1;
  std::string crc;
};

// The per-entry blocks of "zipinfo -v", in directory order.
std::vector<ZipInfoEntry> ParseZipInfo(const std::string& text) {
  std::vector<ZipInfoEntry> out;
  for (const std::string& line : Split(text, '\n')) {
    // Each "Central directory entry #" line starts a new record; lines before the first one are
    // skipped by the empty check.
    if (line.rfind("Central directory entry #", 0) == 0) out.emplace_back();
    if (out.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    // The key keeps its leading two spaces, so the comparisons below match those exact strings;
    // only the value loses its leading spaces.
    value.erase(0, value.find_first_not_of(' '));
    if (key == "  offset of local header from start of archive") out.back().offset = std::stoll(value);
    else if (key == "  32-bit CRC value (hex)") out.back().crc = value;
    else if (key == "  compressed size") out.back().compressed = std::stoll(value);
    else if (key == "  uncompressed size") out.back().uncompressed = std::stoll(value);
  }
  return out;
}

// The name as the component should show it, from the stored bytes.
std::string ExpectedName(const std::string& raw, uint16_t madeBy, uint16_t flag) {
  // The high byte of madeBy is the host number and the low byte the version, so 0x0014 gives host
  // 0, version 20.
  const int host = madeBy >> 8, version = madeBy & 0xFF;
  if (flag & 0x800) return raw;
  // With flag bit 11 clear, names from hosts 0 and 6, and from host 11 at version 50, are decoded
  // from the OEM code page; every other host's bytes are expected unchanged.
  if (host == 0 || host == 6 || (host == 11 && version == 50)) return plat::OemToUtf8(raw);
  return raw;
}

// Opens the archive with the component, then checks every directory field against python's zipfile
// line by line and the CRC, offset and sizes against zipinfo; expectShiftWarning asks for exactly
// one StructureWarning during the open, otherwise no message at all.
void CompareWithPeers(const std::string& archive, const std::string& dir, bool expectShiftWarning) {
  SCOPED_TRACE(archive);
  TZipArchiver z;
  z.Unattended = true;
  std::vector<int> messages;
  // Records LastErrCode at each message, so the check compares the whole sequence of codes.
  z.OnMessage = [&](TZipArchiver& s, int, const std::string&) { messages.push_back(s.LastErrCode); };
  z.SetZipFilename(archive);
  ASSERT_FALSE(z.ZipFilename().empty());
  EXPECT_EQ(messages, expectShiftWarning ? std::vector<int>{msg::StructureWarning} : std::vector<int>{});

  int status = 0;
  const std::vector<std::string> py = Split(RunPeer({"/usr/bin/python3", "-c", kPython, archive}, dir, &status), '\n');
  ASSERT_EQ(status, 0);
  ASSERT_GE(py.size(), static_cast<size_t>(z.Count()) + 1);
  uint32_t lowest = 0xFFFFFFFFu;
  for (const ZipDirEntry& e : z.DirEntries) lowest = std::min(lowest, e.LocalHeaderOffset);
  // Python reports the absolute header position, so the component's offsets are moved by
  // ZipDataOffset less the lowest listed offset; for example, with ZipDataOffset 3000 and a lowest
  // offset of 0 the shift is 3000, and with no entries it is 0 instead of a value taken from
  // 0xFFFFFFFF.
  const int64_t shift = z.Count() ? z.ZipDataOffset - lowest : 0;
  for (int i = 0; i < z.Count(); ++i) {
    const ZipDirEntry& e = z.DirEntries[static_cast<size_t>(i)];
    const std::vector<std::string> f = Split(py[static_cast<size_t>(i)], '\t');
    // Thirteen tab-separated fields, in the order the script joins them.
    ASSERT_EQ(f.size(), 13u) << py[static_cast<size_t>(i)];
    SCOPED_TRACE(e.FileName);
    EXPECT_EQ(e.FileName, ExpectedName(Unhex(f[0]), e.VersionMadeBy, e.Flag));
    // The length is checked against the stored bytes, not against the decoded name, which may be
    // longer.
    EXPECT_EQ(e.FileNameLength, Unhex(f[0]).size());
    EXPECT_EQ(e.Crc32, std::stoul(f[1]));
    EXPECT_EQ(e.CompressedSize, std::stoul(f[2]));
    EXPECT_EQ(e.UncompressedSize, std::stoul(f[3]));
    EXPECT_EQ(e.CompressionMethod, std::stoul(f[4]));
    // Field 5 packs create_system << 8 | create_version, the same layout as VersionMadeBy.
    EXPECT_EQ(e.VersionMadeBy, std::stoul(f[5]));
    EXPECT_EQ(e.ExternalAttributes, std::stoul(f[6]));
    EXPECT_EQ(static_cast<int64_t>(e.LocalHeaderOffset) + shift, std::stoll(f[7]));
    EXPECT_EQ(e.Flag, std::stoul(f[8]));
    // Field 9 is the DOS date and time the script rebuilds from date_time: years since 1980 from
    // bit 25, month from 21, day from 16, hour from 11, minute from 5, seconds halved.
    EXPECT_EQ(e.DateTime, std::stoul(f[9]));
    EXPECT_EQ(e.DiskNumberStart, std::stoul(f[10]));
    EXPECT_EQ(e.InternalAttributes, std::stoul(f[11]));
    EXPECT_EQ(Hex(e.FileComment().str()), f[12]);
  }
  // The script's last line carries the archive comment in hex after "comment\t".
  EXPECT_EQ("comment\t" + Hex(z.ZipComment), py[static_cast<size_t>(z.Count())]);

  const std::vector<ZipInfoEntry> zi = ParseZipInfo(RunPeer({"/usr/bin/zipinfo", "-v", archive}, dir));
  ASSERT_EQ(zi.size(), static_cast<size_t>(z.Count()));
  for (int i = 0; i < z.Count(); ++i) {
    const ZipDirEntry& e = z.DirEntries[static_cast<size_t>(i)];
    char crc[16];
    // Formatted as eight lowercase hex digits so that it can equal the string taken from zipinfo.
    std::snprintf(crc, sizeof crc, "%08x", e.Crc32);
    EXPECT_EQ(zi[static_cast<size_t>(i)].crc, crc) << e.FileName;
    // No shift is added here, unlike in the python check above.
    EXPECT_EQ(zi[static_cast<size_t>(i)].offset, e.LocalHeaderOffset) << e.FileName;
    EXPECT_EQ(zi[static_cast<size_t>(i)].compressed, e.CompressedSize) << e.FileName;
    EXPECT_EQ(zi[static_cast<size_t>(i)].uncompressed, e.UncompressedSize) << e.FileName;
  }
}

// A small tree with a folder, an empty file, compressible and random data
// and a name that is not ASCII.
void MakeTree(const std::string& root) {
  std::filesystem::create_directories(root + "/tree/sub/deeper");
  WriteFile(root + "/tree/a.txt", "alpha\n");
  WriteFile(root + "/tree/empty.txt", "");
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "line " + std::to_string(i) + "\n";
  WriteFile(root + "/tree/sub/lines.txt", lines);
  std::string noise;
  // A fixed linear congruential sequence: the same 5000 bytes on every run, made from the high
  // byte of each step, so the data barely compresses.
  uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    x = x * 1103515245u + 12345u;
    noise += static_cast<char>(x >> 24);
  }
  WriteFile(root + "/tree/sub/deeper/noise.bin", noise);
  // The literal is split so that "ber" is not read as more hex digits of the escape before it.
  WriteFile(root +
                "/tree/\xC3\xBC"
                "ber.txt",
            "umlaut\n");
}

}  // namespace

TEST(ZipCrossCheck, ArchivesMadeByZip) {
  if (!HaveProgram("/usr/bin/zip") || !HaveProgram("/usr/bin/zipinfo") || !HaveProgram("/usr/bin/python3"))
    GTEST_SKIP() << "zip, zipinfo or python3 missing";
  TempDir dir;
  MakeTree(dir.path());
  int st = 0;
  // Run inside dir, so every entry name starts with "tree/".
  RunPeer({"/usr/bin/zip", "-q", "-r", "plain.zip", "tree"}, dir.path(), &st);
  ASSERT_EQ(st, 0);
  CompareWithPeers(dir / "plain.zip", dir.path(), false);

  // With an archive comment (read from standard input by -z).
  RunPeer({"/usr/bin/zip", "-q", "-r", "-0", "stored.zip", "tree"}, dir.path(), &st);
  WriteFile(dir / "note.txt", "Archive comment\nwith two lines\n");
  // The shell is needed for the redirection, since -z takes the comment from standard input.
  RunPeer({"/bin/sh", "-c", "/usr/bin/zip -q -z stored.zip < note.txt"}, dir.path(), &st);
  ASSERT_EQ(st, 0);
  {
    TZipArchiver z;
    z.Unattended = true;
    z.SetZipFilename(dir / "stored.zip");
    // The trailing newline of note.txt does not show in the comment the component reports.
    EXPECT_EQ(z.ZipComment, "Archive comment\r\nwith two lines");  // zip stores CR LF
  }
  CompareWithPeers(dir / "stored.zip", dir.path(), false);

  // A self-extractor: a program in front, offsets adjusted by zip -A, and
  // the same without adjusting.
  std::string stub(3000, '\0');
  // 3000 bytes in front of the archive; both copies must report ZipDataOffset 3000 at the end.
  for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<char>(i * 7);
  const std::string plain = ReadFile(dir / "plain.zip");
  WriteFile(dir / "sfx.exe", stub + plain);
  WriteFile(dir / "raw.exe", stub + plain);
  // Only sfx.exe is adjusted; raw.exe keeps offsets counted from the start of plain.zip, so it is
  // the one expected to raise the StructureWarning.
  RunPeer({"/usr/bin/zip", "-q", "-A", "sfx.exe"}, dir.path(), &st);
  ASSERT_EQ(st, 0);
  CompareWithPeers(dir / "sfx.exe", dir.path(), false);
  CompareWithPeers(dir / "raw.exe", dir.path(), true);
  for (const char* name : {"sfx.exe", "raw.exe"}) {
    TZipArchiver z;
    z.Unattended = true;
    z.SetZipFilename(dir / name);
    EXPECT_EQ(z.ZipDataOffset, 3000) << name;
  }
}

TEST(ZipCrossCheck, ArchivesMadeBy7z) {
  if (!HaveProgram("/usr/bin/7z") || !HaveProgram("/usr/bin/zipinfo") || !HaveProgram("/usr/bin/python3"))
    GTEST_SKIP() << "7z, zipinfo or python3 missing";
  TempDir dir;
  MakeTree(dir.path());
  int st = 0;
  // -tzip makes a zip archive and -bd turns off the progress display.
  RunPeer({"/usr/bin/7z", "a", "-tzip", "-bd", "seven.zip", "tree"}, dir.path(), &st);
  ASSERT_EQ(st, 0);
  CompareWithPeers(dir / "seven.zip", dir.path(), false);
}

TEST(ZipCrossCheck, ArchivesMadeByPython) {
  if (!HaveProgram("/usr/bin/zipinfo") || !HaveProgram("/usr/bin/python3"))
    GTEST_SKIP() << "zipinfo or python3 missing";
  TempDir dir;
  const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.comment = b'made by python'
    z.writestr('folder/', b'')
    z.writestr(zipfile.ZipInfo('folder/stored.txt', (2001, 2, 3, 4, 5, 6)), b'stored data')
    i = zipfile.ZipInfo('folder/deflated.txt', (2020, 12, 31, 23, 59, 58))
    i.compress_type = zipfile.ZIP_DEFLATED
    i.comment = b'an entry comment'
    i.external_attr = 0o100755 << 16
    z.writestr(i, b'x' * 10000)
    z.writestr('caf\u00e9/na\u00efve.txt', b'utf-8 name')
)";
  int st = 0;
  // The script writes a folder entry, a stored entry with a fixed date, a deflated entry with a
  // comment and a Unix mode, and a name that is not ASCII.
  RunPeer({"/usr/bin/python3", "-c", script, dir / "py.zip"}, dir.path(), &st);
  ASSERT_EQ(st, 0);
  CompareWithPeers(dir / "py.zip", dir.path(), false);
  TZipArchiver z;
  z.Unattended = true;
  z.SetZipFilename(dir / "py.zip");
  // Entries come in the order the script wrote them: index 2 is the deflated one with its comment,
  // index 3 the name that is not ASCII.
  ASSERT_EQ(z.Count(), 4);
  EXPECT_EQ(z.DirEntries[3].FileName, "caf\xC3\xA9/na\xC3\xAFve.txt");
  EXPECT_EQ(z.DirEntries[2].FileComment(), "an entry comment");
}
