// Appends under failing file calls: whichever read or write fails, and
// whether it fails once or for good, the failure is reported and the table
// opens as it was, unless the append itself succeeded (for a table opened
// exclusively: unless the close that writes its count succeeded too).
#include "DbTestUtil.h"

#include "platform/FileIoTesting.h"
#include "platform/FileNumbers.h"

#include <cerrno>

using namespace DBFENG;
using namespace dbtest;
namespace fault = plat::io::fault;

namespace {

class AppendFaults : public DbTest {
protected:
  // Record count and records as a reader of the table sees them.
  std::vector<std::string> Contents() {
    std::string p = Path("T.DBF");
    int16_t h = 0, err = 0, type = 0;
    DbOpen(h, err, p, type, 4);
    if (err) return {"open failed " + std::to_string(err)};
    int16_t memo, fields, reclen;
    int32_t count = 0;
    std::string updated;
    DbTableInfo(h, err, type, memo, count, fields, reclen, updated);
    std::vector<std::string> out{std::to_string(count)};
    for (int32_t i = 1; i <= count; ++i) {
      int32_t recno = i;
      std::string rec;
      DbGetRecord(h, err, recno, rec);
      out.push_back(err ? "read failed" : rec);
    }
    DbClose(h, err, 2);
    return out;
  }

  struct Result {
    int16_t open = 0, append = 0, close = 0;
    int16_t First() const { return open ? open : (append ? append : close); }
  };
  // Opens in mode, appends one record, closes.
  Result AppendOne(int16_t mode) {
    std::string p = Path("T.DBF");
    int16_t h = 0, err = 0, type = 0;
    DbOpen(h, err, p, type, mode);
    if (err) return {err, 0, 0};
    std::vector<std::string> f{"", "gamma", "3"};
    int16_t count = 0;
    int32_t recno = 0;
    DbAppend(h, err, count, f, recno);
    const int16_t appendErr = err;
    int16_t closeErr = 0;
    DbClose(h, closeErr, 0);
    if (closeErr) {
      // A close whose header write failed keeps the table open; let it go
      // without writing.
      fault::ClearFaults();
      int16_t e = 0;
      DbClose(h, e, 2);
    }
    return {0, appendErr, closeErr};
  }
};

TEST_F(AppendFaults, AFailedAppendLeavesTheTableAsItWas) {
  const auto base = BuildTable({{"NAME", 'C', 6}, {"N", 'N', 4}}, {" alpha    1", " beta     2"});
  WriteFile("T.DBF", base);
  const auto before = Contents();
  ASSERT_EQ(before.size(), 3u);

  // Exclusive (the count reaches the header at the close), plain (the
  // header is written with each append) and shared (under locks).
  for (int16_t mode : {4, 0, 16}) {
    WriteFile("T.DBF", base);
    fault::ScopedFaults faults;
    ASSERT_EQ(AppendOne(mode).First(), 0);
    const int64_t calls = fault::CallCount();
    fault::ClearFaults();
    const auto after = Contents();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[3], " gamma    3");

    struct Plan {
      int err;
      int16_t code;
    };
    for (const Plan plan : {Plan{EIO, plat::rterr::DeviceIOError}, Plan{ENOSPC, plat::rterr::DiskFull}}) {
      for (bool persistent : {false, true}) {
        for (int64_t n = 1; n <= calls; ++n) {
          SCOPED_TRACE("mode " + std::to_string(mode) + " errno " + std::to_string(plan.err) +
                       (persistent ? " persistent" : " once") + " call " + std::to_string(n));
          WriteFile("T.DBF", base);
          fault::FailNthCall(n, plan.err, persistent);
          const Result r = AppendOne(mode);
          fault::ClearFaults();
          EXPECT_EQ(r.First(), plan.code);
          const bool kept = r.open == 0 && r.append == 0 && (mode != 4 || r.close == 0);
          EXPECT_EQ(Contents(), kept ? after : before);
          // The table takes the append once the disk is well again.
          WriteFile("T.DBF", base);
          ASSERT_EQ(AppendOne(mode).First(), 0);
          EXPECT_EQ(Contents(), after);
        }
      }
    }
  }
}

}  // namespace
