#pragma once
// frmListAlpha (List Alphabetically): the key line a listing runs along, and
// its start and end. Its decisions are ListAlphaRules
// (reports/ListAlphaRules.h).
#include "ReportDialog.h"
#include "reports/ListAlphaRules.h"

#include <memory>

namespace Ui {
class frmListAlpha;
}

namespace qiv {

class frmListAlpha : public ReportDialog {
  Q_OBJECT
public:
  explicit frmListAlpha(ReportContext ctx, QWidget* parent = nullptr);
  ~frmListAlpha() override;
  // False when there is no keyed line (the opener then closes it unshown).
  bool Loaded() const { return loaded_; }
  void cmdSetStart_Click();
  void cmdSetEnd_Click();
  void cmdOK_Click();
  void cmdReportSetup_Click() { OpenReportSetup(); }

private:
  std::unique_ptr<Ui::frmListAlpha> ui_;
  KeyedLines keys_;
  bool loaded_ = false;
};

}  // namespace qiv
