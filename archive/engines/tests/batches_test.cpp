// The decompressing engine works through the directory a batch at a time:
// small batches here, so that entries, specifications, damage and a cancel
// fall on either side of their boundaries.
#include "Harness.h"

#include "engines/EngineAbi.h"
#include "engines/Engines.h"
#include "testsupport/ZipBytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace th;
namespace zb = testsupport::zipbytes;

namespace {

struct Call {
  int action, error;
  int64_t size;
  std::string text;
  bool operator==(const Call&) const = default;
};

// Every callback in order; onCall may answer false (cancel).
class Recording : public eng::Reporter {
public:
  std::vector<Call> calls;
  std::function<bool(const Call&)> onCall;
  bool Report(int action, int error, int64_t size, std::string_view text) override {
    calls.push_back({action, error, size, std::string(text)});
    return !onCall || onCall(calls.back());
  }
  std::vector<std::string> Of(int action) const {
    std::vector<std::string> out;
    for (const Call& c : calls)
      if (c.action == action) out.push_back(c.text);
    return out;
  }
};

zb::TEntry Stored(const std::string& name, const std::string& data) {
  zb::TEntry e;
  e.name = name;
  e.data = data;
  e.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
  return e;
}

std::string Name(int i) { return "d" + std::to_string(i / 10) + "/f" + std::to_string(i) + ".txt"; }
std::string Data(int i) {
  std::string d;
  for (int k = 0; k <= i % 5; ++k) d += "entry " + std::to_string(i) + "\n";
  return d;
}

// 200 entries in folders of ten; f12's data no longer matches its CRC.
constexpr int kEntries = 200, kDamaged = 12;
std::vector<zb::TEntry> Entries() {
  std::vector<zb::TEntry> v;
  for (int i = 0; i < kEntries; ++i) {
    v.push_back(Stored(Name(i), Data(i)));
    if (i == kDamaged) v.back().data[0] ^= 0x20;
  }
  return v;
}

struct Ran {
  int result = 0;
  Recording rec;
};

void RunIn(Ran& r, const std::string& archive, size_t batch, bool test, std::vector<std::string> specs = {}) {
  eng::UnzipOptions o;
  o.archive = archive;
  o.specs = std::move(specs);
  o.test = test;
  o.dirNames = true;
  o.verbose = true;
  o.batchEntries = batch;
  o.threads = 4;  // runs of 64 entries: several workers from 65 chosen entries on
  r.result = eng::RunUnzip(o, r.rec);
}

// Every chosen entry is announced once, in directory order, with its
// messages right after it, whatever the batch size; the files are right.
TEST(UnzipBatches, EntriesAndMessagesComeInDirectoryOrderAcrossBatches) {
  TempDir t;
  WriteFile(t / "x.zip", zb::BuildZip(Entries()));
  // In batches of 7 chosen entries, d0 falls in the first two, the damaged
  // f12 and f25 in the second, d3 in the second, third and fourth; nothing
  // matches the last.
  const std::vector<std::string> specs = {"d0/*.*", "D2/F25.TXT", "d1/f12.txt", "d3/*", "nothing*"};
  std::vector<std::string> chosen;
  for (int i = 0; i < kEntries; ++i)
    if (i < 10 || i == kDamaged || i == 25 || (i >= 30 && i < 40)) chosen.push_back(Name(i));
  std::vector<Call> reference;
  for (size_t batch : {size_t(1), size_t(7), size_t(9), size_t(100), size_t(0)}) {
    for (bool test : {true, false}) {
      SCOPED_TRACE(std::to_string(batch) + (test ? " test" : " extract"));
      for (bool some : {false, true}) {
        TempDir out;
        Cwd cwd(out.path());
        Ran r;
        RunIn(r, t / "x.zip", batch, test, some ? specs : std::vector<std::string>{});
        const int expected = some ? int(chosen.size()) : kEntries;
        EXPECT_EQ(r.result, expected - 1);  // all but the damaged one
        const auto announced = r.rec.Of(ENG_ACT_NEW_FILE);
        if (some) {
          EXPECT_EQ(announced, chosen);
          EXPECT_EQ(r.rec.Of(ENG_ACT_MESSAGE).front(), "no entry matches nothing*");
        } else {
          ASSERT_EQ(announced.size(), size_t(kEntries));
          for (int i = 0; i < kEntries; ++i) EXPECT_EQ(announced[size_t(i)], Name(i));
        }
        // The damaged entry's message follows its own announcement and
        // its progress.
        size_t k = 0;
        while (k < r.rec.calls.size() && r.rec.calls[k].text != Name(kDamaged)) ++k;
        do ++k;
        while (k < r.rec.calls.size() && r.rec.calls[k].action == ENG_ACT_PROGRESS);
        ASSERT_LT(k, r.rec.calls.size());
        EXPECT_EQ(r.rec.calls[k].error, ENG_E_CRC);
        EXPECT_EQ(r.rec.calls[k].text.rfind(Name(kDamaged) + ": bad CRC", 0), 0u) << r.rec.calls[k].text;
        if (!test) {
          std::map<std::string, std::string> want;
          for (int i = 0; i < kEntries; ++i)
            if (i != kDamaged && (!some || std::find(chosen.begin(), chosen.end(), Name(i)) != chosen.end()))
              want[Name(i)] = Data(i);
          auto got = Tree(out.path());
          std::erase_if(got, [](const auto& kv) { return kv.first.back() == '/'; });
          EXPECT_EQ(got, want);
        }
        // One batch or many, the calls are the same.
        if (!some && test) {
          if (reference.empty()) reference = r.rec.calls;
          else EXPECT_EQ(r.rec.calls, reference);
        }
      }
    }
  }
}

// Records long enough that batches end by their bytes, not their count.
TEST(UnzipBatches, LongRecordsEndBatchesByTheirSize) {
  TempDir t;
  std::vector<zb::TEntry> v;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back(std::string(2000, char('a' + i % 26)) + "/" + std::to_string(i));
    v.push_back(Stored(names.back(), Data(i)));
  }
  v[250].data[0] ^= 0x20;
  WriteFile(t / "x.zip", zb::BuildZip(v));
  Ran r;
  RunIn(r, t / "x.zip", 0, true);
  EXPECT_EQ(r.result, 299);
  EXPECT_EQ(r.rec.Of(ENG_ACT_NEW_FILE), names);
  const auto messages = r.rec.Of(ENG_ACT_MESSAGE);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "1 of 300 entries of " + (t / "x.zip") + " have errors");
}

