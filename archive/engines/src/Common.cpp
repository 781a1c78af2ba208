#include "Common.h"
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace eng {

bool SafeComponents(std::string_view name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return false;
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = name.size();
    std::string_view part = name.substr(i, j - i);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    i = j + 1;
  }
  return true;
}

int WorkerCount(int requested, size_t jobs, uint64_t bytes, uint64_t bytesPerThread) {
  int n = requested > 0 ? requested : int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  // A thread costs its stack, its heap arena and its buffers before it
  // does anything: a small archive is done sooner by fewer.
  if (requested <= 0 && bytesPerThread > 0) n = int(std::min<uint64_t>(uint64_t(n), 1 + bytes / bytesPerThread));
  if (size_t(n) > jobs) n = int(std::max<size_t>(1, jobs));
  return n;
}

mode_t CurrentUmask() {
  // Read with plain calls: a stream would set up the locale machinery of
  // the whole process for one line.
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 022;
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = plat::io::Read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  close(fd);
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, 6, "Umask:") == 0) {
      unsigned v = 022;
      if (std::sscanf(text.substr(at + 6, end - at - 6).c_str(), "%o", &v) == 1) return mode_t(v);
    }
    at = end + 1;
  }
  return 022;
}

std::string ErrnoText(int e) {
  char buf[256];
  return std::string(strerror_r(e, buf, sizeof buf));
}

}  // namespace eng
