/*
 * Builds the criteria dialog for one end of an alphabetical range: the caption comes from the
 * current criteria mode, the line rows from CriteriaRules::Load, and OK passes the rows' texts to
 * CriteriaRules::Ok, whose result Carry applies. AskCriteria sets which end is meant before it
 * builds the dialog.
 */
#include "frmCriteria.h"

#include "LineRows.h"
#include "platform/QtUi.h"
#include "reports/ListAlphaRules.h"
#include "ui_frmCriteria.h"

#include <QLineEdit>

namespace qiv {

frmCriteria::frmCriteria(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmCriteria", QString::fromStdString(CriteriaRules::Caption(ctx.st.Search.CriteriaMode)),
                   parent),
      // The rows come before the buttons, in the layout and in the tab order.
      rows_(new LineRows(CriteriaRules::Load(ctx_.st), MaxCharPx(ctx_, *this), this)),
      ui_(std::make_unique<Ui::frmCriteria>()) {
  rows_->MarkKeyLine(-2);
  ui_->setupUi(this);
  ui_->layMain->insertWidget(0, rows_);
  // The first visible box becomes firstBox_; hidden rows are skipped and later boxes never replace
  // it.
  for (QLineEdit* b : rows_->txtFieldData)
    if (!b->isHidden() && !firstBox_) firstBox_ = b;
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmCriteria::~frmCriteria() = default;

void frmCriteria::cmdOK_Click() { Carry(CriteriaRules::Ok(ctx_.st, rows_->Texts())); }

void AskCriteria(ReportContext& ctx, QWidget* parent, bool start) {
  // Set first, because the constructor reads ctx.st for its caption and rows.
  if (start) ListAlphaRules::SetStart(ctx.st);
  else ListAlphaRules::SetEnd(ctx.st);
  frmCriteria c(ctx, parent);
  plat::ShowModal(c);
}

}  // namespace qiv
