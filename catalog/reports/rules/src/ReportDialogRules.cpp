#include "reports/ReportDialogRules.h"

#include "ReportDialogHelpers.h"

namespace qiv {

using namespace reportdetail;

bool CatalogIsOpen(const CatalogState& st) { return !st.CatalogName.empty() && st.CatalogFileNo > 0; }
bool ViewOnlyRun(const CatalogState& st) { return st.ViewOnly == -1 || st.SecurityCode == -1; }

bool DigitKey(char32_t ch) { return ch == 8 || (ch >= U'0' && ch <= U'9'); }

bool AllDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool LineInUse(const CatalogState& st, int line) {
  return line >= 0 && line < kLineCount && st.CurrentHeader.LineLengths[size_t(line)] > 0;
}

std::string TrimmedLineName(const CatalogState& st, int line) {
  if (line < 0 || line >= kLineCount) return "";
  return TrimRightBlanks(st.LineDefs[size_t(line)].Name);
}

}  // namespace qiv
