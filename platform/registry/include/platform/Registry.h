#pragma once
// The per-user registry: a typed key/value tree kept in one SQLite file
// (WAL mode, busy timeout), shared by every program of the user.
//
//  - Four hives, all per user: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
//    HKEY_LOCAL_MACHINE, HKEY_USERS. Key paths use "\" between key names.
//  - Key names ignore case (ASCII letters) and keep the case they were
//    created with; they are never empty and hold no "\" and no NUL.
//  - Value names are case-sensitive; the empty name is the key's unnamed
//    default value. Value data are bytes with the old type numbers.
//  - Subkeys enumerate in case-folded name order, values in creation order
//    (rewriting a value keeps its place).
//  - Failures are results (a closed Key, false, nullopt), never exceptions.
//  - Several operations can be one Transaction; other processes see all of
//    it or none of it. A read Transaction gives a stable snapshot.
//
// The file is $SUITE_REGISTRY when set, else
// $XDG_CONFIG_HOME/suite/registry.db (~/.config when XDG_CONFIG_HOME is
// unset). Each thread opens its own connection for each call, or for a
// transaction from its start to its end, and closes it afterwards: no lock
// on the store's files is held between calls, so a process that opens and
// closes those files meanwhile (a file dialog looking into their folder)
// loses nothing. A transaction belongs to the thread that began it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::reg {

enum class Hive { ClassesRoot = 1, CurrentUser = 2, LocalMachine = 3, Users = 4 };

// "HKEY_CURRENT_USER" and so on.
const char* HiveName(Hive h);

// Value types with their old numbers.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr uint32_t REG_LINK = 6;
inline constexpr uint32_t REG_MULTI_SZ = 7;
inline constexpr uint32_t REG_RESOURCE_LIST = 8;
inline constexpr uint32_t REG_FULL_RESOURCE_DESCRIPTOR = 9;
inline constexpr uint32_t REG_RESOURCE_REQUIREMENTS_LIST = 10;
inline constexpr uint32_t REG_QWORD = 11;

struct RawValue {
  uint32_t type = REG_NONE;
  std::vector<uint8_t> data;
};

// A key is deeper than this many names below its hive: refused.
inline constexpr int kMaxDepth = 512;

// An open key. Copyable; a handle stays tied to the key it opened: when that
// key is deleted, reads find nothing and writes fail, also after a key of
// the same name was created again. A handle of a store the process has
// moved away from (SUITE_REGISTRY changed) fails the same way.
class Key {
public:
  Key() = default;

  // Opens hive\path. With create, every missing key on the way is made.
  // An empty path opens the hive's root; one leading "\" is ignored.
  static Key Open(Hive hive, std::string_view path, bool create = false);
  // Opens path below this key.
  Key OpenSubKey(std::string_view path, bool create = false) const;

  bool IsOpen() const { return id_ != 0; }
  explicit operator bool() const { return IsOpen(); }
  void Close() { id_ = 0; }
  Hive hive() const { return hive_; }

  // Typed reads: nullopt when the value is missing or of another type.
  // A string is REG_SZ or REG_EXPAND_SZ, cut at its first NUL; a DWORD is a
  // REG_DWORD of exactly four bytes.
  std::optional<std::string> ReadString(std::string_view name) const;
  std::optional<uint32_t> ReadDword(std::string_view name) const;
  std::optional<int32_t> ReadInt(std::string_view name) const;  // a DWORD as signed
  std::optional<bool> ReadBool(std::string_view name) const;    // a DWORD, non-zero is true
  std::optional<RawValue> ReadRaw(std::string_view name) const;
  bool ValueExists(std::string_view name) const;

  // Writes create or replace the value; false when the key is gone or the
  // store failed.
  bool WriteString(std::string_view name, std::string_view value, uint32_t type = REG_SZ);
  bool WriteDword(std::string_view name, uint32_t value);
  bool WriteInt(std::string_view name, int32_t value) { return WriteDword(name, uint32_t(value)); }
  bool WriteBool(std::string_view name, bool value) { return WriteDword(name, value ? 1u : 0u); }
  bool WriteRaw(std::string_view name, uint32_t type, const void* data, size_t size);
  bool WriteRaw(std::string_view name, const RawValue& v) {
    return WriteRaw(name, v.type, v.data.data(), v.data.size());
  }

  // Deleting what is missing is not an error (true).
  bool DeleteValue(std::string_view name);
  // Deletes path below this key with everything beneath it. An empty path
  // is refused (it would be the key itself).
  bool DeleteSubKeyTree(std::string_view path);

  std::vector<std::string> SubKeyNames() const;
  std::vector<std::string> ValueNames() const;
  bool HasSubKeys() const;

private:
  Key(Hive h, int64_t id, int depth, uint32_t store) : hive_(h), id_(id), depth_(depth), store_(store) {}
  Hive hive_ = Hive::CurrentUser;
  int64_t id_ = 0;
  int depth_ = 0;
  uint32_t store_ = 0;  // which store file the key belongs to
};

bool KeyExists(Hive hive, std::string_view path);
// Deletes hive\path with everything beneath it; a hive's root is refused.
bool DeleteKeyTree(Hive hive, std::string_view path);

// One transaction of this thread's connection. A write transaction takes
// the store's write lock at once (other writers wait for it); a read
// transaction sees one consistent state from its first read to its end.
// Nested transactions join the outer one; an inner write transaction that
// ends without Commit makes the outer one roll back (an inner read one
// needs no Commit). Inside a read transaction nothing is written: a write,
// a Key::Open that would have to create a key and an inner write
// transaction are refused (its snapshot could not become a writer without
// failing whenever another connection wrote meanwhile).
class Transaction {
public:
  enum Mode { Write, Read };
  explicit Transaction(Mode mode = Write);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool ok() const { return active_; }
  // Makes the changes visible; false when the store refused (everything of
  // the transaction is then undone).
  bool Commit();
  void Rollback();

private:
  bool active_ = false;
  bool outer_ = false;
  bool reading_ = false;
};

// The store file of this thread (after SUITE_REGISTRY and XDG_CONFIG_HOME).
std::string StorePath();
// The environment variable that moves the store.
inline constexpr const char* kStoreEnv = "SUITE_REGISTRY";
// Closes this thread's connection if one is open (outside a transaction
// none is).
void CloseStore();
// Text of this thread's last store failure, for diagnostics. A failure of
// the store itself names its file and the cause (busy, not a store).
std::string LastError();
// Opens the store as every call does: nullopt when it can be used, else
// what a program tells the user once at its start (the file and the cause:
// not a store, another program's database, busy, cannot be opened). A file
// that is not a store is never changed.
std::optional<std::string> StoreProblem();
// Opens the store as every call does: when it can be read but not written
// (a read-only disk, a file this account may not change), why not (the
// file and the cause), which every write then fails with; else nullopt.
std::optional<std::string> StoreReadOnly();

// ASCII case fold of a key name, as keys are matched and ordered.
std::string FoldKeyName(std::string_view name);
// A key name is not empty and holds no "\" and no NUL.
bool IsValidKeyName(std::string_view name);

}  // namespace plat::reg
