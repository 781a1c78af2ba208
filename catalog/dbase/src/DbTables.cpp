// The engine state, its initialisation and configuration, and the table
// operations: open, create, field definitions, header, close, records.
#include "dbase/DBFENG.h"
#include "dbase/DBFENGTesting.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DBFENG {

std::string Db3ErrorMessage;

namespace {

// Header byte 29 names the code page of the table's text; 0x03 is Windows
// ANSI (1252).
constexpr int kLanguageDriverOffset = 29;
constexpr uint8_t kWindowsAnsiDriver = 0x03;

// Slot tables, limits and regional settings shared by every operation below. DbInit builds it and
// DbResetEngine wipes it.
DbEngineState g_state;
// Platform hooks: the clock, regional settings, lock pause, file-handle grant and program end.
// They are installed on first use by DbEnv.
DbEnvironment g_env;
bool g_envSet = false;

void InstallLinuxEnvironment(DbEnvironment& e) {
  e.regional = DbLocaleRegional;
  e.clock = DbSystemClock;
  // A lock held by another program is usually released within moments.
  e.lockPause = [](int) { usleep(20 * 1000); };
  // With a 20 ms pause and 10 tries, a lock held elsewhere is waited on for about 200 ms before
  // PermissionDenied reaches the caller.
  e.lockTries = 10;
  // Raises the soft RLIMIT_NOFILE towards the request, capped by the hard limit, and returns how
  // many handles are now available. Example: soft 20, hard 30, request 40 sets 30 and returns 30.
  // If getrlimit fails the request is returned unchanged. If setrlimit fails the old soft limit is
  // returned.
  e.grantFileHandles = [](int requested) {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return requested;
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < rlim_t(requested)) {
      rlimit want = rl;
      want.rlim_cur =
          (rl.rlim_max == RLIM_INFINITY || rl.rlim_max >= rlim_t(requested)) ? rlim_t(requested) : rl.rlim_max;
      if (setrlimit(RLIMIT_NOFILE, &want) == 0) rl = want;
      if (rl.rlim_cur < rlim_t(requested)) return int(rl.rlim_cur);
    }
    return requested;
  };
  // _Exit ends the process without running destructors or atexit handlers.
  e.endProgram = [] { std::_Exit(1); };
}

// Header integers are little-endian, low byte first.
void Put16(uint8_t* b, int v) {
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* b, int32_t v) {
  const uint32_t u = uint32_t(v);
  b[0] = uint8_t(u);
  b[1] = uint8_t(u >> 8);
  b[2] = uint8_t(u >> 16);
  b[3] = uint8_t(u >> 24);
}
// The result is sign-extended, so a stored length above 32767 reads back negative. ClampCount and
// ReadDescriptors allow for that.
int16_t Get16(const uint8_t* b) { return int16_t(uint16_t(b[0] | (b[1] << 8))); }
int32_t Get32(const uint8_t* b) {
  return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

int Errno() { return plat::ErrnoToRuntimeError(errno); }

// ---- The file layer of the engine ---------------------------------------

// Reads what there is at offset; bytes past the end of the file stay as the
// caller filled them. Returns 0 or an error number.
int ReadAt(int fd, int64_t off, void* buf, size_t n, size_t* got = nullptr) {
  // got is cleared first, so a failed read reports no bytes.
  if (got) *got = 0;
  if (off < 0) return plat::rterr::BadRecordNumber;
  const ssize_t r = plat::io::ReadAt(fd, buf, n, off);
  if (r < 0) return Errno();
  if (got) *got = size_t(r);
  return 0;
}

int WriteAt(int fd, int64_t off, const void* buf, size_t n) {
  if (off < 0) return plat::rterr::BadRecordNumber;
  return plat::io::WriteAt(fd, buf, n, off) ? 0 : Errno();
}

// A failed fstat counts as an empty file, so ClampCount then finds room for no records.
int64_t FileSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  return st.st_size;
}

// Locks bytes [from, from+len) of the file against other programs (len 0:
// to the end). A lock held elsewhere is the old "permission denied".
int LockRange(int fd, bool writeLock, int64_t from, int64_t len) {
  struct flock fl {};
  fl.l_type = short(writeLock ? F_WRLCK : F_RDLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = from;
  fl.l_len = len;
  // Open-file-description locks belong to this descriptor, not the process, and F_SETLK never
  // blocks. Contention comes back at once as EAGAIN or EACCES.
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return plat::rterr::PermissionDenied;
  // A write lock on a descriptor opened read-only fails with EBADF, so the same range is tried
  // again as a read lock.
  if (errno == EBADF) {  // a file opened for reading takes a read lock
    fl.l_type = F_RDLCK;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EAGAIN || errno == EACCES) return plat::rterr::PermissionDenied;
  }
  return Errno();
}

int UnlockRange(int fd, int64_t from, int64_t len) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = from;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  return Errno();
}

// Runs a file step under the lock-retry rule.
template <class F>
int Retry(int16_t& tries, F&& step) {
  // The step is run again only while it returns PermissionDenied and DbLockRetry still has tries
  // left. One counter is passed through all the steps of an operation, so they share a single
  // budget.
  for (;;) {
    int16_t e = int16_t(step());
    if (e != plat::rterr::PermissionDenied) return e;
    DbLockRetry(tries, e);
    if (e != 0) return e;
  }
}

// ---- Slots ---------------------------------------------------------------

void ClearSlot(TableSlot& s) {
  if (s.Fd >= 0) close(s.Fd);
  // Swapping with an empty string releases the path's storage before the slot is reset to its
  // defaults.
  std::string().swap(s.Path);
  s = TableSlot{};
}

// 0, 104 or 105.
int16_t CheckHandle(int16_t handle) {
  // Handles run from 1 to MaxDbfs. Slot 0 exists only so that a handle indexes its slot directly.
  if (handle < 1 || handle > g_state.MaxDbfs) return dberr::InvalidHandle;
  if (g_state.TableSlots[size_t(handle)].FileNo == -1) return dberr::InvalidModeForOperation;
  return 0;
}

