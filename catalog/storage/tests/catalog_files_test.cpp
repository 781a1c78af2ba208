/*
 * Tests the catalog storage layer. It covers new catalogs built from defaults, the byte layout of
 * the entries (.DAT) and settings (.SET) files, and single and batched entry reads and writes. It
 * also covers formula parsing and calculated lines, clamping of settings, detection of read-only
 * catalogs, and the catalog write lock. The fixture's Make builds a catalog and Open records the
 * opened file number and name in st.Catalog, which the functions under test then read. Most tests
 * write through the storage calls, close the catalog, and compare the raw file bytes with
 * ReadFile.
 */
#include "storage/SaveMarkTesting.h"
#include "platform/FileNumbersTesting.h"
#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"

#include "TestSupport.h"
#include "storage/AuxFiles.h"
#include "testsupport/Mounts.h"
#include "storage/CatalogLock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <cmath>
#include <limits>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qiv;
using namespace qivtest;

namespace {

// Stored four-byte forms the entry tests expect at the start of a slot. The read-back checks of
// 5.0 and 9.0 tie kMbf5 to an active entry's status and kMbf9 to a deleted one's. kMbf0 is four
// zero bytes, the form Mbf returns for zero.
const std::string kMbf5("\x00\x00\x20\x83", 4);
const std::string kMbf9("\x00\x00\x10\x84", 4);
const std::string kMbf0(4, '\0');

std::string Mbf(float v) {
  // Small whole numbers only: 2^k * (1 + f) with the fraction in byte 2.
  if (v == 0) return kMbf0;
  int e = 0;
  // frexp splits v into m in [0.5, 1) and exponent e. Byte 3 gets e + 128 and byte 2 the fraction
  // bits below the leading one. For v = 2: m = 0.5 and e = 2, so frac = 0 and the result is {0, 0,
  // 0, 130}. For v = 3: m = 0.75, so frac = 64.
  const double m = std::frexp(double(v), &e);
  const int frac = int(std::lround((2 * m - 1) * 128));  // seven bits are enough here
  return std::string{0, 0, char(frac), char(e + 128)};
}

// Adds two helpers to StorageTest: one builds a catalog on disk, the other opens it as the current
// catalog.
struct CatalogFilesTest : StorageTest {
  // A catalog NAME with the given widths, made through the procedures that
  // the catalog maintenance uses.
  void Make(const std::string& name, const std::vector<int>& widths) {
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, name, defs, h);
    // Only the first widths.size() lines get new lengths; the rest keep the lengths
    // NewCatalogDefaults chose.
    for (size_t i = 0; i < widths.size(); ++i) h.LineLengths[i] = int16_t(widths[i]);
    // Recomputed after the widths change, so each slot fits the new lines; without it the default
    // record length would stay.
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(st, Path(name), defs, h);
  }
  // On a positive file number, stores the name and number in st.Catalog, where WriteEntry,
  // CloseCatalog and the other calls look for them. Zero means the catalog was refused, and
  // st.Catalog keeps its old name and number.
  int16_t Open(const std::string& name) {
    const int16_t no = OpenCatalog(st, dir, name);
    if (no > 0) {
      st.Catalog.CatalogName = name;
      st.Catalog.CatalogFileNo = no;
    }
    return no;
  }
};

}  // namespace

TEST_F(CatalogFilesTest, NewCatalogFilesAreByteExact) {
  LineDefTable defs;
  CatalogHeader h;
  NewCatalogDefaults(st, "NEW", defs, h);
  CreateCatalog(st, Path("NEW"), defs, h);
  // A new entries file holds only its 54-byte header slot, all zero: no entries yet.
  EXPECT_EQ(ReadFile(Path("NEW.DAT")), std::string(54, '\0'));

  std::string set;
  // The .SET file starts with 21 line definitions of 16 bytes each: a 14-byte padded name and a
  // 2-byte type, 2 by default. 21 * 16 = 336, where the settings block begins.
  for (int i = 1; i <= 21; ++i) set += Pad("Line " + std::to_string(i), 14) + Int16(2);
  std::string block(736 - 336, '\0');
  // The settings block covers file offsets 336 up to 736; put takes absolute offsets and shifts
  // them into the block.
  auto put = [&](size_t off, const std::string& b) { block.replace(off - 336, b.size(), b); };
  put(336, std::string(14, ' '));  // no report selected
  put(382, Int16(60));             // PageValue
  // Ten sort slots of 16 bytes from 448 to 608, each with a blank name and a used mark of 0.
  for (int s = 0; s < 10; ++s) put(448 + 16 * size_t(s), std::string(14, ' ') + Int16(0));
  put(638, Int16(20));  // QVColWidth
  put(656, "ENCRYPTION    ");
  put(686, Int16(1));  // CaseFlag: not case-sensitive
  put(702, Int16(1));  // SpareFlag
  put(718, Int16(1));  // PrintMemos
  put(734, Int16(1));  // PageNum
  set += block;
  // Then 21 formula texts of 16 bytes from 736, and a final 2-byte field: 336 + 400 + 336 + 2 =
  // 1074 bytes.
  set += std::string(21 * 16, ' ');  // no formulas
  set += Int16(0);
  ASSERT_EQ(set.size(), 1074u);
  EXPECT_EQ(ReadFile(Path("NEW.SET")), set);
}

