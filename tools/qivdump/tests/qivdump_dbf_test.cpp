// qivdump's dbf-export and dbf-import: a catalog made with qivdump goes to
// a table and comes back as a catalog of the same texts.
#include "testsupport/TempDir.h"

#include "QivDumpRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using qivdumptest::Result;

// Errors join the output: the tests read what qivdump says.
Result Dump(const std::vector<std::string>& args) { return qivdumptest::Dump(args, true); }

bool Exists(const std::string& p) {
  struct stat s;
  return ::stat(p.c_str(), &s) == 0;
}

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
       "qivdump: Error 53\nFile not foundWhen Opening DBaseIII File: " + dir + "/NONE.DBF\n"},
      {{"dbf-export", dir, "NONE"}, "qivdump: cannot open catalog " + dir + "/NONE\n"},
  };
  for (const auto& c : cases) {
    const Result r = Dump(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, c.error);
  }
  EXPECT_FALSE(Exists(dir + "/C.DAT"));
  EXPECT_FALSE(Exists(dir + "/../B.DAT"));
}

}  // namespace
