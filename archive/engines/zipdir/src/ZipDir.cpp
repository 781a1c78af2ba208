#include "zipdir/ZipDir.h"

#include "platform/TextCore.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace zipdir {

using namespace zipdir::layout;

namespace {

// A record that ends exactly at the end of the file is believed only when
// the directory it names can lie in front of it.
bool Plausible(const EndRecord& r, int64_t pos) {
  if (r.cdDisk != r.thisDisk) return true;
  return int64_t(r.cdOffset) + int64_t(r.cdSize) <= pos;
}

// The Unicode-path extra field (0x7075, version 1) when its CRC is that of
// the stored name and it holds UTF-8.
bool UnicodePath(std::string_view extra, std::string_view raw, std::string& out) {
  size_t i = 0;
  while (i + 4 <= extra.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data() + i);
    const uint16_t id = Get16(p), len = Get16(p + 2);
    if (i + 4 + len > extra.size()) break;
    if (id == 0x7075 && len > 5 && p[4] == 1) {
      const uint32_t crc = Get32(p + 5);
      const auto rawCrc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(raw.data()), uInt(raw.size())));
      const std::string_view name(extra.data() + i + 9, len - 5u);
      if (crc == rawCrc && plat::text::IsValidUtf8(name)) {
        out.assign(name);
        return true;
      }
    }
    i += 4 + size_t(len);
  }
  return false;
}

}  // namespace

bool LocateEndRecord(const uint8_t* tail, size_t n, int64_t fileSize, EndLocation& out) {
  out = EndLocation{};
  if (n < kEndRecordSize || int64_t(n) > fileSize) return false;
  const int64_t base = fileSize - int64_t(n);
  int64_t nearest = -1, exact = -1;
  for (int64_t pos = int64_t(n - kEndRecordSize); pos >= 0; --pos) {
    const uint8_t* p = tail + pos;
    if (p[0] != 'P' || Get32(p) != kEndRecordSig) continue;
    const EndRecord c = EndRecord::Parse(p);
    if (nearest < 0) nearest = pos;
    if (pos + int64_t(kEndRecordSize) + c.commentLength == int64_t(n) && Plausible(c, base + pos)) exact = pos;
  }
  if (nearest < 0) return false;
  const int64_t pos = exact >= 0 ? exact : nearest;
  out.rec = EndRecord::Parse(tail + pos);
  out.pos = base + pos;
  const int64_t commentStart = pos + int64_t(kEndRecordSize);
  const int64_t d = commentStart + out.rec.commentLength - int64_t(n);
  out.logicalEnd = fileSize + d;
  if (d != 0) {
    // Zeros that fill the last sector of a file written in 512-byte
    // blocks are no garbage.
    bool garbage = true;
    if (d < 0 && fileSize - out.logicalEnd < 512 && fileSize % 512 == 0) {
      garbage = false;
      for (int64_t i = commentStart + out.rec.commentLength; i < int64_t(n); ++i)
        if (tail[i] != 0) {
          garbage = true;
          break;
        }
    }
    out.garbage = garbage;
  }
  const int64_t avail = std::min<int64_t>(out.rec.commentLength, int64_t(n) - commentStart);
  out.comment.assign(reinterpret_cast<const char*>(tail + commentStart), size_t(avail));
  out.zip64Locator = pos >= int64_t(kZip64LocatorSize) && Get32(tail + pos - kZip64LocatorSize) == kZip64LocatorSig;
  return true;
}

const uint8_t* MemorySource::Take(size_t n, size_t& got) {
  const size_t left = bytes_.size() - pos_;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes_.data()) + pos_;
  if (left < n) {
    got = left;
    pos_ = bytes_.size();
    return nullptr;
  }
  got = n;
  pos_ += n;
  return p;
}

const uint8_t* StreamSource::Take(size_t n, size_t& got) {
  constexpr size_t kPiece = 64 * 1024;
  if (len_ - pos_ < n) {
    // What is left moves to the front, and the buffer is filled behind it.
    if (pos_ > 0) {
      if (len_ > pos_) std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = 0;
    }
    if (buf_.size() < std::max(n, kPiece)) buf_.resize(std::max(n, kPiece));
    while (len_ < n) {
      const size_t k = Fill(buf_.data() + len_, buf_.size() - len_);
      if (k == 0) break;
      len_ += k;
    }
    if (len_ < n) {
      got = len_;
      pos_ = len_ = 0;
      return nullptr;
    }
  }
  got = n;
  pos_ += n;
  return buf_.data() + pos_ - n;
}

