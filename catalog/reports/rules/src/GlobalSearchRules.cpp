#include "reports/GlobalSearchRules.h"

#include "ReportDialogHelpers.h"
#include "storage/CatalogFiles.h"

namespace qiv {

using namespace reportdetail;

void GlobalSearchRules::CaseChanged(CatalogState& st, bool ticked) {
  st.Catalog.CaseSensitive = ticked ? -1 : 0;
  if (CatalogIsOpen(st.Catalog) && !ViewOnlyRun(st.Program)) WriteCatalogSettings(st, st.Catalog.CatalogName, st.Catalog.CurrentSettings);
}

DialogStep GlobalSearchRules::Ok(SearchSetup& search, const std::string& text) {
  if (text.empty()) {
    Say("No Search Text Specified");
    return Stay("txtGlobalString");
  }
  search.Text = text;
  return Closed();
}

}  // namespace qiv
