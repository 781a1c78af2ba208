// One table of awkward archives, read by every reader we have: the
// component's listing, the engines' test and extract, and the
// self-extractor stub's payload reader. Each must see the same entries
// under the same names, or all must refuse the archive.
#include "SfxFile.h"
#include "ZipTestUtil.h"
#include "engines/EngineAbi.h"
#include "engines/Engines.h"
#include "zip/ZipArchiver.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

using namespace ztest;

namespace {

struct Item {
  std::string name;
  std::string data = "data";
  uint16_t madeBy = 0x0314;
  uint16_t flag = 0;
  std::string extra;
  std::string localName;  // the local header's name when it disagrees
};

Item It(std::string name, std::string data = "data", uint16_t madeBy = 0x0314, uint16_t flag = 0,
        std::string extra = {}, std::string localName = {}) {
  Item it;
  it.name = std::move(name);
  it.data = std::move(data);
  it.madeBy = madeBy;
  it.flag = flag;
  it.extra = std::move(extra);
  it.localName = std::move(localName);
  return it;
}

TEntry ToEntry(const Item& it, bool local) {
  TEntry e;
  e.name = local && !it.localName.empty() ? it.localName : it.name;
  e.data = it.data;
  e.madeBy = it.madeBy;
  e.flag = it.flag;
  e.extra = local ? std::string() : it.extra;
  e.crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), uInt(it.data.size())));
  return e;
}

// prefix + locals + directory + end record + comment + trailing. A count
// above the records the directory holds makes a damaged directory.
std::string Build(const std::vector<Item>& items, const std::string& prefix, bool shift, const std::string& comment,
                  const std::string& trailing, int extraCount = 0) {
  std::string locals, central;
  const auto base = shift ? uint32_t(prefix.size()) : 0u;
  for (const Item& it : items) {
    central += CentralHeader(ToEntry(it, false), base + uint32_t(locals.size()));
    locals += LocalHeader(ToEntry(it, true));
  }
  const auto n = uint16_t(items.size() + size_t(extraCount));
  return prefix + locals + central +
         EndRecordBytes(0, 0, n, n, uint32_t(central.size()), base + uint32_t(locals.size()), comment) + trailing;
}

std::string UnicodePathExtra(const std::string& raw, const std::string& utf8, bool rightCrc) {
  std::string x;
  Le16(x, 0x7075);
  Le16(x, uint32_t(5 + utf8.size()));
  x += char(1);
  const auto crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(raw.data()), uInt(raw.size())));
  Le32(x, rightCrc ? crc : crc ^ 1u);
  return x + utf8;
}

// The stub's 256-byte header in front of the archive.
std::string SfxHeader() {
  std::string h = "MPU";
  h += char(0x20);
  h += char(0);
  h += char(0);
  h += char(0);
  h.resize(256, '\0');
  return h;
}

struct Names : eng::Reporter {
  std::vector<std::string> started;
  int errors = 0;
  bool Report(int action, int error, int64_t, std::string_view text) override {
    if (action == ENG_ACT_NEW_FILE) started.emplace_back(text);
    if (action == ENG_ACT_MESSAGE && error != 0) ++errors;
    return true;
  }
};

struct Seen {
  bool refused = false;
  std::vector<std::string> names;
};

Seen ComponentList(const std::string& path) {
  zip::TZipArchiver z;
  z.Unattended = true;
  z.SetZipFilename(path);
  Seen s;
  s.refused = z.ZipFilename().empty();
  for (const auto& e : z.DirEntries) s.names.push_back(e.FileName.str());
  return s;
}

