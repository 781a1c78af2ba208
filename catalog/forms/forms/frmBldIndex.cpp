#include "frmBldIndex.h"

#include "FormUtils.h"
#include "forms/GaugeRules.h"
#include "platform/QtUi.h"

#include <QGridLayout>
#include <QLabel>

namespace qiv {

frmBldIndex::frmBldIndex()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("frmBldIndex");
  setWindowTitle("Building Index.....");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(pal);
  auto* grid = new QGridLayout(this);
  lblFieldName = new QLabel("TITLE", this);
  lblFieldName->setObjectName("lblFieldName");
  lblFieldName->setAlignment(Qt::AlignHCenter);
  Label1 = new QLabel("Entry #", this);
  Label1->setObjectName("Label1");
  lblRecNum = new QLabel("99", this);
  lblRecNum->setObjectName("lblRecNum");
  lblRecNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblRecNum->setMinimumWidth(80);
  grid->addWidget(lblFieldName, 0, 0, 1, 2);
  grid->addWidget(Label1, 1, 0);
  grid->addWidget(lblRecNum, 1, 1);
  setMinimumWidth(240);
  Form_Load();
}

void frmBldIndex::ShowSaving(float entryNo) {
  const SavingBoxText t = SavingBoxFor(entryNo);
  setWindowTitle(plat::Q(t.Caption));
  lblFieldName->setText(plat::Q(t.FieldName));
  lblRecNum->setText(plat::Q(t.EntryNumber));
  show();
  repaint();
}

void frmBldIndex::Form_Load() {
  adjustSize();
  CenterForm(*this);
}

}  // namespace qiv