TEST_F(CatalogFilesTest, EntrySlotsFillTheirRecordLength) {
  const struct {
    std::vector<int> widths;
    int recordLength;
    size_t filler;
  } cases[] = {{{4, 6}, 54, 28}, {{30, 0, 7}, 54, 1}, {{30, 0, 8}, 55, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recordLength);
    // Make reuses the name SLOTS, so each case replaces the previous case's files.
    Make("SLOTS", c.widths);
    ASSERT_GT(Open("SLOTS"), 0);
    const CatalogHeader& h = st.Catalog.CurrentHeader;
    ASSERT_EQ(h.RecordLength, c.recordLength);

    EntryRecord e;
    e.Status = kStatusActive;
    for (size_t i = 0; i < c.widths.size(); ++i) e.Lines[i] = Pad("L" + std::to_string(i), size_t(c.widths[i]));
    e.NextEntry = 2;
    e.PrevEntry = 1;
    e.MemoNo = 9;
    EXPECT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, h, 1, st.Catalog.CatalogFileNo), 0);
    // WriteEntry fills e.Filler itself, sized to what the record length leaves over.
    EXPECT_EQ(e.Filler, std::string(c.filler, '\0'));
    e.Status = kStatusDeleted;
    e.MemoNo = 0;
    EXPECT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, h, 2, st.Catalog.CatalogFileNo), 0);
    CloseCatalog(st, st.Catalog.CatalogFileNo);

    const std::string dat = ReadFile(Path("SLOTS.DAT"));
    // Header slot plus entries 1 and 2 give three record lengths.
    ASSERT_EQ(dat.size(), size_t(3 * c.recordLength));
    std::string lines;
    for (size_t i = 0; i < c.widths.size(); ++i) lines += Pad("L" + std::to_string(i), size_t(c.widths[i]));
    // Field order on disk: status, each line at its width, next, previous, memo, then zero filler.
    EXPECT_EQ(dat.substr(size_t(c.recordLength), size_t(c.recordLength)),
              kMbf5 + lines + Mbf(2) + Mbf(1) + Mbf(9) + std::string(c.filler, '\0'));
    EXPECT_EQ(dat.substr(size_t(2 * c.recordLength), 4), kMbf9);

    ASSERT_GT(Open("SLOTS"), 0);
    EntryRecord back;
    // ReadEntry returns -1 when it read the slot; the below-one test shows it returns 0 when it
    // refuses.
    ASSERT_EQ(ReadEntry(st, back, st.Catalog.CurrentHeader, 1, st.Catalog.CatalogFileNo), -1);
    EXPECT_EQ(back.Status, 5.0f);
    EXPECT_EQ(back.NextEntry, 2.0f);
    EXPECT_EQ(back.PrevEntry, 1.0f);
    EXPECT_EQ(back.MemoNo, 9.0f);
    for (size_t i = 0; i < c.widths.size(); ++i)
      if (c.widths[i] > 0) {
        EXPECT_EQ(back.Lines[i], Pad("L" + std::to_string(i), size_t(c.widths[i])));
      }
    ASSERT_EQ(ReadEntry(st, back, st.Catalog.CurrentHeader, 2, st.Catalog.CatalogFileNo), -1);
    EXPECT_EQ(back.Status, 9.0f);
    EXPECT_EQ(back.MemoNo, 0.0f);
    files.Close(st.Catalog.CatalogFileNo);
  }
}

TEST_F(CatalogFilesTest, TheEntryWriterWritesWhatWriteEntryWrites) {
  // Runs of entries over several blocks, with a gap; texts short, long and
  // of 1252 bytes; links and memo numbers.
  std::vector<int64_t> numbers;
  // 25000 consecutive numbers, then 25010 to 25020, leave nine numbers unwritten, so the batch
  // writer meets a run broken partway.
  for (int64_t n = 1; n <= 25000; ++n) numbers.push_back(n);
  for (int64_t n = 25010; n <= 25020; ++n) numbers.push_back(n);
  // Every ninth entry is deleted. Every third has non-ASCII bytes and runs past its 30-byte line.
  // Memo numbers cycle through 0 to 3.
  const auto entry = [](int64_t n) {
    EntryRecord e;
    e.Status = n % 9 ? kStatusActive : kStatusDeleted;
    e.Lines[0] = "Entry " + std::to_string(n) + (n % 3 ? "" : " \xe9t\xe9 and a text longer than its line");
    e.Lines[2] = std::to_string(n * 7);
    e.NextEntry = float(n + 1);
    e.PrevEntry = float(n - 1);
    e.MemoNo = float(n % 4);
    return e;
  };
  // Both catalogs share one layout, so their entries files can be compared byte for byte.
  Make("ONE", {30, 0, 7});
  Make("BLOCK", {30, 0, 7});
  ASSERT_GT(Open("ONE"), 0);
  // The reference file is written one entry at a time with WriteEntry.
  for (int64_t n : numbers) {
    EntryRecord e = entry(n);
    ASSERT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, float(n),
                         st.Catalog.CatalogFileNo),
              0);
  }
  files.Close(st.Catalog.CatalogFileNo);
  ASSERT_GT(Open("BLOCK"), 0);
  {
    ::qiv::TestChange change(st);
    EntryWriter out(change, st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
    for (int64_t n : numbers) ASSERT_EQ(out.Put(entry(n), n), 0);
    // Put holds entries back; when 25010 follows 25000, the run through 25000 is written before
    // Flush is called.
    EXPECT_EQ(out.WrittenThrough(), 25000);  // the gap wrote the run before it
    EXPECT_EQ(out.Flush(), 0);
    // Flush writes the held run 25010 to 25020.
    EXPECT_EQ(out.WrittenThrough(), 25020);
    // Entry number zero is refused with BadRecordNumber.
    EXPECT_EQ(out.Put(entry(1), 0), plat::rterr::BadRecordNumber);
  }
  files.Close(st.Catalog.CatalogFileNo);
  EXPECT_EQ(ReadFile(Path("BLOCK.DAT")), ReadFile(Path("ONE.DAT")));

  // A record length too small for the entry: nothing is written.
  ASSERT_GT(Open("BLOCK"), 0);
  CatalogHeader small = st.Catalog.CurrentHeader;
  // One byte short of what the entry needs, so Put must refuse it.
  small.RecordLength = int16_t(RecordLengthFor(small) - 1);
  {
    ::qiv::TestChange change(st);
    EntryWriter cramped(change, st, small, st.Catalog.CatalogFileNo);
    EXPECT_EQ(cramped.Put(entry(1), 1), plat::rterr::BadRecordLength);
    // Nothing was held back, so Flush has nothing to write and returns 0.
    EXPECT_EQ(cramped.Flush(), 0);
  }
  files.Close(st.Catalog.CatalogFileNo);
  EXPECT_EQ(ReadFile(Path("BLOCK.DAT")), ReadFile(Path("ONE.DAT")));

  // A read-only catalog's entries are skipped, as WriteEntry skips them.
  ASSERT_EQ(::chmod(Path("BLOCK.DAT").c_str(), 0444), 0);
  ASSERT_GT(Open("BLOCK"), 0);
  {
    ::qiv::TestChange change(st);
    EntryWriter skipped(change, st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
    EXPECT_EQ(skipped.Put(entry(3), 1), 0);
    EXPECT_EQ(skipped.Flush(), 0);
  }
  files.Close(st.Catalog.CatalogFileNo);
  EXPECT_EQ(ReadFile(Path("BLOCK.DAT")), ReadFile(Path("ONE.DAT")));
}

TEST_F(CatalogFilesTest, LineTextsArePaddedOrCutToTheirWidth) {
  Make("PAD", {5, 3});
  ASSERT_GT(Open("PAD"), 0);
  EntryRecord e;
  e.Status = kStatusActive;
  e.Lines[0] = "much too long";
  e.Lines[1] = "x";
  e.MemoNo = 4;
  ASSERT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, 1,
                       st.Catalog.CatalogFileNo),
            0);
  EntryRecord back;
  ASSERT_EQ(ReadEntry(st, back, st.Catalog.CurrentHeader, 1, st.Catalog.CatalogFileNo), -1);
  EXPECT_EQ(back.Lines[0], "much ");
  EXPECT_EQ(back.Lines[1], "x  ");
  EXPECT_EQ(back.MemoNo, 4.0f);
}

