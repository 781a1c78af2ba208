#include "reports/SortSetupRules.h"

#include "ReportDialogHelpers.h"
#include "storage/CatalogFiles.h"
#include "storage/LineIndexes.h"

namespace qiv {

using namespace reportdetail;

void SortSetupRules::Load(CatalogState& st) {
  st_ = &st;
  Items.clear();
  Levels.clear();
  for (int i = 0; i < kLineCount; ++i)
    if (LineInUse(st.Catalog, i)) Items.push_back({TrimmedLineName(st.Catalog, i), i});
  const CatalogSettings& s = st.Catalog.CurrentSettings;
  const int n = std::clamp<int>(s.SortLevelCount, 0, kSortSlots);
  for (int level = 0; level < n; ++level) {
    const std::string name = TrimRightBlanks(s.SortNames[size_t(n - 1 - level)]);
    for (int line = 0; line < kLineCount; ++line) {
      if (TrimmedLineName(st.Catalog, line) != name) continue;
      if (Levels.size() < size_t(kLineCount)) Levels.push_back(line);
      break;
    }
  }
  for (size_t i = 0; i < Levels.size(); ++i) st.Catalog.SortLines[i] = static_cast<int16_t>(Levels[i]);
}

bool SortSetupRules::Add(int line) {
  if (Levels.size() >= size_t(kMaxLevels)) {
    plat::Ui().Beep();
    Say("A maximum of 9 sorting levels may be used.");
    return false;
  }
  for (int l : Levels)
    if (l == line) {
      Say("This key has already been selected. Select another.");
      return false;
    }
  Levels.push_back(line);
  return true;
}

void SortSetupRules::Remove() {
  if (!Levels.empty()) Levels.pop_back();
}

std::string SortSetupRules::LevelName(size_t i) const {
  return st_ && i < Levels.size() ? TrimmedLineName(st_->Catalog, Levels[i]) : "";
}

void SortSetupRules::Ok(CatalogState& st) {
  const size_t n = Levels.size();
  // Whether the catalog is sorted is decided by the sort itself, after a
  // complete walk; no levels leave it unsorted. The sort stores the levels
  // with the order it made, under the catalog's write lock: written here,
  // they would name an order the catalog does not hold yet.
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& s) {
    if (n == 0) s.SortFlag = 0;
    for (size_t slot = 0; slot < size_t(kSortSlots); ++slot)
      s.SortNames[slot] = slot < n ? TrimmedLineName(st.Catalog, Levels[n - 1 - slot]) : "";
    s.SortLevelCount = static_cast<int16_t>(n);
  });
  for (size_t i = 0; i < n; ++i) st.Catalog.SortLines[i] = static_cast<int16_t>(Levels[i]);
  Accepted = true;
}

void SortSetupRules::Cancel() { Accepted = false; }

const char* SortSetupRules::Note() {
  return "Select the fields to be sorted in the order you'd like them sorted.  IMPORTANT NOTE: The catalog being "
         "sorted must be located in the same directory as the QIV software.";
}

}  // namespace qiv
