#pragma once
// Reading a ZIP archive's directory, the same way everywhere: the archive
// component lists with it, the engines test and extract with it and the
// self-extractor stub reads its own payload with it, so all three see the
// same entries under the same names.
//
// Nothing here opens files: the callers hand over the bytes (the tail of
// the file, a source of central-directory bytes). Every length is bounded
// by the bytes there are; offsets are 64-bit.
#include "zipdir/ZipRecords.h"

#include <cstddef>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zipdir {

// The end record and the longest comment it can carry.
constexpr int64_t kEndScanSize = 65535 + 22;

// The chosen end record of a file.
struct EndLocation {
  layout::EndRecord rec;
  int64_t pos = 0;            // file position of the record
  int64_t directoryEnd = 0;   // where the directory ends: the record, or
                              // the 64-bit end record in front of it
  int64_t logicalEnd = 0;     // where its comment ends (the archive's size)
  bool garbage = false;       // the comment does not end the file, and what
                              // follows is not the zero padding of a sector
  bool zip64Locator = false;  // the 64-bit locator stands in front of it
  std::string comment;        // the stored comment bytes the file holds
};

// Chooses the end record in tail, the last n bytes of a file of fileSize
// bytes (n is at most kEndScanSize; read that much when the file has it).
// A record whose comment reaches exactly to the end of the file, and whose
// directory can lie in front of it, wins; of several such, the one
// furthest back (its comment holds the others). Without one, the record
// nearest the end wins. false when there is no record at all.
bool LocateEndRecord(const uint8_t* tail, size_t n, int64_t fileSize, EndLocation& out);

// Reads n bytes at a file position; false when they are not all there.
using ReadAtFn = std::function<bool(int64_t pos, void* buf, size_t n)>;

enum class EndUse {
  Classic,     // the end record (completed) describes the archive
  NeedsZip64,  // a value does not fit the end record's fields
  ReadFailed,  // the bytes in front of the record could not be read
};

// Completes the chosen end record from the 64-bit records in front of it
// (the locator and the record it names), when they stand there: the
// directory then ends at the 64-bit record, and a field of the end record
// at its limit (0xFFFF, 0xFFFFFFFF) takes the 64-bit record's value when
// that value fits the field. A field that holds a real value keeps it.
// Many writers add the 64-bit records to small archives (zip reading a
// pipe, a forced format); only an archive whose values do not fit the
// end record needs the 64-bit format.
EndUse ResolveZip64End(EndLocation& e, const ReadAtFn& read);

// Where the central directory of a single-volume archive starts: the
// directory ends where the end record (or the 64-bit one) begins. -1 when
// it cannot.
inline int64_t CentralDirStart(const EndLocation& e) { return e.directoryEnd - int64_t(e.rec.cdSize); }

// One central header with its variable parts. The parts are views of the
// source's bytes: valid until the next read from that source.
struct CentralRecord {
  uint16_t madeBy = 0, needed = 0, flag = 0, method = 0;
  uint32_t dosTime = 0, crc = 0, csize = 0, usize = 0;
  uint16_t nameLength = 0, extraLength = 0, commentLength = 0;
  uint16_t diskStart = 0, intAttr = 0;
  uint32_t extAttr = 0, localOffset = 0;
  // The fields whose stored value was the 64-bit format's mark and whose
  // value came from the 64-bit extra field (kWide* bits).
  uint8_t wide = 0;
  std::string_view rawName;
  std::string_view extra;
  std::string_view rawComment;

  uint8_t Host() const { return uint8_t(madeBy >> 8); }
  // The whole record's length: the fixed header and its three parts.
  uint32_t Length() const { return uint32_t(layout::kCentralHeaderSize) + nameLength + extraLength + commentLength; }
  // The 46-byte fixed header with these values (the real sizes and offset,
  // never the 64-bit mark).
  void StoreHeader(uint8_t* h) const;
};
constexpr uint8_t kWideUsize = 1, kWideCsize = 2, kWideOffset = 4, kWideDisk = 8;

// Sequential bytes of a central directory, handed out in place. Take
// returns n bytes that lie one after another, valid until the next Take;
// with fewer than n left it takes what there is, says how many in got and
// returns null. NextVolume moves to the next volume of a spanned set
// (false: there is none); a header never straddles volumes, so a short
// header read tries the next volume.
class Source {
public:
  virtual ~Source() = default;
  virtual const uint8_t* Take(size_t n, size_t& got) = 0;
  virtual bool NextVolume() { return false; }
};

