// The exchange of catalogs with dBase III tables: export of entries,
// import of a table as a new catalog.
#include "storage/SaveMarkTesting.h"
#include "DbTestUtil.h"

#include "dbase/QIVDB3.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "platform/FileIoTesting.h"
#include "testsupport/Mounts.h"
#include "testsupport/Ui.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace qiv;
using dbtest::BuildTable;
using dbtest::RawField;

namespace {

std::string Fixed(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

struct LineSpec {
  int line;
  std::string name;
  int width;
  int16_t type = kLinePlain;
};

class Exchange : public dbtest::DbTest, public testsupport::ScriptedUiScope {
protected:
  void SetUp() override {
    DbTest::SetUp();
    ui.answerDefaults = true;
    st.Paths.ProgramDir = dir_;
    st.Paths.CatalogDir = dir_;
  }
  void TearDown() override {
    files.CloseAll();
    DbTest::TearDown();
  }

  // The open catalog as the export sees it: widths, names and types.
  void Define(const std::vector<LineSpec>& lines) {
    st.Catalog.CurrentHeader = CatalogHeader{};
    for (auto& d : st.Catalog.LineDefs) d = LineDef{};
    for (const auto& l : lines) {
      st.Catalog.CurrentHeader.LineLengths[size_t(l.line)] = int16_t(l.width);
      st.Catalog.LineDefs[size_t(l.line)].Name = Fixed(l.name, kLineNameSize);
      st.Catalog.LineDefs[size_t(l.line)].LineType = l.type;
    }
  }
  EntryRecord Entry(const std::vector<std::pair<int, std::string>>& texts, float status = kStatusActive) {
    EntryRecord e;
    e.Status = status;
    for (const auto& [line, text] : texts)
      e.Lines[size_t(line)] = Fixed(text, size_t(st.Catalog.CurrentHeader.LineLengths[size_t(line)]));
    return e;
  }
  // Exports entries into NAME.DBF; returns the number of fields.
  int16_t Export(const std::string& name, const std::vector<EntryRecord>& entries) {
    int16_t handle = 0, count = 0;
    Db3CreateFromCatalog(st.Catalog, Path(name + ".DBF"), handle, count);
    EXPECT_GT(handle, 0);
    for (const auto& e : entries) EXPECT_TRUE(Db3WriteEntry(st.Catalog, st.Output, e, handle, count));
    EXPECT_TRUE(Db3Close(handle));
    return count;
  }
  std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
  // The names in the scratch folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
  }

  // The catalog NAME of dir as it reads back: header, definition, entries.
  struct Catalog {
    CatalogHeader header;
    LineDefTable defs;
    FormulaTable formulas;
    std::vector<EntryRecord> entries;
  };
  Catalog Read(const std::string& folder, const std::string& name) {
    plat::FileTable t;
    CatalogState s{t};
    s.Paths.CatalogDir = folder;
    Catalog c;
    const int16_t fileNo = OpenCatalog(s, folder, name);
    EXPECT_NE(fileNo, 0) << name;
    if (fileNo == 0) return c;
    c.header = s.Catalog.CurrentHeader;
    c.defs = s.Catalog.LineDefs;
    c.formulas = s.Catalog.Formulas;
    for (int64_t n = 1; n <= HeldEntries(c.header, t.Lof(fileNo)); ++n) {
      EntryRecord e;
      EXPECT_EQ(ReadEntry(s, e, c.header, float(n), fileNo), -1);
      c.entries.push_back(e);
    }
    t.CloseAll();
    return c;
  }

  plat::FileTable files;
  CatalogState st{files};
};

// ---- Export --------------------------------------------------------------

TEST_F(Exchange, FieldNames) {
  const struct {
    std::string line, field;
  } cases[] = {
      {"Line 1        ", "LINE_1"},
      {"Author's Name ", "AUTHOR_S_N"},
      {"Author s Name ", "AUTHOR_S_N"},
      {"Price", "PRICE"},
      {" Lead", "_LEAD"},
      {"Caf\xE9 Name", "CAF__NAME"},
      {"ABCDEFGHIJKLMN", "ABCDEFGHIJ"},
      {"Year-2000", "YEAR_2000"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string n = c.line;
    Db3FieldName(n);
    EXPECT_EQ(n, c.field) << c.line;
  }
}

// Lines 0, 2 and 5 in use: three fields in line order, the bytes as the
// format lays them out, every record with a blank deletion mark (a deleted
// entry too).
TEST_F(Exchange, ExportWritesTheLinesInUseByteForByte) {
  Define({{0, "Title", 12}, {2, "Author's Name", 8}, {5, "Year", 4}});
  const int16_t fields = Export("OUT", {Entry({{0, "Kind of Blue"}, {2, "Davis"}, {5, "1959"}}),
                                        Entry({{0, "Gone"}, {2, "Someone Long"}, {5, "x"}}, kStatusDeleted)});
  EXPECT_EQ(fields, 3);
  EXPECT_EQ(st.Output.DbfRecordCount, 2);
  auto expected = BuildTable({{"TITLE", 'C', 12}, {"AUTHOR_S_N", 'C', 8}, {"YEAR", 'C', 4}},
                             {" Kind of BlueDavis   1959", " Gone        Someone x   "}, 3, nullptr, false);
  expected[29] = 0x03;  // the language driver: the text is Windows ANSI
  EXPECT_EQ(Bytes(ReadFile("OUT.DBF")), Bytes(expected));
  EXPECT_TRUE(ui.Messages().empty());
}

// A calculated line exports its value cut or padded to its width; totaled
// lines add what was written, and only once it was written.
TEST_F(Exchange, CalculatedAndTotaledLines) {
  Define(
      {{0, "Qty", 4, kLineTotaled}, {1, "Price", 6, kLineKeyedTotaled}, {2, "Sum", 5, kLineTotaled}, {3, "Note", 3}});
  st.Catalog.Formulas[2] = LineFormula{0, 1, 2, -1};  // Qty * Price
  st.Output.LineTotals.fill(0);
  int16_t handle = 0, count = 0;
  Db3CreateFromCatalog(st.Catalog, Path("T.DBF"), handle, count);
  ASSERT_GT(handle, 0);
  EXPECT_TRUE(
      Db3WriteEntry(st.Catalog, st.Output, Entry({{0, "3"}, {1, "2.5"}, {2, "stale"}, {3, "12abc"}}), handle, count));
  EXPECT_TRUE(Db3WriteEntry(st.Catalog, st.Output, Entry({{0, "1000"}, {1, "123.25"}, {3, "7"}}), handle, count));
  EXPECT_FLOAT_EQ(st.Output.LineTotals[0], 1003);
  EXPECT_FLOAT_EQ(st.Output.LineTotals[1], 125.75f);
  EXPECT_FLOAT_EQ(st.Output.LineTotals[2], 7.5f + 12325.0f);  // "123250" cut to "12325"
  EXPECT_EQ(st.Output.LineTotals[3], 0);                      // not totaled
  EXPECT_TRUE(Db3Close(handle));
  auto expected = BuildTable({{"QTY", 'C', 4}, {"PRICE", 'C', 6}, {"SUM", 'C', 5}, {"NOTE", 'C', 3}},
                             {" 3   2.5   7.5  12a", " 1000123.25123257  "}, 3, nullptr, false);
  expected[29] = 0x03;
  EXPECT_EQ(Bytes(ReadFile("T.DBF")), Bytes(expected));

  // A failed append: its message, nothing added, the count unchanged.
  const auto totals = st.Output.LineTotals;
  const int32_t last = st.Output.DbfRecordCount;
  EXPECT_FALSE(Db3WriteEntry(st.Catalog, st.Output, Entry({{0, "5"}}), handle, count));
  EXPECT_EQ(st.Output.LineTotals, totals);
  EXPECT_EQ(st.Output.DbfRecordCount, last);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], "Error 104\nInvalid file Handle\nWhen Writing DBaseIII File: ");
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
}

