/*
 * Shows the source and target catalogs of a copy: the SrcDestRules loaded from the catalog paths
 * fill both combos with the same catalog list and preselect its From and To. OK stores the choices
 * and closes accepted only when the rules allow them for st.Copy; otherwise it beeps and stays
 * open.
 */
#include "frmSrcDest.h"

#include "FormUtils.h"
#include "ui_frmSrcDest.h"

#include "platform/QtUi.h"

#include <QKeyEvent>
#include <QStringListModel>

namespace qiv {

frmSrcDest::frmSrcDest(CatalogState& st, QWidget* parent)
    : QDialog(parent), st_(st), ui_(std::make_unique<Ui::frmSrcDest>()) {
  ui_->setupUi(this);
  rules_.Load(st.Paths);
  auto* files = new QStringListModel(this);
  QStringList names;
  for (const std::string& c : rules_.Catalogs) {
    ui_->cboCopyFrom->addItem(plat::Q(c));
    ui_->cboCopyTo->addItem(plat::Q(c));
    // Added in catalog order, so row i of filDB matches item i of each combo.
    names << plat::Q(c + ".DAT");
  }
  files->setStringList(names);
  ui_->filDB->setModel(files);
  ui_->cboCopyFrom->setCurrentIndex(rules_.From);
  ui_->cboCopyTo->setCurrentIndex(rules_.To);
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
}

frmSrcDest::~frmSrcDest() = default;

void frmSrcDest::cmdOK_Click() {
  // Stored before the check, so Rules() keeps the choices even when OK is refused.
  rules_.From = ui_->cboCopyFrom->currentIndex();
  rules_.To = ui_->cboCopyTo->currentIndex();
  if (!rules_.Ok(st_.Copy)) {
    plat::Ui().Beep();
    return;
  }
  done(QDialog::Accepted);
}

void frmSrcDest::cmdCancel_Click() { done(QDialog::Rejected); }

}  // namespace qiv
