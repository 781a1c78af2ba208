// The component with the real engines and the real self-extractor stub on
// temporary trees.
#include "CallsTestUtil.h"
#include "ZipTestUtil.h"
#include "testsupport/ZipCrypt.h"

#include "platform/Process.h"

#include "engines/EngineAbi.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zip;
using namespace calls;

namespace {

uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

class RealEngines : public ::testing::Test {
protected:
  void SetUp() override {
    std::mt19937 rng(7);
    std::string random(100000, '\0');
    for (char& c : random) c = char(rng());
    files = {{"a.txt", "alpha\n"}, {"sub/b.bin", random}, {"sub/deep/c.txt", std::string(5000, 'c')}};
    for (auto& [name, data] : files) WriteAll(dir.path() / "src" / name, data);
    z.Unattended = true;
    z.SetDLLDirectory(ENGINE_DIR);
    Record(z, rec);
    fs::current_path(dir.path() / "src");
  }

  // Adds the whole source tree into archive.
  void AddTree(const std::string& archive) {
    z.SetZipFilename(archive);
    z.AddOptions = {AddOptsEnum::AddRecurseDirs, AddOptsEnum::AddDirNames};
    z.FSpecArgs = {"*.*"};
    z.AddFiles();
  }

  void ExpectTree(const fs::path& root) {
    for (auto& [name, data] : files) EXPECT_EQ(ReadAll(root / name), data) << name;
  }

  // Runs a program and answers its exit code.
  int Run(const std::string& program, const std::vector<std::string>& args, const std::string& workDir = "") {
    std::string error;
    plat::ProcessHandle h = plat::StartProgram(program, args, workDir, &error);
    EXPECT_TRUE(h.valid()) << error;
    return h.valid() ? plat::WaitForProgram(h, false) : -1;
  }

  TempDir dir;
  KeepCwd cwd;
  TZipArchiver z;
  Recorded rec;
  std::vector<std::pair<std::string, std::string>> files;
};

TEST_F(RealEngines, AddTestExtractDeleteRereadOnlyAfterChanges) {
  AddTree(dir / "t.zip");
  ASSERT_EQ(z.FilesProcessed, 3) << (rec.messages.empty() ? "" : rec.messages.back().second);
  EXPECT_EQ(rec.dirUpdates, 2);  // the name, then the reread
  ASSERT_EQ(z.Count(), 3);
  EXPECT_TRUE(z.FSpecArgs.empty());
  std::set<std::string> names;
  for (auto& e : z.DirEntries) names.insert(e.FileName.str());
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "sub/b.bin", "sub/deep/c.txt"}));

  rec.dirUpdates = 0;
  z.ExtrOptions = {ExtrOptsEnum::ExtrTest};
  z.ExtractFiles();
  EXPECT_EQ(z.FilesProcessed, 3);
  EXPECT_EQ(Internals(z).EngineErrorCount, 0);

  fs::create_directories(dir.path() / "out");
  z.ExtrBaseDir = dir / "out";
  z.ExtrOptions = {ExtrOptsEnum::ExtrDirNames};
  z.ExtractFiles();
  EXPECT_EQ(z.FilesProcessed, 3);
  ExpectTree(dir.path() / "out");
  EXPECT_EQ(rec.dirUpdates, 0);

  z.FSpecArgs = {"sub/deep/*.*"};
  z.DeleteFiles();
  EXPECT_EQ(z.FilesProcessed, 1);
  EXPECT_EQ(rec.dirUpdates, 1);
  EXPECT_EQ(z.Count(), 2);
}

