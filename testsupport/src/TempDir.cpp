/*
 * Gives tests temporary folders under TMPDIR in a plain textual form, and removes whole trees even
 * where a test took permissions away. It reads and writes whole files, builds names and folder
 * chains longer than usual, and sets environment variables that the destructor puts back.
 * Constructors that make folders either throw or record whether they succeeded; destructors undo
 * their work without reporting.
 */
#include "testsupport/TempDir.h"
#include "testsupport/Env.h"
#include "testsupport/Files.h"
#include "testsupport/LongName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

std::string TempRoot() {
  const char* t = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is used; an unset, empty or relative one gives /tmp.
  if (!t || *t != '/') return "/tmp";
  // Tests compare their paths as text with what the programs show: the
  // folder in its plain form, without "//", "." or ".." or a trailing "/".
  std::string plain = std::filesystem::path(t).lexically_normal().string();
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  return plain == "/" ? "/tmp" : plain;
}

std::string ScratchBase() {
  constexpr size_t kLongest = 16;  // leaves room under the scratch folder for a catalog's paths
  const std::string root = TempRoot();
  // A root longer than 16 bytes, such as "/var/tmp/scratch/x" (18), falls back to /tmp.
  return root.size() <= kLongest ? root : "/tmp";
}

TempDir::TempDir(std::string_view prefix) {
  std::string tmpl = TempRoot() + "/" + std::string(prefix) + ".XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder " + tmpl + ": " + std::strerror(errno));
  path_ = tmpl;
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

namespace {
void Remove(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
  if (DIR* d = ::opendir(path.c_str())) {
    // Names are gathered and the stream closed before recursing, so only one directory is open at
    // a time.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    ::closedir(d);
    for (const std::string& n : names) Remove(path + "/" + n);
  }
  ::rmdir(path.c_str());
}
}  // namespace

void RemoveTree(const std::string& path) {
  // An empty path or "/" is never removed.
  if (!path.empty() && path != "/") Remove(path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Makes each parent in turn. An existing one just makes mkdir fail; other failures show up when
  // the file cannot be opened, which throws.
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0777);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Closing before the check counts a failed flush as a failure too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string LongName(size_t bytes, const std::string& tail, bool wide) {
  std::string name;
  while (wide && name.size() + 2 + tail.size() <= bytes) name += "\xc3\xa9";
  name.append(bytes - tail.size() - name.size(), 'n');
  return name + tail;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

DeepFolder::DeepFolder(const std::string& base, size_t length) : base_(base), path_(base) {
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0 && path_.size() < length) {
    // Names are "0-" plus 200 d's (202 bytes, more from index 10), each under the usual 255-byte
    // name limit while the path grows.
    std::string name = std::to_string(names_.size()) + "-" + std::string(200, 'd');
    // mkdirat and openat on the parent's descriptor keep every call's path one component long,
    // however deep the chain.
    if (::mkdirat(fd, name.c_str(), 0755) != 0) break;
    names_.push_back(name);
    path_ += "/" + name;
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  // False when a mkdirat or open failed before the path reached length.
  made_ = fd >= 0 && path_.size() >= length;
  if (fd >= 0) ::close(fd);
}

DeepFolder::~DeepFolder() {
  std::vector<int> fds{::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // Opens down to the parent of the deepest folder, so fds[i] is the folder that holds names_[i].
  for (size_t i = 0; i + 1 < names_.size() && fds.back() >= 0; ++i)
    fds.push_back(::openat(fds.back(), names_[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Deepest first, so each folder is already empty when it is removed.
  for (size_t i = fds.size(); i-- > 0;) {
    if (fds[i] >= 0 && i < names_.size()) ::unlinkat(fds[i], names_[i].c_str(), AT_REMOVEDIR);
    if (fds[i] >= 0) ::close(fds[i]);
  }
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // An unset variable leaves old_ empty, and the destructor unsets it again.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) ::setenv(name_.c_str(), value, 1);
  else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

}  // namespace testsupport
