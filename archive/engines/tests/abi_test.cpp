// The engines through their C entry points, loaded with dlopen.
#include "AbiCommon.h"
#include "Harness.h"

#include "platform/FileIoTesting.h"
#include "testsupport/LongName.h"
#include "testsupport/ZipBytes.h"
#include "testsupport/ZipCrypt.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <cstring>

using namespace th;

namespace {

const int kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return 0;
}();

std::vector<std::string> Names(const std::string& archive) {
  std::vector<std::string> out;
  for (auto& l : List(archive)) out.push_back(l.name);
  return out;
}

Outcome Add(const std::string& archive, std::vector<std::string> specs, ZipArgs a = {}) {
  a.archive = archive;
  a.specs = std::move(specs);
  return Engines::Get().Zip(a);
}

Outcome Extract(const std::string& archive, UnzipArgs a = {}) {
  a.archive = archive;
  return Engines::Get().Unzip(a);
}

// A message longer than the record's field loses its middle, never its
// start or its end, and is never cut inside a UTF-8 character.
TEST(EngineAbi, LongMessagesAreShortenedInTheMiddle) {
  std::string buffer;
  EXPECT_EQ(eng::FitMessage("short: reason", 511, buffer), "short: reason");
  const std::string ascii = "head-" + std::string(2000, 'n') + ": the reason";
  const std::string_view fit = eng::FitMessage(ascii, 511, buffer);
  EXPECT_EQ(fit.size(), 511u);
  EXPECT_EQ(fit.substr(0, 5), "head-");
  EXPECT_NE(fit.find("n...n"), std::string_view::npos);
  EXPECT_EQ(fit.substr(fit.size() - 12), ": the reason");
  // Two-byte characters all the way: both cuts fall between them.
  std::string wide;
  for (int i = 0; i < 1000; ++i) wide += "\xC3\xA9";
  const std::string_view cut = eng::FitMessage(wide + ": gone", 511, buffer);
  EXPECT_LE(cut.size(), 511u);
  const size_t gap = cut.find("...");
  ASSERT_NE(gap, std::string_view::npos);
  EXPECT_EQ(gap % 2, 0u);
  EXPECT_EQ((cut.size() - gap - 3 - 6) % 2, 0u);
  EXPECT_EQ(cut.substr(cut.size() - 6), ": gone");
}

TEST(EngineAbi, VersionsAndLayouts) {
  EXPECT_GE(Engines::Get().ZipVersion(), ZIPENG_NEW_LAYOUT_VERSION);
  EXPECT_GE(Engines::Get().UnzVersion(), UNZENG_NEW_LAYOUT_VERSION);
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "old layout" : "new layout");
    TempDir t;
    Cwd cwd(t.path());
    WriteFile("src/a.txt", TextBytes(5000, 1));
    WriteFile("src/b.bin", RandomBytes(3000, 2));
    ZipArgs za;
    za.oldLayout = old;
    Outcome r = Add("x.zip", {"src/*.*"}, za);
    EXPECT_EQ(r.result, 2) << ::testing::PrintToString(r.Messages());
    EXPECT_EQ(Names("x.zip"), (std::vector<std::string>{"src/a.txt", "src/b.bin"}));
    mkdir("out", 0777);
    Cwd in("out");
    UnzipArgs ua;
    ua.oldLayout = old;
    ua.archive = "../x.zip";
    ua.specs = {"SRC\\A.TXT"};
    Outcome u = Engines::Get().Unzip(ua);
    EXPECT_EQ(u.result, 1);
    EXPECT_EQ(ReadFile("src/a.txt"), TextBytes(5000, 1));
    EXPECT_FALSE(Exists("src/b.bin"));
  }
}

TEST(EngineAbi, MalformedRequestsAreRefused) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("a.txt", "hello");
  Outcome run;
  Recorder rec{&run, {}};
  ZipRequest r;
  std::memset(&r, 0, sizeof r);
  r.h.Caller = &rec;
  r.h.Callback = &RecordingCallback;
  r.h.AddModeFlag = -1;
  r.h.ArchiveName = "x.zip";
  ZipFileSpec spec{};
  spec.FileSpec = "a.txt";
  r.h.SpecCount = 1;
  r.FileSpecs = &spec;
  // No marker.
  EXPECT_EQ(Engines::Get().RawZip(&r), 0);
  ASSERT_FALSE(run.events.empty());
  EXPECT_EQ(run.events.front().error, ENG_E_REQUEST);
  EXPECT_EQ(run.events.back().action, ENG_ACT_END_OF_BATCH);
  // A password of 81 characters.
  r.Marker = ENGINE_REQUEST_MARKER;
  std::string pw(81, 'p');
  r.h.PasswordText = pw.c_str();
  run.events.clear();
  EXPECT_EQ(Engines::Get().RawZip(&r), 0);
  EXPECT_TRUE(run.HasError(ENG_E_REQUEST));
  EXPECT_FALSE(Exists("x.zip"));
  // No callback at all still works.
  r.h.PasswordText = nullptr;
  r.h.Callback = nullptr;
  EXPECT_EQ(Engines::Get().RawZip(&r), 1);
  EXPECT_EQ(Engines::Get().RawZip(nullptr), 0);
  EXPECT_EQ(Engines::Get().RawUnzip(nullptr), 0);
}

TEST(EngineAbi, CallbacksComeInOrder) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("d/big.txt", TextBytes(3 << 20, 3));
  WriteFile("d/small.txt", "tiny");
  Outcome r = Add("x.zip", {"d/*.*"});
  ASSERT_EQ(r.result, 2);
  ASSERT_GE(r.events.size(), 5u);
  EXPECT_EQ(r.events[0].action, ENG_ACT_TOTAL_FILES);
  EXPECT_EQ(r.events[0].size, 2);
  EXPECT_EQ(r.events[1].action, ENG_ACT_TOTAL_SIZE);
  EXPECT_EQ(r.events[1].size, (3 << 20) + 4);
  EXPECT_EQ(r.events.back().action, ENG_ACT_END_OF_BATCH);
  int64_t progress = 0;
  for (auto& e : r.events)
    if (e.action == ENG_ACT_PROGRESS) progress += e.size;
  EXPECT_EQ(progress, (3 << 20) + 4);
  EXPECT_EQ(r.NewFiles(), (std::vector<std::string>{"d/big.txt", "d/small.txt"}));

  mkdir("out", 0777);
  Cwd in("out");
  Outcome u = Extract("../x.zip");
  EXPECT_EQ(u.result, 2);
  progress = 0;
  for (auto& e : u.events)
    if (e.action == ENG_ACT_PROGRESS) progress += e.size;
  EXPECT_EQ(progress, (3 << 20) + 4);
  EXPECT_EQ(u.NewFiles(), (std::vector<std::string>{"d/big.txt", "d/small.txt"}));
  EXPECT_EQ(ReadFile("d/big.txt"), TextBytes(3 << 20, 3));
}

}  // namespace

