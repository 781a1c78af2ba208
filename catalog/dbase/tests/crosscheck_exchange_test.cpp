// An export reads field for field in other DBF programs; their tables
// import as the catalogs they describe.
#include "DbTestUtil.h"

#include "dbase/QIVDB3.h"
#include "storage/CatalogFiles.h"
#include "testsupport/Ui.h"

#include <unistd.h>

using namespace qiv;

namespace {

// An absolute path is needed because RunCapture does no PATH search.
const char* kPython = "/usr/bin/python3";

// Tests skip rather than fail when an outside tool is absent.
bool Executable(const char* p) { return access(p, X_OK) == 0; }

// Cuts or blank-pads to exactly n bytes: Fixed("Title", 14) adds nine blanks, and Fixed("Author's
// Name", 10) gives "Author's N".
std::string Fixed(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

// ScriptedUiScope supplies the ui whose answers and transcript the tests use.
class ExchangeCross : public dbtest::DbTest, public testsupport::ScriptedUiScope {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // Questions raised during an import take their default answer instead of waiting.
    ui.answerDefaults = true;
    st.Paths.ProgramDir = dir_;
    st.Paths.CatalogDir = dir_;
  }
  void TearDown() override {
    // Catalog files are closed before DbTest::TearDown resets the engine and removes the folder.
    files.CloseAll();
    DbTest::TearDown();
  }
  bool HavePythonDbf() {
    std::string out;
    // A nonzero exit of "import dbf" means the module is missing.
    return Executable(kPython) && dbtest::RunCapture({kPython, "-c", "import dbf"}, out, dir_) == 0;
  }

  // A catalog of three lines in use (0, 2 and 5) and line 20, two entries,
  // exported to EXP.DBF.
  std::string ExportSample() {
    // Each catalog line in use is given by its index, name and width. The expected outputs show
    // the export turning "Author's Name" into the field AUTHOR_S_N.
    const struct {
      int line;
      const char* name;
      int width;
    } lines[] = {{0, "Title", 14}, {2, "Author's Name", 10}, {5, "Price", 7}, {20, "Files", 12}};
    for (const auto& l : lines) {
      st.Catalog.CurrentHeader.LineLengths[size_t(l.line)] = int16_t(l.width);
      st.Catalog.LineDefs[size_t(l.line)].Name = Fixed(l.name, kLineNameSize);
    }
    // A totaled line makes each written entry add its value to Output.LineTotals.
    st.Catalog.LineDefs[5].LineType = kLineTotaled;
    const std::vector<std::vector<std::string>> rows = {{"Kind of Blue", "Davis", "12.50", "a.wav"},
                                                        {"\xC9t\xE9", "Ren\xE9", "-3", ""}};
    const std::string path = Path("EXP.DBF");
    int16_t handle = 0, count = 0;
    // count returns the number of fields made: one for each of the four lines in use.
    Db3CreateFromCatalog(st.Catalog, path, handle, count);
    EXPECT_EQ(count, 4);
    for (const auto& r : rows) {
      EntryRecord e;
      e.Status = kStatusActive;
      // Each text is padded to its line's width, as the catalog holds it.
      for (size_t i = 0; i < 4; ++i) e.Lines[size_t(lines[i].line)] = Fixed(r[i], size_t(lines[i].width));
      EXPECT_TRUE(Db3WriteEntry(st.Catalog, st.Output, e, handle, count));
    }
    EXPECT_TRUE(Db3Close(handle));
    EXPECT_FLOAT_EQ(st.Output.LineTotals[5], 9.5f);
    return path;
  }

  // The catalog NAME of the scratch folder, one text per entry: its lines
  // in use without trailing blanks, separated by "|".
  std::vector<std::string> Entries(const std::string& name, std::string* lines = nullptr) {
    // This uses its own FileTable and CatalogState, so reading back stays apart from the fixture's
    // open files.
    plat::FileTable t;
    CatalogState s{t};
    s.Paths.CatalogDir = dir_;
    const int16_t fileNo = OpenCatalog(s, dir_, name);
    EXPECT_NE(fileNo, 0);
    std::vector<std::string> out;
    // OpenCatalog gives 0 when the catalog did not open.
    if (fileNo == 0) return out;
    // Line names and widths are collected only when lines is given, e.g. "NAME" padded to 14
    // followed by ":12;".
    for (int i = 0; i < kLineCount && lines; ++i)
      if (s.Catalog.CurrentHeader.LineLengths[size_t(i)] > 0)
        *lines += s.Catalog.LineDefs[size_t(i)].Name + ":" +
                  std::to_string(s.Catalog.CurrentHeader.LineLengths[size_t(i)]) + ";";
    // The number of entries comes from the header and the file's length.
    for (int64_t n = 1; n <= HeldEntries(s.Catalog.CurrentHeader, t.Lof(fileNo)); ++n) {
      EntryRecord e;
      // ReadEntry must return -1 for each entry; the entry number is passed as a float.
      EXPECT_EQ(ReadEntry(s, e, s.Catalog.CurrentHeader, float(n), fileNo), -1);
      std::string row;
      for (int i = 0; i < kLineCount; ++i) {
        if (s.Catalog.CurrentHeader.LineLengths[size_t(i)] <= 0) continue;
        std::string text = e.Lines[size_t(i)];
        while (!text.empty() && text.back() == ' ') text.pop_back();
        row += (row.empty() ? "" : "|") + text;
      }
      // Deleted entries are marked so a test can tell them apart.
      out.push_back(row + (e.Status == kStatusDeleted ? " (deleted)" : ""));
    }
    t.CloseAll();
    return out;
  }

  // files is declared before st because st is built on a reference to it, and members initialise
  // in declaration order.
  plat::FileTable files;
  CatalogState st{files};
};

TEST_F(ExchangeCross, ExportReadsInPythonDbf) {
  if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  const std::string path = ExportSample();
  // The script names cp1252 and escapes non-ASCII text, so the expected output is plain ASCII;
  // blank fields print as empty after rstrip.
  const char* script = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp1252')
t.open(dbf.READ_ONLY)
print(';'.join(t.structure()))
for r in t:
    print(('*' if dbf.is_deleted(r) else ' ') + '|'.join(v.rstrip() for v in r).encode('unicode_escape').decode())
print(len(t))
)";
  std::string out;
  ASSERT_EQ(dbtest::RunCapture({kPython, "-c", script, path}, out, dir_), 0) << out;
  EXPECT_EQ(out,
            "title C(14);author_s_n C(10);price C(7);files C(12)\n"
            " Kind of Blue|Davis|12.50|a.wav\n"
            " \\xc9t\\xe9|Ren\\xe9|-3|\n"
            "2\n");
}

