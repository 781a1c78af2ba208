// Catalogs of one folder whose index files would bear the same names (an
// index file is named after the first six characters of its catalog's
// name), and the sorts of two catalogs of one folder, run as a user runs
// qivdump.
#include "testsupport/TempDir.h"

#include "QivDumpRun.h"
#include "platform/FileIo.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using qivdumptest::Dump;
using qivdumptest::Result;

struct QivDumpShared : ::testing::Test {
  testsupport::TempDir scratch{"qivdumpsh"};
  std::string dir = scratch.path();
  // Catalog name of folder: line 0 (20 wide) keyed, holding titles.
  void Make(const std::string& folder, const std::string& name, const std::string& titles) {
    ASSERT_EQ(Dump({"new", folder, name, "20,10"}).status, 0) << name;
    ASSERT_EQ(Dump({"type", folder, name, "0", "3"}).status, 0);
    if (!titles.empty()) {
      ASSERT_EQ(Append(folder, name, titles), 0);
    }
  }
  int Append(const std::string& folder, const std::string& name, const std::string& lines) {
    const std::string input = dir + "/input.txt";
    FILE* f = std::fopen(input.c_str(), "w");
    std::fputs(lines.c_str(), f);
    std::fclose(f);
    return Dump({"append", folder, name}, false, input).status;
  }
  // The sort work files of catalog name in dir.
  std::vector<std::string> WorkFiles(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string f = e.path().filename().string();
      if (f.rfind("." + name + ".DAT.", 0) == 0 && (f.ends_with(".sortidx.wdx") || f.ends_with(".plainidx.wdx")))
        out.push_back(f);
    }
    return out;
  }
};

// Every road of qivdump that makes a catalog refuses a name whose index
// files would be another catalog's, naming it and why; nothing is made.
TEST_F(QivDumpShared, TheRoadsThatMakeACatalogRefuseASharedName) {
  Make(dir, "LIBRARY1", "Dune|x\n");
  Make(dir, "RECORDS", "");
  Make(dir, "BOOKS25", "Emma|y\n");
  ASSERT_EQ(Dump({"dbf-export", dir, "BOOKS25"}).status, 0);
  const struct {
    std::vector<std::string> args;
    std::string made, other;
  } roads[] = {
      {{"new", dir, "LIBRARY2", "20"}, "LIBRARY2", "LIBRARY1"},
      {{"new", dir, "records2", "20"}, "records2", "RECORDS"},
      {{"dbf-import", dir + "/BOOKS25.DBF", dir, "books26"}, "BOOKS26", "BOOKS25"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.args[0] + " " + road.made);
    const Result r = Dump(road.args, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the catalog " + road.other + " there keeps its line indexes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("first six characters of its catalog's name"), std::string::npos) << r.out;
    EXPECT_FALSE(plat::io::Exists(dir + "/" + road.made + ".DAT"));
    EXPECT_FALSE(plat::io::Exists(dir + "/" + road.made + ".SET"));
  }
  EXPECT_EQ(Dump({"keys", dir, "LIBRARY1", "0"}).out, "Dune\t1\n");
}

