// qivdump's key index subcommands, run as a user runs them.
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"

#include "QivDumpRun.h"
#include "platform/FileIo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using qivdumptest::Dump;
using qivdumptest::Quote;
using qivdumptest::Result;

struct QivDumpIndex : ::testing::Test {
  testsupport::TempDir scratch{"qivdumpix"};
  std::string dir = scratch.path();
  std::string Keys(const std::string& line) {
    Result r = Dump({"keys", dir, "BOOKS", line});
    EXPECT_EQ(r.status, 0);
    return r.out;
  }
};

TEST_F(QivDumpIndex, PutKeepsKeyedLinesIndexedAndReindexRebuildsThem) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "6,30,4"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "1", "3"}).status, 0);
  EXPECT_TRUE(plat::io::Exists(dir + "/BOOKSX01.WDX"));
  EXPECT_EQ(Keys("1"), "");
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "1", "1|The Hobbit|1937"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "2", "2|a title longer than twenty-four letters|1999"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "3", "3|dune|1965"}).status, 0);
  EXPECT_EQ(Keys("1"), "a title longer than twen\t2\ndune\t3\nThe Hobbit\t1\n");
  // An edit moves the entry's key.
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "1", "1|Hobbit, The|1937"}).status, 0);
  const std::string after = "a title longer than twen\t2\ndune\t3\nHobbit, The\t1\n";
  EXPECT_EQ(Keys("1"), after);

  // A line made keyed over existing entries gets its index at once.
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "2", "5"}).status, 0);
  EXPECT_EQ(Keys("2"), "1937\t1\n1965\t3\n1999\t2\n");

  // Re-index from nothing gives the same.
  std::remove((dir + "/BOOKSX01.WDX").c_str());
  ASSERT_EQ(Dump({"reindex", dir, "BOOKS"}).status, 0);
  EXPECT_EQ(Keys("1"), after);

  // No longer keyed: the index goes.
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "2", "4"}).status, 0);
  EXPECT_FALSE(plat::io::Exists(dir + "/BOOKSX02.WDX"));
  EXPECT_NE(Dump({"keys", dir, "BOOKS", "2"}).status, 0);
}

TEST_F(QivDumpIndex, BadArgumentsAndDamagedIndexesAreRefused) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "6"}).status, 0);
  EXPECT_NE(Dump({"type", dir, "BOOKS", "21", "3"}).status, 0);
  EXPECT_NE(Dump({"type", dir, "BOOKS", "0", "6"}).status, 0);
  EXPECT_NE(Dump({"keys", dir, "BOOKS", "x"}).status, 0);
  EXPECT_NE(Dump({"reindex", dir, "NONE"}).status, 0);
  FILE* f = std::fopen((dir + "/BOOKSX00.WDX").c_str(), "wb");
  std::fputs("not an index", f);
  std::fclose(f);
  EXPECT_NE(Dump({"keys", dir, "BOOKS", "0"}).status, 0);
}

// Two programs saving into one catalog at once, each editing its own
// entries: every put succeeds and the indexes equal a rebuild's.
TEST_F(QivDumpIndex, TwoSaversAtOnceKeepTheIndexesWhole) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "6,30"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "1", "3"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "0", "3"}).status, 0);
  constexpr int kEach = 15;
  for (int i = 1; i <= 2 * kEach; ++i)
    ASSERT_EQ(Dump({"put", dir, "BOOKS", std::to_string(i), "0|title " + std::to_string(i)}).status, 0);
  pid_t kids[2];
  for (int w = 0; w < 2; ++w) {
    kids[w] = fork();
    ASSERT_GE(kids[w], 0);
    if (kids[w] == 0) {
      int failed = 0;
      for (int k = 1; k <= kEach; ++k) {
        const std::string n = std::to_string(w * kEach + k);
        if (Dump({"put", dir, "BOOKS", n, std::to_string(w + 1) + "|edited " + n}).status != 0) ++failed;
      }
      _exit(failed);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed puts: " << WEXITSTATUS(status);
  }
  const std::string keys0 = Keys("0"), keys1 = Keys("1");
  for (int i = 1; i <= 2 * kEach; ++i)
    EXPECT_NE(keys1.find("edited " + std::to_string(i) + "\t" + std::to_string(i) + "\n"), std::string::npos) << i;
  ASSERT_EQ(Dump({"reindex", dir, "BOOKS"}).status, 0);
  EXPECT_EQ(Keys("0"), keys0);
  EXPECT_EQ(Keys("1"), keys1);
}

