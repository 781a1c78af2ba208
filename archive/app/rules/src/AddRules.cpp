/*
 * Holds the helpers behind the Add dialog and the naming of new archives. They map dialog indices
 * to a compression level, add options and span choices, and recognise an empty archive file that
 * an add may replace. They also rewrite the list of paths, turning folders into wildcards and
 * cutting the paths to their common folder, name new archives, and turn pipe-separated filter
 * strings into dialog filter lines. Apart from IsDisposableEmptyArchive, which reads the file
 * itself, they take file tests as function arguments, so they work without the component.
 */
#include "app/AddRules.h"

#include "app/Paths.h"
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvok {

using zip::AddOptsEnum;

int CompLevelFor(int compressionIndex, int current) {
  // Index 0 is the highest level and 4 stores without compression. Index 2 gives 5; an index such
  // as -1 or 5 keeps current.
  static const int levels[] = {9, 7, 5, 2, 0};
  return compressionIndex >= 0 && compressionIndex <= 4 ? levels[compressionIndex] : current;
}

zip::AddOpts AddOptionsFor(const AddChoices& c) {
  zip::AddOpts o;
  // Index 0, like any index not listed, adds no action option.
  switch (c.AddActionIndex) {
    case 1: o.Include(AddOptsEnum::AddFreshen); break;
    case 2: o.Include(AddOptsEnum::AddMove); break;
    case 3: o.Include(AddOptsEnum::AddUpdate); break;
    default: break;
  }
  if (c.AddSystemFiles) o.Include(AddOptsEnum::AddHiddenFiles);
  // Span index 0 spans, 1 spans and erases, and 2 (which SpanIndexFor falls back to) adds no span
  // option.
  if (c.AddSpanIndex == 0) o.Include(AddOptsEnum::AddDiskSpan);
  if (c.AddSpanIndex == 1) o.Include(AddOptsEnum::AddDiskSpanErase);
  if (c.AddIncludeFolders) o.Include(AddOptsEnum::AddRecurseDirs);
  return o;
}

SpanList SpanListFor(bool removableDrive, bool archiveExists) {
  // Spanning is offered only for a new archive on a removable drive; otherwise the list holds one
  // explanatory line and the second value is false.
  if (!removableDrive) return {{"Removable media only"}, false};
  if (archiveExists) return {{"File already exists"}, false};
  return {{kAddSpans[0], kAddSpans[1], kAddSpans[2]}, true};
}

uint8_t SpanIndexFor(bool removableDrive, bool archiveExists, int selection) {
  // Example: on a removable drive with no existing archive, selection 1 gives 1, while selection
  // 3, or any selection on a fixed drive, gives 2.
  if (!removableDrive || archiveExists || selection < 0 || selection > 2) return 2;
  return uint8_t(selection);
}

bool IsDisposableEmptyArchive(const std::string& path) {
  // O_NOFOLLOW makes a symbolic link fail to open, which gives false. O_NONBLOCK keeps the open
  // from waiting on a FIFO, which S_ISREG then refuses.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool result = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_size == 0) {
      result = true;
    } else if (st.st_size == 22) {
      unsigned char b[22];
      if (plat::io::ReadAt(fd, b, sizeof b, 0) == 22) {
        // The end signature, then disk numbers and counts that say "empty".
        bool zeros = true;
        // Bytes 4 to 19 hold the disk numbers, entry counts, directory size and offset; bytes 20
        // and 21 hold the comment length. All of them must be zero.
        for (int i = 4; i < 20; ++i) zeros &= b[i] == 0;
        result = b[0] == 0x50 && b[1] == 0x4B && b[2] == 0x05 && b[3] == 0x06 && zeros && b[20] == 0 && b[21] == 0;
      }
    }
  }
  ::close(fd);
  return result;
}

void PreparePaths(std::vector<std::string>& paths, const std::function<bool(const std::string&)>& isFolder) {
  for (auto& p : paths) {
    // The root "/" keeps its slash.
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    if (isFolder(p)) p += p == "/" ? "*.*" : "/*.*";
  }
}

