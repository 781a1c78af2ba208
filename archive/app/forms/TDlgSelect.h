#pragma once
// Find Files: a stay-on-top, modeless dialog whose Find Now puts the main
// list into its search-results state (every entry of the archive that
// passes the name, date and size filter) and whose Close (or Escape) ends
// it. The title bar's close box only hides the dialog; the filter stays.
#include "ui_TDlgSelect.h"

#include <QDialog>

class QLabel;

namespace arvok {

class TFrmMain;

class TDlgSelect : public QDialog, public Ui::TDlgSelect {
  Q_OBJECT
public:
  explicit TDlgSelect(TFrmMain& main);
  QLabel* StatusText = nullptr;  // the status bar's one part

  void FormCreate();
  void rbDateClick();
  void btnFindClick();
  void btnCloseClick();

protected:
  void reject() override;  // Escape
  void closeEvent(QCloseEvent* e) override;

private:
  TFrmMain& main_;
};

}  // namespace arvok
