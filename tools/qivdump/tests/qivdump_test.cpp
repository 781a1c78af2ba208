#include "storage/SaveMarkTesting.h"
#include "storage/CatalogFiles.h"

#include "platform/FileIo.h"
#include "platform/ScriptedUi.h"

#include "testsupport/Files.h"
#include "testsupport/Mounts.h"
#include "testsupport/SmallDisk.h"
#include "testsupport/TempDir.h"

#include "QivDumpRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

using namespace qiv;

namespace {

using qivdumptest::Dump;
using qivdumptest::Quote;
using qivdumptest::Result;

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  size_t p = 0;
  while (p < s.size()) {
    const size_t nl = s.find('\n', p);
    v.push_back(s.substr(p, nl - p));
    p = nl == std::string::npos ? s.size() : nl + 1;
  }
  return v;
}

struct QivDump : ::testing::Test {
  testsupport::TempDir scratch{"qivdump"};
  std::string dir = scratch.path();
};

std::string Expected(const std::string& widths, const std::string& recordLength, const std::string& count,
                     const std::vector<std::string>& formulas, const std::vector<std::string>& entries) {
  std::string s = "EntryCount\t" + count + "\nLineLengths\t" + widths + "\nRecordLength\t" + recordLength + "\n";
  for (int i = 0; i < 21; ++i) s += "Line\t" + std::to_string(i) + "\tLine " + std::to_string(i + 1) + "\t2\n";
  for (int i = 0; i < 21; ++i) s += "Formula\t" + std::to_string(i) + "\t" + formulas[size_t(i)] + "\n";
  s += "ReportName\t\nReportSelected\t0\nColHeadings\t0\nDashed\t0\nPageValue\t60\nSortFlag\t0\n"
       "LastSorted\t0\nFirstSorted\t0\nSortLevelCount\t0\nTopMargin\t0\nQVColWidth\t20\nLockTop\t0\n"
       "EncryptedFlag\t0\nCaseFlag\t1\nSpareFlag\t1\nPrintMemos\t1\nPageNum\t1\n";
  for (const auto& e : entries) s += e + "\n";
  return s;
}

std::string Tabs(int n) { return std::string(size_t(n), '\t'); }

std::string Widths(std::vector<int> w) {
  w.resize(21, 0);
  std::string s;
  for (size_t i = 0; i < w.size(); ++i) s += (i ? "\t" : "") + std::to_string(w[i]);
  return s;
}

}  // namespace

TEST_F(QivDump, ShowPrintsACatalogMadeByTheLibrary) {
  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  plat::FileTable files;
  CatalogState st(files);
  st.Paths.CatalogDir = dir;
  LineDefTable defs;
  CatalogHeader h;
  NewCatalogDefaults(st, "LIB", defs, h);
  h.LineLengths[0] = 8;
  h.LineLengths[2] = 4;
  h.RecordLength = int16_t(RecordLengthFor(h));
  st.Catalog.Formulas[2] = LineFormula{0, 1, 2, -1};
  CreateCatalog(st, dir + "/LIB", defs, h);
  const int16_t no = OpenCatalog(st, dir, "LIB");
  ASSERT_GT(no, 0);
  EntryRecord e;
  e.Status = kStatusActive;
  e.Lines[0] = "Apple|\t\xe9";
  e.Lines[2] = "12";
  e.MemoNo = 3;
  ASSERT_EQ(WriteEntry(::qiv::TestChange(st, no), st, e, h, 1, no), 0);
  e.Status = kStatusDeleted;
  e.Lines[0] = "Pear";
  e.NextEntry = 1;
  e.PrevEntry = 2;
  e.MemoNo = 0;
  ASSERT_EQ(WriteEntry(::qiv::TestChange(st, no), st, e, h, 2, no), 0);
  h.EntryCount = 2;
  ASSERT_EQ(WriteCatalogHeader(::qiv::TestChange(st, no), st, no, h), 0);
  files.Close(no);

  std::vector<std::string> formulas(21);
  formulas[2] = "A*B";
  const Result r = Dump({"show", dir, "LIB"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            Expected(Widths({8, 0, 4}), "54", "2", formulas,
                     {"1\t5\t0\t0\t3\tApple\\|\\t\xc3\xa9\t\t12" + Tabs(18), "2\t9\t1\t2\t0\tPear\t\t12" + Tabs(18)}));
}

TEST_F(QivDump, NewPutShowRoundTrip) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "10,0,6"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "1", "Smith|||"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "2", "Caf\xc3\xa9 \\| bar||far too long"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "1", "Jones||x\\x01y"}).status, 0);  // rewrite in place

  const Result r = Dump({"show", dir, "BOOKS"});
  ASSERT_EQ(r.status, 0);
  const auto lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "EntryCount\t2");
  EXPECT_EQ(lines[1], "LineLengths\t" + Widths({10, 0, 6}));
  EXPECT_EQ(lines[2], "RecordLength\t54");
  EXPECT_EQ(lines[lines.size() - 2], "1\t5\t0\t0\t0\tJones\t\tx\\x01y" + Tabs(18));
  EXPECT_EQ(lines[lines.size() - 1], "2\t5\t0\t0\t0\tCaf\xc3\xa9 \\| bar\t\tfar to" + Tabs(18));
}

