/*
 * Reads and writes a catalog's fixed-length entry records in blocks of up to 1 MiB, with record n
 * at n times the record length. EntryScanner decodes whole entries for a walk forward or backward.
 * EntryLinkWriter rewrites only the next and previous links, keeps their old bytes for Restore,
 * and writes back just the changed span. EntryWriter gathers consecutive entries and writes them
 * in one call. Both writers hold their changes until the block moves or Flush runs.
 */
#include "storage/EntryScan.h"
#include "storage/SaveMark.h"

#include "qivlib/Mbf.h"
#include "storage/CatalogFiles.h"

#include "platform/FileNumbers.h"
#include "qivlib/TextOps.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qiv {

namespace {
constexpr int64_t kBlockBytes = 1 << 20;

// Decodes the 4-byte MBF single at off in b.
float Mbf(std::string_view b, size_t off) {
  return qivlib::MbfToFloat(reinterpret_cast<const unsigned char*>(b.data() + off));
}
}  // namespace

EntryScanner::EntryScanner(CatalogState& st, const CatalogHeader& header, int16_t fileNo)
    : st_(st), header_(header), fileNo_(fileNo) {
  int64_t sum = 0;
  for (int16_t w : header.LineLengths)
    if (w > 0) sum += w;
  // The line widths in use plus 16 bytes: the status and the next, previous and memo numbers, 4
  // bytes each.
  slotBytes_ = sum + 16;
  recordLength_ = header.RecordLength;
}

bool EntryScanner::Fill(int64_t n) {
  // Records per block: a record length of 200 gives 1048576 / 200 = 5242. Coming down from first_
  // 20000 to 19999, the block starts at 19999 - 5242 + 1 = 14758.
  int64_t count = recordLength_ > 0 ? std::max<int64_t>(1, kBlockBytes / recordLength_) : 1;
  // A walk that comes down from the block it read last gets the block that
  // ends at n, so a backward walk also reads each block once.
  if (count_ > 0 && n < first_) n = std::max<int64_t>(1, n - count + 1);
  if (n > (INT64_MAX / 2) / std::max<int64_t>(recordLength_, 1) - count) return false;
  // The last record needs only its slot, not the rest of its length: for 5242 records of 200 with
  // 180-byte slots, this is 200 × 5241 + 180.
  int64_t bytes = recordLength_ * (count - 1) + slotBytes_;
  block_.assign(size_t(bytes), '\0');  // bytes beyond the end of the file read as NUL
  // Before the block, as ReadEntry reads it.
  const std::optional<uint32_t> numbering = ReadNumbering(*st_.Files, fileNo_);
  // The numbering is read again for each block and stamped on every entry decoded from it.
  if (!numbering) return false;
  numbering_ = *numbering;
  size_t got = 0;
  if (st_.Files->ReadAt(fileNo_, recordLength_ * n, block_.data(), size_t(bytes), &got) != 0) return false;
  first_ = n;
  ++fills_;
  count_ = count;
  return true;
}

int16_t EntryScanner::Read(EntryRecord& entry, int64_t n) {
  // Returns -1 with entry filled, or 0 when n is below 1 or its block cannot be read.
  if (n < 1) return 0;
  if (n < first_ || n >= first_ + count_) {
    if (!Fill(n) || n < first_ || n >= first_ + count_) return 0;
  }
  const size_t base = size_t((n - first_) * recordLength_);
  const std::string_view slot = std::string_view(block_).substr(base, size_t(slotBytes_));
  entry.Numbering = numbering_;
  entry.Status = Mbf(slot, 0);
  size_t at = 4;
  for (size_t i = 0; i < kLineCount; ++i) {
    const int16_t w = header_.LineLengths[i];
    if (w <= 0) continue;
    std::string& text = entry.Lines[i];  // its room is reused entry after entry
    text.assign(slot.data() + at, size_t(w));
    at += size_t(w);
    // A line starting with NUL, as a record past the end of the file reads, is taken as w spaces.
    if (text[0] == '\0') text.assign(size_t(w), ' ');
    qivlib::FormatStringIn(text, st_.Catalog.CurrentSettings.EncryptedFlag);
  }
  // The links and the memo number follow the last line in use.
  entry.NextEntry = Mbf(slot, at);
  entry.PrevEntry = Mbf(slot, at + 4);
  entry.MemoNo = Mbf(slot, at + 8);
  return -1;
}

EntryLinkWriter::EntryLinkWriter(CatalogChange& change, CatalogState& st, const CatalogHeader& header, int16_t fileNo)
    : change_(change), st_(st), fileNo_(fileNo) {
  int64_t sum = 0;
  for (int16_t w : header.LineLengths)
    if (w > 0) sum += w;
  // The links come after the 4-byte status and the lines in use.
  linkAt_ = 4 + sum;
  recordLength_ = header.RecordLength;
  blockRecords_ = recordLength_ > 0 ? std::max<int64_t>(1, kBlockBytes / recordLength_) : 1;
  skip_ = EntryWritesSkipped(st, fileNo);
}

int EntryLinkWriter::Flush() {
  if (dirtyLo_ < 0) return 0;
  // With first_ 100, a record length of 200, linkAt_ 150 and records 103 to 105 dirty, from is 600
  // and to is 1158. So 558 bytes go to file offset 20600.
  const int64_t from = (dirtyLo_ - first_) * recordLength_;
  const int64_t to = (dirtyHi_ - first_) * recordLength_ + linkAt_ + 8;
  // The span is forgotten before the write, so a later Flush does not try a failed write again.
  dirtyLo_ = dirtyHi_ = -1;
  // With skip_ set, the changes are dropped and success is reported.
  if (skip_) return 0;
  if (!change_.Guards(fileNo_)) return change_.Report(plat::rterr::PermissionDenied);
  return change_.Report(
      st_.Files->WriteAt(fileNo_, recordLength_ * first_ + from, block_.data() + from, size_t(to - from)));
}

