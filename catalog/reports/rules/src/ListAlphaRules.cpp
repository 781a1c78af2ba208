/*
 * Rules for listing a catalog alphabetically. A private collector turns the keyed-line filler's
 * callbacks into a KeyedLines value. Load uses it to refuse, with a beep and a message, a catalog
 * that has no indexed line. Ok copies the chosen item's line number into the search setup.
 */
#include "reports/ListAlphaRules.h"

#include "ReportDialogHelpers.h"
#include "storage/LineIndexes.h"

namespace qiv {

using namespace reportdetail;

namespace {

class KeyedCollector : public KeyedLineList {
public:
  explicit KeyedCollector(KeyedLines& out) : out_(out) {}
  void AddItem(const std::string& text, int32_t itemData) override { out_.Items.push_back({text, itemData}); }
  int ItemCount() const override { return static_cast<int>(out_.Items.size()); }
  // The filler's chosen index is kept as given; Ok checks it against the items later.
  void SetListIndex(int index) override { out_.Selected = index; }

private:
  KeyedLines& out_;
};

}  // namespace

KeyedLines KeyedLinesOf(const CurrentCatalog& cat, const SearchSetup& search) {
  KeyedLines k;
  KeyedCollector c(k);
  FillKeyedLineList(cat, search, c);
  return k;
}

bool ListAlphaRules::Load(const CatalogState& st) {
  if (!KeyedLinesOf(st.Catalog, st.Search).Items.empty()) return true;
  plat::Ui().Beep();
  Say("You must have at least one indexed line to list this catalog in alphabetical order.");
  return false;
}

DialogStep ListAlphaRules::Ok(SearchSetup& search, const KeyedLines& keys, int selected) {
  // A selection outside the items, such as -1 for none, leaves search.Line unchanged, but the
  // dialog still closes.
  if (selected >= 0 && selected < int(keys.Items.size()))
    search.Line = static_cast<int16_t>(keys.Items[size_t(selected)].Line);
  return Closed();
}

}  // namespace qiv
