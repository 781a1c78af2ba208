// The tool's exit status: success only when every file it was asked to
// handle was handled, and the ones that were not are named.
#include "testsupport/Files.h"
#include "testsupport/Mounts.h"
#include "testsupport/SmallDisk.h"
#include "testsupport/TempDir.h"
#include "testsupport/ZipBytes.h"
#include "testsupport/ZipCrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

using namespace testsupport;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// One run of the tool, started: its output goes to files named by tag in
// dir; env holds the whole environment ("NAME=value").
struct Started {
  pid_t pid = 0;
  std::string out, err;
};

// prefix: a program the tool is run through, with its arguments.
Started Start(const std::vector<std::string>& args, const std::string& dir, const std::string& tag = "",
              std::vector<std::string> env = {}, std::vector<std::string> prefix = {}) {
  Started run;
  run.out = dir + "/.out" + tag;
  run.err = dir + "/.err" + tag;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all = prefix;
  all.push_back(ZIPCLI);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&run.pid, all[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) run.pid = 0;
  posix_spawn_file_actions_destroy(&fa);
  return run;
}

Outcome Finish(const Started& run) {
  int st = -1;
  Outcome r;
  if (run.pid > 0) ::waitpid(run.pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = ReadFile(run.out);
  r.err = ReadFile(run.err);
  return r;
}

Outcome Tool(const std::vector<std::string>& args, const std::string& dir) { return Finish(Start(args, dir)); }

// A run without the rights that let root pass over permission bits: as
// root with no capability at all (setpriv), else as the user it is.
Outcome ToolUnprivileged(const std::vector<std::string>& args, const std::string& dir) {
  if (::geteuid() != 0) return Tool(args, dir);
  return Finish(Start(args, dir, "", {}, {"/usr/bin/setpriv", "--bounding-set=-all", "--inh-caps=-all", "--"}));
}

// A run that may never end is killed after a minute: its status is then -1.
Outcome Bounded(const std::vector<std::string>& args, const std::string& dir) {
  const Started run = Start(args, dir);
  siginfo_t info{};
  for (int waited = 0; run.pid > 0 && waited < 600; ++waited) {
    info.si_pid = 0;
    if (::waitid(P_PID, id_t(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) break;
    ::usleep(100 * 1000);
  }
  if (run.pid > 0 && info.si_pid == 0) ::kill(run.pid, SIGKILL);
  return Finish(run);
}

std::string Noise(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  return s;
}

TEST(ZipCliTool, ExitsNonZeroNamingWhatWasNotHandled) {
  TempDir dir;
  const std::string zip = dir / "x.zip";
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "b.txt", "b");
  Outcome r = Tool({"add", zip, dir / "a.txt"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // One of two added, one name matching nothing.
  r = Tool({"add", zip, dir / "b.txt", dir / "none*.txt"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find("none*.txt"), std::string::npos) << r.err;
  // Names matching the same entry are each handled.
  r = Tool({"add", zip, dir / "a.txt"}, dir.path());
  r = Tool({"delete", zip, "*.txt", "b.txt"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  Tool({"add", zip, dir / "a.txt"}, dir.path());
  // A delete with a name matching nothing beside one that matches.
  r = Tool({"delete", zip, "a.txt", "missing.txt"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
}

// Whatever a verb fails on, its standard error ends with one line of its
// own that names the archive and why; several failures are listed before
// it, one is said by that line alone (never twice); a run that succeeds
// says nothing there.
TEST(ZipCliTool, EveryFailedVerbEndsWithItsOwnLine) {
  TempDir dir;
  const std::string zip = dir / "x.zip";
  WriteFile(dir / "a.txt", "a");
  ASSERT_EQ(Tool({"add", zip, dir / "a.txt"}, dir.path()).status, 0);
  const struct {
    std::vector<std::string> args;
    std::string last;  // the closing line
  } rows[] = {
      {{"add", zip, dir / "none.txt"}, "zipcli: cannot add to " + zip + ": 2 error(s), listed above\n"},
      {{"add", zip, dir / "a.txt", dir / "none.txt"},
       "zipcli: cannot add to " + zip + ": no file matches " + dir / "none.txt" + "\n"},
      {{"delete", zip, "none.txt"},
       "zipcli: cannot delete from " + zip + ": no entry of " + zip + " matches; nothing deleted\n"},
      {{"extract", zip, dir / "out", "none.txt"},
       "zipcli: cannot extract from " + zip + ": no entry matches none.txt\n"},
  };
  for (const auto& row : rows) {
    const Outcome r = Tool(row.args, dir.path());
    EXPECT_EQ(r.status, 1) << row.args[0] << r.out;
    ASSERT_GE(r.err.size(), row.last.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - row.last.size()), row.last) << r.err;
    const bool several = row.last.find("listed above") != std::string::npos;
    EXPECT_EQ(r.err.rfind("not handled:\n", 0), several ? 0u : std::string::npos) << r.err;
    if (!several) {
      EXPECT_EQ(r.err, row.last);
    }
  }
  const Outcome ok = Tool({"test", zip}, dir.path());
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
}

// Names of a folder, dot files (the tool's output) left out, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string()[0] != '.') v.push_back(e.path().filename());
  std::sort(v.begin(), v.end());
  return v;
}

// On a disk that fills up while the new archive is written (or is full from
// the start), an add and a delete fail and say so, the old archive stays as
// it was, and nothing of theirs is left on the disk. With room again both
// work.
TEST(ZipCliTool, OnAFullDiskTheOldArchiveStays) {
  SmallDisk disk(1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  TempDir dir;
  const std::string zip = disk.path() + "/x.zip";
  WriteFile(dir / "a.bin", Noise(100000, 1));
  WriteFile(dir / "c.bin", Noise(100000, 3));
  WriteFile(dir / "big.bin", Noise(300000, 2));
  Outcome r = Tool({"add", zip, dir / "a.bin", dir / "c.bin"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string old = ReadFile(zip);
  for (const size_t room : {size_t(64 * 1024), size_t(0)}) {
    ASSERT_TRUE(disk.Fill(room));
    const auto before = Names(disk.path());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", zip, dir / "big.bin"}, std::vector<std::string>{"delete", zip, "*c.bin"}}) {
      r = Tool(args, dir.path());
      EXPECT_NE(r.status, 0) << args[0] << " " << room << ": " << r.out << r.err;
      EXPECT_NE(r.err.find("cannot write the new archive " + zip + ": No space left on device"), std::string::npos)
          << args[0] << " " << room << ": " << r.err;
      EXPECT_TRUE(ReadFile(zip) == old) << args[0] << " " << room << " changed the archive";
      EXPECT_EQ(Names(disk.path()), before) << args[0] << " " << room;
    }
    disk.Unfill();
  }
  r = Tool({"add", zip, dir / "big.bin"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_GT(ReadFile(zip).size(), old.size());
}

// Names from an archive are outside input: on a terminal no control byte
// arrives raw, and a NUL does not cut the message that names the entry.
TEST(ZipCliTool, HostileNamesArePrintedEscapedAndWhole) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  TEntry a;
  a.name = std::string("evil\x1b]0;X\0e.txt", 15);
  a.data = "hello";
  TEntry b;
  b.name = "bell\x07.txt";
  b.data = "x";
  WriteFile(dir / "h.zip", BuildZip({a, b}));
  for (const char* verb : {"test", "extract"}) {
    std::vector<std::string> args{verb, dir / "h.zip"};
    if (std::string(verb) == "extract") args.push_back(dir / "out");
    const Outcome r = Tool(args, dir.path());
    EXPECT_EQ(r.status, 1) << verb;
    for (const std::string* text : {&r.out, &r.err})
      for (char c : *text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << verb << ": " << *text;
    EXPECT_NE(r.out.find("evil\\x1b]0;X\\x00e.txt: unsafe name refused"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("file: evil\\x1b]0;X\\x00e.txt (5 bytes)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bell\\x07.txt"), std::string::npos) << r.out;
  }
}

// One damaged entry beside a sound one is one error: the test's closing
// line sums up the errors already listed and is not one more.
TEST(ZipCliTool, OneDamagedEntryIsOneError) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  TEntry good;
  good.name = "good.txt";
  good.data = "hello";
  good.crc = 0x3610A686;
  TEntry bad = good;
  bad.name = "bad.txt";
  bad.crc = 0x22222222;
  WriteFile(dir / "d.zip", BuildZip({good, bad}));
  for (const char* verb : {"test", "extract"}) {
    std::vector<std::string> args{verb, dir / "d.zip"};
    if (std::string(verb) == "extract") args.push_back(dir / "out");
    const Outcome r = Tool(args, dir.path());
    EXPECT_EQ(r.status, 1) << verb;
    EXPECT_NE(r.out.find("1 file(s) processed, 1 error(s)\n"), std::string::npos) << verb << ": " << r.out;
  }
}

// A refused archive gets its one message, not a second one saying no archive
// was named.
TEST(ZipCliTool, ARefusedArchiveGetsOneMessage) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  std::string bytes = BuildZip(TwoEntries());
  // A ZIP64 end locator just before the end record.
  bytes.insert(bytes.size() - 22, std::string("PK\x06\x07", 4) + std::string(16, '\0'));
  WriteFile(dir / "z64.zip", bytes);
  for (const char* verb : {"test", "extract"}) {
    std::vector<std::string> args{verb, dir / "z64.zip"};
    if (std::string(verb) == "extract") args.push_back(dir / "out");
    const Outcome r = Tool(args, dir.path());
    EXPECT_EQ(r.status, 1) << verb;
    EXPECT_NE(r.out.find("Zip64"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("no zip file specified"), std::string::npos) << r.out;
  }
}

// A spanned set from a shell: part files of at most the size asked, then
// extracted through its last part; a size that is no size is refused.
TEST(ZipCliTool, SpannedSetWrittenAndExtracted) {
  TempDir dir;
  const std::string noise = Noise(20000, 12345);
  WriteFile(dir / "in/noise.bin", noise);
  Outcome r = Tool({"add", dir / "set.zip", "--level", "0", "--span", "8k", dir / "in/noise.bin"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string last = dir / "set003.zip";
  EXPECT_NE(r.out.find("spanned set, last part " + last), std::string::npos) << r.out;
  for (const char* part : {"set001.zip", "set002.zip", "set003.zip"}) EXPECT_LE(ReadFile(dir / part).size(), 8192u);
  EXPECT_FALSE(Exists(dir / "set.zip"));
  r = Tool({"extract", last, dir / "out"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir / "out/noise.bin"), noise);
  r = Tool({"add", dir / "big.zip", "--span", "99999999999999m", dir / "in/noise.bin"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(Exists(dir / "big001.zip"));
}

// Two extracts of different sets at once, with the temporary folder named
// without its "/": each joins into a private file of that folder, and a
// file beside the folder, named like it with ".zip", is left alone.
TEST(ZipCliTool, TwoExtractsOfSetsAtOnceJoinEachIntoAPrivateFile) {
  TempDir dir;
  const std::string a = Noise(300000, 1), b = Noise(300000, 2);
  WriteFile(dir / "in/a.bin", a);
  WriteFile(dir / "in/b.bin", b);
  for (const char* set : {"a", "b"}) {
    const Outcome r = Tool({"add", dir / (std::string(set) + ".zip"), "--level", "0", "--span", "64k",
                            dir / ("in/" + std::string(set) + ".bin")},
                           dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  WriteFile(dir / "tmp/.keep", "");
  WriteFile(dir / "tmp.zip", "a file of the user's");
  const std::vector<std::string> env{"TMPDIR=" + dir / "tmp", "HOME=" + dir / "home",
                                     "XDG_DATA_HOME=" + dir / "home/data"};
  const Started ra = Start({"extract", dir / "a005.zip", dir / "outa"}, dir.path(), "a", env);
  const Started rb = Start({"extract", dir / "b005.zip", dir / "outb"}, dir.path(), "b", env);
  const Outcome oa = Finish(ra), ob = Finish(rb);
  EXPECT_EQ(oa.status, 0) << oa.out << oa.err;
  EXPECT_EQ(ob.status, 0) << ob.out << ob.err;
  EXPECT_EQ(ReadFile(dir / "outa/a.bin"), a);
  EXPECT_EQ(ReadFile(dir / "outb/b.bin"), b);
  EXPECT_FALSE(Exists(dir / "outa/b.bin"));
  EXPECT_FALSE(Exists(dir / "outb/a.bin"));
  EXPECT_EQ(ReadFile(dir / "tmp.zip"), "a file of the user's");
  // The joined files are gone again.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir / "tmp")) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{".keep"});
}

// Two spanned adds onto one set name: one writes the set, the other waits
// for it and then refuses to overwrite it; the set reads back whole.
TEST(ZipCliTool, TwoSpannedAddsOntoOneSetName) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    TempDir dir;
    const std::string data[2] = {Noise(1 << 20, 10 + round), Noise(1 << 20, 20 + round)};
    WriteFile(dir / "in0/data.bin", data[0]);
    WriteFile(dir / "in1/data.bin", data[1]);
    Started runs[2];
    for (int i = 0; i < 2; ++i)
      runs[i] = Start({"add", dir / "set.zip", "--level", "0", "--span", "64k",
                       dir / ("in" + std::to_string(i) + "/data.bin")},
                      dir.path(), std::to_string(i));
    const Outcome o[2] = {Finish(runs[0]), Finish(runs[1])};
    ASSERT_EQ((o[0].status == 0) + (o[1].status == 0), 1) << o[0].out << o[0].err << o[1].out << o[1].err;
    const int won = o[0].status == 0 ? 0 : 1;
    EXPECT_EQ(o[1 - won].status, 1);
    EXPECT_NE(o[1 - won].out.find("There is already a file " + dir / "set001.zip"), std::string::npos)
        << o[1 - won].out;
    EXPECT_NE(o[won].out.find("spanned set, last part " + dir / "set017.zip"), std::string::npos) << o[won].out;
    EXPECT_FALSE(Exists(dir / "set.zip"));
    Outcome r = Tool({"test", dir / "set017.zip"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = Tool({"extract", dir / "set017.zip", dir / "out"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(dir / "out/data.bin"), data[won]);
  }
}

// A spanned add that fails removes the parts it wrote and says why; a part
// file of another's is never touched. Names in the message are escaped,
// its own text is not.
TEST(ZipCliTool, AFailedSpannedAddLeavesNoParts) {
  TempDir dir;
  WriteFile(dir / "in/noise.bin", Noise(20000, 3));
  WriteFile(dir / "s\ny002.zip", "another file");
  Outcome r = Tool({"add", dir / "s\ny.zip", "--level", "0", "--span", "8k", dir / "in/noise.bin"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("message: There is already a file " + dir / "s\\x0ay002.zip" +
                       "; an unattended add does not overwrite it\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Unattended disk spanning"), std::string::npos) << r.out;
  EXPECT_FALSE(Exists(dir / "s\ny001.zip"));
  EXPECT_EQ(ReadFile(dir / "s\ny002.zip"), "another file");

  // More volumes than a set can have.
  WriteFile(dir / "in/big.bin", Noise(1100 * 1024, 4));
  r = Tool({"add", dir / "big.zip", "--level", "0", "--span", "1k", dir / "in/big.bin"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("A spanned set cannot have more than 999 volumes"), std::string::npos) << r.out;
  EXPECT_FALSE(Exists(dir / "big001.zip"));
  EXPECT_FALSE(Exists(dir / "big999.zip"));
}

// An archive name that holds a pipe, or a link to nowhere, is refused by
// every writer without opening it (a reader of the pipe would wait for a
// writer for ever), and what is there stays.
TEST(ZipCliTool, WritersRefuseAPipeUnderTheArchiveName) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  const std::string base = dir / "base.zip";
  WriteFile(base, zipbytes::BuildZip(zipbytes::TwoEntries()));
  WriteFile(dir / "stub", std::string(4096, 'S'));
  struct Case {
    std::vector<std::string> args;
    std::string name, text;
    bool link;
  } cases[] = {
      {{"add", dir / "f.zip", dir / "a.txt"}, dir / "f.zip", dir / "f.zip is not a regular file", false},
      {{"add", dir / "g.zip", "--span", "8k", dir / "a.txt"},
       dir / "g.zip",
       dir / "g.zip is not a regular file",
       false},
      {{"sfx", base, dir / "stub"}, dir / "base.exe", "result -1", false},
      {{"add", dir / "l.zip", dir / "a.txt"}, dir / "l.zip", dir / "l.zip is not a regular file", true},
      {{"add", dir / "m.zip", "--span", "8k", dir / "a.txt"}, dir / "m.zip", dir / "m.zip is not a regular file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.name);
    if (c.link) ASSERT_EQ(::symlink((dir / "nowhere/x.zip").c_str(), c.name.c_str()), 0);
    else ASSERT_EQ(::mkfifo(c.name.c_str(), 0644), 0);
    const Outcome r = Tool(c.args, dir.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
    struct stat st {};
    EXPECT_TRUE(::lstat(c.name.c_str(), &st) == 0 && (c.link ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode)));
    EXPECT_FALSE(Exists(dir / "nowhere"));
  }
}

// A set is read through its last part: the help says so, and the first and
// a middle part say what they are, the middle one naming the last part when
// it begins with a record of its own.
TEST(ZipCliTool, APartOfASetOtherThanTheLastSaysWhichToChoose) {
  TempDir dir;
  // 8 KiB parts; each stored entry (36 bytes of header and name, 8140 of
  // data) leaves too little room for the next one's header, which so
  // begins the next part.
  for (int i = 0; i < 3; ++i) WriteFile(dir / ("in/f" + std::to_string(i) + ".bin"), Noise(8140, 5 + i));
  Outcome r = Tool({"add", dir / "set.zip", "--level", "0", "--span", "8k", dir / "in/f0.bin", dir / "in/f1.bin",
                    dir / "in/f2.bin"},
                   dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(ReadFile(dir / "set002.zip").substr(0, 4), std::string("PK\3\4", 4));
  const std::string last = dir / "set004.zip";
  ASSERT_TRUE(Exists(last));
  ASSERT_FALSE(Exists(dir / "set005.zip"));
  const struct {
    std::string part, text;
  } rows[] = {
      {dir / "set001.zip",
       "message: This is the first file in a backup set,\nplease choose the last file of this set\n"},
      {dir / "set002.zip", "message: This is part 2 of a backup set,\nplease choose its last part, " + last + "\n"},
  };
  for (const auto& row : rows) {
    r = Tool({"test", row.part}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(row.text), std::string::npos) << r.out;
    // On standard error the message is one line.
    std::string line = row.text.substr(9);
    line[line.find('\n')] = ' ';
    EXPECT_EQ(r.err, "zipcli: the archive " + row.part + " is refused: " + line);
  }
  // Without the last part the middle one still tells what it is.
  std::filesystem::rename(last, dir / "elsewhere.zip");
  r = Tool({"test", dir / "set002.zip"}, dir.path());
  EXPECT_NE(r.out.find("This is the 2th disk in a backup set,\nplease insert the last disk of this set"),
            std::string::npos)
      << r.out;
  r = Tool({}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("through its last part"), std::string::npos) << r.err;
}

namespace damaged {

// An archive of one entry whose directory places its local header far past
// the end of the file.
std::string PointingPastTheEnd() {
  using namespace testsupport::zipbytes;
  TEntry e;
  e.name = "h.txt";
  e.data = "the entry's data";
  const std::string local = LocalHeader(e);
  const std::string central = CentralHeader(e, 0x7FFF0000);
  return local + central +
         EndRecordBytes(0, 0, 1, 1, static_cast<uint32_t>(central.size()), static_cast<uint32_t>(local.size()), "");
}

}  // namespace damaged

// A delete that cannot find what it deletes would keep the entry's bytes in
// front of the new archive: the archive is refused whole, before it is
// rewritten.
TEST(ZipCliTool, DeleteFromADamagedArchiveIsRefusedUnchanged) {
  TempDir dir;
  const std::string zip = dir / "d.zip";
  const std::string bytes = damaged::PointingPastTheEnd();
  WriteFile(zip, bytes);
  const Outcome r = Tool({"delete", zip, "h.txt"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("h.txt: local header missing in " + zip + "; the archive is damaged and left unchanged"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFile(zip), bytes);
  // No temporary left beside it (the tool's own output files start with ".").
  for (const auto& f : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(f.path() == zip || f.path().filename().string().rfind(".", 0) == 0) << f.path();
}

// An archive without entries: what the tool says and how it ends agree.
TEST(ZipCliTool, AnArchiveWithoutEntries) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  WriteFile(dir / "e.zip", EndRecordBytes(0, 0, 0, 0, 0, 0, ""));
  Outcome r = Tool({"test", dir / "e.zip"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("No errors detected"), std::string::npos) << r.out;
  r = Tool({"extract", dir / "e.zip", dir / "out"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the archive holds no entries; nothing to extract"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out"));  // it did what was asked
  // A name asked for that is not there still fails.
  r = Tool({"extract", dir / "e.zip", dir / "out", "x.txt"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
}

// A message about a name longer than the engines' message field keeps its
// end, the reason, and loses the middle of the name.
TEST(ZipCliTool, AVeryLongNameIsShortenedInTheMiddleOfItsMessage) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  TEntry e;
  e.name = "start-" + std::string(65535 - 6 - 4, 'n') + ".txt";
  e.data = "x";
  ASSERT_EQ(e.name.size(), 65535u);
  WriteFile(dir / "long.zip", BuildZip({e}));
  const Outcome r = Tool({"extract", dir / "long.zip", dir / "out"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  std::string line;
  for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    if (r.out.compare(at, 8, "message ") == 0 && r.out.compare(at, 9, "message: ") != 0)
      line = r.out.substr(at, end - at);
  ASSERT_FALSE(line.empty()) << r.out.substr(0, 2000);
  EXPECT_NE(line.find(": start-nnn"), std::string::npos) << line;
  EXPECT_NE(line.find("nnn...nnn"), std::string::npos) << line;
  EXPECT_LT(line.size(), 600u) << line;
  const size_t txt = line.find("nnn.txt: ");
  ASSERT_NE(txt, std::string::npos) << line;
  EXPECT_GT(line.size(), txt + 9) << "the reason is cut off: " << line;
}

// A folder that cannot be made is the reason given, not what the extract
// would then have met elsewhere.
TEST(ZipCliTool, AFolderThatCannotBeMadeIsTheReason) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root";
  TempDir dir;
  using namespace testsupport::zipbytes;
  TEntry e;
  e.name = "h.txt";
  e.data = "new";
  WriteFile(dir / "h.zip", BuildZip({e}));
  WriteFile(dir / "h.txt", "old");  // what the extract would meet in the current folder
  std::filesystem::create_directory(dir / "ro");
  ASSERT_EQ(::mount("tmpfs", (dir / "ro").c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0) << strerror(errno);
  const Outcome r = Tool({"extract", dir / "h.zip", dir / "ro/missing"}, dir.path());
  ::umount((dir / "ro").c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zipcli: cannot make the folder " + (dir / "ro/missing") + ": Read-only file system\n") << r.out;
  EXPECT_EQ(r.out.find("exists"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir / "h.txt"), "old");
}

}  // namespace

// An archive to test or extract that is missing or cannot be read (a
// folder) is named with the cause; the status says so, and no target
// folder is made.
TEST(ZipCliTool, AMissingArchiveIsNamedWithItsCause) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.zip");
  const struct {
    std::string archive, cause;
  } rows[] = {{dir / "missing.zip", "No such file or directory"}, {dir / "folder.zip", "Is a directory"}};
  for (const auto& row : rows) {
    for (const char* verb : {"test", "extract"}) {
      SCOPED_TRACE(row.archive + " " + verb);
      const std::vector<std::string> args = std::string(verb) == "test"
                                                ? std::vector<std::string>{verb, row.archive}
                                                : std::vector<std::string>{verb, row.archive, dir / "out"};
      const Outcome r = Tool(args, dir.path());
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "zipcli: cannot read the archive " + row.archive + ": " + row.cause + "\n");
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(Exists(dir / "out"));
    }
  }
}

// A report that cannot be written (a full disk) is a failure.
TEST(ZipCliTool, AReportThatCannotBeWrittenFails) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  ASSERT_EQ(Tool({"add", dir / "x.zip", dir / "a.txt"}, dir.path()).status, 0);
  for (const std::string& out : {std::string("/dev/full"), dir / "report"}) {
    SCOPED_TRACE(out);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all{ZIPCLI, "test", dir / "x.zip"};
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    char* envp[] = {nullptr};
    pid_t pid = 0;
    int st = -1;
    ASSERT_EQ(posix_spawn(&pid, ZIPCLI, &fa, nullptr, argv.data(), envp), 0);
    ::waitpid(pid, &st, 0);
    posix_spawn_file_actions_destroy(&fa);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), out == "/dev/full" ? 1 : 0);
  }
}

// A set with a part missing: the entries on it are named with the part,
// the others are tested, and the closing line counts the missing ones as
// errors: never "no errors" after an error.
TEST(ZipCliTool, ATestOfASetWithAMissingPartSaysItHasErrors) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) WriteFile(dir / ("in/f" + std::to_string(i) + ".bin"), Noise(8140, 5 + i));
  Outcome r = Tool({"add", dir / "set.zip", "--level", "0", "--span", "8k", dir / "in/f0.bin", dir / "in/f1.bin",
                    dir / "in/f2.bin"},
                   dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(Exists(dir / "set004.zip"));
  std::filesystem::remove(dir / "set002.zip");
  r = Tool({"test", dir / "set004.zip"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("No errors detected"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 of 3 entries of " + dir / "set004.zip" + " have errors"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 file(s) processed, 1 error(s)"), std::string::npos) << r.out;
}

// Parts named as another writer names them (NAME.z01, ..., NAME.zip): the
// set is listed, and test and extract say the parts are named in a way
// this program does not read, naming the part found, not an invented one.
// A file named so beside our own set does not make it unreadable.
TEST(ZipCliTool, PartsNamedAsAnotherWriterNamesThemAreNamed) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) WriteFile(dir / ("in/f" + std::to_string(i) + ".bin"), Noise(8140, 5 + i));
  Outcome r = Tool({"add", dir / "set.zip", "--level", "0", "--span", "8k", dir / "in/f0.bin", dir / "in/f1.bin",
                    dir / "in/f2.bin"},
                   dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Our own set beside a file of the other naming that is no part of it: the
  // set is read.
  WriteFile(dir / "set004.z01", "not a part");
  r = Tool({"test", dir / "set004.zip"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::filesystem::remove(dir / "set004.z01");
  for (int i = 1; i <= 3; ++i)
    std::filesystem::rename(dir / ("set00" + std::to_string(i) + ".zip"), dir / ("split.z0" + std::to_string(i)));
  std::filesystem::rename(dir / "set004.zip", dir / "split.zip");
  for (const char* verb : {"test", "extract"}) {
    SCOPED_TRACE(verb);
    const std::vector<std::string> args = std::string(verb) == "test"
                                              ? std::vector<std::string>{verb, dir / "split.zip"}
                                              : std::vector<std::string>{verb, dir / "split.zip", dir / "out"};
    r = Tool(args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("The parts of this set are named in a way this program does not read (" + dir / "split.z01" +
                         ", ...)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("spl001.zip"), std::string::npos) << r.out;
  }
  EXPECT_FALSE(Exists(dir / "out/f0.bin"));
}

// An archive refused as a whole, of any size (a .zip of an end record's
// size or less among them): every verb fails, names the archive and why on
// stderr, makes no folder and leaves the file as it was. An empty file is a
// new archive to the component (its writers take the name so): test and
// extract fail on it all the same, naming it, and make nothing.
TEST(ZipCliTool, AnArchiveRefusedWholeMakesNothingAndIsNamed) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  WriteFile(dir / "a.txt", "a");
  std::string overlapping = BuildZip(TwoEntries());
  // The second record's local header at the first's.
  Set32(overlapping, overlapping.size() - 22 - CentralHeader(TwoEntries()[1], 0).size() + 42, 0);
  const std::string notAnArchive = "This archive is not a valid Zip archive";
  const struct {
    const char* name;
    std::string bytes, says;
  } rows[] = {
      {"one-byte.zip", "P", notAnArchive},
      {"signature.zip", std::string("PK\x05\x06", 4), notAnArchive},
      {"record-size.zip", std::string(22, 'T'), notAnArchive},
      {"text.zip", std::string(5000, 'T'), notAnArchive},
      {"overlap.zip", overlapping, "The entries of this archive overlap one another or its directory; it is refused"},
  };
  for (const auto& row : rows) {
    const std::string path = dir / row.name;
    WriteFile(path, row.bytes);
    for (const char* verb : {"test", "extract", "add", "delete"}) {
      SCOPED_TRACE(std::string(row.name) + " " + verb);
      const std::string v = verb;
      const Outcome r = Tool(v == "test"      ? std::vector<std::string>{v, path}
                             : v == "extract" ? std::vector<std::string>{v, path, dir / "out/sub"}
                                              : std::vector<std::string>{v, path, dir / "a.txt"},
                             dir.path());
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_EQ(r.err, "zipcli: the archive " + path + " is refused: " + row.says + "\n") << r.out;
      EXPECT_NE(r.out.find("message: " + row.says + "\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("processed"), std::string::npos) << r.out;  // nothing more was tried
      EXPECT_FALSE(Exists(dir / "out"));
      EXPECT_EQ(ReadFile(path), row.bytes);
    }
  }
  WriteFile(dir / "empty.zip", "");
  for (const char* verb : {"test", "extract"}) {
    SCOPED_TRACE(verb);
    const Outcome r =
        Tool(std::string(verb) == "test" ? std::vector<std::string>{verb, dir / "empty.zip"}
                                         : std::vector<std::string>{verb, dir / "empty.zip", dir / "out/sub"},
             dir.path());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(dir / "empty.zip"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir / "out"));
  }
}

// An extract in which every entry is refused (methods not decoded) fails
// and takes away the folders it made for them; a folder that was there
// stays. A test counts the entries with errors as its closing line does,
// though one message names every entry of a method kept back.
TEST(ZipCliTool, AnExtractThatRefusesEveryEntryLeavesNoFolderItMade) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  std::vector<TEntry> es = TwoEntries();
  es[0].method = 12;  // BZip2
  es[1].method = 14;  // LZMA
  WriteFile(dir / "r.zip", BuildZip(es));
  // Two entries of five in AES encryption, the others empty and sound.
  std::vector<TEntry> mixed(5);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i].name = std::string(1, char('a' + i)) + ".bin";
  mixed[0].method = mixed[1].method = 99;
  mixed[0].data = mixed[1].data = "sealed";
  WriteFile(dir / "aes.zip", BuildZip(mixed));
  Outcome r = Tool({"extract", dir / "r.zip", dir / "new/deeper"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(Exists(dir / "new")) << r.out;
  // Named from the current folder, which the extract leaves for its own.
  const std::string relative = std::filesystem::relative(dir / "rel/deeper").string();
  ASSERT_EQ(relative.front() == '/', false) << relative;
  r = Tool({"extract", dir / "r.zip", relative}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(Exists(dir / "rel")) << r.out;
  std::filesystem::create_directory(dir / "kept");
  r = Tool({"extract", dir / "r.zip", dir / "kept/new"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "kept"));
  EXPECT_FALSE(Exists(dir / "kept/new"));
  r = Tool({"test", dir / "aes.zip"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("2 of 5 entries of " + dir / "aes.zip" + " have errors"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 file(s) processed, 2 error(s)\n"), std::string::npos) << r.out;
  // The closing line sums up; the refusal is said once on standard error.
  const std::string aes = "AES encryption (method 99) is not supported; 2 entries not tested: a.bin, b.bin";
  EXPECT_EQ(r.err, "zipcli: cannot test " + dir / "aes.zip" + ": " + aes + "\n");
}

// A stored entry of name and data; sealed: marked encrypted.
testsupport::zipbytes::TEntry Stored(const std::string& name, const std::string& data, bool sealed = false) {
  testsupport::zipbytes::TEntry e;
  e.name = name;
  e.data = data;
  e.crc = testsupport::zipcrypt::Crc32(data);
  if (sealed) e.flag = 1;
  return e;
}

// The tool run in the folder cwd, as nobody when plain.
Outcome ToolIn(const std::vector<std::string>& args, const std::string& cwd, bool plain, const std::string& dir) {
  const std::string out = dir + "/.out", err = dir + "/.err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (plain && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    std::vector<std::string> all{ZIPCLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(ZIPCLI, argv.data());
    ::_exit(127);
  }
  return Finish({pid, out, err});
}

// The folders above path, passable by every user for as long as it lives
// (the tool names the archive by its full path).
class Passable {
public:
  explicit Passable(std::filesystem::path path) {
    for (path = path.parent_path(); !path.empty() && path != path.root_path(); path = path.parent_path()) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0001) == 0 && ::chmod(path.c_str(), st.st_mode | 0001) == 0)
        changed_.emplace_back(path, st.st_mode & 07777);
    }
  }
  ~Passable() {
    for (auto& [path, mode] : changed_) ::chmod(path.c_str(), mode);
  }

private:
  std::vector<std::pair<std::filesystem::path, mode_t>> changed_;
};

// Regular files below root, with their contents.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
  std::map<std::string, std::string> out;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) out[fs::relative(it->path(), root).string()] = ReadFile(it->path().string());
  return out;
}

// An extract into a folder that cannot be entered (mode 0600 without
// root's rights) fails before anything is written, names the folder and
// the reason, and never writes into the current folder, whose notes.txt
// has the name of an entry; a folder that can be written but not listed
// (0300) is extracted into, and so are both as root.
TEST(ZipCliTool, AnExtractIntoAFolderThatCannotBeEnteredWritesNowhereElse) {
  TempDir dir;
  WriteFile(dir / "a.zip", testsupport::zipbytes::BuildZip({Stored("notes.txt", "archive's\n"), Stored("b.txt", "b")}));
  WriteFile(dir / "home/notes.txt", "MY OWN NOTES\n");
  for (const std::string& p : {dir.path(), dir / "home"}) ::chmod(p.c_str(), 0777);
  ::chmod((dir / "a.zip").c_str(), 0644);
  ::chmod((dir / "home/notes.txt").c_str(), 0666);
  const Passable passable(dir.path());
  struct Case {
    mode_t mode;
    bool plain;
    bool refused;
  } cases[] = {{0600, true, true}, {0300, true, false}, {0600, false, false}, {0300, false, false}};
  int round = 0;
  for (const Case& c : cases) {
    const std::string x = "x" + std::to_string(++round);
    SCOPED_TRACE(x + (c.plain ? " as nobody" : " as root"));
    std::filesystem::create_directory(dir / x);
    ::chmod((dir / x).c_str(), c.mode);
    if (c.plain) {
      EXPECT_EQ(::chown((dir / x).c_str(), 65534, 65534), 0);  // the user's own folder
    }
    const Outcome r = ToolIn({"extract", "../a.zip", "../" + x, "--overwrite"}, dir / "home", c.plain, dir.path());
    ::chmod((dir / x).c_str(), 0700);
    EXPECT_EQ(FilesBelow(dir / "home"), (std::map<std::string, std::string>{{"notes.txt", "MY OWN NOTES\n"}}));
    if (c.refused) {
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_NE(r.err.find("Cannot extract into the folder ../" + x + ": Permission denied"), std::string::npos)
          << r.err;
      EXPECT_TRUE(FilesBelow(dir / x).empty());
    } else {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(FilesBelow(dir / x),
                (std::map<std::string, std::string>{{"notes.txt", "archive's\n"}, {"b.txt", "b"}}));
    }
  }
}

// Two extracts started together into one folder that does not exist yet,
// one failing (no password): a run takes back only a folder its own call
// made, and only while no other run holds it; the good run goes on into a
// folder the other made (or makes it again when the other took it back
// first), and always lands whole in it, never beside it.
TEST(ZipCliTool, TwoExtractsIntoOneNewFolderTakeBackOnlyWhatEachMade) {
  TempDir dir;
  std::vector<testsupport::zipbytes::TEntry> good;
  for (int i = 0; i < 5; ++i) good.push_back(Stored("f" + std::to_string(i) + ".txt", "data " + std::to_string(i)));
  WriteFile(dir / "good.zip", testsupport::zipbytes::BuildZip(good));
  WriteFile(dir / "sealed.zip", testsupport::zipbytes::BuildZip({Stored("s.txt", "x", true)}));
  // Ten rounds at a time, each its own pair of runs started together.
  constexpr int kRounds = 200, kAtOnce = 10;
  for (int first = 0; first < kRounds; first += kAtOnce) {
    std::vector<std::pair<Started, Started>> runs;
    for (int round = first; round < first + kAtOnce; ++round) {
      const std::string parent = dir / ("r" + std::to_string(round));
      std::filesystem::create_directory(parent);
      const std::string tag = std::to_string(round);
      runs.emplace_back(Start({"extract", dir / "good.zip", parent + "/d"}, dir.path(), "a" + tag),
                        Start({"extract", dir / "sealed.zip", parent + "/d"}, dir.path(), "b" + tag));
    }
    for (int round = first; round < first + kAtOnce; ++round) {
      const Outcome ra = Finish(runs[size_t(round - first)].first), rb = Finish(runs[size_t(round - first)].second);
      SCOPED_TRACE("round " + std::to_string(round) + "\n" + ra.out + ra.err + rb.out + rb.err);
      EXPECT_EQ(rb.status, 1);
      // The good run lands whole in its folder every time: the failed run
      // never takes back a folder the other is writing in.
      EXPECT_EQ(ra.status, 0);
      const std::map<std::string, std::string> below = FilesBelow(dir / ("r" + std::to_string(round)));
      EXPECT_EQ(below.size(), 5u);
      for (auto& [name, data] : below) EXPECT_EQ(name.rfind("d/", 0), 0u) << name;
    }
  }
}

// An extract that makes no file (an entry without its password, a full
// disk) counts no folder entry and leaves none of the folders it made, its
// own folder among them, with folder names or without; a folder that was
// there stays, and its entry counts.
TEST(ZipCliTool, AnExtractThatMakesNoFileCountsAndLeavesNoFolder) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  TEntry top;
  top.name = "top/";
  top.external = 0x41ED0010;
  TEntry file;
  file.name = "top/f.txt";
  file.data = "data";
  file.crc = zipcrypt::Crc32(file.data);
  WriteFile(dir / "plain.zip", BuildZip({top, file}));
  file.flag = 1;  // encrypted
  WriteFile(dir / "sealed.zip", BuildZip({top, file}));
  SmallDisk disk(256 * 1024);
  struct Case {
    std::string archive, target;
    bool dirNames;
    std::string there;  // a folder made before the run, or ""
    std::string gone;   // a folder the run made, or ""
    const char* processed;
  };
  const char* const none = "0 file(s) processed, 1 error(s)\n";
  std::vector<Case> cases = {
      {dir / "sealed.zip", dir / "flat/new", false, "", dir / "flat", none},
      {dir / "sealed.zip", dir / "deep/new", true, "", dir / "deep", none},
      {dir / "sealed.zip", dir / "kept", true, dir / "kept/top", "", "1 file(s) processed, 1 error(s)\n"},
  };
  if (disk.Mounted())
    cases.push_back({dir / "plain.zip", disk.path() + "/full/new", true, "", disk.path() + "/full", none});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + (c.dirNames ? " with folder names" : ""));
    if (!c.there.empty()) std::filesystem::create_directories(c.there);
    const bool full = disk.Mounted() && c.target.rfind(disk.path(), 0) == 0;
    if (full) {
      ASSERT_TRUE(disk.Fill());
    }
    std::vector<std::string> args = {"extract", c.archive, c.target};
    if (c.dirNames) args.push_back("--dirnames");
    const Outcome r = Tool(args, dir.path());
    if (full) disk.Unfill();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.processed), std::string::npos) << r.out;
    EXPECT_TRUE(c.gone.empty() || !Exists(c.gone)) << r.out;
    EXPECT_TRUE(c.there.empty() || std::filesystem::is_directory(c.there)) << r.out;
  }
}

// A method the engines do not decode is a refusal: said once on standard
// error with what was being done, neither listed as not handled nor said
// again by the run's closing line; the entries beside it still fail the
// run in that list.
TEST(ZipCliTool, AMethodRefusedIsSaidOnceOnStandardError) {
  TempDir dir;
  using namespace testsupport::zipbytes;
  std::vector<TEntry> es = TwoEntries();
  es[0].method = 12;  // BZip2
  WriteFile(dir / "bz.zip", BuildZip(es));
  TEntry damaged;  // beside it, an entry whose check sum is wrong
  damaged.name = "c.txt";
  damaged.data = "ccc";
  damaged.crc = 1;
  WriteFile(dir / "both.zip", BuildZip({es[0], damaged}));
  const std::string refusal = "zipcli: cannot extract from " + dir / "bz.zip" + ": BZip2 (method 12) is not supported";
  Outcome r = Tool({"extract", dir / "bz.zip", dir / "out"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.err.rfind(refusal, 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.out.find("message 9: BZip2 (method 12) is not supported"), std::string::npos) << r.out;

  r = Tool({"extract", dir / "both.zip", dir / "out2"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.err.find("BZip2"), r.err.rfind("BZip2")) << r.err;
  EXPECT_NE(r.err.find("not handled:\n  "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("zipcli: cannot extract from " + dir / "both.zip" + ": 1 error"), std::string::npos) << r.err;
}

// A set whose part is cut short, whichever part an entry that spans several
// lies on: the part cut is named, not the whole part the copy ran on into,
// nor a whole part before it.
TEST(ZipCliTool, AShortPartOfASetIsTheOneNamed) {
  TempDir dir;
  // 8 KiB parts: big.bin (20,039 bytes with its header) fills the first
  // two and 3,659 bytes of the third, small.bin the rest of the third and
  // the start of the fourth, which holds the directory.
  WriteFile(dir / "in/big.bin", Noise(20000, 77));
  WriteFile(dir / "in/small.bin", Noise(4600, 78));
  const Outcome made =
      Tool({"add", dir / "s.zip", "--level", "0", "--span", "8k", dir / "in/big.bin", dir / "in/small.bin"},
           dir.path());
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  ASSERT_TRUE(Exists(dir / "s004.zip"));
  ASSERT_FALSE(Exists(dir / "s005.zip"));
  std::string whole[3];
  for (int i = 0; i < 3; ++i) whole[i] = ReadFile(dir / ("s00" + std::to_string(i + 1) + ".zip"));
  const size_t smallAt = whole[2].find("small.bin") - 30;  // its local header
  const struct {
    int part;
    size_t size;
    bool whole;  // small.bin
  } rows[] = {
      // Short by more than the third part holds after big.bin: the copy runs
      // to that part's end.
      {1, 8192 - 6000, true},
      {2, 8192 - 6000, true},
      // Short by a little: the copy ends inside the third part.
      {1, 8192 - 50, true},
      {2, 8192 - 50, true},
      // The part holding small.bin's header ends a byte before it.
      {3, smallAt - 1, false},
  };
  for (const auto& row : rows) {
    const std::string name = dir / ("s00" + std::to_string(row.part) + ".zip");
    SCOPED_TRACE(name + " cut to " + std::to_string(row.size));
    for (int i = 0; i < 3; ++i) WriteFile(dir / ("s00" + std::to_string(i + 1) + ".zip"), whole[i]);
    std::filesystem::resize_file(name, row.size);
    const Outcome r = Tool({"test", dir / "s004.zip"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("The part file " + name + " of this set ends too early"), std::string::npos) << r.out;
    for (int other = 1; other <= 4; ++other) {
      if (other == row.part) continue;
      EXPECT_EQ(r.out.find("s00" + std::to_string(other) + ".zip of this set"), std::string::npos) << r.out;
    }
    // With small.bin whole the test goes on to it and counts big.bin; with
    // both left out there is nothing to test.
    if (row.whole) {
      EXPECT_NE(r.out.find("big.bin: The part file " + name), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("1 of 2 entries of " + dir / "s004.zip" + " have errors"), std::string::npos) << r.out;
    }
  }
}

// Every refusal of a verb reaches standard error once, as "zipcli: " with
// what was being done (the archive), the path it concerns and the reason,
// and fails the run; standard output keeps its lines. A spanned add into a
// folder that takes no file, or onto a full disk, ends at once.
TEST(ZipCliTool, RefusalsAreSaidOnStandardErrorWithThePathAndTheReason) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "big.bin", Noise(1100 * 1024, 4));
  WriteFile(dir / "stub", std::string(4096, 'S'));
  const std::string base = dir / "base.zip", named = dir / "base.dat";
  WriteFile(base, zipbytes::BuildZip(zipbytes::TwoEntries()));
  WriteFile(named, ReadFile(base));
  WriteFile(dir / "plain.exe", ReadFile(base));
  WriteFile(dir / "s002.zip", "another's");
  std::filesystem::create_directories(dir / "ro");
  WriteFile(dir / "ro/base.zip", ReadFile(base));
  ASSERT_EQ(Tool({"sfx", dir / "ro/base.zip", dir / "stub"}, dir.path()).status, 0);
  testsupport::ReadOnlyView ro(dir / "ro");
  SmallDisk full(256 * 1024);
  if (!ro.Mounted() || !full.Mounted()) GTEST_SKIP() << ro.Why() << full.Why();
  WriteFile(full.path() + "/base.zip", ReadFile(base));
  ASSERT_TRUE(full.Fill());
  const std::string r = ro.path(), f = full.path();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"add", dir / "big.zip", "--level", "0", "--span", "1k", dir / "big.bin"},
       "cannot add to " + dir / "big.zip" + ": A spanned set cannot have more than 999 volumes"},
      {{"add", dir / "s.zip", "--level", "0", "--span", "8k", dir / "big.bin"},
       "cannot add to " + dir / "s.zip" + ": There is already a file " + dir / "s002.zip" +
           "; an unattended add does not overwrite it"},
      {{"add", r + "/n.zip", "--span", "256k", dir / "big.bin"},
       "cannot add to " + r + "/n.zip: Creation of output file failed: " + r + "/n001.zip: Read-only file system"},
      {{"add", f + "/n.zip", "--span", "256k", dir / "big.bin"},
       "cannot add to " + f + "/n.zip: This disk has not enough free space available: " + f + "/n001.zip"},
      {{"sfx", named, dir / "stub"},
       "cannot make a self-extractor of " + named + ": Error: input file is not a zip file"},
      {{"sfx", r + "/base.zip", dir / "stub"},
       "cannot make a self-extractor of " + r + "/base.zip: cannot write " + r + "/base.exe: Read-only file system"},
      {{"sfx", f + "/base.zip", dir / "stub"},
       "cannot make a self-extractor of " + f + "/base.zip: cannot write " + f + "/base.exe: No space left on device"},
      {{"unsfx", base}, "cannot take the archive out of " + base + ": Error: input file is not an .EXE file"},
      {{"unsfx", dir / "plain.exe"},
       "cannot take the archive out of " + dir / "plain.exe" + ": Error determining the type of SFX archive"},
      {{"unsfx", r + "/base.exe"},
       "cannot take the archive out of " + r + "/base.exe: cannot write " + r + "/base.zip: Read-only file system"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    const Outcome o = Bounded(row.args, dir.path());
    EXPECT_EQ(o.status, 1) << o.out.substr(0, 2000);
    EXPECT_EQ(o.err.substr(0, 2000), "zipcli: " + row.err + "\n");
    EXPECT_EQ(o.out.find("zipcli:"), std::string::npos) << o.out.substr(0, 2000);
  }
  EXPECT_EQ(ReadFile(dir / "s002.zip"), "another's");
  EXPECT_FALSE(Exists(dir / "s001.zip"));
  EXPECT_FALSE(Exists(dir / "big001.zip"));
  EXPECT_FALSE(Exists(f + "/n001.zip"));
}

// A set is joined into a temporary file: when the temporary folder takes no
// file, extract and test say so with the path and the reason, and fail.
// An encrypted entry with no password, or a wrong one, is asked for no
// further: the entry is named, and the run fails.
TEST(ZipCliTool, AJoinWithNowhereToGoAndAnEntryWithoutItsPasswordEnd) {
  TempDir dir;
  WriteFile(dir / "in/noise.bin", Noise(20000, 7));
  ASSERT_EQ(Tool({"add", dir / "set.zip", "--level", "0", "--span", "8k", dir / "in/noise.bin"}, dir.path()).status, 0);
  std::filesystem::create_directories(dir / "tmp");
  testsupport::ReadOnlyView ro(dir / "tmp");
  if (!ro.Mounted()) GTEST_SKIP() << ro.Why();
  const std::string set = dir / "set003.zip";
  for (const std::string verb : {"test", "extract"}) {
    SCOPED_TRACE(verb);
    std::vector<std::string> args{verb, set};
    if (verb == "extract") args.push_back(dir / "out");
    const Outcome o = Finish(Start(args, dir.path(), "", {"TMPDIR=" + ro.path()}));
    EXPECT_EQ(o.status, 1) << o.out;
    const std::string doing = verb == "test" ? "cannot test " : "cannot extract from ";
    EXPECT_EQ(o.err.rfind("zipcli: " + doing + set + ": Temporary file could not be created: " + ro.path() + "/zip", 0),
              0u)
        << o.err;
    EXPECT_NE(o.err.find(".zip: Read-only file system\n"), std::string::npos) << o.err;
    EXPECT_FALSE(Exists(dir / "out"));
  }
  WriteFile(dir / "locked.zip", testsupport::zipcrypt::EncryptedStoredZip("secret.txt", "hidden", "right"));
  const struct {
    std::vector<std::string> extra;
    std::string said;
  } rows[] = {{{}, "encrypted, no password given"}, {{"--password", "wrong"}, "wrong password"}};
  for (const auto& row : rows) {
    std::vector<std::string> args{"extract", dir / "locked.zip", dir / "out2"};
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    const Outcome o = Bounded(args, dir.path());
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_EQ(o.err, "zipcli: cannot extract from " + dir / "locked.zip" + ": secret.txt: " + row.said + "\n");
    EXPECT_FALSE(Exists(dir / "out2/secret.txt"));
  }
}

// A self-extractor of an empty file says what is wrong with the file; a
// stub the component does not take is named as the user gave it, beside
// the component's own words.
TEST(ZipCliTool, SfxNamesTheFileThatIsWrongAndWhy) {
  TempDir dir;
  WriteFile(dir / "zero.zip", "");
  WriteFile(dir / "a.txt", "a");
  ASSERT_EQ(Tool({"add", dir / "a.zip", dir / "a.txt"}, dir.path()).status, 0);
  WriteFile(dir / "e.stub", "");
  const std::string stub = std::filesystem::path(ZIPCLI).parent_path() / "ARVOK.SFX";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"sfx", dir / "zero.zip", stub},
       "zipcli: cannot make a self-extractor of " + dir / "zero.zip" + ": cannot read " + dir / "zero.zip" +
           ": it is empty (0 bytes)\n"},
      {{"sfx", dir / "a.zip", "e.stub"},
       "zipcli: cannot make a self-extractor of " + dir / "a.zip" +
           ": Error - ZIPSTUB.BIN not found! (the stub given: e.stub: a stub is taken by its full path only)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1]);
    const Outcome r = Tool(row.args, dir.path());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err, row.err);
  }
}

// Without root's rights: a stub the user cannot read, or cannot reach in
// its folder, is named with the system's reason, not the archive; the
// archive stays as it was and no self-extractor is left beside it.
TEST(ZipCliTool, SfxNamesAStubTheUserCannotRead) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  ASSERT_EQ(Tool({"add", dir / "a.zip", dir / "a.txt"}, dir.path()).status, 0);
  const std::string archive = ReadFile(dir / "a.zip");
  const std::string real = ReadFile(std::filesystem::path(ZIPCLI).parent_path() / "ARVOK.SFX");
  const std::string unreadable = dir / "stub", hidden = dir / "locked/stub";
  WriteFile(unreadable, real);
  WriteFile(hidden, real);
  std::filesystem::permissions(unreadable, std::filesystem::perms::none);
  std::filesystem::permissions(dir / "locked",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string doing = "zipcli: cannot make a self-extractor of " + dir / "a.zip" + ": ";
  const struct {
    std::string stub, err;
  } rows[] = {
      {unreadable, doing + "cannot read the stub " + unreadable + ": Permission denied\n"},
      {hidden, doing + "Error - ZIPSTUB.BIN not found! (the stub given: " + hidden + ": Permission denied)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stub);
    const Outcome o = ToolUnprivileged({"sfx", dir / "a.zip", row.stub}, dir.path());
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_EQ(o.err, row.err);
    EXPECT_FALSE(Exists(dir / "a.exe"));
    EXPECT_EQ(ReadFile(dir / "a.zip"), archive);
  }
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
}

namespace {

uint32_t Crc(const std::string& data) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
  }
  return ~c;
}

const std::vector<std::pair<std::string, std::string>> kCaseAndWildcardNames = {
    {"readme.txt", "lower"}, {"README.txt", "UPPER"}, {"other.txt", "other"}, {"data*.txt", "star"},
    {"data1.txt", "one"},    {"data2.txt", "two"},    {"data?.txt", "query"}};

std::string CaseAndWildcardArchive() {
  std::vector<zipbytes::TEntry> entries;
  for (const auto& [name, data] : kCaseAndWildcardNames) {
    zipbytes::TEntry e;
    e.name = name;
    e.data = data;
    e.crc = Crc(data);
    entries.push_back(e);
  }
  return zipbytes::BuildZip(entries);
}

}  // namespace

// A typed specification keeps its case-blind, wildcard matching, except
// that a name without wildcards that an entry bears exactly is only that
// name: README.txt beside readme.txt is another file.
TEST(ZipCliTool, ATypedNameAnEntryBearsExactlyIsOnlyThatName) {
  const struct {
    const char* spec;
    std::vector<std::string> taken;
  } cases[] = {
      {"readme.txt", {"readme.txt"}},
      {"README.txt", {"README.txt"}},
      {"ReadMe.TXT", {"readme.txt", "README.txt"}},
      {"data*.txt", {"data*.txt", "data1.txt", "data2.txt", "data?.txt"}},
      {"data?.txt", {"data*.txt", "data1.txt", "data2.txt", "data?.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    TempDir dir;
    WriteFile(dir / "a.zip", CaseAndWildcardArchive());
    Outcome r = Tool({"extract", dir / "a.zip", dir / "out", c.spec}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> written;
    for (const auto& f : std::filesystem::directory_iterator(dir / "out")) written.push_back(f.path().filename());
    std::vector<std::string> want = c.taken;
    std::sort(written.begin(), written.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(written, want);
    for (const auto& [name, data] : kCaseAndWildcardNames)
      if (std::find(want.begin(), want.end(), name) != want.end()) {
        EXPECT_EQ(ReadFile(dir / ("out/" + name)), data);
      }

    r = Tool({"delete", dir / "a.zip", c.spec}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(std::to_string(c.taken.size()) + " file(s) processed"), std::string::npos) << r.out;
    r = Tool({"test", dir / "a.zip"}, dir.path());
    EXPECT_NE(r.out.find(std::to_string(kCaseAndWildcardNames.size() - c.taken.size()) + " file(s) processed"),
              std::string::npos)
        << r.out;
  }
}
