// The store's file can be read with the sqlite3 tool, in the documented
// schema.
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace plat::reg;

namespace {

// Runs cmd through the shell and returns everything it wrote to standard output; if the pipe
// cannot be opened, the result is empty and the comparisons below fail.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(RegistryCrosscheck, Sqlite3ToolReadsTheSchema) {
  if (access("/usr/bin/sqlite3", X_OK) != 0) GTEST_SKIP() << "sqlite3 tool missing";
  ScopedStore store;
  Key k = Key::Open(Hive::CurrentUser, "SOFTWARE\\Drevik\\Vantro\\1.0\\Settings", true);
  ASSERT_TRUE(k.WriteDword("MoveByDefault", 1));
  ASSERT_TRUE(k.WriteString("MenuCaption", "&Vantro"));
  CloseStore();  // checkpoint is not needed: the tool reads the WAL too

  // Rebuilds each key's full path by walking parent links down from the hive roots, joining names
  // with a backslash, and lists values in the order of seq.
  const char* sql =
      "WITH RECURSIVE p(id, path) AS ("
      " SELECT id, name FROM keys WHERE parent IS NULL"
      " UNION ALL SELECT k.id, p.path || '\\' || k.name FROM keys k JOIN p ON k.parent = p.id)"
      " SELECT p.path, v.name, v.type, hex(v.data) FROM vals v JOIN p ON p.id = v.key ORDER BY v.seq;";
  // With -readonly the tool opens the file without changing it.
  std::string out = Shell("/usr/bin/sqlite3 -readonly '" + store.File() + "' \"" + sql + "\"");
  // Type 4 holds the DWORD 1 as four little-endian bytes; type 1 holds the seven bytes of
  // "&Vantro" with no terminating NUL.
  EXPECT_EQ(out,
            "HKEY_CURRENT_USER\\SOFTWARE\\Drevik\\Vantro\\1.0\\Settings|MoveByDefault|4|01000000\n"
            "HKEY_CURRENT_USER\\SOFTWARE\\Drevik\\Vantro\\1.0\\Settings|MenuCaption|1|2656616E74726F\n");
  // The store's schema version is 1, and its file stays in WAL journal mode after closing.
  EXPECT_EQ(Shell("/usr/bin/sqlite3 -readonly '" + store.File() + "' 'PRAGMA user_version; PRAGMA journal_mode;'"),
            "1\nwal\n");
}

}  // namespace
