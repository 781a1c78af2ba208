#pragma once
// The file chooser "Open". Its decisions are OpenRules (setup/OpenRules.h).
#include "ChooserDialog.h"
#include "setup/OpenRules.h"

#include <memory>

namespace Ui {
class frmOpen;
}

namespace qiv {

class frmOpen : public ChooserDialog {
  Q_OBJECT
public:
  explicit frmOpen(CatalogState& st, QWidget* parent = nullptr);
  ~frmOpen() override;
  OpenRules& Rules() { return rules_; }
  // The dBase III tables only: the type and the pattern fixed to *.dbf.
  void TablesOnly();
  void SetFolder(const std::string& folder);
  void txtSearchSpec_Change();
  void filList_Click(int row);
  void filList_DblClick(int row);
  void cmdOK_Click();

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  void Show();
  std::unique_ptr<Ui::frmOpen> ui_;
  OpenRules rules_;
};

}  // namespace qiv