TEST_F(RealEngines, WrongPasswordIsKeptAsTheLastEngineError) {
  z.Password = "secret";
  z.AddOptions = {AddOptsEnum::AddEncrypt};
  z.SetZipFilename(dir / "p.zip");
  z.FSpecArgs = {"a.txt"};
  z.AddFiles();
  ASSERT_EQ(z.FilesProcessed, 1);
  z.AddOptions = {};
  z.Password = "wrong";
  z.ExtrOptions = {ExtrOptsEnum::ExtrTest};
  z.ExtractFiles();
  EXPECT_EQ(z.FilesProcessed, 0);
  EXPECT_GE(Internals(z).EngineErrorCount, 1);
  EXPECT_EQ(z.LastEngineError, ENG_E_PASSWORD);
  z.Password = "secret";
  z.ExtractFiles();
  EXPECT_EQ(z.FilesProcessed, 1);
  EXPECT_EQ(Internals(z).EngineErrorCount, 0);
}

// An entry encrypted by hand with a known 12-byte header: a wrong password
// that its check byte rejects is refused with the engine's message and
// extracts nothing; the right one extracts the entry.
TEST_F(RealEngines, AWrongPasswordIsRefusedByTheCheckByte) {
  namespace zc = testsupport::zipcrypt;
  const std::string data = "built byte by byte\n";
  const std::string zip = zc::EncryptedStoredZip("h.txt", data, "right");
  const uint32_t check = zc::CheckByteAs("wrong", zip.substr(30 + 5, 12));
  ASSERT_TRUE(check != 0x6B && check != zc::Crc32(data) >> 24);  // neither the CRC's nor the time's byte
  WriteAll(dir.path() / "h.zip", zip);
  z.SetZipFilename(dir / "h.zip");
  ASSERT_EQ(z.Count(), 1);
  fs::create_directories(dir.path() / "out");
  z.ExtrBaseDir = dir / "out";
  z.Password = "wrong";
  rec.messages.clear();
  z.ExtractFiles();
  EXPECT_EQ(z.FilesProcessed, 0);
  EXPECT_EQ(z.LastEngineError, ENG_E_PASSWORD);
  const std::pair<int, std::string> refused = {ENG_E_PASSWORD, "h.txt: wrong password"};
  EXPECT_NE(std::find(rec.messages.begin(), rec.messages.end(), refused), rec.messages.end());
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "h.txt"));
  z.Password = "right";
  z.ExtractFiles();
  EXPECT_EQ(z.FilesProcessed, 1);
  EXPECT_EQ(ReadAll(dir.path() / "out" / "h.txt"), data);
}

TEST_F(RealEngines, AddIntoAMissingProgramMakesAWorkingSelfExtractor) {
  z.SFXPath = SFX_STUB;
  z.SFXDefaultDir = "><";
  AddTree(dir / "setup.exe");
  ASSERT_EQ(z.FilesProcessed, 3);
  EXPECT_EQ(z.Count(), 3);
  // "><" is the user's temporary folder.
  fs::create_directories(dir.path() / "tmp");
  ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  int rc = Run(dir / "setup.exe", {"-n"});
  ::unsetenv("TMPDIR");
  EXPECT_EQ(rc, 0);
  ExpectTree(dir.path() / "tmp");
}

