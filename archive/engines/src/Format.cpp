#include "Format.h"

#include "engines/EngineAbi.h"
#include "platform/FileIo.h"
#include "platform/TextCore.h"
#include "zipdir/ZipDir.h"

#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

namespace eng {

using namespace zipdir::layout;

bool CentralEntry::IsDir() const {
  if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return true;
  uint8_t host = Host();
  if (host == 3 && ((extAttr >> 16) & 0170000) == 0040000) return true;
  return (extAttr & 0x10) && usize == 0 && host != 3;
}

bool CentralEntry::IsSymlink() const { return Host() == 3 && ((extAttr >> 16) & 0170000) == 0120000; }

bool ReadAt(int fd, void* buf, size_t n, uint64_t pos) {
  if (pos > uint64_t(INT64_MAX)) return false;
  return plat::io::ReadAt(fd, buf, n, int64_t(pos)) == ssize_t(n);
}

bool WriteAll(int fd, const void* buf, size_t n) { return plat::io::Write(fd, buf, n); }

bool WriteAt(int fd, const void* buf, size_t n, uint64_t pos) {
  if (pos > uint64_t(INT64_MAX)) return false;
  return plat::io::WriteAt(fd, buf, n, int64_t(pos));
}

// The directory's bytes from the file, read a piece at a time, from the
// start again as often as it is asked to.
class DirectorySource : public zipdir::StreamSource {
public:
  bool failed = false;
  void Restart(int fd, uint64_t pos, uint64_t size) {
    fd_ = fd;
    pos_ = pos;
    left_ = size;
    failed = false;
    Drop();
  }

protected:
  size_t Fill(void* buf, size_t n) override {
    n = size_t(std::min<uint64_t>(n, left_));
    if (n == 0) return 0;
    const ssize_t got = plat::io::ReadAt(fd_, buf, n, int64_t(pos_));
    if (got <= 0) {
      failed = true;
      return 0;
    }
    pos_ += uint64_t(got);
    left_ -= uint64_t(got);
    return size_t(got);
  }

private:
  int fd_ = -1;
  uint64_t pos_ = 0, left_ = 0;
};

namespace {


// zipdir::RecordsDisjoint over records met in order of their start, without
// keeping them; records out of order leave the answer to it.
class InOrderSpans {
public:
  InOrderSpans(int64_t cdStart, int64_t cdEnd) : check_(cdStart, cdEnd), cdStart_(cdStart), cdEnd_(cdEnd) {}
  void Add(const zipdir::RecordSpan& s) { check_.Add(s); }
  bool Disjoint(const ArchiveInfo& info) const {
    if (check_.InOrder()) return check_.Disjoint();
    std::vector<zipdir::RecordSpan> spans;
    spans.reserve(info.entries.size());
    zipdir::CentralRecord c;
    for (const CentralEntry& e : info.entries) {
      c.csize = e.csize;
      spans.push_back(zipdir::MinimalRecordSpan(int64_t(e.storedOffset) + info.shift, c));
    }
    return zipdir::RecordsDisjoint(spans, cdStart_, cdEnd_);
  }

private:
  zipdir::DisjointInOrder check_;
  int64_t cdStart_, cdEnd_;
};

}  // namespace

// Whether a central record was read; if not, the message for it (readFailed:
// the file itself could not be read).
static bool RecordRead(zipdir::DirError read, bool readFailed, int& error, std::string& text) {
  if (read != zipdir::DirError::None && readFailed) {
    error = ENG_E_FORMAT;
    text = "cannot read the central directory";
    return false;
  }
  switch (read) {
    case zipdir::DirError::None: return true;
    case zipdir::DirError::Zip64:
      error = ENG_E_TOO_LARGE;
      text = "ZIP64 entries are not supported";
      return false;
    case zipdir::DirError::Signature:
      error = ENG_E_FORMAT;
      text = "a central header's signature is wrong";
      return false;
    default:
      error = ENG_E_FORMAT;
      text = "a central header runs past the directory";
      return false;
  }
}

// The record's fields as the engines keep them.
static void CopyFields(const zipdir::CentralRecord& c, CentralEntry& e) {
  e.madeBy = c.madeBy;
  e.needed = c.needed;
  e.flags = c.flag;
  e.method = c.method;
  e.dosTime = c.dosTime;
  e.crc = c.crc;
  e.csize = c.csize;
  e.usize = c.usize;
  e.diskStart = c.diskStart;
  e.intAttr = c.intAttr;
  e.extAttr = c.extAttr;
  e.storedOffset = c.localOffset;
  e.wide = c.wide;
}

// Finds the end record in the last bytes of the archive open on fd.
static bool FindEndRecord(int fd, ArchiveInfo& info, zipdir::EndLocation& end, int& error, std::string& text) {
  off_t size = lseek(fd, 0, SEEK_END);
  if (size < 0) {
    error = ENG_E_OPEN_ARCHIVE;
    text = std::string("cannot read the archive: ") + strerror(errno);
    return false;
  }
  info.fileSize = uint64_t(size);
  if (info.fileSize < kEndRecordSize) {
    error = ENG_E_FORMAT;
    text = "not a ZIP archive (no end of central directory)";
    return false;
  }
  size_t tail = size_t(std::min<uint64_t>(info.fileSize, uint64_t(zipdir::kEndScanSize)));
  std::string buf(tail, '\0');
  if (!ReadAt(fd, buf.data(), tail, info.fileSize - tail)) {
    error = ENG_E_OPEN_ARCHIVE;
    text = "cannot read the end of the archive";
    return false;
  }
  if (!zipdir::LocateEndRecord(reinterpret_cast<const uint8_t*>(buf.data()), tail, int64_t(size), end)) {
    error = ENG_E_FORMAT;
    text = "not a ZIP archive (no end of central directory)";
    return false;
  }
  return true;
}

// The end record completed from the 64-bit records in front of it; only
// an archive whose values do not fit it is refused.
static bool ClassicEnd(int fd, zipdir::EndLocation& end, int& error, std::string& text) {
  const auto read = [fd](int64_t pos, void* buf, size_t n) { return pos >= 0 && ReadAt(fd, buf, n, uint64_t(pos)); };
  switch (zipdir::ResolveZip64End(end, read)) {
    case zipdir::EndUse::Classic: return true;
    case zipdir::EndUse::ReadFailed:
      error = ENG_E_OPEN_ARCHIVE;
      text = "cannot read the end of the archive";
      return false;
    case zipdir::EndUse::NeedsZip64: break;
  }
  error = ENG_E_TOO_LARGE;
  text = "ZIP64 archives are not supported";
  return false;
}

// Finds the end record of the archive open on fd and where its directory
// lies: everything of the info but the entries and their names, and the
// number of entries the end record counts. What ReadArchive and
// DirectoryReader refuse before the first record, refused alike.
static bool OpenEndRecord(int fd, ArchiveInfo& info, unsigned& entries, int& error, std::string& text) {
  zipdir::EndLocation end;
  if (!FindEndRecord(fd, info, end, error, text) || !ClassicEnd(fd, end, error, text)) return false;
  const zipdir::layout::EndRecord& r = end.rec;
  if (r.thisDisk != 0 || r.cdDisk != 0 || r.entriesOnDisk != r.totalEntries) {
    error = ENG_E_FORMAT;
    text = "this archive is part of a spanned set; join the set first";
    return false;
  }
  const int64_t cdStart = zipdir::CentralDirStart(end);
  if (cdStart < 0) {
    error = ENG_E_FORMAT;
    text = "the central directory lies outside the archive";
    return false;
  }
  info.endPos = uint64_t(end.directoryEnd);
  info.cdSize = r.cdSize;
  info.cdStart = uint64_t(cdStart);
  info.shift = cdStart - int64_t(r.cdOffset);
  info.comment = std::move(end.comment);
  entries = r.totalEntries;
  return true;
}

// The directory is read as the archive component reads it (zipdir): the
// same end record, the same entries, the same names.
bool ReadArchive(int fd, ArchiveInfo& info, int& error, std::string& text) {
  info = ArchiveInfo{};
  unsigned count = 0;
  if (!OpenEndRecord(fd, info, count, error, text)) return false;
  const int64_t cdStart = int64_t(info.cdStart);
  // The directory's records are read from its start on, exactly as many
  // as the end record counts; they may not run past the file.
  const uint64_t cdBytes = info.fileSize - info.cdStart;
  DirectorySource stream;
  stream.Restart(fd, info.cdStart, cdBytes);
  const size_t most = size_t(std::min<uint64_t>(count, cdBytes / kCentralHeaderSize));
  info.entries.reserve(most);
  // Every name is stored inside the directory, after its 46-byte header:
  // room for them all, taken once, keeps every view of it in place (pages
  // never written to cost nothing).
  info.names.reserve(size_t(cdBytes - std::min<uint64_t>(cdBytes, uint64_t(count) * kCentralHeaderSize)));
  info.dataStart = info.cdStart;
  uint64_t at = 0;
  // Whether the entries' records overlap is seen as they come while they
  // lie in the order of the file, as writers leave them; otherwise their
  // spans are sorted after the last.
  InOrderSpans spans(cdStart, int64_t(info.endPos));
  std::string name;  // each name decoded, in the same room
  for (unsigned i = 0; i < count; ++i) {
    zipdir::CentralRecord c;
    if (!RecordRead(zipdir::ReadCentralRecord(stream, c), stream.failed, error, text)) return false;
    CentralEntry& e = info.entries.emplace_back();
    CopyFields(c, e);
    // The stored bytes are kept once; a name that reads otherwise (most
    // read as stored) is kept decoded beside them.
    const size_t stored = info.names.size();
    if (stored + c.rawName.size() > info.names.capacity()) {
      error = ENG_E_FORMAT;
      text = "a central header runs past the directory";
      return false;
    }
    info.names.insert(info.names.end(), c.rawName.begin(), c.rawName.end());
    const std::string_view raw(info.names.data() + stored, c.rawName.size());
    zipdir::DecodeNameInto(name, c.rawName, c.extra, c.flag, c.madeBy);
    if (name == raw) {
      e.name = raw;
    } else {
      e.name = info.decoded.emplace_back(name);
      e.rawName = raw;
    }
    const int64_t local = int64_t(e.storedOffset) + info.shift;
    // A header that would lie in front of the file is never found.
    e.localPos = local < 0 ? UINT64_MAX / 2 : uint64_t(local);
    e.cdPos = info.cdStart + at;
    e.cdLen = c.Length();
    at += e.cdLen;
    if (e.localPos < info.dataStart) info.dataStart = e.localPos;
    spans.Add(zipdir::MinimalRecordSpan(local, c));
  }
  if (!spans.Disjoint(info)) {
    info.entries.clear();
    error = ENG_E_FORMAT;
    text = "entries overlap one another or the central directory; the archive is refused";
    return false;
  }
  return true;
}


DirectoryReader::DirectoryReader() = default;
DirectoryReader::~DirectoryReader() = default;

bool DirectoryReader::Open(int fd, int& error, std::string& text) {
  fd_ = fd;
  info_ = ArchiveInfo{};
  count_ = 0;
  source_.reset();
  if (!OpenEndRecord(fd, info_, count_, error, text)) return false;
  // Every record's name stands after its 46-byte header, within the bytes
  // from the directory's start to the end of the file.
  const uint64_t cdBytes = info_.fileSize - info_.cdStart;
  nameRoom_ = cdBytes - std::min<uint64_t>(cdBytes, uint64_t(count_) * kCentralHeaderSize);
  Rewind();
  return true;
}

void DirectoryReader::Rewind() {
  if (!source_) source_ = std::make_unique<DirectorySource>();
  source_->Restart(fd_, info_.cdStart, info_.fileSize - info_.cdStart);
  at_ = 0;
  nameBytes_ = 0;
  crc_ = 0;
  info_.dataStart = info_.cdStart;
}

bool DirectoryReader::Next(CentralEntry& e, int& error, std::string& text) {
  zipdir::CentralRecord c;
  const zipdir::DirError read = zipdir::ReadCentralRecord(*source_, c);
  if (!RecordRead(read, source_->failed, error, text)) return false;
  if (nameBytes_ + c.rawName.size() > nameRoom_) {
    error = ENG_E_FORMAT;
    text = "a central header runs past the directory";
    return false;
  }
  nameBytes_ += c.rawName.size();
  const uint32_t fields[] = {c.madeBy,        c.needed,    c.flag,    c.method,     c.dosTime,
                             c.crc,           c.csize,     c.usize,   c.nameLength, c.extraLength,
                             c.commentLength, c.diskStart, c.intAttr, c.extAttr,    c.localOffset};
  crc_ = uint32_t(crc32(crc_, reinterpret_cast<const Bytef*>(fields), sizeof fields));
  for (std::string_view part : {c.rawName, c.extra, c.rawComment})
    crc_ = uint32_t(crc32(crc_, reinterpret_cast<const Bytef*>(part.data()), uInt(part.size())));
  CopyFields(c, e);
  zipdir::DecodeNameInto(name_, c.rawName, c.extra, c.flag, c.madeBy);
  if (name_ == c.rawName) {
    e.name = c.rawName;
    e.rawName = {};
  } else {
    e.name = name_;
    e.rawName = c.rawName;
  }
  const int64_t local = int64_t(e.storedOffset) + info_.shift;
  // A header that would lie in front of the file is never found.
  e.localPos = local < 0 ? UINT64_MAX / 2 : uint64_t(local);
  e.cdPos = info_.cdStart + at_;
  e.cdLen = c.Length();
  at_ += e.cdLen;
  if (e.localPos < info_.dataStart) info_.dataStart = e.localPos;
  return true;
}

bool ScanDirectory(DirectoryReader& dir, const std::function<void(const CentralEntry&)>& visit, int& error,
                   std::string& text) {
  dir.Rewind();
  const ArchiveInfo& info = dir.Info();
  const int64_t cdStart = int64_t(info.cdStart), cdEnd = int64_t(info.endPos);
  // Whether the entries' local records overlap is seen as they come while
  // they come in the order of the file, as writers lay them out.
  zipdir::DisjointInOrder inOrder(cdStart, cdEnd);
  CentralEntry e;
  zipdir::CentralRecord c;
  for (unsigned i = 0; i < dir.Count(); ++i) {
    if (!dir.Next(e, error, text)) return false;
    c.csize = e.csize;
    inOrder.Add(zipdir::MinimalRecordSpan(int64_t(e.storedOffset) + info.shift, c));
    visit(e);
  }
  bool disjoint = inOrder.Disjoint();
  if (!inOrder.InOrder()) {
    // Out of order: the records are read again for where each one lies,
    // its stored offset and compressed size (the archive has no 64-bit
    // values), and sorted.
    struct Span {
      uint32_t offset, csize;
    };
    std::vector<Span> spans;
    spans.reserve(dir.Count());
    dir.Rewind();
    for (unsigned i = 0; i < dir.Count(); ++i) {
      if (!dir.Next(e, error, text)) return false;
      spans.push_back({e.storedOffset, e.csize});
    }
    // As zipdir::RecordsDisjoint: from the front, each record must end
    // before the next starts and before the directory; a header outside
    // the space in front of the directory is left to the entry's reader,
    // unless it lies in the directory itself.
    std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.offset < y.offset; });
    int64_t reached = 0;
    bool any = false;
    disjoint = true;
    for (const Span& s : spans) {
      const int64_t start = int64_t(s.offset) + info.shift;
      if (start < 0 || start >= cdStart) {
        if (start >= cdStart && start < cdEnd) disjoint = false;
        if (!disjoint) break;
        continue;
      }
      const int64_t end = start + int64_t(kLocalHeaderSize) + int64_t(s.csize);
      if ((any && start < reached) || end > cdStart) {
        disjoint = false;
        break;
      }
      reached = std::max(reached, end);
      any = true;
    }
  }
  if (!disjoint) {
    error = ENG_E_FORMAT;
    text = "entries overlap one another or the central directory; the archive is refused";
    return false;
  }
  return true;
}