// A catalog BOOKS in dir with keyed lines 0 and 1 and entries 1 to n.
void MakeBooks(const std::string& dir, int n) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "6,30"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "0", "3"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "1", "3"}).status, 0);
  for (int i = 1; i <= n; ++i)
    ASSERT_EQ(Dump({"put", dir, "BOOKS", std::to_string(i), std::to_string(i) + "|title " + std::to_string(i)}).status,
              0);
}

int Lines(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

// The number of BOOKS's sort work files of a kind (sortidx, plainidx) in dir.
int WorkFiles(const std::string& dir, const std::string& kind) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (const std::string f = e.path().filename().string();
        f.starts_with(".BOOKS.DAT.") && f.ends_with("." + kind + ".wdx"))
      ++n;
  return n;
}

// A save killed at any point between its first and its last write: the next
// open notices and rebuilds the keys, so they equal a re-index's and the
// entry is found under its text.
TEST_F(QivDumpIndex, ASaveKilledOnTheWayIsRepairedAtTheNextOpen) {
  for (const char* point : {"save:entry", "save:index", "save:count"}) {
    for (const std::string n : {"2", "5"}) {  // an edit, a new entry
      SCOPED_TRACE(std::string(point) + " entry " + n);
      testsupport::TempDir one{"qivdumpkill"};
      dir = one.path();
      MakeBooks(dir, 4);
      ASSERT_TRUE(qivdumptest::KilledAt(point, {"put", dir, "BOOKS", n, n + "|changed"}));
      EXPECT_TRUE(plat::io::Exists(dir + "/BOOKS.SAVING"));
      ASSERT_EQ(Dump({"show", dir, "BOOKS"}).status, 0);
      EXPECT_FALSE(plat::io::Exists(dir + "/BOOKS.SAVING"));
      const std::string keys0 = Keys("0"), keys1 = Keys("1");
      ASSERT_EQ(Dump({"reindex", dir, "BOOKS"}).status, 0);
      EXPECT_EQ(keys0, Keys("0"));
      EXPECT_EQ(keys1, Keys("1"));
    }
  }
}

// Without the mark a catalog opens as it always did: its indexes are not
// touched, whatever they hold.
TEST_F(QivDumpIndex, ACatalogWithoutTheMarkKeepsItsIndexes) {
  MakeBooks(dir, 3);
  const std::string index = dir + "/BOOKSX01.WDX";
  FILE* f = std::fopen(index.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string old(1 << 16, '\0');
  old.resize(std::fread(old.data(), 1, old.size(), f));
  std::fclose(f);
  const std::string oldKeys = Keys("1");
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "2", "2|renamed"}).status, 0);
  f = std::fopen(index.c_str(), "wb");
  std::fwrite(old.data(), 1, old.size(), f);
  std::fclose(f);
  ASSERT_EQ(Dump({"show", dir, "BOOKS"}).status, 0);
  EXPECT_EQ(Keys("1"), oldKeys);
}