TEST_F(RealEngines, StubExtractsItsPayloadByteIdentically) {
  AddTree(dir / "s.zip");
  ASSERT_EQ(z.FilesProcessed, 3);
  z.SFXPath = SFX_STUB;
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  EXPECT_EQ(Run(dir / "s.exe", {"-d", dir / "x", "-n"}), 0);
  ExpectTree(dir.path() / "x");
  // Never overwriting: an existing file stays.
  WriteAll(dir.path() / "y" / "a.txt", "mine");
  z.SFXOverWriteMode = OvrOpts::OvrNever;
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  Run(dir / "s.exe", {"-d", dir / "y", "-y"});
  EXPECT_EQ(ReadAll(dir.path() / "y" / "a.txt"), "mine");
  EXPECT_EQ(ReadAll(dir.path() / "y" / "sub/deep/c.txt"), files[2].second);
  // Confirming each: the answer decides.
  z.SFXOverWriteMode = OvrOpts::OvrConfirm;
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  EXPECT_EQ(Run(dir / "s.exe", {"-d", dir / "y", "-n"}), 0);
  EXPECT_EQ(ReadAll(dir.path() / "y" / "a.txt"), "mine");
  EXPECT_EQ(Run(dir / "s.exe", {"-d", dir / "y", "-y"}), 0);
  EXPECT_EQ(ReadAll(dir.path() / "y" / "a.txt"), "alpha\n");
  WriteAll(dir.path() / "y" / "a.txt", "mine");
  // Overwriting always, unless -n, which keeps every existing file.
  z.SFXOverWriteMode = OvrOpts::OvrAlways;
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  EXPECT_EQ(Run(dir / "s.exe", {"-d", dir / "y", "-n"}), 0);
  EXPECT_EQ(ReadAll(dir.path() / "y" / "a.txt"), "mine");
  EXPECT_EQ(Run(dir / "s.exe", {"-d", dir / "y", "-y"}), 0);
  EXPECT_EQ(ReadAll(dir.path() / "y" / "a.txt"), "alpha\n");
}