TEST_F(QivDump, FailuresExitNonZeroWithTheMessage) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"show", "DIR", "NONE"}, "cannot open catalog"},
      {{"new", "DIR", "BAD", "10,x"}, "bad width list"},
      {{"new", "DIR", "BIG", "30000,30000"}, "more than a record can hold"},
      {{"put", "DIR", "NONE", "1", "a"}, "cannot open catalog"},
      {{"put", "DIR", "CAT", "3", "a"}, "beyond the next entry 1"},
      {{"put", "DIR", "CAT", "1", "a|b"}, "line 1 is not in use"},
      {{"put", "DIR", "CAT", "0", "a"}, "bad entry number"},
      {{"new", "DIR", "CAT", "5"}, "catalog exists"},
      {{"bogus"}, "usage"},
      {{"sort", "DIR", "CAT", "0"}, "qivdump: the catalog has no active entry to sort"},
      {{"sort", "DIR", "NONE", "0"}, "qivdump: cannot open catalog"},
  };
  ASSERT_EQ(Dump({"new", dir, "CAT", "5"}).status, 0);
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    for (auto& a : args)
      if (a == "DIR") a = dir;
    const Result r = Dump(args, true);
    EXPECT_NE(r.status, 0) << c.message;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// A header claiming 1.7e38 entries: show lists the entries the file holds
// and no phantom one past its end.
TEST_F(QivDump, AHugeCountIsCutToTheEntriesTheFileHolds) {
  ASSERT_EQ(Dump({"new", dir, "HUGE", "5"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "HUGE", "1", "one"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "HUGE", "2", "two"}).status, 0);
  FILE* f = fopen((dir + "/HUGE.DAT").c_str(), "r+b");
  ASSERT_TRUE(f);
  fwrite("\xff\xff\x7f\xff", 1, 4, f);
  fclose(f);
  const Result r = Dump({"show", dir, "HUGE"});
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "EntryCount\t2");
  EXPECT_EQ(lines[lines.size() - 2].substr(0, 6), "1\t5\t0\t");
  EXPECT_EQ(lines[lines.size() - 1].substr(0, 6), "2\t5\t0\t");
  EXPECT_EQ(Dump({"reindex", dir, "HUGE"}).status, 0);
}

TEST_F(QivDump, AppendAddsEntriesAndBuildsTheKeyedIndexes) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "10,0,6"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "0", "3"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "1", "Moby"}).status, 0);
  const std::string cmd = "printf 'Emma||x\\nArgo\\n' | " + Quote(QIVDUMP) + " append " + Quote(dir) + " BOOKS";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto shown = Lines(Dump({"show", dir, "BOOKS"}).out);
  EXPECT_EQ(shown[0], "EntryCount\t3");
  EXPECT_EQ(shown.back(), "3\t5\t0\t0\t0\tArgo\t\t" + Tabs(18));
  const auto keys = Lines(Dump({"keys", dir, "BOOKS", "0"}).out);
  EXPECT_EQ(keys, (std::vector<std::string>{"Argo\t3", "Emma\t2", "Moby\t1"}));
  // A line that is not in use is refused and nothing after it is added.
  const std::string bad = "printf 'A|b\\n' | " + Quote(QIVDUMP) + " append " + Quote(dir) + " BOOKS 2>/dev/null";
  EXPECT_NE(std::system(bad.c_str()), 0);
  EXPECT_EQ(Lines(Dump({"show", dir, "BOOKS"}).out)[0], "EntryCount\t3");
}

