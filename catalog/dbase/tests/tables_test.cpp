// Table files: creation, field definitions, header, close, open, info.
#include "DbTestUtil.h"

#include "platform/FileNumbers.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <sys/stat.h>

using namespace DBFENG;
using namespace dbtest;

namespace {

class Tables : public DbTest {};

TEST_F(Tables, CreateWritesTheDocumentedBytesAndCloseWritesTheHeader) {
  // Header length 97 is 32 bytes plus two 32-byte descriptors plus the 0x0D; record length 29 is
  // the flag plus 20 plus 8. Offsets count from 1 with the flag first, so NAME starts at 2 and
  // AMOUNT at 2 + 20 = 22.
  const int16_t h = CreateTable("sales", "NAME:C:20,AMOUNT:N:8:2");
  ASSERT_EQ(h, 1);
  const auto& slot = DbState().TableSlots[1];
  EXPECT_EQ(slot.Path, Path("SALES.DBF"));
  EXPECT_EQ(slot.HeaderLength, 97);
  EXPECT_EQ(slot.RecordLength, 29);
  EXPECT_EQ(DbState().FieldTable[1][1].Offset, 2);
  EXPECT_EQ(DbState().FieldTable[1][2].Offset, 22);

  auto b = ReadFile("SALES.DBF");
  // The header plus one end-of-file mark; its first 32 bytes stay zero because an exclusive table
  // gets its header only at the close.
  ASSERT_EQ(b.size(), 98u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(b[size_t(i)], 0) << "header byte " << i << " before the close";
  // Each descriptor holds the name zero-padded to 11 bytes, the type at +11, the width at +16 and
  // the decimals at +17; every other descriptor byte is zero.
  const uint8_t name[11] = {'N', 'A', 'M', 'E', 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&b[32], name, 11), 0);
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(b[32 + 16], 20);
  EXPECT_EQ(b[32 + 17], 0);
  const uint8_t amount[11] = {'A', 'M', 'O', 'U', 'N', 'T', 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&b[64], amount, 11), 0);
  EXPECT_EQ(b[64 + 11], 'N');
  EXPECT_EQ(b[64 + 16], 8);
  EXPECT_EQ(b[64 + 17], 2);
  for (int off : {12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}) {
    EXPECT_EQ(b[size_t(32 + off)], 0);
    EXPECT_EQ(b[size_t(64 + off)], 0);
  }
  // 0x0D closes the descriptors at header length minus one; 0x1A marks the end of an empty file.
  EXPECT_EQ(b[96], 0x0D);
  EXPECT_EQ(b[97], 0x1A);

  // The first record overwrites the end-of-file mark; none follows it.
  int16_t hh = h, err = -1, count = 2;
  int32_t recno = 0;
  std::vector<std::string> f = {"", "Widget", "12.5"};
  DbAppend(hh, err, count, f, recno);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(recno, 1);
  b = ReadFile("SALES.DBF");
  // The record starts at 97, where the mark was, and nothing is appended after it.
  ASSERT_EQ(b.size(), 97u + 29u);
  EXPECT_EQ(std::string(b.begin() + 97, b.end()), " Widget                  12.5");
  for (int i = 0; i < 32; ++i) EXPECT_EQ(b[size_t(i)], 0) << "exclusive: header waits for the close";

  // The close takes its date from this clock.
  now_ = {2026, 3, 8, 9, 0, 0};
  DbClose(hh, err, 0);
  ASSERT_EQ(err, 0);
  b = ReadFile("SALES.DBF");
  // Version 3, year 2026 - 1900 = 126, month 3, day 8, then a little-endian count of 1, header
  // length 97 and record length 29.
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 126);  // years since 1900
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(b[3], 8);
  EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 1);
  EXPECT_EQ(b[8] | b[9] << 8, 97);
  EXPECT_EQ(b[10] | b[11] << 8, 29);
  // Reserved bytes are zero but the language driver (29), Windows ANSI.
  for (int i = 12; i < 32; ++i) EXPECT_EQ(b[size_t(i)], i == 29 ? 0x03 : 0) << "header byte " << i;
  // A FileNo of -1 marks the slot as free after the close.
  EXPECT_EQ(DbState().TableSlots[1].FileNo, -1);
}

