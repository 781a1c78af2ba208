#include "frmSrcDest.h"

#include "FormUtils.h"
#include "ui_frmSrcDest.h"

#include "platform/QtUi.h"

#include <QKeyEvent>
#include <QStringListModel>

namespace qiv {

frmSrcDest::frmSrcDest(CatalogState& st, QWidget* parent) : QDialog(parent), st_(st) {
  Ui::frmSrcDest ui;
  ui.setupUi(this);
  cboCopyFrom = ui.cboCopyFrom;
  cboCopyTo = ui.cboCopyTo;
  filDB = ui.filDB;
  cmdOK = ui.cmdOK;
  cmdCancel = ui.cmdCancel;
  rules_.Load(st);
  auto* files = new QStringListModel(this);
  QStringList names;
  for (const std::string& c : rules_.Catalogs) {
    cboCopyFrom->addItem(plat::Q(c));
    cboCopyTo->addItem(plat::Q(c));
    names << plat::Q(c + ".DAT");
  }
  files->setStringList(names);
  filDB->setModel(files);
  cboCopyFrom->setCurrentIndex(rules_.From);
  cboCopyTo->setCurrentIndex(rules_.To);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
}

void frmSrcDest::cmdOK_Click() {
  rules_.From = cboCopyFrom->currentIndex();
  rules_.To = cboCopyTo->currentIndex();
  if (!rules_.Ok(st_)) {
    plat::Ui().Beep();
    return;
  }
  done(QDialog::Accepted);
}

void frmSrcDest::cmdCancel_Click() {
  done(QDialog::Rejected);
}

}  // namespace qiv