// Every write, flush and close of an export is checked before the new
// table takes the old one's name: with any one of them failing (once, or
// from there on as on a full disk) the old table stays as it was, no
// temporary file is left, and one message names the table. The export runs
// as a listing does: the walk ends at the first entry that fails.
TEST_F(Exchange, AnExportWithAFailedWriteKeepsTheOldTable) {
  Define({{0, "Title", 12}, {3, "Artist", 10}});
  Export("OLD", {Entry({{0, "Old"}, {3, "Table"}})});
  const std::string old = Bytes(ReadFile("OLD.DBF"));
  const auto names = Names();
  const std::vector<EntryRecord> entries = {Entry({{0, "Blue Train"}, {3, "Coltrane"}}),
                                            Entry({{0, "Kind of Blue"}, {3, "Davis"}}),
                                            Entry({{0, "Mingus Ah Um"}, {3, "Mingus"}})};
  namespace fault = plat::io::fault;
  auto run = [&] {
    int16_t handle = 0, count = 0;
    Db3CreateFromCatalog(st.Catalog, Path("OLD.DBF"), handle, count);
    if (handle == -1) return false;
    for (const auto& e : entries)
      if (!Db3WriteEntry(st.Catalog, st.Output, e, handle, count)) {
        Db3Discard(handle);
        return false;
      }
    return Db3Close(handle);
  };
  int64_t calls = 0;
  {
    fault::ScopedFaults faults;
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    ASSERT_TRUE(run());
    calls = fault::CallCount(fault::Op::Write);
  }
  const std::string complete = Bytes(ReadFile("OLD.DBF"));
  ASSERT_GT(calls, int64_t(entries.size()));
  for (const bool persistent : {false, true}) {
    for (int64_t n = 1; n <= calls; ++n) {
      const std::string what = std::to_string(n) + (persistent ? " on" : " once");
      WriteFile("OLD.DBF", std::vector<uint8_t>(old.begin(), old.end()));
      ui.ClearTranscript();
      bool ok;
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
        ok = run();
      }
      EXPECT_FALSE(ok) << what;
      EXPECT_EQ(Bytes(ReadFile("OLD.DBF")), old) << what;
      EXPECT_EQ(Names(), names) << what;
      ASSERT_EQ(ui.Messages().size(), 1u) << what;
      EXPECT_EQ(ui.Messages()[0].rfind("Error 61\nDisk full", 0), 0u) << what << ": " << ui.Messages()[0];
      EXPECT_NE(ui.Messages()[0].find(Path("OLD.DBF")), std::string::npos) << what << ": " << ui.Messages()[0];
    }
  }
  // With the disk writable again the export replaces the table.
  ui.ClearTranscript();
  ASSERT_TRUE(run());
  EXPECT_EQ(Bytes(ReadFile("OLD.DBF")), complete);
}

