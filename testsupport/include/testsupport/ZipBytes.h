#pragma once
// ZIP archives built byte by byte from the format's documented offsets
// (never by the writers under test), for the tests of every module that
// reads or writes archives.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport::zipbytes {

inline void Le16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& s, uint32_t v) {
  Le16(s, v & 0xFFFF);
  Le16(s, v >> 16);
}
inline void Set32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Set16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

struct TEntry {
  std::string name;
  std::string data;
  uint16_t madeBy = 0x0314;  // host 3, version 20
  uint16_t flag = 0;
  uint16_t method = 0;
  uint32_t dateTime = 0x5A8C6B2D;
  uint32_t crc = 0;
  uint32_t external = 0x81A40000;
  uint16_t internal = 0;
  std::string extra;       // the central record's extra field
  std::string localExtra;  // the local header's (writers often differ)
  std::string comment;
};

inline std::string LocalHeader(const TEntry& e) {
  std::string s;
  Le32(s, 0x04034b50);
  Le16(s, 20);
  Le16(s, e.flag);
  Le16(s, e.method);
  Le32(s, e.dateTime);
  Le32(s, e.crc);
  Le32(s, static_cast<uint32_t>(e.data.size()));
  Le32(s, static_cast<uint32_t>(e.data.size()));
  Le16(s, static_cast<uint32_t>(e.name.size()));
  Le16(s, static_cast<uint32_t>(e.localExtra.size()));
  return s + e.name + e.localExtra + e.data;
}

inline std::string CentralHeader(const TEntry& e, uint32_t offset, uint16_t disk = 0) {
  std::string s;
  Le32(s, 0x02014b50);
  Le16(s, e.madeBy);
  Le16(s, 20);
  Le16(s, e.flag);
  Le16(s, e.method);
  Le32(s, e.dateTime);
  Le32(s, e.crc);
  Le32(s, static_cast<uint32_t>(e.data.size()));
  Le32(s, static_cast<uint32_t>(e.data.size()));
  Le16(s, static_cast<uint32_t>(e.name.size()));
  Le16(s, static_cast<uint32_t>(e.extra.size()));
  Le16(s, static_cast<uint32_t>(e.comment.size()));
  Le16(s, disk);
  Le16(s, e.internal);
  Le32(s, e.external);
  Le32(s, offset);
  return s + e.name + e.extra + e.comment;
}

inline std::string EndRecordBytes(uint16_t thisDisk, uint16_t cdDisk, uint16_t onDisk, uint16_t total, uint32_t cdSize,
                                  uint32_t cdOffset, const std::string& comment, int commentLength = -1) {
  std::string s;
  Le32(s, 0x06054b50);
  Le16(s, thisDisk);
  Le16(s, cdDisk);
  Le16(s, onDisk);
  Le16(s, total);
  Le32(s, cdSize);
  Le32(s, cdOffset);
  Le16(s, commentLength < 0 ? static_cast<uint32_t>(comment.size()) : static_cast<uint32_t>(commentLength));
  return s + comment;
}

// prefix + local entries + central directory + end record + comment. With
// shift the stored offsets count the prefix (as a converted self-extractor
// has them); without, they count from the first local header.
inline std::string BuildZip(const std::vector<TEntry>& entries, const std::string& comment = "",
                            const std::string& prefix = "", bool shift = false) {
  std::string locals, central;
  const uint32_t base = shift ? static_cast<uint32_t>(prefix.size()) : 0;
  for (const TEntry& e : entries) {
    central += CentralHeader(e, base + static_cast<uint32_t>(locals.size()));
    locals += LocalHeader(e);
  }
  const uint16_t n = static_cast<uint16_t>(entries.size());
  return prefix + locals + central +
         EndRecordBytes(0, 0, n, n, static_cast<uint32_t>(central.size()), base + static_cast<uint32_t>(locals.size()),
                        comment);
}

inline std::vector<TEntry> TwoEntries() {
  TEntry a;
  a.name = "readme.txt";
  a.data = "hello world\n";
  a.crc = 0x11111111;
  TEntry b;
  b.name = "docs/guide.txt";
  b.data = std::string(100, 'g');
  b.crc = 0x22222222;
  b.external = 0x41ED0010;
  b.comment = "entry comment";
  return {a, b};
}

}  // namespace testsupport::zipbytes