namespace {

constexpr int64_t kT0 = 1700000000;  // an even second, UTC

// Contents of one entry, read back through the decompressing engine.
std::string EntryData(const std::string& archive, const std::string& name) {
  TempDir out;
  Cwd cwd(out.path());
  UnzipArgs a;
  a.archive = archive;
  a.specs = {name};
  a.overwrite = true;
  Engines::Get().Unzip(a);
  return Exists(name) ? ReadFile(name) : std::string("<absent>");
}

std::string Abs(const std::string& rel) {
  char buf[4096];
  return std::string(getcwd(buf, sizeof buf)) + "/" + rel;
}

TEST(ZipEngine, ModeTable) {
  enum Disk { Absent, Older, Same, Newer };
  struct Case {
    const char* mode;
    Disk disk;
    const char* stored;  // what the archive holds for f.txt afterwards
    bool sourceStays;
  };
  const Case cases[] = {
      {"add", Absent, "new", true},    {"add", Older, "new", true},     {"add", Same, "new", true},
      {"add", Newer, "new", true},     {"update", Absent, "new", true}, {"update", Older, "old", true},
      {"update", Same, "old", true},   {"update", Newer, "new", true},  {"freshen", Absent, "<absent>", true},
      {"freshen", Older, "old", true}, {"freshen", Same, "old", true},  {"freshen", Newer, "new", true},
      {"move", Absent, "new", false},  {"move", Older, "new", false},   {"move", Same, "new", false},
      {"move", Newer, "new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " disk state " + std::to_string(c.disk));
    TempDir t;
    Cwd cwd(t.path());
    // The archive: other.txt always, f.txt ("old", time kT0) unless absent.
    WriteFile("other.txt", "other");
    WriteFile("f.txt", "old");
    SetMtime("f.txt", kT0);
    ASSERT_GT(Add("x.zip", c.disk == Absent ? std::vector<std::string>{"other.txt"}
                                            : std::vector<std::string>{"other.txt", "f.txt"})
                  .result,
              0);
    WriteFile("f.txt", "new");
    SetMtime("f.txt", c.disk == Older ? kT0 - 100 : c.disk == Same ? kT0 + 1 : kT0 + 100);
    std::string before = ReadFile("x.zip");
    ZipArgs a;
    a.update = std::string(c.mode) == "update";
    a.freshen = std::string(c.mode) == "freshen";
    a.move = std::string(c.mode) == "move";
    Outcome r = Add("x.zip", {"f.txt"}, a);
    bool changes = std::string(c.stored) == "new";
    EXPECT_EQ(r.result, changes ? 1 : 0);
    if (!changes) {
      EXPECT_EQ(ReadFile("x.zip"), before);
    }
    EXPECT_EQ(EntryData(Abs("x.zip"), "f.txt"), c.stored);
    EXPECT_EQ(EntryData(Abs("x.zip"), "other.txt"), "other");
    EXPECT_EQ(Exists("f.txt"), c.sourceStays);
  }
}

TEST(ZipEngine, RecursionFolderNamesHiddenFilesAndFolderEntries) {
  struct Case {
    bool recurse, dirNames, hidden, dirEntries;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {false, true, false, false, {"t/a.txt"}},
      {true, true, false, false, {"t/a.txt", "t/s/b.txt"}},
      {true, true, true, false, {"t/.h.txt", "t/a.txt", "t/s/.hs/c.txt", "t/s/b.txt"}},
      {true, false, false, false, {"a.txt", "b.txt"}},
      {true, true, false, true, {"t/", "t/a.txt", "t/s/", "t/s/b.txt"}},
      {false, true, false, true, {"t/", "t/a.txt"}},
  };
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("t/a.txt", "a");
  WriteFile("t/.h.txt", "h");
  WriteFile("t/s/b.txt", "b");
  WriteFile("t/s/.hs/c.txt", "c");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    unlink("x.zip");
    ZipArgs a;
    a.recurse = c.recurse;
    a.dirNames = c.dirNames;
    a.hidden = c.hidden;
    a.dirEntries = c.dirEntries;
    Outcome r = Add("x.zip", {"t/*.*"}, a);
    EXPECT_EQ(r.result, int(c.names.size()));
    auto names = Names("x.zip");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
  }
  // Patterns, a folder named alone, an absolute path, "." and ".." parts.
  unlink("x.zip");
  EXPECT_EQ(Add("x.zip", {"t/s/*.t?t", t.path() + "/t/a.txt", "./t/s/../a.txt"}).result, 3);
  auto names = Names("x.zip");
  std::string absStored = (t.path() + "/t/a.txt").substr(1);
  EXPECT_EQ(names, (std::vector<std::string>{"t/s/b.txt", absStored, "t/s/a.txt"}));
  unlink("x.zip");
  {
    Cwd in("t");
    ZipArgs a;
    a.recurse = true;
    EXPECT_EQ(Add("../x.zip", {"*.*"}, a).result, 2);
  }
  EXPECT_EQ(Names("x.zip"), (std::vector<std::string>{"a.txt", "s/b.txt"}));
  // Nothing matches: a message, no archive.
  unlink("x.zip");
  Outcome none = Add("x.zip", {"t/*.none"});
  EXPECT_EQ(none.result, 0);
  EXPECT_TRUE(none.HasError(ENG_E_NO_MATCH));
  EXPECT_FALSE(Exists("x.zip"));
}

TEST(ZipEngine, LevelsStoreOrDeflate) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("d/text.txt", TextBytes(200000, 5));
  WriteFile("d/random.bin", RandomBytes(200000, 6));
  WriteFile("d/empty", "");
  for (int level : {0, 1, 6, 9}) {
    SCOPED_TRACE(level);
    unlink("x.zip");
    ZipArgs a;
    a.level = level;
    ASSERT_EQ(Add("x.zip", {"d/*.*"}, a).result, 3);
    for (auto& l : List("x.zip")) {
      bool deflated = level > 0 && l.name == "d/text.txt";
      EXPECT_EQ(l.method, deflated ? 8 : 0) << l.name;
    }
    EXPECT_EQ(EntryData(Abs("x.zip"), "d/text.txt"), TextBytes(200000, 5));
    EXPECT_EQ(EntryData(Abs("x.zip"), "d/random.bin"), RandomBytes(200000, 6));
    EXPECT_EQ(EntryData(Abs("x.zip"), "d/empty"), "");
  }
}

// The level trades time for size: one compressible text gives
// size(9) <= size(6) < size(1).
TEST(ZipEngine, AHigherLevelNeverGivesALargerArchive) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("text.txt", TextBytes(400000, 11));
  std::map<int, int64_t> size;
  for (int level : {1, 6, 9}) {
    const std::string zip = "l" + std::to_string(level) + ".zip";
    ZipArgs a;
    a.level = level;
    ASSERT_EQ(Add(zip, {"text.txt"}, a).result, 1);
    EXPECT_EQ(EntryData(Abs(zip), "text.txt"), TextBytes(400000, 11));
    size[level] = int64_t(std::filesystem::file_size(zip));
  }
  EXPECT_LE(size[9], size[6]);
  EXPECT_LT(size[6], size[1]);
}

TEST(ZipEngine, PrefixIsKeptAndOffsetsShifted) {
  TempDir t;
  Cwd cwd(t.path());
  std::string stub =
      "\x7f"
      "ELF" +
      std::string(996, 'S');
  // An empty self-extractor: stub, then an end record pointing past it.
  std::string empty = stub;
  std::string end("PK\x05\x06", 4);
  end += std::string(12, '\0');
  end += std::string{char(stub.size() & 0xff), char(stub.size() >> 8), 0, 0};
  end += std::string(2, '\0');
  WriteFile("sfx.bin", empty + end);
  WriteFile("a.txt", TextBytes(10000, 7));
  WriteFile("b.txt", "bee");
  ASSERT_EQ(Add("sfx.bin", {"a.txt"}).result, 1);
  ASSERT_EQ(Add("sfx.bin", {"b.txt"}).result, 1);
  std::string z = ReadFile("sfx.bin");
  EXPECT_EQ(z.substr(0, stub.size()), stub);
  auto listed = List("sfx.bin");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].localOffset, stub.size());
  EXPECT_EQ(z.substr(listed[1].localOffset, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(EntryData(Abs("sfx.bin"), "a.txt"), TextBytes(10000, 7));

  // A stub glued in front of an archive without shifting its offsets: read
  // as it stands, and a change writes shifted offsets.
  WriteFile("glued.bin", BuildZip({{"one.txt", "one"}, {"two.txt", "two"}}, stub, false));
  EXPECT_EQ(EntryData(Abs("glued.bin"), "two.txt"), "two");
  ASSERT_EQ(Add("glued.bin", {"b.txt"}).result, 1);
  listed = List("glued.bin");
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].localOffset, stub.size());
  EXPECT_EQ(ReadFile("glued.bin").substr(0, stub.size()), stub);
  EXPECT_EQ(EntryData(Abs("glued.bin"), "one.txt"), "one");
  EXPECT_EQ(EntryData(Abs("glued.bin"), "b.txt"), "bee");
}

