#include "platform/Registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace plat::reg {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 30000;
std::atomic<int> g_busyTimeoutMs{kBusyTimeoutMs};  // tests shorten it

const char* const kSchema = R"sql(
CREATE TABLE keys(
  id     INTEGER PRIMARY KEY,
  parent INTEGER,
  name   TEXT NOT NULL,
  fold   TEXT NOT NULL
);
CREATE UNIQUE INDEX keys_child ON keys(parent, fold);
CREATE TABLE vals(
  key  INTEGER NOT NULL,
  name TEXT NOT NULL,
  seq  INTEGER NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, name)
) WITHOUT ROWID;
CREATE INDEX vals_order ON vals(key, seq);
INSERT INTO keys(id, parent, name, fold) VALUES
  (1, NULL, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),
  (2, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user'),
  (3, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
  (4, NULL, 'HKEY_USERS', 'hkey_users');
)sql";

thread_local std::string t_lastError;

void SetError(std::string text) { t_lastError = std::move(text); }

// What the user reads when the store cannot be used: the file and the cause.
std::string BusyText(const std::string& path) {
  return "the settings file " + path + " is busy: another program holds it";
}
std::string NotAStoreText(const std::string& path, const std::string& cause) {
  return "the settings file " + path + " is not a settings store (" + cause + ")";
}
bool IsBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY; }
bool IsReadOnly(int rc) { return (rc & 0xFF) == SQLITE_READONLY; }

// Why this account cannot change the file: its disk is read-only, or it
// may not write the file or the folder the store keeps its log in.
// errno of why this account cannot change the file or make its log beside
// it; 0 when it can.
int WriteRefusal(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (::access(path.c_str(), W_OK) != 0) return errno;
  return ::access(folder.c_str(), W_OK) == 0 ? 0 : errno;
}

// The folder a missing store file would be made in, or the nearest one
// above it that is there (the others would be made first).
std::string NearestFolder(const std::string& path) {
  std::string folder = path;
  do {
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  } while (folder.size() > 1 && folder != "." && ::access(folder.c_str(), F_OK) != 0);
  return folder;
}

// errno of why this account cannot make the missing store file: it may not
// write in the folder it would be made in, or the disk is read-only; 0 when
// the file is there or could be made.
int MakeRefusal(const std::string& path) {
  // ENOENT: every name on the way that is there is a folder (a file in the
  // way gives ENOTDIR, said as before).
  if (::access(path.c_str(), F_OK) == 0 || errno != ENOENT) return 0;
  const std::string folder = NearestFolder(path);
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return 0;
  const int err = errno;
  return err == EROFS || err == EACCES || err == EPERM ? err : 0;
}

// A store file that is not there and cannot be made: which folder stops it.
std::string CannotMakeText(const std::string& path, int err) {
  const std::string folder = NearestFolder(path);
  const std::string cause =
      err == EROFS ? "the disk it is on is read-only" : "this account has no right to write in it";
  return "the settings file " + path + " cannot be made: the folder " + folder + " cannot be written (" + cause + ")";
}

std::string ReadOnlyText(const std::string& path) {
  if (const int err = MakeRefusal(path); err != 0) return CannotMakeText(path, err);
  const int err = WriteRefusal(path);
  const std::string cause = err == EROFS                    ? "the disk it is on is read-only"
                            : err == EACCES || err == EPERM ? "this account has no right to change it"
                            : err != 0                      ? std::strerror(err)
                                                            : "it was opened for reading only";
  return "the settings file " + path + " cannot be changed: " + cause;
}

// One connection per thread, reopened when the store moves.
// Each store path gets a number, so a key handle knows its file.
uint32_t StoreId(const std::string& path) {
  static std::mutex mutex;
  static std::unordered_map<std::string, uint32_t> ids;
  std::lock_guard lock(mutex);
  auto [it, added] = ids.emplace(path, uint32_t(ids.size() + 1));
  return it->second;
}

