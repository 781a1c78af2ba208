// Cross-checks with independent tools: what we write they accept, and what
// they write we extract byte for byte.
#include "Harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace th;

namespace {

// True only when zip, unzip and 7z are found and the Python() path is executable; without all four
// the tests skip instead of failing.
bool HavePeers() {
  return HaveProgram("zip") && HaveProgram("unzip") && HaveProgram("7z") && access(Python(), X_OK) == 0;
}

// The do/while(0) makes the macro one statement. GTEST_SKIP returns from the enclosing function,
// so the macro must stand in the test body itself.
#define REQUIRE_PEERS()                                                    \
  do {                                                                     \
    if (!HavePeers()) GTEST_SKIP() << "zip, unzip, 7z or python3 missing"; \
  } while (0)

// A source tree with the kinds of content that matter.
void MakeTree(const std::string& root) {
  WriteFile(root + "/text.txt", TextBytes(200000, 1));
  WriteFile(root + "/random.bin", RandomBytes(300000, 2));
  // An empty file and, below, an empty directory, which reaches an archive only as a directory
  // entry.
  WriteFile(root + "/empty.txt", "");
  WriteFile(root + "/big.log", TextBytes(3 << 20, 3));
  WriteFile(root + "/sub/deeper/n.csv", TextBytes(50000, 4));
  WriteFile(root + "/caf\xc3\xa9 name.txt", "utf-8 name");
  mkdir((root + "/emptydir").c_str(), 0755);
}

// testzip reads every member and gives the first bad name or None. The exit status carries the
// verdict back to RunProgram.
const char kPythonTest[] = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
if len(sys.argv) > 2:
    z.setpassword(sys.argv[2].encode())
bad = z.testzip()
print('BAD' if bad else 'OK', bad)
sys.exit(1 if bad else 0)
)";

// Each of the four checkers uses EXPECT rather than ASSERT, so one run reports every peer that
// rejects the archive.
void ExpectPeersAccept(const std::string& archive, const std::string& password) {
  SCOPED_TRACE(archive);
  std::string out;
  std::vector<std::string> unzipT{"unzip", "-t"};
  if (!password.empty()) unzipT.insert(unzipT.end(), {"-P", password});
  unzipT.push_back(archive);
  EXPECT_EQ(RunProgram(unzipT, &out), 0) << out;
  std::vector<std::string> zipT{"zip", "-T"};
  // With a password, -TT replaces zip's test command so that the password reaches the unzip it
  // runs.
  if (!password.empty()) zipT.insert(zipT.end(), {"-TT", "unzip -tqq -P " + password});
  zipT.push_back(archive);
  EXPECT_EQ(RunProgram(zipT, &out), 0) << out;
  std::vector<std::string> sevenT{"7z", "t"};
  if (!password.empty()) sevenT.push_back("-p" + password);
  sevenT.push_back(archive);
  EXPECT_EQ(RunProgram(sevenT, &out), 0) << out;
  std::vector<std::string> py{Python(), "-c", kPythonTest, archive};
  if (!password.empty()) py.push_back(password);
  EXPECT_EQ(RunProgram(py, &out), 0) << out;
}

// encrypt follows the password, so "" writes a plain archive. dirEntries stores directories such
// as the empty one.
Outcome AddTree(const std::string& archive, int level, const std::string& password) {
  ZipArgs a;
  a.archive = archive;
  a.specs = {"tree/*.*"};
  a.recurse = true;
  a.dirEntries = true;
  a.level = level;
  a.password = password;
  a.encrypt = !password.empty();
  return Engines::Get().Zip(a);
}

