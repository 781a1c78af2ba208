#pragma once
// "Configure Copy": the line map of a copy between catalogs.
#include "LineMapForm.h"

namespace qiv {

class frmConfigCpy : public LineMapForm {
  Q_OBJECT
public:
  explicit frmConfigCpy(CatalogState& st, QWidget* parent = nullptr);
  void cmdOK_Click() override;
};

}  // namespace qiv
