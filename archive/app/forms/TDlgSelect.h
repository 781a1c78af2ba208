#pragma once
// Find Files: a stay-on-top, modeless dialog whose Find Now puts the main
// list into its search-results state (every entry of the archive that
// passes the name, date and size filter) and whose Close (or Escape) ends
// it. The title bar's close box only hides the dialog; the filter stays.

#include <QDialog>
#include <memory>

class QLabel;

namespace Ui {
class TDlgSelect;
}

namespace arvok {

class TFrmMain;

class TDlgSelect : public QDialog {
  Q_OBJECT
public:
  explicit TDlgSelect(TFrmMain& main);
  ~TDlgSelect() override;

  // Shows the dialog afresh: the name page, the dates off, the idle
  // status, the mask focused.
  void Open();
  void FormCreate();
  void rbDateClick();
  void btnFindClick();
  void btnCloseClick();

protected:
  void reject() override;  // Escape
  void closeEvent(QCloseEvent* e) override;

private:
  TFrmMain& main_;
  QLabel* StatusText = nullptr;  // the status bar's one part
  std::unique_ptr<Ui::TDlgSelect> ui_;
};

}  // namespace arvok