// A folder where the mark goes is no mark of a change cut short: each open
// says once what is in the way and what to do, rebuilds nothing (the index
// left stale on purpose stays as it is) and leaves the folder to the user.
TEST_F(QivDumpIndex, AFolderInThePlaceOfTheMarkIsToldAndRebuildsNothing) {
  MakeBooks(dir, 3);
  const std::string index = dir + "/BOOKSX01.WDX";
  const std::string old = testsupport::ReadFile(index);
  const std::string oldKeys = Keys("1");
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "2", "2|renamed"}).status, 0);
  testsupport::WriteFile(index, old);
  ASSERT_EQ(::mkdir((dir + "/BOOKS.SAVING").c_str(), 0755), 0);
  const std::string told = dir + "/BOOKS.SAVING is a folder, where this program marks a save or sort in progress.";
  for (int open = 1; open <= 2; ++open) {
    SCOPED_TRACE("open " + std::to_string(open));
    const Result r = Dump({"show", dir, "BOOKS"}, true);
    const size_t at = r.out.find(told);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(told, at + 1), std::string::npos) << "told once";
    EXPECT_NE(r.out.find("Remove or rename " + dir + "/BOOKS.SAVING."), std::string::npos) << r.out;
    EXPECT_EQ(Keys("1"), oldKeys);
    EXPECT_TRUE(plat::io::IsFolder(dir + "/BOOKS.SAVING"));
  }
}

// A folder in the way of the mark stops no change: put, delete, sort and
// append each make their change, say the warning on standard error and exit
// 0, so a script that retries on a failure does not make the change twice.
TEST_F(QivDumpIndex, AChangeBesideAFolderInThePlaceOfTheMarkIsMadeAndSaysSo) {
  const std::string input = scratch.path() + "/append.txt";
  testsupport::WriteFile(input, "4|title 4\n5|title 5\n");
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string keys;  // line 1's keys after the change ("": sorted by it, the walk holds each entry)
  } cases[] = {
      {{"put", "2", "2|renamed"}, "", "renamed\t2\ntitle 1\t1\ntitle 3\t3\n"},
      {{"delete", "2"}, "", "title 1\t1\ntitle 3\t3\n"},
      {{"sort", "1"}, "", ""},
      {{"append"}, input, "title 1\t1\ntitle 2\t2\ntitle 3\t3\ntitle 4\t4\ntitle 5\t5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    testsupport::TempDir one{"qivdumpway"};
    dir = one.path();
    MakeBooks(dir, 3);
    ASSERT_EQ(::mkdir((dir + "/BOOKS.SAVING").c_str(), 0755), 0);
    std::vector<std::string> args{c.args[0], dir, "BOOKS"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const Result r = Dump(args, true, c.input);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("qivdump: warning: " + dir + "/BOOKS.SAVING is a folder, where this program marks", 0), 0u)
        << r.out;
    if (c.keys.empty()) {
      EXPECT_EQ(Dump({"walk", dir, "BOOKS"}).out, "1\n2\n3\n");
    } else {
      EXPECT_EQ(Keys("1"), c.keys);
    }
    EXPECT_TRUE(plat::io::IsFolder(dir + "/BOOKS.SAVING"));
  }
}

// A sort killed at any point: the first level's line index is never
// missing, and the next open returns the catalog to plain keys that equal a
// re-index's, with no work index of the sort left beside it. Sorted before
// by another line, the sort has that line's plain keys in a work index too.
TEST_F(QivDumpIndex, ASortKilledOnTheWayKeepsTheLineIndex) {
  for (const char* point : {"sort:index", "sort:links", "sort:renamed"}) {
    for (const bool sortedBefore : {false, true}) {
      SCOPED_TRACE(std::string(point) + (sortedBefore ? ", sorted by line 0 before" : ""));
      testsupport::TempDir one{"qivdumpkill"};
      dir = one.path();
      MakeBooks(dir, 6);
      if (sortedBefore) {
        ASSERT_EQ(Dump({"sort", dir, "BOOKS", "0"}).status, 0);
      }
      ASSERT_TRUE(qivdumptest::KilledAt(point, {"sort", dir, "BOOKS", "1", "0"}));
      EXPECT_EQ(WorkFiles(dir, "plainidx"), sortedBefore && std::string(point) != "sort:index" ? 1 : 0);
      ASSERT_TRUE(plat::io::Exists(dir + "/BOOKSX01.WDX"));
      EXPECT_EQ(Lines(Keys("1")), 6);
      ASSERT_EQ(Dump({"put", dir, "BOOKS", "7", "7|title 7"}).status, 0);
      // The repair of that open took the sort's work indexes away.
      EXPECT_EQ(WorkFiles(dir, "sortidx"), 0);
      EXPECT_EQ(WorkFiles(dir, "plainidx"), 0);
      const std::string keys0 = Keys("0"), keys1 = Keys("1");
      EXPECT_EQ(Lines(keys1), 7);
      ASSERT_EQ(Dump({"reindex", dir, "BOOKS"}).status, 0);
      EXPECT_EQ(keys0, Keys("0"));
      EXPECT_EQ(keys1, Keys("1"));
      // A sort after it goes through.
      ASSERT_EQ(Dump({"sort", dir, "BOOKS", "1"}).status, 0);
      EXPECT_EQ(Lines(Dump({"walk", dir, "BOOKS"}).out), 7);
    }
  }
}

