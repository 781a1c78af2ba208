#pragma once
// The steps of the print module (PrintModule.h) that tests run one at a
// time: only tests and test tools include this.
#include "reports/PrintModule.h"

#include <string>

namespace qiv {

struct PrintModuleTesting {
  // Clears the print lines and lays the entry out in them
  // (st.Print.Lines).
  static void LayOut(PrintModule& p, const EntryRecord& entry, float entryNo) {
    p.ClearPrintLines();
    p.LayoutEntryLines(entry, entryNo);
  }
  // The laid-out lines as the block the ASCII file gets.
  static std::string EntryBlock(PrintModule& p, float entryNo) { return p.BuildEntryBlock(entryNo); }
};

}  // namespace qiv