// The record count a header states, bounded by what the file can hold. The
// count is unsigned on disk: one of 2^31 or more (negative here) claims
// more than any file holds, like any other count past the file's end.
void ClampCount(TableSlot& s) {
  // Without a usable header or record length the room cannot be worked out. Only a negative count,
  // or any count when the record length is unusable, is zeroed.
  if (s.HeaderLength < 0 || s.RecordLength < 1) {
    if (s.RecordCount < 0 || s.RecordLength < 1) s.RecordCount = 0;
    return;
  }
  const int64_t declared = int64_t(uint32_t(s.RecordCount));
  const int64_t size = FileSize(s.Fd);
  // Example: header 97, record length 11, file 130 bytes gives (130-97)/11 = 3. A declared count
  // of 5 is then lowered to 3.
  const int64_t room = size > s.HeaderLength ? (size - s.HeaderLength) / s.RecordLength : 0;
  s.RecordCount = int32_t(std::min({declared, room, int64_t(INT32_MAX)}));
}

// Reads the header into the slot again (tables that are not exclusive).
int RereadHeader(TableSlot& s) {
  uint8_t b[32] = {};
  // The record length worked out from the descriptors when the table opened wins over whatever the
  // header now says.
  const int16_t keepLength = s.RecordLength;
  int e = ReadAt(s.Fd, 0, b, 32);
  if (e) return e;
  s.UnpackHeader(b);
  if (s.FieldCount > 0) s.RecordLength = keepLength;  // an opened table works with its own
  ClampCount(s);
  return 0;
}

void DropReadAhead(TableSlot& s) {
  s.ReadAheadAt = -1;
  s.ReadAhead.clear();
}

int WriteHeaderBytes(TableSlot& s) {
  uint8_t b[32];
  s.PackHeader(b);
  return WriteAt(s.Fd, 0, b, 32);
}

void StampToday(TableSlot& s) {
  const DbDateTime now = g_env.clock();
  // Years since 1900, as every reader of the format expects.
  s.UpdateDate[0] = uint8_t(std::clamp(now.year - 1900, 0, 255));
  s.UpdateDate[1] = uint8_t(now.month);
  s.UpdateDate[2] = uint8_t(now.day);
}

int NextFileNo() {
  // Returns the lowest number from 1 that is neither an open platform file nor held by a slot.
  // When all are taken it returns 32767, which DbOpen then tests against FileLimit.
  auto& files = plat::Files();
  for (int n = 1; n < 32767; ++n) {
    if (files.IsOpen(n)) continue;
    bool used = false;
    for (const auto& s : g_state.TableSlots)
      if (s.FileNo == n) {
        used = true;
        break;
      }
    if (!used) return n;
  }
  return 32767;
}

bool ValidAccess(int access) {
  // access is an open mode with its low two bits, the operation, cleared. Only these combinations
  // are accepted.
  switch (access) {
    case 0:
    case 4:
    case 8:
    case 12:
    case 16:
    case 24:
    case 32:
    case 40:
    case 48:
    case 52:
    case 56:
    case 60: return true;
    default: return false;
  }
}

bool ReadOnlyAccess(int access) {
  return access == 8 || access == 12 || access == 24 || access == 40 || access == 56 || access == 60;
}

// What other programs may do while the table is open, as a lock on the
// whole file that programs using the same convention respect.
int TakeShareLock(int fd, int access) {
  int how = 0;
  // Example: access 52 takes an exclusive flock and access 16 a shared one. Access below 16 takes
  // none. flock locks are separate from the fcntl range locks above.
  if (access >= 48) how = LOCK_EX;       // may neither read nor write
  else if (access >= 16) how = LOCK_SH;  // shared use
  if (how == 0) return 0;
  // LOCK_NB makes contention return EWOULDBLOCK at once. That becomes PermissionDenied, so Retry
  // can pause and try again.
  if (flock(fd, how | LOCK_NB) == 0) return 0;
  if (errno == EWOULDBLOCK) return plat::rterr::PermissionDenied;
  return Errno();
}

int OpenFile(const std::string& path, int access, int& fd) {
  const bool ro = ReadOnlyAccess(access);
  // Only a regular file opens; a FIFO is refused, never waited on.
  fd = plat::io::OpenRegular(path, ro ? O_RDONLY : O_RDWR);
  // Only the plain modes 0 and 4 fall back to read-only. Every other access gets the error from
  // the first attempt.
  if (fd < 0 && !ro && access <= 4 && (errno == EACCES || errno == EROFS)) {
    fd = plat::io::OpenRegular(path, O_RDONLY);  // a read-only file opens for reading
  }
  if (fd < 0 && (errno == ENXIO || errno == EISDIR)) return plat::rterr::PathFileAccessError;
  if (fd < 0) return Errno();
  struct stat st {};
  // Anything that opened but is not a regular file, such as a directory, is closed and refused.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fd = -1;
    return plat::rterr::PathFileAccessError;
  }
  const int e = TakeShareLock(fd, access);
  // On a refused share lock the descriptor is closed and fd reset, so the caller never holds a
  // half-opened file.
  if (e) {
    close(fd);
    fd = -1;
  }
  return e;
}

// The file of an existing table: the upper-cased name, or else the one
// entry of the folder whose name matches it without regard to case (the
// tables came from systems whose names ignore case).
std::string FindExisting(const std::string& path) {
  // Only the file name is matched without regard to case; the folder part must already be right.
  // Example: "DATA/CUST.DBF" with only "Cust.dbf" in DATA gives "DATA/Cust.dbf". If "cust.DBF" is
  // there too, there are two matches and the path is returned unchanged.
  if (plat::io::IsFile(path)) return path;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = opendir(dir.c_str());
  if (!d) return path;
  std::string found;
  int matches = 0;
  while (dirent* de = readdir(d)) {
    if (plat::AnsiCompareNoCase(de->d_name, name) == 0) {
      ++matches;
      found = de->d_name;
    }
  }
  closedir(d);
  if (matches != 1) return path;
  const std::string full = slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
  return plat::io::IsFile(full) ? full : path;
}

std::string TrimBlanks(const std::string& s) {
  // Only spaces are trimmed; tabs and other blanks stay.
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

}  // namespace

// ---- Header --------------------------------------------------------------

void TableSlot::UnpackHeader(const uint8_t* b) {
  // Header layout: byte 0 version, bytes 1 to 3 the update date as year since 1900, month and day,
  // bytes 4 to 7 the record count, 8 and 9 the header length, 10 and 11 the record length, and 12
  // to 31 reserved.
  Version = b[0];
  UpdateDate = {b[1], b[2], b[3]};
  RecordCount = Get32(b + 4);
  HeaderLength = Get16(b + 8);
  RecordLength = Get16(b + 10);
  std::memcpy(Reserved.data(), b + 12, 20);
}