TEST_F(RealEngines, StubRefusesATraversalEntryAndExtractsTheRest) {
  ztest::TEntry evil, good;
  evil.name = "../evil.txt";
  evil.data = "evil";
  evil.crc = Crc32(evil.data);
  good.name = "good.txt";
  good.data = "good";
  good.crc = Crc32(good.data);
  ztest::WriteFile(dir / "t.zip", ztest::BuildZip({evil, good}));
  z.SetZipFilename(dir / "t.zip");
  z.SFXPath = SFX_STUB;
  ASSERT_EQ(z.MakeSelfExtracting(), 0);
  fs::create_directories(dir.path() / "in/box");
  EXPECT_EQ(Run(dir / "t.exe", {"-d", dir / "in/box", "-y"}), 1);
  EXPECT_EQ(ReadAll(dir.path() / "in/box/good.txt"), "good");
  EXPECT_FALSE(fs::exists(dir.path() / "in/evil.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "evil.txt"));
}

TEST_F(RealEngines, StubRunsTheCommandOnlyAsTheOptionsSay) {
  WriteAll(dir.path() / "src/run.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/ran\"\n");
  ::chmod((dir / "src/run.sh").c_str(), 0755);
  z.SetZipFilename(dir / "c.zip");
  z.FSpecArgs = {"run.sh"};
  z.AddFiles();
  ASSERT_EQ(z.FilesProcessed, 1);
  z.SFXPath = SFX_STUB;
  z.SFXCommandLine = "run.sh|one \"two words\";touch pwned";
  struct Case {
    bool autoRun;
    const char* answer;
    bool runs;
  } cases[] = {{false, "-n", false}, {false, "-y", true}, {true, "-n", true}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    z.SFXOptions = c.autoRun ? SFXOpts{SFXOptsEnum::SFXAutoRun, SFXOptsEnum::SFXCheckSize}
                             : SFXOpts{SFXOptsEnum::SFXAskCmdLine, SFXOptsEnum::SFXCheckSize};
    ASSERT_EQ(z.MakeSelfExtracting(), 0);
    const fs::path out = dir.path() / ("run" + std::to_string(i++));
    EXPECT_EQ(Run(dir / "c.exe", {"-d", out.string(), c.answer}), 0);
    EXPECT_EQ(fs::exists(out / "ran"), c.runs);
    if (c.runs) {
      EXPECT_EQ(ReadAll(out / "ran"), "one|two words;touch|pwned|");
    }
    EXPECT_FALSE(fs::exists(out / "pwned"));
  }
}

}  // namespace

TEST_F(RealEngines, SpannedAddListsThroughTheLastPartAndExtracts) {
  z.MaxVolumeSize = 40000;
  z.MinFreeVolumeSize = 1;
  z.SetZipFilename(dir / "set.zip");
  z.AddOptions = {AddOptsEnum::AddRecurseDirs, AddOptsEnum::AddDirNames, AddOptsEnum::AddDiskSpan};
  z.FSpecArgs = {"*.*"};
  z.AddFiles();
  ASSERT_EQ(z.FilesProcessed, 3) << (rec.messages.empty() ? "" : rec.messages.back().second);
  EXPECT_FALSE(fs::exists(dir.path() / "set.zip"));
  EXPECT_TRUE(fs::exists(dir.path() / "set001.zip"));
  int parts = 0;
  while (fs::exists(dir.path() / ("set00" + std::to_string(parts + 1) + ".zip"))) ++parts;
  ASSERT_GE(parts, 3);
  EXPECT_EQ(z.ZipFilename(), std::string(dir / ("set00" + std::to_string(parts) + ".zip")));
  EXPECT_EQ(z.LastDiskNumber, parts - 1);
  EXPECT_EQ(z.Count(), 3);

  fs::create_directories(dir.path() / "out");
  z.ExtrBaseDir = dir / "out";
  z.ExtrOptions = {ExtrOptsEnum::ExtrDirNames};
  z.ExtractFiles();
  EXPECT_EQ(z.FilesProcessed, 3);
  ExpectTree(dir.path() / "out");
  // The joined archive went with the extract.
  for (auto& e : fs::directory_iterator(fs::temp_directory_path())) {
    const std::string n = e.path().filename().string();
    EXPECT_FALSE(e.is_regular_file() && n.rfind("zip", 0) == 0 && n.size() == 13) << n;
  }
}

TEST_F(RealEngines, SpannedMoveDeletesTheSourcesOnlyOnceTheSetIsWritten) {
  z.MinFreeVolumeSize = 1;
  z.AddOptions = {AddOptsEnum::AddRecurseDirs, AddOptsEnum::AddDirNames, AddOptsEnum::AddDiskSpan,
                  AddOptsEnum::AddMove};
  // A volume too small for any header: the set fails, the sources stay.
  z.MaxVolumeSize = 40;
  z.SetZipFilename(dir / "bad.zip");
  z.FSpecArgs = {"*.*"};
  z.AddFiles();
  EXPECT_EQ(z.FilesProcessed, 0);
  ExpectTree(dir.path() / "src");

  z.MaxVolumeSize = 0;
  z.SetZipFilename(dir / "good.zip");
  z.FSpecArgs = {"*.*"};
  z.AddFiles();
  ASSERT_EQ(z.FilesProcessed, 3);
  for (auto& [name, data] : files) EXPECT_FALSE(fs::exists(dir.path() / "src" / name)) << name;
  EXPECT_TRUE(fs::exists(dir.path() / "good001.zip"));
}

namespace {

// A set whose second part is gone: the entry that lay on it is left out of
// the join, and a pick of an entry after it is still that entry.
TEST_F(RealEngines, APickedEntryOfASetIsFoundPastAnEntryTheJoinLeftOut) {
  z.MaxVolumeSize = 40000;
  z.MinFreeVolumeSize = 1;
  z.SetZipFilename(dir / "set.zip");
  z.AddOptions = {AddOptsEnum::AddRecurseDirs, AddOptsEnum::AddDirNames, AddOptsEnum::AddDiskSpan};
  z.FSpecArgs = {"*.*"};
  z.AddFiles();
  ASSERT_EQ(z.Count(), 3);
  uint32_t big = 0, after = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    if (z.DirEntries[i].FileName == "sub/b.bin") big = i;
    if (z.DirEntries[i].FileName == "sub/deep/c.txt") after = i;
  }
  ASSERT_LT(big, after);
  const PickedEntries picks{PickAt(z, after), PickAt(z, big)};
  fs::remove(dir.path() / "set002.zip");
  fs::create_directories(dir.path() / "out");
  z.ExtrBaseDir = dir / "out";
  z.ExtrOptions = {ExtrOptsEnum::ExtrDirNames};
  z.FPickedEntries = picks;
  rec.messages.clear();
  z.ExtractFiles();
  EXPECT_EQ(z.FilesProcessed, 1);
  // The entry left out is said once, by the join.
  std::vector<std::string> errors;
  for (const auto& [code, text] : rec.messages)
    if (code != 0) errors.push_back(text);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("sub/b.bin: ", 0), 0u) << errors[0];
  EXPECT_EQ(ReadAll(dir.path() / "out/sub/deep/c.txt"), std::string(5000, 'c'));
  EXPECT_FALSE(fs::exists(dir.path() / "out/sub/b.bin"));
  EXPECT_FALSE(fs::exists(dir.path() / "out/a.txt"));
  EXPECT_TRUE(z.FPickedEntries.empty());
}