// The export of a whole catalog, as qivdump runs it (a record that fails,
// then the close): with any one write failing, once or from there on, the
// old table stays as it was, nothing of the export is left, one message
// names the table and the export says it was not written.
TEST_F(Exchange, ACatalogExportWithAFailedWriteKeepsTheOldTable) {
  LineDefTable defs;
  CatalogHeader header;
  ASSERT_TRUE(NewCatalogDefaults(st, "CAT", defs, header));
  header.LineLengths[0] = 12;
  header.LineLengths[3] = 10;
  defs[0].Name = Fixed("Title", kLineNameSize);
  defs[3].Name = Fixed("Artist", kLineNameSize);
  header.RecordLength = int16_t(RecordLengthFor(header));
  ASSERT_EQ(CreateCatalog(st, Path("CAT"), defs, header), 0);
  const int16_t fileNo = OpenCatalog(st, dir_, "CAT");
  ASSERT_GT(fileNo, 0);
  auto add = [&](float n, const char* title, const char* artist) {
    EntryRecord e = Entry({{0, title}, {3, artist}});
    ASSERT_EQ(WriteEntry(::qiv::TestChange(st, fileNo), st, e, st.Catalog.CurrentHeader, n, fileNo), 0);
    st.Catalog.CurrentHeader.EntryCount = n;
    ASSERT_EQ(WriteCatalogHeader(::qiv::TestChange(st, fileNo), st, fileNo, st.Catalog.CurrentHeader), 0);
  };
  add(1, "Blue Train", "Coltrane");
  ASSERT_TRUE(Db3ExportCatalog(st, fileNo, Path("OUT.DBF")).Written);
  const std::string old = Bytes(ReadFile("OUT.DBF"));
  add(2, "Kind of Blue", "Davis");
  add(3, "Mingus Ah Um", "Mingus");
  const auto names = Names();
  namespace fault = plat::io::fault;
  int64_t calls = 0;
  {
    fault::ScopedFaults faults;
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    const Db3CatalogExport done = Db3ExportCatalog(st, fileNo, Path("REF.DBF"));
    ASSERT_TRUE(done.Written);
    ASSERT_EQ(done.Entries, 3);
    calls = fault::CallCount(fault::Op::Write);
  }
  ::unlink(Path("REF.DBF").c_str());
  ASSERT_GT(calls, 3);
  for (const bool persistent : {false, true}) {
    for (int64_t n = 1; n <= calls; ++n) {
      const std::string what = std::to_string(n) + (persistent ? " on" : " once");
      ui.ClearTranscript();
      Db3CatalogExport result;
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
        result = Db3ExportCatalog(st, fileNo, Path("OUT.DBF"));
      }
      EXPECT_FALSE(result.Written) << what;
      EXPECT_EQ(Bytes(ReadFile("OUT.DBF")), old) << what;
      EXPECT_EQ(Names(), names) << what;
      ASSERT_EQ(ui.Messages().size(), 1u) << what;
      EXPECT_EQ(ui.Messages()[0].rfind("Error 61\nDisk full\n", 0), 0u) << what << ": " << ui.Messages()[0];
      EXPECT_NE(ui.Messages()[0].find(Path("OUT.DBF")), std::string::npos) << what << ": " << ui.Messages()[0];
    }
  }
  // An entry that cannot be read ends the walk too: the table made so far
  // is dropped and the old one stays.
  int64_t reads = 0;
  {
    fault::ScopedFaults faults;
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Read);
    ASSERT_TRUE(Db3ExportCatalog(st, fileNo, Path("REF.DBF")).Written);
    reads = fault::CallCount(fault::Op::Read);
  }
  ::unlink(Path("REF.DBF").c_str());
  for (int64_t n = 1; n <= reads; ++n) {
    Db3CatalogExport result;
    {
      fault::ScopedFaults faults;
      fault::FailNthCall(n, EIO, false, fault::Op::Read);
      result = Db3ExportCatalog(st, fileNo, Path("OUT.DBF"));
    }
    EXPECT_FALSE(result.Written) << "read " << n;
    EXPECT_EQ(Bytes(ReadFile("OUT.DBF")), old) << "read " << n;
    EXPECT_EQ(Names(), names) << "read " << n;
  }
}