int EntryLinkWriter::Locate(int64_t n, size_t& at) {
  // A record must hold its links (the header's length covers the lines).
  if (n < 1 || recordLength_ < linkAt_ + 8) return plat::rterr::BadRecordNumber;
  if (n > (INT64_MAX / 2) / recordLength_ - blockRecords_) return plat::rterr::BadRecordNumber;
  if (n < first_ || n >= first_ + count_) {
    // Patches held in the current block go out before it is replaced.
    if (const int error = Flush(); error != 0) return error;
    const int64_t bytes = recordLength_ * (blockRecords_ - 1) + linkAt_ + 8;
    block_.assign(size_t(bytes), '\0');  // bytes beyond the end of the file read as NUL
    size_t got = 0;
    if (const int error = st_.Files->ReadAt(fileNo_, recordLength_ * n, block_.data(), size_t(bytes), &got);
        error != 0) {
      // A count_ of 0 marks that no block is held, so the next Locate reads again.
      count_ = 0;
      return error;
    }
    first_ = n;
    count_ = blockRecords_;
  }
  at = size_t((n - first_) * recordLength_ + linkAt_);
  return 0;
}

void EntryLinkWriter::Patch(int64_t n, size_t at, const char* links) {
  block_.replace(at, 8, links, 8);
  // The span also covers unpatched records between patched ones, which go out as they were read.
  if (dirtyLo_ < 0 || n < dirtyLo_) dirtyLo_ = n;
  if (n > dirtyHi_) dirtyHi_ = n;
}

int EntryLinkWriter::Set(int64_t n, float next, float prev) {
  size_t at = 0;
  if (const int error = Locate(n, at); error != 0) return error;
  std::array<char, 8> old;
  std::memcpy(old.data(), block_.data() + at, 8);
  // Each Set keeps the record's 8 link bytes as they were, for Restore.
  before_.push_back({n, old});
  char links[8] = {};
  qivlib::FloatToMbf(next, reinterpret_cast<unsigned char*>(links));
  qivlib::FloatToMbf(prev, reinterpret_cast<unsigned char*>(links + 4));
  Patch(n, at, links);
  return 0;
}

int EntryLinkWriter::Restore() {
  // What Set patched and did not write yet is never written: the block
  // held is patched back before it goes out.
  dirtyLo_ = dirtyHi_ = -1;
  for (const auto& [n, old] : before_) {
    size_t at = 0;
    if (const int error = Locate(n, at); error != 0) return error;
    Patch(n, at, old.data());
  }
  if (const int error = Flush(); error != 0) return error;
  // before_ is cleared only once the restored links are written, so a failed Restore can run
  // again.
  before_.clear();
  return 0;
}

EntryWriter::EntryWriter(CatalogChange& change, CatalogState& st, const CatalogHeader& header, int16_t fileNo)
    : change_(change), st_(st), header_(header), fileNo_(fileNo) {
  recordLength_ = header.RecordLength;
  // A slot too small for the entry would spill into its neighbour.
  if (recordLength_ < RecordLengthFor(header)) badLength_ = plat::rterr::BadRecordLength;
  blockRecords_ = recordLength_ > 0 ? std::max<int64_t>(1, kBlockBytes / recordLength_) : 1;
  skip_ = EntryWritesSkipped(st, fileNo);
  // Either refusal is kept and returned by every Put.
  if (!skip_ && badLength_ == 0 && !change.Guards(fileNo)) badLength_ = plat::rterr::PermissionDenied;
}

int EntryWriter::Flush() {
  if (count_ == 0) return 0;
  const int64_t last = first_ + count_ - 1;
  const size_t bytes = size_t(count_ * recordLength_);
  // count_ is cleared first, so a failed write drops the block's entries.
  count_ = 0;
  if (!skip_)
    if (const int error = st_.Files->WriteAt(fileNo_, recordLength_ * first_, block_.data(), bytes); error != 0)
      return change_.Report(error);
  // written_ advances even when skip_ leaves the write out.
  written_ = last;
  return 0;
}

int EntryWriter::Put(const EntryRecord& entry, int64_t n) {
  if (badLength_ != 0) return change_.Report(badLength_);
  // As WriteEntry's slot offset: a number a single's entry number can hold.
  if (n < 1 || n > int64_t(4.0e12) || n > (INT64_MAX / 2) / recordLength_)
    return change_.Report(plat::rterr::BadRecordNumber);
  // Entries gather while their numbers run on: after 5, 6 and 7, a Put of 9 (or of 8 with the
  // block full) flushes 5 to 7 and starts a new block.
  if (count_ > 0 && (n != first_ + count_ || count_ == blockRecords_))
    if (const int error = Flush(); error != 0) return error;
  if (count_ == 0) {
    first_ = n;
    block_.resize(size_t(blockRecords_ * recordLength_));
  }
  // Entry k of the block goes at k times the record length.
  EncodeEntrySlot(st_.Catalog, entry, header_, block_.data() + count_ * recordLength_, size_t(recordLength_));
  ++count_;
  return 0;
}

}  // namespace qiv
