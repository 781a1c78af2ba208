#pragma once
// Reading a catalog's entries in ascending order for the walks that visit
// every entry (index builds, re-index): a block of records per file read,
// each entry decoded exactly as ReadEntry decodes it.
#include "storage/CatalogState.h"

#include <cstdint>
#include <string>

namespace qiv {

class EntryScanner {
public:
  EntryScanner(CatalogState& st, const CatalogHeader& header, int16_t fileNo);
  // Entry n (1 and up) into entry: -1, or 0 when it cannot be read. Any
  // order works; ascending order reads each block once.
  int16_t Read(EntryRecord& entry, int64_t n);

private:
  bool Fill(int64_t n);
  CatalogState& st_;
  const CatalogHeader& header_;
  int16_t fileNo_;
  int64_t slotBytes_ = 0;  // bytes of one entry as ReadEntry reads them
  int64_t recordLength_ = 0;
  std::string block_;
  int64_t first_ = 0, count_ = 0;
};

}  // namespace qiv