// A reader that takes the code page from the table itself (byte 29, the
// language driver) decodes the accented names as the catalog holds them.
TEST_F(ExchangeCross, ExportNamesItsCodePageForPythonDbf) {
  if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  const std::string path = ExportSample();
  // No codepage is given here, so the reader must take it from the table itself, and it must
  // report cp1252.
  const char* script = R"(
import dbf, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(t.codepage.name)
for r in t:
    print('|'.join(v.rstrip() for v in r).encode('unicode_escape').decode())
)";
  std::string out;
  ASSERT_EQ(dbtest::RunCapture({kPython, "-c", script, path}, out, dir_), 0) << out;
  EXPECT_EQ(out,
            "cp1252\n"
            "Kind of Blue|Davis|12.50|a.wav\n"
            "\\xc9t\\xe9|Ren\\xe9|-3|\n");
}

TEST_F(ExchangeCross, ExportReadsInDbfdump) {
  if (!Executable("/usr/bin/dbfdump")) GTEST_SKIP() << "shapelib's dbfdump is not installed";
  const std::string path = ExportSample();
  std::string out;
  // Values keep their full field width, and a field of blanks prints as (NULL).
  ASSERT_EQ(dbtest::RunCapture({"/usr/bin/dbfdump", "-h", "-m", path}, out, dir_), 0);
  EXPECT_EQ(out,
            "Field 0: Type=C/String, Title=`TITLE', Width=14, Decimals=0\n"
            "Field 1: Type=C/String, Title=`AUTHOR_S_N', Width=10, Decimals=0\n"
            "Field 2: Type=C/String, Title=`PRICE', Width=7, Decimals=0\n"
            "Field 3: Type=C/String, Title=`FILES', Width=12, Decimals=0\n"
            "\n"
            "Record: 0\n"
            "TITLE: Kind of Blue  \n"
            "AUTHOR_S_N: Davis     \n"
            "PRICE: 12.50  \n"
            "FILES: a.wav       \n"
            "\n"
            "Record: 1\n"
            "TITLE: \xC9t\xE9           \n"
            "AUTHOR_S_N: Ren\xE9      \n"
            "PRICE: -3     \n"
            "FILES: (NULL)      \n"  // how it shows a field of blanks
            "\n");
}