// Every writing verb works from the count and definition the catalog
// holds once it has the lock: another program that adds entries while the
// verb waits for it (after the verb read the catalog) keeps them, with
// their keys and count, and the verb's own change is made as well.
TEST_F(QivDump, EntriesAnotherProgramAddsWhileAVerbWaitsStay) {
  const std::string input = dir + "/input.txt";
  testsupport::WriteFile(input, "In1\nIn2\n");
  struct Row {
    std::vector<std::string> args;
    float count;            // after the verb and the two entries of the other program
    std::string shownLine;  // a line `show` then prints ("" for none)
  };
  const std::vector<Row> rows = {
      {{"name", dir, "BOOKS", "1", "Writer"}, 5, "Line\t1\tWriter\t2"},
      {{"type", dir, "BOOKS", "1", "3"}, 5, "Line\t1\tAuthor\t3"},
      {{"put", dir, "BOOKS", "4", "New"}, 6, "6\t5\t0\t0\t0\tNew\t\t" + Tabs(18)},
      {{"append", dir, "BOOKS"}, 7, "7\t5\t0\t0\t0\tIn2\t\t" + Tabs(18)},
      {{"delete", dir, "BOOKS", "2"}, 5, "2\t9\t0\t0\t0\tTwo\t\t" + Tabs(18)},
      {{"reindex", dir, "BOOKS"}, 5, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    testsupport::WriteFile(input, "In1\nIn2\n");
    ASSERT_EQ(Dump({"new", dir, "BOOKS", "10,6"}).status, 0);
    ASSERT_EQ(Dump({"name", dir, "BOOKS", "1", "Author"}).status, 0);
    ASSERT_EQ(Dump({"type", dir, "BOOKS", "0", "3"}).status, 0);
    int n = 0;
    for (const char* t : {"One", "Two", "Three"})
      ASSERT_EQ(Dump({"put", dir, "BOOKS", std::to_string(++n), t}).status, 0);
    Result verb;
    const bool appended = AppendWhileCommandWaits(dir, "BOOKS", {{"Late1"}, {"Late2"}}, [&] {
      verb = Dump(row.args, true, row.args[0] == "append" ? input : "");
    });
    EXPECT_TRUE(appended);
    EXPECT_EQ(verb.status, 0) << verb.out;
    EXPECT_EQ(WholeAndCount(dir, "BOOKS"), std::make_pair(true, row.count));
    const std::string shown = Dump({"show", dir, "BOOKS"}).out;
    EXPECT_NE(shown.find("\tLate1\t"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\tLate2\t"), std::string::npos) << shown;
    if (!row.shownLine.empty()) {
      EXPECT_NE(shown.find(row.shownLine + "\n"), std::string::npos) << shown;
    }
  }
}

// A line name and a formula another program stores while `type` or `name`
// waits for the lock stay: the verb changes the definition as the file
// holds it then.
TEST_F(QivDump, ADefinitionAnotherProgramStoresWhileAVerbWaitsStays) {
  struct Row {
    std::vector<std::string> args;
    std::string line1;  // what `show` prints for line 1 after the verb
  };
  const std::vector<Row> rows = {{{"type", dir, "BOOKS", "1", "3"}, "Line\t1\tLine 2\t3"},
                                 {{"name", dir, "BOOKS", "1", "Writer"}, "Line\t1\tWriter\t2"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    std::filesystem::remove(dir + "/BOOKS.DAT");
    std::filesystem::remove(dir + "/BOOKS.SET");
    ASSERT_EQ(Dump({"new", dir, "BOOKS", "10,6"}).status, 0);
    Result verb;
    const bool stored = ActWhileCommandWaits(
        dir, "BOOKS",
        [&] {
          plat::FileTable files;
          CatalogState other{files};
          other.Catalog.CatalogFileNo = OpenCatalog(other, dir, "BOOKS");
          LineDefTable defs;
          CatalogHeader h;
          ReadCatalogDefinition(other, dir, "BOOKS", defs, h);
          defs[0].Name = "Heading       ";
          other.Catalog.Formulas[1] = {0, 0, 0, -1};
          const int err = WriteCatalogDefinition(TestChange(other), other, dir + "/BOOKS", defs);
          files.CloseAll();
          return err == 0;
        },
        [&] { verb = Dump(row.args, true); });
    EXPECT_TRUE(stored);
    EXPECT_EQ(verb.status, 0) << verb.out;
    const std::string shown = Dump({"show", dir, "BOOKS"}).out;
    for (const std::string& line : {std::string("Line\t0\tHeading\t2"), row.line1, std::string("Formula\t1\tA+A")})
      EXPECT_NE(shown.find(line + "\n"), std::string::npos) << line << "\n" << shown;
  }
}

// Files writable, folder not, disk full: the mark cannot be made, so no
// verb may promise that the next open rebuilds the indexes. A verb that
// leaves keys apart from the entries says so, why, and what to run; every
// other failure leaves the catalog whole. The reindex it names mends it.
TEST_F(QivDump, WithoutTheMarkAFailureSaysWhatIsTrueAndWhatToRun) {
  struct Row {
    std::vector<std::string> args;
    bool keysApart;  // whether the verb leaves keys apart from the entries
  };
  const std::vector<Row> rows = {{{"append"}, true},
                                 {{"reindex"}, false},
                                 {{"put", "31", "Extra"}, false},
                                 {{"delete", "2"}, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    testsupport::SmallDisk disk(256 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Why();
    const std::string d = disk.path();
    ASSERT_EQ(Dump({"new", d, "BOOKS", "10,6"}).status, 0);
    ASSERT_EQ(Dump({"type", d, "BOOKS", "0", "3"}).status, 0);
    std::string titles;
    for (int i = 1; i <= 30; ++i) titles += "Title" + std::to_string(i) + "\n";
    testsupport::WriteFile(dir + "/titles", titles);
    testsupport::WriteFile(dir + "/two", "New1\nNew2\n");
    ASSERT_EQ(Dump({"append", d, "BOOKS"}, false, dir + "/titles").status, 0);
    ASSERT_TRUE(disk.Fill());
    ASSERT_EQ(::chmod(d.c_str(), 0555), 0);
    std::vector<std::string> args = {row.args[0], d, "BOOKS"};
    args.insert(args.end(), row.args.begin() + 1, row.args.end());
    const Result r = row.args[0] == "append" ? qivdumptest::DumpUnprivilegedWithInput(args, dir + "/two")
                                             : qivdumptest::DumpUnprivileged(args);
    EXPECT_FALSE(testsupport::Exists(d + "/BOOKS.SAVING"));
    EXPECT_EQ(r.out.find("are rebuilt when"), std::string::npos) << r.out;
    const bool whole = WholeAndCount(d, "BOOKS").first;
    EXPECT_EQ(!whole, row.keysApart) << r.out;
    if (!whole) {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find("are not rebuilt when it is next opened: " + d + "/BOOKS.SAVING could not be made ("),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("run qivdump reindex " + d + " BOOKS"), std::string::npos) << r.out;
      ::unlink((d + "/.fill").c_str());
      EXPECT_EQ(Dump({"reindex", d, "BOOKS"}).status, 0);
      EXPECT_TRUE(WholeAndCount(d, "BOOKS").first);
    }
    ::chmod(d.c_str(), 0755);
  }
}

TEST_F(QivDump, AppendTakesManyBlocksOfInputAndEntries) {
  // More entries than one block of records holds, more input than one read;
  // a carriage return stays in its text and a last line without a line feed
  // counts.
  ASSERT_EQ(Dump({"new", dir, "MANY", "10,6"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "MANY", "1", "3"}).status, 0);
  const int n = 45000;
  std::string input;
  for (int i = 1; i <= n; ++i) input += "E" + std::to_string(i) + "|" + std::to_string(n - i) + "\n";
  input += "Cr\r|\n|last";
  const std::string file = dir + "/input.txt";
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(input.data(), 1, input.size(), f), input.size());
  std::fclose(f);
  const std::string cmd = Quote(QIVDUMP) + " append " + Quote(dir) + " MANY < " + Quote(file);
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  const auto shown = Lines(Dump({"show", dir, "MANY"}).out);
  ASSERT_EQ(shown[0], "EntryCount\t" + std::to_string(n + 2));
  ASSERT_EQ(shown.size(), size_t(3 + 42 + 17 + n + 2));
  const size_t first = shown.size() - size_t(n + 2);
  for (int i = 1; i <= n; i += 997)
    EXPECT_EQ(shown[first + size_t(i - 1)],
              std::to_string(i) + "\t5\t0\t0\t0\tE" + std::to_string(i) + "\t" + std::to_string(n - i) + Tabs(19));
  EXPECT_EQ(shown[first + size_t(n)], std::to_string(n + 1) + "\t5\t0\t0\t0\tCr\\r\t" + Tabs(19));
  EXPECT_EQ(shown.back(), std::to_string(n + 2) + "\t5\t0\t0\t0\t\tlast" + Tabs(19));
  const auto keys = Lines(Dump({"keys", dir, "MANY", "1"}).out);
  ASSERT_EQ(keys.size(), size_t(n + 2));
  EXPECT_EQ(keys[0], "\t" + std::to_string(n + 1));  // the line left empty
  EXPECT_EQ(keys[1], "0\t" + std::to_string(n));
  EXPECT_EQ(keys.back(), "last\t" + std::to_string(n + 2));
}

// A report format's name is the window's: 1 to 8 letters and digits. Any
// other name is refused before a file is written, so none lands outside the
// program folder.
TEST_F(QivDump, ReportFormatNamesFollowTheWindowsRule) {
  ASSERT_EQ(::mkdir((dir + "/prog").c_str(), 0700), 0);
  ASSERT_EQ(Dump({"new", dir + "/prog", "CAT", "5"}).status, 0);
  const std::string prog = dir + "/prog";
  for (const std::string name : {"../escape", "", "NINECHARS", "a.b", "a b", "/tmp/x"}) {
    const Result r = Dump({"report", prog, "CAT", prog, name, "1:0=5@1.1"}, true);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.out.find("a report format name is 1 to 8 letters and digits"), std::string::npos) << r.out;
  }
  FILE* f = std::fopen((dir + "/escape.FMT").c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
  f = std::fopen((prog + "/.FMT").c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
  EXPECT_EQ(Dump({"report", prog, "CAT", prog, "Wide8", "1:0=5@1.1"}).status, 0);
  f = std::fopen((prog + "/Wide8.FMT").c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (f) std::fclose(f);
}

TEST_F(QivDump, AReadOnlyDiskIsReadAndNeverWritten) {
  // The read commands answer on a read-only disk as on a writable one; the
  // writing ones say that the catalog is read-only.
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "10,6"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "0", "3"}).status, 0);
  const std::string cmd =
      "printf 'Emma|b\\nArgo|a\\nMoby|c\\n' | " + Quote(QIVDUMP) + " append " + Quote(dir) + " BOOKS";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_EQ(Dump({"sort", dir, "BOOKS", "0"}).status, 0);
  testsupport::ReadOnlyView ro(dir);
  ASSERT_TRUE(ro.Mounted()) << ro.Why();
  for (const std::vector<std::string>& read : {std::vector<std::string>{"show", "BOOKS"},
                                               {"search", "BOOKS", "o"},
                                               {"walk", "BOOKS"},
                                               {"keys", "BOOKS", "0"}}) {
    std::vector<std::string> here = read, there = read;
    here.insert(here.begin() + 1, dir);
    there.insert(there.begin() + 1, ro.path());
    const Result want = Dump(here, true), got = Dump(there, true);
    EXPECT_EQ(got.status, 0) << read[0] << ": " << got.out;
    EXPECT_EQ(got.out, want.out) << read[0];
    EXPECT_FALSE(got.out.empty()) << read[0];
  }
  const Result put = Dump({"put", ro.path(), "BOOKS", "1", "Changed"}, true);
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.out, "qivdump: the catalog is read-only\n");
}

namespace {

// Every file of a folder with its bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::ifstream in(dir + "/" + name, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      files[name] = bytes.str();
    }
    ::closedir(d);
  }
  return files;
}

