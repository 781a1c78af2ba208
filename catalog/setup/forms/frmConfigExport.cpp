#include "frmConfigExport.h"

#include "ui_frmConfigExport.h"

#include "FormUtils.h"

#include "platform/QtUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace qiv {

frmConfigExport::frmConfigExport(CatalogState& st, QWidget* parent) : LineMapForm(st, true, parent) {
  Ui::frmConfigExport ui;
  ui.setupUi(this);
  optCopyFrom[0] = ui.optCopyFrom_0;
  lblCopyFrom[0] = ui.lblCopyFrom_0;
  lblCopyFromLen[0] = ui.lblCopyFromLen_0;
  lblCopyTo[0] = ui.lblCopyTo_0;
  lblCopyToLen[0] = ui.lblCopyToLen_0;
  chkCopyField[0] = ui.chkCopyField_0;
  lblName1 = ui.lblName1;
  lblName2 = ui.lblName2;
  cboFieldName = ui.cboFieldName;
  cmdOK = ui.cmdOK;
  cmdCancel = ui.cmdCancel;
  rules_.Load(st.CatalogDir, st.CopySource, st.ChosenDir.empty() ? "/" : st.ChosenDir, st.CopyTarget, st.LineMap);
  const int step = lblCopyFrom[0]->height() + 3;
  for (int i = 0; i < kLineCount; ++i) {
    if (i > 0) {
      auto* c = new QCheckBox(this);
      c->setObjectName(QString("chkCopyField_%1").arg(i));
      c->setGeometry(chkCopyField[0]->geometry().translated(0, i * step));
      chkCopyField[size_t(i)] = c;
    }
    chkCopyField[size_t(i)]->setChecked(rules_.CopyChecked[size_t(i)]);
    chkCopyField[size_t(i)]->setEnabled(rules_.CopyEnabled[size_t(i)]);
    connect(chkCopyField[size_t(i)], &QCheckBox::clicked, this, [this, i] { chkCopyField_Click(i); });
  }
  installEventFilter(this);
  Build();
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

bool frmConfigExport::eventFilter(QObject* obj, QEvent* e) {
  // The window previews the keys: Shift down and up switch the flag.
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Shift) rules_.ShiftDown = e->type() == QEvent::KeyPress;
  }
  return LineMapForm::eventFilter(obj, e);
}

void frmConfigExport::chkCopyField_Click(int row) {
  rules_.CopyClicked(row, chkCopyField[size_t(row)]->isChecked());
  for (int i = 0; i < kLineCount; ++i) chkCopyField[size_t(i)]->setChecked(rules_.CopyChecked[size_t(i)]);
}

void frmConfigExport::cmdOK_Click() {
  st_.LineMap = rules_.ExportResult();
  done(QDialog::Accepted);
}

}  // namespace qiv
