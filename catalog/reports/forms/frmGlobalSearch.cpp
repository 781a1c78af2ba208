/*
 * Edits the global search: the text box starts from the saved search text and the check box from
 * the catalog's case setting, which only -1 checks. A click on the check box goes straight to
 * GlobalSearchRules::CaseChanged; OK converts the text to ANSI and carries GlobalSearchRules::Ok's
 * result.
 */
#include "frmGlobalSearch.h"

#include "platform/QtUi.h"
#include "reports/GlobalSearchRules.h"
#include "ui_frmGlobalSearch.h"

namespace qiv {

frmGlobalSearch::frmGlobalSearch(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmGlobalSearch", "Global Search", parent), ui_(std::make_unique<Ui::frmGlobalSearch>()) {
  ui_->setupUi(this);
  ui_->txtGlobalString->setText(plat::FromAnsi(ctx_.st.Search.Text));
  ui_->chkCaseSensitive->setChecked(ctx_.st.Catalog.CurrentSettings.CaseSensitive == -1);
  firstBox_ = ui_->txtGlobalString;
  connect(ui_->chkCaseSensitive, &QCheckBox::clicked, this, [this] { chkCaseSensitive_Click(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(ui_->cmdReportSetup, &QPushButton::clicked, this, [this] { cmdReportSetup_Click(); });
}

frmGlobalSearch::~frmGlobalSearch() = default;

void frmGlobalSearch::chkCaseSensitive_Click() {
  // Applied at the click itself, not held back until OK.
  GlobalSearchRules::CaseChanged(ctx_.st, ui_->chkCaseSensitive->isChecked());
}
void frmGlobalSearch::cmdOK_Click() {
  Carry(GlobalSearchRules::Ok(ctx_.st.Search, plat::ToAnsi(ui_->txtGlobalString->text())));
}

}  // namespace qiv
