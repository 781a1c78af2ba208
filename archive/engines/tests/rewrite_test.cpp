// Rewrites of an archive larger than the compressing engine's read pieces:
// its directory is read a piece at a time, the local headers through a
// window, and the kept entries' records are read again for the new
// directory. Deleting from such an archive must give exactly the archive of
// the entries left, whatever the piece edges, and a failure anywhere must
// leave the old archive as it was.
#include "Harness.h"

#include "engines/Engines.h"
#include "platform/FileIoTesting.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace th;

uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v & 0xff);
  s[at + 1] = char((v >> 8) & 0xff);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, v & 0xffff);
  Put16(s, at + 2, v >> 16);
}

// 2,500 entries with long names: a directory of about 400 KB and 2 MB of
// records of uneven sizes, so that pieces, windows and records meet at
// every kind of edge.
const std::vector<RawEntry>& ManyEntries() {
  static const std::vector<RawEntry> es = [] {
    std::vector<RawEntry> v;
    for (int i = 0; i < 2500; ++i) {
      RawEntry e;
      e.name = "d" + std::to_string(i / 100) + "/" + std::string(100, char('a' + i % 26)) + std::to_string(i) + ".txt";
      e.data = TextBytes(200 + size_t(i * 37) % 900, uint32_t(i));
      v.push_back(std::move(e));
    }
    return v;
  }();
  return es;
}

std::vector<RawEntry> Without(const std::vector<RawEntry>& es, const std::function<bool(size_t)>& gone) {
  std::vector<RawEntry> left;
  for (size_t i = 0; i < es.size(); ++i)
    if (!gone(i)) left.push_back(es[i]);
  return left;
}

// Where the central directory starts, from the end record.
size_t DirectoryStart(const std::string& zip) { return Le32(zip, zip.size() - 22 + 16); }

TEST(ZipRewrite, DeletingFromAnArchiveOfManyPiecesLeavesExactlyTheRest) {
  const auto& es = ManyEntries();
  struct Case {
    const char* spec;
    std::function<bool(size_t)> gone;
  };
  const std::vector<Case> cases = {
      {"d0/aaaa*0.txt", [](size_t i) { return i == 0; }},     // the first entry, nothing in front of the rest
      {"d24/*2499.txt", [](size_t i) { return i == 2499; }},  // the last: one run of every other record
      {"d12/*.*", [](size_t i) { return i / 100 == 12; }},    // a stretch in the middle
      {"*7.txt", [](size_t i) { return i % 10 == 7; }},       // every tenth: many short runs
  };
  TempDir t;
  Cwd cwd(t.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    WriteFile("m.zip", BuildZip(es));
    ZipArgs del;
    del.remove = true;
    del.archive = "m.zip";
    del.specs = {c.spec};
    const std::vector<RawEntry> left = Without(es, c.gone);
    const Outcome r = Engines::Get().Zip(del);
    EXPECT_EQ(r.result, int(es.size() - left.size()));
    EXPECT_TRUE(ReadFile("m.zip") == BuildZip(left));
  }
}

// Records messages of a run made in this process (where the I/O faults are
// planned).
struct Messages : eng::Reporter {
  std::vector<std::pair<int, std::string>> got;
  bool Report(int action, int error, int64_t, std::string_view text) override {
    if (action == ENG_ACT_MESSAGE) got.emplace_back(error, std::string(text));
    return true;
  }
};

TEST(ZipRewrite, AFailedReadOrWriteAnywhereLeavesTheOldArchive) {
  namespace fault = plat::io::fault;
  const auto& es = ManyEntries();
  const std::string before = BuildZip(es);
  const std::string after = BuildZip(Without(es, [](size_t i) { return i / 100 == 12 || i == 2499; }));
  TempDir t;
  eng::ZipOptions o;
  o.remove = true;
  o.archive = t.path() + "/m.zip";
  o.specs = {"d12/*.*", "d24/*2499.txt"};
  int64_t calls = 0;
  {
    WriteFile(o.archive, before);
    fault::ScopedFaults guard;
    fault::FailNthCall(INT64_MAX, EIO);
    Messages m;
    ASSERT_EQ(eng::RunZip(o, m), 101);
    calls = fault::CallCount();
    ASSERT_TRUE(ReadFile(o.archive) == after);
  }
  ASSERT_GT(calls, 10);
  for (int64_t n = 1; n <= calls; ++n) {
    for (bool persistent : {false, true}) {
      SCOPED_TRACE("call " + std::to_string(n) + (persistent ? " and every later one" : " alone"));
      WriteFile(o.archive, before);
      Messages m;
      int done;
      {
        fault::ScopedFaults guard;
        fault::FailNthCall(n, persistent ? ENOSPC : EIO, persistent);
        done = eng::RunZip(o, m);
      }
      EXPECT_EQ(Tree(t.path()).size(), 1u);  // nothing left beside it
      if (done == 0) {
        EXPECT_TRUE(ReadFile(o.archive) == before);
        EXPECT_FALSE(m.got.empty());
        bool error = false;
        for (const auto& [code, text] : m.got) error |= code != ENG_OK;
        EXPECT_TRUE(error);
      } else {
        EXPECT_EQ(done, 101);
        EXPECT_TRUE(ReadFile(o.archive) == after);
      }
    }
  }
}

