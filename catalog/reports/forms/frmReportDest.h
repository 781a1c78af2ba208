#pragma once
// frmReportDest (Select Report Options): the destination, paper and format
// of a report. Its decisions are ReportDestRules (reports/ReportDestRules.h).
#include "ReportDialog.h"
#include "reports/ReportDestRules.h"

#include <array>
#include <memory>

class QRadioButton;

namespace Ui {
class frmReportDest;
}

namespace qiv {

class frmReportDest : public ReportDialog {
  Q_OBJECT
public:
  explicit frmReportDest(ReportContext ctx, QWidget* parent = nullptr);
  ~frmReportDest() override;
  void chkLockTop_Click();
  void cmdFonts_Click();
  void cmdOK_Click();
  ReportOptions Options() const;

private:
  std::array<QRadioButton*, 5> DestButtons() const;
  std::array<QRadioButton*, 3> PaperButtons() const;
  std::unique_ptr<Ui::frmReportDest> ui_;
};

}  // namespace qiv
