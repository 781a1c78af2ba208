/*
 * Offers one button per report choice, made from PrintReportButtons and added in order to
 * layButtons. A click calls Choose with the button's tag; Choose stores it and closes, accepted
 * unless it is 0. AskChoice shows the dialog modally and returns that tag.
 */
#include "frmPrintReport.h"

#include "platform/QtUi.h"
#include "reports/PrintReportRules.h"
#include "ui_frmPrintReport.h"

#include <QPushButton>

namespace qiv {

frmPrintReport::frmPrintReport(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmPrintReport", "Print Report", parent), ui_(std::make_unique<Ui::frmPrintReport>()) {
  ui_->setupUi(this);
  for (const PrintChoiceButton& b : PrintReportButtons(ctx_.main)) {
    QPushButton* p = Button(QString::fromStdString(b.Name), plat::FromAnsi(b.Caption));
    p->setVisible(b.Visible);
    p->setMinimumWidth(200);
    if (!b.Visible) p->hide();
    ui_->layButtons->addWidget(p);
    // Copied so the lambda does not refer to b after the loop.
    const int tag = b.Tag;
    connect(p, &QPushButton::clicked, this, [this, tag] { Choose(tag); });
    buttons_.push_back(p);
  }
}

frmPrintReport::~frmPrintReport() = default;

int frmPrintReport::AskChoice() {
  plat::ShowModal(*this);
  return tag_;
}

void frmPrintReport::Choose(int tag) {
  tag_ = tag;
  Close(tag != 0);
}

}  // namespace qiv