TEST_F(CatalogFilesTest, UnwrittenSlotsReadAsBlanks) {
  Make("HOLES", {6, 2});
  ASSERT_GT(Open("HOLES"), 0);
  EntryRecord e;
  e.Lines[5] = "kept";  // a line not in use keeps its text
  // Entry 7 lies past the end of a file that holds only the header. ReadEntry still succeeds and
  // gives blank lines and status 0.
  ASSERT_EQ(ReadEntry(st, e, st.Catalog.CurrentHeader, 7, st.Catalog.CatalogFileNo), -1);
  EXPECT_EQ(e.Lines[0], "      ");
  EXPECT_EQ(e.Lines[1], "  ");
  EXPECT_EQ(e.Lines[5], "kept");
  EXPECT_EQ(e.Status, 0.0f);

  // A NUL-led line inside the file reads as blanks too; a line with a NUL
  // later on keeps its bytes.
  std::string slot = kMbf5 + std::string("\0abcde", 6) + std::string("z\0", 2) + std::string(12, '\0');
  // Widths {6, 2} need 4 + 8 + 12 = 24 bytes, so the record length is the minimum 54. The bytes
  // are written at offset 54, which is slot 1.
  slot.resize(54, '\0');
  files.WriteAt(st.Catalog.CatalogFileNo, 54, slot.data(), slot.size());
  ASSERT_EQ(ReadEntry(st, e, st.Catalog.CurrentHeader, 1, st.Catalog.CatalogFileNo), -1);
  EXPECT_EQ(e.Lines[0], "      ");
  EXPECT_EQ(e.Lines[1], std::string("z\0", 2));
}

TEST_F(CatalogFilesTest, EntryNumbersBelowOneAreRefused) {
  Make("LOW", {3});
  ASSERT_GT(Open("LOW"), 0);
  const std::string before = ReadFile(Path("LOW.DAT"));
  EntryRecord e;
  // Two OK answers are queued, one for each message box the two refusals show.
  ui.PushAnswer(plat::MsgResult::OK);
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(ReadEntry(st, e, st.Catalog.CurrentHeader, 0, st.Catalog.CatalogFileNo), 0);
  // 0.4 is below one as well; the write is refused with a message and still returns 0.
  EXPECT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, 0.4f,
                       st.Catalog.CatalogFileNo),
            0);
  EXPECT_EQ(ui.Messages(),
            (std::vector<std::string>{"Unable to read the selected catalog.", "Unable to read the selected catalog."}));
  EXPECT_EQ(ReadFile(Path("LOW.DAT")), before);
}

TEST_F(CatalogFilesTest, ARecordLengthTooSmallForTheEntryIsNotWritten) {
  Make("SHORT", {40});
  ASSERT_GT(Open("SHORT"), 0);
  CatalogHeader h = st.Catalog.CurrentHeader;
  h.RecordLength = 54;  // the entry needs 57
  EntryRecord e;
  e.Lines[0] = "x";
  EXPECT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, h, 1, st.Catalog.CatalogFileNo),
            plat::rterr::BadRecordLength);
  // The refused write leaves the file at its 54-byte header.
  EXPECT_EQ(ReadFile(Path("SHORT.DAT")).size(), 54u);
}

TEST_F(CatalogFilesTest, FormulaTextsAreParsedAndWritten) {
  const struct {
    std::string text;
    LineFormula expected;
  } cases[] = {
      {"A+B", {0, 1, 0, -1}},  {"a+b", {0, 0, 0, 0}}, {"A%B", {0, 0, 0, 0}},
      {"U/A", {20, 0, 3, -1}}, {"", {0, 0, 0, 0}},    {"C*D", {2, 3, 2, -1}},
  };
  Make("FORM", {5, 5, 5, 5});
  std::string set = ReadFile(Path("FORM.SET"));
  // Formula texts sit in 16-byte slots from offset 736, one per line.
  for (size_t i = 0; i < std::size(cases); ++i) set.replace(736 + 16 * i, 16, Pad(cases[i].text, 16));
  WriteFile(Path("FORM.SET"), set);

  LineDefTable defs;
  CatalogHeader h;
  ReadCatalogDefinition(st, dir, "FORM", defs, h);
  EXPECT_EQ(defs[3].Name, "Line 4        ");
  EXPECT_EQ(h.LineLengths[3], 5);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const LineFormula& f = st.Catalog.Formulas[i];
    EXPECT_EQ(f.Active, cases[i].expected.Active) << cases[i].text;
    // Operands of an inactive formula are not checked, only its Active value.
    if (f.Active) {
      EXPECT_EQ(f.OperandA, cases[i].expected.OperandA) << cases[i].text;
      EXPECT_EQ(f.Operator, cases[i].expected.Operator) << cases[i].text;
      EXPECT_EQ(f.OperandB, cases[i].expected.OperandB) << cases[i].text;
    }
  }

  // Written back: active formulas as their three characters, others blank.
  CreateCatalog(st, Path("FORM2"), defs, h);
  const std::string written = ReadFile(Path("FORM2.SET"));
  const char* expect[] = {"A+B", "", "", "U/A", "", "C*D"};
  for (size_t i = 0; i < std::size(expect); ++i) EXPECT_EQ(written.substr(736 + 16 * i, 16), Pad(expect[i], 16));
}

