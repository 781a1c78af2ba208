/*
 * Backs the formula editor for the line set in Setup.FormulaLine. Load offers every line with a
 * positive width as a pick, then reads that line's stored formula into two picks and an operator.
 * Ok writes the picks back as an active formula.
 */
#include "setup/EditFormulaRules.h"

#include "forms/Prompts.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include "platform/UiServices.h"

#include <algorithm>

namespace qiv {

void EditFormulaRules::Load(const CatalogState& st, const CatSetupRules& setup) {
  Items.clear();
  const int line = st.Setup.FormulaLine;
  for (int i = 0; i < kLineCount; ++i) {
    if (setup.WidthOf(i) <= 0) continue;
    const std::string name = TrimBlanks(setup.Names[size_t(i)]);
    // Data keeps the line index, so a pick still maps to its line when zero-width lines are left
    // out.
    Items.push_back({name.empty() ? "Field " : name, int16_t(i)});
  }
  const auto find = [this](int16_t l) {
    for (size_t k = 0; k < Items.size(); ++k)
      if (Items[k].Data == l) return int(k);
    return -1;
  };
  const LineFormula& f = st.Catalog.Formulas[size_t(std::clamp(line, 0, kLineCount - 1))];
  if (f.Active) {
    Field1 = find(f.OperandA);
    Field2 = find(f.OperandB);
    // Only the low two bits are kept, giving an operator from 0 to 3.
    Operator = f.Operator & 3;
  } else {
    Field1 = Field2 = Items.empty() ? -1 : 0;
    Operator = 0;
  }
  const std::string own = TrimBlanks(setup.Names[size_t(std::clamp(line, 0, kLineCount - 1))]);
  FieldName = own.empty() ? "Line " + std::to_string(line) : own;
}

bool EditFormulaRules::Ok(CatalogState& st) const {
  // A pick of -1 comes from an operand line no longer offered or from an empty list; it refuses
  // the save and leaves the stored formula as it was.
  if (Field1 < 0 || Field2 < 0 || size_t(Field1) >= Items.size() || size_t(Field2) >= Items.size()) return false;
  LineFormula& f = st.Catalog.Formulas[size_t(std::clamp(int(st.Setup.FormulaLine), 0, kLineCount - 1))];
  f.Active = -1;
  f.OperandA = Items[size_t(Field1)].Data;
  f.OperandB = Items[size_t(Field2)].Data;
  f.Operator = int16_t(std::clamp(Operator, 0, 3));
  return true;
}

}  // namespace qiv