struct Connection {
  sqlite3* db = nullptr;
  std::string path;
  uint32_t store = 0;
  unsigned forks = 0;       // g_forks when opened
  int depth = 0;            // open Transaction objects
  bool reading = false;     // the outer transaction is a read one (it holds no write lock)
  bool readOnly = false;    // the file can be read but not written
  bool doomed = false;      // an inner transaction ended without Commit
  int failure = SQLITE_OK;  // result of the last Exec that failed
  std::unordered_map<const char*, sqlite3_stmt*> stmts;

  ~Connection() {
    for (auto& [sql, st] : stmts) sqlite3_finalize(st);
    if (db) sqlite3_close_v2(db);
  }

  bool Exec(const char* sql) {
    char* msg = nullptr;
    if (int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg); rc != SQLITE_OK) {
      failure = rc;
      if (IsBusy(rc)) SetError(BusyText(path));
      else if (IsReadOnly(rc)) SetError(ReadOnlyText(path));
      else SetError(std::string(sql).substr(0, 40) + ": " + (msg ? msg : sqlite3_errmsg(db)));
      sqlite3_free(msg);
      return false;
    }
    return true;
  }

  // Statements are cached by the address of their text (string literals).
  sqlite3_stmt* Prepare(const char* sql) {
    auto it = stmts.find(sql);
    if (it != stmts.end()) {
      sqlite3_reset(it->second);
      sqlite3_clear_bindings(it->second);
      return it->second;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
      SetError(std::string("prepare: ") + sqlite3_errmsg(db));
      return nullptr;
    }
    stmts.emplace(sql, st);
    return st;
  }
};

thread_local std::unique_ptr<Connection> t_conn;


// Counts forks, so that a child notices an inherited connection without a
// system call on every operation.
std::atomic<unsigned> g_forks{0};
[[maybe_unused]] const int g_atfork = pthread_atfork(nullptr, nullptr, [] { ++g_forks; });

// No connection outlives the call (or the transaction) that opened it. A
// connection holds POSIX locks on the store's files, and the process loses
// them all as soon as any code in it closes any descriptor of those files
// (a file dialog looking into the store's folder does): another program
// would then take the store as unused and remove its log under us. So the
// connection, and with it every lock, lives only while this thread is
// inside the store.
thread_local int t_uses = 0;

void Release() {
  if (t_uses > 0 || !t_conn || t_conn->depth > 0) return;
  if (t_conn->forks != g_forks.load(std::memory_order_relaxed)) (void)t_conn.release();  // the parent's
  t_conn.reset();
}

class Use {
public:
  Use() { ++t_uses; }
  ~Use() {
    --t_uses;
    Release();
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
};

std::string DefaultStorePath() {
  if (const char* p = std::getenv(kStoreEnv); p && *p) return p;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.config";
  } else {
    base = "/tmp";
  }
  return base + "/suite/registry.db";
}

// Makes the folders of path (mode 0700 for new ones).
void MakeParents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    std::string dir = path.substr(0, i);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

enum class FileIs { Store, Empty, Foreign, Unread };