// Unchanged entries are copied in runs: entries whose records follow one
// another go over together, and a gap, a data descriptor or a directory in
// another order than the file must not bend any offset.
TEST(ZipEngine, KeptEntriesSurviveGapsDescriptorsAndReorderedDirectories) {
  TempDir t;
  Cwd cwd(t.path());
  struct E {
    std::string name, data;
    bool descriptor;
  };
  const std::vector<E> es = {{"a.txt", "alpha", false}, {"b.txt", "bravo bravo", true}, {"c.txt", "charlie", false}};
  auto le16 = [](std::string& s, uint32_t v) { s += char(v & 0xff), s += char((v >> 8) & 0xff); };
  auto le32 = [&](std::string& s, uint32_t v) { le16(s, v & 0xffff), le16(s, v >> 16); };
  std::string file;
  std::vector<uint32_t> offsets;
  for (const E& e : es) {
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
    offsets.push_back(uint32_t(file.size()));
    file += std::string("PK\x03\x04", 4);
    le16(file, 10), le16(file, e.descriptor ? 8 : 0), le16(file, 0), le32(file, 0x5A210000);
    le32(file, e.descriptor ? 0 : crc), le32(file, e.descriptor ? 0 : uint32_t(e.data.size()));
    le32(file, e.descriptor ? 0 : uint32_t(e.data.size()));
    le16(file, uint32_t(e.name.size())), le16(file, 0);
    file += e.name + e.data;
    if (e.descriptor) {
      file += std::string("PK\x07\x08", 4);
      le32(file, crc), le32(file, uint32_t(e.data.size())), le32(file, uint32_t(e.data.size()));
    }
    if (e.name == "b.txt") file += "JUNK BETWEEN RECORDS";
  }
  const uint32_t cdStart = uint32_t(file.size());
  for (size_t k : {2u, 0u, 1u}) {  // the directory lists c, a, b
    const E& e = es[k];
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
    file += std::string("PK\x01\x02", 4);
    le16(file, 0x031e), le16(file, 10), le16(file, e.descriptor ? 8 : 0), le16(file, 0), le32(file, 0x5A210000);
    le32(file, crc), le32(file, uint32_t(e.data.size())), le32(file, uint32_t(e.data.size()));
    le16(file, uint32_t(e.name.size())), le16(file, 0), le16(file, 0), le16(file, 0), le16(file, 0);
    le32(file, 0x81a40000), le32(file, offsets[k]);
    file += e.name;
  }
  const uint32_t cdSize = uint32_t(file.size()) - cdStart;
  file += std::string("PK\x05\x06", 4);
  le16(file, 0), le16(file, 0), le16(file, 3), le16(file, 3), le32(file, cdSize), le32(file, cdStart), le16(file, 0);
  ZipArgs del;
  del.remove = true;
  for (const char* gone : {"a.txt", "b.txt", "c.txt"}) {
    WriteFile("r.zip", file);
    ASSERT_EQ(Add("r.zip", {gone}, del).result, 1) << gone;
    std::vector<std::string> left;
    for (size_t k : {2u, 0u, 1u})
      if (es[k].name != gone) left.push_back(es[k].name);
    EXPECT_EQ(Names("r.zip"), left) << gone;
    for (const E& e : es) {
      if (e.name != gone) {
        EXPECT_EQ(EntryData(Abs("r.zip"), e.name), e.data) << gone << " " << e.name;
      }
    }
    UnzipArgs test;
    test.test = true;
    EXPECT_EQ(Extract("r.zip", test).result, 2) << gone;
  }
}

TEST(ZipEngine, DeleteMatchesNamesWithoutRegardToCase) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("A.txt", "a");
  WriteFile("dir/x.txt", "x");
  WriteFile("dir/sub/y", "y");
  WriteFile("other.txt", "o");
  ZipArgs add;
  add.recurse = true;
  add.dirEntries = true;
  ASSERT_GT(Add("x.zip", {"A.txt", "dir/*.*", "other.txt"}, add).result, 0);
  ZipArgs del;
  del.remove = true;
  Outcome r = Add("x.zip", {"a.TXT"}, del);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(Names("x.zip"), (std::vector<std::string>{"dir/", "dir/x.txt", "dir/sub/", "dir/sub/y", "other.txt"}));
  EXPECT_EQ(Add("x.zip", {"DIR\\*.*"}, del).result, 4);
  EXPECT_EQ(Names("x.zip"), (std::vector<std::string>{"other.txt"}));
  std::string before = ReadFile("x.zip");
  Outcome none = Add("x.zip", {"nothing*"}, del);
  EXPECT_EQ(none.result, 0);
  EXPECT_TRUE(none.HasError(ENG_E_NOTHING_TO_DO));
  EXPECT_EQ(ReadFile("x.zip"), before);
  EXPECT_EQ(Add("x.zip", {"*.*"}, del).result, 1);
  EXPECT_TRUE(Names("x.zip").empty());
  EXPECT_EQ(ReadFile("x.zip").size(), 22u);
}

TEST(UnzipEngine, ExtractTable) {
  enum Target { Absent, Older, Newer };
  struct Case {
    const char* mode;
    Target target;
    const char* result;  // contents of the target afterwards
  };
  const Case cases[] = {
      {"skip", Absent, "entry"},       {"skip", Older, "disk"},       {"skip", Newer, "disk"},
      {"overwrite", Absent, "entry"},  {"overwrite", Older, "entry"}, {"overwrite", Newer, "entry"},
      {"update", Absent, "entry"},     {"update", Older, "entry"},    {"update", Newer, "disk"},
      {"freshen", Absent, "<absent>"}, {"freshen", Older, "entry"},   {"freshen", Newer, "disk"},
  };
  TempDir t;
  {
    Cwd cwd(t.path());
    WriteFile("d/f.txt", "entry");
    SetMtime("d/f.txt", kT0);
    ASSERT_EQ(Add("x.zip", {"d/f.txt"}).result, 1);
  }
  for (bool dirNames : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.mode) + " target " + std::to_string(c.target) +
                   (dirNames ? " with folders" : " flat"));
      TempDir out;
      Cwd cwd(out.path());
      std::string target = dirNames ? "d/f.txt" : "f.txt";
      if (c.target != Absent) {
        WriteFile(target, "disk");
        SetMtime(target, c.target == Older ? kT0 - 100 : kT0 + 100);
      }
      UnzipArgs a;
      a.dirNames = dirNames;
      a.overwrite = std::string(c.mode) == "overwrite";
      a.update = std::string(c.mode) == "update";
      a.freshen = std::string(c.mode) == "freshen";
      Outcome r = Extract(t / "x.zip", a);
      std::string got = Exists(target) ? ReadFile(target) : "<absent>";
      EXPECT_EQ(got, c.result);
      bool extracted = std::string(c.result) == "entry" && !(c.target != Absent && got == "disk");
      EXPECT_EQ(r.result, extracted ? 1 : 0);
      if (extracted) {
        EXPECT_EQ(Mtime(target), kT0);
      }
      if (std::string(c.mode) == "skip" && c.target != Absent) {
        EXPECT_TRUE(r.HasError(ENG_E_EXISTS));
      }
      EXPECT_EQ(Exists("d"), dirNames && std::string(c.result) != "<absent>");
    }
  }
}

// The name is taken by a file, a folder or a link. Its refusal reads the
// same whether the entry is sound or damaged; a link is replaced, never
// followed; nothing else is left in the folder.
TEST(UnzipEngine, ATakenNameRefusesOrIsReplacedWhateverTheEntry) {
  TempDir t;
  {
    Cwd cwd(t.path());
    WriteFile("f.txt", TextBytes(200000, 3));
    ASSERT_EQ(Add("good.zip", {"f.txt"}).result, 1);
    std::string z = ReadFile("good.zip");
    z[List("good.zip")[0].localOffset + 30 + 5 + 3000] ^= 0x55;
    WriteFile("bad.zip", z);
    WriteFile("outside.txt", "outside");
  }
  enum Kind { File, Folder, Link };
  for (Kind kind : {File, Folder, Link}) {
    for (bool overwrite : {false, true}) {
      for (const char* archive : {"good.zip", "bad.zip"}) {
        SCOPED_TRACE(std::to_string(kind) + (overwrite ? " overwrite " : " keep ") + archive);
        TempDir out;
        Cwd cwd(out.path());
        if (kind == File) WriteFile("f.txt", "disk");
        if (kind == Folder) mkdir("f.txt", 0777);
        if (kind == Link) {
          ASSERT_EQ(symlink((t / "outside.txt").c_str(), "f.txt"), 0);
        }
        UnzipArgs a;
        a.overwrite = overwrite;
        Outcome r = Extract(t / archive, a);
        const bool good = std::string(archive) == "good.zip";
        const std::vector<std::string> errors = r.Messages();
        if (kind == Folder || !overwrite) {
          ASSERT_EQ(errors.size(), 1u);
          EXPECT_EQ(errors[0],
                    kind == Folder ? "f.txt: a folder of that name exists" : "f.txt: exists, not overwritten");
          EXPECT_EQ(r.result, 0);
        } else {
          EXPECT_EQ(r.result, good ? 1 : 0);
          EXPECT_EQ(errors.empty(), good);
        }
        struct stat st {};
        ASSERT_EQ(lstat("f.txt", &st), 0);
        const bool replaced = kind != Folder && overwrite && good;
        if (replaced) {
          EXPECT_TRUE(S_ISREG(st.st_mode));
          EXPECT_EQ(ReadFile("f.txt"), TextBytes(200000, 3));
        } else {
          EXPECT_EQ(S_ISDIR(st.st_mode), kind == Folder);
          EXPECT_EQ(S_ISLNK(st.st_mode), kind == Link);
          if (kind == File) {
            EXPECT_EQ(ReadFile("f.txt"), "disk");
          }
        }
        EXPECT_EQ(ReadFile(t / "outside.txt"), "outside");
        size_t names = 0;
        for (const auto& d : std::filesystem::directory_iterator(out.path())) names += d.path().filename() != "";
        EXPECT_EQ(names, 1u);
      }
    }
  }
}