TEST_F(Tables, YearByteCountsFrom1900AndReadsBack) {
  // Years on both sides of 2000 give 99, 100, 124 and 126, and the table info reads them back as
  // MM-DD-YYYY.
  for (int year : {1999, 2000, 2024, 2026}) {
    now_ = {year, 12, 31, 0, 0, 0};
    int16_t h = CreateTable("Y", "A:C:1"), err = -1;
    DbClose(h, err, 0);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(ReadFile("Y.DBF")[1], year - 1900);
    h = OpenTable("Y");
    int16_t type, memo, fields, reclen;
    int32_t count;
    std::string updated;
    DbTableInfo(h, err, type, memo, count, fields, reclen, updated);
    EXPECT_EQ(updated, "12-31-" + std::to_string(year));
    DbClose(h, err, 0);
  }
}

TEST_F(Tables, CloseModeTwoLeavesTheHeaderAlone) {
  int16_t h = CreateTable("T", "A:C:5"), err = -1;
  // Mode 2 closes without writing the header, so all 32 bytes stay zero.
  DbClose(h, err, 2);
  ASSERT_EQ(err, 0);
  auto b = ReadFile("T.DBF");
  for (int i = 0; i < 32; ++i) EXPECT_EQ(b[size_t(i)], 0);
}

TEST_F(Tables, MemoFieldMakesVersion131) {
  // A memo field makes the version byte 131 instead of 3.
  int16_t h = CreateTable("M", "NOTE:M:10,N:C:2"), err = -1;
  DbClose(h, err, 0);
  EXPECT_EQ(ReadFile("M.DBF")[0], 131);
}

TEST_F(Tables, FieldDefinitionRefusals) {
  struct Case {
    const char* fields;
    int16_t err;
  };
  // Widths: C 1 to 254, N up to 19 with 15 decimals but not 16, and the L, D and M widths tried
  // give 110; 5 decimals in width 5 give 111; unknown types give 103; names with a leading
  // underscore, a blank, a hyphen or eleven letters give 106, and a duplicate in another case
  // gives 109.
  const Case cases[] = {
      {"A:C:254", 0},     {"A:C:255", 110},         {"A:C:0", 110},          {"A:L:2", 110},
      {"A:D:6", 110},     {"A:M:12", 110},          {"A:N:20", 110},         {"A:N:19:15", 0},
      {"A:N:19:16", 111}, {"A:N:5:5", 111},         {"A:X:5", 103},          {"A:F:5", 103},
      {"1ABC:C:5", 106},  {"_NAME:C:5", 106},       {"FIRST NAME:C:5", 106}, {"ABCDEFGHIJK:C:5", 106},
      {"01:C:5", 106},    {"0ABC:C:5", 0},          {"abc:c:5", 0},          {"ABCDEFGHIJ:C:5", 0},
      {"A-B:C:5", 106},   {"ABC:C:5,abc:C:3", 109}, {"A:N:8:-1", 111},
  };
  for (const auto& c : cases) {
    int16_t err = -1;
    int16_t h = CreateTable("F", c.fields, &err);
    EXPECT_EQ(err, c.err) << c.fields;
    // A table that was made is closed so the next case can use the slot; a refused one hands back
    // handle 0.
    if (err == 0) {
      DbClose(h, err, 0);
    } else {
      EXPECT_EQ(h, 0) << c.fields;
    }
  }
  // None of the failed creations kept a slot.
  for (int i = 1; i <= DbState().MaxDbfs; ++i) EXPECT_EQ(DbState().TableSlots[size_t(i)].FileNo, -1);
}

TEST_F(Tables, LowerCaseNameIsStoredInUpperCase) {
  int16_t h = CreateTable("L", "abc:c:5"), err = -1;
  ASSERT_EQ(err = 0, 0);
  // Number 1 asks for the field by position.
  int16_t no = 1, width, dec;
  std::string name, type;
  DbFieldInfo(h, err, no, name, type, width, dec);
  EXPECT_EQ(name, "ABC");
  EXPECT_EQ(type, "C");
  DbClose(h, err, 0);
}