// What the file holds, read without changing it: a store (the two tables at
// version 1), an empty database (a new file), or something else, which is
// never touched. Unread when it cannot be read (c.failure says why).
FileIs Recognise(Connection& c) {
  int version = -1;
  bool keys = false, vals = false, other = false;
  auto fail = [&c](int rc) {
    c.failure = rc;
    if (IsBusy(rc)) SetError(BusyText(c.path));
    else if ((rc & 0xFF) == SQLITE_NOTADB) SetError(NotAStoreText(c.path, sqlite3_errstr(rc)));
    else SetError("cannot read the settings file " + c.path + ": " + sqlite3_errmsg(c.db));
    return FileIs::Unread;
  };
  // One statement, so one snapshot: the schema and the version are seen as
  // another opener's set-up left them, never half of it.
  sqlite3_stmt* st = c.Prepare(
      "SELECT type, name, NULL FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "UNION ALL SELECT 'version', NULL, user_version FROM pragma_user_version");
  if (!st) return fail(sqlite3_errcode(c.db));
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto text = [st](int i) {
      const unsigned char* p = sqlite3_column_text(st, i);
      return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
    };
    const std::string type = text(0), name = text(1);
    if (type == "version" && sqlite3_column_type(st, 2) == SQLITE_INTEGER) version = sqlite3_column_int(st, 2);
    else if (type == "table" && name == "keys") keys = true;
    else if (type == "table" && name == "vals") vals = true;
    else if (!(type == "index" && (name == "keys_child" || name == "vals_order"))) other = true;
  }
  sqlite3_reset(st);  // a statement left open would pin an old snapshot
  if (rc != SQLITE_DONE) return fail(rc);
  if (!keys && !vals && !other && version == 0) return FileIs::Empty;
  if (keys && vals && version == kSchemaVersion) return FileIs::Store;
  if (keys && vals && version > kSchemaVersion) {
    SetError("the settings file " + c.path + " has an unknown format (version " + std::to_string(version) + ")");
  } else {
    SetError(NotAStoreText(c.path, "another program's database"));
  }
  return FileIs::Foreign;
}

bool InitSchema(Connection& c) {
  if (!c.Exec("BEGIN IMMEDIATE")) return false;
  // Looked at again under the write lock: another opener may have set it
  // up meanwhile.
  const FileIs found = Recognise(c);
  const bool ok =
      found == FileIs::Store || (found == FileIs::Empty && c.Exec(kSchema) && c.Exec("PRAGMA user_version = 1"));
  if (ok) return c.Exec("COMMIT");
  const int failure = c.failure;
  const std::string error = LastError();
  c.Exec("ROLLBACK");
  c.failure = failure;
  SetError(error);
  return false;
}

// Sets the file up: WAL mode and the schema. Switching a new file to WAL
// upgrades a read lock to a write lock, and SQLite answers BUSY at once
// there (no busy handler: waiting could deadlock) when another opener is
// doing the same; so a BUSY set-up is tried again as a whole until the busy
// timeout has run out.
bool SetUp(Connection& c) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_busyTimeoutMs.load());
  for (int pause = 1;; pause = std::min(pause * 2, 50)) {
    c.failure = SQLITE_OK;
    // Nothing is changed in a file that is not a store: it is recognised
    // before the journal mode or the schema is set. A file set up already
    // needs no write lock.
    const FileIs found = Recognise(c);
    if (found == FileIs::Foreign) return false;
    if (found != FileIs::Unread && c.Exec("PRAGMA journal_mode=WAL") && c.Exec("PRAGMA synchronous=NORMAL") &&
        (found == FileIs::Store || InitSchema(c)))
      return true;
    if ((c.failure & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until) return false;
    sqlite3_sleep(pause);
  }
}

