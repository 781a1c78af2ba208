/*
 * Collects a search text, its replacement, one line or all lines, and a first entry number. It
 * passes them as ANSI strings to SearchReplaceRules::Ok, and Carry acts on the returned step. The
 * search box starts from the last search text, each combo item carries its position as data, and
 * the first entry starts at 1.
 */
#include "frmSearchReplace.h"

#include "platform/QtUi.h"
#include "reports/SearchReplaceRules.h"
#include "ui_frmSearchReplace.h"

namespace qiv {

frmSearchReplace::frmSearchReplace(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmSearchReplace", "Search and Replace", parent),
      ui_(std::make_unique<Ui::frmSearchReplace>()) {
  ui_->setupUi(this);
  // Only digits can be typed in the first-entry box; its text still reaches Ok unparsed.
  DigitsOnly(ui_->txtStart);
  ui_->txtSearch->setText(plat::FromAnsi(ctx_.st.Search.Text));
  const std::vector<std::string> items = SearchReplaceRules::FieldItems(ctx_.st.Catalog);
  for (size_t i = 0; i < items.size(); ++i) ui_->cboFields->addItem(plat::FromAnsi(items[i]), int(i));
  ui_->cboFields->setCurrentIndex(0);
  ui_->optField->setChecked(true);
  ui_->txtStart->setText("1");
  firstBox_ = ui_->txtSearch;
  connect(ui_->optField, &QRadioButton::clicked, this, [this] { optField_Click(); });
  connect(ui_->optGlobal, &QRadioButton::clicked, this, [this] { optGlobal_Click(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmSearchReplace::~frmSearchReplace() = default;

void frmSearchReplace::optField_Click() {
  ui_->optField->setChecked(true);
  ui_->cboFields->setEnabled(true);
}
void frmSearchReplace::optGlobal_Click() {
  ui_->optGlobal->setChecked(true);
  // With the global option the line choice does not apply, so the combo is disabled, though its
  // index is still passed to Ok.
  ui_->cboFields->setEnabled(false);
}
void frmSearchReplace::cmdOK_Click() {
  Carry(SearchReplaceRules::Ok(ctx_.st, plat::ToAnsi(ui_->txtSearch->text()), plat::ToAnsi(ui_->txtReplace->text()),
                               ui_->cboFields->currentIndex(), ui_->optGlobal->isChecked(),
                               plat::ToAnsi(ui_->txtStart->text())));
}

}  // namespace qiv