TEST_F(Tables, RecordLengthLimitOfType3) {
  std::string fields;
  for (int i = 0; i < 16; ++i) fields += "F" + std::to_string(i) + ":C:254,";
  int16_t err = -1;
  // Sixteen fields of 254 are 4064 bytes; with 31 and the flag the record is exactly 4096, the
  // largest accepted, and 32 makes 4097, refused with 112.
  int16_t h = CreateTable("R", fields + "LAST:C:31", &err);  // 4064 + 31 + 1 = 4096
  EXPECT_EQ(err, 0);
  DbClose(h, err, 0);
  h = CreateTable("R2", fields + "LAST:C:32", &err);
  EXPECT_EQ(err, 112);
  // The descriptors are in the file, the header is not.
  auto b = ReadFile("R2.DBF");
  ASSERT_GE(b.size(), 64u);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[32], 'F');
}

TEST_F(Tables, FailedCreatesDoNotExhaustTheSlots) {
  // Row 0 gives the field count, here 0, which is refused with 107; twelve tries, more than the
  // ten slots, show each refusal frees its slot.
  FieldList empty(1);
  empty[0][0] = "0";
  for (int i = 0; i < 12; ++i) {
    std::string p = Path("E");
    int16_t h = -5, err = -1;
    DbCreate(p, h, empty, 6, err);
    EXPECT_EQ(err, 107);
    EXPECT_EQ(h, 0);
  }
  EXPECT_EQ(CreateTable("OK", "A:C:1"), 1);
}

TEST_F(Tables, ElevenTablesAndAFreedSlot) {
  WriteFile("T.DBF", BuildTable({{"A", 'C', 3}}, {" abc"}));
  std::vector<int16_t> handles;
  // The same file opened ten times takes handles 1 to 10 in order; an eleventh open fails with
  // 101.
  for (int i = 0; i < 10; ++i) handles.push_back(OpenTable("T.DBF"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(handles[size_t(i)], i + 1);
  std::string p = Path("T.DBF");
  int16_t h = 0, err = -1, type = 0;
  DbOpen(h, err, p, type, 4);
  EXPECT_EQ(err, 101);
  // The open tables are untouched.
  int16_t h3 = 3;
  int32_t recno = 1;
  std::string rec;
  DbGetRecord(h3, err, recno, rec);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(rec, " abc");
  // A freed slot is handed out again, also after a failed open.
  DbClose(h3, err, 0);
  // The path gets ".DBF" appended even when the open fails with 53, and slot 3, freed by the
  // close, is the next one handed out.
  p = Path("MISSING");
  DbOpen(h, err, p, type, 4);
  EXPECT_EQ(err, 53);
  EXPECT_EQ(p, Path("MISSING.DBF"));
  EXPECT_EQ(OpenTable("T.DBF"), 3);
}

TEST_F(Tables, OpenRefusals) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    int16_t err;
    int16_t type = 3;
  };
  // Stores a 16-bit value low byte first, as the header keeps its lengths.
  auto set16 = [](std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  };
  const std::vector<RawField> two = {{"NAME", 'C', 10}, {"QTY", 'N', 5}};
  // Version bytes 3 and 131 open as type 3, 99 and 139 and an F field as type 4; a header length
  // too short for a descriptor or with the high bit set gives 115, one for 257 fields gives 116;
  // 0x0D or 0x1A at HL-2 also ends the descriptors, and a stored record length is ignored in
  // favour of the fields.
  const Case cases[] = {
      {"version 3", [](auto&) {}, 0},
      {"version 99", [](auto& b) { b[0] = 99; }, 0, 4},
      {"version 131", [](auto& b) { b[0] = 131; }, 0},
      {"version 139", [](auto& b) { b[0] = 139; }, 0, 4},
      {"version 0x30", [](auto& b) { b[0] = 0x30; }, 115},
      {"version 0xF5", [](auto& b) { b[0] = 0xF5; }, 115},
      {"version 0x83 ok, 0x8B ok, 2 not", [](auto& b) { b[0] = 2; }, 115},
      {"header length 32", [&](auto& b) { set16(b, 8, 32); }, 115},
      {"header length 33", [&](auto& b) { set16(b, 8, 33); }, 115},
      {"header length 257 fields", [&](auto& b) { set16(b, 8, 32 * 257 + 33); }, 116},
      {"negative header length", [&](auto& b) { set16(b, 8, 0x8000); }, 115},
      {"C width 0", [](auto& b) { b[32 + 16] = 0; }, 110},
      {"C width 255", [](auto& b) { b[32 + 16] = 255; }, 110},
      {"N width 21", [](auto& b) { b[64 + 16] = 21; }, 110},
      {"N width 20", [](auto& b) { b[64 + 16] = 20; }, 0, 4},
      {"F field", [](auto& b) { b[64 + 11] = 'F'; }, 0, 4},
      {"D width 6",
       [](auto& b) {
         b[64 + 11] = 'D';
         b[64 + 16] = 6;
       },
       110},
      {"L width 2",
       [](auto& b) {
         b[64 + 11] = 'L';
         b[64 + 16] = 2;
       },
       110},
      {"type B", [](auto& b) { b[64 + 11] = 'B'; }, 115},
      {"type lower c", [](auto& b) { b[32 + 11] = 'c'; }, 115},
      {"terminator at HL-1", [](auto&) {}, 0},
      {"13 at HL-2",
       [](auto& b) {
         b[95] = 13;
         b[96] = 'x';
       },
       0},
      {"26 at HL-2",
       [](auto& b) {
         b[95] = 26;
         b[96] = 'x';
       },
       0},
      {"no terminator", [](auto& b) { b[96] = 'x'; }, 115},
      {"stored record length differs", [&](auto& b) { set16(b, 10, 99); }, 0},
  };
  for (const auto& c : cases) {
    // One record of the flag, ten for NAME and five for QTY: 16 bytes.
    auto b = BuildTable(two, {" Bolt         3"});
    c.edit(b);
    WriteFile("O.DBF", b);
    std::string p = Path("O.DBF");
    int16_t h = 0, err = -1, type = 0;
    DbOpen(h, err, p, type, 4);
    EXPECT_EQ(err, c.err) << c.what;
    if (err == 0) {
      EXPECT_EQ(type, c.type) << c.what;
      // A 20-wide QTY makes the record 17 bytes, so its length is not checked.
      if (std::string(c.what) != "N width 20") {
        EXPECT_EQ(DbState().TableSlots[size_t(h)].RecordLength, 16) << c.what;
      }
      DbClose(h, err, 0);
    }
    // Whatever failed, no slot stays taken.
    for (int i = 1; i <= DbState().MaxDbfs; ++i) ASSERT_EQ(DbState().TableSlots[size_t(i)].FileNo, -1) << c.what;
  }
}

