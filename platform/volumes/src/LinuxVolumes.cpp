/*
 * Reads the kernel's mount table and sysfs to answer volume queries for drive roots on Linux.
 * ParseMountInfo turns mountinfo text into MountEntry records, and MountOf and FindMount pick the
 * entry for a path or a root. RemovableDevice reads the removable flag under sysBlockPath.
 * FindMount also keeps two maps under mutex_: remounted_ sends a root to the path a format
 * remounted it at, and known_ remembers each root's device numbers and removable flag so that a
 * later disk in the same drive can be followed. The query methods build on FindMount and fall back
 * to RemovableWithoutDisk when no mount is found.
 */
#include "platform/Volumes.h"
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace plat {

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string UnescapeOctal(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Three characters must follow the backslash; a backslash without a valid escape is copied as
    // it stands.
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        // Three octal digits: \040 gives 0*64 + 4*8 + 0 = 32, a blank. Holding the first digit to
        // 0-3 keeps the value within one byte.
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Read with plain calls: a stream would set up the locale machinery of the
// whole process for one small file.
std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // An unreadable file gives an empty string, which parses to no mounts.
  if (fd < 0) return {};
  std::string out;
  char buf[16384];
  // Reads until end of file or the first error; a short read just loops.
  for (ssize_t n; (n = plat::io::Read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

// The words of a line, split at blanks as a stream reads them.
void SplitWords(std::string_view line, std::vector<std::string>& words) {
  // The vector is cleared first, so one vector can be reused for every line.
  words.clear();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    const size_t from = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > from) words.emplace_back(line.substr(from, i - from));
  }
}

std::string StripSlash(const std::string& p) {
  // The root "/" keeps its slash, while "/mnt/" becomes "/mnt".
  if (p.size() > 1 && p.back() == '/') return p.substr(0, p.size() - 1);
  return p;
}

std::string Canonical(const std::string& p) {
  std::error_code ec;
  // Any error yields an empty string, which callers treat as failure; weakly_canonical lets the
  // last parts of the path not exist.
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  if (ec) return {};
  return c.string();
}

bool HoldsPath(const std::string& mountPoint, const std::string& path) {
  // Every absolute path lies under the root.
  if (mountPoint == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
  // Matches only at a component boundary: "/mnt" holds "/mnt" and "/mnt/a" but not "/mntx".
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

// Lines that lack the separator, a major:minor pair or an absolute mount point are dropped without
// an error.
std::vector<MountEntry> LinuxVolumes::ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> out;
  std::vector<std::string> f;
  for (size_t at = 0; at < text.size();) {
    // A last line without a newline ends at the end of the text.
    const size_t end = std::min(text.find('\n', at), text.size());
    SplitWords(std::string_view(text).substr(at, end - at), f);
    at = end + 1;
    // id parent maj:min root mountpoint options [optional...] - fstype source superopts
    size_t dash = 0;
    // The first six fields are fixed, so the search starts at index 6, and index 0 can mark the
    // separator as not found.
    for (size_t i = 6; i < f.size(); ++i)
      if (f[i] == "-") {
        dash = i;
        break;
      }
    // A file system type must follow the separator.
    if (dash == 0 || dash + 1 >= f.size()) continue;
    MountEntry e;
    const std::string& mm = f[2];
    const size_t colon = mm.find(':');
    if (colon == std::string::npos) continue;
    // stoul throws on a non-number, and the line is then skipped.
    try {
      e.major = static_cast<unsigned>(std::stoul(mm.substr(0, colon)));
      e.minor = static_cast<unsigned>(std::stoul(mm.substr(colon + 1)));
    } catch (...) {
      continue;
    }
    e.mountPoint = StripSlash(UnescapeOctal(f[4]));
    if (e.mountPoint.empty() || e.mountPoint[0] != '/') continue;
    e.fsType = f[dash + 1];
    // The source stays empty when the line ends after the type.
    if (dash + 2 < f.size()) e.source = UnescapeOctal(f[dash + 2]);
    out.push_back(std::move(e));
  }
  return out;
}

const MountEntry* LinuxVolumes::MountOf(const std::vector<MountEntry>& mounts, const std::string& absPath) {
  const MountEntry* best = nullptr;
  for (const MountEntry& m : mounts) {
    if (!HoldsPath(m.mountPoint, absPath)) continue;
    // Longer mount points win; of equal ones the later mount lies on top.
    if (!best || m.mountPoint.size() >= best->mountPoint.size()) best = &m;
  }
  return best;
}

// Only exact matches count: "nfs4" is listed apart from "nfs", and any name not in the list counts
// as local.
bool LinuxVolumes::IsNetworkFs(const std::string& t) {
  static const char* const kNet[] = {
      "nfs",  "nfs4",      "cifs",           "smb3",  "smbfs",       "sshfs",       "fuse.sshfs", "afs",  "ncpfs", "9p",
      "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs2", "fuse.rclone", "lustre",     "gfs2", "ocfs2"};
  for (const char* n : kNet)
    if (t == n) return true;
  return false;
}

std::string LinuxVolumes::UnescapeUdev(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
      // udev escapes bytes as \xHH, so "\x20" becomes a blank.
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// An empty argument reads the live mount table; a non-empty one is parsed in its place.
std::vector<std::string> ListDriveRoots(const std::string& mountInfoText) {
  const std::vector<MountEntry> mounts =
      LinuxVolumes::ParseMountInfo(mountInfoText.empty() ? ReadFile("/proc/self/mountinfo") : mountInfoText);
  // The root always comes first, even when the table is empty.
  std::vector<std::string> roots{"/"};
  for (const MountEntry& m : mounts) {
    const std::string& p = m.mountPoint;
    if (p == "/" || p.rfind("/proc", 0) == 0 || p.rfind("/sys", 0) == 0 || p.rfind("/dev", 0) == 0 ||
        p.rfind("/run", 0) == 0)
      continue;
    // A mount is kept only when a /dev device or a network file system backs it, which drops
    // sources such as tmpfs.
    if (m.source.rfind("/dev/", 0) != 0 && !LinuxVolumes::IsNetworkFs(m.fsType)) continue;
    // A mount point that is mounted twice is listed once, in the order first seen.
    if (std::find(roots.begin(), roots.end(), p) == roots.end()) roots.push_back(p);
  }
  return roots;
}

std::vector<MountEntry> LinuxVolumes::ReadMounts() const { return ParseMountInfo(ReadFile(mountInfoPath)); }

bool LinuxVolumes::RemovableDevice(unsigned major, unsigned minor) const {
  // Major 0 returns false without looking in sysfs.
  if (major == 0) return false;
  std::error_code ec;
  // The major:minor entry under sysBlockPath resolves to the device's own directory.
  const fs::path dir = fs::canonical(sysBlockPath + "/" + std::to_string(major) + ":" + std::to_string(minor), ec);
  if (ec) return false;
  // A partition carries no flag of its own: its disk does.
  std::string flag = ReadFile((dir / "removable").string());
  // The parent disk's flag is read only when the device has no flag of its own and is a partition.
  if (flag.empty() && fs::exists(dir / "partition", ec)) flag = ReadFile((dir.parent_path() / "removable").string());
  // A flag of "1" means removable; a missing file counts as fixed.
  return !flag.empty() && flag[0] == '1';
}

bool LinuxVolumes::FindMount(const std::string& root, MountEntry& out) const {
  if (root.empty()) return false;
  // Both maps are keyed with a trailing slash, so "/mnt/x" and "/mnt/x/" share their entries.
  const std::string key = WithTrailingSlash(root);
  std::string want;
  KnownDrive known;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto moved = remounted_.find(key);
    // After a format, the drive is looked up where it was remounted.
    want = StripSlash(moved == remounted_.end() ? root : moved->second);
    const auto k = known_.find(key);
    if (k != known_.end()) known = k->second;
  }
  const std::vector<MountEntry> mounts = ReadMounts();
  const MountEntry* found = nullptr;
  for (const MountEntry& m : mounts)
    if (m.mountPoint == want) found = &m;  // the last one lies on top
  // Only a root once seen on a removable device is followed by its device number.
  if (!found && known.removable) {
    // Another disk in the same drive: the desktop mounts each disk under
    // a path of its own, so the drive is followed by its device.
    for (const MountEntry& m : mounts)
      if (m.major == known.major && m.minor == known.minor) found = &m;
    if (found) {
      out = *found;
      return true;
    }
  }
  if (!found) return false;
  // The device is recorded only when it differs from the known one. Network and major-0 mounts are
  // never recorded, and the sysfs read runs before the lock is taken again.
  if (found->major != 0 && !IsNetworkFs(found->fsType) &&
      (found->major != known.major || found->minor != known.minor)) {
    const KnownDrive seen{found->major, found->minor, RemovableDevice(found->major, found->minor)};
    std::lock_guard<std::mutex> lock(mutex_);
    known_[key] = seen;
  }
  out = *found;
  return true;
}

bool LinuxVolumes::RemovableWithoutDisk(const std::string& root) const {
  if (root.empty()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto k = known_.find(WithTrailingSlash(root));
    // Only a root recorded as removable can be without a disk; an unknown or fixed root returns
    // false.
    if (k == known_.end() || !k->second.removable) return false;
  }
  MountEntry m;
  // True when the drive is known but no mount is found now, either by path or by device.
  return !FindMount(root, m);
}

std::string LinuxVolumes::DriveRootOf(const std::string& path) {
  if (path.empty()) return {};
  // The path is made absolute and resolved first, so it is compared in the same form as the mount
  // points.
  const std::string abs = Canonical(path);
  if (abs.empty()) return {};
  const std::vector<MountEntry> mounts = ReadMounts();
  const MountEntry* m = MountOf(mounts, abs);
  // Gives the innermost mount point with a trailing slash, or an empty string when none matches.
  return m ? WithTrailingSlash(m->mountPoint) : std::string();
}

bool LinuxVolumes::DriveExists(const std::string& root) {
  MountEntry m;
  return FindMount(root, m) || RemovableWithoutDisk(root);
}

DriveType LinuxVolumes::GetDriveType(const std::string& root) {
  MountEntry m;
  // A known removable drive with no disk reads as Removable; any other unmounted root reads as
  // NoRootDir.
  if (!FindMount(root, m)) return RemovableWithoutDisk(root) ? DriveType::Removable : DriveType::NoRootDir;
  if (IsNetworkFs(m.fsType)) return DriveType::Remote;
  // Network mounts count as Remote before the removable flag is asked.
  return RemovableDevice(m.major, m.minor) ? DriveType::Removable : DriveType::Fixed;
}

bool LinuxVolumes::GetVolumeInformation(const std::string& root, VolumeInfo& info, int* error) {
  // Reset first, so a failure leaves no stale fields.
  info = VolumeInfo{};
  MountEntry m;
  if (!FindMount(root, m)) {
    if (error) *error = RemovableWithoutDisk(root) ? volerr::NotReady : volerr::PathNotFound;
    return false;
  }
  struct statvfs sv {};
  // A mount that statvfs cannot read counts as not ready.
  if (::statvfs(m.mountPoint.c_str(), &sv) != 0) {
    if (error) *error = volerr::NotReady;
    return false;
  }
  info.fileSystem = m.fsType;
  // Label and serial from udev's links to the mount's device, when there are any.
  const std::string dev = !m.source.empty() && m.source[0] == '/' ? Canonical(m.source) : std::string();
  if (!dev.empty()) {
    std::error_code ec;
    // An error while listing ends the loop and leaves the label empty.
    for (fs::directory_iterator it(diskByLabelPath, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code ec2;
      // A link counts when it resolves to the same device path as the mount's source.
      if (fs::canonical(it->path(), ec2).string() == dev && !ec2) {
        info.label = UnescapeUdev(it->path().filename().string());
        break;
      }
    }
    for (fs::directory_iterator it(diskByUuidPath, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code ec2;
      if (fs::canonical(it->path(), ec2).string() == dev && !ec2) {
        uint32_t serial = 0;
        int digits = 0;
        // The first eight hex digits of the UUID name form the serial, with dashes skipped:
        // "1A2B-3C4D" gives 0x1A2B3C4D. A shorter name gives fewer digits.
        for (char c : it->path().filename().string()) {
          if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
          serial = serial << 4 | static_cast<uint32_t>(std::stoi(std::string(1, c), nullptr, 16));
          if (++digits == 8) break;
        }
        info.serial = serial;
        break;
      }
    }
  }
  if (error) *error = volerr::None;
  return true;
}

bool LinuxVolumes::GetDiskFreeSpace(const std::string& root, int64_t& freeBytes, int64_t& totalBytes) {
  // -1 in both values marks that there is no answer.
  freeBytes = totalBytes = -1;
  if (root.empty()) return false;
  MountEntry m;
  std::string at = root;
  // A root that is not found and is not a known removable drive is passed to statvfs as given.
  if (FindMount(root, m)) at = m.mountPoint;
  else if (RemovableWithoutDisk(root)) return false;  // no disk in the drive
  struct statvfs sv {};
  if (::statvfs(at.c_str(), &sv) != 0) return false;
  // f_frsize is the unit of the block counts; when it is zero, f_bsize is used.
  const uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  // f_bavail counts the blocks open to unprivileged users, so 1000 blocks of 4096 bytes give
  // 4096000.
  freeBytes = static_cast<int64_t>(static_cast<uint64_t>(sv.f_bavail) * unit);
  totalBytes = static_cast<int64_t>(static_cast<uint64_t>(sv.f_blocks) * unit);
  return true;
}

}  // namespace plat