void TableSlot::PackHeader(uint8_t* b) const {
  b[0] = Version;
  b[1] = UpdateDate[0];
  b[2] = UpdateDate[1];
  b[3] = UpdateDate[2];
  Put32(b + 4, RecordCount);
  Put16(b + 8, HeaderLength);
  Put16(b + 10, RecordLength);
  std::memcpy(b + 12, Reserved.data(), 20);
}

// ---- State, initialisation, configuration -------------------------------

DbEngineState& DbState() { return g_state; }

DbEnvironment& DbEnv() {
  // Hooks are installed only once. Anything a caller puts into DbEnv() before DbInit stays in
  // place.
  if (!g_envSet) {
    InstallLinuxEnvironment(g_env);
    g_envSet = true;
  }
  return g_env;
}

void DbResetEngine() {
  // Every slot's file is closed before the state is replaced. The next call then rebuilds
  // everything through DbInit from default limits.
  for (auto& s : g_state.TableSlots) ClearSlot(s);
  g_state = DbEngineState{};
  g_env = DbEnvironment{};
  InstallLinuxEnvironment(g_env);
  g_envSet = true;
}

void DbInit() {
  // Runs once until the next reset. Limits set by DbConfigure are kept, and only those still zero
  // get defaults.
  if (g_state.Initialised != 0) return;
  DbEnv();
  auto& st = g_state;
  if (st.MaxFlds == 0) st.MaxFlds = 256;
  if (st.MaxDbfs == 0) st.MaxDbfs = 10;
  if (st.MaxDbts == 0) st.MaxDbts = 10;
  if (st.MaxNdxs == 0) st.MaxNdxs = 10;
  if (st.MaxBufs == 0) st.MaxBufs = 120;
  if (st.MaxFlds > 256) st.MaxFlds = 256;
  // The memo-file and index pools of the engine are never used here; only
  // their counts matter, so they are not reserved.
  auto fatal = [&](const char* second) {
    plat::Ui().MessageBox(std::string("Unexpected Application Error\n") + second, "Internal Error",
                          plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
    g_env.endProgram();
  };
  for (;;) {
    try {
      // Both tables get MaxDbfs+1 entries because handles start at 1. Each field list gets
      // MaxFlds+1 entries because field numbers start at 1.
      st.TableSlots.assign(size_t(st.MaxDbfs) + 1, TableSlot{});
      st.FieldTable.assign(size_t(st.MaxDbfs) + 1, std::vector<FieldDesc>(size_t(st.MaxFlds) + 1));
      break;
    } catch (const std::bad_alloc&) {
      st.TableSlots.clear();
      st.FieldTable.clear();
      // Each failed allocation gives up one table slot and tries again, for example 10 then 9.
      // Below one slot the program is ended.
      if (--st.MaxDbfs < 1) {
        fatal("Insufficient memory to create internal database buffers.");
        return;
      }
    }
  }
  // One handle each for tables, memo files and indexes: the defaults need 10+10+10 = 30, under the
  // default FileLimit of 40.
  const int sum = st.MaxDbfs + st.MaxDbts + st.MaxNdxs;
  if (st.FileLimit < 1) st.FileLimit = 40;
  if (st.FileLimit < sum) st.FileLimit = int16_t(std::min(sum, 32767));
  const int granted = g_env.grantFileHandles ? g_env.grantFileHandles(st.FileLimit) : st.FileLimit;
  // Fewer handles than the pools need ends the program through the fatal hook.
  if (granted < sum || granted <= 0) {
    fatal("Couldn't allocate enough Windows file handles.");
    return;
  }
  // FileNo -1 marks a slot free; CheckHandle and DbOpen look for it.
  for (auto& s : st.TableSlots) s.FileNo = -1;
  if (st.DateStyle.empty()) st.DateStyle = "A7";
  const DbRegional reg = g_env.regional ? g_env.regional() : DbRegional{};
  const std::string pattern = plat::AnsiUpperCase(TrimBlanks(reg.shortDatePattern));
  // -1 is true here. "dd.MM.yyyy" gives DayFirst -1 and "MM/dd/yy" gives 0.
  st.DayFirst = (!pattern.empty() && pattern[0] == 'D') ? -1 : 0;
  st.DateSeparator = reg.dateSeparator;
  st.MonthNames = reg.monthNames;
  st.DayNames = reg.dayNames;
  st.Initialised = -1;
}

void DbConfigure(const std::string& key, int16_t& /*err*/, const std::string& value) {
  // The limits shape the state DbInit builds; once it is built they stay.
  if (g_state.Initialised != 0) return;
  const std::string k = plat::AnsiUpperCase(TrimBlanks(key));
  // The value is read as a number, rounded half to even and clamped to the int16 range. Example:
  // MAXDBFS "300" becomes 255, "0" becomes 1, and MAXBUFS "50" becomes 120. err is never set.
  const double v = plat::RoundHalfEven(plat::Val(value));
  const int n = v > 32767 ? 32767 : (v < -32768 ? -32768 : int(v));
  auto& st = g_state;
  if (k == "MAXDBFS") st.MaxDbfs = int16_t(n <= 0 ? 1 : std::min(n, 255));
  else if (k == "MAXDBTS") st.MaxDbts = int16_t(n <= 0 ? 1 : n);
  else if (k == "MAXNDXS") st.MaxNdxs = int16_t(n <= 0 ? 1 : n);
  else if (k == "MAXBUFS") st.MaxBufs = int16_t(std::max(n, 120));
  else if (k == "MAXFLDS") st.MaxFlds = int16_t(n <= 0 ? 128 : std::min(n, 256));
  else if (k == "FILES") {
    // FILES is raised to the sum of the limits as they stand now, each counted at least 1.
    // Example: MAXDBFS 20 then FILES 25 gives 20+1+1 = 22, so 25 is kept. DbInit raises FileLimit
    // again to the full sum.
    const int sum = std::max<int>(st.MaxDbfs, 1) + std::max<int>(st.MaxDbts, 1) + std::max<int>(st.MaxNdxs, 1);
    st.FileLimit = int16_t(std::max(n, sum));
  } else if (k == "CHARACTERS") st.Characters = -1;
  else if (k == "DATE") {
    const std::string s = plat::AnsiUpperCase(TrimBlanks(value));
    st.DateStyle = (s == "A0" || s == "A7" || s == "A11" || s == "A12" || s == "A13" || s == "A14") ? s : "A7";
  }
  // TEXTLIMIT spoke to the focused edit control of another desktop; there
  // is nothing to send it to here. Unknown keys are ignored.
}

void DbLockRetry(int16_t& tries, int16_t& err) {
  // Only a lock held elsewhere is retried. The attempt is counted, the pause hook runs and err is
  // cleared, so the caller's loop goes again. Once tries reaches lockTries, err stays
  // PermissionDenied.
  if (err != plat::rterr::PermissionDenied) return;
  const auto& env = DbEnv();
  if (tries >= env.lockTries) return;
  ++tries;
  if (env.lockPause) env.lockPause(tries);
  err = 0;
}

// ---- Open ----------------------------------------------------------------

namespace {

// Reads and checks the field descriptors of an existing table (operation
// 0) and fills the slot's fields; 0 or the error.
int16_t ReadDescriptors(TableSlot& s, std::vector<FieldDesc>& fields, int fd, int16_t& tries) {
  int e = 0;
  if (s.Version != 3 && s.Version != 99 && s.Version != 131 && s.Version != 139) return dberr::NotADbf;
  // Example: a header length of 97 gives (97-32)/32 = 2 descriptors; the last byte is the
  // terminator.
  const int nFields = (int(s.HeaderLength) - 32) / 32;
  if (nFields > g_state.MaxFlds) return dberr::FieldNumberOutOfRange;
  std::vector<uint8_t> desc(size_t(std::max(nFields, 0)) * 32, 0);
  if (!desc.empty()) {
    e = Retry(tries, [&] { return ReadAt(fd, 32, desc.data(), desc.size()); });
    if (e) return int16_t(e);
  }
  int sum = 0;
  for (int i = 0; i < nFields; ++i) {
    const uint8_t* d = desc.data() + size_t(i) * 32;
    const char t = char(d[11]);
    const int w = d[16];
    bool ok;
    switch (t) {
      case 'C': ok = w >= 1 && w <= 254; break;
      case 'N':
        ok = w >= 1 && w <= 20;
        // An N field of width 20 or any F field makes the table type 4. Type 3 allows N only up to
        // width 19.
        if (w == 20) s.TableType = 4;
        break;
      case 'L': ok = w == 1; break;
      case 'D': ok = w == 8; break;
      case 'M': ok = w == 10; break;
      case 'F':
        ok = w >= 1 && w <= 20;
        s.TableType = 4;
        break;
      default: return dberr::NotADbf;
    }
    if (!ok) return dberr::InvalidFieldLength;
    FieldDesc& f = fields[size_t(i) + 1];
    // Offsets are 1-based positions in the record, and position 1 is the deletion flag. Widths 10
    // and 5 give offsets 2 and 12 and a record length of 16.
    f.Offset = int16_t(2 + sum);
    f.Type = t;
    std::memcpy(f.Name.data(), d, 10);
    f.Decimals = d[17];
    f.Width = int16_t(w);
    sum += w;
    if (sum > 32766) return dberr::Overflow;  // the run time's overflow
  }
  // Checked after the loop so that a header with no descriptors still ends as NotADbf.
  if (nFields < 1) return dberr::NotADbf;
  s.FieldCount = int16_t(nFields);
  s.RecordLength = int16_t(1 + sum);
  uint8_t end[2] = {0, 0};
  e = Retry(tries, [&] { return ReadAt(fd, int64_t(s.HeaderLength) - 2, end, 2); });
  if (e) return int16_t(e);
  // The two bytes before HeaderLength must hold the terminator. 13 in the last byte is accepted,
  // or 13 or 26 in the byte before it. For a header of 97 these are bytes 95 and 96.
  if (end[1] != 13 && end[0] != 13 && end[0] != 26) return dberr::NotADbf;
  ClampCount(s);
  s.Changed = 0;
  return 0;
}

// Operations 0 and 3: the existing table's file opened and its header read
// (operation 0 checks it and reads its fields too); 0 or the error.
int16_t OpenExisting(TableSlot& s, std::vector<FieldDesc>& fields, std::string& path, int op, int access,
                     int16_t& tries) {
  path = FindExisting(path);
  // Operation 0 requires the file to exist. Operation 3 goes straight to the open, and its error
  // is returned as it comes.
  if (op == 0 && !plat::io::IsFile(path)) return plat::rterr::FileNotFound;
  int fd = -1;
  int e = Retry(tries, [&] { return OpenFile(path, access, fd); });
  if (e) return int16_t(e);
  s.Fd = fd;
  uint8_t h[32] = {};
  e = Retry(tries, [&] { return ReadAt(fd, 0, h, 32); });
  if (e) return int16_t(e);
  s.UnpackHeader(h);
  s.TableType = 3;
  // Operation 3 reads no descriptors, so FieldCount stays 0 and ClampCount works with the header's
  // own record length.
  if (op == 0) return ReadDescriptors(s, fields, fd, tries);
  ClampCount(s);
  return 0;
}

// Operations 1 and 2: the file made empty and opened; 0 or the error.
int16_t CreateEmpty(TableSlot& s, const std::string& path, int16_t& type, int op, int access, int16_t& tries) {
  // Operation 1 refuses an existing file; operation 2 truncates it.
  if (op == 1 && plat::io::IsFile(path)) return plat::rterr::FileAlreadyExists;
  if (type != 3 && type != 4) type = 3;
  int e = Retry(tries, [&] {
    // The file is created or emptied through a separate descriptor. It is then opened again below
    // with the requested access and share lock.
    const int fd = plat::io::OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0 && (errno == ENXIO || errno == EISDIR)) return int(plat::rterr::PathFileAccessError);
    if (fd < 0) return Errno();
    close(fd);
    return 0;
  });
  if (e) return int16_t(e);
  int fd = -1;
  e = Retry(tries, [&] { return OpenFile(path, access, fd); });
  if (e) return int16_t(e);
  s.Fd = fd;
  s.Version = 3;
  s.TableType = type;
  // No header is on disk yet. DbWriteHeader writes the descriptors, and Changed makes DbClose
  // write the header bytes.
  s.Changed = -1;
  // The engine's texts are Windows ANSI: the language-driver byte says so,
  // so that other readers decode them as such.
  s.Reserved[kLanguageDriverOffset - 12] = kWindowsAnsiDriver;
  return 0;
}

// The open's own work once a slot is taken; the caller frees the slot on
// failure.
int16_t OpenInSlot(TableSlot& s, std::vector<FieldDesc>& fields, std::string& path, int16_t& type, int16_t mode) {
  // Modes run from 0 to 63: the low two bits pick the operation and the rest the access. Example:
  // mode 18 is operation 2, create or replace, with access 16.
  if (mode < 0 || mode > 63 || !ValidAccess(mode & ~3)) return dberr::InvalidModeRequest;
  const int op = mode & 3;
  const int access = mode & ~3;
  // Exclusive tables skip rereading the header and read records through the read-ahead cache.
  // Others reread the header on each call.
  s.Exclusive = (access == 4 || access == 12 || access == 52 || access == 60) ? -1 : 0;
  int16_t tries = 0;
  const int16_t e = (op == 0 || op == 3) ? OpenExisting(s, fields, path, op, access, tries)
                                         : CreateEmpty(s, path, type, op, access, tries);
  if (e) return e;
  if (s.Version == 99 || s.Version == 139) s.TableType = 4;
  type = s.TableType;
  s.Mode = mode;
  s.Path = path;
  // Any mode of 16 or more is shared, so modes 52 and 60 are both Exclusive and Shared.
  s.Shared = mode >= 16 ? -1 : 0;
  return 0;
}

}  // namespace

