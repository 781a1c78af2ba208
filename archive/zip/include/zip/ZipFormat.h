#pragma once
// The ZIP records the component reads and writes, little-endian, with the
// byte offsets of the published format.
#include <cstddef>
#include <cstdint>

namespace zip {

constexpr uint32_t kLocalHeaderSig = 0x04034b50;    // "PK\3\4"
constexpr uint32_t kCentralHeaderSig = 0x02014b50;  // "PK\1\2"
constexpr uint32_t kEndRecordSig = 0x06054b50;      // "PK\5\6"
constexpr uint32_t kSpanMarkerSig = 0x08074b50;     // "PK\7\8", also the data descriptor's
constexpr uint32_t kZip64LocatorSig = 0x07064b50;   // "PK\6\7"
constexpr uint32_t kZip64EndRecordSig = 0x06064b50; // "PK\6\6"

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kDataDescriptorSize = 16;
constexpr size_t kMaxComment = 65535;

// General-purpose flag bits.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The end-of-central-directory record (R).
struct EndRecord {
  uint16_t ThisDisk = 0;         // number of this disk
  uint16_t CentralDirDisk = 0;   // disk with the start of the central directory
  uint16_t EntriesOnDisk = 0;    // entries on this disk
  uint16_t TotalEntries = 0;     // entries in all
  uint32_t CentralDirSize = 0;
  uint32_t CentralDirOffset = 0; // as stored, relative to its disk
  uint16_t CommentLength = 0;

  // From the 22 bytes of the record (signature included).
  static EndRecord Parse(const uint8_t* p) {
    EndRecord r;
    r.ThisDisk = Get16(p + 4);
    r.CentralDirDisk = Get16(p + 6);
    r.EntriesOnDisk = Get16(p + 8);
    r.TotalEntries = Get16(p + 10);
    r.CentralDirSize = Get32(p + 12);
    r.CentralDirOffset = Get32(p + 16);
    r.CommentLength = Get16(p + 20);
    return r;
  }
  void Store(uint8_t* p) const {
    Put32(p, kEndRecordSig);
    Put16(p + 4, ThisDisk);
    Put16(p + 6, CentralDirDisk);
    Put16(p + 8, EntriesOnDisk);
    Put16(p + 10, TotalEntries);
    Put32(p + 12, CentralDirSize);
    Put32(p + 16, CentralDirOffset);
    Put16(p + 20, CommentLength);
  }
};

// Offsets inside a central-directory header.
namespace cdh {
constexpr size_t VersionMadeBy = 4, VersionNeeded = 6, Flag = 8, Method = 10, DateTime = 12, Crc32 = 16,
                 CompressedSize = 20, UncompressedSize = 24, NameLength = 28, ExtraLength = 30,
                 CommentLength = 32, DiskNumberStart = 34, InternalAttributes = 36, ExternalAttributes = 38,
                 LocalHeaderOffset = 42;
}
// Offsets inside a local header.
namespace lfh {
constexpr size_t VersionNeeded = 4, Flag = 6, Method = 8, DateTime = 10, Crc32 = 14, CompressedSize = 18,
                 UncompressedSize = 22, NameLength = 26, ExtraLength = 28;
}

}  // namespace zip