// Runs the decompressing engine as the component and the stub run it.
Seen EngineRun(const std::string& path, const std::string& folder, bool test) {
  char old[4096];
  EXPECT_NE(::getcwd(old, sizeof old), nullptr);
  EXPECT_EQ(::chdir(folder.c_str()), 0);
  eng::UnzipOptions o;
  o.archive = path;
  o.test = test;
  o.dirNames = true;
  o.overwrite = true;
  Names r;
  const int done = eng::RunUnzip(o, r);
  EXPECT_EQ(::chdir(old), 0);
  Seen s;
  s.names = r.started;
  // A refused archive starts no entry and says why.
  s.refused = r.started.empty() && r.errors > 0;
  if (!s.refused) {
    EXPECT_EQ(done, int(r.started.size())) << path << (test ? " test" : " extract");
    EXPECT_EQ(r.errors, 0) << path;
  }
  return s;
}

struct TrickyCase {
  const char* label;
  std::vector<Item> items;
  std::string prefix;
  bool shift = false;
  std::string comment;
  std::string trailing;
  int extraCount = 0;
  std::vector<std::string> expect;  // names every reader sees; empty: refused
};

std::vector<TrickyCase> Cases() {
  const std::vector<Item> two = {It("readme.txt"), It("docs/guide.txt", std::string(300, 'g'))};
  const std::vector<std::string> twoNames = {"readme.txt", "docs/guide.txt"};
  const std::string emptyRecord = EndRecordBytes(0, 0, 0, 0, 0, 0, "");
  const std::string prog =
      "\x7f"
      "ELF" +
      std::string(700, 'S');
  std::vector<TrickyCase> c;
  c.push_back({"plain", two, "", false, "", "", 0, twoNames});
  c.push_back({"comment holding a signature", two, "", false, "see PK\x05\x06 here", "", 0, twoNames});
  c.push_back({"comment ending in a whole empty end record", two, "", false, "note" + emptyRecord, "", 0, twoNames});
  c.push_back({"comment that is a whole empty end record", two, "", false, emptyRecord, "", 0, twoNames});
  c.push_back({"prefix, offsets shifted", two, prog, true, "", "", 0, twoNames});
  c.push_back({"prefix, offsets unshifted", two, prog, false, "", "", 0, twoNames});
  c.push_back({"trailing garbage", two, "", false, "c", std::string(37, 'G'), 0, twoNames});
  c.push_back({"duplicate names",
               {It("same.txt", "one"), It("same.txt", "two")},
               "",
               false,
               "",
               "",
               0,
               {"same.txt", "same.txt"}});
  c.push_back({"flag 11 with bytes that are no UTF-8",
               {It("bad\xFF.txt", "x", 0x0314, 0x0800)},
               "",
               false,
               "",
               "",
               0,
               {"bad\xC2\xA0.txt"}});
  c.push_back({"Unix name that is no UTF-8", {It("caf\xE9.txt")}, "", false, "", "", 0, {"caf\xCE\x98.txt"}});
  c.push_back({"Unix name in UTF-8", {It("caf\xC3\xA9.txt")}, "", false, "", "", 0, {"caf\xC3\xA9.txt"}});
  c.push_back({"MS-DOS name",
               {It("\x81"
                   "ber.txt",
                   "x", 0x0014)},
               "",
               false,
               "",
               "",
               0,
               {"\xC3\xBC"
                "ber.txt"}});
  c.push_back({"overlong UTF-8 from Unix", {It("a\xC0\xAF.txt")}, "", false, "", "", 0, {"a\xE2\x94\x94\xC2\xBB.txt"}});
  c.push_back({"surrogate in UTF-8 from Unix",
               {It("a\xED\xA0\x80.txt")},
               "",
               false,
               "",
               "",
               0,
               {"a\xCF\x86\xC3\xA1\xC3\x87.txt"}});
  c.push_back({"Unicode path field",
               {It("u.txt", "x", 0x0014, 0, UnicodePathExtra("u.txt", "\xC3\xBC.txt", true))},
               "",
               false,
               "",
               "",
               0,
               {"\xC3\xBC.txt"}});
  c.push_back({"Unicode path field with a wrong CRC",
               {It("u.txt", "x", 0x0014, 0, UnicodePathExtra("u.txt", "\xC3\xBC.txt", false))},
               "",
               false,
               "",
               "",
               0,
               {"u.txt"}});
  c.push_back({"local header disagrees with its central header",
               {It("good.txt", "payload", 0x0314, 0, "", "../evil.txt")},
               "",
               false,
               "",
               "",
               0,
               {"good.txt"}});
  c.push_back({"end record counts more entries than there are", two, "", false, "", "", 1, {}});
  {
    // Directories read a piece at a time: records larger than a piece, and
    // many records with names stored as they read and names decoded from
    // code page 437 in turn.
    auto bigExtra = [](size_t n, char fill) {
      std::string x;
      Le16(x, 0x9999);
      Le16(x, uint32_t(n - 4));
      return x + std::string(n - 4, fill);
    };
    c.push_back({"records larger than a read piece",
                 {It("first.txt", "1", 0x0314, 0, bigExtra(65535, 'a')), It("second.txt", "2"),
                  It("third.txt", "3", 0x0314, 0, bigExtra(40000, 'b')),
                  It("fourth.txt", "4", 0x0314, 0, bigExtra(65535, 'c'))},
                 "",
                 false,
                 "",
                 "",
                 0,
                 {"first.txt", "second.txt", "third.txt", "fourth.txt"}});
    std::vector<Item> many;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
      const std::string n = std::to_string(i);
      if (i % 3 == 0) {
        many.push_back(It("d" + std::to_string(i % 7) + "/\x81" + n + ".txt", n, 0x0014));
        names.push_back("d" + std::to_string(i % 7) + "/\xC3\xBC" + n + ".txt");
      } else {
        many.push_back(It("d" + std::to_string(i % 7) + "/file" + n + ".txt", n));
        names.push_back(many.back().name);
      }
    }
    c.push_back({"many records over several read pieces", many, "", false, "", "", 0, names});
  }
  return c;
}

