/*
 * Checks region data and decodes it into rectangles. ReadRegionFile opens the path, makes sure it
 * is a regular file within the size limit, reads it whole and hands the bytes to ParseRegionData.
 * That function validates the header, bounds the rectangle count by the bytes present and keeps
 * only rectangles with an area. Both functions clear out first, so it is empty on every error.
 */
#include "glimra/Core.h"
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimra {
namespace {

// Assembles a little-endian value byte by byte, so the result does not depend on the machine's
// byte order; I32 reads the same bits as signed.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }

}  // namespace

const char* ToString(RegionError e) {
  switch (e) {
    case RegionError::None: return "ok";
    case RegionError::CannotOpen: return "cannot open";
    case RegionError::TooLarge: return "too large";
    case RegionError::Empty: return "empty file";
    case RegionError::ShortHeader: return "short header";
    case RegionError::BadHeader: return "bad header";
    case RegionError::BadCount: return "rectangle count beyond the file";
    case RegionError::EmptyRegion: return "empty region";
  }
  return "?";
}

RegionError ParseRegionData(const uint8_t* data, size_t size, std::vector<RegionRect>& out) {
  out.clear();
  if (size == 0) return RegionError::Empty;
  if (size < kRegionHeaderSize) return RegionError::ShortHeader;
  if (U32(data) != kRegionHeaderSize || U32(data + 4) != 1) return RegionError::BadHeader;
  // The buffer-size field (offset 12) and the bounding rectangle (16) are
  // not needed: writers leave the size 0 at times, and the rectangles
  // themselves give the bounds.
  const uint64_t count = U32(data + 8);
  // count is at most 2^32-1, so count*16 cannot overflow 64 bits. With 64 bytes in all, 32 follow
  // the header, so up to 2 rectangles fit.
  if (count * 16 > uint64_t(size) - kRegionHeaderSize) return RegionError::BadCount;
  out.reserve(size_t(count));
  const uint8_t* p = data + kRegionHeaderSize;
  for (uint64_t i = 0; i < count; ++i, p += 16) {
    RegionRect r{I32(p), I32(p + 4), I32(p + 8), I32(p + 12)};
    // Rectangles without a positive width and height, such as {5,5,5,9}, are skipped rather than
    // refused.
    if (r.right > r.left && r.bottom > r.top) out.push_back(r);
  }
  if (out.empty()) return RegionError::EmptyRegion;
  return RegionError::None;
}

RegionError ReadRegionFile(const std::string& path, std::vector<RegionRect>& out) {
  out.clear();
  // Non-blocking open: a pipe or device in place of the file must not hang.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return RegionError::CannotOpen;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return RegionError::CannotOpen;
  }
  if (uint64_t(st.st_size) > kMaxRegionFile) {
    close(fd);
    return RegionError::TooLarge;
  }
  // The buffer is one byte larger than the stat size, so a read that fills it shows the file grew
  // after fstat.
  std::vector<uint8_t> buf(size_t(st.st_size) + 1);  // one more: notice growth
  size_t got = 0;
  while (got < buf.size()) {
    ssize_t n = plat::io::Read(fd, buf.data() + got, buf.size() - got);
    if (n < 0) {
      close(fd);
      return RegionError::CannotOpen;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  close(fd);
  // Only growth past the limit is refused; smaller growth is parsed as it was read.
  if (got > kMaxRegionFile) return RegionError::TooLarge;
  return ParseRegionData(buf.data(), got, out);
}

}  // namespace glimra