// The files of a folder with their bytes.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = testsupport::ReadFile(e.path().string());
  return out;
}

// Runs qivdump as the plain user nobody in folder (reached as its working
// folder, ".": the scratch folders above are root's), stderr joined.
Result DumpAsNobody(const std::string& folder, const std::vector<std::string>& args) {
  Result r;
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFd[1], 1);
    ::dup2(pipeFd[1], 2);
    ::close(pipeFd[0]);
    if (::chdir(folder.c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(QIVDUMP)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(QIVDUMP, argv.data());
    ::_exit(127);
  }
  ::close(pipeFd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
  ::close(pipeFd[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace

// Every verb that takes a line refuses one past the last line, and a line
// the catalog does not use where the verb needs its text, alike: its one
// message, status 1, and not a byte written. So does a memo longer than a
// memo record.
TEST_F(QivDump, VerbsRefuseBadLinesAndWriteNothing) {
  ASSERT_EQ(Dump({"new", dir, "CAT", "10,6,0,0,0,4"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "CAT", "0", "3"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "CAT", "1", "Emma|Austen||||7"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "CAT", "2", "Argo|Pym||||3"}).status, 0);
  const auto before = Files(dir);
  const std::string longMemo(1421, 'm');
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"keys", "25"}, "bad line: 25"},
      {{"keys", "x"}, "bad line: x"},
      {{"type", "25", "3"}, "bad line: 25"},
      {{"type", "3", "3"}, "line 3 is not in use"},
      {{"sort", "25"}, "bad line: 25"},
      {{"sort", "3"}, "line 3 is not in use"},
      {{"sort", "0", "21"}, "bad line: 21"},
      {{"sort", "1", "4"}, "line 4 is not in use"},
      {{"name", "25", "Extra"}, "bad line: 25"},
      {{"formula", "25", "0", "+", "1"}, "bad line: 25"},
      {{"formula", "5", "0", "+", "21"}, "bad line: 21"},
      {{"formula", "3", "0", "+", "1"}, "line 3 is not in use"},
      {{"formula", "5", "2", "*", "1"}, "line 2 is not in use"},
      {{"memo", "1", longMemo}, "a memo holds at most 1420 characters; the text has 1421: nothing was written"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {dir, "CAT"});
    const Result r = Dump(args, true);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "qivdump: " + c.message + "\n");
    EXPECT_EQ(Files(dir), before) << c.message;
  }
  EXPECT_EQ(Dump({"memo", dir, "CAT", "1", std::string(1420, 'm')}).status, 0);
}

