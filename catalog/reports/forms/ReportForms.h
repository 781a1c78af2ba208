#pragma once
// The search, list and report dialogs. Each binds its controls (under the
// system's names) and forwards its handlers to its rules (ReportRules.h);
// handlers are public so tests call them. The opener shows a dialog
// through plat::ShowModal and then asks WasAccepted() and reads the state.
#include "reports/ReportRules.h"

#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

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

class frmListRange : public ReportDialog {
  Q_OBJECT
public:
  explicit frmListRange(ReportContext ctx, QWidget* parent = nullptr);
  QLineEdit* txtStartRec;
  QLineEdit* txtEndRec;
  QPushButton *cmdOK, *cmdCancel, *cmdReportSetup;
  void cmdOK_Click();
  void cmdReportSetup_Click() { OpenReportSetup(); }
};

// The line rows of the Search and Criteria dialogs.
class LineRows : public QWidget {
  Q_OBJECT
public:
  LineRows(const std::vector<CriteriaRow>& rows, int maxCharWidthPx, QWidget* parent);
  std::vector<QLabel*> lblFieldName;
  std::vector<QLineEdit*> txtFieldData;
  std::vector<std::string> Texts() const;  // 1252
  void MarkKeyLine(int line);              // -1: no mark
};

class frmListAlpha : public ReportDialog {
  Q_OBJECT
public:
  explicit frmListAlpha(ReportContext ctx, QWidget* parent = nullptr);
  // False when there is no keyed line (the opener then closes it unshown).
  bool Loaded() const { return loaded_; }
  QComboBox* cboKeyFields;
  QPushButton *cmdSetStart, *cmdSetEnd, *cmdOK, *cmdCancel, *cmdReportSetup;
  void cmdSetStart_Click();
  void cmdSetEnd_Click();
  void cmdOK_Click();
  void cmdReportSetup_Click() { OpenReportSetup(); }

private:
  KeyedLines keys_;
  bool loaded_ = false;
};

class frmSearch : public ReportDialog {
  Q_OBJECT
public:
  explicit frmSearch(ReportContext ctx, QWidget* parent = nullptr);
  LineRows* rows;
  QRadioButton *optAlpha, *optSequential;
  QComboBox* cboKeyFields;
  QLabel* lblExplain;
  QPushButton *cmdSetStart, *cmdSetEnd, *cmdClear, *cmdStartSearch, *cmdCancel, *cmdReportSetup;
  void optAlpha_Click();
  void optSequential_Click();
  void cboKeyFields_Click();
  void cmdSetStart_Click();
  void cmdSetEnd_Click();
  void cmdClear_Click();
  void cmdStartSearch_Click();
  void cmdReportSetup_Click() { OpenReportSetup(); }

private:
  int KeyLine() const;
  void ApplyKind(bool alpha);
  KeyedLines keys_;
};

class frmCriteria : public ReportDialog {
  Q_OBJECT
public:
  explicit frmCriteria(ReportContext ctx, QWidget* parent = nullptr);
  LineRows* rows;
  QPushButton *cmdOK, *cmdCancel;
  void cmdOK_Click();
};

class frmGlobalSearch : public ReportDialog {
  Q_OBJECT
public:
  explicit frmGlobalSearch(ReportContext ctx, QWidget* parent = nullptr);
  QLineEdit* txtGlobalString;
  QCheckBox* chkCaseSensitive;
  QPushButton *cmdOK, *cmdCancel, *cmdReportSetup;
  void chkCaseSensitive_Click();
  void cmdOK_Click();
  void cmdReportSetup_Click() { OpenReportSetup(); }
};

class frmSearchReplace : public ReportDialog {
  Q_OBJECT
public:
  explicit frmSearchReplace(ReportContext ctx, QWidget* parent = nullptr);
  QLineEdit *txtSearch, *txtReplace, *txtStart;
  QComboBox* cboFields;
  QRadioButton *optField, *optGlobal;
  QPushButton *cmdOK, *cmdCancel;
  void optField_Click();
  void optGlobal_Click();
  void cmdOK_Click();
};

class frmReportDest : public ReportDialog {
  Q_OBJECT
public:
  explicit frmReportDest(ReportContext ctx, QWidget* parent = nullptr);
  QGroupBox *fraDest, *fraPaper, *fraFormat;
  std::vector<QRadioButton*> optDest;   // 0 to 4
  std::vector<QRadioButton*> optPaper;  // 0 to 2
  QLabel* lblPaperNote;
  QCheckBox *chkPrintMemos, *chkPrintImages, *chkDashed, *chkColHeadings, *chkLockTop, *chkNoSpace, *chkPageNumbers,
      *chkSingleListing;
  QListWidget* lstZoom;
  QLineEdit *txtQVWidth, *txtTopMargin;
  QPushButton *cmdFonts, *cmdOK, *cmdCancel;
  void chkLockTop_Click();
  void cmdFonts_Click();
  void cmdOK_Click();
  ReportOptions Options() const;
};

class frmRTitle : public ReportDialog {
  Q_OBJECT
public:
  explicit frmRTitle(ReportContext ctx, QWidget* parent = nullptr);
  QLabel* lblTitle;
  QLineEdit* txtRptTitle;
  QPushButton *cmdOK, *cmdNoTitle, *cmdCancel;
  std::string Tag = "0";
  void cmdOK_Click();
  void cmdNoTitle_Click();
  void cmdCancel_Click() override;
};

class frmPrintReport : public ReportDialog {
  Q_OBJECT
public:
  explicit frmPrintReport(ReportContext ctx, QWidget* parent = nullptr);
  std::vector<QPushButton*> Buttons;  // in PrintReportButtons' order
  int Tag = 0;
  void Choose(int tag);
  void cmdCancel_Click() override { Choose(0); }
};

class frmSortSetup : public ReportDialog {
  Q_OBJECT
public:
  explicit frmSortSetup(ReportContext ctx, QWidget* parent = nullptr);
  QComboBox* cboFieldName;
  QPushButton *cmdAdd, *cmdRemove, *cmdClearAll, *cmdOK, *cmdCancel;
  QLabel* lblNote;
  QWidget* staircase;
  std::vector<QLabel*> lblLevel;
  std::vector<QLabel*> imgArrow;
  SortSetupRules Rules;
  void cmdAdd_Click();
  void cmdRemove_Click();
  void cmdClearAll_Click();
  void cmdOK_Click();
  void cmdCancel_Click() override;

private:
  void ShowLevels();
};

}  // namespace qiv
