// qivdump's dbf-export and dbf-import: a catalog made with qivdump goes to
// a table and comes back as a catalog of the same texts.
#include "platform/FileIo.h"
#include "testsupport/Files.h"
#include "testsupport/Mounts.h"
#include "testsupport/SmallDisk.h"
#include "testsupport/TempDir.h"

#include "QivDumpRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using qivdumptest::Result;

// Whether the files of catalog name are in dir.
bool CatalogFilesThere(const std::string& dir, const std::string& name) {
  return plat::io::Exists(dir + "/" + name + ".DAT") || plat::io::Exists(dir + "/" + name + ".SET");
}

// Errors join the output: the tests read what qivdump says.
Result Dump(const std::vector<std::string>& args) { return qivdumptest::Dump(args, true); }

// The entry lines of `qivdump show` (those that start with a number).
std::vector<std::string> Entries(const std::string& shown) {
  std::vector<std::string> v;
  size_t p = 0;
  while (p < shown.size()) {
    const size_t nl = shown.find('\n', p);
    const std::string line = shown.substr(p, nl - p);
    if (!line.empty() && line[0] >= '1' && line[0] <= '9') v.push_back(line);
    p = nl == std::string::npos ? shown.size() : nl + 1;
  }
  return v;
}

TEST(QivDumpDbf, ExportThenImport) {
  testsupport::TempDir scratch{"qivdumpdbf"};
  const std::string dir = scratch.path();
  ASSERT_EQ(Dump({"new", dir, "MUSIC", "12,0,6"}).status, 0);
  ASSERT_EQ(Dump({"name", dir, "MUSIC", "0", "Title"}).status, 0);
  ASSERT_EQ(Dump({"name", dir, "MUSIC", "2", "Price"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "MUSIC", "1", "Blue Train||9.99"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "MUSIC", "2", "\xC3\x89t\xC3\xA9||1"}).status, 0);
  ASSERT_EQ(Dump({"delete", dir, "MUSIC", "2"}).status, 0);

  const Result out = Dump({"dbf-export", dir, "MUSIC"});
  EXPECT_EQ(out.status, 0) << out.out;
  EXPECT_EQ(out.out, "Wrote 2 entries to DBASE III file: " + dir + "/MUSIC.DBF\n");

  const testsupport::TempDir other{"qivdumpdbf2"};
  const Result in = Dump({"dbf-import", dir + "/MUSIC.DBF", other.path(), "back"});
  EXPECT_EQ(in.status, 0) << in.out;
  EXPECT_EQ(in.out, "DBASE contains 2 Records\n");
  const Result shown = Dump({"show", other.path(), "BACK"});
  ASSERT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find("Line\t0\tTITLE\t2\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Line\t1\tPRICE\t2\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Line\t2\tLINE 3\t2\n"), std::string::npos) << shown.out;
  // Both active now: a table's deletion marks are not carried.
  const std::string rest = std::string(19, '\t');
  EXPECT_EQ(Entries(shown.out), (std::vector<std::string>{"1\t5\t0\t0\t0\tBlue Train\t9.99" + rest,
                                                          "2\t5\t0\t0\t0\t\xC3\x89t\xC3\xA9\t1" + rest}));
}

// A table laid out by hand, byte by byte as the format places them: the
// version byte 3, the record count at 4, the header length at 8, the record
// length at 10, one 32-byte field description from 32 (name, type at 11,
// width at 16), the terminator 0x0D, then each record after its deletion
// mark ("*" for a record deleted, a blank otherwise) and the end mark 0x1A.
std::string HandMadeTable(const std::vector<std::pair<std::string, int>>& fields,
                          const std::vector<std::string>& records) {
  const int headerLength = 32 + 32 * int(fields.size()) + 1;
  int recordLength = 1;
  for (const auto& f : fields) recordLength += f.second;
  std::string t(size_t(headerLength), '\0');
  t[0] = 3;
  t[1] = 99, t[2] = 12, t[3] = 25;
  t[4] = char(records.size());
  t[8] = char(headerLength & 0xFF), t[9] = char(headerLength >> 8);
  t[10] = char(recordLength & 0xFF), t[11] = char(recordLength >> 8);
  for (size_t k = 0; k < fields.size(); ++k) {
    const size_t at = 32 + 32 * k;
    t.replace(at, fields[k].first.size(), fields[k].first);
    t[at + 11] = 'C';
    t[at + 16] = char(fields[k].second);
  }
  t[size_t(headerLength) - 1] = 0x0D;
  for (const std::string& r : records) t += r;
  return t + "\x1A";
}