// The whole directory is checked before the first entry: damage in a late
// batch stops the run before anything is announced or written.
TEST(UnzipBatches, DamageAnywhereInTheDirectoryStopsTheRunBeforeTheFirstEntry) {
  const std::string sound = zb::BuildZip(Entries());
  // The 38th central record: walked to from the directory's start.
  auto get16 = [&](size_t at) { return size_t(uint8_t(sound[at])) | size_t(uint8_t(sound[at + 1])) << 8; };
  size_t record38 = get16(sound.size() - 22 + 16) | get16(sound.size() - 22 + 18) << 16;
  for (int k = 0; k < 37; ++k) record38 += 46 + get16(record38 + 28) + get16(record38 + 30) + get16(record38 + 32);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    int code;
    std::string text;
  } cases[] = {
      {"signature", [&](std::string& z) { z[record38] = 'X'; }, ENG_E_FORMAT, "a central header's signature is wrong"},
      {"overlap", [&](std::string& z) { zb::Set32(z, record38 + 42, 0); }, ENG_E_FORMAT,
       "entries overlap one another or the central directory; the archive is refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    std::string z = sound;
    c.damage(z);
    WriteFile(t / "x.zip", z);
    Cwd cwd(t.path());
    Ran r;
    RunIn(r, t / "x.zip", 7, false);
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.rec.calls.size(), 2u);  // the message and the end of the batch
    EXPECT_EQ(r.rec.calls[0].error, c.code);
    EXPECT_EQ(r.rec.calls[0].text, (t / "x.zip") + ": " + c.text);
    EXPECT_FALSE(Exists(t / "d0"));
  }
}

// Where the kth central record of z starts.
size_t RecordAt(const std::string& z, int k) {
  auto get16 = [&](size_t at) { return size_t(uint8_t(z[at])) | size_t(uint8_t(z[at + 1])) << 8; };
  size_t at = get16(z.size() - 22 + 16) | get16(z.size() - 22 + 18) << 16;
  for (int i = 0; i < k; ++i) at += 46 + get16(at + 28) + get16(at + 30) + get16(at + 32);
  return at;
}

// Changes one byte of the file in place.
void Poke(const std::string& path, size_t at, char byte) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pwrite(fd, &byte, 1, off_t(at)), 1);
  close(fd);
}

