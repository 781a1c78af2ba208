#pragma once
// Reading a catalog's entries for the walks that visit many of them (index
// builds, re-index, searches and the backward walks): a block of records per
// file read, each entry decoded exactly as ReadEntry decodes it. Writing
// many of them (the sort's links, bulk loads, rebuilds): a block of records
// per file write.
#include "storage/CatalogState.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>
#include <string>

namespace qiv {

// Writes of entries are part of a change (storage/SaveMark.h).
class CatalogChange;

class EntryScanner {
public:
  EntryScanner(CatalogState& st, const CatalogHeader& header, int16_t fileNo);
  // Entry n (1 and up) into entry: -1, or 0 when it cannot be read. Any
  // order works; ascending and descending order read each block once.
  int16_t Read(EntryRecord& entry, int64_t n);
  // File reads made so far (tests check the read pattern with it).
  int64_t Fills() const { return fills_; }

private:
  bool Fill(int64_t n);
  int64_t fills_ = 0;
  CatalogState& st_;
  const CatalogHeader& header_;
  int16_t fileNo_;
  int64_t slotBytes_ = 0;  // bytes of one entry as ReadEntry reads them
  int64_t recordLength_ = 0;
  std::string block_;
  int64_t first_ = 0, count_ = 0;
  uint32_t numbering_ = 0;  // the file's numbering when the block was read
};

// Writing the two links (NextEntry, PrevEntry) of many entries, as the sort
// does: a block of records is read, the links patched and the block written
// back, every other byte as it was. Set entries in ascending order for one
// read and one write per block; any order works. Writes are skipped as
// WriteEntry skips them (a read-only catalog); a failed write, and a write
// into a file the change does not guard (refused), is the change's failure.
class EntryLinkWriter {
public:
  EntryLinkWriter(CatalogChange& change, CatalogState& st, const CatalogHeader& header, int16_t fileNo);
  ~EntryLinkWriter() { Flush(); }
  // 0, or the run-time error number of a failed read or write.
  int Set(int64_t n, float next, float prev);
  int Flush();
  // Writes back the links of every entry Set changed, as they were read
  // before (a sort that cannot finish puts the old chain back): 0, or the
  // run-time error number of a failed read or write.
  int Restore();

private:
  // Brings entry n's block into block_ (writing the one held first): 0 and
  // the offset of its links in block_, or a run-time error number.
  int Locate(int64_t n, size_t& at);
  void Patch(int64_t n, size_t at, const char* links);
  CatalogChange& change_;
  std::vector<std::pair<int64_t, std::array<char, 8>>> before_;
  CatalogState& st_;
  int16_t fileNo_;
  int64_t linkAt_ = 0;  // offset of NextEntry in a record
  int64_t recordLength_ = 0;
  int64_t blockRecords_ = 1;
  std::string block_;
  int64_t first_ = 0, count_ = 0;  // records held
  int64_t dirtyLo_ = -1, dirtyHi_ = -1;
  bool skip_ = false;
};

// Writing many whole entries, as bulk loads and rebuilds do: entries that
// follow one another are encoded into a block of records (each slot exactly
// as WriteEntry writes it, the record's bytes past the slot NUL) and the
// block goes out in one positioned write. Nothing is written until Flush or
// the block is full: the caller flushes at the end.
// A gap in the numbers, or a full block, writes the block held first.
// Writes are skipped as WriteEntry skips them (a read-only catalog), and
// refused into a file the change does not guard; a failure is the change's.
class EntryWriter {
public:
  EntryWriter(CatalogChange& change, CatalogState& st, const CatalogHeader& header, int16_t fileNo);
  // Entry n (1 and up) into the block: 0, or the run-time error number of
  // the failure (a bad record length or number, or the failed write of the
  // block held before). After a failure the block is dropped.
  int Put(const EntryRecord& entry, int64_t n);
  // Writes the block held: 0 or the run-time error number.
  int Flush();
  // The entries up to this number are written (0: none yet). A failed
  // write may have written part of its block; this does not count it.
  int64_t WrittenThrough() const { return written_; }

private:
  CatalogChange& change_;
  CatalogState& st_;
  const CatalogHeader& header_;
  int16_t fileNo_;
  int64_t recordLength_ = 0;
  int64_t blockRecords_ = 1;
  std::string block_;
  int64_t first_ = 0, count_ = 0;  // records held
  int64_t written_ = 0;
  int badLength_ = 0;
  bool skip_ = false;
};

}  // namespace qiv