TEST(UnzipEngine, TestModeFindsAFlippedByteAndAWrongPassword) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("a.txt", TextBytes(100000, 8));
  WriteFile("b.txt", TextBytes(5000, 9));
  ASSERT_EQ(Add("x.zip", {"a.txt", "b.txt"}).result, 2);
  UnzipArgs test;
  test.test = true;
  Outcome ok = Extract("x.zip", test);
  EXPECT_EQ(ok.result, 2);
  EXPECT_EQ(ok.Messages().back(), "No errors detected in compressed data of x.zip");
  std::string z = ReadFile("x.zip");
  auto listed = List("x.zip");
  z[listed[0].localOffset + 30 + 5 + 100] ^= 0x20;  // inside a.txt's data
  WriteFile("bad.zip", z);
  Outcome bad = Extract("bad.zip", test);
  EXPECT_EQ(bad.result, 1);
  EXPECT_TRUE(bad.HasError(ENG_E_CRC) || bad.HasError(ENG_E_DATA));
  EXPECT_FALSE(Exists("a.txt.part"));

  ZipArgs enc;
  enc.encrypt = true;
  enc.password = "right";
  ASSERT_EQ(Add("e.zip", {"a.txt", "b.txt"}, enc).result, 2);
  test.password = "wrong";
  Outcome wrong = Extract("e.zip", test);
  EXPECT_EQ(wrong.result, 0);
  int passwordMessages = 0;
  for (int c : wrong.ErrorCodes()) passwordMessages += c == ENG_E_PASSWORD;
  EXPECT_EQ(passwordMessages, 3);  // one per entry, and the summary
  test.password = "right";
  EXPECT_EQ(Extract("e.zip", test).result, 2);
  test.password.clear();
  EXPECT_TRUE(Extract("e.zip", test).HasError(ENG_E_PASSWORD));
  // Extracting with the password gives the data back.
  TempDir out;
  Cwd in(out.path());
  UnzipArgs x;
  x.password = "right";
  EXPECT_EQ(Extract(t / "e.zip", x).result, 2);
  EXPECT_EQ(ReadFile("a.txt"), TextBytes(100000, 8));
}

namespace zb = testsupport::zipbytes;

// A stored entry made by hand, with the CRC of its data.
zb::TEntry StoredEntry(const std::string& name, const std::string& data) {
  zb::TEntry e;
  e.name = name;
  e.data = data;
  e.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
  return e;
}

// The names in a folder.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& d : std::filesystem::directory_iterator(dir)) names.push_back(d.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A stored entry whose data no longer matches its CRC (one byte changed):
// extracting it is a CRC error that leaves no file, and the test finds it.
TEST(UnzipEngine, AStoredEntryThatFailsItsCrcIsAnErrorAndLeavesNoFile) {
  TempDir t;
  zb::TEntry bad = StoredEntry("bad.txt", "the data as it was written\n");
  bad.data[4] ^= 0x01;
  WriteFile(t / "x.zip", zb::BuildZip({StoredEntry("good.txt", "sound\n"), bad}));
  for (bool test : {false, true}) {
    SCOPED_TRACE(test ? "test" : "extract");
    TempDir out;
    Cwd cwd(out.path());
    UnzipArgs a;
    a.test = test;
    Outcome r = Extract(t / "x.zip", a);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.HasError(ENG_E_CRC));
    EXPECT_EQ(Listing(out.path()), test ? std::vector<std::string>{} : std::vector<std::string>{"good.txt"});
  }
}

// An entry encrypted by hand with a known 12-byte header, whose last byte
// is the check byte (the CRC's high byte, or the time's with flag bit 3):
// the right password extracts and tests it; a wrong one that the check
// byte rejects is refused before any data is read, and leaves no file.
TEST(UnzipEngine, TheCheckByteRefusesAWrongPassword) {
  namespace zc = testsupport::zipcrypt;
  const std::string data = "the entry's data, stored\n";
  for (uint16_t flag : {uint16_t(1), uint16_t(9)}) {
    SCOPED_TRACE(flag);
    TempDir t;
    const std::string zip = zc::EncryptedStoredZip("secret.txt", data, "right", flag);
    WriteFile(t / "e.zip", zip);
    const std::string head = zip.substr(30 + 10, 12);
    ASSERT_EQ(uint32_t(zc::CheckByteAs("right", head)), flag & 8 ? 0x6Bu : zc::Crc32(data) >> 24);
    for (const char* wrong : {"wrong", "Right"}) {
      const uint32_t check = zc::CheckByteAs(wrong, head);
      ASSERT_TRUE(check != 0x6B && check != zc::Crc32(data) >> 24) << wrong;
    }
    for (bool test : {false, true}) {
      SCOPED_TRACE(test ? "test" : "extract");
      TempDir out;
      Cwd cwd(out.path());
      UnzipArgs a;
      a.test = test;
      for (const char* wrong : {"wrong", "Right"}) {
        a.password = wrong;
        const Outcome r = Extract(t / "e.zip", a);
        EXPECT_EQ(r.result, 0);
        ASSERT_FALSE(r.Messages().empty());
        EXPECT_EQ(r.Messages().front(), "secret.txt: wrong password");
        EXPECT_EQ(r.ErrorCodes().front(), ENG_E_PASSWORD);
        EXPECT_TRUE(Listing(out.path()).empty());
      }
      a.password = "right";
      EXPECT_EQ(Extract(t / "e.zip", a).result, 1);
      if (!test) {
        EXPECT_EQ(ReadFile("secret.txt"), data);
      }
    }
  }
}

// With someone to ask, a wrong password that the check byte rejects asks
// for another, and the right one extracts the entry.
TEST(UnzipEngine, AWrongPasswordTheCheckByteRejectsAsksForAnother) {
  namespace zc = testsupport::zipcrypt;
  struct Asking : eng::Reporter {
    std::vector<std::pair<std::string, bool>> asked;
    bool Report(int, int, int64_t, std::string_view) override { return true; }
    int AskPassword(std::string_view name, bool again, std::string& password) override {
      asked.emplace_back(std::string(name), again);
      password = asked.size() == 1 ? "still wrong" : "right";
      return 0;
    }
  };
  TempDir t;
  const std::string zip = zc::EncryptedStoredZip("secret.txt", "data\n", "right");
  for (const char* wrong : {"wrong", "still wrong"}) {
    const uint32_t check = zc::CheckByteAs(wrong, zip.substr(30 + 10, 12));
    ASSERT_TRUE(check != 0x6B && check != zc::Crc32("data\n") >> 24) << wrong;
  }
  WriteFile(t / "e.zip", zip);
  Cwd cwd(t.path());
  eng::UnzipOptions o;
  o.archive = t / "e.zip";
  o.password = "wrong";
  o.askPassword = true;
  Asking r;
  EXPECT_EQ(eng::RunUnzip(o, r), 1);
  const std::vector<std::pair<std::string, bool>> asked = {{"secret.txt", false}, {"secret.txt", true}};
  EXPECT_EQ(r.asked, asked);
  EXPECT_EQ(ReadFile("secret.txt"), "data\n");
}

// An extract that fails before it makes a file (a full disk, an entry
// without its password) leaves none of the folders it made, only those
// that were there, and counts what it made: a folder entry only where its
// folder stands. A run that makes a file, or fails nothing, keeps them.
TEST(UnzipEngine, AnExtractThatMakesNoFileLeavesNoFolderItMade) {
  namespace zb = testsupport::zipbytes;
  namespace fault = plat::io::fault;
  auto entry = [](const std::string& name, const std::string& data = "", bool sealed = false) {
    zb::TEntry e;
    e.name = name;
    e.data = data;
    e.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    if (name.back() == '/') e.external = 0x41ED0010;
    if (sealed) e.flag = 1;
    return e;
  };
  TempDir t;
  WriteFile(t / "plain.zip", zb::BuildZip({entry("top/"), entry("top/sub/"), entry("top/sub/f.txt", "data")}));
  WriteFile(t / "sealed.zip", zb::BuildZip({entry("top/"), entry("top/sub/"), entry("top/sub/f.txt", "x", true)}));
  WriteFile(t / "folders.zip", zb::BuildZip({entry("top/"), entry("top/sub/")}));
  WriteFile(t / "mixed.zip", zb::BuildZip({entry("top/"), entry("top/f.txt", "x", true), entry("g.txt", "g")}));
  struct Case {
    const char* archive;
    bool dirNames, fullDisk;
    const char* there;  // a folder made before the run, or ""
    int result;
    std::map<std::string, std::string> left;
    const char* said;  // the failure, or "" for none
  };
  const char* const kNoPassword = "top/sub/f.txt: encrypted, no password given";
  const Case cases[] = {
      {"plain.zip", true, true, "", 0, {}, "top/sub/f.txt: write error: "},
      {"sealed.zip", true, false, "", 0, {}, kNoPassword},
      {"sealed.zip", true, false, "top", 1, {{"top/", ""}}, kNoPassword},
      {"sealed.zip", false, false, "", 0, {}, kNoPassword},
      {"folders.zip", true, false, "", 2, {{"top/", ""}, {"top/sub/", ""}}, ""},
      {"mixed.zip", true, false, "", 2, {{"top/", ""}, {"g.txt", "g"}}, "top/f.txt: encrypted, no password given"},
  };
  struct Said : eng::Reporter {
    std::vector<std::string> messages;
    bool Report(int action, int, int64_t, std::string_view text) override {
      if (action == ENG_ACT_MESSAGE) messages.emplace_back(text);
      return true;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + (c.dirNames ? " with folders" : " flat") +
                 (c.fullDisk ? " full disk " : " ") + c.there);
    TempDir out;
    if (*c.there) {
      ASSERT_EQ(mkdir((out / c.there).c_str(), 0777), 0);
    }
    Cwd in(out.path());
    eng::UnzipOptions o;
    o.archive = t / c.archive;
    o.dirNames = c.dirNames;
    Said said;
    fault::ScopedFaults faults;
    if (c.fullDisk) fault::FailNthCall(1, ENOSPC, true, fault::Op::Write);
    EXPECT_EQ(eng::RunUnzip(o, said), c.result) << ::testing::PrintToString(said.messages);
    EXPECT_EQ(Tree(out.path()), c.left);
    ASSERT_EQ(said.messages.size(), *c.said ? 1u : 0u) << ::testing::PrintToString(said.messages);
    if (*c.said) {
      EXPECT_EQ(said.messages[0].rfind(c.said, 0), 0u) << said.messages[0];
    }
  }
}