void DbOpen(int16_t& handle, int16_t& err, std::string& path, int16_t& type, int16_t mode) {
  DbInit();
  auto& st = g_state;
  // The file number is checked against FileLimit before a slot is looked for.
  const int fileNo = NextFileNo();
  if (fileNo > st.FileLimit) {
    err = dberr::NoMoreFileHandles;
    return;
  }

  // Upper case and the ".DBF" extension apply to the file's own name; the
  // folders of the path are taken as given.
  {
    // Example: "data/cust" becomes "data/CUST.DBF" and "cust.dat" becomes "CUST.DAT". This rewrite
    // reaches the caller's path even when the open fails.
    const size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = plat::AnsiUpperCase(slash == std::string::npos ? path : path.substr(slash + 1));
    if (name.find('.') == std::string::npos) name = TrimBlanks(name) + ".DBF";
    path = dir + name;
  }

  int h = 0;
  for (int i = 1; i <= st.MaxDbfs; ++i)
    if (st.TableSlots[size_t(i)].FileNo == -1) {
      h = i;
      break;
    }
  if (h == 0) {
    err = dberr::NoMorePoolSpace;
    return;
  }
  handle = int16_t(h);
  TableSlot& s = st.TableSlots[size_t(h)];
  // The slot is reset and given its file number before the open, so a failure can be cleared with
  // ClearSlot.
  s = TableSlot{};
  s.FileNo = int16_t(fileNo);
  // The open works on a copy, so the caller's path only takes the name FindExisting resolved once
  // the open succeeds.
  std::string p = path;
  const int16_t e = OpenInSlot(s, st.FieldTable[size_t(h)], p, type, mode);
  if (e) {
    ClearSlot(s);
    err = e;
    return;
  }
  path = p;
  err = 0;
}