// Field names the engine refuses end the export at the creation, with
// its message once and the handle -1.
TEST_F(Exchange, RefusedFieldNamesFailTheCreation) {
  const struct {
    std::vector<LineSpec> lines;
    std::string error;
  } cases[] = {
      {{{0, "Author's Name", 5}, {1, "Author s Name", 5}}, "Error 109\nInvalid field name; already in use"},
      {{{0, "1st Line", 5}}, "Error 106\nInvalid field name"},
      {{{0, " Lead", 5}}, "Error 106\nInvalid field name"},
      {{{0, "Wide", 255}}, "Error 110\nInvalid field length"},
  };
  for (const auto& c : cases) {
    ui.ClearTranscript();
    Define(c.lines);
    int16_t handle = 0, count = 0;
    const std::string path = Path("BAD.DBF");
    Db3CreateFromCatalog(st.Catalog, path, handle, count);
    EXPECT_EQ(handle, -1) << c.error;
    ASSERT_EQ(ui.Messages().size(), 1u) << c.error;
    EXPECT_EQ(ui.Messages()[0], c.error + "\nWhen Creating DBaseIII File: " + path);
  }
}

TEST_F(Exchange, ExportNameAndTheOverwriteQuestion) {
  st.Catalog.CatalogName = "MUSIC";
  std::vector<std::string> asked;
  std::optional<std::string> answer = "jazz";
  auto prompt = [&](const std::string& caption, const std::string& text, const std::string& start,
                    const std::string& mode) {
    asked = {caption, text, start, mode};
    return answer;
  };
  std::string name = "old";
  Db3ExportDialog(st, name, prompt);
  EXPECT_EQ(name, "JAZZ");  // the engine's name of the file
  EXPECT_EQ(asked, (std::vector<std::string>{"DBASE III Export", "Enter DBASEIII File Name, Extension will be .DBF",
                                             "MUSIC", "0"}));
  EXPECT_TRUE(ui.Messages().empty());

  answer.reset();
  Db3ExportDialog(st, name, prompt);
  EXPECT_EQ(name, "");

  // An existing table: No keeps it as it was, Yes lets the creation empty it.
  Define({{0, "Title", 4}});
  answer = "jazz";
  Export("JAZZ", {Entry({{0, "old"}})});
  const auto before = ReadFile("JAZZ.DBF");
  ui.PushAnswer(plat::MsgResult::No);
  Db3ExportDialog(st, name, prompt);
  EXPECT_EQ(name, "");
  EXPECT_EQ(ui.Messages().back(), "DBASE III File: " + Path("JAZZ.DBF") + " already exists, OVERWRITE?");
  EXPECT_EQ(ui.Transcript().back().buttons, plat::MsgButtons::YesNo);
  EXPECT_EQ(ReadFile("JAZZ.DBF"), before);
  ui.PushAnswer(plat::MsgResult::Yes);
  Db3ExportDialog(st, name, prompt);
  EXPECT_EQ(name, "JAZZ");
  Export(name, {});
  auto emptied = BuildTable({{"TITLE", 'C', 4}}, {});  // the header alone
  emptied[29] = 0x03;
  EXPECT_EQ(Bytes(ReadFile("JAZZ.DBF")), Bytes(emptied));
}

// ---- Import --------------------------------------------------------------

std::vector<RawField> Fields(int n, int width) {
  std::vector<RawField> f;
  for (int i = 1; i <= n; ++i) f.push_back({"F" + std::to_string(i), 'C', width});
  return f;
}

