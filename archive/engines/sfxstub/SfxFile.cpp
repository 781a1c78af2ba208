#include "SfxFile.h"

#include "platform/FileIo.h"
#include "zipdir/ZipDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sfx {

using namespace zipdir::layout;

// The payload is found from the end: the end record, the central directory
// in front of it, the lowest local header, and the header in front of
// that. The directory is read as the archive component and the engines
// read it (zipdir). Offsets may be stored shifted (counting the program)
// or not; the difference between where the directory is and where the
// record says it is tells which.
bool ReadPayload(const ReadAt& read, int64_t size, Payload& out, std::string& why) {
  out = Payload();
  why = "no archive found";
  if (size < 22 + 256) return false;
  const int64_t scan = std::min<int64_t>(size, zipdir::kEndScanSize);
  std::string tail;
  if (!read(size - scan, size_t(scan), tail) || tail.size() != size_t(scan)) return false;
  zipdir::EndLocation end;
  if (!zipdir::LocateEndRecord(reinterpret_cast<const uint8_t*>(tail.data()), tail.size(), size, end)) return false;
  const zipdir::layout::EndRecord& r = end.rec;
  // The 64-bit locator in front of a record at the very start of the
  // scanned tail lies outside it.
  if (!end.zip64Locator && end.pos - (size - scan) < int64_t(zipdir::layout::kZip64LocatorSize) &&
      end.pos >= int64_t(zipdir::layout::kZip64LocatorSize)) {
    std::string sig;
    end.zip64Locator = read(end.pos - int64_t(zipdir::layout::kZip64LocatorSize), 4, sig) && sig == "PK\x06\x07";
  }
  const int64_t cdStart = zipdir::CentralDirStart(end);
  if (r.NeedsZip64() || end.zip64Locator || r.thisDisk != 0 || r.cdDisk != 0 || cdStart < 0 ||
      cdStart < int64_t(r.cdOffset)) {
    why = "the archive is damaged or spans several volumes";
    return false;
  }
  const int64_t shift = cdStart - int64_t(r.cdOffset);
  // From the directory's start to the end of the file: a walker that reads
  // past the directory finds no signature there and stops, as the others do.
  std::string cd;
  if (!read(cdStart, size_t(size - cdStart), cd)) return false;
  zipdir::MemorySource src(cd);
  int64_t lowest = cdStart;
  bool inside = true;
  why = "the archive's directory is damaged";
  out.entries.reserve(std::min<size_t>(r.totalEntries, cd.size() / zipdir::layout::kCentralHeaderSize));
  std::vector<zipdir::RecordSpan> spans;
  spans.reserve(out.entries.capacity());
  for (unsigned i = 0; i < r.totalEntries; ++i) {
    zipdir::CentralRecord c;
    if (zipdir::ReadCentralRecord(src, c) != zipdir::DirError::None) return false;
    Entry e;
    e.flag = c.flag;
    e.compressed = c.csize;
    e.size = c.usize;
    e.name = zipdir::DecodeName(c.rawName, c.extra, c.flag, c.madeBy);
    e.local = int64_t(c.localOffset) + shift;
    if (e.local < 0 || e.local + 30 + int64_t(e.compressed) > cdStart) inside = false;
    lowest = std::min(lowest, e.local);
    spans.push_back(zipdir::MinimalRecordSpan(e.local, c));
    out.entries.push_back(std::move(e));
  }
  if (!zipdir::RecordsDisjoint(spans, cdStart, end.pos)) {
    out.entries.clear();
    why = "the archive's entries overlap one another or its directory; it is refused";
    return false;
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
  out.complete = inside && !end.garbage && end.logicalEnd == size;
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
    return plat::io::ReadAt(fd, o.data(), n, pos) == ssize_t(n);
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