void DbTableInfo(int16_t& handle, int16_t& err, int16_t& type, int16_t& memo, int32_t& recordCount, int16_t& fieldCount,
                 int16_t& recordLength, std::string& updated) {
  DbInit();
  if (int16_t e = CheckHandle(handle)) {
    err = e;
    return;
  }
  TableSlot& s = g_state.TableSlots[size_t(handle)];
  // Shared readers reread the header, so counts and dates written by other programs are seen.
  if (!s.Exclusive) {
    int16_t tries = 0;
    if (int e = Retry(tries, [&] { return RereadHeader(s); })) {
      err = int16_t(e);
      return;
    }
  }
  memo = (s.Version == 131 || s.Version == 139) ? -1 : 0;
  char buf[32];
  // Gives MM-DD-YYYY: a stored {124, 3, 5} reads "03-05-2024".
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", s.UpdateDate[1], s.UpdateDate[2], 1900 + s.UpdateDate[0]);
  updated = buf;
  type = s.TableType;
  recordCount = s.RecordCount;
  fieldCount = s.FieldCount;
  recordLength = s.RecordLength;
  err = 0;
}

void DbFieldInfo(int16_t& handle, int16_t& err, int16_t& fieldNo, std::string& name, std::string& type, int16_t& width,
                 int16_t& decimals) {
  DbInit();
  if (int16_t e = CheckHandle(handle)) {
    err = e;
    return;
  }
  const TableSlot& s = g_state.TableSlots[size_t(handle)];
  if (fieldNo > s.FieldCount || fieldNo < 0) {
    err = dberr::FieldNumberOutOfRange;
    return;
  }
  const auto& fields = g_state.FieldTable[size_t(handle)];
  std::string n = plat::AnsiUpperCase(TrimBlanks(name));
  int no = fieldNo;
  // A positive fieldNo looks the name up. Zero searches for the name instead and fills in fieldNo.
  if (no > 0) {
    n.assign(fields[size_t(no)].Name.data(), 10);
  } else {
    for (int i = 1; i <= s.FieldCount; ++i) {
      const std::string stored(fields[size_t(i)].Name.data(), 10);
      // A substring match on the padded stored name: "NAM" finds "NAME", and the first field that
      // matches wins. An empty name matches field 1.
      if (stored.find(n) != std::string::npos) {
        no = i;
        break;
      }
    }
    if (no == 0) {
      err = dberr::InvalidFieldName;
      return;
    }
  }
  // Stored names are NUL-padded to 10 bytes, so they are cut at the first NUL.
  if (size_t z = n.find('\0'); z != std::string::npos) n.resize(z);
  const FieldDesc& f = fields[size_t(no)];
  fieldNo = int16_t(no);
  name = n;
  type = std::string(1, f.Type);
  width = f.Width;
  decimals = f.Decimals;
  err = 0;
}

// ---- Create, define, header, close ---------------------------------------

