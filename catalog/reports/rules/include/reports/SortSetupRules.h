#pragma once
// frmSortSetup: the sort levels of the listings.
#include "reports/ReportDialogRules.h"

#include <vector>

namespace qiv {

struct SortSetupRules {
  static constexpr int kMaxLevels = 9;
  struct Item {
    std::string Name;
    int Line = 0;
  };
  // Load: the combo's items and the stored levels matched by name (also
  // into SortLines).
  void Load(CatalogState& st);
  // Add the combo's line: false after the message when refused.
  bool Add(int line);
  void Remove();
  void ClearAll() { Levels.clear(); }
  // OK: the slots (last level first), the count, SortLines, the settings.
  void Ok(CatalogState& st);
  void Cancel();
  // Whether OK accepted the setup (false after Cancel).
  bool Accepted = false;

  std::vector<Item> Items;
  std::vector<int> Levels;  // lines, first level first
  std::string LevelName(size_t i) const;
  static const char* Note();

private:
  const CatalogState* st_ = nullptr;
};

}  // namespace qiv
