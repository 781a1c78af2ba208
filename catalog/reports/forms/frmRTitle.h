#pragma once
// frmRTitle (Report Title): the title a report is printed under. Its
// decisions are RTitleRules (reports/RTitleRules.h).
#include "ReportDialog.h"

#include <memory>
#include <optional>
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
  // What the buttons answer: the tag ("1" after No Title, else "0") and
  // the title as typed (Windows-1252).
  struct Answer {
    std::string tag;
    std::string title;
  };
  // Shows the dialog modally: the answer of OK or No Title, nullopt after
  // Cancel, Escape or the close box.
  std::optional<Answer> AskTitle();
  // The answer the last button gave (nullopt when none was accepted).
  std::optional<Answer> Answered() const;
  std::string Title() const;

private:
  std::unique_ptr<Ui::frmRTitle> ui_;
  std::string tag_ = "0";
};

}  // namespace qiv