// What one operation did, as the process that ran it saw it: the files
// processed, the component's last message and the current folder after it.
struct Done {
  int processed = -1;
  std::string message, cwd;
};

// Runs op in a child process, as nobody when plain, and answers what it did.
Done InChild(bool plain, const std::function<void()>& op, TZipArchiver& z) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (plain && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    op();
    const std::string out =
        std::to_string(z.FilesProcessed) + "\n" + fs::current_path().string() + "\n" + z.LastMessage;
    ::_exit(::write(fds[1], out.data(), out.size()) == ssize_t(out.size()) ? 0 : 4);
  }
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  Done d;
  const size_t a = got.find('\n'), b = got.find('\n', a + 1);
  if (a == std::string::npos || b == std::string::npos) return d;
  d.processed = std::stoi(got.substr(0, a));
  d.cwd = got.substr(a + 1, b - a - 1);
  d.message = got.substr(b + 1);
  return d;
}

// The folders above path, passable by every user for as long as it lives
// (a plain user's child reaches the archive by its full path).
class Passable {
public:
  explicit Passable(fs::path path) {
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
  std::vector<std::pair<fs::path, mode_t>> changed_;
};

// Regular files below root and their contents.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) out[fs::relative(it->path(), root).string()] = ReadAll(it->path());
  return out;
}

// The folder an extract writes into, or an add reads from, is opened once:
// one that cannot be entered (mode 0600 without root's rights), is missing
// or goes away during the run fails, names the folder and the reason, and
// nothing is written anywhere else, the current folder (which holds files
// of the archive's names) least of all; a folder that can be written but
// not listed (0300) is used. The current folder is the same after every
// operation, as root and as a plain user.
TEST_F(RealEngines, TheFolderGivenIsOpenedOnceAndTheCurrentFolderStays) {
  AddTree(dir / "t.zip");
  ASSERT_EQ(z.FilesProcessed, 3);
  const fs::path here = dir.path() / "src";
  WriteAll(here / "a.txt", "mine\n");
  for (const fs::path& p : {dir.path(), here, here / "sub", here / "sub/deep"}) ::chmod(p.c_str(), 0777);
  for (const char* f : {"t.zip", "src/a.txt", "src/sub/b.bin", "src/sub/deep/c.txt"})
    ::chmod((dir.path() / f).c_str(), 0666);
  const std::map<std::string, std::string> before = Files(here);
  const Passable passable(dir.path());
  enum Way { Mode, Missing, RemovedDuring };
  struct Case {
    Way way;
    mode_t mode;
    bool plain;
    const char* reason;  // "" when the folder is used
  } cases[] = {{Mode, 0600, true, "Permission denied"},
               {Mode, 0300, true, ""},
               {Mode, 0600, false, ""},
               {Mode, 0300, false, ""},
               {Missing, 0, true, "No such file or directory"},
               {Missing, 0, false, "No such file or directory"},
               {RemovedDuring, 0777, true, ""},
               {RemovedDuring, 0777, false, ""}};
  int round = 0;
  for (const Case& c : cases) {
    const fs::path target = dir.path() / ("out" + std::to_string(++round));
    SCOPED_TRACE(target.string() + (c.plain ? " as nobody" : " as root"));
    if (c.way != Missing) {
      fs::create_directories(target);
      ::chmod(target.c_str(), c.mode);
      if (c.plain) {
        EXPECT_EQ(::chown(target.c_str(), 65534, 65534), 0);  // the user's own folder
      }
    }
    // Named from the current folder: a plain user cannot pass the scratch
    // folders above.
    const std::string named = "../" + target.filename().string();
    z.ExtrBaseDir = named;
    z.ExtrOptions = {ExtrOptsEnum::ExtrDirNames, ExtrOptsEnum::ExtrOverWrite};
    z.OnProgress = [&](TZipArchiver&, ProgressType t, const std::string&, int64_t) {
      if (c.way == RemovedDuring && t == ProgressType::ProgrTotalFiles) fs::remove(named);
    };
    const Done d = InChild(
        c.plain,
        [&] {
          z.SetZipFilename("../t.zip");
          z.ExtractFiles();
        },
        z);
    z.OnProgress = nullptr;
    EXPECT_EQ(d.cwd, here.string());
    EXPECT_EQ(Files(here), before);
    if (c.way == RemovedDuring) {
      EXPECT_EQ(d.processed, 0);
      EXPECT_EQ(d.message, "the folder extracted into was removed during the run: No such file or directory");
    } else if (*c.reason) {
      EXPECT_EQ(d.processed, 0);
      EXPECT_EQ(d.message, "Cannot extract into the folder " + named + ": " + c.reason);
    } else {
      EXPECT_EQ(d.processed, 3) << d.message;
      ExpectTree(target);
    }
  }
  EXPECT_EQ(fs::current_path(), here);
}