uint32_t ToDosTime(int64_t unixTime) {
  time_t t = time_t(unixTime + (unixTime & 1));
  struct tm tm {};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
  if (tm.tm_year > 207) tm.tm_year = 207;
  uint32_t date = uint32_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  uint32_t tod = uint32_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return (date << 16) | tod;
}

int64_t FromDosTime(uint32_t dos) {
  struct tm tm {};
  uint32_t date = dos >> 16, tod = dos & 0xFFFF;
  tm.tm_year = int((date >> 9) & 0x7F) + 80;
  tm.tm_mon = int((date >> 5) & 0x0F) - 1;
  tm.tm_mday = int(date & 0x1F);
  tm.tm_hour = int((tod >> 11) & 0x1F);
  tm.tm_min = int((tod >> 5) & 0x3F);
  tm.tm_sec = int((tod & 0x1F) * 2);
  tm.tm_isdst = -1;
  if (tm.tm_mon < 0) tm.tm_mon = 0;
  if (tm.tm_mday == 0) tm.tm_mday = 1;
  return int64_t(mktime(&tm));
}

int64_t DosTimes::FromDos(uint32_t dos) {
  const uint32_t hour = dos >> 11;
  if (hour != hour_) {
    const uint32_t start = hour << 11;
    base_ = FromDosTime(start);
    // 59 minutes, 58 seconds later; anything else has a change of offset
    // inside the hour, which mktime decides on its own.
    plain_ = FromDosTime(start | (59u << 5) | 29u) == base_ + 3598;
    hour_ = hour;
  }
  const uint32_t minute = (dos >> 5) & 0x3F, second = (dos & 0x1F) * 2;
  if (!plain_ || minute > 59 || second > 58) return FromDosTime(dos);
  return base_ + int64_t(minute) * 60 + int64_t(second);
}