TEST_F(CatalogFilesTest, CalculatedLines) {
  // Each operand is read from the front of its line: "12.5 kg" * 2 = 25, and "x" reads as 0, so -3
  // + x = -3. A blank or zero divisor gives "0", as does the unknown operator 7. 3e38 + 3e38
  // passes the float range and gives "Overflow". One third prints as ".3333333", without a leading
  // zero.
  const struct {
    const char* a;
    const char* b;
    int16_t op;
    const char* expected;
  } cases[] = {
      {"12.5 kg   ", "2    ", 2, "25"}, {"1", "3", 3, ".3333333"}, {"7", "     ", 3, "0"}, {"7", "0", 3, "0"},
      {"1.5", "2", 0, "3.5"},           {"1", "2.5", 1, "-1.5"},   {"4", "2", 7, "0"},     {"  -3", "x", 0, "-3"},
      {"3e38", "3e38", 0, "Overflow"},
  };
  for (const auto& c : cases) {
    EntryRecord e;
    e.Lines[2] = c.a;
    e.Lines[5] = c.b;
    st.Catalog.Formulas[9] = LineFormula{2, 5, c.op, -1};
    EXPECT_EQ(CalcLineValue(st.Catalog, e, 9), c.expected) << c.a << " op " << c.op << " " << c.b;
  }
  st.Catalog.Formulas[9].Active = 0;
  // An inactive formula yields an empty text whatever the entry holds.
  EXPECT_EQ(CalcLineValue(st.Catalog, EntryRecord{}, 9), "");
}

TEST_F(CatalogFilesTest, SettingsAreClampedAndDefaulted) {
  const struct {
    int pageValue, qvWidth;
    const char* label;
    int encrypted;
    int pageExpected, qvExpected, encryptedExpected;
  } cases[] = {
      {3, 2, "ENCRYPTION    ", 1, 60, 3, 1},    {501, 65, "encryption    ", 1, 60, 64, 0},
      {4, 3, "ENCRYPTIONX   ", 1, 4, 3, 0},     {500, 64, "ENCRYPTION", 0, 500, 64, 0},
      {60, 20, "              ", 5, 60, 20, 0},
  };
  Make("SETS", {5});
  std::string set = ReadFile(Path("SETS.SET"));
  for (const auto& c : cases) {
    set.replace(382, 2, Int16(c.pageValue));
    set.replace(638, 2, Int16(c.qvWidth));
    set.replace(656, 14, Pad(c.label, 14, '\0'));
    set.replace(670, 2, Int16(c.encrypted));
    // A stored 0 means case-sensitive, which reads back as CaseSensitive -1.
    set.replace(686, 2, Int16(0));  // case-sensitive
    WriteFile(Path("SETS.SET"), set);
    CatalogSettings s;
    s.ImageZoom = 50;
    s.PrintImages = 1;
    s.SingleListing = 1;
    ReadCatalogSettings(st, Path("SETS"));
    s = st.Catalog.CurrentSettings;
    EXPECT_EQ(s.PageValue, c.pageExpected);
    EXPECT_EQ(s.QVColWidth, c.qvExpected);
    EXPECT_EQ(s.EncryptedFlag, c.encryptedExpected) << c.label;
    EXPECT_EQ(s.ImageZoom, 100);
    EXPECT_EQ(s.PrintImages, 0);
    EXPECT_EQ(s.SingleListing, 0);
    EXPECT_EQ(st.Catalog.CurrentSettings.CaseSensitive, -1);
  }
}

TEST_F(CatalogFilesTest, SortLevelsAndReportName) {
  Make("SORT", {10, 10, 10});
  ASSERT_GT(Open("SORT"), 0);
  // ReadCatalogSettings matches the stored sort names against these line names, so they are set
  // before the read.
  st.Catalog.LineDefs[1].Name = "Title         ";
  st.Catalog.LineDefs[2].Name = "Price         ";
  std::string set = ReadFile(Path("SORT.SET"));
  set.replace(336, 14, Pad("MYREPORT", 14));
  // The 2-byte field after the report name; set to 0 further down, the name reads back empty.
  set.replace(350, 2, Int16(2));
  set.replace(400, 4, std::string("\x00\x00\x00\x81", 4));  // SortFlag 1.0
  set.replace(448, 16, Pad("Price", 14) + Int16(2));        // last level first
  set.replace(464, 16, Pad("Title", 14) + Int16(2));
  // A used mark of 0 ends the levels, so this slot and those after it are ignored and the count is
  // 2.
  set.replace(480, 16, Pad("Gone", 14) + Int16(0));  // ends the levels
  WriteFile(Path("SORT.SET"), set);

  CatalogSettings s;
  ReadCatalogSettings(st, Path("SORT"));
  s = st.Catalog.CurrentSettings;
  EXPECT_EQ(s.SortFlag, 1.0f);
  ASSERT_EQ(s.SortLevelCount, 2);
  EXPECT_EQ(s.SortNames[0], Pad("Price", 14));
  EXPECT_EQ(s.SortNames[1], Pad("Title", 14));
  EXPECT_EQ(st.Catalog.SortLines[0], 1);  // level 0 is the last slot used
  EXPECT_EQ(st.Catalog.SortLines[1], 2);
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "MYREPORT");

  // A sort flag whose first slot is empty reads as unsorted.
  set.replace(448 + 14, 2, Int16(0));
  set.replace(350, 2, Int16(0));
  WriteFile(Path("SORT.SET"), set);
  CatalogSettings t;
  t.SortLevelCount = 0;
  ReadCatalogSettings(st, Path("SORT"));
  t = st.Catalog.CurrentSettings;
  EXPECT_EQ(t.SortFlag, 0.0f);
  EXPECT_EQ(t.SortLevelCount, 0);
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "");
}

