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
  out.directoryEnd = out.pos;
  return true;
}

namespace {

// The 64-bit end record's values.
struct Zip64End {
  int64_t pos = 0;
  uint32_t thisDisk = 0, cdDisk = 0;
  uint64_t entriesOnDisk = 0, totalEntries = 0, cdSize = 0, cdOffset = 0;
};

// The 64-bit end record the locator at locPos names: at its stored
// offset when nothing precedes the archive, else right in front of the
// locator. It must end exactly where the locator starts.
bool FindZip64End(const uint8_t* locator, int64_t locPos, const ReadAtFn& read, Zip64End& z, bool& readFailed) {
  const uint64_t stored = Get64(locator + 8);
  const int64_t candidates[] = {stored <= uint64_t(INT64_MAX) ? int64_t(stored) : -1,
                                locPos - int64_t(kZip64EndRecordSize)};
  for (const int64_t at : candidates) {
    if (at < 0 || at + int64_t(kZip64EndRecordSize) > locPos) continue;
    uint8_t r[kZip64EndRecordSize];
    if (!read(at, r, sizeof r)) {
      readFailed = true;
      return false;
    }
    const uint64_t size = Get64(r + 4);
    if (Get32(r) != kZip64EndRecordSig || size < kZip64EndRecordSize - 12 || size > uint64_t(locPos - at) ||
        at + 12 + int64_t(size) != locPos)
      continue;
    z.pos = at;
    z.thisDisk = Get32(r + 16);
    z.cdDisk = Get32(r + 20);
    z.entriesOnDisk = Get64(r + 24);
    z.totalEntries = Get64(r + 32);
    z.cdSize = Get64(r + 40);
    z.cdOffset = Get64(r + 48);
    return true;
  }
  return false;
}

// A field at its limit takes the wider value when it fits below the limit
// (a count may be the limit itself); false when it does not.
template <class Field>
bool Narrow(Field& field, uint64_t wide, bool count) {
  constexpr uint64_t limit = Field(~Field(0));
  if (field != limit) return true;
  if (wide > limit || (wide == limit && !count)) return false;
  field = Field(wide);
  return true;
}

}  // namespace

EndUse ResolveZip64End(EndLocation& e, const ReadAtFn& read) {
  EndRecord& r = e.rec;
  e.directoryEnd = e.pos;
  const int64_t locPos = e.pos - int64_t(kZip64LocatorSize);
  uint8_t locator[kZip64LocatorSize];
  if (locPos >= 0) {
    if (!read(locPos, locator, sizeof locator)) return EndUse::ReadFailed;
    e.zip64Locator = Get32(locator) == kZip64LocatorSig;
  }
  if (!e.zip64Locator) return r.NeedsZip64() ? EndUse::NeedsZip64 : EndUse::Classic;
  // No 64-bit record where the locator says leaves nothing to complete
  // the end record with.
  Zip64End z;
  bool readFailed = false;
  if (!FindZip64End(locator, locPos, read, z, readFailed)) return readFailed ? EndUse::ReadFailed : EndUse::NeedsZip64;
  const bool fits = Narrow(r.thisDisk, z.thisDisk, false) && Narrow(r.cdDisk, z.cdDisk, false) &&
                    Narrow(r.entriesOnDisk, z.entriesOnDisk, true) && Narrow(r.totalEntries, z.totalEntries, true) &&
                    Narrow(r.cdSize, z.cdSize, false) && Narrow(r.cdOffset, z.cdOffset, false);
  if (!fits) return EndUse::NeedsZip64;
  e.directoryEnd = z.pos;
  return EndUse::Classic;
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

void CentralRecord::StoreHeader(uint8_t* h) const {
  Put32(h, kCentralHeaderSig);
  Put16(h + 4, madeBy);
  Put16(h + 6, needed);
  Put16(h + 8, flag);
  Put16(h + 10, method);
  Put32(h + 12, dosTime);
  Put32(h + 16, crc);
  Put32(h + 20, csize);
  Put32(h + 24, usize);
  Put16(h + 28, nameLength);
  Put16(h + 30, extraLength);
  Put16(h + 32, commentLength);
  Put16(h + 34, diskStart);
  Put16(h + 36, intAttr);
  Put32(h + 38, extAttr);
  Put32(h + 42, localOffset);
}

namespace {

// The fields at the 64-bit mark take their values from the 64-bit extra
// field, which holds them in this order and only those: false when one is
// missing or does not fit.
bool NarrowFromExtra(CentralRecord& e) {
  size_t i = 0;
  const auto* x = reinterpret_cast<const uint8_t*>(e.extra.data());
  while (i + 4 <= e.extra.size() && !(Get16(x + i) == kZip64ExtraId)) i += 4 + size_t(Get16(x + i + 2));
  if (i + 4 > e.extra.size()) return false;
  const uint8_t* v = x + i + 4;
  const size_t len = std::min<size_t>(Get16(x + i + 2), e.extra.size() - i - 4);
  size_t at = 0;
  auto next = [&](size_t n, uint64_t& out) {
    if (at + n > len) return false;
    out = n == 8 ? Get64(v + at) : Get32(v + at);
    at += n;
    return true;
  };
  uint64_t value = 0;
  struct Wide {
    uint32_t* field;
    uint8_t bit;
  };
  for (const Wide w : {Wide{&e.usize, kWideUsize}, Wide{&e.csize, kWideCsize}, Wide{&e.localOffset, kWideOffset}}) {
    if (*w.field != 0xFFFFFFFFu) continue;
    if (!next(8, value) || value >= 0xFFFFFFFFu) return false;
    *w.field = uint32_t(value);
    e.wide |= w.bit;
  }
  if (e.diskStart == 0xFFFF) {
    if (!next(4, value) || value >= 0xFFFF) return false;
    e.diskStart = uint16_t(value);
    e.wide |= kWideDisk;
  }
  return true;
}

}  // namespace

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
  e.wide = 0;
  const bool marked =
      e.csize == 0xFFFFFFFFu || e.usize == 0xFFFFFFFFu || e.localOffset == 0xFFFFFFFFu || e.diskStart == 0xFFFF;
  // The three parts follow the header; a short read says which fell short.
  const size_t name = e.nameLength, extra = e.extraLength, comment = e.commentLength;
  const char* v = "";
  if (name + extra + comment > 0) v = reinterpret_cast<const char*>(in.Take(name + extra + comment, got));
  if (!v) return got < name ? DirError::NameRead : got < name + extra ? DirError::ExtraRead : DirError::CommentRead;
  e.rawName = std::string_view(v, name);
  e.extra = std::string_view(v + name, extra);
  e.rawComment = std::string_view(v + name + extra, comment);
  if (marked && !NarrowFromExtra(e)) return DirError::Zip64;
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