TEST(TrickyArchives, EveryReaderSeesTheSameEntries) {
  TempDir dir;
  int n = 0;
  for (const TrickyCase& t : Cases()) {
    for (bool asSfx : {false, true}) {
      SCOPED_TRACE(std::string(t.label) + (asSfx ? " (self-extractor)" : ""));
      const std::string bytes =
          Build(t.items, asSfx ? t.prefix + SfxHeader() : t.prefix, t.shift, t.comment, t.trailing, t.extraCount);
      const std::string path = dir / ("case" + std::to_string(n++) + (asSfx ? ".exe" : ".zip"));
      WriteFile(path, bytes);
      const std::string out = dir / ("out" + std::to_string(n));
      std::filesystem::create_directory(out);

      const Seen listed = ComponentList(path);
      const Seen tested = EngineRun(path, out, true);
      const Seen extracted = EngineRun(path, out, false);
      if (t.expect.empty()) {
        EXPECT_TRUE(listed.refused);
        EXPECT_TRUE(tested.refused);
        EXPECT_TRUE(extracted.refused);
      } else {
        EXPECT_FALSE(listed.refused);
        EXPECT_EQ(listed.names, t.expect);
        EXPECT_EQ(tested.names, listed.names);
        EXPECT_EQ(extracted.names, listed.names);
        for (const std::string& name : extracted.names)
          EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + name)) << name;
        EXPECT_FALSE(std::filesystem::exists(dir / "evil.txt"));
      }
      if (asSfx) {
        sfx::Payload p;
        std::string why;
        const bool ok = sfx::ReadPayloadBytes(bytes, p, why);
        EXPECT_EQ(ok, !t.expect.empty()) << why;
        std::vector<std::string> names;
        for (const auto& e : p.entries) names.push_back(e.name);
        if (ok) {
          EXPECT_EQ(names, listed.names);
        }
      }
    }
  }
}