TEST_F(CatalogFilesTest, WritingSettingsKeepsTheBytesNoFieldCovers) {
  Make("KEEP", {5});
  std::string set = ReadFile(Path("KEEP.SET"));
  // These bytes lie in gaps no settings field covers, so a write must carry them over unchanged.
  const std::string marks(36, '\xAA'), marks2(14, '\xBB');
  set.replace(412, 36, marks);
  set.replace(608, 14, marks2);
  WriteFile(Path("KEEP.SET"), set);

  CatalogSettings s;
  s.SortFlag = 0;  // unsorted: all ten slots blank even with a level count
  s.SortLevelCount = 3;
  s.SortNames[0] = "Title";
  s.TopMargin = 7;
  s.LockTop = 2;
  st.Catalog.CurrentSettings.Load(s);
  // Case-sensitive is stored as 0 at offset 686.
  st.Catalog.CurrentSettings.ChangeCase(true);
  // Longer than the 14-byte field, so only its first 14 characters are stored.
  st.Catalog.CurrentSettings.ChangeReport("A REPORT NAME TOO LONG");
  WriteCatalogSettings(st, "KEEP", SessionChange(st, kAllSettingsParts));

  const std::string after = ReadFile(Path("KEEP.SET"));
  ASSERT_EQ(after.size(), 1074u);
  EXPECT_EQ(after.substr(412, 36), marks);
  EXPECT_EQ(after.substr(608, 14), marks2);
  EXPECT_EQ(after.substr(336, 14), "A REPORT NAME ");
  EXPECT_EQ(after.substr(448, 16), std::string(14, ' ') + Int16(0));
  // TopMargin is stored at offset 622 and LockTop at 654.
  EXPECT_EQ(after.substr(622, 2), Int16(7));
  EXPECT_EQ(after.substr(654, 2), Int16(2));
  EXPECT_EQ(after.substr(686, 2), Int16(0));
  // The line definitions before 336 and the formulas from 736 are outside the settings block and
  // stay unchanged.
  EXPECT_EQ(after.substr(0, 336), set.substr(0, 336));
  EXPECT_EQ(after.substr(736), set.substr(736));

  // Sorted: the levels are stored with their used mark.
  s.SortFlag = 1;
  s.SortLevelCount = 1;
  st.Catalog.CurrentSettings.Load(s);
  WriteCatalogSettings(st, "KEEP", SessionChange(st, kAllSettingsParts));
  const std::string sorted = ReadFile(Path("KEEP.SET"));
  // One level: the first slot has its name and mark 2, and the second stays blank with mark 0.
  EXPECT_EQ(sorted.substr(448, 32), Pad("Title", 14) + Int16(2) + std::string(14, ' ') + Int16(0));
  EXPECT_EQ(sorted.substr(400, 4), std::string("\x00\x00\x00\x81", 4));
}

TEST_F(CatalogFilesTest, OpenRefusesIncompleteCatalogsSilently) {
  Make("GOOD", {5});
  const std::string dat = ReadFile(Path("GOOD.DAT")), set = ReadFile(Path("GOOD.SET"));
  struct Case {
    const char* name;
    const char* datBytes;  // nullptr: missing
    bool datEmpty;
    const char* setBytes;
    bool setEmpty;
  };
  WriteFile(Path("NODAT.SET"), set);
  WriteFile(Path("EMPTYDAT.DAT"), "");
  WriteFile(Path("EMPTYDAT.SET"), set);
  WriteFile(Path("NOSET.DAT"), dat);
  WriteFile(Path("EMPTYSET.DAT"), dat);
  WriteFile(Path("EMPTYSET.SET"), "");
  // A missing or empty entries file or settings file makes OpenCatalog return 0 without showing a
  // message.
  for (const char* name : {"NODAT", "EMPTYDAT", "NOSET", "EMPTYSET", "MISSING"})
    EXPECT_EQ(OpenCatalog(st, dir, name), 0) << name;

  // A negative count is refused after the definition was read.
  std::string negative = dat;
  negative.replace(0, 4, std::string("\x00\x00\x80\x81", 4));  // -1.0
  // Offset 4 holds the first line's width, here 12.
  negative.replace(4, 2, Int16(12));
  WriteFile(Path("NEG.DAT"), negative);
  WriteFile(Path("NEG.SET"), set);
  // The definition is read before the count is checked, so st.Catalog keeps the header and line
  // names of the refused catalog.
  EXPECT_EQ(OpenCatalog(st, dir, "NEG"), 0);
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, -1.0f);
  EXPECT_EQ(st.Catalog.CurrentHeader.LineLengths[0], 12);
  EXPECT_EQ(st.Catalog.LineDefs[0].Name, "Line 1        ");
  EXPECT_TRUE(ui.Transcript().empty());
  // The refused catalog leaves no file open under number 1.
  EXPECT_FALSE(files.IsOpen(1));
}

TEST_F(CatalogFilesTest, AnUnreadableHeaderSaysErrorAndReadsAsZero) {
  Make("DEV", {5});
  // Every .DAT open fails with ENOMEDIUM; other paths open normally. A failure is returned as a
  // negative errno.
  plat::FileTableTesting::SetOpenHook(files, [](const std::string& p, int flags, int mode) {
    if (p.size() > 4 && p.substr(p.size() - 4) == ".DAT") return -ENOMEDIUM;
    const int fd = ::open(p.c_str(), flags, mode);
    return fd >= 0 ? fd : -errno;
  });
  ui.PushAnswer(plat::MsgResult::OK);  // the file-error box
  ui.PushAnswer(plat::MsgResult::OK);  // "Error"
  LineDefTable defs;
  CatalogHeader h;
  // Values other than the defaults, to show the failed read resets the whole header.
  h.EntryCount = 5;
  h.RecordLength = 99;
  ReadCatalogDefinition(st, dir, "DEV", defs, h);
  // First the file-error box for the failed open, then the plain "Error" box.
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"The disk is not ready.", "Error"}));
  EXPECT_EQ(h, CatalogHeader{});
}

