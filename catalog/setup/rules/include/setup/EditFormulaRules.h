#pragma once
// The "Edit Formula" window without its widgets: the line lists, the
// operator, and what OK puts into the formula table for Setup.FormulaLine.
#include "setup/CatSetupRules.h"
#include "storage/CatalogState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

class EditFormulaRules {
public:
  struct Item {
    std::string Text;  // 1252
    int16_t Data = 0;  // line index
  };
  std::vector<Item> Items;  // both line combos
  std::vector<std::string> Operators{"Plus", "Minus", "Mutiplied By", "Divided By"};
  int Field1 = -1, Field2 = -1, Operator = 0;  // selected items, -1 none
  std::string FieldName;                       // lblFieldName

  // Fills the lists from the setup window's boxes for st.Setup.FormulaLine.
  void Load(const CatalogState& st, const CatSetupRules& setup);
  // OK: false (the form beeps) without a line chosen in both combos; else
  // the line's formula is active with the chosen operands.
  bool Ok(CatalogState& st) const;
};

}  // namespace qiv