// The middle one of three records says its data runs 1 or 29 bytes into
// the next record's local header: within that header's fixed 30 bytes,
// which belong to the next record as much as its data does. Its local
// header has no name, so its data starts right after them. The directory
// lists the records in their order and the other way round.
std::vector<std::pair<const char*, std::string>> DataRunningIntoTheNextHeader(const std::string& prefix) {
  std::vector<std::pair<const char*, std::string>> out;
  const auto base = uint32_t(prefix.size());
  auto entry = [](const std::string& name, const std::string& data) {
    TEntry e;
    e.name = name;
    e.data = data;
    e.crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    return e;
  };
  struct Shape {
    const char* label;
    uint32_t into;
    bool backwards;
  };
  for (const Shape& sh : {Shape{"data running 1 byte into the next local header", 1, false},
                          Shape{"data running 29 bytes into the next local header", 29, false},
                          Shape{"data running 1 byte into the next local header, listed backwards", 1, true},
                          Shape{"data running 29 bytes into the next local header, listed backwards", 29, true}}) {
    const TEntry a = entry("a.txt", "alpha"), b = entry("b.txt", "bravo bravo"), c = entry("c.txt", "charlie");
    TEntry bLocal = b;
    bLocal.name.clear();
    const std::string locals = LocalHeader(a) + LocalHeader(bLocal) + LocalHeader(c);
    const uint32_t atB = base + uint32_t(LocalHeader(a).size()), atC = atB + uint32_t(LocalHeader(bLocal).size());
    std::string lying = CentralHeader(b, atB);
    Set32(lying, 20, uint32_t(b.data.size()) + sh.into);
    Set32(lying, 24, uint32_t(b.data.size()) + sh.into);
    const std::string first = CentralHeader(a, base), last = CentralHeader(c, atC);
    const std::string central = sh.backwards ? last + lying + first : first + lying + last;
    out.emplace_back(sh.label,
                     prefix + locals + central +
                         EndRecordBytes(0, 0, 3, 3, uint32_t(central.size()), base + uint32_t(locals.size()), ""));
  }
  return out;
}

// Archives whose entries share bytes: many central entries naming one
// local record (each copy expands the same data again), a record whose
// data runs into the next one, and one laid into the directory. Every
// reader refuses them before writing anything.
std::vector<std::pair<const char*, std::string>> OverlappingArchives(const std::string& prefix) {
  std::vector<std::pair<const char*, std::string>> out;
  const auto base = uint32_t(prefix.size());
  auto entry = [](const std::string& name, const std::string& data) {
    TEntry e;
    e.name = name;
    e.data = data;
    e.crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    return e;
  };
  {
    const TEntry big = entry("big.bin", std::string(4096, 'z'));
    const std::string local = LocalHeader(big);
    std::string central;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
      TEntry e = big;
      e.name = "copy" + std::to_string(i) + ".bin";
      central += CentralHeader(e, base);
    }
    out.emplace_back("one record named by many entries",
                     prefix + local + central +
                         EndRecordBytes(0, 0, n, n, uint32_t(central.size()), base + uint32_t(local.size()), ""));
  }
  {
    // The first entry's data holds the whole second record.
    const TEntry inner = entry("inner.txt", "inner data");
    const std::string innerLocal = LocalHeader(inner);
    const TEntry outer = entry("outer.txt", std::string(8, 'o') + innerLocal);
    const std::string outerLocal = LocalHeader(outer);
    const uint32_t innerAt = base + uint32_t(outerLocal.size() - innerLocal.size());
    const std::string central = CentralHeader(outer, base) + CentralHeader(inner, innerAt);
    out.emplace_back("a record inside another's data",
                     prefix + outerLocal + central +
                         EndRecordBytes(0, 0, 2, 2, uint32_t(central.size()), base + uint32_t(outerLocal.size()), ""));
    // The same, the inner record listed first: out of the records' order.
    const std::string swapped = CentralHeader(inner, innerAt) + CentralHeader(outer, base);
    out.emplace_back("a record inside another's data, listed first",
                     prefix + outerLocal + swapped +
                         EndRecordBytes(0, 0, 2, 2, uint32_t(swapped.size()), base + uint32_t(outerLocal.size()), ""));
  }
  {
    // A record whose data runs on into the directory.
    TEntry e = entry("long.txt", "data");
    const std::string local = LocalHeader(e);
    TEntry lying = e;
    lying.data = std::string(40, 'x');
    std::string central = CentralHeader(lying, base);
    out.emplace_back("data running into the directory",
                     prefix + local + central +
                         EndRecordBytes(0, 0, 1, 1, uint32_t(central.size()), base + uint32_t(local.size()), ""));
  }
  for (auto& shape : DataRunningIntoTheNextHeader(prefix)) out.push_back(std::move(shape));
  return out;
}