// A cancel before the first file is written (at the first entry's
// announcement, at the total, or at the password prompt of the first file)
// leaves none of the folders the run made, however deep; a folder that was
// there stays.
TEST(UnzipEngine, ACancelBeforeTheFirstFileLeavesNoFolderItMade) {
  namespace zb = testsupport::zipbytes;
  auto entry = [](const std::string& name, const std::string& data = "", bool sealed = false) {
    zb::TEntry e;
    e.name = name;
    e.data = data;
    e.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    if (name.back() == '/') e.external = 0x41ED0010;
    if (sealed) e.flag = 1;
    return e;
  };
  TempDir t;
  WriteFile(t / "deep.zip", zb::BuildZip({entry("top/"), entry("top/a/"), entry("top/a/b/"), entry("top/a/b/c/"),
                                          entry("top/a/b/c/f.txt", "data"), entry("top/g.txt", "g")}));
  WriteFile(t / "sealed.zip", zb::BuildZip({entry("top/a/b/f.txt", "x", true), entry("top/g.txt", "g")}));
  struct Canceller : eng::Reporter {
    int action;
    bool Report(int a, int, int64_t, std::string_view) override { return a != action; }
    int AskPassword(std::string_view, bool, std::string&) override { return -1; }
  };
  struct Case {
    const char* archive;
    int action;         // the callback answered with a cancel
    const char* there;  // a folder made before the run, or ""
  } cases[] = {{"deep.zip", ENG_ACT_NEW_FILE, ""},
               {"deep.zip", ENG_ACT_TOTAL_SIZE, ""},
               {"deep.zip", ENG_ACT_NEW_FILE, "top"},
               {"sealed.zip", ENG_ACT_PASSWORD, ""},
               {"sealed.zip", ENG_ACT_PASSWORD, "top"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " " + std::to_string(c.action) + " " + c.there);
    for (int round = 0; round < 20; ++round) {
      TempDir out;
      if (*c.there) {
        ASSERT_EQ(mkdir((out / c.there).c_str(), 0777), 0);
      }
      const int folder = open(out.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      eng::UnzipOptions o;
      o.archive = t / c.archive;
      o.folder = folder;
      o.dirNames = true;
      o.askPassword = c.action == ENG_ACT_PASSWORD;
      Canceller cancel;
      cancel.action = c.action;
      EXPECT_EQ(eng::RunUnzip(o, cancel), 0);
      close(folder);
      std::map<std::string, std::string> left;
      if (*c.there) left[std::string(c.there) + "/"] = "";
      ASSERT_EQ(Tree(out.path()), left) << "round " << round;
    }
  }
}

// Other writers give the local header extra fields the directory lacks,
// and the other way round: the data starts after the local header's own.
TEST(UnzipEngine, ExtraFieldsThatDifferBetweenLocalHeaderAndDirectoryAreSkipped) {
  const std::string time = std::string("\x55\x54\x05\x00\x01\x00\x00\x21\x5a", 9);  // "UT": a modification time
  const std::string owner = std::string("\x75\x78\x0b\x00\x01\x04\xe8\x03\x00\x00\x04\xe8\x03\x00\x00", 15);  // "ux"
  zb::TEntry local = StoredEntry("local.txt", "only the local header has extra fields\n");
  local.localExtra = time + owner;
  zb::TEntry central = StoredEntry("central.txt", "only the directory has one\n");
  central.extra = time;
  zb::TEntry both = StoredEntry("both.txt", "each has its own length\n");
  both.localExtra = time + owner;
  both.extra = time;
  TempDir t;
  WriteFile(t / "x.zip", zb::BuildZip({local, central, both}));
  for (bool test : {false, true}) {
    SCOPED_TRACE(test ? "test" : "extract");
    TempDir out;
    Cwd cwd(out.path());
    UnzipArgs a;
    a.test = test;
    Outcome r = Extract(t / "x.zip", a);
    EXPECT_EQ(r.result, 3);
    for (const Event& e : r.events)
      if (e.action == ENG_ACT_MESSAGE) {
        EXPECT_EQ(e.error, 0) << e.text;
      }
    if (!test) {
      EXPECT_EQ(ReadFile("local.txt"), local.data);
      EXPECT_EQ(ReadFile("central.txt"), central.data);
      EXPECT_EQ(ReadFile("both.txt"), both.data);
    }
  }
}

TEST(UnzipEngine, TraversalCorpusWritesNothingOutside) {
  TempDir t;
  std::string outside = t / "outside";
  mkdir(outside.c_str(), 0777);
  std::string base = t / "base";
  mkdir(base.c_str(), 0777);
  RawEntry link{"ln", outside};
  link.mode = 0120777;
  RawEntry setuid{"suid.sh", "#!/bin/sh\n"};
  setuid.mode = 0104755;
  RawEntry plain{"plain.txt", "plain"};
  plain.mode = 0100644;
  std::vector<RawEntry> entries = {
      {"../x", "1"},
      {"/tmp/abs-engtest-x", "2"},
      {"C:\\x", "3"},
      {"..\\x", "4"},
      {"a/../../x", "5"},
      link,
      {"ln/y.txt", "6"},
      {"pre/z.txt", "7"},
      {"victim.txt", "8"},
      {"ok/z.txt", "safe"},
      setuid,
      plain,
      {"win\\dir\\w.txt", "w"},
  };
  WriteFile(t / "evil.zip", BuildZip(entries));
  // Links planted in the target folder beforehand.
  ASSERT_EQ(symlink(outside.c_str(), (base + "/pre").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/victim.txt").c_str(), (base + "/victim.txt").c_str()), 0);
  Cwd cwd(base);
  UnzipArgs a;
  a.overwrite = true;
  Outcome r = Extract(t / "evil.zip", a);
  auto msgs = r.Messages();
  for (const char* refused : {"../x", "/tmp/abs-engtest-x", "C:\\x", "..\\x", "a/../../x"}) {
    bool named = std::any_of(msgs.begin(), msgs.end(),
                             [&](const std::string& m) { return m.find(refused) != std::string::npos; });
    EXPECT_TRUE(named) << refused;
  }
  EXPECT_TRUE(r.HasError(ENG_E_UNSAFE_NAME));
  EXPECT_TRUE(r.HasError(ENG_E_SKIPPED_TYPE));  // the link entry
  EXPECT_TRUE(r.HasError(ENG_E_TARGET_PATH));   // pre/ is a link
  EXPECT_TRUE(Tree(outside).empty());
  EXPECT_FALSE(Exists("/tmp/abs-engtest-x"));
  auto tree = Tree(t.path());
  for (auto& [name, data] : tree)
    EXPECT_TRUE(name.rfind("base/", 0) == 0 || name == "base/" || name == "outside/" || name == "evil.zip") << name;
  EXPECT_EQ(ReadFile("ok/z.txt"), "safe");
  EXPECT_EQ(ReadFile("ln/y.txt"), "6");  // a real folder, not the link
  EXPECT_EQ(ReadFile("win/dir/w.txt"), "w");
  struct stat st {};
  ASSERT_EQ(lstat("victim.txt", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));  // the planted link was replaced, not followed
  EXPECT_EQ(ReadFile("victim.txt"), "8");
  ASSERT_EQ(stat("suid.sh", &st), 0);
  EXPECT_EQ(st.st_mode & 07000, 0u);
  EXPECT_NE(st.st_mode & 0100, 0u);
  ASSERT_EQ(stat("plain.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  EXPECT_EQ(r.result, 6);  // ok/z.txt, ln/y.txt, victim.txt, suid.sh, plain.txt, win/dir/w.txt
}

// Runs f in a child process; returns its wait status.
template <class F>
int InChild(F f) {
  pid_t pid = fork();
  if (pid == 0) {
    f();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// A writer holds the archive for its whole read-modify-write. Here the
// test is the first writer: it locks the archive, replaces it with one
// holding a new entry, and lets go; an add started meanwhile waits, says
// so, and then adds to the new archive, so no entry is lost.
TEST(ZipEngine, SecondWriterWaitsAndWorksOnTheNewArchive) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("a.txt", "a");
  WriteFile("b.txt", "b");
  WriteFile("c.txt", "c");
  ASSERT_EQ(Add("x.zip", {"a.txt"}).result, 1);
  const int held = open("x.zip", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    close(held);  // the lock stays with the parent's descriptor only
    ZipArgs a;
    a.archive = "x.zip";
    a.specs = {"b.txt"};
    bool waited = false;
    Outcome r = Engines::Get().Zip(a, [&](const EngineCallbackRecord& rec) {
      if (rec.ActionCode == ENG_ACT_MESSAGE && std::string(rec.MessageText).find("waiting") != std::string::npos &&
          !waited) {
        waited = true;
        (void)!write(ready[1], "w", 1);
      }
      return 0;
    });
    _exit(waited && r.result == 1 ? 0 : 1);
  }
  close(ready[1]);
  char c = 0;
  const bool childWaits = read(ready[0], &c, 1) == 1;
  close(ready[0]);
  EXPECT_TRUE(childWaits);
  // The first writer's own change, made beside and renamed over.
  WriteFile("y.zip", ReadFile("x.zip"));
  ASSERT_EQ(Add("y.zip", {"c.txt"}).result, 1);
  ASSERT_EQ(rename("y.zip", "x.zip"), 0);
  close(held);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<std::string> names;
  for (const Listed& e : List(Abs("x.zip"))) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

// Two writers making the same new archive: the second waits for the first
// and adds to what it made. One that ends up writing nothing leaves no file.
TEST(ZipEngine, TwoWritersMakingOneNewArchiveKeepBoth) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("a.txt", "a");
  WriteFile("b.txt", "b");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    ZipArgs a;
    a.archive = "x.zip";
    a.specs = {"a.txt"};
    bool told = false;
    Outcome r = Engines::Get().Zip(a, [&](const EngineCallbackRecord& rec) {
      if (rec.ActionCode == ENG_ACT_NEW_FILE && !told) {
        told = true;
        (void)!write(ready[1], "a", 1);
        usleep(300 * 1000);  // the other writer comes now
      }
      return 0;
    });
    _exit(r.result == 1 ? 0 : 1);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  const Outcome second = Add("x.zip", {"b.txt"});
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(second.result, 1);
  std::vector<std::string> names = Names("x.zip");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));

  const Outcome none = Add("new.zip", {"nothing-matches*"});
  EXPECT_EQ(none.result, 0);
  EXPECT_FALSE(std::filesystem::exists("new.zip"));
}

TEST(ZipEngine, CancelFailureAndKillLeaveTheOldArchive) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("old.txt", "old entry");
  ASSERT_EQ(Add("x.zip", {"old.txt"}).result, 1);
  const std::string before = ReadFile("x.zip");
  WriteFile("src/big.bin", RandomBytes(6 << 20, 10));
  WriteFile("src/text.txt", TextBytes(4 << 20, 11));
  auto untouched = [&] {
    EXPECT_EQ(ReadFile("x.zip"), before);
    EXPECT_TRUE(Exists("src/big.bin"));
    EXPECT_TRUE(Exists("src/text.txt"));
    auto tree = Tree(t.path());
    EXPECT_EQ(tree.size(), 5u) << ::testing::PrintToString(tree.size());  // no stray files
  };
  ZipArgs move;
  move.move = true;
  move.archive = "x.zip";
  move.specs = {"src/*.*"};
  // Cancel at the first progress report.
  Outcome r = Engines::Get().Zip(move, [](const EngineCallbackRecord& rec) {
    return rec.ActionCode == ENG_ACT_PROGRESS ? -1 : 0;
  });
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.HasError(ENG_E_CANCELLED));
  untouched();
  // A write that fails part-way (file size limit).
  int status = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {
      1 << 20, 1 << 20
    };
    setrlimit(RLIMIT_FSIZE, &lim);
    Outcome f = Engines::Get().Zip(move);
    _exit(f.result == 0 && f.HasError(ENG_E_WRITE) ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  untouched();
  // Killed in the middle.
  status = InChild([&] {
    Engines::Get().Zip(move, [](const EngineCallbackRecord& rec) {
      if (rec.ActionCode == ENG_ACT_PROGRESS) raise(SIGKILL);
      return 0;
    });
  });
  EXPECT_TRUE(WIFSIGNALED(status));
  untouched();
  // And when it completes, the sources go.
  EXPECT_EQ(Engines::Get().Zip(move).result, 2);
  EXPECT_FALSE(Exists("src/big.bin"));
  EXPECT_EQ(EntryData(Abs("x.zip"), "src/big.bin"), RandomBytes(6 << 20, 10));
  EXPECT_EQ(EntryData(Abs("x.zip"), "old.txt"), "old entry");
}

TEST(ZipEngine, SpecialFilesLinksAndLimits) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("d/real.txt", "real");
  ASSERT_EQ(mkfifo("d/fifo", 0600), 0);
  ASSERT_EQ(symlink("real.txt", "d/link.txt"), 0);
  ASSERT_EQ(symlink("missing", "d/broken"), 0);
  Outcome r = Add("x.zip", {"d/*.*"});
  EXPECT_EQ(r.result, 2);
  EXPECT_TRUE(r.HasError(ENG_E_SKIPPED_TYPE));
  EXPECT_EQ(Names("x.zip"), (std::vector<std::string>{"d/link.txt", "d/real.txt"}));
  EXPECT_EQ(EntryData(Abs("x.zip"), "d/link.txt"), "real");
  // A file of 4 GiB would need ZIP64 (sparse, so it costs no disk).
  int fd = open("huge", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(1) << 32), 0);
  close(fd);
  std::string before = ReadFile("x.zip");
  Outcome big = Add("x.zip", {"huge"});
  EXPECT_EQ(big.result, 0);
  EXPECT_TRUE(big.HasError(ENG_E_TOO_LARGE));
  EXPECT_EQ(ReadFile("x.zip"), before);
  // One byte less is the 32-bit fields' escape value: still refused, and the
  // message says so truly.
  ASSERT_EQ(truncate("huge", (off_t(1) << 32) - 1), 0);
  big = Add("x.zip", {"huge"});
  EXPECT_TRUE(big.HasError(ENG_E_TOO_LARGE));
  const std::vector<std::string> texts = big.Messages();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "huge: 4,294,967,295 bytes or more would need ZIP64; refused"),
            texts.end());
  EXPECT_EQ(ReadFile("x.zip"), before);
  // Not an archive: refused, never overwritten.
  WriteFile("notzip.zip", "this is no archive at all, and longer than twenty-two bytes");
  Outcome notzip = Add("notzip.zip", {"d/real.txt"});
  EXPECT_EQ(notzip.result, 0);
  EXPECT_TRUE(notzip.HasError(ENG_E_FORMAT));
  EXPECT_EQ(ReadFile("notzip.zip"), "this is no archive at all, and longer than twenty-two bytes");
}

