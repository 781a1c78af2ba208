#include "vantroc/MyStringUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ReplaceAll(const std::string& text, const std::string& oldText, const std::string& newText) {
  if (oldText.empty()) return text;
  std::string out;
  size_t from = 0;
  for (size_t at; (at = text.find(oldText, from)) != std::string::npos; from = at + oldText.size()) {
    out.append(text, from, at - from);
    out += newText;
  }
  out.append(text, from, std::string::npos);
  return out;
}

namespace {

// The process's umask, read without changing it.
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned m;
      if (std::sscanf(line, "Umask: %o", &m) == 1) {
        mask = mode_t(m);
        break;
      }
    }
    std::fclose(f);
  }
  return mask;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

bool WriteStringToFile(const std::string& text, const std::string& fileName) {
  if (fileName.empty()) return false;
  // A file that is replaced keeps its permissions; a new one gets the usual.
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    mode = st.st_mode & 07777;
  }
  std::string tmp = fileName + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text.data(), text.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), fileName.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}
