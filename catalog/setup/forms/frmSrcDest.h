#pragma once
// "Enter Source/Destination": the source and target catalogs of a copy.
#include "setup/CopyMapRules.h"

#include <QDialog>

class QComboBox;
class QListView;
class QPushButton;

namespace qiv {

class frmSrcDest : public QDialog {
  Q_OBJECT
public:
  explicit frmSrcDest(CatalogState& st, QWidget* parent = nullptr);
  QComboBox *cboCopyFrom, *cboCopyTo;
  QListView* filDB;
  QPushButton *cmdOK, *cmdCancel;
  SrcDestRules& Rules() { return rules_; }
  void cmdOK_Click();
  void cmdCancel_Click();
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:
  void reject() override { cmdCancel_Click(); }

private:
  CatalogState& st_;
  SrcDestRules rules_;
};

}  // namespace qiv