TEST(ZipEngine, AttributesNamesAndTimes) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("f.txt", "f");
  WriteFile("g.txt", "g");
  WriteFile("caf\xc3\xa9.txt", "utf8");
  SetMtime("f.txt", kT0);
  SetMtime("g.txt", kT0 + 3600);
  SetMtime("caf\xc3\xa9.txt", kT0);
  chmod("g.txt", 0755);
  ZipArgs a;
  a.zipTime = true;
  ASSERT_EQ(Add("x.zip", {"f.txt", "g.txt", "caf\xc3\xa9.txt"}, a).result, 3);
  auto listed = List("x.zip");
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].madeBy >> 8, 3);
  EXPECT_EQ(listed[1].extAttr >> 16, 0100755u);
  EXPECT_EQ(listed[0].flags & 0x800, 0);
  EXPECT_EQ(listed[2].flags & 0x800, 0x800);
  EXPECT_EQ(Mtime("x.zip"), kT0 + 3600);
  ZipArgs dos;
  dos.forceDos = true;
  ASSERT_EQ(Add("d.zip", {"f.txt"}, dos).result, 1);
  listed = List("d.zip");
  EXPECT_EQ(listed[0].madeBy >> 8, 0);
  EXPECT_EQ(listed[0].extAttr, 0x20u);
  TempDir out;
  Cwd in(out.path());
  ASSERT_EQ(Extract(t / "x.zip").result, 3);
  EXPECT_EQ(Mtime("g.txt"), kT0 + 3600);
  struct stat st {};
  stat("g.txt", &st);
  EXPECT_NE(st.st_mode & 0100, 0u);
  EXPECT_EQ(ReadFile("caf\xc3\xa9.txt"), "utf8");
}

