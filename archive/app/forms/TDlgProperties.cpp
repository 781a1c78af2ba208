/*
 * Shows one entry's texts and icon in a read-only dialog, titled after the entry's name and closed
 * only with OK or the close box.
 */
#include "TDlgProperties.h"

#include "Widgets.h"
#include "ui_TDlgProperties.h"

namespace arvok {

TDlgProperties::TDlgProperties(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgProperties>()) {
  ui_->setupUi(this);
  setObjectName("TDlgProperties");
  connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  setMinimumWidth(340);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

TDlgProperties::~TDlgProperties() = default;

void TDlgProperties::Fill(const EntryPropertiesTexts& t) {
  ui_->LblName->setText(t.name);
  setWindowTitle(t.name + " Properties");
  ui_->LblLocation->setText(t.location);
  ui_->LblType->setText(t.type);
  ui_->LblSize->setText(t.size);
  ui_->LblPacked->setText(t.packed);
  ui_->LblRatio->setText(t.ratio);
  // With no valid date, the label keeps the text it was given in the form.
  if (t.modified) ui_->LblModified->setText(*t.modified);
  ui_->FileIconImage->setPixmap(t.icon);
  // Fitting runs last, so the size follows the final texts.
  FitToContents(*this);
}

}  // namespace arvok
