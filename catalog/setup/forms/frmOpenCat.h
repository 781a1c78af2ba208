#pragma once
// The catalog chooser "Select Catalog". Its decisions are OpenCatRules
// (setup/OpenCatRules.h).
#include "ChooserDialog.h"
#include "setup/OpenCatRules.h"

#include <memory>

namespace Ui {
class frmOpenCat;
}

namespace qiv {

class frmOpenCat : public ChooserDialog {
  Q_OBJECT
public:
  explicit frmOpenCat(CatalogState& st, QWidget* parent = nullptr);
  ~frmOpenCat() override;
  OpenCatRules& Rules() { return rules_; }
  void ListCatalogs();
  void lstDBFiles_Click(int row);
  void lstDBFiles_DblClick(int row);
  void cmdOK_Click();

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  std::unique_ptr<Ui::frmOpenCat> ui_;
  OpenCatRules rules_;
};

}  // namespace qiv
