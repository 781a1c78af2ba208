#include "SfxFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sfx {

namespace {

uint16_t Get16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t Get32(const std::string& b, size_t at) { return uint32_t(Get16(b, at)) | uint32_t(Get16(b, at + 2)) << 16; }

}  // namespace

// The payload is found from the end: the end record, the central directory
// it points to, the lowest local header, and the header in front of it.
// Offsets may be stored shifted (counting the program) or not; the
// difference between where the directory is and where the record says it
// is tells which.
bool ReadPayload(const ReadAt& read, int64_t size, Payload& out, std::string& why) {
  out = Payload();
  why = "no archive found";
  if (size < 22 + 256) return false;
  const int64_t scan = std::min<int64_t>(size, 65535 + 22);
  std::string tail;
  if (!read(size - scan, size_t(scan), tail)) return false;
  int64_t eocd = -1;
  std::string rec;
  for (size_t i = size_t(scan) - 22 + 1; i-- > 0;) {
    if (tail.compare(i, 4, "PK\x05\x06", 4) == 0 && i + 22 + Get16(tail, i + 20) <= size_t(scan)) {
      eocd = size - scan + int64_t(i);
      rec = tail.substr(i, 22);
      break;
    }
  }
  if (eocd < 0) return false;
  const int64_t commentEnd = eocd + 22 + Get16(rec, 20);
  const uint16_t total = Get16(rec, 10);
  const uint32_t cdSize = Get32(rec, 12);
  const uint32_t cdOffset = Get32(rec, 16);
  if (Get16(rec, 4) != 0 || Get16(rec, 6) != 0 || cdSize > eocd || eocd - cdSize < cdOffset) {
    why = "the archive is damaged or spans several volumes";
    return false;
  }
  const int64_t cdStart = eocd - cdSize;
  const int64_t shift = cdStart - int64_t(cdOffset);
  std::string cd;
  if (!read(cdStart, cdSize, cd)) return false;
  int64_t lowest = cdStart;
  bool inside = true;
  size_t p = 0;
  why = "the archive's directory is damaged";
  for (unsigned i = 0; i < total; ++i) {
    if (p + 46 > cd.size() || Get32(cd, p) != 0x02014b50) return false;
    const size_t n = Get16(cd, p + 28), x = Get16(cd, p + 30), c = Get16(cd, p + 32);
    if (p + 46 + n + x + c > cd.size()) return false;
    Entry e;
    e.flag = Get16(cd, p + 8);
    e.compressed = Get32(cd, p + 20);
    e.size = Get32(cd, p + 24);
    e.name = cd.substr(p + 46, n);
    e.local = int64_t(Get32(cd, p + 42)) + shift;
    if (e.local < 0 || e.local + 30 + int64_t(e.compressed) > cdStart) inside = false;
    lowest = std::min(lowest, e.local);
    out.entries.push_back(std::move(e));
    p += 46 + n + x + c;
  }
  out.headerPos = lowest - 256;
  std::string h;
  if (out.headerPos < 0 || !read(out.headerPos, 256, h) || h.compare(0, 3, "MPU") != 0) {
    why = "no self-extractor header in front of the archive";
    return false;
  }
  out.options = uint8_t(h[3]);
  const size_t lc = uint8_t(h[4]), ld = uint8_t(h[5]), lm = uint8_t(h[6]);
  if (7 + lc + ld + lm > 256) {
    why = "the self-extractor header is damaged";
    return false;
  }
  out.caption = h.substr(7, lc);
  out.defaultDir = h.substr(7 + lc, ld);
  out.command = h.substr(7 + lc + ld, lm);
  out.complete = inside && commentEnd == size;
  why.clear();
  return true;
}

bool ReadPayloadBytes(const std::string& bytes, Payload& out, std::string& why) {
  auto read = [&bytes](int64_t pos, size_t n, std::string& o) {
    if (pos < 0 || uint64_t(pos) > bytes.size() || n > bytes.size() - size_t(pos)) return false;
    o = bytes.substr(size_t(pos), n);
    return true;
  };
  return ReadPayload(read, int64_t(bytes.size()), out, why);
}

bool ReadPayloadFile(const std::string& path, Payload& out, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    why = "cannot read " + path;
    return false;
  }
  auto read = [fd](int64_t pos, size_t n, std::string& o) {
    o.resize(n);
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd, o.data() + done, n - done, pos + int64_t(done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += size_t(r);
    }
    return true;
  };
  bool ok = ReadPayload(read, int64_t(st.st_size), out, why);
  ::close(fd);
  return ok;
}

std::vector<std::string> SplitParams(const std::string& text) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) words.push_back(cur);
  return words;
}

}  // namespace sfx
