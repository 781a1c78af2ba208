#pragma once
// "Configure Copy": the line map of a copy between catalogs.
#include "LineMapForm.h"

#include <memory>

namespace Ui {
class frmConfigCpy;
}

namespace qiv {

class frmConfigCpy : public LineMapForm {
  Q_OBJECT
public:
  explicit frmConfigCpy(CatalogState& st, QWidget* parent = nullptr);
  ~frmConfigCpy() override;
  void cmdOK_Click() override;

private:
  std::unique_ptr<Ui::frmConfigCpy> ui_;
};

}  // namespace qiv