namespace {

// Empty pieces are dropped, so "//a/b/" splits into "a" and "b".
std::vector<std::string> Components(const std::string& folder) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < folder.size()) {
    size_t j = folder.find('/', i);
    if (j == std::string::npos) j = folder.size();
    if (j > i) parts.push_back(folder.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// The folder part of a path without its trailing "/"; "/" for the root,
// "" for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Example: "/home/u/a/x.txt" and "/home/u/b/y.txt" give "/home/u", and the paths become "a/x.txt"
// and "b/y.txt".
std::string CommonFolder(std::vector<std::string>& paths, bool keepFolderNames) {
  if (paths.empty()) return "";
  bool absolute = true;
  std::vector<std::string> common;
  bool first = true;
  for (const auto& p : paths) {
    std::string folder = FolderOf(p);
    if (keepFolderNames && p.find('*') != std::string::npos && !folder.empty()) folder = FolderOf(folder);
    // A file directly under the root empties the common part for good, so the result is "/". A
    // bare name also makes the result "".
    if (folder.empty() || folder == "/") {
      if (folder.empty()) absolute = false;
      common.clear();
      first = false;
      continue;
    }
    std::vector<std::string> parts = Components(folder);
    if (first) {
      common = parts;
      first = false;
      continue;
    }
    size_t n = 0;
    while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
    // The common part only shrinks, to the longest run of leading components shared so far.
    common.resize(n);
  }
  // A bare name among them has no folder in common with anything.
  if (!absolute) return "";
  std::string folder;
  for (const auto& c : common) folder += "/" + c;
  const std::string prefix = folder + "/";
  for (auto& p : paths) {
    // Only paths under the prefix are cut. With the root as the common folder the prefix is "/",
    // so "/etc/x" becomes "etc/x".
    if (p.compare(0, prefix.size(), prefix) == 0) p.erase(0, prefix.size());
  }
  return folder.empty() ? "/" : folder;
}

std::string NewArchiveName(const std::string& chosen) {
  if (chosen.size() >= 4 && chosen.compare(chosen.size() - 4, 4, ".zip") == 0) return chosen;
  return chosen + ".zip";
}

std::string UniqueArchiveName(const std::string& base, const std::function<bool(const std::string&)>& exists) {
  // Numbering starts at 2: "/u/tools" tries "/u/tools[2].zip", then "[3]", and so on, with no
  // upper bound.
  for (int n = 2;; ++n) {
    std::string name = base + "[" + std::to_string(n) + "].zip";
    if (!exists(name)) return name;
  }
}

std::string QuickAddArchiveName(const std::string& path, const std::function<bool(const std::string&)>& exists) {
  const std::string base = RemoveExtension(path);
  const std::string plain = base + ".zip";
  // The plain ".zip" name is tried first; numbered names come only when it is taken.
  return exists(plain) ? UniqueArchiveName(base, exists) : plain;
}

std::vector<std::string> DialogNameFilters(const std::string& filter) {
  std::vector<std::string> parts;
  size_t i = 0;
  // Because of "<=", a trailing "|" yields an empty last piece. The pairing loop below drops a
  // text that has no mask list.
  while (i <= filter.size()) {
    size_t j = filter.find('|', i);
    if (j == std::string::npos) j = filter.size();
    parts.push_back(filter.substr(i, j - i));
    i = j + 1;
  }
  std::vector<std::string> out;
  for (size_t k = 0; k + 1 < parts.size(); k += 2) {
    std::string text = parts[k];
    std::string masks;
    size_t m = 0;
    const std::string& list = parts[k + 1];
    while (m <= list.size()) {
      size_t e = list.find(';', m);
      if (e == std::string::npos) e = list.size();
      std::string mask = list.substr(m, e - m);
      while (!mask.empty() && mask.front() == ' ') mask.erase(0, 1);
      while (!mask.empty() && mask.back() == ' ') mask.pop_back();
      // A "*.*" mask would miss names without a dot, so it becomes "*".
      if (mask == "*.*") mask = "*";
      if (!mask.empty()) masks += (masks.empty() ? "" : " ") + mask;
      m = e + 1;
    }
    // An empty mask list matches everything.
    if (masks.empty()) masks = "*";
    // "All files (*.*)": the list in the text is replaced by the real one.
    if (!text.empty() && text.back() == ')') {
      const size_t open = text.rfind('(');
      if (open != std::string::npos) {
        text.erase(open);
        while (!text.empty() && text.back() == ' ') text.pop_back();
      }
    }
    // "All files (*.*)" with "*.*" gives "All files (*)".
    out.push_back(text + " (" + masks + ")");
  }
  return out;
}

std::string TrimInitialDir(const std::string& dir) {
  // The root "/" stays as it is.
  if (dir.size() > 1 && dir.back() == '/') return dir.substr(0, dir.size() - 1);
  return dir;
}

}  // namespace arvok
