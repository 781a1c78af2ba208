/*
 * Holds small checks shared by the report dialogs, and StoreReportSettings, which saves changed
 * setting parts into the open catalog. Saving is skipped when no catalog is open or nothing
 * changed, and it is refused with a message when the catalog is read-only.
 */
#include "reports/ReportDialogRules.h"

#include "ReportDialogHelpers.h"
#include "mainwindow/EntryScreen.h"
#include "storage/CatalogFiles.h"

namespace qiv {

using namespace reportdetail;

// An open catalog needs both a name and a positive file number.
bool CatalogIsOpen(const CurrentCatalog& cat) { return !cat.CatalogName.empty() && cat.CatalogFileNo > 0; }
// Either flag set to -1 makes the whole run view-only.
bool ViewOnlyRun(const ProgramSettings& program) { return program.ViewOnly == -1 || program.SecurityCode == -1; }

bool StoreReportSettings(CatalogState& st, SettingsParts parts, const std::string& what) {
  // Returns true when there is nothing to store, so callers treat that case as success.
  if (!CatalogIsOpen(st.Catalog) || parts == 0) return true;
  const std::string kept = what + " will hold until the catalog is closed, but could not be stored in it.";
  if (st.Catalog.CatalogReadOnly == -1) {
    ShowReadOnlyRefusal(st, kept);
    return false;
  }
  // A failure names the file and the reason, once.
  return StoreCatalogSettings(st, st.Catalog.CatalogName, SessionChange(st, parts), kept);
}

// Accepts the ten digits and character code 8, so the key filter lets both through.
bool DigitKey(char32_t ch) { return ch == 8 || (ch >= U'0' && ch <= U'9'); }

bool AllDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool LineInUse(const CurrentCatalog& cat, int line) {
  // A line index out of range counts as unused instead of indexing past LineLengths.
  return line >= 0 && line < kLineCount && cat.CurrentHeader.LineLengths[size_t(line)] > 0;
}

std::string TrimmedLineName(const CurrentCatalog& cat, int line) {
  if (line < 0 || line >= kLineCount) return "";
  return TrimRightBlanks(cat.LineDefs[size_t(line)].Name);
}

}  // namespace qiv