void DbDefineField(int16_t handle, int16_t& err, int16_t& fieldNo, const std::string& name, const std::string& type,
                   int16_t width, int16_t decimals) {
  DbInit();
  if (int16_t e = CheckHandle(handle)) {
    err = e;
    return;
  }
  TableSlot& s = g_state.TableSlots[size_t(handle)];
  auto& fields = g_state.FieldTable[size_t(handle)];
  const char t = type.empty() ? '\0' : type[0];
  if (width < 1) {
    err = dberr::InvalidFieldLength;
    return;
  }
  // Type 4 tables keep two places free for sign and point. Width 8 with 7 decimals is refused here
  // but accepted on a type 3 table.
  if (s.TableType == 4 && (t == 'N' || t == 'F') && decimals > width - 2) {
    err = dberr::InvalidDecimals;
    return;
  }
  if (s.TableType != 4 && t == 'N' && decimals > 15) {
    err = dberr::InvalidDecimals;
    return;
  }
  const std::string n = plat::AnsiUpperCase(TrimBlanks(name));
  // Names that read as a positive number, start with an underscore or exceed 10 characters are
  // refused. Only A to Z, digits and underscore may follow.
  if (plat::Val(n) > 0 || (!n.empty() && n[0] == '_') || n.size() > 10) {
    err = dberr::InvalidFieldName;
    return;
  }
  // fieldNo may name an existing field or the next free one. Zero means a field of the same name,
  // or else a new one.
  if (fieldNo > s.FieldCount + 1) {
    err = dberr::FieldNumberTooHigh;
    return;
  }
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      err = dberr::InvalidFieldName;
      return;
    }
  bool ok;
  switch (t) {
    case 'C': ok = width <= 254; break;
    case 'N': ok = width <= (s.TableType == 4 ? 20 : 19); break;
    case 'F':
      if (s.TableType != 4) {
        err = dberr::InvalidType;
        return;
      }
      ok = width <= 20;
      break;
    case 'L': ok = width == 1; break;
    case 'D': ok = width == 8; break;
    case 'M': ok = width == 10; break;
    default: err = dberr::InvalidType; return;
  }
  if (!ok) {
    err = dberr::InvalidFieldLength;
    return;
  }
  if (decimals >= width || decimals < 0) {
    err = dberr::InvalidDecimals;
    return;
  }
  // Padded with NULs so it compares equal to names stored from disk or by earlier definitions.
  std::array<char, 10> padded{};
  std::memcpy(padded.data(), n.data(), n.size());
  int no = fieldNo;
  if (no == 0) {
    no = s.FieldCount + 1;
    for (int i = 1; i <= s.FieldCount; ++i)
      if (fields[size_t(i)].Name == padded) {
        no = i;
        break;
      }
  }
  // Another field with this name blocks the definition. Redefining a field under its own name is
  // allowed.
  for (int i = 1; i <= s.FieldCount; ++i)
    if (i != no && fields[size_t(i)].Name == padded) {
      err = dberr::FieldNameInUse;
      return;
    }
  if (no > g_state.MaxFlds) {
    err = dberr::FieldNumberOutOfRange;
    return;
  }
  // Defining the next number grows the table's field count by one.
  if (no > s.FieldCount) s.FieldCount = int16_t(no);
  FieldDesc& f = fields[size_t(no)];
  f.Name = padded;
  f.Type = t;
  f.Width = width;
  f.Decimals = decimals;
  fieldNo = int16_t(no);
  err = 0;
}

void DbWriteHeader(int16_t handle, int16_t& err) {
  DbInit();
  if (int16_t e = CheckHandle(handle)) {
    err = e;
    return;
  }
  TableSlot& s = g_state.TableSlots[size_t(handle)];
  auto& fields = g_state.FieldTable[size_t(handle)];
  if (s.FieldCount < 1) {
    err = dberr::NoFieldsDefined;
    return;
  }
  if (s.FieldCount > g_state.MaxFlds) {
    err = dberr::FieldNumberTooHigh;
    return;
  }
  // Only a table this engine is creating gets new descriptors.
  if ((s.Mode & 3) == 0 || (s.Mode & 3) == 3) {
    err = dberr::InvalidModeForOperation;
    return;
  }
  int16_t tries = 0;
  if (s.Shared) {
    // A shared table locks the whole file, length 0 meaning to the end, while its header is
    // rebuilt. The lock is released after the lambda whatever it returns.
    if (int e = Retry(tries, [&] { return LockRange(s.Fd, true, 0, 0); })) {
      err = int16_t(e);
      return;
    }
  }
  int result = [&]() -> int {
    std::vector<uint8_t> buf(size_t(s.FieldCount) * 32 + 2, 0);
    // sum starts at 1 for the deletion flag, so the first field's offset is 2 and sum ends as the
    // record length.
    int sum = 1;
    for (int i = 1; i <= s.FieldCount; ++i) {
      FieldDesc& f = fields[size_t(i)];
      uint8_t* d = buf.data() + size_t(i - 1) * 32;
      std::memcpy(d, f.Name.data(), 10);
      d[11] = uint8_t(f.Type);
      d[16] = uint8_t(f.Width);
      d[17] = uint8_t(f.Decimals);
      // Any memo field marks the table as version 131, which DbTableInfo reports as having memo.
      if (f.Type == 'M') s.Version = 131;
      f.Offset = int16_t(sum + 1);
      sum += f.Width;
    }
    // Terminator bytes: 13 ends the descriptors and 26 is the end-of-file mark.
    buf[buf.size() - 2] = 13;
    buf[buf.size() - 1] = 26;
    // The descriptors go out first; a refused record length leaves them.
    DropReadAhead(s);
    if (int e = Retry(tries, [&] { return WriteAt(s.Fd, 32, buf.data(), buf.size() - 2); })) return e;
    if (s.TableType == 3 && sum > kLongestRecord) return dberr::RecordTooLong;
    if (sum > 32767) return dberr::Overflow;
    StampToday(s);
    s.RecordCount = 0;
    // Example: 2 fields give 97. The 2-byte write at offset 96 puts 13 at 96 and 26 at 97, where
    // the first appended record will write over it.
    s.HeaderLength = int16_t(32 * s.FieldCount + 33);
    s.RecordLength = int16_t(sum);
    if (int e =
            Retry(tries, [&] { return WriteAt(s.Fd, int64_t(s.HeaderLength) - 1, buf.data() + buf.size() - 2, 2); }))
      return e;
    s.Changed = -1;
    // An exclusive table's header stays in memory until DbClose writes it, because Changed is set.
    if (!s.Exclusive) {
      if (int e = Retry(tries, [&] { return WriteHeaderBytes(s); })) return e;
    }
    return 0;
  }();
  if (s.Shared) {
    const int u = UnlockRange(s.Fd, 0, 0);
    // An unlock error is reported only when the work itself succeeded.
    if (result == 0) result = u;
  }
  err = int16_t(result);
}