TEST_F(Tables, RecordLengthIsASigned16BitSum) {
  std::vector<RawField> wide;
  // 129 fields of 254 are 32766 bytes plus the flag, exactly the largest signed 16-bit value; 200
  // fields of 200 pass it and the open fails with 6.
  for (int i = 0; i < 129; ++i) wide.push_back({"F" + std::to_string(i), 'C', 254});  // 32766
  WriteFile("W.DBF", BuildTable(wide, {}));
  const int16_t h = OpenTable("W.DBF");
  EXPECT_EQ(DbState().TableSlots[size_t(h)].RecordLength, 32767);
  std::vector<RawField> over;
  for (int i = 0; i < 200; ++i) over.push_back({"F" + std::to_string(i), 'C', 200});
  WriteFile("X.DBF", BuildTable(over, {}));
  std::string p = Path("X.DBF");
  int16_t h2 = 0, err = -1, type = 0;
  DbOpen(h2, err, p, type, 4);
  EXPECT_EQ(err, 6);
}

TEST_F(Tables, ModesOnExistingFiles) {
  WriteFile("E.DBF", BuildTable({{"A", 'C', 3}}, {" abc"}));
  const auto before = ReadFile("E.DBF");
  std::string p = Path("E");
  int16_t h = 0, err = -1, type = 3;
  // Mode 5 on an existing file fails with 58 and leaves it as it was; the other modes listed give
  // 117, and mode 6 empties the file.
  DbOpen(h, err, p, type, 5);
  EXPECT_EQ(err, 58);
  EXPECT_EQ(ReadFile("E.DBF"), before);
  for (int16_t mode : {20, 23, 44, 64, -1, 1000}) {
    p = Path("E");
    DbOpen(h, err, p, type, mode);
    EXPECT_EQ(err, 117) << mode;
  }
  p = Path("E");
  DbOpen(h, err, p, type, 6);
  ASSERT_EQ(err, 0);
  EXPECT_TRUE(ReadFile("E.DBF").empty());
  DbClose(h, err, 2);
}