// An extraction cut short (killed, or a file-size limit with or without
// its signal) leaves no file under the entry's name and no temporary; a
// file it was replacing stays as it was.
TEST(UnzipEngine, InterruptedExtractionLeavesNoFile) {
  TempDir t;
  Cwd cwd(t.path());
  WriteFile("s/big.bin", RandomBytes(6 << 20, 12));
  ASSERT_EQ(Add("x.zip", {"s/big.bin"}).result, 1);
  const std::string archive = t / "x.zip";
  auto limited = [&](bool ignoreSignal, bool overwrite) {
    return InChild([&] {
      if (ignoreSignal) signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim {
        1 << 20, 1 << 20
      };
      setrlimit(RLIMIT_FSIZE, &lim);
      UnzipArgs a{archive, {}, {}};
      a.overwrite = overwrite;
      Outcome r = Engines::Get().Unzip(a);
      _exit(r.result == 0 && r.HasError(ENG_E_WRITE) ? 0 : 1);
    });
  };
  // Files by name and size (a partial file would print megabytes); the
  // folders an entry's path needs may stay.
  auto listing = [](const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& [name, data] : Tree(dir))
      if (name.back() != '/') out.push_back(name + " " + std::to_string(data.size()));
    return out;
  };
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing a file" : "new file");
    TempDir out;
    Cwd in(out.path());
    if (existing) WriteFile("s/big.bin", "old");
    const auto before = listing(out.path());
    int status = limited(false, existing);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(listing(out.path()), before);
    status = limited(true, existing);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(listing(out.path()), before);
    status = InChild([&] {
      UnzipArgs a{archive, {}, {}};
      a.overwrite = existing;
      Engines::Get().Unzip(a, [](const EngineCallbackRecord& rec) {
        if (rec.ActionCode == ENG_ACT_PROGRESS) raise(SIGKILL);
        return 0;
      });
    });
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    // The workers may have finished the file before the first report
    // reached the kill: then it is whole, never partial. A replacement
    // killed between naming its finished temporary and the rename leaves
    // the old file as it was beside that whole temporary.
    const auto after = listing(out.path());
    if (after != before) {
      const bool wholeInPlace = after == std::vector<std::string>{"s/big.bin 6291456"};
      const bool wholeBeside = existing && after.size() == 2 && after[1] == "s/big.bin 3" &&
                               after[0].rfind("s/.big.bin.", 0) == 0 && after[0].size() > 13 &&
                               after[0].ends_with(".part 6291456");
      EXPECT_TRUE(wholeInPlace || wholeBeside) << ::testing::PrintToString(after);
    }
  }
}

TEST(UnzipEngine, CancelStopsExtraction) {
  TempDir t;
  Cwd cwd(t.path());
  for (int i = 0; i < 40; ++i) WriteFile("s/f" + std::to_string(i), TextBytes(50000, uint32_t(i)));
  ASSERT_EQ(Add("x.zip", {"s/*.*"}).result, 40);
  TempDir out;
  Cwd in(out.path());
  int files = 0;
  Outcome r = Engines::Get().Unzip(UnzipArgs{t / "x.zip", {}, {}}, [&](const EngineCallbackRecord& rec) {
    if (rec.ActionCode == ENG_ACT_NEW_FILE && ++files == 5) return -1;
    return 0;
  });
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.HasError(ENG_E_CANCELLED));
  EXPECT_EQ(r.events.back().action, ENG_ACT_END_OF_BATCH);
  // No half-written file is left behind.
  for (auto& [name, data] : Tree(out.path())) {
    if (name.back() == '/') continue;
    int i = std::stoi(name.substr(3));
    EXPECT_EQ(data, TextBytes(50000, uint32_t(i))) << name;
  }
}

}  // namespace

namespace {

// A method the engine does not decode is named in words with its number,
// once a run, with the entries it kept back; the others are extracted.
TEST(UnzipEngine, UnsupportedMethodsAreNamedOncePerRun) {
  TempDir t;
  Cwd cwd(t.path());
  std::vector<RawEntry> entries;
  const std::vector<std::pair<std::string, uint16_t>> methods = {{"a.txt", 0},  {"b.txt", 12}, {"c.txt", 99},
                                                                 {"d.txt", 12}, {"e.txt", 77}, {"f.txt", 9},
                                                                 {"g.txt", 12}};
  for (const auto& [name, method] : methods) entries.push_back({name, name + " data"});
  std::string z = BuildZip(entries);
  // Each entry's method in its local and central headers.
  size_t local = 0, central = z.find(std::string("PK\x01\x02", 4));
  for (const auto& [name, method] : methods) {
    local = z.find(std::string("PK\x03\x04", 4), local);
    z[local + 8] = char(method);
    z[central + 10] = char(method);
    local += 4;
    central = z.find(std::string("PK\x01\x02", 4), central + 4);
  }
  WriteFile("m.zip", z);
  for (bool test : {false, true}) {
    SCOPED_TRACE(test ? "test" : "extract");
    UnzipArgs a;
    a.archive = "m.zip";
    a.test = test;
    a.overwrite = true;
    const Outcome r = Engines::Get().Unzip(a);
    EXPECT_EQ(r.result, 1);
    const std::string done = test ? " not tested: " : " not extracted: ";
    std::vector<std::string> refusals;
    for (const Event& e : r.events)
      if (e.action == ENG_ACT_MESSAGE && e.error == ENG_E_METHOD && e.text.find(" have errors") == std::string::npos)
        refusals.push_back(e.text);
    EXPECT_EQ(refusals,
              (std::vector<std::string>{"BZip2 (method 12) is not supported; 3 entries" + done + "b.txt, d.txt, g.txt",
                                        "AES encryption (method 99) is not supported; 1 entry" + done + "c.txt",
                                        "method 77 is not supported; 1 entry" + done + "e.txt",
                                        "Deflate64 (method 9) is not supported; 1 entry" + done + "f.txt"}));
    if (test) {
      EXPECT_EQ(r.Messages().back(), "6 of 7 entries of m.zip have errors");
      EXPECT_EQ(r.ErrorCodes().back(), ENG_E_METHOD);
    }
  }
  EXPECT_EQ(ReadFile("a.txt"), "a.txt data");
  EXPECT_FALSE(Exists("b.txt"));
}

// A long list of entries kept back names the first ten and counts the rest.
TEST(UnzipEngine, UnsupportedMethodNamesTheFirstTenEntries) {
  TempDir t;
  Cwd cwd(t.path());
  const std::string ten = "f0.txt, f1.txt, f2.txt, f3.txt, f4.txt, f5.txt, f6.txt, f7.txt, f8.txt, f9.txt";
  for (const auto& [count, more] : {std::pair{25, " and 15 more"}, std::pair{11, " and 1 more"}, std::pair{10, ""}}) {
    std::vector<RawEntry> entries;
    for (int i = 0; i < count; ++i) entries.push_back({"f" + std::to_string(i) + ".txt", "x"});
    std::string z = BuildZip(entries);
    for (size_t at = 0; (at = z.find(std::string("PK\x01\x02", 4), at)) != std::string::npos; at += 4) z[at + 10] = 14;
    WriteFile("m.zip", z);
    UnzipArgs a;
    a.archive = "m.zip";
    a.test = true;
    const Outcome r = Engines::Get().Unzip(a);
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.Messages().size(), 2u);
    EXPECT_EQ(r.Messages()[0],
              "LZMA (method 14) is not supported; " + std::to_string(count) + " entries not tested: " + ten + more);
  }
}

// An archive of the longest name the disk takes is made and updated: its
// work file beside it fits the name limit, with the temporary folder
// beside it or on another file system (when /dev/shm is one). Its entry
// of the longest name is extracted, also over an older copy.
TEST(ZipEngine, TheLongestArchiveNamesAreUpdated) {
  TempDir t, out;
  struct stat shm {
  }, here{};
  const bool otherDisk = stat("/dev/shm", &shm) == 0 && stat(t.path().c_str(), &here) == 0 &&
                         shm.st_dev != here.st_dev && access("/dev/shm", W_OK) == 0;
  for (const bool wide : {false, true}) {
    const std::string zip = testsupport::LongName(255, ".zip", wide);
    const std::string entry = testsupport::LongName(255, ".txt", wide);
    {
      Cwd cwd(t.path());
      WriteFile(entry, "a");
      WriteFile("b.txt", "b");
      ZipArgs a;
      EXPECT_EQ(Add(zip, {entry}, a).result, 1);
      if (otherDisk) a.tempDir = "/dev/shm";
      EXPECT_EQ(Add(zip, {"b.txt"}, a).result, 1);
      EXPECT_EQ(EntryData(Abs(zip), entry), "a");
      EXPECT_EQ(EntryData(Abs(zip), "b.txt"), "b");
      EXPECT_EQ(Tree(t.path()).size(), 3u) << "a work file was left";
    }
    Cwd cwd(out.path());
    UnzipArgs x;
    x.overwrite = true;
    for (int run = 0; run < 2; ++run) EXPECT_EQ(Extract(t / zip, x).result, 2) << run;
    EXPECT_EQ(ReadFile(entry), "a");
    EXPECT_EQ(Tree(out.path()).size(), 2u) << "a work file was left";
    unlink(entry.c_str());
    unlink((t / zip).c_str());
    unlink((t / entry).c_str());
  }
}