// A source over bytes in memory.
class MemorySource : public Source {
public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  const uint8_t* Take(size_t n, size_t& got) override;

private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// A source over a stream of bytes (a file), read a piece at a time into
// one buffer that grows only for a record larger than a piece.
class StreamSource : public Source {
public:
  const uint8_t* Take(size_t n, size_t& got) override;

protected:
  // Reads up to n bytes; fewer only at the end of what the stream holds.
  virtual size_t Fill(void* buf, size_t n) = 0;
  // Forgets what was read ahead (the stream moved to another volume).
  void Drop() { pos_ = len_ = 0; }

private:
  std::vector<uint8_t> buf_;
  size_t pos_ = 0, len_ = 0;
};

enum class DirError {
  None,
  HeaderRead,  // the header is not all there
  Signature,   // it does not start with the central signature
  Zip64,       // it needs the 64-bit format: a size, offset or disk
               // number that does not fit its field, or no value for it
  NameRead,
  ExtraRead,
  CommentRead,
};

// Reads the next central header. Every reader walks exactly the end
// record's number of entries and refuses a directory whose records do not
// all stand there. A field at the 64-bit format's mark takes its value
// from the 64-bit extra field when that value fits.
DirError ReadCentralRecord(Source& in, CentralRecord& out);

// Where one entry's local record lies in the file: from its header on, at
// least the fixed header and the compressed data (a local name or extra
// field may differ from the central one, so they are not counted).
struct RecordSpan {
  int64_t start = 0;
  int64_t length = 0;
};
inline RecordSpan MinimalRecordSpan(int64_t localPos, const CentralRecord& c) {
  return {localPos, 30 + int64_t(c.csize)};
}

// False when two local records share a byte, or a record reaches into the
// central directory [cdStart, cdEnd): entries that overlap expand the same
// bytes again and again, and no writer makes them. Spans that start outside
// [0, cdStart) are left to the reader of each entry, which finds no header
// there. Sorts spans.
bool RecordsDisjoint(std::vector<RecordSpan>& spans, int64_t cdStart, int64_t cdEnd);

// RecordsDisjoint over records met one at a time, without keeping them, as
// long as they come in order of their start (as writers lay them out).
// Once one comes out of order the answer needs every span: InOrder() is
// then false, and the caller gathers the spans for RecordsDisjoint.
class DisjointInOrder {
public:
  DisjointInOrder(int64_t cdStart, int64_t cdEnd) : cdStart_(cdStart), cdEnd_(cdEnd) {}
  void Add(const RecordSpan& s);
  bool InOrder() const { return inOrder_; }
  // The answer, when every record came in order.
  bool Disjoint() const { return disjoint_; }

private:
  int64_t cdStart_, cdEnd_;
  int64_t lastStart_ = INT64_MIN;
  int64_t reached_ = 0;
  bool any_ = false;
  bool inOrder_ = true;
  bool disjoint_ = true;
};

// How names and comments stored without the UTF-8 flag are read
// (the archive component's CodePage): Auto converts what MS-DOS hosts
// stored, None only what OS/2 and old NTFS hosts stored, Oem everything.
enum class CodePage { Auto, None, Oem };

// True when a name or comment from this host is read from code page 437.
bool OemConversionApplies(CodePage page, uint8_t host, uint8_t specVersion);

// The stored name as UTF-8: flag bit 11 -> UTF-8 (bytes that are not
// UTF-8 are read from code page 437, never passed on raw); else the
// Unicode-path extra field when its CRC matches the stored name; else the
// code page rule above; else valid UTF-8 as it is; else code page 437.
std::string DecodeName(std::string_view raw, std::string_view extra, uint16_t flag, uint16_t madeBy,
                       CodePage page = CodePage::Auto);
// The same into out, whose room is used again.
void DecodeNameInto(std::string& out, std::string_view raw, std::string_view extra, uint16_t flag, uint16_t madeBy,
                    CodePage page = CodePage::Auto);
// The same for a comment (there is no extra field for it).
inline std::string DecodeComment(std::string_view raw, uint16_t flag, uint16_t madeBy, CodePage page = CodePage::Auto) {
  return DecodeName(raw, {}, flag, madeBy, page);
}

}  // namespace zipdir