// Help asked for is the usage on standard output and status 0; a call that
// names no command gets it on standard error and status 2.
TEST(QivDumpHelp, AskedForHelpGoesToStandardOutput) {
  for (const char* ask : {"help", "-h", "--help"}) {
    const Result out = Dump({ask}), both = Dump({ask}, true);
    EXPECT_EQ(out.status, 0) << ask;
    EXPECT_EQ(out.out.rfind("usage: qivdump new DIR NAME", 0), 0u) << ask << ": " << out.out;
    EXPECT_NE(out.out.find("qivdump sort DIR NAME LINE"), std::string::npos) << ask;
    EXPECT_EQ(both.out, out.out) << ask << ": nothing on standard error";
  }
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{}, {"bogus"}, {"help", "more"}, {"show"}}) {
    const Result out = Dump(wrong), both = Dump(wrong, true);
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(both.out.rfind("usage: qivdump", 0), 0u) << both.out;
  }
}

// On a full disk a report format that cannot be written leaves the
// catalog's settings as they were, and a new catalog that cannot be made
// leaves no file of its own; each says why and exits 1.
TEST_F(QivDump, OnAFullDiskReportAndNewLeaveTheFilesAsTheyWere) {
  testsupport::SmallDisk disk(256 * 1024);
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string d = disk.path();
  ASSERT_EQ(Dump({"new", d, "CAT", "10,6"}).status, 0);
  ASSERT_EQ(Dump({"put", d, "CAT", "1", "Emma|Austen"}).status, 0);
  ASSERT_TRUE(disk.Fill());
  const auto before = Files(d);
  const Result report = Dump({"report", d, "CAT", d, "FMT1", "1:0=5@1.1"}, true);
  EXPECT_EQ(report.status, 1);
  EXPECT_NE(report.out.find("Disk full"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("qivdump: the report format FMT1 was not written"), std::string::npos) << report.out;
  EXPECT_EQ(Files(d), before);
  const Result made = Dump({"new", d, "NEW2", "5"}, true);
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.out.find("Disk full"), std::string::npos) << made.out;
  EXPECT_EQ(Files(d), before);
}