// One program adds entries while another sorts again and again: every
// command succeeds and the index holds every entry's key, as a re-index
// gives them.
TEST_F(QivDumpIndex, SavesBesideSortsLoseNoKey) {
  constexpr int kFirst = 10, kLast = 70, kSorts = 8;
  MakeBooks(dir, kFirst);
  ASSERT_EQ(Dump({"sort", dir, "BOOKS", "1"}).status, 0);
  const pid_t putter = fork();
  ASSERT_GE(putter, 0);
  if (putter == 0) {
    int failed = 0;
    for (int i = kFirst + 1; i <= kLast; ++i)
      if (Dump({"put", dir, "BOOKS", std::to_string(i), std::to_string(i) + "|title " + std::to_string(i)}).status != 0)
        ++failed;
    _exit(failed);
  }
  const pid_t sorter = fork();
  ASSERT_GE(sorter, 0);
  if (sorter == 0) {
    int failed = 0;
    for (int k = 0; k < kSorts; ++k)
      if (Dump({"sort", dir, "BOOKS", "1"}).status != 0) ++failed;
    _exit(failed);
  }
  for (pid_t kid : {putter, sorter}) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed commands: " << WEXITSTATUS(status);
  }
  const std::string keys1 = Keys("1");
  EXPECT_EQ(Lines(keys1), kLast);
  EXPECT_NE(Dump({"show", dir, "BOOKS"}).out.find("EntryCount\t" + std::to_string(kLast) + "\n"), std::string::npos);
  ASSERT_EQ(Dump({"reindex", dir, "BOOKS"}).status, 0);
  EXPECT_EQ(Keys("1"), keys1);
}

