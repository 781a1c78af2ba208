#pragma once
// Reading a catalog's entries for the walks that visit many of them (index
// builds, re-index, searches and the backward walks): a block of records per
// file read, each entry decoded exactly as ReadEntry decodes it.
#include "storage/CatalogState.h"

#include <cstdint>
#include <string>

namespace qiv {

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
};

}  // namespace qiv
