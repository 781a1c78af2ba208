// The plug-in's rules without windows: texts, placeholders, date text,
// process count and region files.
#include "glimra/Core.h"
#include "testsupport/Env.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// environ is passed to posix_spawn so the children inherit this process's environment.
extern char** environ;

using namespace glimra;

namespace {

using testsupport::TempDir;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The file is written in binary mode, so the bytes reach the file unchanged.
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

using EnvGuard = testsupport::ScopedEnv;

}  // namespace

// The test checks the fixed texts, then splits UsageText at each CR LF and compares the nine
// lines.
TEST(GlimraTexts, ConstantsAndUsageLines) {
  EXPECT_STREQ(kShortInfo, "TrayIcon & WindowShaper Plugin");
  EXPECT_STREQ(kDisplayName, "Fennick Window Plugin");
  EXPECT_NE(std::string(kCopyright).find("Copyright"), std::string::npos);

  const std::string& u = UsageText();
  std::vector<std::string> lines;
  size_t start = 0;
  // Each pass takes the text up to the next "\r\n" and resumes two characters later. The piece
  // after the last pair is added at the end, even when it is empty.
  for (size_t p; (p = u.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(u.substr(start, p - start));
  lines.push_back(u.substr(start));
  const std::vector<std::string> want = {"Tray Icon Example:",
                                         "icon$ = '<Embedded>/Butterfly.ico'",
                                         "PluginSet (\"Window\",\"icon$\")",
                                         "PluginRun (\"Window\",\"MinimizeToTrayIcon\")",
                                         "",
                                         "Window Shaper Example",
                                         "region$ = '<Embedded>/Triangle.rgn'",
                                         "PluginSet (\"Window\",\"region$\")",
                                         "PluginRun (\"Window\",\"SetRegion\")"};
  EXPECT_EQ(lines, want);
  // Searching from size() - 1 looks only at the final character, so npos means the text does not
  // end with a line break.
  EXPECT_EQ(u.find('\n', u.size() - 1), std::string::npos);  // nothing after the last line
  EXPECT_EQ(u.find("\n\n"), std::string::npos);              // only CR LF pairs
}

TEST(GlimraPlaceholders, ExpansionTable) {
  struct Case {
    const char* value;
    const char* path;
    const char* want;
  };
  // In the two-placeholder case, "<Embedded>/<SrcDir>" first becomes "/tmp/x/<SrcDir>", and then
  // <SrcDir> becomes "/s", giving "/tmp/x//s".
  const Case cases[] = {
      {"<Embedded>/Butterfly.ico", "", "/tmp/x/Butterfly.ico"},
      {"<SrcDir>/a.rgn", "/home/u/scripts", "/home/u/scripts/a.rgn"},
      {"<SrcDir>/a<SrcDir>", "/s", "/s/a<SrcDir>"},  // first occurrence only
      {"<Embedded><Embedded>", "", "/tmp/x<Embedded>"},
      {"<embedded>/a <srcdir>", "/s", "<embedded>/a <srcdir>"},  // case-sensitive
      {"<Embedded>/<SrcDir>", "/s", "/tmp/x//s"},                // both, in that order
      {"plain", "/s", "plain"},
      {"", "/s", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPlaceholders(c.value, "/tmp/x", c.path), c.want) << c.value;
  // The replacement itself is not searched again.
  EXPECT_EQ(ExpandPlaceholders("<Embedded>", "<SrcDir>", "/s"), "/s");
}

// Each EnvGuard sits in its own block, and each block checks one TMPDIR setting.
TEST(GlimraPlaceholders, TempFolderFromEnvironment) {
  {
    EnvGuard g("TMPDIR", "/var/tmp/glimra/");
    // One trailing slash is dropped: "/var/tmp/glimra/" gives "/var/tmp/glimra". Without TMPDIR
    // the result is "/tmp".
    EXPECT_EQ(TempFolder(), "/var/tmp/glimra");
  }
  {
    EnvGuard g("TMPDIR", "/var/tmp/glimra");
    EXPECT_EQ(TempFolder(), "/var/tmp/glimra");
  }
  {
    EnvGuard g("TMPDIR", nullptr);
    EXPECT_EQ(TempFolder(), "/tmp");
  }
  {
    EnvGuard g("TMPDIR", "/");
    EXPECT_EQ(TempFolder(), "");  // the root: "<Embedded>/x" still gives "/x"
  }
}

TEST(GlimraDate, PatternTable) {
  DateTime t;  // Tuesday, 3 February 2026, 09:05:07
  t.year = 2026;
  t.month = 2;
  t.day = 3;
  t.dayOfWeek = 2;
  t.hour = 9;
  t.minute = 5;
  t.second = 7;
  struct Case {
    const char* pattern;
    const char* want;
  };
  // The first pattern gives year 2026, unpadded month 2 and day 3, then hour and minute padded
  // with a space to " 9" and " 5", and second zero-padded to "07". Hence the two spaces before 9.
  // Both %dw and %w give the weekday 2. A % before an unknown character is dropped and the
  // character kept, so "%%y" leaves "%y" and gives 2026. A lone trailing % vanishes. %mo wins over
  // %m, so "%mon" gives "2n". Codes are case-sensitive.
  const Case cases[] = {
      {"%y-%mo-%d %h:%m:%s", "2026-2-3  9: 5:07"},
      {"%dw %w", "2 2"},
      {"%D", "D"},
      {"%%y", "2026"},
      {"%x%", "x"},
      {"100%", "100"},
      {"%", ""},
      {"", ""},
      {"%mon", "2n"},
      {"%m%o", " 5o"},
      {"%Y%MO", "YMO"},
      {"date: %d.%mo.%y", "date: 3.2.2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDate(c.pattern, t), c.want) << c.pattern;

  t.hour = 23;
  t.minute = 59;
  t.second = 0;
  t.month = 12;
  t.day = 31;
  t.dayOfWeek = 6;
  // Two-digit values need no padding, and a zero second shows as "00".
  EXPECT_EQ(FormatDate("%h:%m:%s %d/%mo %w", t), "23:59:00 31/12 6");
}

TEST(GlimraDate, LocalNowIsPlausible) {
  DateTime t = LocalNow();
  // Only loose bounds are checked, since the result depends on the clock.
  EXPECT_GE(t.year, 2024);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.dayOfWeek, 0);
  EXPECT_LE(t.dayOfWeek, 6);
}

TEST(GlimraProcesses, CountsStartedCopiesIgnoringCase) {
  TempDir dir;
  // The copy of /bin/cat carries the test's pid in its name, so only this test's children can
  // match.
  std::string name = "glimra-cnt-" + std::to_string(getpid());
  std::string exe = dir.path() + "/" + name;
  {
    std::ifstream in("/bin/cat", std::ios::binary);
    std::ofstream out(exe, std::ios::binary);
    out << in.rdbuf();
  }
  ASSERT_EQ(chmod(exe.c_str(), 0755), 0);

  std::string upper = name;
  for (char& c : upper) c = char(std::toupper(uint8_t(c)));
  // The upper-case name must match nothing before the copies start, while matching two running
  // copies below: case is ignored.
  EXPECT_EQ(CountProcesses(upper), 0);

  // Two copies that wait on their input until the test closes it.
  std::vector<pid_t> pids;
  std::vector<int> writers;
  for (int i = 0; i < 2; ++i) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child reads the pipe as its standard input and drops its copy of the write end. cat
    // therefore runs until the parent closes its writer.
    posix_spawn_file_actions_adddup2(&fa, p[0], 0);
    posix_spawn_file_actions_addclose(&fa, p[1]);
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(p[0]);
    ASSERT_EQ(rc, 0);
    pids.push_back(pid);
    writers.push_back(p[1]);
  }
  // The count is taken while both children are blocked on input, before the writers are closed.
  int counted = CountProcesses(upper);
  for (int w : writers) close(w);
  for (pid_t p : pids) waitpid(p, nullptr, 0);
  EXPECT_EQ(counted, 2);
  // By now both children are reaped, so even the exact name counts 0.
  EXPECT_EQ(CountProcesses(name), 0);
}

TEST(GlimraProcesses, DefunctProcessesAreNotCounted) {
  TempDir dir;
  std::string name = "glimra-zmb-" + std::to_string(getpid());
  std::string exe = dir.path() + "/" + name;
  {
    std::ifstream in("/bin/cat", std::ios::binary);
    std::ofstream out(exe, std::ios::binary);
    out << in.rdbuf();
  }
  ASSERT_EQ(chmod(exe.c_str(), 0755), 0);

  // A child that ends when its input closes and stays unreaped: a zombie.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[0], 0);
  posix_spawn_file_actions_addclose(&fa, p[1]);
  char* argv[] = {exe.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(p[0]);
  ASSERT_EQ(rc, 0);
  const int running = CountProcesses(name);
  close(p[1]);
  siginfo_t info{};
  // WNOWAIT reports the exit but leaves the child unreaped, so it stays a zombie for the next
  // count.
  ASSERT_EQ(waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
  const int defunct = CountProcesses(name);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(running, 1);
  EXPECT_EQ(defunct, 0);

  // The state follows the last ")" of the stat line.
  TempDir proc;
  // A fake process directory with comm and stat files is built and passed as the second argument
  // of CountProcesses, in place of the real process tree.
  auto mk = [&](const std::string& id, const std::string& stat) {
    mkdir((proc.path() + "/" + id).c_str(), 0755);
    std::ofstream(proc.path() + "/" + id + "/comm") << "ghost\n";
    std::ofstream(proc.path() + "/" + id + "/stat") << stat;
  };
  mk("20", "20 (ghost) Z 1 20 20 0 -1");
  mk("21", "21 (ghost) S 1 21 21 0 -1");
  mk("22", "22 (a) Z) R 1 22 22 0 -1");  // a name holding ") Z"
  // The state is read after the last ")", so 20 (Z) is skipped while 21 (S) and 22 (R, despite ")
  // Z" in its name) are counted, giving 2.
  EXPECT_EQ(CountProcesses("ghost", proc.path()), 2);
}

TEST(GlimraProcesses, ProcessNameStandsInWhereExecutableIsUnreadable) {
  TempDir dir;
  auto mk = [&](const std::string& pid, const char* comm, const char* exeTarget) {
    mkdir((dir.path() + "/" + pid).c_str(), 0755);
    if (comm) {
      std::ofstream(dir.path() + "/" + pid + "/comm") << comm << "\n";
    }
    if (exeTarget) {
      ASSERT_EQ(symlink(exeTarget, (dir.path() + "/" + pid + "/exe").c_str()), 0);
    }
  };
  // The entries counted are 10 (a comm of 15 characters matching the start of the name), 11
  // (executable name equal when case is ignored) and 12 (" (deleted)" dropped), which gives 3.
  // Entry 13's executable differs, "self" is not numeric, and 14 has nothing to read.
  mk("10", "averyveryverylo", nullptr);                       // other user's: name cut to 15
  mk("11", "whatever", "/opt/app/AVeryVeryVeryLongName");     // executable readable
  mk("12", "x", "/opt/app/averyveryverylongname (deleted)");  // replaced executable
  mk("13", "averyveryverylo", "/usr/bin/other");              // exe wins over the name
  mk("self", "averyveryverylo", nullptr);                     // not a process
  mk("14", nullptr, nullptr);                                 // ended meanwhile
  EXPECT_EQ(CountProcesses("averyveryverylongname", dir.path()), 3);
  // An empty name matches nothing, and a missing root directory gives 0 instead of failing.
  EXPECT_EQ(CountProcesses("", dir.path()), 0);
  EXPECT_EQ(CountProcesses("x", dir.path() + "/missing"), 0);
}

// ---- region files ----

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  // The value is written low byte first; 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The result is a 32-byte header of eight 32-bit fields, followed by 16 bytes per rectangle. A
// negative count or rgnSize means derive it from rects: count is the number of rectangles and
// rgnSize is that number times 16. The explicit parameters let tests write inconsistent headers.
std::vector<uint8_t> RegionBytes(const std::vector<RegionRect>& rects, uint32_t size = 32, uint32_t type = 1,
                                 int64_t count = -1, int64_t rgnSize = -1) {
  std::vector<uint8_t> b;
  Put32(b, size);
  Put32(b, type);
  Put32(b, uint32_t(count < 0 ? rects.size() : count));
  Put32(b, uint32_t(rgnSize < 0 ? rects.size() * 16 : rgnSize));
  for (int i = 0; i < 4; ++i) Put32(b, 0);  // bounds: not used
  for (const RegionRect& r : rects) {
    Put32(b, uint32_t(r.left));
    Put32(b, uint32_t(r.top));
    Put32(b, uint32_t(r.right));
    Put32(b, uint32_t(r.bottom));
  }
  return b;
}

std::vector<RegionRect> Triangle() {
  // One band per row of a small triangle pointing up.
  std::vector<RegionRect> r;
  // Row y spans from 8 - y to 9 + y, so row 0 is [8,9) and row 7 is [1,16).
  for (int y = 0; y < 8; ++y) r.push_back({8 - y, y, 8 + y + 1, y + 1});
  return r;
}

}  // namespace

TEST(GlimraRegion, DataTable) {
  const auto tri = Triangle();
  auto trailing = RegionBytes(tri);
  trailing.insert(trailing.end(), 5, 0xEE);
  auto beyond = RegionBytes(tri, 32, 1, int64_t(tri.size()) + 1);
  auto wrap = RegionBytes(tri, 32, 1, 0x10000001);  // x 16 wraps to 16 in 32 bits
  auto shortHeader = RegionBytes(tri);
  // 31 bytes leave the header one byte short of 32.
  shortHeader.resize(31);
  // {0,0,0,5} has zero width and {3,3,2,9} has right below left, so only {1,1,4,4} survives.
  std::vector<RegionRect> mixed = {{0, 0, 0, 5}, {3, 3, 2, 9}, {1, 1, 4, 4}};

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    RegionError want;
    size_t rects;
  };
  // With a buffer-size field of 0 the file still parses all eight rectangles, and bytes after the
  // last rectangle are ignored.
  const Case cases[] = {
      {"valid triangle", RegionBytes(tri), RegionError::None, tri.size()},
      {"empty file", {}, RegionError::Empty, 0},
      {"short header", shortHeader, RegionError::ShortHeader, 0},
      {"header only, no rectangle", RegionBytes({}), RegionError::EmptyRegion, 0},
      {"wrong header size", RegionBytes(tri, 40), RegionError::BadHeader, 0},
      {"wrong type", RegionBytes(tri, 32, 2), RegionError::BadHeader, 0},
      {"count beyond the file", beyond, RegionError::BadCount, 0},
      {"count x 16 overflowing 32 bits", wrap, RegionError::BadCount, 0},
      {"count at the top", RegionBytes(tri, 32, 1, 0xFFFFFFFF), RegionError::BadCount, 0},
      {"zero buffer size", RegionBytes(tri, 32, 1, -1, 0), RegionError::None, tri.size()},
      {"trailing bytes", trailing, RegionError::None, tri.size()},
      {"only empty rectangles", RegionBytes({{0, 0, 0, 5}, {5, 5, 1, 1}}), RegionError::EmptyRegion, 0},
      {"empty rectangles skipped", RegionBytes(mixed), RegionError::None, 1},
  };
  for (const Case& c : cases) {
    // out starts with one rectangle, so the expected counts show it is cleared on every path,
    // including failures.
    std::vector<RegionRect> out = {{1, 2, 3, 4}};
    EXPECT_EQ(ParseRegionData(c.bytes.data(), c.bytes.size(), out), c.want) << c.what;
    EXPECT_EQ(out.size(), c.rects) << c.what;
  }
  std::vector<RegionRect> out;
  auto bytes = RegionBytes(tri);
  ASSERT_EQ(ParseRegionData(bytes.data(), bytes.size(), out), RegionError::None);
  EXPECT_EQ(out, tri);
}

TEST(GlimraRegion, FileReading) {
  TempDir dir;
  std::vector<RegionRect> out;
  const std::string good = dir.path() + "/t.rgn";
  WriteFile(good, RegionBytes(Triangle()));
  EXPECT_EQ(ReadRegionFile(good, out), RegionError::None);
  EXPECT_EQ(out, Triangle());

  WriteFile(dir.path() + "/empty.rgn", {});
  EXPECT_EQ(ReadRegionFile(dir.path() + "/empty.rgn", out), RegionError::Empty);
  EXPECT_EQ(ReadRegionFile(dir.path() + "/missing.rgn", out), RegionError::CannotOpen);
  EXPECT_EQ(ReadRegionFile(dir.path(), out), RegionError::CannotOpen);  // a folder

  // A pipe must be refused, not waited on.
  const std::string fifo = dir.path() + "/fifo.rgn";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadRegionFile(fifo, out), RegionError::CannotOpen);

  // A symbolic link to a good file is an ordinary file to read.
  ASSERT_EQ(symlink(good.c_str(), (dir.path() + "/link.rgn").c_str()), 0);
  EXPECT_EQ(ReadRegionFile(dir.path() + "/link.rgn", out), RegionError::None);

  // The cap: a valid region padded to just over 1 MiB is refused whole;
  // exactly 1 MiB is read.
  auto big = RegionBytes(Triangle());
  // Padding with zeros after the valid data brings the file to exactly kMaxRegionFile bytes, and
  // the parser treats those zeros as trailing bytes.
  big.resize(kMaxRegionFile, 0);
  WriteFile(dir.path() + "/cap.rgn", big);
  EXPECT_EQ(ReadRegionFile(dir.path() + "/cap.rgn", out), RegionError::None);
  big.push_back(0);
  WriteFile(dir.path() + "/big.rgn", big);
  EXPECT_EQ(ReadRegionFile(dir.path() + "/big.rgn", out), RegionError::TooLarge);
  // out held the triangle from the read at the cap, so a TooLarge result also clears it.
  EXPECT_TRUE(out.empty());
}
