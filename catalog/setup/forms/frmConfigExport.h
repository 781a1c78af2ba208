#pragma once
// "Configure Export": the line map of an export, with Copy? boxes.
#include "LineMapForm.h"

#include <array>

class QCheckBox;

namespace qiv {

class frmConfigExport : public LineMapForm {
  Q_OBJECT
public:
  explicit frmConfigExport(CatalogState& st, QWidget* parent = nullptr);
  std::array<QCheckBox*, kLineCount> chkCopyField{};
  void chkCopyField_Click(int row);
  void cmdOK_Click() override;

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
};

}  // namespace qiv
