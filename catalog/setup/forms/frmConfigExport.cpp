/*
 * Edits the line map of an export, starting from the current copy map, with one Copy? box per row
 * whose checked and enabled states come from the rules. OK stores the rules' export result as the
 * copy map.
 */
#include "frmConfigExport.h"

#include "ui_frmConfigExport.h"

#include <QKeyEvent>

namespace qiv {

frmConfigExport::frmConfigExport(CatalogState& st, const std::string& targetDir, QWidget* parent)
    : LineMapForm(st, true, parent), ui_(std::make_unique<Ui::frmConfigExport>()) {
  ui_->setupUi(this);
  // An empty target folder stands for the root, "/".
  rules_.Load(st.Paths.CatalogDir, st.Copy.Source, targetDir.empty() ? "/" : targetDir, st.Copy.Target,
              st.Copy.LineMap);
  for (int i = 0; i < kLineCount; ++i) {
    // The .ui must hold a direct child named chkCopyField_<i> for each line, since the next lines
    // use the box at once.
    chkCopyField_[size_t(i)] = findChild<QCheckBox*>(QString("chkCopyField_%1").arg(i), Qt::FindDirectChildrenOnly);
    chkCopyField_[size_t(i)]->setChecked(rules_.CopyChecked[size_t(i)]);
    chkCopyField_[size_t(i)]->setEnabled(rules_.CopyEnabled[size_t(i)]);
    connect(chkCopyField_[size_t(i)], &QCheckBox::clicked, this, [this, i] { chkCopyField_Click(i); });
  }
  installEventFilter(this);
  Build();
  // Installed on every child after Build, so Shift is seen whatever widget has the focus.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

frmConfigExport::~frmConfigExport() = default;

bool frmConfigExport::eventFilter(QObject* obj, QEvent* e) {
  // The window previews the keys: Shift down and up switch the flag.
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Shift) rules_.ShiftDown = e->type() == QEvent::KeyPress;
  }
  return LineMapForm::eventFilter(obj, e);
}

void frmConfigExport::chkCopyField_Click(int row) {
  rules_.CopyClicked(row, chkCopyField_[size_t(row)]->isChecked());
  // Every box is reset from the rules, since one click may change the checks of other rows.
  for (int i = 0; i < kLineCount; ++i) chkCopyField_[size_t(i)]->setChecked(rules_.CopyChecked[size_t(i)]);
}

void frmConfigExport::ShowCopyBoxes() {
  for (int i = 0; i < kLineCount; ++i) {
    chkCopyField_[size_t(i)]->setEnabled(rules_.CopyEnabled[size_t(i)]);
    chkCopyField_[size_t(i)]->setChecked(rules_.CopyChecked[size_t(i)]);
  }
}

void frmConfigExport::cmdOK_Click() {
  st_.Copy.LineMap = rules_.ExportResult();
  done(QDialog::Accepted);
}

}  // namespace qiv
