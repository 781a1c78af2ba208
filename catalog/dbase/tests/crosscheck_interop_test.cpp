// Tables we write read back in other DBF programs, and theirs in ours.
#include "DbTestUtil.h"

#include <unistd.h>

using namespace DBFENG;
using namespace dbtest;

namespace {

// An absolute path is needed because RunCapture does not search PATH.
const char* kPython = "/usr/bin/python3";

bool Executable(const std::string& p) { return access(p.c_str(), X_OK) == 0; }


class Interop : public DbTest {
protected:
  // Runs python3 -c script followed by args and returns RunCapture's exit code and output.
  int Python(const std::string& script, const std::vector<std::string>& args, std::string& out) {
    std::vector<std::string> argv = {kPython, "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCapture(argv, out, dir_);
  }
  void RequirePythonDbf() {
    // Skips when the interpreter or its dbf module is missing.
    if (!Executable(kPython)) GTEST_SKIP() << "no " << kPython;
    std::string out;
    if (Python("import dbf", {}, out) != 0) GTEST_SKIP() << "python3-dbf is not installed";
  }
  // Our table: C, N, L and D fields, three records, one deleted.
  std::string WriteOurs() {
    int16_t err = 0;
    // Creates four fields: 12-wide text, 7-wide numeric with 2 decimals, logical and date.
    int16_t h = CreateTable("OURS", "NAME:C:12,QTY:N:7:2,OK:L:1,BORN:D:8");
    // Each row starts with the flag text ("*" marks the record deleted), followed by four field
    // texts. Dates are written month first, matching the fixture's regional settings.
    const std::vector<std::vector<std::string>> rows = {
        {"", "Anna", "3.25", "T", "12/25/1999"},
        {"", "Bo Li", "-12", "F", ""},
        {"*", "Cy", "1000.5", "T", "2/29/2000"},
    };
    for (auto r : rows) {
      int16_t count = 4;
      int32_t recno = 0;
      DbAppend(h, err, count, r, recno);
      EXPECT_EQ(err, 0);
    }
    // The table is closed before any other program opens the file.
    DbClose(h, err, 0);
    EXPECT_EQ(err, 0);
    return Path("OURS.DBF");
  }
  // Reads every record of a table through the engine: one line per record,
  // the flag and then the field texts, separated by "|".
  std::string ReadOurs(const std::string& path, std::string* fields = nullptr) {
    std::string p = path;
    int16_t h = 0, err = 0, type = 0, memo, nf, reclen;
    DbOpen(h, err, p, type, 4);
    EXPECT_EQ(err, 0) << path;
    if (err) return "";
    int32_t count;
    std::string updated, all;
    // count and nf come from here and drive both loops below.
    DbTableInfo(h, err, type, memo, count, nf, reclen, updated);
    if (fields) {
      // Fields are numbered from 1, and each adds text such as "NAME C 12 0;".
      for (int16_t i = 1; i <= nf; ++i) {
        int16_t no = i, w, d;
        std::string name, t;
        DbFieldInfo(h, err, no, name, t, w, d);
        *fields += name + " " + t + " " + std::to_string(w) + " " + std::to_string(d) + ";";
      }
    }
    for (int32_t r = 1; r <= count; ++r) {
      std::vector<std::string> texts;
      int32_t recno = r;
      int16_t n = 0;
      DbReadFields(h, err, n, texts, recno);
      EXPECT_EQ(err, 0);
      // texts[0] holds the whole record; only its first byte, the flag, is kept.
      all += texts[0].substr(0, 1);
      // texts[1..n] are the field texts, kept with their padding.
      for (int16_t i = 1; i <= n; ++i) all += "|" + texts[size_t(i)];
      all += "\n";
    }
    DbClose(h, err, 0);
    return all;
  }
};

TEST_F(Interop, OurTableReadsBackInPythonDbf) {
  RequirePythonDbf();
  const std::string path = WriteOurs();
  const char* script = R"(
import dbf, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(';'.join(t.field_names))
print(';'.join(t.structure()))
for r in t:
    vals = []
    for v in r:
        if v is None: vals.append('')
        elif hasattr(v, 'isoformat'): vals.append(v.isoformat())
        elif isinstance(v, str): vals.append(v.rstrip())
        else: vals.append(repr(v))
    print(('*' if dbf.is_deleted(r) else ' ') + '|'.join(vals))
print(len(t))
)";
  std::string out;
  ASSERT_EQ(Python(script, {path}, out), 0) << out;
  // Python shows numbers as floats (-12 as -12.0) and dates as ISO text; the deleted third record
  // is still listed and counted.
  EXPECT_EQ(out,
            "name;qty;ok;born\n"
            "name C(12);qty N(7,2);ok L;born D\n"
            " Anna|3.25|True|1999-12-25\n"
            " Bo Li|-12.0|False|\n"
            "*Cy|1000.5|True|2000-02-29\n"
            "3\n");
}

TEST_F(Interop, OurTableReadsBackInDbfdump) {
  if (!Executable("/usr/bin/dbfdump")) GTEST_SKIP() << "shapelib's dbfdump is not installed";
  const std::string path = WriteOurs();
  std::string out;
  ASSERT_EQ(RunCapture({"/usr/bin/dbfdump", "-h", "-r", "-m", path}, out, dir_), 0);
  // Only substrings are checked, not the whole dump, so the tool's layout details do not matter.
  for (const char* want :
       {"Title=`NAME', Width=12, Decimals=0", "Title=`QTY', Width=7, Decimals=2", "Title=`OK', Width=1",
        "Title=`BORN', Width=8", "NAME: Anna", "QTY: 3.25", "OK: T", "BORN: 19991225", "NAME: Bo Li", "QTY: -12",
        "OK: F", "NAME: Cy", "QTY: 1000.5", "BORN: 20000229", "Record: 2"}) {
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  }
}

TEST_F(Interop, PythonDbfTablesOpenInOurs) {
  RequirePythonDbf();
  const char* script = R"(
import dbf, sys, datetime
t = dbf.Table(sys.argv[1], 'NAME C(12); QTY N(6,2); BORN D; OK L', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Anna', 3.25, datetime.date(1999, 12, 25), True))
t.append(('Bj\u00f6rn', -1, None, False))
t.close()
v = dbf.Table(sys.argv[2], 'NAME C(5)', dbf_type='vfp')
v.open(dbf.READ_WRITE)
v.append(('x',))
v.close()
)";
  std::string out;
  ASSERT_EQ(Python(script, {Path("PY.DBF"), Path("VFP.DBF")}, out), 0) << out;
  std::string fields;
  const std::string records = ReadOurs(Path("PY.DBF"), &fields);
  EXPECT_EQ(fields, "NAME C 12 0;QTY N 6 2;BORN D 8 0;OK L 1 0;");
  // Our reader keeps field padding, right-aligns N fields with their decimals and shows a blank
  // date as eight blanks.
  EXPECT_EQ(records, " |Anna        |  3.25|12/25/99|T\n |Bj\xF6rn       | -1.00|        |F\n");
  // A table of a later kind (version byte 0x30) is not one of ours.
  const auto vfp = ReadFile("VFP.DBF");
  ASSERT_FALSE(vfp.empty());
  EXPECT_EQ(vfp[0], 0x30);
  std::string p = Path("VFP.DBF");
  int16_t h = 0, err = 0, type = 0;
  DbOpen(h, err, p, type, 4);
  // 115 is the engine's "file is not a DBF" error.
  EXPECT_EQ(err, 115);
}

TEST_F(Interop, ShapelibTablesOpenInOurs) {
  if (!Executable("/usr/bin/dbfcreate") || !Executable("/usr/bin/dbfadd"))
    GTEST_SKIP() << "shapelib's dbfcreate/dbfadd are not installed";
  std::string out;
  const std::string path = Path("SH.dbf");
  ASSERT_EQ(RunCapture({"/usr/bin/dbfcreate", path, "-s", "NAME", "10", "-n", "QTY", "6", "2"}, out, dir_), 0);
  ASSERT_EQ(RunCapture({"/usr/bin/dbfadd", path, "Anna", "3.25"}, out, dir_), 0);
  ASSERT_EQ(RunCapture({"/usr/bin/dbfadd", path, "Bo", "-12"}, out, dir_), 0);
  std::string fields;
  // The path is given without an extension and in a different case from the file's name.
  const std::string records = ReadOurs(Path("sh"), &fields);
  EXPECT_EQ(fields, "NAME C 10 0;QTY N 6 2;");
  // "-12" comes back right-aligned with two decimals.
  EXPECT_EQ(records, " |Anna      |  3.25\n |Bo        |-12.00\n");
}

}  // namespace