// Each failure names its cause: the system's reason for a file the
// exchange could not make, or what in the table is wrong. A refused import
// says only that: no count, and nothing left behind.
TEST_F(Exchange, FailuresNameTheirCause) {
  Define({{0, "Title", 12}});
  WriteFile("LONG.DBF", BuildTable(Fields(17, 250), {}));  // 4251 bytes a record
  WriteFile("IN.DBF", BuildTable({{"NAME", 'C', 4}}, {" Anna"}));
  testsupport::ReadOnlyView ro(dir_);
  ASSERT_TRUE(ro.Mounted()) << ro.Why();
  const std::string disk = ro.path();
  const struct {
    const char* what;
    std::function<void()> run;
    std::string message;
  } rows[] = {
      {"an export onto a read-only disk",
       [&] {
         int16_t handle = 0, count = 0;
         Db3CreateFromCatalog(st.Catalog, disk + "/OUT.DBF", handle, count);
         EXPECT_EQ(handle, -1);
       },
       "Error 69\nRead-only file system\nWhen Creating DBaseIII File: " + disk + "/OUT.DBF"},
      {"an import onto a read-only disk", [&] { EXPECT_FALSE(Db3Import(st, Path("IN.DBF"), "NEW", disk)); },
       "Error 69\nRead-only file system\nWhen Writing Catalog: " + disk + "/NEW.SET"},
      {"an import of records longer than the engine reads",
       [&] { EXPECT_FALSE(Db3Import(st, Path("LONG.DBF"), "NEW")); },
       "Error 112\nInvalid record length; Record size is greater than 4096 bytes\n"
       "When Reading Header of DBaseIII File: " +
           Path("LONG.DBF")},
  };
  const auto names = Names();
  for (const auto& r : rows) {
    ui.ClearTranscript();
    r.run();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{r.message}) << r.what;
    EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation) << r.what;
    EXPECT_EQ(Names(), names) << r.what;
    EXPECT_FALSE(ui.IsBusy()) << r.what;
  }
}

// 16 fields of 254 bytes and one of 31: records of 4096 bytes.
std::vector<RawField> LongestRecordFields() {
  std::vector<RawField> f = Fields(16, 254);
  f.push_back({"LAST", 'C', 31});
  return f;
}

// A catalog's own export: 21 fields, the last one its picture names.
std::vector<RawField> ExportFields() {
  std::vector<RawField> f = Fields(20, 2);
  f.push_back({"FILES", 'C', 3});
  return f;
}

// Lines from the first 20 fields at most; the count's message names the
// fields left out.
TEST_F(Exchange, ImportedCatalogShapes) {
  const std::string rule = " not imported: a catalog takes its lines from the first 20 fields.";
  const struct {
    const char* what;
    std::vector<RawField> fields;
    std::vector<std::string> records;
    int inUse;
    int16_t recordLength;
    std::string leftOut;
  } cases[] = {
      {"20 fields: every one a line", Fields(20, 2), {" " + std::string(40, 'x')}, 20, 17 + 40, ""},
      {"25 fields: lines 0 to 19",
       Fields(25, 3),
       {" " + std::string(75, 'x')},
       20,
       17 + 60,
       "\nFields 21 to 25 (F21, F22, F23, F24, F25) were" + rule},
      {"26 fields",
       Fields(26, 1),
       {" " + std::string(26, 'x')},
       20,
       54,
       "\nFields 21 to 26 (F21, F22, F23, F24, F25 and 1 more) were" + rule},
      {"a catalog's export of 21 lines",
       ExportFields(),
       {" " + std::string(43, 'x')},
       20,
       17 + 40,
       "\nField 21 (FILES) was" + rule},
      {"255 fields",
       Fields(255, 1),
       {" " + std::string(255, 'x'), " " + std::string(255, 'y')},
       20,
       54,
       "\nFields 21 to 255 (F21, F22, F23, F24, F25 and 230 more) were" + rule},
      {"3 small fields",
       {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"ZIP", 'C', 5}},
       {" a         b       c    "},
       3,
       54,
       ""},
      {"no records", {{"NAME", 'C', 10}, {"CITY", 'C', 8}}, {}, 2, 54, ""},
      {"records of 4096 bytes, the longest the engine reads",
       LongestRecordFields(),
       {" " + std::string(4095, 'x')},
       17,
       17 + 4095,
       ""},
  };
  for (const auto& c : cases) {
    WriteFile("IN.DBF", BuildTable(c.fields, c.records));
    ui.ClearTranscript();
    const std::string name = "CAT" + std::to_string(c.fields.size());
    ASSERT_TRUE(Db3Import(st, Path("IN.DBF"), name)) << c.what;
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"DBASE contains " + std::to_string(c.records.size()) + " Records" + c.leftOut})
        << c.what;
    EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::None);
    const Catalog cat = Read(dir_, name);
    EXPECT_EQ(cat.header.EntryCount, float(c.records.size())) << c.what;
    EXPECT_EQ(cat.header.RecordLength, c.recordLength) << c.what;
    for (int i = 0; i < kLineCount; ++i) {
      EXPECT_EQ(cat.defs[size_t(i)].LineType, kLinePlain);
      if (i < c.inUse) {
        EXPECT_EQ(cat.defs[size_t(i)].Name, Fixed(c.fields[size_t(i)].name, 14)) << c.what << i;
        EXPECT_EQ(cat.header.LineLengths[size_t(i)], c.fields[size_t(i)].width) << c.what << i;
      } else {
        EXPECT_EQ(cat.defs[size_t(i)].Name, Fixed("LINE " + std::to_string(i + 1), 14)) << c.what << i;
        EXPECT_EQ(cat.header.LineLengths[size_t(i)], 0) << c.what << i;
      }
    }
    ASSERT_EQ(cat.entries.size(), c.records.size());
    if (!c.records.empty()) {
      EXPECT_EQ(cat.entries[0].Status, kStatusActive);
      EXPECT_EQ(cat.entries[0].Lines[0], c.records[0].substr(1, size_t(c.fields[0].width)));
    }
  }
}