// A directory that reads otherwise the second time (the file was changed
// under the run) is not trusted: the run stops at the batch that differs,
// whichever part of a record changed.
TEST(UnzipBatches, ADirectoryChangedDuringTheRunStopsIt) {
  TempDir t;
  const std::string z = zb::BuildZip(Entries());
  const size_t f30 = RecordAt(z, 30);  // d3/f30.txt, in the fifth batch of 7
  const std::pair<const char*, size_t> changes[] = {
      {"a byte of the name", f30 + 46 + Name(30).size() - 1},
      {"the CRC alone", f30 + 16},
      {"the compressed size alone", f30 + 20},
      {"the size alone", f30 + 24},
      {"the offset alone", f30 + 42},
      {"the time alone", f30 + 12},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.first);
    const size_t at = change.second;
    WriteFile(t / "x.zip", z);
    Ran r;
    bool changed = false;
    r.rec.onCall = [&](const Call& c) {
      // After the directory was checked, before the work starts.
      if (c.action == ENG_ACT_TOTAL_FILES && !changed) {
        Poke(t / "x.zip", at, char(z[at] ^ 1));
        changed = true;
      }
      return true;
    };
    RunIn(r, t / "x.zip", 7, true);
    // The count says what was done: the four batches before the change,
    // less the damaged entry among them.
    EXPECT_EQ(r.result, 27);
    EXPECT_EQ(r.rec.Of(ENG_ACT_NEW_FILE).size(), 28u);  // four batches
    const Call& last = r.rec.calls[r.rec.calls.size() - 2];
    EXPECT_EQ(last.error, ENG_E_FORMAT);
    EXPECT_EQ(last.text, (t / "x.zip") + ": cannot read the central directory");
    EXPECT_EQ(r.rec.calls.back().action, ENG_ACT_END_OF_BATCH);
  }
}

// A batch ends with the record that takes its records to 64 KiB, long
// before it holds its count of entries: records of 2 KiB make batches of
// 32. The first two batches are read before the first entry is announced,
// the third only once the first is announced; so a record changed while
// the first batch is announced goes unseen in the second batch and stops
// the run in the third.
TEST(UnzipBatches, SixtyFourKibibytesOfRecordsEndABatch) {
  TempDir t;
  std::vector<zb::TEntry> v;
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(10000 + i);
    v.push_back(Stored(std::string(2048 - 46 - 1 - n.size(), char('a' + i % 26)) + "/" + n, Data(i)));
  }
  const std::string z = zb::BuildZip(v);
  ASSERT_EQ(RecordAt(z, 1) - RecordAt(z, 0), 2048u);
  struct Case {
    int record;   // the record changed
    size_t seen;  // entries announced
    bool stopped;
  } cases[] = {{63, 100, false}, {64, 64, true}, {95, 64, true}, {96, 96, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    WriteFile(t / "x.zip", z);
    Ran r;
    bool changed = false;
    r.rec.onCall = [&](const Call& call) {
      if (call.action == ENG_ACT_NEW_FILE && !changed) {
        const size_t at = RecordAt(z, c.record) + 46;  // the name's first byte
        Poke(t / "x.zip", at, char(z[at] ^ 1));
        changed = true;
      }
      return true;
    };
    RunIn(r, t / "x.zip", 0, true);
    EXPECT_EQ(r.rec.Of(ENG_ACT_NEW_FILE).size(), c.seen);
    EXPECT_EQ(r.result, int(c.seen));  // every entry announced was done
    EXPECT_EQ(r.rec.Of(ENG_ACT_MESSAGE).back(), c.stopped
                                                    ? (t / "x.zip") + ": cannot read the central directory"
                                                    : "No errors detected in compressed data of " + (t / "x.zip"));
  }
}

// A cancel in a later batch stops the workers waiting for the next one.
TEST(UnzipBatches, ACancelInALaterBatchEndsTheRun) {
  TempDir t;
  WriteFile(t / "x.zip", zb::BuildZip(Entries()));
  for (size_t at : {size_t(6), size_t(7), size_t(20)}) {
    SCOPED_TRACE(at);
    TempDir out;
    Cwd cwd(out.path());
    Ran r;
    size_t seen = 0;
    r.rec.onCall = [&](const Call& c) { return c.action != ENG_ACT_NEW_FILE || seen++ < at; };
    RunIn(r, t / "x.zip", 7, false);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rec.Of(ENG_ACT_NEW_FILE).size(), at + 1);
    EXPECT_EQ(r.rec.Of(ENG_ACT_MESSAGE).back(), "cancelled");
  }
}

}  // namespace
