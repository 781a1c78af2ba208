/*
 * Rules of the search dialog over the split state. Load disables the alphabetical choice when no
 * line is keyed. StartSearch packs the typed boxes into criteria, asks for confirmation of an
 * alphabetical search with no key-field text, and stores criteria, key line and kind in st.Search.
 * The kind is written to the settings file only when it differs from the one held.
 */
#include "reports/SearchRules.h"

#include "ReportDialogHelpers.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/Startup.h"

#include <cerrno>

namespace qiv {

using namespace reportdetail;

SearchLoad SearchRules::Load(SearchSetup& search, const KeyedLines& keys) {
  SearchLoad l;
  if (keys.Items.empty()) {
    l.AlphaEnabled = false;
    search.Kind = 1;
  }
  l.AlphaSelected = search.Kind == 0;
  return l;
}

DialogStep SearchRules::StartSearch(CatalogState& st, const std::vector<std::string>& texts, bool alphabetical,
                                    int keyLine) {
  std::vector<std::string> boxes(texts.begin(), texts.begin() + std::min<size_t>(texts.size(), kLastLine + 1));
  CriteriaTable list;
  const int16_t count = CriteriaFromBoxes(st.Catalog, boxes, list);
  // A negative keyLine keeps the stored key line.
  const int16_t line = keyLine >= 0 ? static_cast<int16_t>(keyLine) : st.Search.Line;
  if (alphabetical) {
    bool onKey = false;
    for (int k = 0; k < count; ++k) onKey |= list[size_t(k)].Line == line;
    if (!onKey) {
      const plat::MsgResult r = plat::Ui().MessageBox(
          "There is no search text in the Key Field.\n"
          "The catalog will be searched alphabetically based on the key field. \n"
          "However, this search may take awhile.\n\n"
          "Do you want go ahead with this search anyway?",
          kProgramTitle, plat::MsgButtons::YesNo, plat::MsgIcon::Question);
      // Any answer but Yes keeps the dialog open and leaves st.Search unchanged.
      if (r != plat::MsgResult::Yes) return Stay("");
    }
  }
  st.Search.Criteria = list;
  st.Search.CriteriaCount = count;
  st.Search.Line = line;
  const int16_t kind = alphabetical ? 0 : 1;
  // Stored only when this program changed it, over what is there now.
  if (kind != st.Search.Kind && !WriteSearchMode(st.Paths, kind))
    Say(WriteFailureText(st.Paths.IniPath, WriteFailureReason(st.Paths.IniPath, errno),
                         "The search mode will hold until the program ends, but could not be stored."),
        plat::MsgIcon::Exclamation);
  // The new kind is held in memory even when the write fails, so the search still runs as chosen.
  st.Search.Kind = kind;
  return Closed();
}

const char* SearchRules::ExplanatoryText() {
  return "An alphabetical search walks the catalog in the order of the key field, whose line is highlighted "
         "in red: text typed on that line finds the entries whose key starts with it. Text typed on any other "
         "line finds the entries that hold it anywhere in that line. A sequential search looks at every entry.";
}

}  // namespace qiv