// Opens the file with SQLite and makes it safe to read: a hostile file
// must not run code or reach other files.
bool OpenDb(Connection& c, const std::string& name, int flags) {
  if (sqlite3_open_v2(name.c_str(), &c.db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    SetError("cannot open the settings file " + c.path + ": " + (c.db ? sqlite3_errmsg(c.db) : "out of memory"));
    return false;
  }
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, g_busyTimeoutMs.load());
  sqlite3_db_config(c.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(c.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(c.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(c.db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  return true;
}

std::unique_ptr<Connection> NewConnection(const std::string& path) {
  auto c = std::make_unique<Connection>();
  c->path = path;
  c->store = StoreId(path);
  c->forks = g_forks.load();
  return c;
}

// The file as a URI, so that a name holding "?", "#" or "%" stays one name.
std::string FileUri(const std::string& path, const char* query) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char ch : path) {
    if (std::isalnum(ch) || std::strchr("/-._~", ch)) uri += char(ch);
    else uri += {'%', hex[ch >> 4], hex[ch & 15]};
  }
  return uri + "?" + query;
}

// A store this account can read but not write (a read-only disk, a file
// without write permission): opened for reading only. Where the store's
// shared-memory index cannot be made beside it (a read-only disk without
// one), the file is read as it stands, which is all of it once its last
// writer closed it.
std::unique_ptr<Connection> OpenForReading(const std::string& path) {
  // Nothing is made beside the file: without a log the file is the whole
  // store, read as it stands; a log a writer left is read through its index.
  const bool log = ::access((path + "-wal").c_str(), F_OK) == 0;
  for (const char* query : {"mode=ro", "mode=ro&immutable=1"}) {
    if (!log && std::string_view(query) == "mode=ro") continue;
    auto c = NewConnection(path);
    if (!OpenDb(*c, FileUri(path, query), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)) return nullptr;
    const FileIs found = Recognise(*c);
    if (found == FileIs::Store || found == FileIs::Empty) {
      c->readOnly = true;
      return c;
    }
    if (found == FileIs::Foreign || (c->failure & 0xFF) != SQLITE_CANTOPEN) return nullptr;
  }
  return nullptr;
}

// No store file, and this account cannot make one: the store is empty,
// and read as a store that cannot be changed (every write says why).
std::unique_ptr<Connection> OpenMissing(const std::string& path) {
  auto c = NewConnection(path);
  if (!OpenDb(*c, ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY) || !c->Exec(kSchema) ||
      !c->Exec("PRAGMA user_version = 1"))
    return nullptr;
  c->readOnly = true;
  return c;
}

// A failure to set the store up that reading alone would not meet.
bool WriteWasRefused(const Connection& c) {
  const int rc = c.failure & 0xFF;
  return (rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY) && ::access(c.path.c_str(), R_OK) == 0;
}

std::unique_ptr<Connection> OpenConnection(const std::string& path) {
  auto c = NewConnection(path);
  MakeParents(path);
  // The file is the user's own: create it private before SQLite opens it.
  // Only a new file is opened here: closing a descriptor of a file that
  // another connection of this process uses would drop its locks.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
  if (MakeRefusal(path) != 0) return OpenMissing(path);
  // A file this account cannot change is only read: opened for writing,
  // SQLite would read it all the same but leave its log and index beside
  // it, unwritable, in the way of every write once the file can be changed.
  if (::access(path.c_str(), R_OK) == 0 && WriteRefusal(path) != 0) return OpenForReading(path);
  if (!OpenDb(*c, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return nullptr;
  if (SetUp(*c)) {
    c->readOnly = sqlite3_db_readonly(c->db, "main") == 1;  // SQLite fell back to reading
    return c;
  }
  if (!WriteWasRefused(*c)) return nullptr;
  const std::string why = LastError();
  c.reset();
  auto reader = OpenForReading(path);
  if (!reader) SetError(why);
  return reader;
}

Connection* Conn() {
  if (t_conn && t_conn->forks != g_forks.load(std::memory_order_relaxed)) {
    // Inherited across fork: the parent still owns it; never touch it here.
    (void)t_conn.release();
  }
  if (t_conn && t_conn->depth > 0) return t_conn.get();  // never move mid-transaction
  std::string path = DefaultStorePath();
  if (t_conn && t_conn->path == path) return t_conn.get();
  t_conn.reset();
  t_conn = OpenConnection(path);
  return t_conn.get();
}

// This thread's connection when it is on the key's store.
Connection* ConnFor(uint32_t store) {
  // A key that never opened keeps the reason it did not (the store busy,
  // not a store) as the last error.
  if (store == 0) return nullptr;
  Connection* c = Conn();
  if (c && c->store != store) {
    SetError("the key belongs to another registry file");
    return nullptr;
  }
  return c;
}

std::string ColText(sqlite3_stmt* st, int i) {
  const unsigned char* p = sqlite3_column_text(st, i);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(st, i)));
}

void BindText(sqlite3_stmt* st, int i, std::string_view s) {
  sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// Runs a statement that returns no rows.
bool Step(Connection& c, sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  SetError(IsBusy(rc) ? BusyText(c.path) : IsReadOnly(rc) ? ReadOnlyText(c.path) : std::string(sqlite3_errmsg(c.db)));
  return false;
}

// Inside a read transaction a write would have to upgrade its snapshot to
// the write lock, which SQLite refuses at once (BUSY, no waiting) whenever
// another connection wrote meanwhile: refused every time instead.
bool WriteAllowed(Connection& c) {
  if (c.readOnly) {
    SetError(ReadOnlyText(c.path));
    return false;
  }
  if (c.depth > 0 && c.reading) {
    SetError("a write inside a read transaction");
    return false;
  }
  return true;
}

// A write of several statements: its own transaction unless one is open.
class WriteScope {
public:
  explicit WriteScope(Connection* c) : c_(c) {
    if (!c_ || !WriteAllowed(*c_)) return;
    if (c_->depth > 0) {
      ok_ = true;
      return;
    }
    ok_ = own_ = c_->Exec("BEGIN IMMEDIATE");
  }
  ~WriteScope() {
    if (own_ && !done_) c_->Exec("ROLLBACK");
  }
  bool ok() const { return ok_; }
  bool Finish(bool success) {
    done_ = true;
    if (!own_) return success;
    if (success && c_->Exec("COMMIT")) return true;
    c_->Exec("ROLLBACK");
    return false;
  }
private:
  Connection* c_;
  bool ok_ = false, own_ = false, done_ = false;
};

// Splits a key path into names; nullopt for an empty name on the way.
std::optional<std::vector<std::string_view>> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return parts;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!IsValidKeyName(name)) return std::nullopt;
    parts.push_back(name);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool KeyAlive(Connection& c, int64_t id) {
  sqlite3_stmt* st = c.Prepare("SELECT 1 FROM keys WHERE id = ?1");
  if (!st) return false;
  sqlite3_bind_int64(st, 1, id);
  bool alive = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_reset(st);
  return alive;
}

int64_t FindChild(Connection& c, int64_t parent, std::string_view name) {
  sqlite3_stmt* st = c.Prepare("SELECT id, name FROM keys WHERE parent = ?1 AND fold = ?2");
  if (!st) return 0;
  sqlite3_bind_int64(st, 1, parent);
  std::string fold = FoldKeyName(name);
  BindText(st, 2, fold);
  int64_t id = 0;
  // A damaged row whose name is not what its fold says is not the key.
  if (sqlite3_step(st) == SQLITE_ROW && FoldKeyName(ColText(st, 1)) == fold) id = sqlite3_column_int64(st, 0);
  sqlite3_reset(st);
  return id;
}

int64_t AddChild(Connection& c, int64_t parent, std::string_view name) {
  sqlite3_stmt* st = c.Prepare("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
  if (!st) return 0;
  sqlite3_bind_int64(st, 1, parent);
  BindText(st, 2, name);
  std::string fold = FoldKeyName(name);
  BindText(st, 3, fold);
  bool ok = Step(c, st);
  sqlite3_reset(st);
  return ok ? sqlite3_last_insert_rowid(c.db) : 0;
}

struct Found {
  int64_t id = 0;
  int depth = 0;
};

// Walks (and with create, makes) path below base. Called inside a write
// scope when creating.
Found Walk(Connection& c, int64_t base, int depth, std::string_view path, bool create) {
  auto parts = SplitPath(path);
  if (!parts) {
    SetError("invalid key path");
    return {};
  }
  if (depth + int(parts->size()) > kMaxDepth) {
    SetError("key path too deep");
    return {};
  }
  if (!KeyAlive(c, base)) {
    SetError("key deleted");
    return {};
  }
  int64_t id = base;
  for (std::string_view name : *parts) {
    int64_t next = FindChild(c, id, name);
    if (!next && create) next = AddChild(c, id, name);
    if (!next) {
      if (!create) SetError("key not found");
      return {};
    }
    id = next;
  }
  return {id, depth + int(parts->size())};
}

std::optional<RawValue> LoadValue(uint32_t store, int64_t key, std::string_view name) {
  Use use;
  Connection* c = ConnFor(store);
  if (!c || !key) return std::nullopt;
  sqlite3_stmt* st = c->Prepare("SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
  if (!st) return std::nullopt;
  sqlite3_bind_int64(st, 1, key);
  BindText(st, 2, name);
  std::optional<RawValue> v;
  if (sqlite3_step(st) == SQLITE_ROW) {
    v.emplace();
    v->type = uint32_t(sqlite3_column_int64(st, 0));
    const void* p = sqlite3_column_blob(st, 1);
    int n = sqlite3_column_bytes(st, 1);
    if (p && n > 0) v->data.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  }
  sqlite3_reset(st);
  return v;
}

bool ValidValueName(std::string_view name) { return name.find('\0') == std::string_view::npos; }

// Deletes a key with everything beneath it. Walks the subtree by parent
// links, each key once, so a damaged file with a loop cannot keep it busy.
bool DeleteTreeById(Connection& c, int64_t id) {
  std::vector<int64_t> order{id};
  std::unordered_set<int64_t> seen{id};
  for (size_t i = 0; i < order.size(); ++i) {
    sqlite3_stmt* st = c.Prepare("SELECT id FROM keys WHERE parent = ?1");
    if (!st) return false;
    sqlite3_bind_int64(st, 1, order[i]);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      int64_t child = sqlite3_column_int64(st, 0);
      if (seen.insert(child).second) order.push_back(child);
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      SetError(sqlite3_errmsg(c.db));
      return false;
    }
  }
  for (int64_t key : order) {
    for (const char* sql : {"DELETE FROM vals WHERE key = ?1", "DELETE FROM keys WHERE id = ?1"}) {
      sqlite3_stmt* st = c.Prepare(sql);
      if (!st) return false;
      sqlite3_bind_int64(st, 1, key);
      bool ok = Step(c, st);
      sqlite3_reset(st);
      if (!ok) return false;
    }
  }
  return true;
}

}  // namespace

const char* HiveName(Hive h) {
  switch (h) {
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case Hive::CurrentUser: return "HKEY_CURRENT_USER";
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case Hive::Users: return "HKEY_USERS";
  }
  return "";
}

std::string FoldKeyName(std::string_view name) {
  std::string s(name);
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return s;
}

bool IsValidKeyName(std::string_view name) {
  return !name.empty() && name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

Key Key::Open(Hive hive, std::string_view path, bool create) {
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  Use use;
  Connection* c = Conn();
  if (!c) return {};
  return Key(hive, int64_t(hive), 0, c->store).OpenSubKey(path, create);
}

Key Key::OpenSubKey(std::string_view path, bool create) const {
  Use use;
  Connection* c = ConnFor(store_);
  if (!c || !id_) return {};
  if (!create || (c->depth > 0 && c->reading)) {  // in a read transaction only what is there
    Found f = Walk(*c, id_, depth_, path, false);
    if (!f.id && create) WriteAllowed(*c);
    return f.id ? Key(hive_, f.id, f.depth, store_) : Key();
  }
  WriteScope scope(c);
  if (!scope.ok()) return {};
  Found f = Walk(*c, id_, depth_, path, true);
  if (!scope.Finish(f.id != 0)) return {};
  return Key(hive_, f.id, f.depth, store_);
}

std::optional<RawValue> Key::ReadRaw(std::string_view name) const { return LoadValue(store_, id_, name); }

bool Key::ValueExists(std::string_view name) const { return LoadValue(store_, id_, name).has_value(); }

std::optional<std::string> Key::ReadString(std::string_view name) const {
  auto v = LoadValue(store_, id_, name);
  if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
  std::string s(v->data.begin(), v->data.end());
  if (size_t nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

std::optional<uint32_t> Key::ReadDword(std::string_view name) const {
  auto v = LoadValue(store_, id_, name);
  if (!v || v->type != REG_DWORD || v->data.size() != 4) return std::nullopt;
  return uint32_t(v->data[0]) | uint32_t(v->data[1]) << 8 | uint32_t(v->data[2]) << 16 | uint32_t(v->data[3]) << 24;
}

std::optional<int32_t> Key::ReadInt(std::string_view name) const {
  auto v = ReadDword(name);
  if (!v) return std::nullopt;
  return int32_t(*v);
}

std::optional<bool> Key::ReadBool(std::string_view name) const {
  auto v = ReadDword(name);
  if (!v) return std::nullopt;
  return *v != 0;
}

bool Key::WriteString(std::string_view name, std::string_view value, uint32_t type) {
  return WriteRaw(name, type, value.data(), value.size());
}

bool Key::WriteDword(std::string_view name, uint32_t value) {
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return WriteRaw(name, REG_DWORD, b, 4);
}

bool Key::WriteRaw(std::string_view name, uint32_t type, const void* data, size_t size) {
  Use use;
  Connection* c = ConnFor(store_);
  if (!c || !id_ || !ValidValueName(name) || size > size_t(INT32_MAX)) return false;
  WriteScope scope(c);
  if (!scope.ok()) return false;
  if (!KeyAlive(*c, id_)) {
    SetError("key deleted");
    return scope.Finish(false);
  }
  sqlite3_stmt* st = c->Prepare(
      "INSERT INTO vals(key, name, seq, type, data) "
      "VALUES(?1, ?2, (SELECT coalesce(max(seq), 0) + 1 FROM vals WHERE key = ?1), ?3, ?4) "
      "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  if (!st) return scope.Finish(false);
  sqlite3_bind_int64(st, 1, id_);
  BindText(st, 2, name);
  sqlite3_bind_int64(st, 3, type);
  // Never a NULL blob, also for no bytes.
  static const char kEmpty = 0;
  sqlite3_bind_blob(st, 4, size ? data : &kEmpty, int(size), SQLITE_TRANSIENT);
  bool ok = Step(*c, st);
  sqlite3_reset(st);
  return scope.Finish(ok);
}

bool Key::DeleteValue(std::string_view name) {
  Use use;
  Connection* c = ConnFor(store_);
  if (!c || !id_ || !WriteAllowed(*c)) return false;
  sqlite3_stmt* st = c->Prepare("DELETE FROM vals WHERE key = ?1 AND name = ?2");
  if (!st) return false;
  sqlite3_bind_int64(st, 1, id_);
  BindText(st, 2, name);
  bool ok = Step(*c, st);
  sqlite3_reset(st);
  return ok;
}

bool Key::DeleteSubKeyTree(std::string_view path) {
  Use use;
  Connection* c = ConnFor(store_);
  if (!c || !id_) return false;
  auto parts = SplitPath(path);
  if (!parts || parts->empty()) return false;
  WriteScope scope(c);
  if (!scope.ok()) return false;
  Found f = Walk(*c, id_, depth_, path, false);
  if (!f.id) return scope.Finish(true);  // missing: nothing to do
  return scope.Finish(DeleteTreeById(*c, f.id));
}

std::vector<std::string> Key::SubKeyNames() const {
  Use use;
  std::vector<std::string> names;
  Connection* c = ConnFor(store_);
  if (!c || !id_) return names;
  sqlite3_stmt* st = c->Prepare("SELECT name FROM keys WHERE parent = ?1 ORDER BY fold, name");
  if (!st) return names;
  sqlite3_bind_int64(st, 1, id_);
  while (sqlite3_step(st) == SQLITE_ROW) {
    // Only a damaged store holds an empty name or one with "\": such a row
    // cannot be opened by name (or would open another key), so it is not
    // listed.
    std::string name = ColText(st, 0);
    if (IsValidKeyName(name)) names.push_back(std::move(name));
  }
  sqlite3_reset(st);
  return names;
}

std::vector<std::string> Key::ValueNames() const {
  Use use;
  std::vector<std::string> names;
  Connection* c = ConnFor(store_);
  if (!c || !id_) return names;
  sqlite3_stmt* st = c->Prepare("SELECT name FROM vals WHERE key = ?1 ORDER BY seq, name");
  if (!st) return names;
  sqlite3_bind_int64(st, 1, id_);
  while (sqlite3_step(st) == SQLITE_ROW) names.push_back(ColText(st, 0));
  sqlite3_reset(st);
  return names;
}

bool Key::HasSubKeys() const {
  Use use;
  Connection* c = ConnFor(store_);
  if (!c || !id_) return false;
  sqlite3_stmt* st = c->Prepare("SELECT name FROM keys WHERE parent = ?1");
  if (!st) return false;
  sqlite3_bind_int64(st, 1, id_);
  bool any = false;
  while (!any && sqlite3_step(st) == SQLITE_ROW) any = IsValidKeyName(ColText(st, 0));
  sqlite3_reset(st);
  return any;
}

bool KeyExists(Hive hive, std::string_view path) { return Key::Open(hive, path, false).IsOpen(); }

bool DeleteKeyTree(Hive hive, std::string_view path) {
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  Use use;
  return Key::Open(hive, "", false).DeleteSubKeyTree(path);
}

Transaction::Transaction(Mode mode) {
  Use use;  // until the constructor is done; an active transaction holds its own
  Connection* c = Conn();
  if (!c) return;
  reading_ = mode == Read;
  if (!reading_ && !WriteAllowed(*c)) return;
  if (c->depth > 0) {
    ++c->depth;
    active_ = true;
    ++t_uses;
    return;
  }
  if (!c->Exec(mode == Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED")) return;
  c->depth = 1;
  c->reading = reading_;
  c->doomed = false;
  active_ = outer_ = true;
  ++t_uses;
}

Transaction::~Transaction() { Rollback(); }

void Transaction::Rollback() {
  if (!active_) return;
  active_ = false;
  --t_uses;
  struct Done {
    ~Done() { Release(); }
  } done;
  Connection* c = t_conn.get();
  if (!c) return;
  --c->depth;
  if (outer_) {
    c->Exec("ROLLBACK");
    c->doomed = false;
  } else if (!reading_) {
    c->doomed = true;
  }
}

bool Transaction::Commit() {
  if (!active_) return false;
  active_ = false;
  --t_uses;
  struct Done {
    ~Done() { Release(); }
  } done;
  Connection* c = t_conn.get();
  if (!c) return false;
  --c->depth;
  if (!outer_) return !c->doomed;
  bool ok = !c->doomed && c->Exec("COMMIT");
  if (!ok) c->Exec("ROLLBACK");
  c->doomed = false;
  return ok;
}

std::string StorePath() { return t_conn && t_conn->depth > 0 ? t_conn->path : DefaultStorePath(); }

void CloseStore() {
  if (t_conn && t_conn->forks != g_forks.load()) (void)t_conn.release();
  t_conn.reset();
}

std::string LastError() { return t_lastError; }

void SetBusyTimeoutForTests(int ms) {
  g_busyTimeoutMs = ms > 0 ? ms : kBusyTimeoutMs;
  CloseStore();
}

std::optional<std::string> StoreProblem() {
  Use use;
  if (Conn()) return std::nullopt;
  return t_lastError.empty() ? "cannot open the settings file " + DefaultStorePath() : t_lastError;
}

std::optional<std::string> StoreReadOnly() {
  Use use;
  const Connection* c = Conn();
  if (!c || !c->readOnly) return std::nullopt;
  return ReadOnlyText(c->path);
}

}  // namespace plat::reg