// An append killed after its count, before its indexes: the next open
// rebuilds the keys, which then hold the appended entries as a re-index
// gives them.
TEST_F(QivDumpIndex, AnAppendKilledBeforeItsIndexesIsRepairedAtTheNextOpen) {
  MakeBooks(dir, 3);
  const std::string input = dir + "/input.txt";
  FILE* f = std::fopen(input.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("4|appended 4\n5|appended 5\n", f);
  std::fclose(f);
  ASSERT_TRUE(qivdumptest::KilledAt("append:count", {"append", dir, "BOOKS"}, input));
  EXPECT_TRUE(plat::io::Exists(dir + "/BOOKS.SAVING"));
  ASSERT_EQ(Dump({"show", dir, "BOOKS"}).status, 0);
  EXPECT_FALSE(plat::io::Exists(dir + "/BOOKS.SAVING"));
  const std::string keys1 = Keys("1");
  EXPECT_EQ(Lines(keys1), 5);
  ASSERT_EQ(Dump({"reindex", dir, "BOOKS"}).status, 0);
  EXPECT_EQ(Keys("1"), keys1);
}

// One program edits entries again and again while another appends: every
// command succeeds, every appended entry is counted and the indexes hold
// the keys a re-index gives them.
TEST_F(QivDumpIndex, EditsBesideAppendsLoseNoKey) {
  constexpr int kFirst = 10, kEdits = 40, kAppends = 6, kLinesEach = 5;
  MakeBooks(dir, kFirst);
  const pid_t putter = fork();
  ASSERT_GE(putter, 0);
  if (putter == 0) {
    int failed = 0;
    for (int k = 0; k < kEdits; ++k) {
      const std::string n = std::to_string(1 + k % kFirst);
      if (Dump({"put", dir, "BOOKS", n, n + "|edit " + std::to_string(k)}).status != 0) ++failed;
    }
    _exit(failed);
  }
  const pid_t appender = fork();
  ASSERT_GE(appender, 0);
  if (appender == 0) {
    int failed = 0;
    for (int k = 0; k < kAppends; ++k) {
      std::string lines;
      for (int i = 0; i < kLinesEach; ++i)
        lines += "a" + std::to_string(k) + "|added " + std::to_string(k * 10 + i) + "\\n";
      const std::string cmd = "printf '" + lines + "' | " + Quote(QIVDUMP) + " append " + Quote(dir) + " BOOKS";
      if (std::system(cmd.c_str()) != 0) ++failed;
    }
    _exit(failed);
  }
  for (pid_t kid : {putter, appender}) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed commands: " << WEXITSTATUS(status);
  }
  constexpr int kAll = kFirst + kAppends * kLinesEach;
  EXPECT_NE(Dump({"show", dir, "BOOKS"}).out.find("EntryCount\t" + std::to_string(kAll) + "\n"), std::string::npos);
  const std::string keys0 = Keys("0"), keys1 = Keys("1");
  EXPECT_EQ(Lines(keys1), kAll);
  ASSERT_EQ(Dump({"reindex", dir, "BOOKS"}).status, 0);
  EXPECT_EQ(Keys("0"), keys0);
  EXPECT_EQ(Keys("1"), keys1);
}

// A failure the tool printed is never an exit status of 0: an index that
// cannot be opened fails the put and the re-index.
TEST_F(QivDumpIndex, IndexFailuresExitNonZero) {
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "6,30"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "1", "3"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "1", "1|Dune"}).status, 0);
  std::remove((dir + "/BOOKSX01.WDX").c_str());
  ASSERT_EQ(::mkdir((dir + "/BOOKSX01.WDX").c_str(), 0700), 0);  // in the index's place
  EXPECT_NE(Dump({"put", dir, "BOOKS", "1", "1|Emma"}).status, 0);
  EXPECT_NE(Dump({"put", dir, "BOOKS", "2", "2|Emma"}).status, 0);
  EXPECT_NE(Dump({"reindex", dir, "BOOKS"}).status, 0);
  EXPECT_NE(Dump({"show", dir, "BOOKS"}).out.find("EntryCount\t1\n"), std::string::npos);
}

}  // namespace

TEST(QivDumpSearch, GlobalSearchSortAndTheChain) {
  testsupport::TempDir scratch{"qivdumpsr"};
  const std::string dir = scratch.path();
  ASSERT_EQ(Dump({"new", dir, "BOOKS", "6,30,4"}).status, 0);
  ASSERT_EQ(Dump({"type", dir, "BOOKS", "1", "3"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "1", "1|Emma|1815"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "2", "2|Dune|1965"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "3", "3|Beloved|1987"}).status, 0);
  ASSERT_EQ(Dump({"put", dir, "BOOKS", "4", "4|Anna|1965"}).status, 0);
  Result r = Dump({"search", dir, "BOOKS", "196"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2\n4\n");
  EXPECT_EQ(Dump({"search", dir, "BOOKS", "EMMA"}).out, "1\n");  // case ignored
  EXPECT_EQ(Dump({"walk", dir, "BOOKS"}).status, 1);             // not sorted yet
  // Year, then title.
  ASSERT_EQ(Dump({"sort", dir, "BOOKS", "2", "1"}).status, 0);
  EXPECT_EQ(Dump({"walk", dir, "BOOKS"}).out, "1\n4\n2\n3\n");
  ASSERT_EQ(Dump({"sort", dir, "BOOKS", "1"}).status, 0);
  EXPECT_EQ(Dump({"walk", dir, "BOOKS"}).out, "4\n3\n2\n1\n");
}
