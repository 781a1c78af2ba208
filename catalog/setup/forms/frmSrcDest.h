#pragma once
// "Enter Source/Destination": the source and target catalogs of a copy. Its
// decisions are SrcDestRules (setup/SrcDestRules.h).
#include "setup/SrcDestRules.h"

#include <QDialog>
#include <memory>

namespace Ui {
class frmSrcDest;
}

namespace qiv {

class frmSrcDest : public QDialog {
  Q_OBJECT
public:
  explicit frmSrcDest(CatalogState& st, QWidget* parent = nullptr);
  ~frmSrcDest() override;
  SrcDestRules& Rules() { return rules_; }
  void cmdOK_Click();
  void cmdCancel_Click();
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:
  void reject() override { cmdCancel_Click(); }

private:
  CatalogState& st_;
  std::unique_ptr<Ui::frmSrcDest> ui_;
  SrcDestRules rules_;
};

}  // namespace qiv