TEST(Crosscheck, PeersAcceptWhatWeWrite) {
  REQUIRE_PEERS();
  TempDir t;
  Cwd cwd(t.path());
  MakeTree("tree");
  const auto source = Tree(t / "tree");
  struct Variant {
    const char* name;
    int level;
    const char* password;
  };
  for (const Variant& v : {Variant{"plain.zip", 9, ""}, Variant{"fast.zip", 1, ""}, Variant{"stored.zip", 0, ""},
                           Variant{"enc.zip", 9, "pw-123"}, Variant{"enc0.zip", 0, "pw"}}) {
    Outcome r = AddTree(v.name, v.level, v.password);
    // 10 matches the six files plus four directories: tree, sub, deeper and emptydir.
    ASSERT_EQ(r.result, 10) << ::testing::PrintToString(r.Messages());
    ExpectPeersAccept(t / v.name, v.password);
    // unzip's extraction gives the tree back.
    std::string dir = t / (std::string(v.name) + ".out");
    mkdir(dir.c_str(), 0755);
    std::vector<std::string> x{"unzip", "-q"};
    // A non-empty C string is tested by its first byte.
    if (*v.password) x.insert(x.end(), {"-P", v.password});
    x.insert(x.end(), {t / v.name, "-d", dir});
    std::string out;
    ASSERT_EQ(RunProgram(x, &out), 0) << out;
    EXPECT_TRUE(Tree(dir + "/tree") == source) << v.name;
  }
  // A self-extractor: stub and header in front, offsets shifted.
  std::string stub =
      "\x7f"
      "ELF" +
      std::string(2000, 'S') + "MPU" + std::string(253, '\0');
  std::string end("PK\x05\x06", 4);
  end += std::string(12, '\0');
  uint32_t n = uint32_t(stub.size());
  // The stub's length goes little-endian into the directory-offset field, bytes 16 to 19 of the
  // record. Here 4 + 2000 + 3 + 253 = 2260 = 0x8D4, giving D4 08 00 00.
  end += std::string{char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char(n >> 24)};
  // The comment length is zero, so the record ends the file.
  end += std::string(2, '\0');
  WriteFile("sfx.bin", stub + end);
  ASSERT_EQ(AddTree("sfx.bin", 9, "").result, 10);
  ExpectPeersAccept(t / "sfx.bin", "");
  // A delete rewrites the directory; the peers still agree.
  ZipArgs del;
  del.archive = "plain.zip";
  del.remove = true;
  del.specs = {"tree/sub/*.*"};
  // 3 matches tree/sub/, tree/sub/deeper/ and n.csv.
  EXPECT_EQ(Engines::Get().Zip(del).result, 3);
  ExpectPeersAccept(t / "plain.zip", "");
}

// The Pipe is not seekable, so zipfile must stream: each entry's sizes and CRC follow its data in
// a descriptor instead of being patched into the local header.
const char kPythonWrite[] = R"(
import io, os, sys, zipfile
class Pipe(io.RawIOBase):
    def writable(self): return True
    def write(self, b):
        sys.stdout.buffer.write(b)
        return len(b)
with zipfile.ZipFile(Pipe(), 'w', zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in os.walk('tree'):
        dirs.sort()
        z.writestr(root + '/', b'')
        for f in sorted(files):
            p = os.path.join(root, f)
            # streamed: sizes and CRC follow the data (bit 3)
            with z.open(p, 'w') as out, open(p, 'rb') as src:
                out.write(src.read())
)";

TEST(Crosscheck, WeExtractWhatPeersWrite) {
  REQUIRE_PEERS();
  TempDir t;
  Cwd cwd(t.path());
  MakeTree("tree");
  const auto source = Tree(t / "tree");
  std::string out;
  // zip at its default level; then stored (-0); then zip's own encryption.
  ASSERT_EQ(RunProgram({"zip", "-qr", "zip9.zip", "tree"}, &out), 0) << out;
  ASSERT_EQ(RunProgram({"zip", "-qr0", "zip0.zip", "tree"}, &out), 0) << out;
  ASSERT_EQ(RunProgram({"zip", "-qr", "-P", "secret", "zipenc.zip", "tree"}, &out), 0) << out;
  ASSERT_EQ(RunProgram({"7z", "a", "-tzip", "-mem=ZipCrypto", "-psecret", "7z.zip", "tree"}, &out), 0) << out;
  std::string streamed;
  // The streamed archive arrives on standard output and is saved as py.zip.
  ASSERT_EQ(RunProgram({Python(), "-c", kPythonWrite}, &streamed), 0);
  WriteFile("py.zip", streamed);
  struct Peer {
    const char* archive;
    const char* password;
  };
  for (const Peer& p : {Peer{"zip9.zip", ""}, Peer{"zip0.zip", ""}, Peer{"zipenc.zip", "secret"},
                        Peer{"7z.zip", "secret"}, Peer{"py.zip", ""}}) {
    SCOPED_TRACE(p.archive);
    std::string dir = t / (std::string(p.archive) + ".out");
    mkdir(dir.c_str(), 0755);
    // The engine runs from inside dir, so the extracted tree is expected at dir/tree.
    Cwd in(dir);
    UnzipArgs test;
    test.archive = t / p.archive;
    test.password = p.password;
    test.test = true;
    Outcome tested = Engines::Get().Unzip(test);
    EXPECT_GE(tested.result, 7) << ::testing::PrintToString(tested.Messages());
    // The copy keeps the archive and the password, so extraction uses the same settings as the
    // test.
    UnzipArgs x = test;
    x.test = false;
    Outcome r = Engines::Get().Unzip(x);
    EXPECT_GE(r.result, 7) << ::testing::PrintToString(r.Messages());
    EXPECT_TRUE(Tree(dir + "/tree") == source);
  }
}

}  // namespace