// CATALOG2 made elsewhere and brought beside CATALOG1 (its entries and
// settings files): told when opened, and nothing it does reaches CATALOG1's
// keys; CATALOG1's key list holds CATALOG1's titles only.
TEST_F(QivDumpShared, ABroughtCatalogKeepsOutOfTheKeysOfTheOneBesideIt) {
  Make(dir, "CATALOG1", "Dune|a\nEmma|b\n");
  testsupport::TempDir away{"qivdumpsh2"};
  Make(away.path(), "CATALOG2", "Zola|c\n");
  for (const char* ext : {".DAT", ".SET"})
    std::filesystem::copy_file(away.path() + "/CATALOG2" + ext, dir + "/CATALOG2" + ext);
  const Result told = Dump({"show", dir, "CATALOG2"}, true);
  EXPECT_NE(told.out.find("The catalog CATALOG2 and the catalog CATALOG1 in this folder have index files of the "
                          "same names"),
            std::string::npos)
      << told.out;
  // Its writes are made, and say so by their status: what they tell of the
  // other catalog's index files is a warning on standard error.
  EXPECT_EQ(Append(dir, "CATALOG2", "Apple|d\nBanana|e\n"), 0);
  EXPECT_EQ(Dump({"put", dir, "CATALOG2", "1", "1|Cherry"}).status, 0);
  const Result reindexed = Dump({"reindex", dir, "CATALOG2"}, true);
  EXPECT_EQ(reindexed.status, 0);
  EXPECT_NE(reindexed.out.find("qivdump: warning: The index file CATALO00.WDX was left as it is"), std::string::npos)
      << reindexed.out;
  // Its sort is refused: the first level's index file is CATALOG1's.
  const Result sorted = Dump({"sort", dir, "CATALOG2", "0"}, true);
  EXPECT_NE(sorted.out.find("it belongs to the catalog CATALOG1"), std::string::npos) << sorted.out;
  const std::string shown = Dump({"show", dir, "CATALOG2"}).out;
  EXPECT_NE(shown.find("Cherry"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Banana"), std::string::npos) << shown;
  EXPECT_EQ(Dump({"keys", dir, "CATALOG1", "0"}).out, "Dune\t1\nEmma\t2\n");
  const Result refused = Dump({"keys", dir, "CATALOG2", "0"}, true);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("it belongs to the catalog CATALOG1"), std::string::npos) << refused.out;
  // CATALOG1's own writes go on as ever.
  Append(dir, "CATALOG1", "Fig|f\n");
  Dump({"reindex", dir, "CATALOG1"});
  EXPECT_EQ(Dump({"keys", dir, "CATALOG1", "0"}).out, "Dune\t1\nEmma\t2\nFig\t3\n");
}

// Two catalogs of one folder sorted at once, by two programs: each sort
// builds in a work file of its own, and each catalog ends with its own
// sorted keys.
TEST_F(QivDumpShared, TwoSortsAtOnceInOneFolderEachKeepTheirOwnKeys) {
  std::string alpha, bravo;
  for (int i = 0; i < 400; ++i) {
    alpha += "a" + std::to_string(1000 - i) + "|x\n";
    bravo += "b" + std::to_string(1000 - i) + "|y\n";
  }
  Make(dir, "ALPHA", alpha);
  Make(dir, "BRAVO", bravo);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<pid_t> pids;
    for (const char* name : {"ALPHA", "BRAVO"}) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        const char* line = round % 2 == 0 ? "0" : "1";
        ::execl(QIVDUMP, QIVDUMP, "sort", dir.c_str(), name, line, static_cast<char*>(nullptr));
        _exit(127);
      }
      pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char* name : {"ALPHA", "BRAVO"}) {
      const std::string keys = Dump({"keys", dir, name, "0"}).out;
      EXPECT_EQ(std::count(keys.begin(), keys.end(), '\n'), 400) << name;
      EXPECT_EQ(keys.find(name == std::string("ALPHA") ? "\nb" : "\na"), std::string::npos) << name;
      EXPECT_TRUE(WorkFiles(name).empty()) << name;
    }
  }
}

// Two sorts killed with their work files built: each has its own, and the
// repair at the next open of one takes only that one's.
TEST_F(QivDumpShared, TheRepairOfAKilledSortTakesOnlyItsOwnWorkFile) {
  Make(dir, "ALPHA", "a2|x\na1|x\n");
  Make(dir, "BRAVO", "b2|y\nb1|y\n");
  ASSERT_TRUE(qivdumptest::KilledAt("sort:index", {"sort", dir, "ALPHA", "0"}));
  ASSERT_TRUE(qivdumptest::KilledAt("sort:index", {"sort", dir, "BRAVO", "0"}));
  ASSERT_EQ(WorkFiles("ALPHA").size(), 1u);
  ASSERT_EQ(WorkFiles("BRAVO").size(), 1u);
  ASSERT_EQ(Dump({"show", dir, "ALPHA"}).status, 0);
  EXPECT_TRUE(WorkFiles("ALPHA").empty());
  EXPECT_EQ(WorkFiles("BRAVO").size(), 1u);
  ASSERT_EQ(Dump({"show", dir, "BRAVO"}).status, 0);
  EXPECT_TRUE(WorkFiles("BRAVO").empty());
  EXPECT_EQ(Dump({"keys", dir, "ALPHA", "0"}).out, "a1\t2\na2\t1\n");
  EXPECT_EQ(Dump({"keys", dir, "BRAVO", "0"}).out, "b1\t2\nb2\t1\n");
}

}  // namespace