TEST_F(CatalogFilesTest, ReadOnlyCatalogSkipsItsOwnWritesOnly) {
  Make("RO", {5});
  Make("OTHER", {5});
  // Only the entries file loses write permission, yet the whole catalog counts as read-only.
  ASSERT_EQ(::chmod(Path("RO.DAT").c_str(), 0444), 0);
  ASSERT_GT(Open("RO"), 0);
  ASSERT_EQ(st.Catalog.CatalogReadOnly, -1);
  const std::string dat = ReadFile(Path("RO.DAT")), set = ReadFile(Path("RO.SET"));

  EntryRecord e;
  e.Status = kStatusActive;
  e.Lines[0] = "hello";
  EXPECT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, 1,
                       st.Catalog.CatalogFileNo),
            0);
  st.Catalog.CurrentHeader.EntryCount = 1;
  EXPECT_EQ(WriteCatalogHeader(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CatalogFileNo,
                               st.Catalog.CurrentHeader),
            0);
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.TopMargin = 9; });
  WriteCatalogSettings(st, "RO", SettingsChange{kAllSettingsParts, st.Catalog.CurrentSettings});
  // Its entries file opened again under another number is still guarded.
  const int16_t again = OpenFileWithPrompt(files, Path("RO.DAT"), kModeBinary, 0, 0);
  ASSERT_GT(again, 0);
  EXPECT_EQ(WriteEntry(::qiv::TestChange(st, again), st, e, st.Catalog.CurrentHeader, 1, again), 0);
  files.Close(again);
  CloseCatalog(st, st.Catalog.CatalogFileNo);
  // The entry, header and settings writes above all returned success but changed no byte.
  EXPECT_EQ(ReadFile(Path("RO.DAT")), dat);
  EXPECT_EQ(ReadFile(Path("RO.SET")), set);

  // Another catalog is written while the read-only one is open.
  ASSERT_GT(Open("RO"), 0);
  const int16_t other = OpenFileWithPrompt(files, Path("OTHER.DAT"), kModeBinary, 0, 0);
  ASSERT_GT(other, 0);
  CatalogHeader oh;
  LineDefTable od;
  ReadCatalogDefinition(st, dir, "OTHER", od, oh);
  EXPECT_EQ(WriteEntry(::qiv::TestChange(st, other), st, e, oh, 1, other), 0);
  oh.EntryCount = 1;
  EXPECT_EQ(WriteCatalogHeader(::qiv::TestChange(st, other), st, other, oh), 0);
  files.Close(other);
  CatalogSettings os;
  os.TopMargin = 9;
  WriteCatalogSettings(st, "OTHER", SettingsChange{kAllSettingsParts, os});
  // Header slot plus one 54-byte entry.
  EXPECT_EQ(ReadFile(Path("OTHER.DAT")).size(), 108u);
  EXPECT_EQ(ReadFile(Path("OTHER.DAT")).substr(0, 4), std::string("\x00\x00\x00\x81", 4));
  // TopMargin landed at offset 622 of the other catalog's settings.
  EXPECT_EQ(ReadFile(Path("OTHER.SET")).substr(622, 2), Int16(9));

  // A new catalog made meanwhile gets its header.
  Make("FRESH", {3});
  EXPECT_EQ(ReadFile(Path("FRESH.DAT")).size(), 54u);
  // Offset 4 of the new header holds the first line's width, 3.
  EXPECT_EQ(ReadFile(Path("FRESH.DAT")).substr(4, 2), Int16(3));
}

TEST_F(CatalogFilesTest, ACatalogOnAReadOnlyDiskOpensForReading) {
  // On a read-only disk writes fail with EROFS, whatever the permission
  // bits say: the catalog opens read-only, its entries, memos and settings
  // read as on a writable disk, and nothing is written or shown.
  Make("RO", {5, 3});
  ASSERT_GT(Open("RO"), 0);
  EntryRecord e;
  e.Status = kStatusActive;
  e.Lines[0] = "hello";
  e.Lines[1] = "abc";
  ASSERT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, 1,
                       st.Catalog.CatalogFileNo),
            0);
  st.Catalog.CurrentHeader.EntryCount = 1;
  ASSERT_EQ(WriteCatalogHeader(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CatalogFileNo,
                               st.Catalog.CurrentHeader),
            0);
  // memoNo starts at 0, and the memo is read back below as number 1.
  float memoNo = 0;
  ASSERT_EQ(WriteMemo(st, memoNo, "a memo"), 0);
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.TopMargin = 7; });
  ASSERT_TRUE(WriteCatalogSettings(st, "RO", SettingsChange{kAllSettingsParts, st.Catalog.CurrentSettings}));
  // Everything is closed before the bytes are read and the read-only view is set up.
  files.CloseAll();
  const std::string dat = ReadFile(Path("RO.DAT")), set = ReadFile(Path("RO.SET"));

  testsupport::ReadOnlyView ro(dir);
  ASSERT_TRUE(ro.Mounted()) << ro.Why();
  // A separate file table and state point at the view, so nothing shares the open files of st.
  plat::FileTable table;
  CatalogState rs{table};
  rs.Paths.CatalogDir = ro.path();
  rs.Paths.ProgramDir = ro.path();
  const int16_t no = OpenCatalog(rs, ro.path(), "RO");
  ASSERT_GT(no, 0);
  rs.Catalog.CatalogName = "RO";
  rs.Catalog.CatalogFileNo = no;
  EXPECT_EQ(rs.Catalog.CatalogReadOnly, -1);
  EXPECT_EQ(rs.Catalog.CurrentHeader.EntryCount, 1);
  EntryRecord got;
  ASSERT_EQ(ReadEntry(rs, got, rs.Catalog.CurrentHeader, 1, no), -1);
  EXPECT_EQ(got.Lines[0], "hello");
  EXPECT_EQ(ReadMemo(rs, 1), "a memo");
  ReadCatalogSettings(rs, JoinPath(ro.path(), "RO"));
  EXPECT_EQ(rs.Catalog.CurrentSettings.TopMargin, 7);
  // Its own writes are skipped; closing it writes nothing.
  EXPECT_EQ(WriteEntry(::qiv::TestChange(rs, no), rs, got, rs.Catalog.CurrentHeader, 1, no), 0);
  CloseCatalog(rs, no);
  table.CloseAll();
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_EQ(ReadFile(Path("RO.DAT")), dat);
  EXPECT_EQ(ReadFile(Path("RO.SET")), set);
}

