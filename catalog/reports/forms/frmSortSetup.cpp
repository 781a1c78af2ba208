/*
 * Edits the sort levels held by SortSetupRules and draws them as a staircase of labels that
 * ShowLevels rebuilds after each change. The combo lists the rules' items, each with its line as
 * data, and Add passes that line. OK writes the levels into the catalog state through the rules,
 * and Cancel lets the rules drop the work.
 */
#include "frmSortSetup.h"

#include "platform/QtUi.h"
#include "ui_frmSortSetup.h"

#include <QLabel>

namespace qiv {

frmSortSetup::frmSortSetup(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmSortSetup", "Sort Setup", parent), ui_(std::make_unique<Ui::frmSortSetup>()) {
  ui_->setupUi(this);
  // Room for nine steps of one text line plus 3 pixels each, with 12 pixels of margin.
  ui_->staircase->setMinimumHeight(9 * (fontMetrics().height() + 3) + 12);
  ui_->lblNote->setText(SortSetupRules::Note());
  rules_.Load(ctx_.st);
  for (const SortSetupRules::Item& i : rules_.Items) ui_->cboFieldName->addItem(plat::FromAnsi(i.Name), i.Line);
  if (ui_->cboFieldName->count() > 0) ui_->cboFieldName->setCurrentIndex(0);
  ShowLevels();
  connect(ui_->cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
  connect(ui_->cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
  connect(ui_->cmdClearAll, &QPushButton::clicked, this, [this] { cmdClearAll_Click(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmSortSetup::~frmSortSetup() = default;

// Every label and arrow is deleted and rebuilt. Each level steps 40 pixels right and lh + 3 down:
// with lh 16, level 2 starts at (84, 42), its arrow sits at (47, 42), and the label then moves to
// x 94.
void frmSortSetup::ShowLevels() {
  for (QLabel* l : lblLevel_) delete l;
  for (QLabel* a : imgArrow_) delete a;
  lblLevel_.clear();
  imgArrow_.clear();
  const int lh = fontMetrics().height();
  for (size_t i = 0; i < rules_.Levels.size(); ++i) {
    auto* l = new QLabel(plat::FromAnsi(rules_.LevelName(i)), ui_->staircase);
    l->setObjectName(QString("lblLevel_%1").arg(i));
    l->move(int(i) * 40 + 4, int(i) * (lh + 3) + 4);
    l->adjustSize();
    l->show();
    if (i > 0) {
      // The arrow runs from the level above down to this one.
      auto* a = new QLabel(QString::fromUtf8("\u21b3"), ui_->staircase);
      a->setObjectName(QString("imgArrow_%1").arg(i));
      a->move(int(i - 1) * 40 + 4 + 3, int(i) * (lh + 3) + 4);
      a->adjustSize();
      a->show();
      imgArrow_.push_back(a);
      l->move(l->x() + 10, l->y());
    }
    lblLevel_.push_back(l);
  }
  // Remove is disabled when no levels are left.
  ui_->cmdRemove->setEnabled(!rules_.Levels.empty());
}

void frmSortSetup::cmdAdd_Click() {
  if (ui_->cboFieldName->currentIndex() < 0) return;
  // Nothing is added with no combo item chosen, and the staircase is redrawn only when Add reports
  // success.
  if (rules_.Add(ui_->cboFieldName->currentData().toInt())) ShowLevels();
}
void frmSortSetup::cmdRemove_Click() {
  rules_.Remove();
  ShowLevels();
}
void frmSortSetup::cmdClearAll_Click() {
  rules_.ClearAll();
  ShowLevels();
}
void frmSortSetup::cmdOK_Click() {
  rules_.Ok(ctx_.st);
  Close(true);
}
void frmSortSetup::cmdCancel_Click() {
  rules_.Cancel();
  Close(false);
}

}  // namespace qiv
