#pragma once
// The base of the search, list and report dialogs (frmListRange ...
// frmSortSetup, frmRptMaintenance, frmRptSetup): each is a file pair named
// as the form, laid out in its .ui, that binds its controls (under the
// system's names) and forwards its handlers to its rules
// (reports/<Subject>Rules.h); handlers are public so tests call them. The
// opener shows a dialog through plat::ShowModal and then asks WasAccepted()
// and the dialog's own result.
#include "reports/ReportDialogRules.h"

#include <QDialog>
#include <QString>
#include <vector>

class QLineEdit;
class QPushButton;

namespace qiv {

// What every dialog of the module may reach: the shared state, the start-up
// state (the printer font), the main window's services (the status panel,
// the speed searches; may be null).
struct ReportContext {
  CatalogState& st;
  StartupState* ss = nullptr;
  MainWindowServices* main = nullptr;
};

// Shared behaviour: Escape and the close box are Cancel, the sunken frames,
// the digits-only boxes, carrying out a DialogStep.
class ReportDialog : public QDialog {
  Q_OBJECT
public:
  ReportDialog(ReportContext ctx, const char* name, const QString& caption, QWidget* parent);
  virtual void cmdCancel_Click();
  void reject() override { cmdCancel_Click(); }
  // Whether the dialog closed accepted (OK and the like; false after Cancel,
  // Escape or the close box).
  bool WasAccepted() const { return accepted_; }

protected:
  void Carry(const DialogStep& step);
  // Closes the dialog, accepted or not.
  void Close(bool accepted);
  void DigitsOnly(QLineEdit* box);
  // The "&Report Setup" button: the report options, modally.
  void OpenReportSetup();
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  QPushButton* Button(const QString& name, const QString& caption);
  ReportContext ctx_;
  QLineEdit* firstBox_ = nullptr;  // focused on activation
  bool closing_ = false;

private:
  bool accepted_ = false;
  std::vector<QLineEdit*> digitBoxes_;
};

// The widest character of the printer font as the main window measured it,
// else of w's font: the width of the line names in LineRows.
int MaxCharPx(const ReportContext& ctx, const QWidget& w);

}  // namespace qiv
