// Catalog writes under failing file calls: whichever call fails, once or for
// good, with EIO or ENOSPC, the write reports it and the catalog opens as it
// was before.
#include "storage/SaveMarkTesting.h"
#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"

#include "TestSupport.h"

#include "platform/FileIoTesting.h"
#include "testsupport/Mounts.h"

#include <cerrno>
#include <functional>
#include <sys/stat.h>

using namespace qiv;
using namespace qivtest;
namespace fault = plat::io::fault;

namespace {

struct Plan {
  int err;
  int code;  // the run time's number for it
};
const Plan kPlans[] = {{EIO, plat::rterr::DeviceIOError}, {ENOSPC, plat::rterr::DiskFull}};

struct CatalogFaults : StorageTest {
  void SetUp() override {
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "F", defs, h);
    h.LineLengths[0] = 5;
    h.LineLengths[2] = 8;
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(st, Path("F"), defs, h);
    ASSERT_GT(Open(), 0);
    for (int i = 1; i <= 3; ++i) {
      EntryRecord e = Entry("e" + std::to_string(i));
      ASSERT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, float(i),
                           st.Catalog.CatalogFileNo),
                0);
    }
    st.Catalog.CurrentHeader.EntryCount = 3;
    ASSERT_EQ(WriteCatalogHeader(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CatalogFileNo,
                                 st.Catalog.CurrentHeader),
              0);
    files.Close(st.Catalog.CatalogFileNo);
  }

  int16_t Open() {
    const int16_t no = OpenCatalog(st, dir, "F");
    st.Catalog.CatalogName = "F";
    st.Catalog.CatalogFileNo = no;
    return no;
  }

  static EntryRecord Entry(const std::string& text) {
    EntryRecord e;
    e.Status = kStatusActive;
    e.Lines[0] = Pad(text, 5);
    e.Lines[2] = Pad(text + "-2", 8);
    return e;
  }

  // The entry count and every entry's lines, as the catalog opens now.
  std::vector<std::string> Contents() {
    std::vector<std::string> out;
    if (Open() <= 0) return {"open failed"};
    out.push_back(std::to_string(st.Catalog.CurrentHeader.EntryCount));
    for (int i = 1; i <= int(st.Catalog.CurrentHeader.EntryCount); ++i) {
      EntryRecord e;
      if (!ReadEntry(st, e, st.Catalog.CurrentHeader, float(i), st.Catalog.CatalogFileNo)) out.push_back("read failed");
      else out.push_back(e.Lines[0] + "|" + e.Lines[2]);
    }
    files.Close(st.Catalog.CatalogFileNo);
    return out;
  }

  // Runs op on the open catalog from the same starting file under every
  // planned failure of each of its file calls.
  void EveryFailure(const std::function<int()>& op) {
    const std::string base = ReadFile(Path("F.DAT"));
    const auto before = Contents();
    ASSERT_EQ(before.size(), 4u);

    ASSERT_GT(Open(), 0);
    fault::ScopedFaults faults;
    ASSERT_EQ(op(), 0);
    const int64_t calls = fault::CallCount();
    fault::ClearFaults();
    files.Close(st.Catalog.CatalogFileNo);
    ASSERT_GT(calls, 0);
    ASSERT_NE(Contents(), before);

    for (const Plan& plan : kPlans) {
      for (bool persistent : {false, true}) {
        for (int64_t n = 1; n <= calls; ++n) {
          SCOPED_TRACE("errno " + std::to_string(plan.err) + (persistent ? " persistent" : " once") + " call " +
                       std::to_string(n));
          WriteFile(Path("F.DAT"), base);
          ASSERT_GT(Open(), 0);
          fault::FailNthCall(n, plan.err, persistent);
          EXPECT_EQ(op(), plan.code);
          fault::ClearFaults();
          files.Close(st.Catalog.CatalogFileNo);
          EXPECT_EQ(Contents(), before);
        }
      }
    }
  }
};