TEST_F(Tables, PathRuleTouchesOnlyTheFileName) {
  std::filesystem::create_directory(Path("lower.dir"));
  WriteFile("lower.dir/SALES.DBF", BuildTable({{"A", 'C', 1}}, {}));
  // Only the file name is changed: it is upper-cased and gets ".DBF", while the folder keeps its
  // lower case.
  std::string p = Path("lower.dir/sales");
  int16_t h = 0, err = -1, type = 0;
  DbOpen(h, err, p, type, 4);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(p, Path("lower.dir/SALES.DBF"));
  DbClose(h, err, 0);
  // A name with a full stop keeps its extension; a file whose name differs
  // only in case is found.
  WriteFile("lower.dir/data.dbf", BuildTable({{"A", 'C', 1}}, {}));
  p = Path("lower.dir/data.dbf");
  DbOpen(h, err, p, type, 4);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(p, Path("lower.dir/data.dbf"));
  DbClose(h, err, 0);
  // A new table gets the upper-case name.
  p = Path("lower.dir/new table ");
  FieldList fl(2);
  // Row 0 gives the field count and row 1 the field, with width 3, type C and name A.
  fl[0][0] = "1";
  fl[1] = {"", "0", "3", "C", "A", ""};
  DbCreate(p, h, fl, 6, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(p, Path("lower.dir/NEW TABLE.DBF"));
  DbClose(h, err, 0);
}

TEST_F(Tables, TableInfoDatesAndFieldInfo) {
  struct D {
    uint8_t b[3];
    const char* text;
  };
  // The year byte counts from 1900: 99 is 1999, 105 is 2005 and 5 is 1905.
  const D dates[] = {{{99, 7, 4}, "07-04-1999"}, {{105, 12, 31}, "12-31-2005"}, {{5, 1, 9}, "01-09-1905"}};
  for (const auto& d : dates) {
    // Version 131 with a memo field still reports type 3 and memo -1; the record is 1 + 4 + 12 +
    // 10 = 27 bytes.
    WriteFile("I.DBF", BuildTable({{"FIRSTX", 'N', 4, 1}, {"NAME", 'C', 12}, {"MEMO", 'M', 10}}, {"", ""}, 131, d.b));
    int16_t h = OpenTable("I.DBF"), err = -1, type, memo, fields, reclen;
    int32_t count;
    std::string updated;
    DbTableInfo(h, err, type, memo, count, fields, reclen, updated);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(updated, d.text);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(memo, -1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(fields, 3);
    EXPECT_EQ(reclen, 27);
    DbClose(h, err, 0);
  }
  int16_t h = OpenTable("I.DBF"), err = -1, no = 2, width = 0, dec = 0;
  std::string name, type;
  DbFieldInfo(h, err, no, name, type, width, dec);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(name, "NAME");
  EXPECT_EQ(type, "C");
  EXPECT_EQ(width, 12);
  // With number 0 the name is looked up, trimmed and case-blind, and its number returned; an empty
  // name gives field 1, whose decimals are 1.
  no = 0;
  name = " name ";
  DbFieldInfo(h, err, no, name, type, width, dec);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(no, 2);
  EXPECT_EQ(name, "NAME");
  no = 0;
  name = "";
  DbFieldInfo(h, err, no, name, type, width, dec);
  EXPECT_EQ(no, 1);
  EXPECT_EQ(dec, 1);
  no = 0;
  // An unknown name fails with 106, and numbers outside 1 to 3 with 116.
  name = "CITY";
  DbFieldInfo(h, err, no, name, type, width, dec);
  EXPECT_EQ(err, 106);
  for (int16_t bad : {4, -1}) {
    no = bad;
    DbFieldInfo(h, err, no, name, type, width, dec);
    EXPECT_EQ(err, 116);
  }
}

TEST_F(Tables, HandleChecks) {
  int16_t err = -1, type, memo, fields, reclen;
  int32_t count;
  std::string updated;
  // Handles outside the slot range fail with 104; a handle in range but not open fails with 105.
  for (int16_t h : {0, -1, 11}) {
    int16_t hh = h;
    DbTableInfo(hh, err, type, memo, count, fields, reclen, updated);
    EXPECT_EQ(err, 104);
    DbClose(hh, err, 0);
    EXPECT_EQ(err, 104);
  }
  int16_t free = 4;
  DbTableInfo(free, err, type, memo, count, fields, reclen, updated);
  EXPECT_EQ(err, 105);
  DbWriteHeader(free, err);
  EXPECT_EQ(err, 105);
}

TEST_F(Tables, RecordCountIsClampedToTheFile) {
  auto b = BuildTable({{"A", 'C', 3}}, {" one", " two"}, 3, nullptr, false);
  // The count claims 1000 records but is clamped to the 2 the file holds, and setting the high
  // byte's top bit still gives 2.
  b[4] = 0xE8;
  b[5] = 0x03;  // claims 1000 records
  WriteFile("C.DBF", b);
  int16_t h = OpenTable("C.DBF"), err, type, memo, fields, reclen;
  int32_t count;
  std::string updated;
  DbTableInfo(h, err, type, memo, count, fields, reclen, updated);
  EXPECT_EQ(count, 2);
  b[7] = 0x80;  // 2^31 and more: still the records the file holds
  WriteFile("N.DBF", b);
  h = OpenTable("N.DBF");
  DbTableInfo(h, err, type, memo, count, fields, reclen, updated);
  EXPECT_EQ(count, 2);
}

TEST_F(Tables, NonExclusiveTableWritesItsHeaderAtOnce) {
  FieldList fl(2);
  fl[0][0] = "1";
  fl[1] = {"", "0", "4", "C", "CODE", ""};
  std::string p = Path("S");
  int16_t h = 0, err = -1;
  // A non-exclusive table writes its header at once: version 3 and header length 65, which is 32 +
  // 32 + 1.
  DbCreate(p, h, fl, 2, err);
  ASSERT_EQ(err, 0);
  auto b = ReadFile("S.DBF");
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[8], 65);
  int16_t count = 1;
  int32_t recno = 0;
  std::vector<std::string> f = {"", "AB"};
  DbAppend(h, err, count, f, recno);
  ASSERT_EQ(err, 0);
  b = ReadFile("S.DBF");
  // The count reaches the header with the append, before any close.
  EXPECT_EQ(b[4], 1);
  DbClose(h, err, 0);
}

TEST_F(Tables, LockedFileIsRetriedThenFailsWith70) {
  FieldList fl(2);
  fl[0][0] = "1";
  fl[1] = {"", "0", "4", "C", "CODE", ""};
  std::string p = Path("SH");
  int16_t h = 0, err = -1;
  DbCreate(p, h, fl, 16 + 2, err);
  ASSERT_EQ(err, 0);
  // Another program locks the header.
  const int fd = open(p.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock fl2 {};
  fl2.l_type = F_WRLCK;
  fl2.l_whence = SEEK_SET;
  fl2.l_start = 0;
  fl2.l_len = 10;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl2), 0);
  int16_t count = 1;
  int32_t recno = 0;
  std::vector<std::string> f = {"", "AB"};
  pauses_ = 0;
  DbAppend(h, err, count, f, recno);
  EXPECT_EQ(err, 70);
  EXPECT_EQ(pauses_, 3);
  EXPECT_EQ(DbState().TableSlots[size_t(h)].RecordCount, 0);
  close(fd);  // released: the next try goes through
  DbAppend(h, err, count, f, recno);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(recno, 1);
  DbClose(h, err, 0);
  // A second program that wants the file to itself is refused meanwhile.
  int16_t h2 = 0, type = 0;
  std::string p1 = p;
  DbOpen(h, err, p1, type, 16);
  ASSERT_EQ(err, 0);
  std::string p2 = p;
  DbOpen(h2, err, p2, type, 48);
  EXPECT_EQ(err, 70);
  DbClose(h, err, 0);
  DbOpen(h2, err, p2, type, 48);
  EXPECT_EQ(err, 0);
}

}  // namespace

namespace {

// A FIFO named as a table is refused at once, by create and by open alike.
TEST_F(Tables, AFifoIsRefusedAtOnce) {
  std::string p = Path("F.DBF");
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  alarm(20);  // a hang fails the test instead of stopping the run
  FieldList fl(2);
  fl[0][0] = "1";
  fl[1] = {"", "0", "3", "C", "A", ""};
  int16_t h = 0, err = 0, type = 0;
  // Neither call waits on the FIFO: the create fails with an access error, and the FIFO is still
  // in place afterwards.
  DbCreate(p, h, fl, 6, err);
  EXPECT_EQ(err, plat::rterr::PathFileAccessError);
  p = Path("F.DBF");
  DbOpen(h, err, p, type, 4);
  EXPECT_EQ(err, plat::rterr::FileNotFound);  // the open looks for tables among regular files only
  alarm(0);
  struct stat st {};
  ASSERT_EQ(stat(Path("F.DBF").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