// Records become entries in record order, one the table marks deleted a
// deleted entry (the count's message says so); dates
// in the engine's date style; numbers and logicals as stored; no formula
// is carried over from the open catalog; the pointer is normal again.
TEST_F(Exchange, ImportRecordsIntoTheGivenFolder) {
  WriteFile("IN.DBF", BuildTable({{"NAME", 'C', 6}, {"BORN", 'D', 8}, {"QTY", 'N', 5, 1}, {"OK", 'L', 1}},
                                 {" Anna  19991225  2.5T", "*Bo    20000229-10.0F"}));
  st.Catalog.Formulas[1] = LineFormula{0, 0, 0, -1};
  const testsupport::TempDir other{"dbother"};
  ASSERT_TRUE(Db3Import(st, Path("in.dbf"), "PEOPLE", other.path()));
  EXPECT_FALSE(FileExists(Path("PEOPLE.DAT")));
  EXPECT_FALSE(FileExists(Path("PEOPLE.SET")));
  EXPECT_FALSE(ui.IsBusy());
  for (const auto& f : st.Catalog.Formulas) EXPECT_EQ(f.Active, 0);
  const Catalog cat = Read(other.path(), "PEOPLE");
  for (const auto& f : cat.formulas) EXPECT_EQ(f.Active, 0);
  ASSERT_EQ(cat.entries.size(), 2u);
  const std::vector<std::array<std::string, 4>> want = {{"Anna  ", "12/25/99", "  2.5", "T"},
                                                        {"Bo    ", "02/29/00", "-10.0", "F"}};
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"DBASE contains 2 Records\n1 of them is marked deleted in the table: it is "
                                     "imported as a deleted entry, which View > Find Deleted shows and Edit > "
                                     "Undelete Entry brings back."});
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(cat.entries[r].Status, r == 0 ? kStatusActive : kStatusDeleted);
    EXPECT_EQ(cat.entries[r].NextEntry, 0);
    EXPECT_EQ(cat.entries[r].PrevEntry, 0);
    EXPECT_EQ(cat.entries[r].MemoNo, 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(cat.entries[r].Lines[i], want[r][i]) << r << " " << i;
  }
}

// A table that cannot be opened: its message, no count box, no catalog.
TEST_F(Exchange, ImportOfAnUnreadableTableMakesNoCatalog) {
  WriteFile("JUNK.DBF", std::vector<uint8_t>(40, 'x'));
  const struct {
    std::string file, error;
  } cases[] = {
      {"JUNK.DBF", "Error 115\nInvalid file type; file is not a DBF"},
      {"NONE.DBF", "Error 53\nFile not found"},
  };
  for (const auto& c : cases) {
    ui.ClearTranscript();
    EXPECT_FALSE(Db3Import(st, Path(c.file), "NEW"));
    ASSERT_EQ(ui.Messages().size(), 1u) << c.file;
    EXPECT_EQ(ui.Messages()[0], c.error + "\nWhen Opening DBaseIII File: " + Path(c.file));
    EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Exclamation);
    EXPECT_FALSE(FileExists(Path("NEW.DAT")));
    EXPECT_FALSE(FileExists(Path("NEW.SET")));
    EXPECT_FALSE(ui.IsBusy());
  }
}