TEST_F(CatalogFaults, AFailedEntryWriteLeavesTheCatalogAsItWas) {
  // Over an existing entry.
  EveryFailure([&] {
    EntryRecord e = Entry("new");
    return WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, 2,
                      st.Catalog.CatalogFileNo);
  });
  // A new entry at the end: the entry first, then the count that takes it in.
  EveryFailure([&] {
    EntryRecord e = Entry("e4");
    CatalogHeader h = st.Catalog.CurrentHeader;
    if (int rc = WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, h, 4, st.Catalog.CatalogFileNo))
      return rc;
    h.EntryCount = 4;
    return WriteCatalogHeader(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CatalogFileNo, h);
  });
  // New entries written as a block, then the count: the written mark moves
  // only past a block that went out whole.
  EveryFailure([&] {
    CatalogHeader h = st.Catalog.CurrentHeader;
    ::qiv::TestChange change(st);
    EntryWriter out(change, st, h, st.Catalog.CatalogFileNo);
    for (int n : {4, 5}) EXPECT_EQ(out.Put(Entry("e" + std::to_string(n)), n), 0);
    const int rc = out.Flush();
    EXPECT_EQ(out.WrittenThrough(), rc ? 0 : 5);
    if (rc) return rc;
    h.EntryCount = 5;
    return WriteCatalogHeader(change, st, st.Catalog.CatalogFileNo, h);
  });
}

TEST_F(CatalogFaults, AFailedSettingsWriteLeavesTheSettingsAsTheyWere) {
  // Bytes no field covers, to see they survive as well.
  std::string set = ReadFile(Path("F.SET"));
  set.replace(412, 36, std::string(36, '\xAA'));
  WriteFile(Path("F.SET"), set);

  CatalogSettings s;
  ReadCatalogSettings(st, Path("F"));
  s = st.Catalog.CurrentSettings;
  s.SortFlag = 1;
  s.SortLevelCount = 2;
  s.SortNames[0] = "Line 3";
  s.SortNames[1] = "Line 1";
  s.TopMargin = 5;
  s.PageNum = 0;
  s.ReportName = "REPORT";
  const SettingsChange change{kSortParts | kTopMarginPart | kPageNumPart | kReportPart, s};

  fault::ScopedFaults faults;
  ASSERT_TRUE(WriteCatalogSettings(st, "F", change));
  const int64_t calls = fault::CallCount();
  const std::string after = ReadFile(Path("F.SET"));
  ASSERT_NE(after, set);
  EXPECT_EQ(after.substr(412, 36), set.substr(412, 36));

  for (const Plan& plan : kPlans) {
    for (bool persistent : {false, true}) {
      for (int64_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE("errno " + std::to_string(plan.err) + (persistent ? " persistent" : " once") + " call " +
                     std::to_string(n));
        WriteFile(Path("F.SET"), set);
        fault::FailNthCall(n, plan.err, persistent);
        EXPECT_FALSE(WriteCatalogSettings(st, "F", change));
        fault::ClearFaults();
        EXPECT_EQ(ReadFile(Path("F.SET")), set);
        // And the next write goes through.
        EXPECT_TRUE(WriteCatalogSettings(st, "F", change));
        EXPECT_EQ(ReadFile(Path("F.SET")), after);
      }
    }
  }
}

