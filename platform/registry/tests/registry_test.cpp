#include "platform/Registry.h"
#include "platform/RegistryTesting.h"
#include "testsupport/Env.h"
#include "testsupport/ReadOnly.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using namespace plat::reg;
using Names = std::vector<std::string>;

namespace {

class Registry : public ::testing::Test {
protected:
  ScopedStore store;
  Key Make(const char* path) { return Key::Open(Hive::CurrentUser, path, true); }
};

TEST_F(Registry, TypedReadsAcceptOnlyTheirTypes) {
  Key k = Make("Software\\Types");
  ASSERT_TRUE(k);
  const uint8_t four[4] = {1, 0, 0, 0};
  const uint8_t three[3] = {1, 0, 0};
  ASSERT_TRUE(k.WriteString("sz", "text"));
  ASSERT_TRUE(k.WriteString("expand", "%HOME%/x", REG_EXPAND_SZ));
  ASSERT_TRUE(k.WriteDword("dword", 0xFFFFFFFEu));
  ASSERT_TRUE(k.WriteRaw("binary4", REG_BINARY, four, 4));
  ASSERT_TRUE(k.WriteRaw("short_dword", REG_DWORD, three, 3));
  ASSERT_TRUE(k.WriteRaw("multi", REG_MULTI_SZ, "a\0b\0\0", 5));
  ASSERT_TRUE(k.WriteRaw("nul_inside", REG_SZ, "ab\0cd", 5));

  struct Row {
    const char* name;
    std::optional<std::string> str;
    std::optional<uint32_t> dw;
  } rows[] = {
      {"sz", "text", std::nullopt},
      {"expand", "%HOME%/x", std::nullopt},
      {"dword", std::nullopt, 0xFFFFFFFEu},
      {"binary4", std::nullopt, std::nullopt},
      {"short_dword", std::nullopt, std::nullopt},
      {"multi", std::nullopt, std::nullopt},
      {"nul_inside", "ab", std::nullopt},
      {"missing", std::nullopt, std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(k.ReadString(r.name), r.str) << r.name;
    EXPECT_EQ(k.ReadDword(r.name), r.dw) << r.name;
  }
  EXPECT_EQ(k.ReadInt("dword"), -2);
  EXPECT_EQ(k.ReadBool("dword"), true);

  auto raw = k.ReadRaw("short_dword");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, REG_DWORD);
  EXPECT_EQ(raw->data, std::vector<uint8_t>({1, 0, 0}));
  raw = k.ReadRaw("multi");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, REG_MULTI_SZ);
  EXPECT_EQ(raw->data.size(), 5u);

  // An empty string is a present value, not a missing one.
  ASSERT_TRUE(k.WriteString("empty", ""));
  EXPECT_EQ(k.ReadString("empty"), std::string());
  EXPECT_TRUE(k.ValueExists("empty"));
  EXPECT_FALSE(k.ValueExists("missing"));

  // The unnamed default value is the empty name.
  ASSERT_TRUE(k.WriteString("", "default"));
  EXPECT_EQ(k.ReadString(""), "default");

  // Rewriting changes the type too.
  ASSERT_TRUE(k.WriteDword("sz", 7));
  EXPECT_EQ(k.ReadString("sz"), std::nullopt);
  EXPECT_EQ(k.ReadDword("sz"), 7u);
}

TEST_F(Registry, OpenWithoutCreateFailsCleanly) {
  EXPECT_FALSE(Key::Open(Hive::CurrentUser, "Software\\Nothing"));
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\Nothing"));
  Key none = Key::Open(Hive::CurrentUser, "Software\\Nothing");
  EXPECT_EQ(none.ReadString("x"), std::nullopt);
  EXPECT_FALSE(none.WriteString("x", "y"));
  EXPECT_TRUE(none.SubKeyNames().empty());
  EXPECT_FALSE(none.OpenSubKey("a", true));
  // Opening did not create anything on the way.
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software"));

  // Bad names are refused, with and without create.
  for (const char* bad : {"a\\\\b", "\\\\a", "a\\\\"}) {
    EXPECT_FALSE(Key::Open(Hive::CurrentUser, bad, true)) << bad;
  }
  EXPECT_FALSE(Key::Open(Hive::CurrentUser, std::string_view("a\0b", 3), true));
  // One leading and one trailing "\" are tolerated.
  EXPECT_TRUE(Key::Open(Hive::CurrentUser, "\\Software\\X\\", true));
  EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\X"));
  // The hives are apart.
  EXPECT_FALSE(KeyExists(Hive::ClassesRoot, "Software\\X"));
}