TEST(CatalogHelpers, SmallRules) {
  // Gives the part after the last '/', and an empty string when the path ends in '/'.
  EXPECT_EQ(FileNameOfPath("/cats/BOOKS"), "BOOKS");
  EXPECT_EQ(FileNameOfPath("BOOKS"), "BOOKS");
  EXPECT_EQ(FileNameOfPath("/cats/"), "");
  // Types 3 and 5 are keyed and types 4 and 5 are totaled; -1 stands for true.
  const int16_t keyed[] = {0, 0, 0, -1, 0, -1, 0};
  const int16_t totaled[] = {0, 0, 0, 0, -1, -1, 0};
  for (int16_t t = 0; t <= 6; ++t) {
    EXPECT_EQ(IsKeyedLine(t), keyed[t]) << t;
    EXPECT_EQ(IsTotaledLine(t), totaled[t]) << t;
  }
  plat::FileTable files;
  CatalogState st(files);
  InitCatalogExtensions(st.Catalog);
  EXPECT_EQ(st.Catalog.CatalogExtensions, (std::array<std::string, 4>{".DAT", ".SET", ".MCR", ".MEM"}));
}

// A header may claim any count, up to 1.7e38: the count is cut to the slots
// the file reaches, so no reader converts a huge float or visits a phantom
// entry past the end.
TEST_F(CatalogFilesTest, CountsAreCutToWhatTheFileHolds) {
  Make("HUGE", {5});
  const std::string dat = ReadFile(Path("HUGE.DAT"));
  ASSERT_EQ(dat.size(), 54u);
  const std::string kMbfMax("\xff\xff\x7f\xff", 4);  // 1.7e38
  struct Case {
    std::string count;
    size_t extra;
    float expected;
  } cases[] = {
      {kMbfMax, 0, 0}, {kMbfMax, 54, 1}, {kMbfMax, 55, 2}, {Mbf(9), 108, 2}, {Mbf(1), 108, 1}, {kMbf0, 108, 0},
  };
  // A partly present slot still counts, and the stored count caps the result. Header plus 55 bytes
  // reaches 2 slots of 54. A stored 1 with two full slots stays 1. The maximum count with no slots
  // beyond the header becomes 0.
  for (const Case& c : cases) {
    std::string bytes = dat;
    bytes.replace(0, 4, c.count);
    // The extra bytes are spaces, so only the file's length, not its contents, decides the count.
    bytes.append(c.extra, ' ');
    WriteFile(Path("HUGE.DAT"), bytes);
    ASSERT_GT(Open("HUGE"), 0) << c.extra;
    EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, c.expected) << c.extra;
    // HeldEntries agrees with the count Open stored for the same file size.
    EXPECT_EQ(HeldEntries(st.Catalog.CurrentHeader, int64_t(bytes.size())), int64_t(c.expected));
    files.CloseAll();
  }
  CatalogHeader h;
  h.RecordLength = 54;
  for (float bad : {-1.0f, std::nanf("")}) {
    h.EntryCount = bad;
    // A negative or NaN count holds no entries.
    EXPECT_EQ(HeldEntries(h, 1000), 0);
  }
  h.EntryCount = std::numeric_limits<float>::infinity();
  h.RecordLength = 0;
  // An infinite count with a zero record length also gives 0, rather than dividing by zero.
  EXPECT_EQ(HeldEntries(h, 1000), 0);
}

