/*
 * Edits the first and last entry numbers of a listing as text. Both boxes take digits only and are
 * filled from ListRangeRules::LoadTexts. On OK, both texts go as ANSI strings to
 * ListRangeRules::Ok, whose result Carry applies.
 */
#include "frmListRange.h"

#include "platform/QtUi.h"
#include "reports/ListRangeRules.h"
#include "ui_frmListRange.h"

namespace qiv {

frmListRange::frmListRange(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmListRange", "List Range", parent), ui_(std::make_unique<Ui::frmListRange>()) {
  ui_->setupUi(this);
  DigitsOnly(ui_->txtStartRec);
  DigitsOnly(ui_->txtEndRec);
  const auto [s, en] = ListRangeRules::LoadTexts(ctx_.st.Search);
  ui_->txtStartRec->setText(QString::fromStdString(s));
  ui_->txtEndRec->setText(QString::fromStdString(en));
  firstBox_ = ui_->txtStartRec;
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(ui_->cmdReportSetup, &QPushButton::clicked, this, [this] { cmdReportSetup_Click(); });
}

frmListRange::~frmListRange() = default;

void frmListRange::cmdOK_Click() {
  // The two texts go unparsed, so any check of order or emptiness is up to Ok.
  Carry(ListRangeRules::Ok(ctx_.st, plat::ToAnsi(ui_->txtStartRec->text()), plat::ToAnsi(ui_->txtEndRec->text())));
}

}  // namespace qiv
