/*
 * Edits the line map of a copy between two catalogs, both in the catalogs' folder, and stores the
 * map in the copy state on OK.
 */
#include "frmConfigCpy.h"

#include "ui_frmConfigCpy.h"

namespace qiv {

frmConfigCpy::frmConfigCpy(CatalogState& st, QWidget* parent)
    : LineMapForm(st, false, parent), ui_(std::make_unique<Ui::frmConfigCpy>()) {
  ui_->setupUi(this);
  // Line i maps to line i: 0 to 0, 1 to 1, and so on for every line.
  std::array<int16_t, kLineCount> identity{};
  for (size_t i = 0; i < kLineCount; ++i) identity[i] = int16_t(i);
  rules_.Load(st.Paths.CatalogDir, st.Copy.Source, st.Paths.CatalogDir, st.Copy.Target, identity);
  Build();
}

frmConfigCpy::~frmConfigCpy() = default;

void frmConfigCpy::cmdOK_Click() {
  st_.Copy.LineMap = rules_.Map;
  done(QDialog::Accepted);
}

}  // namespace qiv
