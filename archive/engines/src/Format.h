// ZIP structures: reading an archive's directory, names, DOS times.
#pragma once

#include "Bytes.h"
#include "zipdir/ZipRecords.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// One entry of the directory. Its names are views of the ArchiveInfo that
// read it, which holds them for as long as it lives.
struct CentralEntry {
  uint16_t madeBy = 0, needed = 0, flags = 0, method = 0;
  uint32_t dosTime = 0, crc = 0, csize = 0, usize = 0;
  uint16_t diskStart = 0, intAttr = 0;
  uint32_t extAttr = 0, storedOffset = 0;
  uint8_t wide = 0;          // fields whose values came from the 64-bit extra (zipdir::kWide*)
  uint32_t cdLen = 0;        // length of the central record
  uint64_t localPos = 0;     // real file position of the local header
  uint64_t cdPos = 0;        // real file position of the central record
  std::string_view name;     // UTF-8, "/" separated as stored
  std::string_view rawName;  // bytes as stored, when they differ from name (else empty)

  bool Encrypted() const { return flags & 1; }
  bool IsDir() const;
  bool IsSymlink() const;
  uint8_t Host() const { return uint8_t(madeBy >> 8); }
};

struct ArchiveInfo {
  ArchiveInfo() = default;
  // The entries' names point into names and decoded: an info is moved,
  // never copied.
  ArchiveInfo(ArchiveInfo&&) = default;
  ArchiveInfo& operator=(ArchiveInfo&&) = default;
  ArchiveInfo(const ArchiveInfo&) = delete;
  ArchiveInfo& operator=(const ArchiveInfo&) = delete;

  uint64_t fileSize = 0;
  uint64_t cdStart = 0;  // real position of the central directory
  uint64_t cdSize = 0;
  uint64_t endPos = 0;     // real position where the directory ends: the end
                           // record, or the 64-bit end record in front of it
  uint64_t dataStart = 0;  // first local header (= size of any prefix)
  int64_t shift = 0;       // real position - stored offset
  std::string comment;
  std::vector<CentralEntry> entries;
  // The entries' names: the stored bytes of every name, one after another
  // (room for all of them is taken before the first, so it never moves),
  // and each name that reads otherwise than stored, decoded.
  std::vector<char> names;
  std::deque<std::string> decoded;
};

// Reads the directory of the archive open on fd, a piece at a time,
// keeping the entries and their names. On failure returns false with an
// ENG_E_* code and a text.
bool ReadArchive(int fd, ArchiveInfo& info, int& error, std::string& text);

class DirectorySource;

// The directory read one record at a time, as often as the work needs,
// holding only the record at hand (the file is read 64 KiB at a time): for
// work that goes through the entries in order. It finds the same end
// record, the same entries and names, and refuses with the same codes and
// texts as ReadArchive.
class DirectoryReader {
public:
  DirectoryReader();
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // Finds the end record and where the directory lies in the archive open
  // on fd; the info has everything but the entries and their names.
  bool Open(int fd, int& error, std::string& text);
  const ArchiveInfo& Info() const { return info_; }
  unsigned Count() const { return count_; }
  // Back to the first record.
  void Rewind();
  // The next record, at most Count(); its names are valid until the next
  // call. False at a damaged record, with an ENG_E_* code and a text.
  bool Next(CentralEntry& e, int& error, std::string& text);
  // Stands for every byte of the records read since Rewind: a second
  // reading that gives the same has read the same records.
  uint32_t Fingerprint() const { return crc_; }

private:
  int fd_ = -1;
  ArchiveInfo info_;
  unsigned count_ = 0;
  uint64_t at_ = 0;         // where the next record starts, from cdStart
  uint64_t nameRoom_ = 0;   // the stored name bytes the directory can hold
  uint64_t nameBytes_ = 0;  // those read so far
  std::unique_ptr<DirectorySource> source_;
  std::string name_;  // the record's name, decoded
  uint32_t crc_ = 0;
};

// Reads every record from the first (what ReadArchive checks, in its
// order), handing each entry to visit, then checks that no two entries'
// local records overlap and none lies over the directory. On failure
// returns false with an ENG_E_* code and a text, as ReadArchive does.
bool ScanDirectory(DirectoryReader& dir, const std::function<void(const CentralEntry&)>& visit, int& error,
                   std::string& text);

// Reads exactly n bytes at pos (retrying short reads); false on failure or EOF.
bool ReadAt(int fd, void* buf, size_t n, uint64_t pos);
bool WriteAll(int fd, const void* buf, size_t n);
bool WriteAt(int fd, const void* buf, size_t n, uint64_t pos);

// DOS time (time in the low half, date in the high half) in local time.
uint32_t ToDosTime(int64_t unixTime);  // odd seconds round up
int64_t FromDosTime(uint32_t dos);

// FromDosTime for many entries in one run: the local time rules are looked
// up once per hour of the day met (mktime looks at the zone file on every
// call), and the hour's seconds counted on where its hour is a plain one.
class DosTimes {
public:
  int64_t FromDos(uint32_t dos);

private:
  uint32_t hour_ = UINT32_MAX;  // date and hour bits of the cached hour
  int64_t base_ = 0;            // the hour's start
  bool plain_ = false;          // its 3600 seconds follow one another
};

// A compression method in words with its number ("BZip2 (method 12)");
// a number the format does not name stays a number ("method 77").
std::string MethodName(uint16_t method);

std::string Cp437ToUtf8(std::string_view s);
bool IsValidUtf8(std::string_view s);
bool IsAscii(std::string_view s);

// Combines CRCs of consecutive blocks.
uint32_t CrcCombine(uint32_t a, uint32_t b, uint64_t lenB);

}  // namespace eng