DirError ReadCentralRecord(Source& in, CentralRecord& e) {
  size_t got = 0;
  const uint8_t* h;
  while (!(h = in.Take(kCentralHeaderSize, got)))
    if (!in.NextVolume()) return DirError::HeaderRead;
  if (Get32(h) != kCentralHeaderSig) return DirError::Signature;
  e.madeBy = Get16(h + 4);
  e.needed = Get16(h + 6);
  e.flag = Get16(h + 8);
  e.method = Get16(h + 10);
  e.dosTime = Get32(h + 12);
  e.crc = Get32(h + 16);
  e.csize = Get32(h + 20);
  e.usize = Get32(h + 24);
  e.nameLength = Get16(h + 28);
  e.extraLength = Get16(h + 30);
  e.commentLength = Get16(h + 32);
  e.diskStart = Get16(h + 34);
  e.intAttr = Get16(h + 36);
  e.extAttr = Get32(h + 38);
  e.localOffset = Get32(h + 42);
  if (e.csize == 0xFFFFFFFFu || e.usize == 0xFFFFFFFFu || e.localOffset == 0xFFFFFFFFu || e.diskStart == 0xFFFF)
    return DirError::Zip64;
  // The three parts follow the header; a short read says which fell short.
  const size_t name = e.nameLength, extra = e.extraLength, comment = e.commentLength;
  const char* v = "";
  if (name + extra + comment > 0) v = reinterpret_cast<const char*>(in.Take(name + extra + comment, got));
  if (!v) return got < name ? DirError::NameRead : got < name + extra ? DirError::ExtraRead : DirError::CommentRead;
  e.rawName = std::string_view(v, name);
  e.extra = std::string_view(v + name, extra);
  e.rawComment = std::string_view(v + name + extra, comment);
  return DirError::None;
}

bool RecordsDisjoint(std::vector<RecordSpan>& spans, int64_t cdStart, int64_t cdEnd) {
  std::sort(spans.begin(), spans.end(), [](const RecordSpan& a, const RecordSpan& b) { return a.start < b.start; });
  int64_t reached = 0;  // the end of the records so far
  bool any = false;
  for (const RecordSpan& s : spans) {
    if (s.start < 0 || s.start >= cdStart) {
      // A header inside the directory is a record laid over it.
      if (s.start >= cdStart && s.start < cdEnd) return false;
      continue;
    }
    if (any && s.start < reached) return false;
    const int64_t end = s.start + s.length;
    if (end > cdStart) return false;
    reached = std::max(reached, end);
    any = true;
  }
  return true;
}

void DisjointInOrder::Add(const RecordSpan& s) {
  if (!inOrder_) return;
  if (s.start < lastStart_) {
    inOrder_ = false;
    return;
  }
  lastStart_ = s.start;
  if (s.start < 0 || s.start >= cdStart_) {
    if (s.start >= cdStart_ && s.start < cdEnd_) disjoint_ = false;
    return;
  }
  if (any_ && s.start < reached_) disjoint_ = false;
  const int64_t end = s.start + s.length;
  if (end > cdStart_) disjoint_ = false;
  reached_ = std::max(reached_, end);
  any_ = true;
}

bool OemConversionApplies(CodePage page, uint8_t host, uint8_t specVersion) {
  return (page == CodePage::Auto && host == 0) || host == 6 || (host == 11 && specVersion == 50) ||
         page == CodePage::Oem;
}

namespace {

// The stored bytes as they are, in the room out has; a string without
// room enough gets exactly what it needs (growing it would double it).
void Keep(std::string& out, std::string_view raw) {
  if (out.capacity() < raw.size()) out = std::string(raw);
  else out.assign(raw);
}

}  // namespace

void DecodeNameInto(std::string& out, std::string_view raw, std::string_view extra, uint16_t flag, uint16_t madeBy,
                    CodePage page) {
  using namespace plat::text;
  if (flag & 0x0800) {
    if (IsValidUtf8(raw)) Keep(out, raw);
    else out = Cp437ToUtf8(raw);
    return;
  }
  if (!extra.empty() && UnicodePath(extra, raw, out)) return;
  if (IsAscii(raw)) Keep(out, raw);
  else if (OemConversionApplies(page, uint8_t(madeBy >> 8), uint8_t(madeBy & 0xFF)) || !IsValidUtf8(raw))
    out = Cp437ToUtf8(raw);
  else Keep(out, raw);
}

std::string DecodeName(std::string_view raw, std::string_view extra, uint16_t flag, uint16_t madeBy, CodePage page) {
  std::string name;
  DecodeNameInto(name, raw, extra, flag, madeBy, page);
  return name;
}

}  // namespace zipdir
