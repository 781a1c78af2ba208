#include "platform/Trash.h"

#include "platform/FileIo.h"
#include "platform/TempNames.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr std::string_view kInfoTail = ".trashinfo";

std::string ErrText(int e) { return std::strerror(e); }

// Creates every missing folder of path with the given mode.
int MakeFolders(const std::string& path, mode_t mode) {
  if (path.empty()) return EINVAL;
  std::string part;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    part = path.substr(0, pos);
    if (part.empty()) continue;
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string DirName(const std::string& p) {
  size_t s = p.find_last_of('/');
  if (s == std::string::npos) return ".";
  if (s == 0) return "/";
  return p.substr(0, s);
}

std::string BaseName(const std::string& p) {
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// The absolute path of p with its folder resolved but its last component
// kept, so a symbolic link is trashed itself and not its target.
bool AbsolutePath(const std::string& p, std::string& out) {
  std::string trimmed = p;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::string base = BaseName(trimmed);
  if (base.empty() || base == "." || base == "..") return false;
  char buf[PATH_MAX];
  if (!::realpath(DirName(trimmed).c_str(), buf)) return false;
  std::string dir = buf;
  out = (dir == "/" ? "" : dir) + "/" + base;
  return true;
}

// The top folder of the file system holding dir: walk up while the device
// stays the same.
std::string TopFolder(const std::string& dir, dev_t dev) {
  std::string cur = dir;
  while (cur != "/") {
    std::string up = DirName(cur);
    struct stat st {};
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
    cur = up;
  }
  return cur;
}

struct TrashPlace {
  std::string dir;     // the trash folder (holding files/ and info/)
  std::string prefix;  // what Path= is relative to ("" = absolute)
};

// The top-folder trash of a file system: $top/.Trash/$uid when the
// administrator's .Trash is a real sticky folder, else $top/.Trash-$uid.
int TopFolderTrash(const std::string& top, TrashPlace& place) {
  const std::string uid = std::to_string(::getuid());
  const std::string root = top == "/" ? "" : top;
  struct stat st {};
  std::string shared = root + "/.Trash";
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    std::string mine = shared + "/" + uid;
    if ((::mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST) && ::lstat(mine.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
      place = {mine, top};
      return 0;
    }
  }
  std::string own = root + "/.Trash-" + uid;
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  if (::lstat(own.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return EPERM;
  place = {own, top};
  return 0;
}

std::string DeletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

// Reserves a name in the trash by creating its info file exclusively: the
// descriptor of the info file, or -1 with errno (EEXIST: no free name).
int ReserveName(const std::string& files, const std::string& info, const std::string& base, std::string& name,
                std::string& infoPath) {
  for (int n = 1; n < 100000; ++n) {
    // The info file's name is the name in the trash and ".trashinfo": a
    // name the disk took is cut short to leave room for it.
    const std::string number = n == 1 ? "" : "." + std::to_string(n);
    name = io::NameWithRoomFor(info, base, number.size() + kInfoTail.size()) + number;
    infoPath = info + "/" + name + std::string(kInfoTail);
    struct stat st {};
    if (::lstat((files + "/" + name).c_str(), &st) == 0) continue;
    const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, const std::string& s) { return plat::io::Write(fd, s.data(), s.size()); }

}  // namespace

std::string HomeTrashDir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/Trash";
}

std::string TrashInfoPathEncode(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

TrashResult MoveToTrash(const std::string& path) {
  TrashResult r;
  auto fail = [&r](int e, const std::string& why) {
    r.error = e ? e : EIO;
    r.message = why + ": " + ErrText(r.error);
    return r;
  };
  std::string abs;
  if (!AbsolutePath(path, abs)) return fail(errno ? errno : EINVAL, "Cannot resolve " + path);
  struct stat file {};
  if (::lstat(abs.c_str(), &file) != 0) return fail(errno, "Cannot trash " + abs);

  // The home trash when it lies on the file's own file system.
  // Its device is that of its nearest existing folder, so a broken home
  // trash is an error and never sends the file elsewhere.
  TrashPlace place;
  std::string home = HomeTrashDir();
  std::string probe = home;
  struct stat hs {};
  while (::stat(probe.c_str(), &hs) != 0 && probe != "/") probe = DirName(probe);
  int e = 0;
  if (hs.st_dev == file.st_dev) {
    if ((e = MakeFolders(home, 0700)) != 0) return fail(e, "Cannot make " + home);
    place = {home, ""};
  } else {
    std::string top = TopFolder(DirName(abs), file.st_dev);
    if (int te = TopFolderTrash(top, place)) return fail(te, "No trash folder for " + abs);
  }
  const std::string files = place.dir + "/files";
  const std::string info = place.dir + "/info";
  if ((e = MakeFolders(files, 0700)) != 0) return fail(e, "Cannot make " + files);
  if ((e = MakeFolders(info, 0700)) != 0) return fail(e, "Cannot make " + info);

  std::string recorded = abs;
  if (!place.prefix.empty() && place.prefix != "/") recorded = abs.substr(place.prefix.size() + 1);
  else if (place.prefix == "/") recorded = abs.substr(1);

  const std::string base = BaseName(abs);
  std::string name, infoPath;
  const int fd = ReserveName(files, info, base, name, infoPath);
  if (fd < 0 && errno != EEXIST) return fail(errno, "Cannot write " + infoPath);
  if (fd < 0) return fail(EEXIST, "No free name in the trash for " + base);
  std::string text = "[Trash Info]\nPath=" + TrashInfoPathEncode(recorded) + "\nDeletionDate=" + DeletionDate() + "\n";
  bool ok = WriteAll(fd, text);
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    int we = errno;
    ::unlink(infoPath.c_str());
    return fail(we, "Cannot write " + infoPath);
  }
  const std::string target = files + "/" + name;
  if (::rename(abs.c_str(), target.c_str()) != 0) {
    int re = errno;
    ::unlink(infoPath.c_str());
    return fail(re, "Cannot move " + abs + " to the trash");
  }
  r.trashedAs = target;
  r.infoFile = infoPath;
  return r;
}

}  // namespace plat
