#pragma once
// "Configure Export": the line map of an export, with Copy? boxes
// ("chkCopyField_N", one a row in the .ui).
#include "LineMapForm.h"

#include <array>
#include <memory>
#include <string>

class QCheckBox;

namespace Ui {
class frmConfigExport;
}

namespace qiv {

class frmConfigExport : public LineMapForm {
  Q_OBJECT
public:
  // The map of Copy.Source (in CatalogDir) to Copy.Target (in targetDir,
  // "" = the root).
  frmConfigExport(CatalogState& st, const std::string& targetDir, QWidget* parent = nullptr);
  ~frmConfigExport() override;
  void chkCopyField_Click(int row);
  void cmdOK_Click() override;

protected:
  void ShowCopyBoxes() override;
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  std::unique_ptr<Ui::frmConfigExport> ui_;
  std::array<QCheckBox*, kLineCount> chkCopyField_{};
};

}  // namespace qiv