// Records that cannot be read: blank entries under their numbers (deleted
// where the record's mark says so), the first failure shown, the rest told
// once at the end.
TEST_F(Exchange, UnreadableRecordsGiveBlankEntries) {
  WriteFile("IN.DBF",
            BuildTable({{"NAME", 'C', 4}, {"BORN", 'D', 8}},
                       {" Anna19991225", " Bo  1999XX25", " Cy  19990101", "*Di  ABCDEFGH", " Ed  2000AB01"}));
  ASSERT_TRUE(Db3Import(st, Path("IN.DBF"), "BROKEN"));
  const auto m = ui.Messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0],
            "DBASE contains 5 Records\n1 of them is marked deleted in the table: it is imported as a deleted "
            "entry, which View > Find Deleted shows and Edit > Undelete Entry brings back.");
  EXPECT_EQ(m[1], "Error 146\nInvalid date string\nWhen Reading DBaseIII File: " + Path("IN.DBF"));
  EXPECT_EQ(m[2], "3 records of " + Path("IN.DBF") + " could not be read; their entries are blank.");
  const Catalog cat = Read(dir_, "BROKEN");
  ASSERT_EQ(cat.entries.size(), 5u);
  const char* names[] = {"Anna", "    ", "Cy  ", "    ", "    "};
  for (size_t r = 0; r < 5; ++r) {
    EXPECT_EQ(cat.entries[r].Lines[0], names[r]) << r;
    EXPECT_EQ(cat.entries[r].Status, r == 3 ? kStatusDeleted : kStatusActive) << r;
  }
  EXPECT_EQ(cat.entries[1].Lines[1], std::string(8, ' '));
}

// What the export writes, the import reads back as it was.
TEST_F(Exchange, ExportThenImport) {
  Define({{0, "Title", 12}, {3, "Artist", 10}, {20, "Files", 20}});
  Export("BACK", {Entry({{0, "Blue Train"},
                         {3, "Coltrane"},
                         {20,
                          "a.wav\x01"
                          "b.bmp"}}),
                  Entry({{0, "\xC9t\xE9"}, {3, "Ren\xE9"}})});
  ASSERT_TRUE(Db3Import(st, Path("BACK.DBF"), "BACK"));
  const Catalog cat = Read(dir_, "BACK");
  ASSERT_EQ(cat.entries.size(), 2u);
  EXPECT_EQ(cat.defs[0].Name, Fixed("TITLE", 14));
  EXPECT_EQ(cat.defs[1].Name, Fixed("ARTIST", 14));
  EXPECT_EQ(cat.defs[2].Name, Fixed("FILES", 14));
  EXPECT_EQ(cat.entries[0].Lines[0], "Blue Train  ");
  EXPECT_EQ(cat.entries[0].Lines[1], "Coltrane  ");
  EXPECT_EQ(cat.entries[0].Lines[2], Fixed("a.wav\x01"
                                           "b.bmp",
                                           20));
  EXPECT_EQ(cat.entries[1].Lines[0], Fixed("\xC9t\xE9", 12));
  EXPECT_EQ(cat.entries[1].Lines[1], Fixed("Ren\xE9", 10));
}

// An import that cannot write the catalog (any one write failing, once or
// from there on) leaves no catalog behind and says so once; one that could
// write everything gives the whole catalog.
TEST_F(Exchange, AnImportWithAFailedWriteLeavesNoCatalog) {
  WriteFile("IN.DBF", BuildTable({{"NAME", 'C', 4}, {"CITY", 'C', 6}}, {" AnnaOslo  ", " Bo  Rome  ", " Cy  Lima  "}));
  namespace fault = plat::io::fault;
  int64_t calls = 0;
  {
    fault::ScopedFaults faults;
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    ASSERT_TRUE(Db3Import(st, Path("IN.DBF"), "REF"));
    calls = fault::CallCount(fault::Op::Write);
  }
  const Catalog ref = Read(dir_, "REF");
  ASSERT_EQ(ref.entries.size(), 3u);
  const auto names = Names();
  for (const bool persistent : {false, true}) {
    for (int64_t n = 1; n <= calls; ++n) {
      const std::string what = std::to_string(n) + (persistent ? " on" : " once");
      ui.ClearTranscript();
      bool made;
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
        made = Db3Import(st, Path("IN.DBF"), "NEW");
      }
      EXPECT_FALSE(made) << what;
      EXPECT_EQ(Names(), names) << what;
      std::vector<std::string> failures;
      for (const auto& m : ui.Transcript())
        if (m.icon == plat::MsgIcon::Exclamation) failures.push_back(m.text);
      ASSERT_EQ(failures.size(), 1u) << what;
      EXPECT_EQ(failures[0].rfind("Error 61\nDisk full\nWhen Writing Catalog: " + Path("NEW"), 0), 0u)
          << what << ": " << failures[0];
    }
  }
}

