/*
 * Shows the archive's ready-made texts in labels, sets the caption and fits the dialog to them.
 */
#include "TDlgInformation.h"

#include "Widgets.h"
#include "platform/QtUi.h"
#include "ui_TDlgInformation.h"

namespace arvok {

TDlgInformation::TDlgInformation(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgInformation>()) {
  ui_->setupUi(this);
  setObjectName("TDlgInformation");
  ui_->Image1->setPixmap(QIcon(":/arvok/archive.svg").pixmap(32, 32));
  connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  setMinimumWidth(340);
  // Replaces the default flags so that the title bar has only a close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

TDlgInformation::~TDlgInformation() = default;

void TDlgInformation::Fill(const ArchiveInfoTexts& t) {
  ui_->lblName->setText(plat::Q(t.name));
  ui_->lblFolder->setText(plat::Q(t.folder));
  ui_->lblSize->setText(plat::Q(t.size));
  ui_->lblFiles->setText(plat::Q(t.files));
  ui_->lblPacked->setText(plat::Q(t.packed));
  ui_->lblRatio->setText(plat::Q(t.ratio));
  ui_->lblDate->setText(plat::Q(t.date));
  setWindowTitle(plat::Q(t.caption));
  // The fit comes after every text and the caption are set, so the size covers the longest of
  // them.
  FitToContents(*this);
}

}  // namespace arvok