// The compressing engine's delete over the archive, which reads its
// directory before anything else: the message it stops with; the archive
// must be left as it was.
std::string RewriteRefusal(const std::string& path) {
  struct Last : eng::Reporter {
    std::string text;
    bool Report(int action, int error, int64_t, std::string_view t) override {
      if (action == ENG_ACT_MESSAGE && error != 0) text = t;
      return true;
    }
  };
  const std::string before = ReadFile(path);
  eng::ZipOptions o;
  o.remove = true;
  o.archive = path;
  o.specs = {"*.*"};
  Last r;
  EXPECT_EQ(eng::RunZip(o, r), 0);
  EXPECT_TRUE(ReadFile(path) == before);
  return r.text;
}

// A directory may list the records in any order; records that share no
// byte are sound whatever the order.
TEST(TrickyArchives, RecordsListedOutOfTheirOrderAreSound) {
  TempDir dir;
  std::vector<TEntry> es(2);
  for (int i = 0; i < 2; ++i) {
    es[i].name = i == 0 ? "one.txt" : "two.txt";
    es[i].data = std::string(100 + i, char('a' + i));
    es[i].crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(es[i].data.data()), uInt(es[i].data.size())));
  }
  const std::string first = LocalHeader(es[0]), second = LocalHeader(es[1]);
  const std::string central = CentralHeader(es[1], uint32_t(first.size())) + CentralHeader(es[0], 0);
  WriteFile(dir / "backwards.zip",
            first + second + central +
                EndRecordBytes(0, 0, 2, 2, uint32_t(central.size()), uint32_t(first.size() + second.size()), ""));
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  const Seen listed = ComponentList(dir / "backwards.zip");
  EXPECT_FALSE(listed.refused);
  EXPECT_EQ(listed.names, (std::vector<std::string>{es[1].name, es[0].name}));
  EXPECT_EQ(EngineRun(dir / "backwards.zip", out, true).names, listed.names);
  EXPECT_EQ(EngineRun(dir / "backwards.zip", out, false).names, listed.names);
}

TEST(TrickyArchives, OverlappingEntriesAreRefusedByEveryReader) {
  TempDir dir;
  int n = 0;
  for (bool asSfx : {false, true}) {
    for (const auto& [label, bytes] : OverlappingArchives(asSfx ? SfxHeader() : std::string())) {
      SCOPED_TRACE(std::string(label) + (asSfx ? " (self-extractor)" : ""));
      const std::string path = dir / ("bomb" + std::to_string(n++) + (asSfx ? ".exe" : ".zip"));
      WriteFile(path, bytes);
      const std::string out = dir / ("out" + std::to_string(n));
      std::filesystem::create_directory(out);
      EXPECT_TRUE(ComponentList(path).refused);
      EXPECT_TRUE(EngineRun(path, out, true).refused);
      EXPECT_TRUE(EngineRun(path, out, false).refused);
      EXPECT_TRUE(std::filesystem::is_empty(out));
      EXPECT_NE(RewriteRefusal(path).find("overlap"), std::string::npos);
      if (asSfx) {
        sfx::Payload p;
        std::string why;
        EXPECT_FALSE(sfx::ReadPayloadBytes(bytes, p, why));
        EXPECT_NE(why.find("overlap"), std::string::npos) << why;
      }
    }
  }
}

}  // namespace

