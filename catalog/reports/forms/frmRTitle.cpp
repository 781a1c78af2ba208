/*
 * Asks for a report title, up to RTitleRules::kMaxLength characters. OK closes accepted only if
 * RTitleRules::Ok accepts the title, which may set tag_. No Title and Cancel let RTitleRules set
 * the tag, then close accepted or rejected. Answered pairs tag_ with the typed title only after
 * acceptance.
 */
#include "frmRTitle.h"

#include "platform/QtUi.h"
#include "reports/RTitleRules.h"
#include "ui_frmRTitle.h"

namespace qiv {

frmRTitle::frmRTitle(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmRTitle", "Report Title", parent), ui_(std::make_unique<Ui::frmRTitle>()) {
  ui_->setupUi(this);
  ui_->txtRptTitle->setMaxLength(RTitleRules::kMaxLength);
  firstBox_ = ui_->txtRptTitle;
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdNoTitle, &QPushButton::clicked, this, [this] { cmdNoTitle_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmRTitle::~frmRTitle() = default;

std::string frmRTitle::Title() const { return plat::ToAnsi(ui_->txtRptTitle->text()); }

std::optional<frmRTitle::Answer> frmRTitle::AskTitle() {
  plat::ShowModal(*this);
  return Answered();
}

std::optional<frmRTitle::Answer> frmRTitle::Answered() const {
  if (!WasAccepted()) return std::nullopt;
  return Answer{tag_, Title()};
}

void frmRTitle::cmdOK_Click() {
  // A refused title leaves the dialog open for editing.
  if (!RTitleRules::Ok(Title(), tag_)) return;
  Close(true);
}
void frmRTitle::cmdNoTitle_Click() {
  RTitleRules::NoTitle(tag_);
  Close(true);
}
void frmRTitle::cmdCancel_Click() {
  RTitleRules::Cancel(tag_);
  Close(false);
}

}  // namespace qiv