void DbCreate(std::string& path, int16_t& handle, const FieldList& fieldList, int16_t mode, int16_t& err) {
  DbInit();
  // Type 4 is asked for when the list has more than 129 rows. DbOpen still lets versions 99 and
  // 139 decide.
  int16_t type = fieldList.size() > 129 ? 4 : 3;
  int16_t h = 0;
  DbOpen(h, err, path, type, mode);
  if (err) return;
  // Rows past the end of the list read as empty text, so a missing row has width 0 and fails as
  // InvalidFieldLength.
  auto cell = [&](size_t row, size_t col) -> const std::string& {
    static const std::string empty;
    return row < fieldList.size() ? fieldList[row][col] : empty;
  };
  auto number = [](const std::string& t) {
    const double v = plat::RoundHalfEven(plat::Val(t));
    return int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  };
  // Row 0, column 0 holds the field count. Rows 1 to count hold decimals, width, type (first
  // letter only) and name in columns 1 to 4.
  const int16_t count = number(cell(0, 0));
  int16_t e = 0;
  for (int i = 1; i <= count && e == 0; ++i) {
    const int16_t decimals = number(cell(size_t(i), 1));
    const int16_t width = number(cell(size_t(i), 2));
    const std::string& typeText = cell(size_t(i), 3);
    const std::string t = typeText.empty() ? "" : plat::AnsiUpperCase(typeText.substr(0, 1));
    const std::string name = plat::AnsiUpperCase(TrimBlanks(cell(size_t(i), 4)));
    int16_t no = int16_t(i);
    DbDefineField(h, e, no, name, t, width, decimals);
  }
  if (e == 0) {
    // FieldCount is set to the requested count, so a count of 0 fails in DbWriteHeader as
    // NoFieldsDefined.
    g_state.TableSlots[size_t(h)].FieldCount = count;
    DbWriteHeader(h, e);
  }
  if (e) {
    // A table that could not be made is not left open for the caller.
    ClearSlot(g_state.TableSlots[size_t(h)]);
    handle = 0;
    err = e;
    return;
  }
  handle = h;
  err = 0;
}

void DbClose(int16_t& handle, int16_t& err, int16_t closeMode) {
  DbInit();
  if (int16_t e = CheckHandle(handle)) {
    err = e;
    return;
  }
  TableSlot& s = g_state.TableSlots[size_t(handle)];
  int16_t tries = 0;
  if (s.Shared) {
    if (int e = Retry(tries, [&] { return LockRange(s.Fd, true, 0, 0); })) {
      err = int16_t(e);
      return;
    }
  }
  // Rereads the header so that a count added by another program is not overwritten by the stamp
  // below.
  if (!s.Exclusive) {
    if (int e = Retry(tries, [&] { return RereadHeader(s); })) {
      err = int16_t(e);
      return;
    }
  }
  // A closeMode of 2 or more closes without stamping the date or writing the header.
  if (closeMode < 2 && s.Changed == -1) {
    StampToday(s);
    if (int e = Retry(tries, [&] { return WriteHeaderBytes(s); })) {
      err = int16_t(e);
      return;
    }
  }
  // The whole-file lock and share lock are not released one by one; closing the descriptor
  // releases them. EINTR is taken as closed.
  if (close(s.Fd) != 0 && errno != EINTR) {
    const int e = Errno();
    s.Fd = -1;
    ClearSlot(s);
    err = int16_t(e);
    return;
  }
  s.Fd = -1;
  ClearSlot(s);
  err = 0;
}

// ---- Records -------------------------------------------------------------

void DbGetRecord(int16_t& handle, int16_t& err, int32_t& recno, std::string& record) {
  DbInit();
  if (int16_t e = CheckHandle(handle)) {
    err = e;
    return;
  }
  TableSlot& s = g_state.TableSlots[size_t(handle)];
  if (s.RecordLength < 1) {
    err = dberr::PoolInvalid;
    return;
  }
  int16_t tries = 0;
  if (!s.Exclusive) {
    if (int e = Retry(tries, [&] { return RereadHeader(s); })) {
      err = int16_t(e);
      return;
    }
  }
  int64_t n;
  // recno 0 reads the next record and -1 the previous one; any other value is a record number.
  // With current record 5, 0 reads 6 and -1 reads 4.
  if (recno == 0) {
    n = int64_t(s.CurrentRecord) + 1;
    if (n > s.RecordCount) {
      err = dberr::InvalidRecordNumber;
      return;
    }
  } else if (recno == -1) {
    n = int64_t(s.CurrentRecord) - 1;
    if (n < 1) {
      err = dberr::InvalidRecordNumber;
      return;
    }
  } else {
    n = recno;
    if (n > s.RecordCount || n < 1) {
      err = dberr::InvalidRecordNumber;
      return;
    }
  }
  if (s.RecordLength > kLongestRecord) {
    err = dberr::PoolInvalid;
    return;
  }
  // Bytes past the end of the file stay as spaces.
  record.assign(size_t(s.RecordLength), ' ');
  // The current record moves before the read, so it stays moved even when the read then fails.
  s.CurrentRecord = int32_t(n);
  // Example: header 97, record length 16 and record 3 give offset 97 + 2*16 = 129.
  const int64_t off = int64_t(s.HeaderLength) + (n - 1) * int64_t(s.RecordLength);
  if (s.Exclusive) {
    // Whole blocks of records at a time for a table the engine has to itself.
    const int64_t len = s.RecordLength;
    auto inCache = [&] {
      return s.ReadAheadAt >= 0 && off >= s.ReadAheadAt && off + len <= s.ReadAheadAt + int64_t(s.ReadAhead.size());
    };
    if (!inCache()) {
      constexpr size_t kBlock = 64 * 1024;
      // At least 64 KiB is read from this record onward. Later reads inside that block are copied
      // from memory until a write drops the cache.
      s.ReadAhead.resize(std::max<size_t>(kBlock, size_t(len)));
      size_t got = 0;
      s.ReadAheadAt = -1;
      if (int e = Retry(tries, [&] { return ReadAt(s.Fd, off, s.ReadAhead.data(), s.ReadAhead.size(), &got); })) {
        err = int16_t(e);
        return;
      }
      // A short read near the end of the file keeps a smaller block. have then copies only what is
      // there.
      s.ReadAhead.resize(got);
      s.ReadAheadAt = off;
    }
    const int64_t from = off - s.ReadAheadAt;
    const int64_t have = std::min<int64_t>(len, int64_t(s.ReadAhead.size()) - from);
    if (have > 0) std::memcpy(record.data(), s.ReadAhead.data() + from, size_t(have));
  } else if (int e = Retry(tries, [&] { return ReadAt(s.Fd, off, record.data(), record.size()); })) {
    err = int16_t(e);
    return;
  }
  recno = int32_t(n);
  err = 0;
}

