#pragma once
// frmSearchReplace (Search and Replace): the text, its replacement, the line
// and the first entry. Its decisions are SearchReplaceRules
// (reports/SearchReplaceRules.h).
#include "ReportDialog.h"

#include <memory>

namespace Ui {
class frmSearchReplace;
}

namespace qiv {

class frmSearchReplace : public ReportDialog {
  Q_OBJECT
public:
  explicit frmSearchReplace(ReportContext ctx, QWidget* parent = nullptr);
  ~frmSearchReplace() override;
  void optField_Click();
  void optGlobal_Click();
  void cmdOK_Click();

private:
  std::unique_ptr<Ui::frmSearchReplace> ui_;
};

}  // namespace qiv