// Records the table's owner deleted come in as deleted entries: kept under
// their numbers, left out of the sorted chain (the lists), and counted in
// the import's message.
TEST(QivDumpDbf, DeletedRecordsComeInAsDeletedEntries) {
  testsupport::TempDir scratch{"qivdumpdbf"};
  const std::string dir = scratch.path();
  testsupport::WriteFile(dir + "/PEOPLE.DBF",
                         HandMadeTable({{"NAME", 6}, {"CITY", 5}}, {" Anna  Oslo ", "*Bo    Rome ", " Cy    Lima ",
                                                                    "*Di    Kiev ", " Ed    Bonn "}));
  const Result in = Dump({"dbf-import", dir + "/PEOPLE.DBF", dir, "PEOPLE"});
  EXPECT_EQ(in.status, 0) << in.out;
  EXPECT_EQ(in.out,
            "DBASE contains 5 Records\n2 of them are marked deleted in the table: they are imported as deleted "
            "entries, which View > Find Deleted shows and Edit > Undelete Entry brings back.\n");
  const Result shown = Dump({"show", dir, "PEOPLE"});
  ASSERT_EQ(shown.status, 0) << shown.out;
  const std::string rest = std::string(19, '\t');
  EXPECT_EQ(Entries(shown.out),
            (std::vector<std::string>{"1\t5\t0\t0\t0\tAnna\tOslo" + rest, "2\t9\t0\t0\t0\tBo\tRome" + rest,
                                      "3\t5\t0\t0\t0\tCy\tLima" + rest, "4\t9\t0\t0\t0\tDi\tKiev" + rest,
                                      "5\t5\t0\t0\t0\tEd\tBonn" + rest}));
  ASSERT_EQ(Dump({"sort", dir, "PEOPLE", "1"}).status, 0);
  EXPECT_EQ(Dump({"walk", dir, "PEOPLE"}).out, "5\n3\n1\n");
}

TEST(QivDumpDbf, Refusals) {
  testsupport::TempDir scratch{"qivdumpdbf"};
  const std::string dir = scratch.path();
  ASSERT_EQ(Dump({"new", dir, "A", "4"}).status, 0);
  ASSERT_EQ(Dump({"dbf-export", dir, "A"}).status, 0);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"dbf-import", dir + "/A.DBF", dir, "A"}, "qivdump: catalog exists: " + dir + "/A\n"},
      {{"dbf-import", dir + "/A.DBF", dir, "../B"}, "qivdump: a catalog name is 1 to 8 letters and digits: ../B\n"},
      {{"dbf-import", dir + "/NONE.DBF", dir, "C"},
       "qivdump: Error 53\nFile not found\nWhen Opening DBaseIII File: " + dir + "/NONE.DBF\n"},
      {{"dbf-export", dir, "NONE"}, "qivdump: cannot open catalog " + dir + "/NONE\n"},
  };
  for (const auto& c : cases) {
    const Result r = Dump(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, c.error);
  }
  EXPECT_FALSE(plat::io::Exists(dir + "/C.DAT"));
  EXPECT_FALSE(plat::io::Exists(dir + "/../B.DAT"));
}

// Names in dir that are neither "." nor "..", sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> v;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") v.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(v.begin(), v.end());
  return v;
}