void DbPutRecord(int16_t& handle, int16_t& err, int32_t& recno, const std::string& record) {
  DbInit();
  if (int16_t e = CheckHandle(handle)) {
    err = e;
    return;
  }
  TableSlot& s = g_state.TableSlots[size_t(handle)];
  int16_t tries = 0;
  if (!s.Exclusive) {
    if (int e = Retry(tries, [&] { return RereadHeader(s); })) {
      err = int16_t(e);
      return;
    }
  }
  // At least one byte is locked, because a length of 0 would lock to the end of the file.
  const int64_t headerBytes = s.HeaderLength > 0 ? s.HeaderLength : 1;
  if (s.Shared) {
    if (int e = Retry(tries, [&] { return LockRange(s.Fd, true, 0, headerBytes); })) {
      err = int16_t(e);
      return;
    }
    // The header is read again under the lock so an append uses the latest count. Two programs
    // appending then do not pick the same record number.
    if (int e = Retry(tries, [&] { return RereadHeader(s); })) {
      UnlockRange(s.Fd, 0, headerBytes);
      err = int16_t(e);
      return;
    }
  }
  int result = [&]() -> int {
    int64_t n;
    // recno 0 appends. Any other value overwrites that existing record.
    const bool append = recno == 0;
    if (append) {
      n = int64_t(s.RecordCount) + 1;
      if (n > INT32_MAX) return dberr::InvalidRecordNumber;
    } else {
      n = recno;
      if (n > s.RecordCount || n < 1) return dberr::InvalidRecordNumber;
    }
    // record must be exactly one whole record, deletion flag included.
    if (s.RecordLength < 1 || record.size() != size_t(s.RecordLength)) return dberr::RecordLengthMismatch;
    int16_t lockErr = 0;
    if (append && s.Shared) DbLockRecord(handle, lockErr, int32_t(n), 1);
    const int64_t off = int64_t(s.HeaderLength) + (n - 1) * int64_t(s.RecordLength);
    // The read-ahead block could hold this record's old bytes, so it is discarded before writing.
    DropReadAhead(s);
    if (int e = Retry(tries, [&] { return WriteAt(s.Fd, off, record.data(), record.size()); })) return e;
    const int32_t countBefore = s.RecordCount;
    if (append) s.RecordCount = int32_t(n);
    if (!s.Exclusive) {
      if (int e = Retry(tries, [&] { return WriteHeaderBytes(s); })) {
        // The record may be in the file, but the table does not count it.
        s.RecordCount = countBefore;
        return e;
      }
    }
    if (append) {
      recno = int32_t(n);
      if (s.Shared) DbLockRecord(handle, lockErr, int32_t(n), 1);
    }
    s.Changed = -1;
    return 0;
  }();
  if (s.Shared) {
    const int u = UnlockRange(s.Fd, 0, headerBytes);
    if (result == 0) result = u;
  }
  err = int16_t(result);
}

void DbLockRecord(int16_t& /*handle*/, int16_t& err, int32_t /*record*/, int32_t /*count*/) {
  DbInit();
  err = 0;
}

void DbAppend(int16_t& handle, int16_t& err, int16_t& count, std::vector<std::string>& fields, int32_t& recno) {
  DbInit();
  if (int16_t e = CheckHandle(handle)) {
    err = e;
    return;
  }
  const TableSlot& s = g_state.TableSlots[size_t(handle)];
  const auto& descs = g_state.FieldTable[size_t(handle)];
  // fields[0] is the deletion flag on input and receives the built record on output. Values are
  // read from fields[1] onward.
  const int upper = fields.empty() ? 0 : int(std::min<size_t>(fields.size() - 1, 32767));
  int c = count;
  // A count of 0 or less means every value supplied. It is then cut to the table's fields and the
  // values given, and count reports what was used.
  if (c <= 0) c = upper;
  c = std::min({c, int(s.FieldCount), upper});
  if (c < 0) c = 0;
  count = int16_t(c);
  if (s.RecordLength < 1) {
    err = dberr::RecordLengthMismatch;
    return;
  }
  std::string rec(size_t(s.RecordLength), ' ');
  for (int i = 1; i <= c; ++i) {
    const FieldDesc& f = descs[size_t(i)];
    // A field never given an offset or width is refused before the bounds check below.
    if (f.Offset == 0 || f.Width == 0) {
      err = dberr::InvalidFieldLength;
      return;
    }
    if (f.Offset < 1 || f.Width < 0 || int(f.Offset) + f.Width - 1 > s.RecordLength) {
      err = dberr::RecordLengthMismatch;
      return;
    }
    std::string v = fields[size_t(i)];
    const size_t w = size_t(f.Width);
    if (f.Type == 'N') {
      // Numbers are right-aligned and cut to the width: "42" in width 5 becomes "   42", and a
      // longer value keeps its left part.
      if (v.size() < w) v.insert(0, w - v.size(), ' ');
      else v.resize(w);
    } else if (f.Type == 'D' && !TrimBlanks(v).empty()) {
      int y, m, d;
      // A non-blank date goes through DbParseDate and is stored as YYYYMMDD. A blank date stays
      // blank.
      if (!DbParseDate(v, y, m, d)) {
        err = dberr::InvalidDateString;
        return;
      }
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
      v = buf;
    }
    if (v.size() < w) v.append(w - v.size(), ' ');
    else v.resize(w);
    rec.replace(size_t(f.Offset) - 1, w, v);
  }
  // The first character of fields[0], such as "*", becomes the deletion flag; otherwise it stays a
  // space.
  if (!fields.empty() && !fields[0].empty()) rec[0] = fields[0][0];
  if (fields.empty()) fields.resize(1);
  fields[0] = rec;
  // recno is passed on as given: 0 appends and reports the new number, and any other value
  // replaces that record.
  DbPutRecord(handle, err, recno, rec);
}

}  // namespace DBFENG