// Every verb that writes into a catalog, on a read-only catalog: a
// read-only disk, files of mode 444 (root), root's files as a plain user.
// Each exits 1 saying the catalog is read-only, and nothing changes.
TEST_F(QivDump, EveryWritingVerbOnAReadOnlyCatalogSaysSoAndChangesNothing) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "10,6"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "1", "Emma|b"}).status, 0);
  ASSERT_EQ(Dump({"macro", dir, "BOOKS", "Alt+1", "Old"}).status, 0);
  const std::vector<std::vector<std::string>> verbs = {
      {"put", "1", "Changed|x"},
      {"name", "0", "Title"},
      {"formula", "1", "0", "+", "0"},
      {"memo", "1", "A memo"},
      {"macro", "Alt+1", "New"},
      {"report", "PROG", "LIST", "1:0=5@1.1"},
      {"reindex"},
  };
  const auto run = [&](const std::string& folder, const std::vector<std::string>& verb, bool nobody) {
    std::vector<std::string> args{verb[0], nobody ? "." : folder, "BOOKS"};
    for (size_t i = 1; i < verb.size(); ++i) args.push_back(verb[i] == "PROG" ? scratch.path() : verb[i]);
    return nobody ? DumpAsNobody(folder, args) : Dump(args, true);
  };
  const auto check = [&](const std::string& folder, bool nobody, const std::string& condition) {
    const auto before = FilesOf(folder);
    for (const auto& verb : verbs) {
      const Result got = run(folder, verb, nobody);
      EXPECT_EQ(got.status, 1) << verb[0] << " " << condition << ": " << got.out;
      EXPECT_EQ(got.out, "qivdump: the catalog is read-only\n") << verb[0] << " " << condition;
      EXPECT_EQ(FilesOf(folder), before) << verb[0] << " " << condition;
    }
  };
  {
    testsupport::ReadOnlyView ro(dir);
    ASSERT_TRUE(ro.Mounted()) << ro.Why();
    check(ro.path(), false, "on a read-only disk");
  }
  for (const char* f : {"BOOKS.DAT", "BOOKS.SET", "BOOKS.MCR"}) ::chmod((dir + "/" + f).c_str(), 0444);
  check(dir, false, "on files of mode 444");
  for (const char* f : {"BOOKS.DAT", "BOOKS.SET", "BOOKS.MCR"}) ::chmod((dir + "/" + f).c_str(), 0644);
  ::chmod(dir.c_str(), 0755);
  check(dir, true, "as a plain user");
}