// The new archive is flushed to the disk before it is put in place: a
// flush that fails (the disk lost the write) fails the run and the old
// archive stays. The flush is the last write of a run.
TEST(ZipRewrite, AFailedFlushBeforeTheRenameLeavesTheOldArchive) {
  namespace fault = plat::io::fault;
  const auto& es = ManyEntries();
  const std::string before = BuildZip(es);
  TempDir t;
  eng::ZipOptions o;
  o.remove = true;
  o.archive = t.path() + "/m.zip";
  o.specs = {"d12/*.*"};
  int64_t writes = 0;
  {
    WriteFile(o.archive, before);
    fault::ScopedFaults guard;
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    Messages m;
    ASSERT_EQ(eng::RunZip(o, m), 100);
    writes = fault::CallCount(fault::Op::Write);
  }
  WriteFile(o.archive, before);
  Messages m;
  int done;
  {
    fault::ScopedFaults guard;
    fault::FailNthCall(writes, EIO, false, fault::Op::Write);
    done = eng::RunZip(o, m);
  }
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(ReadFile(o.archive) == before);
  EXPECT_EQ(Tree(t.path()).size(), 1u);
  ASSERT_FALSE(m.got.empty());
  EXPECT_EQ(m.got.back().first, ENG_E_WRITE);
  EXPECT_EQ(m.got.back().second, "cannot write the new archive " + o.archive + ": " + std::strerror(EIO));
}

// Where the kth central record starts.
size_t RecordAt(const std::string& zip, size_t k) {
  size_t at = DirectoryStart(zip);
  auto get16 = [&](size_t p) { return size_t(uint8_t(zip[p])) | size_t(uint8_t(zip[p + 1])) << 8; };
  for (size_t i = 0; i < k; ++i) at += 46 + get16(at + 28) + get16(at + 30) + get16(at + 32);
  return at;
}

// A program that takes no lock changes kept entries' records while the run
// goes on: a record it reads again that is not in every byte of its fixed
// part and name the one it read first stops the run, rather than write a
// directory that does not describe the entries.
TEST(ZipRewrite, ARecordChangedDuringTheRunStopsIt) {
  const auto& es = ManyEntries();
  const std::string sound = BuildZip(es);
  const size_t first = RecordAt(sound, 1);    // the first record kept
  const size_t late = RecordAt(sound, 2400);  // one read again in a later window
  auto flip = [](size_t at) { return [at](std::string& z) { z[at] = char(z[at] ^ 1); }; };
  struct Case {
    std::string what;
    std::function<void(std::string&)> change;
  };
  std::vector<Case> cases = {
      {"a comment it does not have", [&](std::string& z) { Put16(z, first + 32, 5); }},
      {"a byte of the name", flip(first + 46 + es[1].name.size() - 5)},
      {"the CRC, later", flip(late + 16)},
      {"two records of one length changed places",
       [&](std::string& z) {
         const size_t second = RecordAt(sound, 2), third = RecordAt(sound, 3);
         ASSERT_EQ(second - first, third - second);
         const std::string one = z.substr(first, second - first);
         z.replace(first, one.size(), z.substr(second, one.size()));
         z.replace(second, one.size(), one);
       }},
      {"another archive of the same layout copied over it",
       [&](std::string& z) {
         std::vector<RawEntry> other = es;
         for (RawEntry& e : other) e.data[0] = char(e.data[0] ^ 1);
         z = BuildZip(other);
       }},
  };
  const std::pair<const char*, size_t> fields[] = {{"signature", 0},
                                                   {"made by", 4},
                                                   {"version needed", 6},
                                                   {"flags", 8},
                                                   {"method", 10},
                                                   {"time", 12},
                                                   {"CRC", 16},
                                                   {"compressed size", 20},
                                                   {"size", 24},
                                                   {"disk", 34},
                                                   {"internal attributes", 36},
                                                   {"external attributes", 38},
                                                   {"offset", 42}};
  for (const auto& [field, at] : fields) cases.push_back({std::string("the ") + field + " alone", flip(first + at)});
  TempDir t;
  Cwd cwd(t.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string changed = sound;
    c.change(changed);
    ASSERT_FALSE(changed == sound);
    WriteFile("m.zip", sound);
    ZipArgs del;
    del.remove = true;
    del.archive = "m.zip";
    del.specs = {es[0].name};
    const Outcome r = Engines::Get().Zip(del, [&](const EngineCallbackRecord& rec) {
      if (rec.ActionCode == ENG_ACT_NEW_FILE) WriteFile("m.zip", changed);  // the same file, rewritten in place
      return 0;
    });
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.HasError(ENG_E_FORMAT));
    const auto messages = r.Messages();
    EXPECT_EQ(messages.empty() ? "" : messages.back(), "cannot read the directory of m.zip");
    EXPECT_TRUE(ReadFile("m.zip") == changed);
    EXPECT_EQ(Tree(t.path()).size(), 1u);
  }
}