namespace {

// The 64-bit extra field (0x0001) with the given values in its order.
std::string Zip64Extra(std::initializer_list<uint64_t> values) {
  std::string x;
  Le16(x, 0x0001);
  Le16(x, uint32_t(8 * values.size()));
  for (uint64_t v : values) {
    Le32(x, uint32_t(v));
    Le32(x, uint32_t(v >> 32));
  }
  return x;
}

void Le64(std::string& s, uint64_t v) {
  Le32(s, uint32_t(v));
  Le32(s, uint32_t(v >> 32));
}

// How the 64-bit format shows in a small archive, as writers make it.
struct Wide {
  bool localMarks = false;    // local sizes at the mark, the values in its extra field
  bool centralMark = false;   // the central size at the mark, its value in the extra field
  uint64_t centralValue = 0;  // that value (0: the real one)
  bool endMark = false;       // the end record's offset at the mark
  bool zip64End = true;       // the 64-bit end record and locator stand in front of it
  uint64_t zip64Entries = 0;  // the 64-bit record's count (0: the real one)
  bool offsetMark = false;    // the central offset at the mark too, its value in the extra field
};

// The 64-bit end record (one volume, entries counted, the directory's size
// and offset) and its locator, for a directory ending where they start.
std::string Zip64EndRecords(uint64_t entries, uint64_t cdSize, uint64_t cdOffset) {
  std::string tail;
  Le32(tail, 0x06064b50);
  Le64(tail, 44);
  Le16(tail, 0x032d);
  Le16(tail, 45);
  Le32(tail, 0);
  Le32(tail, 0);
  Le64(tail, entries);
  Le64(tail, entries);
  Le64(tail, cdSize);
  Le64(tail, cdOffset);
  Le32(tail, 0x07064b50);
  Le32(tail, 0);
  Le64(tail, cdOffset + cdSize);
  Le32(tail, 1);
  return tail;
}

// prefix + local + directory + [64-bit end record + locator] + end record.
std::string BuildWide(const Wide& w, const std::string& prefix = "", bool shift = true) {
  TEntry e;
  e.name = "pipe.txt";
  e.data = "from a pipe\n";
  e.crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
  const uint64_t size = e.data.size();
  if (w.localMarks) e.localExtra = Zip64Extra({size, size});
  const uint64_t base = shift ? prefix.size() : 0;
  if (w.centralMark && w.offsetMark) e.extra = Zip64Extra({w.centralValue ? w.centralValue : size, base});
  else if (w.centralMark) e.extra = Zip64Extra({w.centralValue ? w.centralValue : size});
  std::string local = LocalHeader(e);
  if (w.localMarks) {
    Set32(local, 18, 0xFFFFFFFFu);
    Set32(local, 22, 0xFFFFFFFFu);
  }
  std::string central = CentralHeader(e, uint32_t(base));
  if (w.centralMark) Set32(central, 24, 0xFFFFFFFFu);
  if (w.offsetMark) Set32(central, 42, 0xFFFFFFFFu);
  const uint64_t cdOffset = base + local.size();
  std::string tail;
  if (w.zip64End) tail = Zip64EndRecords(w.zip64Entries ? w.zip64Entries : 1, central.size(), cdOffset);
  return prefix + local + central + tail +
         EndRecordBytes(0, 0, 1, 1, uint32_t(central.size()), w.endMark ? 0xFFFFFFFFu : uint32_t(cdOffset), "");
}

struct Recorded : eng::Reporter {
  std::vector<std::pair<int, std::string>> messages;
  bool Report(int action, int error, int64_t, std::string_view text) override {
    if (action == ENG_ACT_MESSAGE) messages.emplace_back(error, std::string(text));
    return true;
  }
};

// The compressing engine deletes or adds in the archive at path.
int RunZipOn(const std::string& path, const std::vector<std::string>& specs, bool remove, const std::string& folder) {
  char old[4096];
  EXPECT_NE(::getcwd(old, sizeof old), nullptr);
  EXPECT_EQ(::chdir(folder.c_str()), 0);
  eng::ZipOptions o;
  o.archive = path;
  o.specs = specs;
  o.remove = remove;
  Recorded r;
  const int done = eng::RunZip(o, r);
  EXPECT_EQ(::chdir(old), 0);
  for (const auto& [code, text] : r.messages) EXPECT_EQ(code, 0) << text;
  return done;
}

}  // namespace

