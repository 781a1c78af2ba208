/*
 * Saving box window: the constructor loads the .ui, greys the background, sizes and centres it,
 * and ShowSaving fills in the SavingBoxFor texts and shows it without waiting.
 */
#include "frmBldIndex.h"

#include "FormUtils.h"
#include "forms/GaugeRules.h"
#include "platform/QtUi.h"
#include "ui_frmBldIndex.h"

#include <QLabel>

namespace qiv {

frmBldIndex::frmBldIndex()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::frmBldIndex>()) {
  ui_->setupUi(this);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(pal);
  Form_Load();
}

frmBldIndex::~frmBldIndex() = default;

void frmBldIndex::ShowSaving(float entryNo) {
  const SavingBoxText t = SavingBoxFor(entryNo);
  setWindowTitle(plat::Q(t.Caption));
  ui_->lblFieldName->setText(plat::Q(t.FieldName));
  ui_->lblRecNum->setText(plat::Q(t.EntryNumber));
  show();
  // repaint paints at once instead of waiting for the event loop, so the texts appear even if the
  // caller saves before returning to it.
  repaint();
}

void frmBldIndex::Form_Load() {
  // Sized before centring, so centring uses the final size.
  adjustSize();
  CenterForm(*this);
}

}  // namespace qiv