// A macro whose stored form does not fit is refused with exit 1, saying
// how much fits, and the macro file stays as it was.
TEST_F(QivDump, AMacroThatDoesNotFitIsRefused) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "10,6"}).status, 0);
  ASSERT_EQ(Dump({"macro", dir, "BOOKS", "Alt+1", "Old"}).status, 0);
  const auto before = FilesOf(dir);
  const struct {
    std::string text, says;
  } cases[] = {
      {"Smith (ed.) + Jones (ed.) + Brown (ed.) + Green (ed.)<Enter>",
       "qivdump: the macro takes 82 places and a macro holds 64; only \"Smith (ed.) + Jones (ed.) + Brown (ed.) + "
       "Gree\" fits. Nothing was written\n"},
      {std::string(100, 'x'), "qivdump: the macro takes 100 places and a macro holds 64; only \"" +
                                  std::string(64, 'x') + "\" fits. Nothing was written\n"},
  };
  for (const auto& c : cases) {
    const Result got = Dump({"macro", dir, "BOOKS", "Alt+1", c.text}, true);
    EXPECT_EQ(got.status, 1) << c.text;
    EXPECT_EQ(got.out, c.says);
    EXPECT_EQ(FilesOf(dir), before) << c.text;
  }
  EXPECT_EQ(Dump({"macro", dir, "BOOKS", "Alt+1", std::string(64, 'x')}).status, 0);
}