// Archives that carry the 64-bit records although every value fits the
// classic ones (zip reading a pipe, a forced format) read as classic
// archives in every reader; adding to them writes a classic archive.
TEST(TrickyArchives, SmallArchivesWithSixtyFourBitRecordsAreRead) {
  TempDir dir;
  const std::string prog =
      "\x7f"
      "ELF" +
      std::string(300, 'S');
  struct Case {
    const char* label;
    Wide wide;
    std::string prefix;
    bool shift;
  };
  const Case cases[] = {
      {"64-bit end records in front of a classic one, local sizes in the extra field",
       {true, false, 0, false, true, 0},
       "",
       true},
      {"forced format: size and directory offset only in the 64-bit records", {true, true, 0, true, true, 0}, "", true},
      {"forced format behind a program, offsets shifted", {true, true, 0, true, true, 0}, prog, true},
      {"the local header's offset in the extra field too", {true, true, 0, true, true, 0, true}, "", true},
      {"the entry counts at the mark, the 64-bit record's counts", {false, false, 0, true, true, 0}, "", true},
      {"64-bit end records behind a program, offsets unshifted", {false, false, 0, false, true, 0}, prog, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir / ("wide" + std::to_string(n++) + ".zip");
    std::string bytes = BuildWide(c.wide, c.prefix, c.shift);
    if (std::string(c.label).find("counts") != std::string::npos) {
      Set16(bytes, bytes.size() - 22 + 8, 0xFFFF);
      Set16(bytes, bytes.size() - 22 + 10, 0xFFFF);
    }
    WriteFile(path, bytes);
    const std::string out = dir / ("out" + std::to_string(n));
    std::filesystem::create_directory(out);
    const Seen listed = ComponentList(path);
    ASSERT_FALSE(listed.refused);
    EXPECT_EQ(listed.names, std::vector<std::string>{"pipe.txt"});
    EXPECT_EQ(EngineRun(path, out, true).names, listed.names);
    EXPECT_EQ(EngineRun(path, out, false).names, listed.names);
    EXPECT_EQ(ReadFile(out + "/pipe.txt"), "from a pipe\n");
    // An added file goes in beside it, and the archive reads as before.
    WriteFile(dir / "added.txt", "added");
    EXPECT_EQ(RunZipOn(path, {"added.txt"}, false, dir.path()), 1);
    const Seen after = ComponentList(path);
    EXPECT_EQ(after.names, (std::vector<std::string>{"pipe.txt", "added.txt"}));
    std::filesystem::remove(out + "/pipe.txt");
    EXPECT_EQ(EngineRun(path, out, false).names, after.names);
    EXPECT_EQ(ReadFile(out + "/pipe.txt"), "from a pipe\n");
    // The new directory has the sizes in its own fields.
    const std::string written = ReadFile(path);
    const size_t cd = written.find("PK\x01\x02");
    ASSERT_NE(cd, std::string::npos);
    EXPECT_EQ(uint8_t(written[cd + 24]), 12u);
    EXPECT_EQ(written.find("PK\x06\x06"), std::string::npos);
  }
}

// 65,535 entries, the most the classic counts hold: the end record's counts
// at that value, with or without the 64-bit end record and locator in
// front of it (a forced-format writer puts them there, counting 65,535).
// Every reader takes them all; the count is no "does not fit".
TEST(TrickyArchives, TheMostEntriesTheClassicCountsHoldAreRead) {
  TempDir dir;
  constexpr uint32_t kMost = 0xFFFF;
  std::string locals, central;
  char name[8];
  for (uint32_t i = 0; i < kMost; ++i) {
    std::snprintf(name, sizeof name, "%05u", i);
    TEntry e;
    e.name = name;
    central += CentralHeader(e, uint32_t(locals.size()));
    locals += LocalHeader(e);
  }
  const std::string end = EndRecordBytes(0, 0, kMost, kMost, uint32_t(central.size()), uint32_t(locals.size()), "");
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "with the 64-bit end records" : "classic records only");
    const std::string tail = wide ? Zip64EndRecords(kMost, central.size(), locals.size()) : std::string();
    const std::string path = dir / (wide ? "forced.zip" : "classic.zip");
    WriteFile(path, locals + central + tail + end);
    const Seen listed = ComponentList(path);
    ASSERT_FALSE(listed.refused);
    ASSERT_EQ(listed.names.size(), size_t{kMost});
    EXPECT_EQ(listed.names.back(), "65534");
    const std::string out = dir / (wide ? "out-forced" : "out-classic");
    std::filesystem::create_directory(out);
    EXPECT_EQ(EngineRun(path, out, true).names.size(), size_t{kMost});
  }
}