TEST(ZipEngine, TemporaryFolderElsewhere) {
  TempDir t, other;
  Cwd cwd(t.path());
  WriteFile("a.txt", TextBytes(70000, 12));
  ZipArgs a;
  a.tempDir = other.path();
  EXPECT_EQ(Add("x.zip", {"a.txt"}, a).result, 1);
  EXPECT_EQ(EntryData(Abs("x.zip"), "a.txt"), TextBytes(70000, 12));
  EXPECT_TRUE(Tree(other.path()).empty());
  // A temporary folder on another file system (when /dev/shm is one).
  struct stat shm {
  }, here{};
  if (stat("/dev/shm", &shm) == 0 && stat(".", &here) == 0 && shm.st_dev != here.st_dev &&
      access("/dev/shm", W_OK) == 0) {
    a.tempDir = "/dev/shm";
    WriteFile("b.txt", "b");
    EXPECT_EQ(Add("x.zip", {"b.txt"}, a).result, 1);
    EXPECT_EQ(EntryData(Abs("x.zip"), "b.txt"), "b");
    EXPECT_EQ(EntryData(Abs("x.zip"), "a.txt"), TextBytes(70000, 12));
  }
}

}  // namespace

namespace {

// Names a user cannot type as a pattern of themselves: letter case pairs,
// wildcard characters, brackets, two entries of one name, a folder spelt
// two ways.
const std::vector<RawEntry> kPickable = {{"readme.txt", "lower"}, {"README.txt", "UPPER"}, {"other.txt", "other"},
                                         {"data*.txt", "star"},   {"data1.txt", "one"},    {"data2.txt", "two"},
                                         {"data?.txt", "query"},  {"[ab].txt", "bracket"}, {"a.txt", "a"},
                                         {"same.txt", "first"},   {"same.txt", "second"},  {"Docs/x.txt", "x"},
                                         {"docs/y.txt", "y"}};

std::vector<std::string> NamesBut(size_t place) {
  std::vector<std::string> out;
  for (size_t i = 0; i < kPickable.size(); ++i)
    if (i != place) out.push_back(kPickable[i].name);
  return out;
}

}  // namespace

// An entry picked by its place and name is that entry alone, whatever its
// name would match as a pattern: delete, extract and test, every place.
TEST(EntryPicks, EachPlaceIsThatEntryAloneForEveryCommand) {
  TempDir t;
  WriteFile(t / "pick.zip", BuildZip(kPickable));
  for (size_t place = 0; place < kPickable.size(); ++place) {
    const RawEntry& e = kPickable[place];
    SCOPED_TRACE(std::to_string(place) + " " + e.name);
    const std::pair<uint32_t, std::string> pick{uint32_t(place), e.name};
    {
      TempDir out;
      Cwd cwd(out.path());
      UnzipArgs x;
      x.picks = {pick};
      EXPECT_EQ(Extract(t / "pick.zip", x).result, 1);
      std::map<std::string, std::string> files = Tree(out.path());
      std::erase_if(files, [](const auto& f) { return f.first.back() == '/'; });
      EXPECT_EQ(files, (std::map<std::string, std::string>{{e.name, e.data}}));
    }
    UnzipArgs test;
    test.test = true;
    test.picks = {pick};
    EXPECT_EQ(Extract(t / "pick.zip", test).result, 1);
    ZipArgs del;
    del.remove = true;
    del.picks = {pick};
    WriteFile(t / "del.zip", BuildZip(kPickable));
    EXPECT_EQ(Engines::Get()
                  .Zip([&] {
                    del.archive = t / "del.zip";
                    return del;
                  }())
                  .result,
              1);
    EXPECT_EQ(Names(t / "del.zip"), NamesBut(place));
  }
}

// A pick whose place holds another name now (the archive changed since it
// was listed) takes nothing: a delete deletes nothing at all, an extract
// writes the picks that still hold.
TEST(EntryPicks, APickNoLongerAtItsPlaceIsSaidAndADeleteDeletesNothing) {
  TempDir t;
  WriteFile(t / "pick.zip", BuildZip(kPickable));
  const std::string before = ReadFile(t / "pick.zip");
  ZipArgs del;
  del.archive = t / "pick.zip";
  del.remove = true;
  del.picks = {{2, "other.txt"}, {0, "README.txt"}};
  Outcome r = Engines::Get().Zip(del);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.HasError(ENG_E_NO_MATCH));
  EXPECT_EQ(ReadFile(t / "pick.zip"), before);
  del.picks = {{uint32_t(kPickable.size()), "a.txt"}};
  EXPECT_EQ(Engines::Get().Zip(del).result, 0);
  EXPECT_EQ(ReadFile(t / "pick.zip"), before);

  TempDir out;
  Cwd cwd(out.path());
  UnzipArgs x;
  x.picks = {{2, "other.txt"}, {0, "README.txt"}};
  r = Extract(t / "pick.zip", x);
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.HasError(ENG_E_NO_MATCH));
  EXPECT_EQ(Tree(out.path()), (std::map<std::string, std::string>{{"other.txt", "other"}}));
  // An add takes no picks.
  ZipArgs add;
  add.archive = t / "pick.zip";
  add.picks = {{2, "other.txt"}};
  EXPECT_TRUE(Engines::Get().Zip(add).HasError(ENG_E_REQUEST));
}

// Two picks that go to one file: the later in the directory is written,
// and the other is said with both places; a test takes both.
TEST(EntryPicks, PicksOfOneFileWriteTheLaterAndSayWhichWasTaken) {
  TempDir t;
  WriteFile(t / "pick.zip", BuildZip(kPickable));
  for (bool dirNames : {true, false}) {
    TempDir out;
    Cwd cwd(out.path());
    UnzipArgs x;
    x.dirNames = dirNames;
    x.overwrite = true;
    x.picks = {{10, "same.txt"}, {9, "same.txt"}, {11, "Docs/x.txt"}, {1, "README.txt"}};
    Outcome r = Extract(t / "pick.zip", x);
    EXPECT_EQ(r.result, 3);
    ASSERT_EQ(r.Messages().size(), 1u);
    EXPECT_EQ(r.Messages()[0],
              "same.txt (entry 10) was not extracted: same.txt holds one file, and entry 11 of "
              "that name was extracted to it");
    EXPECT_EQ(ReadFile("same.txt"), "second");
    EXPECT_EQ(ReadFile("README.txt"), "UPPER");
    EXPECT_FALSE(Exists("readme.txt"));
  }
  UnzipArgs test;
  test.test = true;
  test.picks = {{10, "same.txt"}, {9, "same.txt"}};
  EXPECT_EQ(Extract(t / "pick.zip", test).result, 2);
}

// A typed name keeps the case-blind, wildcard matching, except that a name
// without wildcards that an entry bears exactly takes only such entries.
TEST(EntryPicks, TypedSpecificationsMatchAsBeforeUnlessANameIsExact) {
  struct Case {
    const char* spec;
    std::vector<std::string> taken;
  };
  const Case cases[] = {
      {"readme.txt", {"readme.txt"}},
      {"README.txt", {"README.txt"}},
      {"Readme.TXT", {"readme.txt", "README.txt"}},
      {"data*.txt", {"data*.txt", "data1.txt", "data2.txt", "data?.txt"}},
      {"data?.txt", {"data*.txt", "data1.txt", "data2.txt", "data?.txt"}},
      {"[ab].txt", {"[ab].txt"}},
      {"same.txt", {"same.txt", "same.txt"}},
      {"docs/*.*", {"Docs/x.txt", "docs/y.txt"}},
  };
  TempDir t;
  WriteFile(t / "pick.zip", BuildZip(kPickable));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    UnzipArgs test;
    test.test = true;
    test.specs = {c.spec};
    EXPECT_EQ(Extract(t / "pick.zip", test).result, int(c.taken.size()));
    WriteFile(t / "del.zip", BuildZip(kPickable));
    EXPECT_EQ(Add(t / "del.zip", {c.spec},
                  [] {
                    ZipArgs d;
                    d.remove = true;
                    return d;
                  }())
                  .result,
              int(c.taken.size()));
    std::vector<std::string> left = Names(t / "del.zip");
    for (const std::string& n : c.taken) left.push_back(n);
    std::vector<std::string> all;
    for (const RawEntry& e : kPickable) all.push_back(e.name);
    std::sort(left.begin(), left.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(left, all);
  }
}