// A macro that cannot be written on a full disk: exit 1 with the reason,
// and no macro file (a new one is made whole or not at all).
TEST(QivDumpDisk, AMacroOnAFullDiskSaysWhyAndLeavesNoFile) {
  testsupport::SmallDisk disk(256 * 1024);
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  ASSERT_EQ(Dump({"new", disk.path(), "BOOKS", "10,6"}).status, 0);
  ASSERT_EQ(Dump({"put", disk.path(), "BOOKS", "1", "Emma|b"}).status, 0);
  ASSERT_TRUE(disk.Fill());
  const Result got = Dump({"macro", disk.path(), "BOOKS", "Alt+1", "Text"}, true);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "qivdump: cannot write the macros: Disk full\n");
  EXPECT_FALSE(testsupport::Exists(disk.path() + "/BOOKS.MCR"));
}

namespace {
void MakeTitles(const std::string& dir, int n) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "6,30"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "1", "3"}).status, 0);
  for (int i = 1; i <= n; ++i)
    ASSERT_EQ(
        Dump({"put", dir, "BOOKS", std::to_string(i), std::to_string(i) + "|title " + std::to_string(100 - i)}).status,
        0);
}
std::string Shown(const std::string& dir, const std::string& field) {
  for (const std::string& line : Lines(Dump({"show", dir, "BOOKS"}).out))
    if (line.rfind(field + "\t", 0) == 0) return line.substr(field.size() + 1);
  return "";
}
}  // namespace

// The catalog manager holds a catalog open, unsorted as it read it, while
// qivdump sorts it; its exit with nothing changed keeps the sort, and a
// later save leaves one key per entry.
TEST_F(QivDump, AnotherProgramsExitKeepsTheSortQivdumpMade) {
  MakeTitles(dir, 5);
  CatalogState other;
  other.Paths.CatalogDir = dir;
  other.Catalog.CatalogName = "BOOKS";
  other.Catalog.CatalogFileNo = OpenCatalog(other, dir, "BOOKS");
  ASSERT_GT(other.Catalog.CatalogFileNo, 0);
  ReadCatalogSettings(other, dir + "/BOOKS");
  ASSERT_EQ(Dump({"sort", dir, "BOOKS", "1"}).status, 0);
  StoreUnstoredSettings(other, "BOOKS", SessionSettingsNotStored("BOOKS"));
  CloseCatalog(other, other.Catalog.CatalogFileNo);
  EXPECT_EQ(Shown(dir, "SortFlag"), "1");
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "2", "2|Aaron"}).status, 0);
  const std::vector<std::string> keys = Lines(Dump({"keys", dir, "BOOKS", "1"}).out);
  EXPECT_EQ(keys.size(), 5u);
}

// A sort on a full disk: each of qivdump's lines says what failed, which
// file and why ("TITLE: FILE: reason"), then that the catalog was not
// sorted; the catalog is as it was.
TEST_F(QivDump, ASortOnAFullDiskNamesTheFileTheReasonAndWhatWasNotDone) {
  testsupport::SmallDisk disk(256 * 1024);
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string d = disk.path();
  MakeTitles(d, 40);
  const std::string before = Dump({"show", d, "BOOKS"}).out;
  ASSERT_TRUE(disk.Fill());
  const Result got = Dump({"sort", d, "BOOKS", "1"}, true);
  disk.Unfill();
  EXPECT_EQ(got.status, 1);
  const std::vector<std::string> lines = Lines(got.out);
  ASSERT_FALSE(lines.empty()) << got.out;
  // The sort's work file of its own: /.BOOKS.DAT.XXXXXX.sortidx.wdx.
  const std::string index = d + "/.BOOKS.DAT.";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(index) != std::string::npos && l.find(".sortidx.wdx: Disk full") != std::string::npos;
  })) << got.out;
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("qivdump: ", 0), 0u) << l;
  EXPECT_EQ(
      lines.back(),
      "qivdump: Sorting stopped. The sort index could not be built. The catalog was not sorted; it is as it was.");
  EXPECT_EQ(Dump({"show", d, "BOOKS"}).out, before);
  for (const auto& e : std::filesystem::directory_iterator(d))
    EXPECT_FALSE(e.path().filename().string().ends_with(".sortidx.wdx")) << e.path();
}