std::string MethodName(uint16_t method) {
  static const struct {
    uint16_t number;
    const char* name;
  } kNames[] = {
      {0, "Stored"},
      {1, "Shrink"},
      {2, "Reduce (factor 1)"},
      {3, "Reduce (factor 2)"},
      {4, "Reduce (factor 3)"},
      {5, "Reduce (factor 4)"},
      {6, "Implode"},
      {7, "Tokenize"},
      {8, "Deflate"},
      {9, "Deflate64"},
      {10, "DCL Implode"},
      {12, "BZip2"},
      {14, "LZMA"},
      {16, "IBM z/OS CMPSC"},
      {18, "IBM TERSE"},
      {19, "IBM LZ77 z"},
      {20, "Zstandard (old number)"},
      {93, "Zstandard"},
      {94, "MP3"},
      {95, "XZ"},
      {96, "JPEG"},
      {97, "WavPack"},
      {98, "PPMd"},
      {99, "AES encryption"},
  };
  const std::string number = "method " + std::to_string(method);
  for (const auto& n : kNames)
    if (n.number == method) return std::string(n.name) + " (" + number + ")";
  return number;
}

std::string Cp437ToUtf8(std::string_view s) { return plat::text::Cp437ToUtf8(s); }
bool IsAscii(std::string_view s) { return plat::text::IsAscii(s); }
bool IsValidUtf8(std::string_view s) { return plat::text::IsValidUtf8(s); }

uint32_t CrcCombine(uint32_t a, uint32_t b, uint64_t lenB) { return uint32_t(crc32_combine64(a, b, z_off64_t(lenB))); }

}  // namespace eng