TEST_F(Registry, KeyNamesIgnoreCaseAndKeepIt) {
  ASSERT_TRUE(Make("Software\\Drevik\\Vantro"));
  Key k = Key::Open(Hive::CurrentUser, "SOFTWARE\\drevik\\VANTRO");
  ASSERT_TRUE(k);
  ASSERT_TRUE(k.WriteString("v", "1"));
  // Creating again in another case finds the same key and keeps its case.
  Key again = Make("software\\DREVIK\\vantro");
  EXPECT_EQ(again.ReadString("v"), "1");
  EXPECT_EQ(Key::Open(Hive::CurrentUser, "Software").SubKeyNames(), Names({"Drevik"}));
  EXPECT_EQ(Key::Open(Hive::CurrentUser, "Software\\Drevik").SubKeyNames(), Names({"Vantro"}));
  // Only ASCII letters fold.
  ASSERT_TRUE(Make("K\\\xC3\x84"));  // A with diaeresis
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "K\\\xC3\xA4"));
}

TEST_F(Registry, ValueNamesAreCaseSensitiveAndUnique) {
  Key k = Make("Software\\Folders");
  ASSERT_TRUE(k.WriteString("/home/u/Docs", ""));
  ASSERT_TRUE(k.WriteString("/home/u/docs", ""));
  ASSERT_TRUE(k.WriteString("/home/u/Docs", ""));
  EXPECT_EQ(k.ValueNames(), Names({"/home/u/Docs", "/home/u/docs"}));
  EXPECT_TRUE(k.DeleteValue("/home/u/docs"));
  EXPECT_TRUE(k.DeleteValue("/home/u/docs"));  // missing is not an error
  EXPECT_EQ(k.ValueNames(), Names({"/home/u/Docs"}));
}

TEST_F(Registry, EnumerationOrders) {
  Key f = Make("Software\\Folders");
  for (const char* g : {"Work", "Archive", "music", "Zeta", "beta"}) ASSERT_TRUE(f.OpenSubKey(g, true));
  EXPECT_EQ(f.SubKeyNames(), Names({"Archive", "beta", "music", "Work", "Zeta"}));
  EXPECT_TRUE(f.HasSubKeys());

  // Values come back in creation order; a rewrite keeps the place, a
  // delete and write moves the value to the end.
  for (const char* v : {"/z", "/a", "/m"}) ASSERT_TRUE(f.WriteString(v, ""));
  ASSERT_TRUE(f.WriteString("/z", "again"));
  EXPECT_EQ(f.ValueNames(), Names({"/z", "/a", "/m"}));
  ASSERT_TRUE(f.DeleteValue("/z"));
  ASSERT_TRUE(f.WriteString("/z", ""));
  EXPECT_EQ(f.ValueNames(), Names({"/a", "/m", "/z"}));
}

