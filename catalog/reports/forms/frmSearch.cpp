/*
 * Gathers search criteria in a LineRows panel, with one box per catalog line up to
 * SearchRules::kLastLine. It also offers a choice between an alphabetical search by a keyed line
 * and a sequential one. KeyedLinesOf fills the key combo, each item carrying its line number as
 * data, and SearchRules::Load decides whether the alphabetical option is allowed and chosen.
 * ApplyKind keeps the key controls and the marked row in step with that choice. Start Search hands
 * the box texts, the kind and the key line to SearchRules::StartSearch, and Carry acts on the
 * returned step.
 */
#include "frmSearch.h"

#include "LineRows.h"
#include "frmCriteria.h"
#include "platform/QtUi.h"
#include "ui_frmSearch.h"

#include <QLineEdit>

namespace qiv {

frmSearch::frmSearch(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmSearch", "Search", parent), ui_(std::make_unique<Ui::frmSearch>()) {
  ui_->setupUi(this);
  // The rows widget is parented to rowsHost, so Qt deletes it with the dialog.
  rows_ = new LineRows(CriteriaRows(ctx_.st.Catalog, ctx_.st.Search.Criteria, ctx_.st.Search.CriteriaCount,
                                    SearchRules::kLastLine),
                       MaxCharPx(ctx_, *this), ui_->rowsHost);
  ui_->layRows->addWidget(rows_);
  ui_->lblExplain->setText(SearchRules::ExplanatoryText());

  keys_ = KeyedLinesOf(ctx_.st.Catalog, ctx_.st.Search);
  for (const KeyedLine& k : keys_.Items) ui_->cboKeyFields->addItem(plat::FromAnsi(k.Text), k.Line);
  if (keys_.Selected >= 0) ui_->cboKeyFields->setCurrentIndex(keys_.Selected);
  const SearchLoad l = SearchRules::Load(ctx_.st.Search, keys_);
  ui_->optAlpha->setEnabled(l.AlphaEnabled);
  (l.AlphaSelected ? ui_->optAlpha : ui_->optSequential)->setChecked(true);
  ApplyKind(l.AlphaSelected);
  // firstBox_ becomes the first box not hidden, in line order; it stays null when every box is
  // hidden.
  for (QLineEdit* b : rows_->txtFieldData)
    if (!b->isHidden() && !firstBox_) firstBox_ = b;

  connect(ui_->optAlpha, &QRadioButton::clicked, this, [this] { optAlpha_Click(); });
  connect(ui_->optSequential, &QRadioButton::clicked, this, [this] { optSequential_Click(); });
  connect(ui_->cboKeyFields, &QComboBox::activated, this, [this] { cboKeyFields_Click(); });
  connect(ui_->cmdSetStart, &QPushButton::clicked, this, [this] { cmdSetStart_Click(); });
  connect(ui_->cmdSetEnd, &QPushButton::clicked, this, [this] { cmdSetEnd_Click(); });
  connect(ui_->cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
  connect(ui_->cmdStartSearch, &QPushButton::clicked, this, [this] { cmdStartSearch_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(ui_->cmdReportSetup, &QPushButton::clicked, this, [this] { cmdReportSetup_Click(); });
}

frmSearch::~frmSearch() = default;

int frmSearch::KeyLine() const {
  const QComboBox* keys = ui_->cboKeyFields;
  return keys->count() > 0 && keys->currentIndex() >= 0 ? keys->currentData().toInt() : -1;
}

void frmSearch::ApplyKind(bool alpha) {
  ui_->cmdSetStart->setEnabled(alpha);
  ui_->cmdSetEnd->setEnabled(alpha);
  ui_->cboKeyFields->setEnabled(alpha);
  // A sequential search marks no key row, passing -1.
  rows_->MarkKeyLine(alpha ? KeyLine() : -1);
}

void frmSearch::optAlpha_Click() {
  ui_->optAlpha->setChecked(true);
  ApplyKind(true);
}
void frmSearch::optSequential_Click() {
  ui_->optSequential->setChecked(true);
  ApplyKind(false);
}
// activated fires only on a user's choice, so a change made in code does not re-mark the row.
void frmSearch::cboKeyFields_Click() { rows_->MarkKeyLine(KeyLine()); }
void frmSearch::cmdSetStart_Click() { AskCriteria(ctx_, this, true); }
void frmSearch::cmdSetEnd_Click() { AskCriteria(ctx_, this, false); }
void frmSearch::cmdClear_Click() {
  // Only the visible boxes are cleared; hidden lines keep their text.
  for (QLineEdit* b : rows_->txtFieldData)
    if (!b->isHidden()) b->clear();
}
void frmSearch::cmdStartSearch_Click() {
  Carry(SearchRules::StartSearch(ctx_.st, rows_->Texts(), ui_->optAlpha->isChecked(), KeyLine()));
}

}  // namespace qiv