// An archive whose values do not fit the classic records is refused by
// every reader, with the message that says so.
TEST(TrickyArchives, ArchivesThatNeedTheSixtyFourBitFormatAreRefused) {
  TempDir dir;
  struct Case {
    const char* label;
    Wide wide;
  };
  const Case cases[] = {
      {"a size of 5 GiB in the extra field", {false, true, 5ull << 30, false, true, 0}},
      {"a size of 4 GiB less one byte in the extra field", {false, true, 0xFFFFFFFFull, false, true, 0}},
      {"the directory offset at the mark without a 64-bit end record", {false, false, 0, true, false, 0}},
      {"more than 65,535 entries", {false, false, 0, false, true, 70000}},
      {"a size at the mark without an extra field", {false, true, 0, false, true, 0}},
      {"the directory offset at the mark in the 64-bit record too", {false, false, 0, true, true, 0}},
      {"a 64-bit end record that does not end at its locator", {false, false, 0, true, true, 0}},
      {"bytes between the 64-bit end record and its locator", {false, false, 0, true, true, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = BuildWide(c.wide);
    if (std::string(c.label).find("without an extra") != std::string::npos) {
      // The extra field's id no longer names the 64-bit one.
      const size_t cd = bytes.find("PK\x01\x02");
      bytes[cd + 46 + 8] = '\x09';
    }
    // The 64-bit end record stands 56 + 20 + 22 bytes before the end.
    const size_t zip64End = bytes.size() - 22 - 20 - 56;
    if (std::string(c.label).find("mark in the 64-bit") != std::string::npos) Set32(bytes, zip64End + 48, 0xFFFFFFFFu);
    if (std::string(c.label).find("does not end") != std::string::npos) Set32(bytes, zip64End + 4, 40);
    if (std::string(c.label).find("bytes between") != std::string::npos) bytes.insert(zip64End + 56, "12345678");
    if (c.wide.zip64Entries) {
      // The end record's counts at the mark.
      Set16(bytes, bytes.size() - 22 + 8, 0xFFFF);
      Set16(bytes, bytes.size() - 22 + 10, 0xFFFF);
    }
    const std::string path = dir / ("big" + std::to_string(n++) + ".zip");
    WriteFile(path, bytes);
    zip::TZipArchiver z;
    z.Unattended = true;
    std::vector<int> ids;
    z.OnMessage = [&](zip::TZipArchiver& s, int, const std::string&) { ids.push_back(s.LastErrCode); };
    z.SetZipFilename(path);
    EXPECT_TRUE(z.ZipFilename().empty());
    EXPECT_NE(std::find(ids.begin(), ids.end(), zip::msg::Zip64NotSupported), ids.end());
    const std::string out = dir / ("out" + std::to_string(n));
    std::filesystem::create_directory(out);
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(out.c_str()), 0);
    eng::UnzipOptions o;
    o.archive = path;
    Recorded r;
    EXPECT_EQ(eng::RunUnzip(o, r), 0);
    ASSERT_EQ(::chdir(old), 0);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages.front().first, ENG_E_TOO_LARGE) << r.messages.front().second;
    EXPECT_TRUE(std::filesystem::is_empty(out));
  }
}
