#pragma once
// For tests: a change of its own for one write of a fixture, so a test that
// builds a catalog writes its entries, count and keys through the same
// guarded procedures as the program. Made on the entries file fileNo (the
// open catalog's when 0), unmarked (a fixture may build a catalog whose
// keys disagree on purpose); it ends with the statement that made it.
#include "storage/SaveMark.h"

namespace qiv {

class TestChange {
public:
  explicit TestChange(CatalogState& st, int16_t fileNo = 0)
      : change_(st, fileNo != 0 ? fileNo : st.Catalog.CatalogFileNo, MarkedChange::Unmarked) {}
  operator CatalogChange&() { return change_; }
  CatalogChange& Change() { return change_; }

private:
  CatalogChange change_;
};

}  // namespace qiv