TEST_F(Registry, DeleteTree) {
  Key root = Make("Software\\App");
  Key sub = root.OpenSubKey("Folders\\Work\\Deep", true);
  ASSERT_TRUE(sub.WriteString("/x", ""));
  ASSERT_TRUE(root.OpenSubKey("Folders", false).WriteString("/root", ""));
  ASSERT_TRUE(root.OpenSubKey("Settings", true).WriteDword("a", 1));

  EXPECT_TRUE(root.DeleteSubKeyTree("FOLDERS"));
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\App\\Folders"));
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\App\\Folders\\Work\\Deep"));
  EXPECT_EQ(root.SubKeyNames(), Names({"Settings"}));
  EXPECT_EQ(root.OpenSubKey("Settings").ReadDword("a"), 1u);

  // A handle of a deleted key reads nothing and cannot write, also after a
  // key of that name was made again.
  EXPECT_EQ(sub.ReadString("/x"), std::nullopt);
  EXPECT_FALSE(sub.WriteString("/y", ""));
  EXPECT_FALSE(sub.OpenSubKey("z", true));
  Key again = root.OpenSubKey("Folders\\Work\\Deep", true);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again.ValueNames().empty());
  EXPECT_FALSE(sub.WriteString("/y", ""));

  // Missing is not an error; the key itself and hive roots are refused.
  EXPECT_TRUE(root.DeleteSubKeyTree("Nothing\\Here"));
  EXPECT_TRUE(DeleteKeyTree(Hive::CurrentUser, "Software\\Nothing"));
  EXPECT_FALSE(root.DeleteSubKeyTree(""));
  EXPECT_FALSE(DeleteKeyTree(Hive::CurrentUser, ""));
  EXPECT_TRUE(DeleteKeyTree(Hive::CurrentUser, "Software"));
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software"));
  EXPECT_TRUE(Make("Software"));
}

