#pragma once
// The ZIP records as stored: signatures, sizes, flag bits, field offsets,
// the end record, and the little-endian readers and writers. The one
// place these are written down: the directory reader, the engines and the
// archive component all use them (each source file brings the names into
// its own namespace with `using namespace zipdir::layout;`).
#include <cstddef>
#include <cstdint>
#include <string>

namespace zipdir::layout {

constexpr uint32_t kLocalHeaderSig = 0x04034b50;     // "PK\3\4"
constexpr uint32_t kCentralHeaderSig = 0x02014b50;   // "PK\1\2"
constexpr uint32_t kEndRecordSig = 0x06054b50;       // "PK\5\6"
constexpr uint32_t kDataDescriptorSig = 0x08074b50;  // "PK\7\8", also the span marker
constexpr uint32_t kSpanMarkerSig = kDataDescriptorSig;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;    // "PK\6\7"
constexpr uint32_t kZip64EndRecordSig = 0x06064b50;  // "PK\6\6"

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndRecordSize = 56;  // without its extensible data
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr size_t kDataDescriptorSize = 16;
constexpr size_t kMaxComment = 65535;

// General-purpose flag bits.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }
// The low 16 or 32 bits of v.
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void Append16(std::string& s, uint32_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char((v >> 8) & 0xff));
}
inline void Append32(std::string& s, uint32_t v) {
  Append16(s, v & 0xffff);
  Append16(s, v >> 16);
}

// The end-of-central-directory record.
struct EndRecord {
  uint16_t thisDisk = 0;       // number of this disk
  uint16_t cdDisk = 0;         // disk with the start of the central directory
  uint16_t entriesOnDisk = 0;  // entries on this disk
  uint16_t totalEntries = 0;   // entries in all
  uint32_t cdSize = 0;
  uint32_t cdOffset = 0;  // as stored, relative to its disk
  uint16_t commentLength = 0;

  // From the 22 bytes of the record (signature included).
  static EndRecord Parse(const uint8_t* p) {
    EndRecord r;
    r.thisDisk = Get16(p + 4);
    r.cdDisk = Get16(p + 6);
    r.entriesOnDisk = Get16(p + 8);
    r.totalEntries = Get16(p + 10);
    r.cdSize = Get32(p + 12);
    r.cdOffset = Get32(p + 16);
    r.commentLength = Get16(p + 20);
    return r;
  }
  void Store(uint8_t* p) const {
    Put32(p, kEndRecordSig);
    Put16(p + 4, thisDisk);
    Put16(p + 6, cdDisk);
    Put16(p + 8, entriesOnDisk);
    Put16(p + 10, totalEntries);
    Put32(p + 12, cdSize);
    Put32(p + 16, cdOffset);
    Put16(p + 20, commentLength);
  }
  // A field holds the 64-bit format's "see the other record" value.
  bool NeedsZip64() const {
    return thisDisk == 0xFFFF || cdDisk == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu;
  }
};

// Offsets inside a central-directory header.
namespace cdh {
constexpr size_t VersionMadeBy = 4, VersionNeeded = 6, Flag = 8, Method = 10, DateTime = 12, Crc32 = 16,
                 CompressedSize = 20, UncompressedSize = 24, NameLength = 28, ExtraLength = 30, CommentLength = 32,
                 DiskNumberStart = 34, InternalAttributes = 36, ExternalAttributes = 38, LocalHeaderOffset = 42;
}
// Offsets inside a local header.
namespace lfh {
constexpr size_t VersionNeeded = 4, Flag = 6, Method = 8, DateTime = 10, Crc32 = 14, CompressedSize = 18,
                 UncompressedSize = 22, NameLength = 26, ExtraLength = 28;
}

}  // namespace zipdir::layout
