/*
 * Chooses the key line a listing runs along. The combo lists each keyed line's text with its line
 * number as item data and preselects the saved choice. Set Start and Set End open the criteria
 * dialog for that end on the same context, and OK carries ListAlphaRules::Ok. Loaded keeps
 * ListAlphaRules::Load's answer for the opener.
 */
#include "frmListAlpha.h"

#include "frmCriteria.h"
#include "platform/QtUi.h"
#include "ui_frmListAlpha.h"

namespace qiv {

frmListAlpha::frmListAlpha(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmListAlpha", "List Alphabetically", parent), ui_(std::make_unique<Ui::frmListAlpha>()) {
  ui_->setupUi(this);
  loaded_ = ListAlphaRules::Load(ctx_.st);
  keys_ = KeyedLinesOf(ctx_.st.Catalog, ctx_.st.Search);
  for (const KeyedLine& k : keys_.Items) ui_->cboKeyFields->addItem(plat::FromAnsi(k.Text), k.Line);
  // A negative Selected keeps the combo's own current item.
  if (keys_.Selected >= 0) ui_->cboKeyFields->setCurrentIndex(keys_.Selected);
  connect(ui_->cmdSetStart, &QPushButton::clicked, this, [this] { cmdSetStart_Click(); });
  connect(ui_->cmdSetEnd, &QPushButton::clicked, this, [this] { cmdSetEnd_Click(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(ui_->cmdReportSetup, &QPushButton::clicked, this, [this] { cmdReportSetup_Click(); });
}

frmListAlpha::~frmListAlpha() = default;

void frmListAlpha::cmdSetStart_Click() { AskCriteria(ctx_, this, true); }
void frmListAlpha::cmdSetEnd_Click() { AskCriteria(ctx_, this, false); }
void frmListAlpha::cmdOK_Click() {
  // The combo index indexes keys_.Items, as the items were added in that order; it is -1 when the
  // combo is empty.
  Carry(ListAlphaRules::Ok(ctx_.st.Search, keys_, ui_->cboKeyFields->currentIndex()));
}

}  // namespace qiv
