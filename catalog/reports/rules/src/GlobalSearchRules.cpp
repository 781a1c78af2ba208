/*
 * Rules for the global search dialog: a case tick updates the current settings and is stored in
 * the catalog when it is open and the run is not view-only, and OK needs non-empty search text.
 */
#include "reports/GlobalSearchRules.h"

#include "ReportDialogHelpers.h"
#include "storage/CatalogFiles.h"

namespace qiv {

using namespace reportdetail;

void GlobalSearchRules::CaseChanged(CatalogState& st, bool ticked) {
  st.Catalog.CurrentSettings.ChangeCase(ticked);
  if (CatalogIsOpen(st.Catalog) && !ViewOnlyRun(st.Program))
    StoreCatalogSettings(st, st.Catalog.CatalogName, SessionChange(st, kCasePart),
                         "The case setting will hold until the catalog is closed, but could not be stored in it.");
}

DialogStep GlobalSearchRules::Ok(SearchSetup& search, const std::string& text) {
  if (text.empty()) {
    Say("No Search Text Specified");
    // An empty text leaves search.Text as it was and keeps the dialog on the text box.
    return Stay("txtGlobalString");
  }
  search.Text = text;
  return Closed();
}

}  // namespace qiv
