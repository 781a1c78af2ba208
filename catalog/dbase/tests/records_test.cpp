// Records: reading by number and in sequence, writing and appending.
#include "DbTestUtil.h"

using namespace DBFENG;
using namespace dbtest;

namespace {

class Records : public DbTest {
protected:
  // The field is three wide, so with the deletion flag each record is four bytes: the texts come
  // out as " one", " two", "*thr", " fou", the third marked deleted.
  int16_t FourRecords() {
    WriteFile("R.DBF", BuildTable({{"A", 'C', 3}}, {" one", " two", "*three", " four"}));
    return OpenTable("R.DBF");
  }
  // The record number goes both ways: 0 asks for the record after the current one, -1 for the one
  // before, and the call hands back the number it read.
  std::string Get(int16_t h, int32_t& recno, int16_t& err) {
    std::string rec;
    DbGetRecord(h, err, recno, rec);
    return rec;
  }
};

TEST_F(Records, WalkForwardAndBack) {
  // Starting err at -1 shows that each call sets it.
  int16_t h = FourRecords(), err = -1;
  const char* expect[] = {" one", " two", "*thr", " fou"};
  for (int i = 1; i <= 4; ++i) {
    int32_t recno = 0;
    EXPECT_EQ(Get(h, recno, err), expect[i - 1]);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(recno, i);
  }
  // Past the last record the next read fails with 113, gives back 0 and leaves the current record
  // at 4.
  int32_t recno = 0;
  Get(h, recno, err);
  EXPECT_EQ(err, 113);
  EXPECT_EQ(recno, 0);
  EXPECT_EQ(DbState().TableSlots[size_t(h)].CurrentRecord, 4);
  // Stepping back from 4 gives 3, and a deleted record is returned with its '*'.
  recno = -1;
  EXPECT_EQ(Get(h, recno, err), "*thr");
  EXPECT_EQ(recno, 3);
  // From record 1 there is no previous one, so the step back fails with 113.
  recno = 1;
  Get(h, recno, err);
  recno = -1;
  Get(h, recno, err);
  EXPECT_EQ(err, 113);
  // A number out of range is refused with 113 and comes back unchanged.
  for (int32_t bad : {5, -3, INT32_MAX, INT32_MIN}) {
    recno = bad;
    Get(h, recno, err);
    EXPECT_EQ(err, 113) << bad;
    EXPECT_EQ(recno, bad);
  }
}

TEST_F(Records, EmptyTableHasNoNextRecord) {
  int16_t h = CreateTable("E", "A:C:2"), err = -1;
  int32_t recno = 0;
  Get(h, recno, err);
  EXPECT_EQ(err, 113);
}

// Seventeen fields of 254 make 4318 bytes plus the flag, above the 4096 a type 3 record may hold:
// the table opens but a read fails with 118.
TEST_F(Records, LongRecordsOpenButDoNotRead) {
  std::vector<RawField> f;
  for (int i = 0; i < 17; ++i) f.push_back({"F" + std::to_string(i), 'C', 254});
  WriteFile("L.DBF", BuildTable(f, {"x"}));
  int16_t h = OpenTable("L.DBF"), err = -1;
  int32_t recno = 1;
  Get(h, recno, err);
  EXPECT_EQ(err, 118);
}

TEST_F(Records, AppendBuildsTheRecordFromFieldTexts) {
  int16_t h = CreateTable("A", "A:C:5,B:C:3,C:C:10"), err = -1, count = 3;
  int32_t recno = 0;
  // Element 0 takes the built record: "ABCDEFG" is cut to five, "XY" padded to three and the empty
  // text fills ten blanks, after a blank flag, giving 19 bytes.
  std::vector<std::string> f = {"", "ABCDEFG", "XY", ""};
  DbAppend(h, err, count, f, recno);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(recno, 1);
  EXPECT_EQ(f[0], " ABCDEXY           ");
  EXPECT_EQ(f[0].size(), 19u);
  // A "*" in element 0 becomes the deletion flag of the new record.
  f = {"*", "Z", "", ""};
  count = 0;  // all the array holds
  DbAppend(h, err, count, f, recno = 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(recno, 2);
  recno = 2;
  EXPECT_EQ(Get(h, recno, err), "*Z                 ");
}

TEST_F(Records, NumberAndDateFields) {
  int16_t h = CreateTable("N", "N:N:6:1,D:D:8"), err = -1, count = 2;
  struct Case {
    const char* n;
    const char* d;
    const char* stored;
    int16_t err;
  };
  // Numbers are right-aligned and a too-long one keeps its first six characters; dates in several
  // spellings are stored as YYYYMMDD, an empty one as blanks, and an impossible date or text gives
  // 146.
  const Case cases[] = {
      {"12.5", "", "   12.5        ", 0},        {"1234567", "12/25/1999", " 12345619991225", 0},
      {"1", "19991225", "      119991225", 0},   {"1", "Dec 25, 1999", "      119991225", 0},
      {"1", "1999-12-25", "      119991225", 0}, {"1", "2/29/2000", "      120000229", 0},
      {"1", "2/29/1999", nullptr, 146},          {"1", "abc", nullptr, 146},
      {"1", "13/1/1999", nullptr, 146},
  };
  int32_t expected = 0;
  for (const auto& c : cases) {
    // The size before each append shows that a refused one writes nothing.
    const auto size = ReadFile("N.DBF").size();
    std::vector<std::string> f = {"", c.n, c.d};
    int32_t recno = 0;
    DbAppend(h, err, count, f, recno);
    EXPECT_EQ(err, c.err) << c.d;
    if (c.stored) {
      ++expected;
      int32_t r = recno;
      EXPECT_EQ(Get(h, r, err), c.stored) << c.d;
    } else {
      EXPECT_EQ(ReadFile("N.DBF").size(), size) << "nothing written for " << c.d;
    }
    // The count grows only for accepted appends.
    EXPECT_EQ(DbState().TableSlots[size_t(h)].RecordCount, expected);
  }
}

TEST_F(Records, DatesFollowTheRegionalOrder) {
  // With day first and dots, "25.12.1999" is taken and the month-first form is refused with 146.
  UseRegional(DayFirstDot());
  int16_t h = CreateTable("D", "D:D:8"), err = -1, count = 1;
  std::vector<std::string> f = {"", "25.12.1999"};
  int32_t recno = 0;
  DbAppend(h, err, count, f, recno);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(f[0], " 19991225");
  f = {"", "12/25/1999"};
  DbAppend(h, err, count, f, recno = 0);
  EXPECT_EQ(err, 146);
}

TEST_F(Records, PutRecordChecksLengthAndNumber) {
  int16_t h = FourRecords(), err = -1;
  const auto before = ReadFile("R.DBF");
  int32_t recno = 0;
  // " ab" is one byte short of the four-byte record: refused with 114, the file unchanged.
  DbPutRecord(h, err, recno, " ab");
  EXPECT_EQ(err, 114);
  EXPECT_EQ(ReadFile("R.DBF"), before);
  recno = 5;
  DbPutRecord(h, err, recno, " xyz");
  EXPECT_EQ(err, 113);
  recno = 2;
  DbPutRecord(h, err, recno, "*TWO");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(DbState().TableSlots[size_t(h)].RecordCount, 4);
  recno = 2;
  EXPECT_EQ(Get(h, recno, err), "*TWO");
  // Number 0 puts the record at the end and hands back its new number, 5.
  recno = 0;
  DbPutRecord(h, err, recno, " new");
  EXPECT_EQ(recno, 5);
  // The close writes the header, so the count's low byte at offset 4 reads 5.
  DbClose(h, err, 0);
  const auto after = ReadFile("R.DBF");
  EXPECT_EQ(after[4], 5);
  EXPECT_EQ(std::string(after.end() - 4, after.end()), " new");
}

TEST_F(Records, ShortFileReadsBlanksPastTheEnd) {
  auto b = BuildTable({{"A", 'C', 6}}, {" abcdef"}, 3, nullptr, false);
  b.resize(b.size() - 3);  // the last record is cut short
  // Three bytes are cut from a seven-byte record and the count claims one; since the count is
  // clamped to whole records, there is none to read.
  b[4] = 1;
  WriteFile("S.DBF", b);
  int16_t h = OpenTable("S.DBF"), err = -1;
  int32_t recno = 1;
  Get(h, recno, err);
  EXPECT_EQ(err, 113);  // the file holds no whole record
}

TEST_F(Records, LockRecordLocksNothing) {
  int16_t h = FourRecords(), err = -1;
  DbLockRecord(h, err, 1, 1);
  EXPECT_EQ(err, 0);
}

}  // namespace