// The settings written as a catalog is left (a switch, the exit, a box
// ticked): a failure is told once, with the file and the reason, and the
// old settings stay; the read-only rule holds for root too; a catalog
// opened read-only is not written and nothing is said.
TEST_F(CatalogFaults, StoredSettingsThatCannotBeWrittenAreToldOnceAndKeepTheOld) {
  ui.answerDefaults = true;  // the message box's OK
  ASSERT_GT(Open(), 0);
  const std::string set = ReadFile(Path("F.SET"));
  CatalogSettings s = st.Catalog.CurrentSettings;
  s.PageValue = 77;
  const SettingsChange change{kPageValuePart, s};
  const std::string lost = "What was lost.";
  auto told = [&](const std::string& why) {
    return std::vector<std::string>{"Unable to write " + Path("F.SET") + ": " + why + ". " + lost};
  };
  fault::ClearFaults();
  ASSERT_TRUE(StoreCatalogSettings(st, "F", change, lost));
  const int64_t calls = fault::CallCount(fault::Op::Write);
  const std::string after = ReadFile(Path("F.SET"));
  ASSERT_NE(after, set);
  EXPECT_TRUE(ui.Messages().empty());
  for (const Plan& plan : kPlans) {
    for (bool persistent : {false, true}) {
      for (int64_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE("errno " + std::to_string(plan.err) + (persistent ? " persistent" : " once") + " write " +
                     std::to_string(n));
        WriteFile(Path("F.SET"), set);
        ui.ClearTranscript();
        {
          fault::ScopedFaults faults;
          fault::FailNthCall(n, plan.err, persistent, fault::Op::Write);
          EXPECT_FALSE(StoreCatalogSettings(st, "F", change, lost));
        }
        EXPECT_EQ(ReadFile(Path("F.SET")), set);
        EXPECT_EQ(ui.Messages(), told(plat::RuntimeErrorText(plan.code)));
      }
    }
  }
  // Made read-only while the catalog is open: refused, for root too.
  WriteFile(Path("F.SET"), set);
  ::chmod(Path("F.SET").c_str(), 0444);
  ui.ClearTranscript();
  EXPECT_FALSE(StoreCatalogSettings(st, "F", change, lost));
  EXPECT_EQ(ReadFile(Path("F.SET")), set);
  EXPECT_EQ(ui.Messages(), told("Permission denied"));
  // The catalog's disk made read-only during the session: its own reason.
  ::chmod(Path("F.SET").c_str(), 0644);
  {
    testsupport::ReadOnlyView ro(dir);
    ASSERT_TRUE(ro.Mounted()) << ro.Why();
    st.Paths.CatalogDir = ro.path();
    ui.ClearTranscript();
    EXPECT_FALSE(StoreCatalogSettings(st, "F", change, lost));
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"Unable to write " + ro.path() + "/F.SET: Read-only file system. " + lost});
    st.Paths.CatalogDir = dir;
  }
  ::chmod(Path("F.SET").c_str(), 0444);
  // Opened read-only: left alone, nothing said.
  files.CloseAll();
  ASSERT_GT(Open(), 0);
  ASSERT_EQ(st.Catalog.CatalogReadOnly, -1);
  ui.ClearTranscript();
  EXPECT_TRUE(StoreCatalogSettings(st, "F", change, lost));
  EXPECT_EQ(ReadFile(Path("F.SET")), set);
  EXPECT_TRUE(ui.Messages().empty());
  ::chmod(Path("F.SET").c_str(), 0644);
}

}  // namespace

// The mark of a change cut short is removed once the open has repaired the
// catalog. One that cannot be removed would have every open rebuild the
// keys again, so the user is told why and what to do; one that another
// program removed first is nothing to tell.
TEST_F(CatalogFaults, ARepairedMarkThatCannotBeRemovedIsTold) {
  const std::string mark = SaveMarkPath(dir, "F");
  WriteFile(mark, "save");
  int64_t writes = 0;
  {
    fault::ScopedFaults counting;
    ASSERT_GT(Open(), 0);
    writes = fault::CallCount(fault::Op::Write);
  }
  files.Close(st.Catalog.CatalogFileNo);
  ASSERT_FALSE(Exists(mark));
  ASSERT_GE(writes, 1);
  const struct {
    int err;
    std::vector<std::string> told;
  } cases[] = {
      {ENOENT, {}},
      {EACCES,
       {"The keys of the catalog were rebuilt, but " + mark +
        " could not be removed (Permission denied): every open rebuilds them again until it is removed. Remove " +
        mark + "."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("errno " + std::to_string(c.err));
    WriteFile(mark, "save");
    ui.ClearTranscript();
    if (!c.told.empty()) ui.PushAnswer(plat::MsgResult::OK);
    {
      fault::ScopedFaults faults;
      fault::FailNthCall(writes, c.err, false, fault::Op::Write);  // the mark's removal, the repair's last write
      ASSERT_GT(Open(), 0);
    }
    files.Close(st.Catalog.CatalogFileNo);
    EXPECT_EQ(ui.Messages(), c.told);
    EXPECT_EQ(Contents().size(), 4u);
  }
}
