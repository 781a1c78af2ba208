/*
 * Edits the report options: five destination and three paper radio buttons taken by index, format
 * check boxes, a zoom list and two digit-only boxes, all filled from ReportDestRules::Load.
 * Options reads the controls back in the same index order, and OK carries ReportDestRules::Ok on
 * them. In view-only mode the editing controls and OK are disabled, and Cancel becomes the
 * default.
 */
#include "frmReportDest.h"

#include "FormUtils.h"
#include "platform/QtUi.h"
#include "ui_frmReportDest.h"

namespace qiv {

frmReportDest::frmReportDest(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmReportDest", "Select Report Options", parent), ui_(std::make_unique<Ui::frmReportDest>()) {
  ui_->setupUi(this);
  // Single listing stays hidden, and Options never reads it.
  ui_->chkSingleListing->hide();
  for (int16_t z : ReportDestRules::ZoomList()) ui_->lstZoom->addItem(QString("%1%").arg(z));
  DigitsOnly(ui_->txtQVWidth);
  DigitsOnly(ui_->txtTopMargin);

  const ReportDestLoad l = ReportDestRules::Load(ctx_.st);
  const ReportOptions& o = l.Options;
  const auto dest = DestButtons();
  const auto paper = PaperButtons();
  if (!l.FileOutput) {
    // Without file output, destinations 1 and 3 cannot be picked.
    dest[1]->setEnabled(false);
    dest[3]->setEnabled(false);
  }
  // An out-of-range Dest or Paper leaves no button checked, so Options keeps that field as a fresh
  // ReportOptions has it.
  if (o.Dest >= 0 && o.Dest < 5) dest[size_t(o.Dest)]->setChecked(true);
  if (o.Paper >= 0 && o.Paper < 3) paper[size_t(o.Paper)]->setChecked(true);
  ui_->chkPrintMemos->setChecked(o.PrintMemos);
  ui_->chkPrintImages->setChecked(o.PrintImages);
  ui_->chkDashed->setChecked(o.Dashed);
  ui_->chkColHeadings->setChecked(o.ColHeadings);
  ui_->chkLockTop->setChecked(o.LockTop);
  ui_->chkNoSpace->setChecked(o.NoSpace);
  // No Space can change only while Lock Top is on, and chkLockTop_Click clears it when Lock Top
  // goes off.
  ui_->chkNoSpace->setEnabled(o.LockTop);
  ui_->chkPageNumbers->setChecked(o.PageNumbers);
  // A negative ZoomIndex leaves no row current.
  if (o.ZoomIndex >= 0) ui_->lstZoom->setCurrentRow(o.ZoomIndex);
  ui_->txtQVWidth->setText(QString::fromStdString(o.QVWidth));
  ui_->txtTopMargin->setText(QString::fromStdString(o.TopMargin));
  if (l.ViewOnly) {
    for (QWidget* w : {static_cast<QWidget*>(ui_->fraDest), static_cast<QWidget*>(ui_->fraPaper),
                       static_cast<QWidget*>(ui_->fraFormat), static_cast<QWidget*>(ui_->cmdFonts),
                       static_cast<QWidget*>(ui_->cmdOK)})
      w->setEnabled(false);
    SetReadOnly(*ui_->txtQVWidth);
    SetReadOnly(*ui_->txtTopMargin);
    ui_->cmdCancel->setDefault(true);
  }
  connect(ui_->chkLockTop, &QCheckBox::clicked, this, [this] { chkLockTop_Click(); });
  connect(ui_->cmdFonts, &QPushButton::clicked, this, [this] { cmdFonts_Click(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmReportDest::~frmReportDest() = default;

std::array<QRadioButton*, 5> frmReportDest::DestButtons() const {
  return {ui_->optDest_0, ui_->optDest_1, ui_->optDest_2, ui_->optDest_3, ui_->optDest_4};
}

std::array<QRadioButton*, 3> frmReportDest::PaperButtons() const {
  return {ui_->optPaper_0, ui_->optPaper_1, ui_->optPaper_2};
}

void frmReportDest::chkLockTop_Click() {
  if (!ui_->chkLockTop->isChecked()) ui_->chkNoSpace->setChecked(false);
  ui_->chkNoSpace->setEnabled(ui_->chkLockTop->isChecked());
}

void frmReportDest::cmdFonts_Click() {
  // Without startup state the button does nothing.
  if (!ctx_.ss) return;
  ChoosePrinterFont(ctx_.st.Paths, *ctx_.ss, nullptr);
}

ReportOptions frmReportDest::Options() const {
  ReportOptions o;
  const auto dest = DestButtons();
  const auto paper = PaperButtons();
  for (size_t i = 0; i < dest.size(); ++i)
    if (dest[i]->isChecked()) o.Dest = int16_t(i);
  for (size_t i = 0; i < paper.size(); ++i)
    if (paper[i]->isChecked()) o.Paper = int16_t(i);
  o.PrintMemos = ui_->chkPrintMemos->isChecked();
  o.PrintImages = ui_->chkPrintImages->isChecked();
  o.Dashed = ui_->chkDashed->isChecked();
  o.ColHeadings = ui_->chkColHeadings->isChecked();
  o.LockTop = ui_->chkLockTop->isChecked();
  o.NoSpace = ui_->chkNoSpace->isChecked();
  o.PageNumbers = ui_->chkPageNumbers->isChecked();
  const QListWidget* zoom = ui_->lstZoom;
  // A current row that is not selected counts as no zoom, -1, the same as a negative ZoomIndex on
  // load.
  o.ZoomIndex = zoom->currentItem() && zoom->currentItem()->isSelected() ? zoom->currentRow() : -1;
  o.QVWidth = plat::ToAnsi(ui_->txtQVWidth->text());
  o.TopMargin = plat::ToAnsi(ui_->txtTopMargin->text());
  return o;
}

void frmReportDest::cmdOK_Click() {
  // Stops a call made while OK is disabled, as in view-only mode, since cmdOK_Click is public.
  if (!ui_->cmdOK->isEnabled()) return;
  Carry(ReportDestRules::Ok(ctx_.st, Options(), ctx_.main));
}

}  // namespace qiv