// An export that fails leaves the table it would have replaced as it was,
// and no file of its own behind; one that succeeds replaces it.
TEST(QivDumpDbf, AFailedExportKeepsTheOldTable) {
  testsupport::TempDir scratch{"qivdumpdbf"};
  const std::string dir = scratch.path();
  ASSERT_EQ(Dump({"new", dir, "C", "6,6"}).status, 0);
  ASSERT_EQ(Dump({"name", dir, "C", "0", "Title"}).status, 0);
  ASSERT_EQ(Dump({"name", dir, "C", "1", "Author"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "C", "1", "Emma|Austen"}).status, 0);
  ASSERT_EQ(Dump({"dbf-export", dir, "C"}).status, 0);
  const std::string good = testsupport::ReadFile(dir + "/C.DBF");
  ASSERT_GT(good.size(), 32u);
  const auto before = Names(dir);

  // Two lines that give one field name: the engine refuses the table.
  ASSERT_EQ(Dump({"name", dir, "C", "1", "Title"}).status, 0);
  const Result failed = Dump({"dbf-export", dir, "C"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("Error 109"), std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.find("Wrote"), std::string::npos) << failed.out;
  EXPECT_EQ(testsupport::ReadFile(dir + "/C.DBF"), good);
  EXPECT_EQ(Names(dir), before);

  ASSERT_EQ(Dump({"name", dir, "C", "1", "Writer"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "C", "2", "Dune|Herbert"}).status, 0);
  ASSERT_EQ(Dump({"dbf-export", dir, "C"}).status, 0);
  EXPECT_NE(testsupport::ReadFile(dir + "/C.DBF"), good);
  const testsupport::TempDir other{"qivdumpdbf2"};
  const Result in = Dump({"dbf-import", dir + "/C.DBF", other.path(), "D"});
  EXPECT_EQ(in.out, "DBASE contains 2 Records\n");
}

// A table the read-only rule protects is not replaced, as the catalog's own
// files are not: one of mode 444, for root and for a user without root's
// rights; with its write bit back it is.
TEST(QivDumpDbf, AReadOnlyTableIsNotReplaced) {
  testsupport::TempDir scratch{"qivdumpdbf"};
  const std::string dir = scratch.path();
  ASSERT_EQ(Dump({"new", dir, "C", "6,6"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "C", "1", "Emma|Austen"}).status, 0);
  ASSERT_EQ(Dump({"dbf-export", dir, "C"}).status, 0);
  const std::string table = dir + "/C.DBF";
  const std::string good = testsupport::ReadFile(table);
  ASSERT_EQ(Dump({"put", dir, "C", "2", "Dune|Herbert"}).status, 0);
  ASSERT_EQ(::chmod(table.c_str(), 0444), 0);
  const auto before = Names(dir);
  for (const bool unprivileged : {false, true}) {
    const Result r =
        unprivileged ? qivdumptest::DumpUnprivileged({"dbf-export", dir, "C"}) : Dump({"dbf-export", dir, "C"});
    EXPECT_EQ(r.status, 1) << unprivileged;
    EXPECT_EQ(r.out, "qivdump: Unable to write " + table + ": the file is read-only. It was not replaced.\n")
        << unprivileged;
    EXPECT_EQ(testsupport::ReadFile(table), good) << unprivileged;
    EXPECT_EQ(Names(dir), before) << unprivileged;
  }
  ASSERT_EQ(::chmod(table.c_str(), 0644), 0);
  EXPECT_EQ(Dump({"dbf-export", dir, "C"}).status, 0);
  EXPECT_NE(testsupport::ReadFile(table), good);
}

// Runs qivdump with text as its standard input; errors join the output.
Result DumpWithInput(const std::vector<std::string>& args, const std::string& text, const std::string& scratch) {
  const std::string input = scratch + "/input.txt";
  testsupport::WriteFile(input, text);
  return qivdumptest::Dump(args, true, input);
}

// The lines of text that start with "qivdump: " (the failures).
std::vector<std::string> Failures(const std::string& text) {
  std::vector<std::string> v;
  for (size_t p = 0; (p = text.find("qivdump: ", p)) != std::string::npos; p += 9) v.push_back(text.substr(p));
  return v;
}

// On a disk that fills up the export keeps the old table, leaves nothing
// of its own and says once why, naming the table; the import leaves no
// catalog. With room again both work.
TEST(QivDumpDbf, OnAFullDiskNothingIsReplacedOrLeftBehind) {
  testsupport::SmallDisk disk(512 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  testsupport::TempDir scratch{"qivdumpdbf"};
  const std::string dir = disk.path();
  ASSERT_EQ(Dump({"new", dir, "C", "60,60"}).status, 0);
  std::string lines;
  for (int i = 1; i <= 20; ++i) lines += "title " + std::to_string(i) + "|author " + std::to_string(i) + "\n";
  ASSERT_EQ(DumpWithInput({"append", dir, "C"}, lines, scratch.path()).status, 0);
  ASSERT_EQ(Dump({"dbf-export", dir, "C"}).status, 0);
  const std::string good = testsupport::ReadFile(dir + "/C.DBF");
  lines.clear();
  for (int i = 21; i <= 120; ++i) lines += "title " + std::to_string(i) + "|author " + std::to_string(i) + "\n";
  ASSERT_EQ(DumpWithInput({"append", dir, "C"}, lines, scratch.path()).status, 0);

  // Room for a page of the new table (of 15 KB): it fails on the way; then
  // no room at all: it fails at its start.
  for (const size_t room : {size_t(4096), size_t(0)}) {
    ASSERT_TRUE(disk.Fill(room));
    const auto before = Names(dir);
    const Result out = Dump({"dbf-export", dir, "C"});
    EXPECT_EQ(out.status, 1) << room;
    const auto failures = Failures(out.out);
    ASSERT_EQ(failures.size(), 1u) << room << ": " << out.out;
    EXPECT_EQ(failures[0].rfind("qivdump: Error 61\nDisk full", 0), 0u) << out.out;
    EXPECT_NE(failures[0].find(dir + "/C.DBF"), std::string::npos) << out.out;
    EXPECT_EQ(testsupport::ReadFile(dir + "/C.DBF"), good) << room;
    EXPECT_EQ(Names(dir), before) << room;

    const Result in = Dump({"dbf-import", dir + "/C.DBF", dir, "D"});
    EXPECT_EQ(in.status, 1) << room << ": " << in.out;
    EXPECT_EQ(Failures(in.out).size(), 1u) << room << ": " << in.out;
    EXPECT_EQ(Names(dir), before) << room << ": " << in.out;
    disk.Unfill();
  }
  ASSERT_EQ(Dump({"dbf-export", dir, "C"}).status, 0);
  EXPECT_GT(testsupport::ReadFile(dir + "/C.DBF").size(), good.size());
  const Result in = Dump({"dbf-import", dir + "/C.DBF", dir, "D"});
  EXPECT_EQ(in.out, "DBASE contains 120 Records\n");
}

// On a read-only disk and in a folder the user may not write, the export
// and the import each say the system's reason, once, and change nothing:
// the import does not count the records of a catalog it cannot make, the
// export does not start on a table the read-only rule protects.
TEST(QivDumpDbf, AFolderThatTakesNoFileIsToldWithItsReason) {
  testsupport::TempDir scratch{"qivdumpdbf"};
  const std::string dir = scratch.path();
  ASSERT_EQ(Dump({"new", dir, "C", "8"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "C", "1", "Jos\xC3\xA9"}).status, 0);
  ASSERT_EQ(Dump({"dbf-export", dir, "C"}).status, 0);
  const std::string table = testsupport::ReadFile(dir + "/C.DBF");
  const auto names = Names(dir);
  testsupport::ReadOnlyView ro(dir);
  ASSERT_TRUE(ro.Mounted()) << ro.Why();
  // Without the rights of root the folder may be read, not written.
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const std::string denied = "Error 70\nPermission denied\n", readOnly = "Error 69\nRead-only file system\n";
  const struct {
    const char* what;
    bool unprivileged;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"export, read-only disk",
       false,
       {"dbf-export", ro.path(), "C"},
       "Unable to write " + ro.path() + "/C.DBF: Read-only file system. It was not replaced."},
      {"import, read-only disk",
       false,
       {"dbf-import", dir + "/C.DBF", ro.path(), "D"},
       readOnly + "When Writing Catalog: " + ro.path() + "/D.SET"},
      {"export, no write permission",
       true,
       {"dbf-export", dir, "C"},
       denied + "When Creating DBaseIII File: " + dir + "/C.DBF"},
      {"import, no write permission",
       true,
       {"dbf-import", dir + "/C.DBF", dir, "D"},
       denied + "When Writing Catalog: " + dir + "/D.SET"},
  };
  for (const auto& c : cases) {
    const Result r = c.unprivileged ? qivdumptest::DumpUnprivileged(c.args) : Dump(c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "qivdump: " + c.said + "\n") << c.what;
    EXPECT_EQ(Names(dir), names) << c.what;
    EXPECT_EQ(testsupport::ReadFile(dir + "/C.DBF"), table) << c.what;
  }
  ::chmod(dir.c_str(), 0700);
}

// A table whose header claims more records than the file holds imports the
// records there and says how many are missing; with none there it fails.
TEST(QivDumpDbf, ATableShorterThanItsHeaderImportsWhatItHolds) {
  testsupport::TempDir scratch{"qivdumpdbf"};
  const std::string dir = scratch.path();
  ASSERT_EQ(Dump({"new", dir, "T", "5"}).status, 0);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(Dump({"put", dir, "T", std::to_string(i), "r" + std::to_string(i)}).status, 0);
  ASSERT_EQ(Dump({"dbf-export", dir, "T"}).status, 0);
  const std::string table = testsupport::ReadFile(dir + "/T.DBF");
  const size_t header = uint8_t(table[8]) | uint8_t(table[9]) << 8;
  const size_t record = uint8_t(table[10]) | uint8_t(table[11]) << 8;
  ASSERT_GE(table.size(), header + 3 * record);

  std::string billions = table;
  billions.replace(4, 4, std::string("\x00\x28\x6B\xEE", 4));  // 4,000,000,000
  const struct {
    const char* what;
    std::string bytes;
    int status;
    int entries;
    std::string says;
  } cases[] = {
      {"4 billion declared", billions, 0, 3, "3999999997 records of "},
      {"the last record cut short", table.substr(0, header + 2 * record + 2), 0, 2, "1 records of "},
      {"the only records cut short", table.substr(0, header + record / 2), 1, 0, "3 records of "},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string path = dir + "/IN" + std::to_string(++k) + ".DBF";
    testsupport::WriteFile(path, c.bytes);
    const std::string name = "N" + std::to_string(k);
    const Result in = Dump({"dbf-import", path, dir, name});
    EXPECT_EQ(in.status, c.status) << c.what << ": " << in.out;
    EXPECT_NE(in.out.find("DBASE contains " + std::to_string(c.entries) + " Records\n"), std::string::npos)
        << c.what << ": " << in.out;
    EXPECT_NE(in.out.find(c.says + path + " could not be read"), std::string::npos) << c.what << ": " << in.out;
    const Result shown = Dump({"show", dir, name});
    EXPECT_EQ(Entries(shown.out).size(), size_t(c.entries)) << c.what << ": " << shown.out;
    // A failed import leaves no catalog.
    EXPECT_EQ(CatalogFilesThere(dir, name), c.status == 0) << c.what;
  }
}

}  // namespace
