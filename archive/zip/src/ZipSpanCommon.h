#pragma once
// What the writer and the joiner of spanned sets share.
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>

namespace zip::span {

// Bytes moved per read or write while copying data.
constexpr size_t kPiece = 256 * 1024;
// Bytes copied per call when the kernel copies between files.
constexpr size_t kKernelPiece = 4 * 1024 * 1024;
// A set has at most 999 volumes ("PKBACK# 001" to "PKBACK# 999").
constexpr int kMaxVolumes = 999;

// The number in the three characters in front of the extension (0 when
// they hold none).
inline int PartNumber(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < start) dot = path.size();
  if (dot - start < 3) return 0;
  const std::string digits = path.substr(dot - 3, 3);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return std::stoi(digits);
}

inline uint32_t ToDosTime(time_t t) {
  struct tm tm {};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01
  return static_cast<uint32_t>((tm.tm_year - 80) << 25 | (tm.tm_mon + 1) << 21 | tm.tm_mday << 16 | tm.tm_hour << 11 |
                               tm.tm_min << 5 | tm.tm_sec / 2);
}

inline time_t FromDosTime(uint32_t d) {
  struct tm tm {};
  tm.tm_year = static_cast<int>((d >> 25) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((d >> 21) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>((d >> 16) & 0x1F);
  tm.tm_hour = static_cast<int>((d >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((d >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>((d & 0x1F) * 2);
  tm.tm_isdst = -1;
  return mktime(&tm);
}

inline uint32_t FdDosTime(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return 0;
  return ToDosTime(st.st_mtime);
}

// Stamps an open file with a DOS date and time.
inline void StampFd(int fd, uint32_t dos) {
  if (fd < 0 || dos == 0) return;
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = FromDosTime(dos);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  ::futimens(fd, ts);
}

}  // namespace zip::span