// The one rule of what is read-only, as the title shows it and every
// writing command asks it: each way a catalog cannot be written, for root
// (as the tests run) and for a plain user.
TEST_F(CatalogFilesTest, OneRuleTellsAReadOnlyCatalogForRootAndForAPlainUser) {
  // The immutable case sets a flag that needs root, and the permission cases must hold even for
  // root, who ignores the permission bits.
  ASSERT_EQ(::geteuid(), 0u) << "the rule is checked as root, as a person's machine may run it";
  struct Case {
    const char* what;
    std::function<std::function<void()>(const std::string& folder)> make;  // returns the undo
    bool readOnly;
  };
  // Each maker changes the catalog and returns an undo; chmodFile's undo puts the file back to
  // 0644.
  const auto chmodFile = [](const char* file, mode_t mode) {
    return [=](const std::string& folder) -> std::function<void()> {
      const std::string p = folder + "/" + file;
      ::chmod(p.c_str(), mode);
      return [p] { ::chmod(p.c_str(), 0644); };
    };
  };
  const auto immutable = [](const std::string& folder) -> std::function<void()> {
    const std::string p = folder + "/CAT.DAT";
    // The descriptor stays open so the undo can clear the flag and close it.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    // An immutable file cannot be opened for writing, even by root.
    flags |= FS_IMMUTABLE_FL;
    EXPECT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0) << "immutable: " << std::strerror(errno);
    return [fd, flags]() mutable {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      ::close(fd);
    };
  };
  // A read-only folder does not make the catalog read-only: only the files' own bits and flags
  // count.
  const std::vector<Case> cases = {
      {"writable", [](const std::string&) { return std::function<void()>([] {}); }, false},
      {"entries file 444", chmodFile("CAT.DAT", 0444), true},
      {"definition file 444", chmodFile("CAT.SET", 0444), true},
      {"folder 555 (the files' bits are the catalog's)",
       [](const std::string& folder) -> std::function<void()> {
         ::chmod(folder.c_str(), 0555);
         return [folder] { ::chmod(folder.c_str(), 0700); };
       },
       false},
      {"immutable entries file", immutable, true},
  };
  Make("CAT", {5});
  for (const Case& c : cases) {
    // Each case is undone before the next, so every case starts from a writable catalog.
    const std::function<void()> undo = c.make(dir);
    EXPECT_EQ(CatalogIsReadOnly(dir, "CAT"), c.readOnly) << c.what;
    ASSERT_GT(Open("CAT"), 0) << c.what;
    EXPECT_EQ(st.Catalog.CatalogReadOnly, c.readOnly ? -1 : 0) << c.what;
    files.CloseAll();
    undo();
  }
  // A read-only disk, whatever the bits say.
  {
    testsupport::ReadOnlyView ro(dir);
    ASSERT_TRUE(ro.Mounted()) << ro.Why();
    // On a read-only mount everything present is read-only, the folder included.
    EXPECT_TRUE(CatalogIsReadOnly(ro.path(), "CAT"));
    EXPECT_TRUE(FileIsReadOnly(ro.path()));
    // A missing file is never read-only, on a read-only mount or off one.
    EXPECT_FALSE(FileIsReadOnly(ro.path() + "/MISSING.DAT"));
  }
  EXPECT_FALSE(FileIsReadOnly(dir + "/MISSING.DAT"));
  EXPECT_FALSE(CatalogIsReadOnly(dir, "MISSING"));
  // A plain user: root's 644 files are read-only to it, its own are not.
  // It works in the folder (the scratch folders above are root's own).
  const auto asNobody = [&](const std::string& name) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The group is dropped before the user, since a process that is no longer root cannot change
      // its group. Exit 3 means the child could not switch user.
      if (::chdir(dir.c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      ::_exit(CatalogIsReadOnly(".", name) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 1 means read-only, 0 writable, and -1 that the child did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ::chmod(dir.c_str(), 0755);
  // CAT's files belong to root with mode 644, so the other user cannot write them.
  EXPECT_EQ(asNobody("CAT"), 1);
  Make("OWN", {5});
  // Both files now belong to the child's user, so it can write them.
  ASSERT_EQ(::chown(Path("OWN.DAT").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(Path("OWN.SET").c_str(), 65534, 65534), 0);
  EXPECT_EQ(asNobody("OWN"), 0);
  ::chmod(Path("OWN.SET").c_str(), 0444);
  // One of its own files at 444 is enough to make the catalog read-only.
  EXPECT_EQ(asNobody("OWN"), 1);
  // Its own files in a folder it may not look into cannot be written.
  ::chmod(Path("OWN.SET").c_str(), 0644);
  // A root-owned folder at 0700 that the child cannot enter.
  ASSERT_EQ(::mkdir(Path("closed").c_str(), 0700), 0);
  for (const char* f : {"OWN.DAT", "OWN.SET"})
    ASSERT_EQ(::rename(Path(f).c_str(), Path(std::string("closed/") + f).c_str()), 0);
  EXPECT_EQ(asNobody("closed/OWN"), 1);
}

// A settings write is one change of the catalog: while another program
// holds the write lock (a sort between its read of the settings and its
// write) the write waits, and then puts its part over what that program
// stored.
TEST_F(CatalogFilesTest, ASettingsWriteWaitsForAChangeInProgress) {
  Make("WAIT", {10});
  ASSERT_GT(Open("WAIT"), 0);
  // Stands for the other program's sort, holding the write lock on WAIT.DAT.
  auto sort = std::make_unique<CatalogWriteLock>(Path("WAIT.DAT"));
  ASSERT_TRUE(sort->Held());
  std::atomic<bool> finished{false};
  // A second catalog state with its own file table writes only the quick-view width part.
  std::thread store([&] {
    plat::FileTable own;
    CatalogState other{own};
    other.Paths = st.Paths;
    SettingsChange change{kQVColWidthPart, CatalogSettings{}};
    change.Values.QVColWidth = 33;
    EXPECT_TRUE(WriteCatalogSettings(other, "WAIT", change));
    finished = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // After 200 ms the second writer is still waiting for the lock.
  EXPECT_FALSE(finished);
  SettingsChange sorted{kPageNumPart, CatalogSettings{}};
  sorted.Values.PageNum = 2;
  // The write from st goes through while the lock is held here.
  EXPECT_TRUE(WriteCatalogSettings(st, "WAIT", sorted));  // the holder's own write joins its lock
  // Releasing the lock lets the waiting write go on.
  sort.reset();
  store.join();
  const CatalogSettings s = StoredCatalogSettings(files, Path("WAIT"));
  // Both parts are present: the waiting write changed only its own part, on top of what the first
  // write stored.
  EXPECT_EQ(s.QVColWidth, 33);
  EXPECT_EQ(s.PageNum, 2);
}

// A lock waited for while another program renames a new entries file over
// the old one (Edit Catalog) is had on the file the path names then: a
// third program sees the new file locked, so two writers never hold the
// catalog's lock at once, one of them on a file no one reads any more.
TEST_F(CatalogFilesTest, ALockWaitedForIsHadOnTheFileThatReplacedTheOldOne) {
  Make("SWAP", {10});
  const std::string dat = Path("SWAP.DAT");
  // The old file's lock, held so that the thread below has to wait.
  auto held = std::make_unique<CatalogWriteLock>(dat);
  ASSERT_TRUE(held->Held());
  std::atomic<bool> got{false}, release{false};
  std::thread waiter([&] {
    // Blocks until it gets the lock, which happens only after the old file has been replaced.
    CatalogWriteLock lock(dat);
    EXPECT_TRUE(lock.Held());
    got = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // Polls for up to 1000 * 10 ms until the thread is known to be waiting, so the rename happens
  // during its wait.
  for (int i = 0; i < 1000 && !SomeoneWaitsForLock(dat); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  testsupport::WriteFile(Path("SWAP.NEW"), testsupport::ReadFile(dat));
  // Renames a copy over the path, as Edit Catalog does; the old lock stays on the replaced file.
  ASSERT_EQ(::rename(Path("SWAP.NEW").c_str(), dat.c_str()), 0);
  held.reset();
  while (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A new open file description asks, with F_OFD_GETLK, whether a write lock at byte 2^62 of the
  // file now at the path would conflict. If it would, the waiter's lock sits on the new file.
  const int fd = ::open(dat.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock look {};
  look.l_type = F_WRLCK;
  look.l_whence = SEEK_SET;
  look.l_start = off_t(1) << 62;
  look.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &look), 0);
  EXPECT_NE(look.l_type, F_UNLCK);
  ::close(fd);
  // Lets the thread drop its lock and finish.
  release = true;
  waiter.join();
}