TEST_F(ExchangeCross, PythonDbfTableImports) {
  if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  // The script writes four field types, then deletes the second record before closing.
  const char* script = R"(
import dbf, sys, datetime
t = dbf.Table(sys.argv[1], 'NAME C(12); QTY N(6,2); BORN D; OK L', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Anna', 3.25, datetime.date(1999, 12, 25), True))
t.append(('Bj\u00f6rn', -1, None, False))
dbf.delete(t[1])
t.close()
)";
  std::string out;
  ASSERT_EQ(dbtest::RunCapture({kPython, "-c", script, Path("PY.DBF")}, out, dir_), 0) << out;
  ASSERT_TRUE(Db3Import(st, Path("PY.DBF"), "PY"));
  // The record the table's owner deleted comes in deleted.
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"DBASE contains 2 Records\n1 of them is marked deleted in the table: it is "
                                     "imported as a deleted entry, which View > Find Deleted shows and Edit > "
                                     "Undelete Entry brings back."});
  std::string lines;
  // QTY keeps its 6,2 layout and the date shows in the fixture's month-first style. A blank date
  // trims to nothing, and the deleted record comes in as a deleted entry.
  EXPECT_EQ(Entries("PY", &lines),
            (std::vector<std::string>{"Anna|  3.25|12/25/99|T", "Bj\xF6rn| -1.00||F (deleted)"}));
  // Each imported field becomes a line named after it, padded to 14, with the field's width: D
  // gives 8 and L gives 1.
  EXPECT_EQ(lines, Fixed("NAME", 14) + ":12;" + Fixed("QTY", 14) + ":6;" + Fixed("BORN", 14) + ":8;" + Fixed("OK", 14) +
                       ":1;");
}

// Tables python3-dbf writes in DOS and other code pages (its own
// language-driver bytes) come into the catalog as Windows-1252.
TEST_F(ExchangeCross, PythonDbfCodePagesImport) {
  if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  // page is the code page Python writes with, and text is the Python escape of what it appends.
  // want is the bytes the catalog must hold afterwards, with '?' where the import gives no byte
  // for a character.
  const struct {
    const char* page;
    const char* text;  // as Python writes it
    const char* want;  // the catalog's bytes
  } cases[] = {
      {"cp437", "Ni\\u00f1o y Se\\u00f1or", "Ni\xF1o y Se\xF1or"},
      {"cp850", "Garc\\u00eda G\\u00fcnter",
       "Garc\xED"
       "a G\xFCnter"},
      {"cp852", "\\u0141\\u00f3d\\u017a \\u00fcber",
       "?\xF3"
       "d? \xFC"
       "ber"},
      {"cp866", "\\u0418\\u0432\\u0430\\u043d Ivan", "???? Ivan"},
      {"cp1251", "\\u0418\\u0432\\u0430\\u043d \\u2013 I", "???? \x96 I"},
      {"cp1250", "\\u0161\\u0165astn\\u00e1", "\x9A?astn\xE1"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // n is raised before use, so each case gets its own table, starting with CP1.DBF.
    const std::string table = Path("CP" + std::to_string(++n) + ".DBF");
    const std::string script = std::string(
                                   "import dbf, sys\n"
                                   "t = dbf.Table(sys.argv[1], 'NAME C(20)', codepage='") +
                               c.page + "')\nt.open(dbf.READ_WRITE)\nt.append(('" + c.text + "',))\nt.close()\n";
    std::string out;
    ASSERT_EQ(dbtest::RunCapture({kPython, "-c", script, table}, out, dir_), 0) << c.page << out;
    // Clearing the transcript keeps one case's messages from piling onto the next.
    ui.ClearTranscript();
    ASSERT_TRUE(Db3Import(st, table, "CP" + std::to_string(n))) << c.page;
    // Each table holds one record, so exactly one entry text is expected.
    EXPECT_EQ(Entries("CP" + std::to_string(n)), std::vector<std::string>{c.want}) << c.page;
  }
}

TEST_F(ExchangeCross, ShapelibTableImports) {
  if (!Executable("/usr/bin/dbfcreate") || !Executable("/usr/bin/dbfadd"))
    GTEST_SKIP() << "shapelib's dbfcreate/dbfadd are not installed";
  std::string out;
  const std::string path = Path("sh.dbf");
  // Creates a 10-wide string field and a 6-wide numeric field with 2 decimals.
  ASSERT_EQ(dbtest::RunCapture({"/usr/bin/dbfcreate", path, "-s", "NAME", "10", "-n", "QTY", "6", "2"}, out, dir_), 0);
  ASSERT_EQ(dbtest::RunCapture({"/usr/bin/dbfadd", path, "Anna", "3.25"}, out, dir_), 0);
  ASSERT_EQ(dbtest::RunCapture({"/usr/bin/dbfadd", path, "Bo", "-12"}, out, dir_), 0);
  ASSERT_TRUE(Db3Import(st, path, "SH"));
  std::string lines;
  // Numbers come in right-aligned with two decimals, so "-12" becomes "-12.00".
  EXPECT_EQ(Entries("SH", &lines), (std::vector<std::string>{"Anna|  3.25", "Bo|-12.00"}));
  EXPECT_EQ(lines, Fixed("NAME", 14) + ":10;" + Fixed("QTY", 14) + ":6;");
}

}  // namespace