// Records that share bytes are refused whether the directory lists them in
// the order of the file or not.
TEST(ZipRewrite, OverlappingRecordsAreRefusedInEitherDirectoryOrder) {
  const std::vector<RawEntry> es = {{"a.txt", "alpha"}, {"b.txt", "bravo bravo"}, {"c.txt", "charlie"}};
  const std::string plain = BuildZip(es);
  const size_t cd = DirectoryStart(plain);
  const size_t record = 46 + 5;  // every name has 5 bytes
  TempDir t;
  Cwd cwd(t.path());
  for (bool reversed : {false, true}) {
    for (bool overlap : {false, true}) {
      SCOPED_TRACE(std::string(reversed ? "reversed" : "in order") + (overlap ? ", b runs into c" : ""));
      std::string zip = plain;
      // b's size, as the directory gives it, reaches c's header.
      if (overlap) Put32(zip, cd + record + 20, 30 + 5 + 11 + 1);
      if (reversed) {
        std::string dir;
        for (int k = 2; k >= 0; --k) dir += zip.substr(cd + size_t(k) * record, record);
        zip.replace(cd, dir.size(), dir);
      }
      WriteFile("o.zip", zip);
      ZipArgs del;
      del.remove = true;
      del.archive = "o.zip";
      del.specs = {"c.txt"};
      const Outcome r = Engines::Get().Zip(del);
      if (overlap) {
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.HasError(ENG_E_FORMAT));
        ASSERT_FALSE(r.Messages().empty());
        EXPECT_NE(r.Messages().back().find("overlap"), std::string::npos) << r.Messages().back();
        EXPECT_TRUE(ReadFile("o.zip") == zip);
      } else {
        // The entries left, in the directory's order.
        EXPECT_EQ(r.result, 1);
        EXPECT_TRUE(ReadFile("o.zip") == (reversed ? BuildZip({es[1], es[0]}) : BuildZip({es[0], es[1]})));
      }
    }
  }
}

}  // namespace

// Deflating is shared out among threads only when there is enough of it;
// less is done by the calling thread as each entry is written. Either way
// the archive holds the same bytes: files cut into several pieces, each
// deflated after the 32 KiB before it, at a fast and a thorough level.
TEST(ZipRewrite, TheSameBytesWhicheverThreadDeflates) {
  TempDir t;
  WriteFile(t.path() + "/src/big.txt", TextBytes(3 * 1024 * 1024 + 777, 1));
  WriteFile(t.path() + "/src/noise.bin", RandomBytes(1200 * 1024, 2));
  for (int i = 0; i < 40; ++i)
    WriteFile(t.path() + "/src/small" + std::to_string(i) + ".txt", TextBytes(1000 + size_t(i) * 37, uint32_t(i)));
  for (int level : {1, 9}) {
    std::string first;
    for (int threads : {1, 4}) {
      SCOPED_TRACE("level " + std::to_string(level) + ", threads " + std::to_string(threads));
      eng::ZipOptions o;
      o.archive = t.path() + "/l" + std::to_string(level) + "t" + std::to_string(threads) + ".zip";
      o.specs = {t.path() + "/src/*.*"};
      o.dirNames = false;
      o.level = level;
      o.threads = threads;
      Messages m;
      ASSERT_EQ(eng::RunZip(o, m), 42);
      const std::string bytes = ReadFile(o.archive);
      if (first.empty()) {
        first = bytes;
        for (const Listed& l : List(o.archive)) EXPECT_EQ(l.method, l.name == "noise.bin" ? 0 : 8) << l.name;
      } else {
        EXPECT_TRUE(bytes == first);
      }
    }
    EXPECT_EQ(RunProgram({"unzip", "-tq", t.path() + "/l" + std::to_string(level) + "t1.zip"}), 0);
  }
}