TEST_F(RealEngines, TheFolderAnAddReadsFromIsOpenedOnce) {
  const fs::path from = dir.path() / "from";
  WriteAll(from / "a.txt", "theirs\n");
  WriteAll(from / "sub/b.bin", "b");
  for (const fs::path& p : {dir.path(), dir.path() / "src", from, from / "sub"}) ::chmod(p.c_str(), 0777);
  const Passable passable(dir.path());
  struct Case {
    mode_t mode;
    bool plain;
    const char* reason;
  } cases[] = {{0600, true, "Permission denied"}, {0300, true, ""}, {0600, false, ""}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.plain ? " as nobody" : " as root"));
    const std::string name = "add" + std::to_string(++round) + ".zip";
    const std::string archive = dir / name;
    ::chmod(from.c_str(), c.mode);
    EXPECT_EQ(::chown(from.c_str(), c.plain ? 65534 : 0, c.plain ? 65534 : 0), 0);
    z.AddOptions = {AddOptsEnum::AddDirNames};
    z.AddBaseDir = "../from";
    z.FSpecArgs = {"a.txt"};
    const Done d = InChild(
        c.plain,
        [&] {
          z.SetZipFilename("../" + name);
          z.AddFiles();
        },
        z);
    ::chmod(from.c_str(), 0777);
    EXPECT_EQ(d.cwd, (dir.path() / "src").string());
    if (*c.reason) {
      EXPECT_EQ(d.processed, 0);
      EXPECT_EQ(d.message, std::string("Cannot add files from the folder ../from: ") + c.reason);
      EXPECT_FALSE(fs::exists(archive));
    } else {
      ASSERT_EQ(d.processed, 1) << d.message;
      // The file beneath the folder given, not the current folder's a.txt.
      z.SetZipFilename(archive);
      z.ExtrBaseDir = dir / ("check" + std::to_string(round));
      fs::create_directories(z.ExtrBaseDir);
      z.ExtrOptions = {};
      z.ExtractFiles();
      EXPECT_EQ(ReadAll(fs::path(z.ExtrBaseDir) / "a.txt"), "theirs\n");
    }
  }
  z.AddBaseDir.clear();
}

}  // namespace