TEST_F(Registry, TransactionsCommitOrUndoAsOne) {
  {
    Transaction tx;
    ASSERT_TRUE(tx.ok());
    Key k = Make("Software\\T");
    ASSERT_TRUE(k.WriteString("a", "1"));
    // No commit: everything goes, the key too.
  }
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\T"));
  {
    Transaction tx;
    ASSERT_TRUE(Make("Software\\T").WriteString("a", "1"));
    {
      Transaction inner;
      ASSERT_TRUE(Make("Software\\T").WriteString("b", "2"));
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_TRUE(tx.Commit());
  }
  EXPECT_EQ(Key::Open(Hive::CurrentUser, "Software\\T").ValueNames(), Names({"a", "b"}));
  {
    Transaction tx;
    ASSERT_TRUE(Make("Software\\T").WriteString("c", "3"));
    { Transaction inner; }  // ends without commit: the whole transaction fails
    EXPECT_FALSE(tx.Commit());
  }
  EXPECT_EQ(Key::Open(Hive::CurrentUser, "Software\\T").ValueNames(), Names({"a", "b"}));
}

// A read transaction never becomes a writer: every kind of write in it is
// refused, what exists can still be opened, and the store is unchanged.
TEST_F(Registry, ReadTransactionRefusesWrites) {
  Key k = Make("Software\\R");
  ASSERT_TRUE(k.WriteString("a", "1"));
  {
    Transaction tx(Transaction::Read);
    ASSERT_TRUE(tx.ok());
    EXPECT_FALSE(k.WriteString("b", "2"));
    EXPECT_FALSE(k.DeleteValue("a"));
    EXPECT_FALSE(k.DeleteSubKeyTree("Sub"));
    EXPECT_FALSE(Make("Software\\R\\New"));
    EXPECT_TRUE(Make("Software\\R"));  // already there: nothing to write
    {
      Transaction inner;
      EXPECT_FALSE(inner.ok());
    }
    {
      Transaction inner(Transaction::Read);
      EXPECT_TRUE(inner.ok());
    }
    EXPECT_EQ(LastError(), "a write inside a read transaction");
    EXPECT_TRUE(tx.Commit());
  }
  EXPECT_EQ(k.ValueNames(), Names({"a"}));
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\R\\New"));
  EXPECT_TRUE(k.WriteString("b", "2"));  // after it, writes go through again
}

// Several processes open a new store at the same moment: each one's first
// write waits for the others' set-up (switching the file to WAL), none fails.
TEST_F(Registry, ProcessesOpeningANewStoreTogether) {
  constexpr int kProcesses = 8;
  CloseStore();
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t pids[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    pids[p] = fork();
    ASSERT_GE(pids[p], 0);
    if (pids[p] == 0) {
      close(go[1]);
      char c;
      while (read(go[0], &c, 1) < 0 && errno == EINTR) {}
      bool ok = Key::Open(Hive::CurrentUser, "Software\\Open", true).WriteDword(std::to_string(p), uint32_t(p));
      CloseStore();
      _exit(ok ? 0 : 1);
    }
  }
  close(go[0]);
  close(go[1]);  // all start at once
  for (int p = 0; p < kProcesses; ++p) {
    int status = 0;
    ASSERT_EQ(waitpid(pids[p], &status, 0), pids[p]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << p;
  }
  EXPECT_EQ(Key::Open(Hive::CurrentUser, "Software\\Open").ValueNames().size(), size_t(kProcesses));
}

TEST_F(Registry, DepthIsBounded) {
  std::string path = "a";
  for (int i = 1; i < kMaxDepth; ++i) path += "\\a";
  Key deepest = Make(path.c_str());
  ASSERT_TRUE(deepest);
  EXPECT_FALSE(deepest.OpenSubKey("b", true));
  EXPECT_FALSE(Make((path + "\\b").c_str()));
}

TEST_F(Registry, StoreFileIsPrivateAndMoves) {
  ASSERT_TRUE(Make("Software\\X"));
  EXPECT_EQ(StorePath(), store.File());
  struct stat st {};
  ASSERT_EQ(stat(store.File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Key here = Key::Open(Hive::CurrentUser, "Software\\X");
  {
    ScopedStore other;
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\X"));
    ASSERT_TRUE(Make("Software\\Y"));
    // A handle of the first store never reaches into this one.
    EXPECT_FALSE(here.WriteString("v", "1"));
    EXPECT_FALSE(here.OpenSubKey("Z", true));
  }
  EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\X"));
  EXPECT_TRUE(here.WriteString("v", "1"));
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\Y"));
}

std::string Bytes(const std::string& file) {
  std::string out;
  if (FILE* f = fopen(file.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    fclose(f);
  }
  return out;
}

// Another program's file in the store's place: refused before anything in
// it changes (no tables, no version, no journal mode), and the reason names
// the file.
TEST_F(Registry, ForeignFileIsRefusedNotDamaged) {
  struct Case {
    const char* what;
    const char* sql;  // nullptr: not a database at all
    const char* cause;
  } cases[] = {
      {"plain bytes", nullptr, "file is not a database"},
      {"another program's tables",
       "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"
       "INSERT INTO notes(body) VALUES('keep me');",
       "another program's database"},
      {"tables of our names at version 0", "CREATE TABLE keys(x); CREATE TABLE vals(y);", "another program's database"},
      {"only a version", "PRAGMA user_version = 7;", "another program's database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedStore other;
    if (!c.sql) {
      FILE* f = fopen(other.File().c_str(), "wb");
      ASSERT_TRUE(f);
      fputs("not a database at all", f);
      fclose(f);
    } else {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(other.File().c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    const std::string before = Bytes(other.File());
    CloseStore();
    EXPECT_FALSE(Key::Open(Hive::CurrentUser, "Software\\X", true));
    EXPECT_FALSE(Key::Open(Hive::CurrentUser, "", false).WriteString("v", "1"));
    const std::string expected = "the settings file " + other.File() + " is not a settings store (" + c.cause + ")";
    EXPECT_EQ(LastError(), expected);
    EXPECT_EQ(StoreProblem(), expected);
    CloseStore();
    EXPECT_TRUE(Bytes(other.File()) == before) << "the file was changed";
    EXPECT_FALSE(std::filesystem::exists(other.File() + "-wal"));
  }
  CloseStore();
  // A new file and a store of ours are usable.
  EXPECT_EQ(StoreProblem(), std::nullopt);
  EXPECT_TRUE(Make("Software\\X"));
  CloseStore();
  EXPECT_EQ(StoreProblem(), std::nullopt);
}

// A store this account can read but not change (a read-only disk, or the
// file alone read-only): it is read as it is, nothing in it or beside it
// is changed, and every write says which file cannot be changed and why.
TEST_F(Registry, StoreThatCanOnlyBeReadIsReadAndWritesSayWhy) {
  const bool root = ::geteuid() == 0;  // root meets a read-only mount, others a file without write rights
  const std::string cause = root ? "the disk it is on is read-only" : "this account has no right to change it";
  const struct {
    const char* what;
    bool wholeFolder;
    const char* folder;  // where the store is, below its scratch folder ("" there)
  } cases[] = {
      {"the store's folder is read-only", true, ""},
      {"the store file alone is read-only", false, ""},
      {"a folder named with characters a file address gives meaning", true, "odd #1?a=%41 name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedStore scratch;
    const std::string folder = scratch.Dir() + (*c.folder ? std::string("/") + c.folder : std::string());
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/registry.db";
    testsupport::ScopedEnv moved(kStoreEnv, file.c_str());
    CloseStore();
    {
      Key k = Make("Software\\Kept");
      ASSERT_TRUE(k.WriteString("v", "kept"));
      ASSERT_TRUE(Make("Software\\Kept\\Sub"));
    }
    CloseStore();
    const std::string before = Bytes(file);
    testsupport::ReadOnlyPath readOnly(c.wholeFolder ? folder : file);
    ASSERT_EQ(readOnly.Error(), "");
    const std::string expected = "the settings file " + file + " cannot be changed: " + cause;

    EXPECT_EQ(StoreProblem(), std::nullopt);
    EXPECT_EQ(StoreReadOnly(), expected);
    Key k = Key::Open(Hive::CurrentUser, "Software\\Kept");
    EXPECT_EQ(k.ReadString("v"), "kept");
    EXPECT_EQ(k.SubKeyNames(), Names{"Sub"});
    EXPECT_FALSE(k.WriteString("v", "changed"));
    EXPECT_EQ(LastError(), expected);
    EXPECT_FALSE(Key::Open(Hive::CurrentUser, "Software\\New", true));
    EXPECT_EQ(LastError(), expected);
    {
      Transaction tx;
      EXPECT_FALSE(tx.ok());
      EXPECT_EQ(LastError(), expected);
    }
    EXPECT_EQ(k.ReadString("v"), "kept");
    CloseStore();
    EXPECT_TRUE(Bytes(file) == before) << "the file was changed";
    for (const char* beside : {"-wal", "-shm"})  // nothing left in the way of a later write
      EXPECT_FALSE(std::filesystem::exists(file + beside)) << beside;
  }
  // Writable again: the same store takes changes.
  CloseStore();
  EXPECT_EQ(StoreReadOnly(), std::nullopt);
  EXPECT_TRUE(Make("Software\\Writable"));
}

// No store yet, in a folder this account cannot write (a read-only disk,
// a folder without write rights), or below one: the store reads as empty,
// nothing is made, and the store and every write say which folder cannot
// be written and why; once the folder can be written, the store is made.
TEST_F(Registry, StoreThatCannotBeMadeReadsEmptyAndWritesSayWhy) {
  const bool root = ::geteuid() == 0;
  const std::string cause = root ? "the disk it is on is read-only" : "this account has no right to write in it";
  for (const char* below : {"", "/suite/more"}) {
    SCOPED_TRACE(*below ? "a folder still to be made" : "the store's own folder");
    ScopedStore scratch;
    const std::string folder = scratch.Dir() + "/config";
    std::filesystem::create_directories(folder);
    const std::string file = folder + below + "/registry.db";
    testsupport::ScopedEnv moved(kStoreEnv, file.c_str());
    CloseStore();
    const std::string expected =
        "the settings file " + file + " cannot be made: the folder " + folder + " cannot be written (" + cause + ")";
    {
      testsupport::ReadOnlyPath readOnly(folder);
      ASSERT_EQ(readOnly.Error(), "");
      EXPECT_EQ(StoreProblem(), std::nullopt);
      EXPECT_EQ(StoreReadOnly(), expected);
      EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software"));
      EXPECT_TRUE(Key::Open(Hive::CurrentUser, ""));  // a store: its hives are there
      EXPECT_EQ(Key::Open(Hive::CurrentUser, "").SubKeyNames(), Names{});
      EXPECT_FALSE(Make("Software\\New"));
      EXPECT_EQ(LastError(), expected);
      {
        Transaction tx;
        EXPECT_FALSE(tx.ok());
        EXPECT_EQ(LastError(), expected);
      }
      CloseStore();
      EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
    EXPECT_EQ(StoreReadOnly(), std::nullopt);
    EXPECT_TRUE(Make("Software\\New"));
    EXPECT_TRUE(std::filesystem::exists(file));
  }
  // A file where a folder should be is no folder that cannot be written:
  // the store cannot be opened, as before.
  ScopedStore scratch;
  std::ofstream(scratch.Dir() + "/file") << "x";
  const std::string below = scratch.Dir() + "/file/registry.db";
  testsupport::ScopedEnv moved(kStoreEnv, below.c_str());
  CloseStore();
  ASSERT_NE(StoreProblem(), std::nullopt);
  EXPECT_EQ(StoreProblem()->find("cannot be made"), std::string::npos) << *StoreProblem();
  EXPECT_EQ(StoreReadOnly(), std::nullopt);
}

// Another program holds the store's write lock: a write fails after the wait
// saying that the store is busy and naming it, also through a key that the
// busy store never let open.
TEST_F(Registry, BusyStoreIsNamedAsBusy) {
  Key key = Make("Software\\Busy");
  ASSERT_TRUE(key);
  CloseStore();
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(store.File().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  SetBusyTimeoutForTests(100);
  const std::string busy = "the settings file " + store.File() + " is busy: another program holds it";
  EXPECT_FALSE(key.WriteString("v", "1"));
  EXPECT_EQ(LastError(), busy);
  Key notOpened = Make("Software\\Busy\\Sub");
  EXPECT_FALSE(notOpened);
  EXPECT_FALSE(notOpened.WriteString("v", "1"));
  EXPECT_EQ(LastError(), busy);
  // Reading goes on beside the writer.
  EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\Busy"));
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_TRUE(key.WriteString("v", "1"));
  SetBusyTimeoutForTests(0);
}

// Runs SQL on the store file as a damaging program would.
void Damage(const std::string& file, const std::string& sql) {
  CloseStore();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// A damaged store holding keys named "" and "a\\b": they are never listed, a
// walk over the tree ends, and the keys still go with their parent.
TEST_F(Registry, KeysWithInvalidNamesAreSkippedAsDamage) {
  Key parent = Make("Software\\Damaged");
  ASSERT_TRUE(parent.OpenSubKey("Good", true));
  Make("Software\\Bare");
  Damage(store.File(),
         "INSERT INTO keys(parent, name, fold) SELECT id, '', '' FROM keys WHERE fold = 'damaged';"
         "INSERT INTO keys(parent, name, fold) SELECT id, 'Good\\Deep', 'good\\deep' FROM keys WHERE fold = 'damaged';"
         "INSERT INTO keys(parent, name, fold) SELECT id, '', '' FROM keys WHERE fold = 'bare';"
         // A row whose name disagrees with its fold is not the key of that fold.
         "INSERT INTO keys(parent, name, fold) SELECT id, '', 'ghost' FROM keys WHERE fold = 'bare';");
  parent = Key::Open(Hive::CurrentUser, "Software\\Damaged");
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent.SubKeyNames(), Names{"Good"});
  Key bare = Key::Open(Hive::CurrentUser, "Software\\Bare");
  EXPECT_TRUE(bare.SubKeyNames().empty());
  EXPECT_FALSE(bare.HasSubKeys());
  EXPECT_FALSE(bare.OpenSubKey("ghost"));

  // A recursive walk of the whole hive ends, having seen each key once.
  int keys = 0;
  std::function<void(const Key&, int)> walk = [&](const Key& k, int depth) {
    ASSERT_LT(depth, 16);
    ++keys;
    for (const auto& name : k.SubKeyNames()) walk(k.OpenSubKey(name), depth + 1);
  };
  walk(Key::Open(Hive::CurrentUser, ""), 0);
  EXPECT_EQ(keys, 5);  // root, Software, Damaged, Good, Bare

  EXPECT_TRUE(DeleteKeyTree(Hive::CurrentUser, "Software"));
  EXPECT_FALSE(Key::Open(Hive::CurrentUser, "").HasSubKeys());
  Damage(store.File(), "");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.File().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM keys", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 4);  // the hives alone: the damaged rows went with their parents
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Two processes rewrite the same tree 1,000 times each, each time in one
// transaction, while this process reads it in read transactions. Nothing is
// lost and no reader ever sees half of a transaction.
TEST_F(Registry, TwoProcessesWritingTheSameTree) {
  constexpr int kRounds = 1000;
  constexpr int kListSize = 5;
  CloseStore();  // a child must not inherit an open connection
  // Halfway through, each writer waits until the reader has seen the tree:
  // the reads overlap the writes however the processes are scheduled.
  int seen[2];
  ASSERT_EQ(pipe(seen), 0);
  pid_t pids[2];
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(seen[1]);
      int failures = 0;
      for (int i = 0; i < kRounds; ++i) {
        if (i == kRounds / 2) {
          char c;
          while (read(seen[0], &c, 1) < 0 && errno == EINTR) {}
        }
        std::string tag = std::to_string(w) + ":" + std::to_string(i);
        Transaction tx;
        Key app = Key::Open(Hive::CurrentUser, "Software\\Shared", true);
        bool ok = tx.ok() && app.WriteString("A", tag) && app.DeleteSubKeyTree("List");
        Key list = app.OpenSubKey("List", true);
        for (int v = 0; v < kListSize; ++v) ok = ok && list.WriteString("/" + std::to_string(v), tag);
        ok = ok && app.OpenSubKey("Log\\W" + std::to_string(w), true).WriteDword(std::to_string(i), uint32_t(i));
        ok = ok && app.WriteString("B", tag);
        if (!(ok && tx.Commit())) ++failures;
      }
      CloseStore();
      _exit(failures > 100 ? 100 : failures);
    }
    pids[w] = pid;
  }
  close(seen[0]);

  int reads = 0, torn = 0, alive = 2;
  int status[2] = {0, 0};
  while (alive > 0) {
    {
      Transaction tx(Transaction::Read);
      Key app = Key::Open(Hive::CurrentUser, "Software\\Shared");
      if (app) {
        auto a = app.ReadString("A");
        auto b = app.ReadString("B");
        Key list = app.OpenSubKey("List");
        Names names = list.ValueNames();
        bool same = a == b && names.size() == size_t(kListSize);
        for (const auto& n : names) same = same && list.ReadString(n) == a;
        if (!same) ++torn;
        ++reads;
      }
    }
    if (reads == 1 && seen[1] >= 0) {  // let both writers go on
      (void)!write(seen[1], "go", 2);
      close(seen[1]);
      seen[1] = -1;
    }
    for (int w = 0; w < 2; ++w) {
      if (pids[w] && waitpid(pids[w], &status[w], WNOHANG) == pids[w]) {
        pids[w] = 0;
        --alive;
      }
    }
  }
  for (int w = 0; w < 2; ++w) {
    ASSERT_TRUE(WIFEXITED(status[w]));
    EXPECT_EQ(WEXITSTATUS(status[w]), 0) << "failed transactions of writer " << w;
  }
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, 0);
  for (int w = 0; w < 2; ++w) {
    Key log = Key::Open(Hive::CurrentUser, "Software\\Shared\\Log\\W" + std::to_string(w));
    Names names = log.ValueNames();
    ASSERT_EQ(names.size(), size_t(kRounds));
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(log.ReadDword(std::to_string(i)), uint32_t(i));
  }
}

}  // namespace
