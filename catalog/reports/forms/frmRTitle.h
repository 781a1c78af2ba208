#pragma once
// frmRTitle (Report Title): the title a report is printed under. Its
// decisions are RTitleRules (reports/RTitleRules.h).
#include "ReportDialog.h"

#include <memory>
#include <string>

namespace Ui {
class frmRTitle;
}

namespace qiv {

class frmRTitle : public ReportDialog {
  Q_OBJECT
public:
  explicit frmRTitle(ReportContext ctx, QWidget* parent = nullptr);
  ~frmRTitle() override;
  void cmdOK_Click();
  void cmdNoTitle_Click();
  void cmdCancel_Click() override;
  // The tag the buttons left ("1" after No Title, else "0"), and the title
  // as typed (Windows-1252).
  const std::string& Tag() const { return tag_; }
  std::string Title() const;

private:
  std::unique_ptr<Ui::frmRTitle> ui_;
  std::string tag_ = "0";
};

}  // namespace qiv