// A table none of whose records can be read gives no catalog: the import
// failed. One record read is enough for a catalog.
TEST_F(Exchange, AnImportThatReadsNoRecordLeavesNoCatalog) {
  WriteFile("BAD.DBF", BuildTable({{"NAME", 'C', 4}, {"BORN", 'D', 8}}, {" Bo  1999XX25", " Di  ABCDEFGH"}));
  const auto names = Names();
  EXPECT_FALSE(Db3Import(st, Path("BAD.DBF"), "NEW"));
  EXPECT_EQ(Names(), names);
  const auto m = ui.Messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[2], "2 records of " + Path("BAD.DBF") + " could not be read; no catalog was made.");

  WriteFile("ONE.DBF", BuildTable({{"NAME", 'C', 4}, {"BORN", 'D', 8}}, {" Bo  1999XX25", " Cy  19990101"}));
  ui.ClearTranscript();
  EXPECT_TRUE(Db3Import(st, Path("ONE.DBF"), "ONE"));
  EXPECT_EQ(Read(dir_, "ONE").entries.size(), 2u);
}

// The table's text comes into the catalog's Windows-1252 from the code page
// its language-driver byte (offset 29) names; what 1252 cannot hold is "?".
// Without a mark (0, as our export writes) and with a 1252 mark the text is
// taken as it stands.
TEST_F(Exchange, ImportConvertsFromTheTablesCodePage) {
  const struct {
    uint8_t driver;
    const char* field;
    const char* want;
  } cases[] = {
      {0x00, "Ni\xA4o G\x81nter", "Ni\xA4o G\x81nter"},
      {0x03, "Ni\xF1o \x80 \x9A  ", "Ni\xF1o \x80 \x9A  "},
      {0x57, "Se\xF1or     ", "Se\xF1or     "},
      {0x01, "Ni\xA4o G\x81nter", "Ni\xF1o G\xFCnter"},  // code page 437
      {0x01,
       "Garc\xA1"
       "a \x9B \xC4  ",
       "Garc\xED"
       "a \xA2 ?  "},
      {0x02, "Se\xA4or \x9B \xD5 ", "Se\xF1or \xF8 ? "},  // 850: the same letters, and its own
      {0x01, "FRAN\x80OIS    ", "FRAN\xC7OIS    "},       // 0x80 the only high byte: C cedilla in 437
      {0x02,
       "\x80"
       "A         ",
       "\xC7"
       "A         "},                                     // and in 850
      {0x64, "\xA5 \x81 \xE7 ok  ", "? \xFC \x9A ok  "},  // 852
      {0x65, "\xA0\xA1 Ivan    ", "?? Ivan    "},         // 866
      {0xC9, "\x96 \xE0\xE1       ", "\x96 ??       "},   // Windows-1251
      {0xC8, "\x9A \xB9 \xE8      ", "\x9A ? ?      "},   // Windows-1250
      {0x13,
       "\x93\xFA\x96\x7B"
       "AB      ",
       "??AB        "},  // a double-byte page
  };
  int n = 0;
  for (const auto& c : cases) {
    std::vector<uint8_t> table = BuildTable({{"NAME", 'C', 12}}, {" " + Fixed(c.field, 12)});
    table[29] = c.driver;
    WriteFile("IN.DBF", table);
    const std::string name = "CP" + std::to_string(++n);
    ASSERT_TRUE(Db3Import(st, Path("IN.DBF"), name)) << n;
    const Catalog cat = Read(dir_, name);
    ASSERT_EQ(cat.entries.size(), 1u) << n;
    EXPECT_EQ(cat.entries[0].Lines[0], Fixed(c.want, 12)) << "case " << n << ", driver " << int(c.driver);
  }
}

TEST_F(Exchange, ImportRefusesNamesThatAreNotCatalogNames) {
  WriteFile("IN.DBF", BuildTable({{"NAME", 'C', 4}}, {" Anna"}));
  for (const char* name : {"", "../UP", "TOOLONGNAME", "A B"}) {
    EXPECT_FALSE(Db3Import(st, Path("IN.DBF"), name)) << name;
    EXPECT_TRUE(ui.Messages().empty());
  }
}

}  // namespace
