// The report maintenance window as a user works it, on the offscreen
// platform with a scratch program folder.
#include "ReportsFormsTestSupport.h"
#include "frmRptMaintenance.h"
#include "frmRptSetup.h"

#include "forms/Prompts.h"
#include "frmEnterName.h"
#include "storage/AuxFiles.h"
#include "testsupport/Files.h"
#include "platform/FileIoTesting.h"

#include <cerrno>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

using namespace qiv;
using namespace reportsformstest;
using testsupport::Click;
using testsupport::Find;

// The list starts empty. The name typed as "list" is stored and shown upper-cased: the file is
// LIST.FMT and the list row reads LIST. Selecting the format makes it current, and deleting it
// clears that current name again.
TEST_F(ReportFormatForms, MaintenanceNewSelectAndDelete) {
  frmRptMaintenance f(ctx);
  // The tester checks the list model's contract for the whole test and reports breaches as
  // warnings rather than failures.
  QAbstractItemModelTester tester(Find<QListView>(&f, "lstReports")->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  // With nothing listed, Select and Edit start disabled; Select becomes enabled once a format
  // appears in the list.
  EXPECT_FALSE(Find<QPushButton>(&f, "cmdSelect")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&f, "cmdEdit")->isEnabled());
  // New: the name prompt answers "list", the designer saves.
  OnDialog("frmEnterName", [](QDialog& d) {
    auto& n = static_cast<frmEnterName&>(d);
    EXPECT_EQ(n.windowTitle(), "New Report");
    n.findChild<QLineEdit*>("txtName")->setText("list");
    n.cmdOK_Click();
    return 1;
  });
  OnDialog("frmRptSetup", [](QDialog& d) {
    auto& s = static_cast<frmRptSetup&>(d);
    // The designer's title carries the upper-cased name, with two spaces before the parenthesis.
    EXPECT_EQ(s.windowTitle(), "Edit Report Format  (LIST)");
    s.cmdSave_Click();
    return 1;
  });
  Click(&f, "cmdNew");
  EXPECT_TRUE(testsupport::Exists(dir / "LIST.FMT"));
  ASSERT_EQ(Find<QListView>(&f, "lstReports")->model()->rowCount(), 1);
  EXPECT_EQ(Find<QListView>(&f, "lstReports")->model()->index(0, 0).data().toString(), "LIST");
  EXPECT_TRUE(Find<QPushButton>(&f, "cmdSelect")->isEnabled());
  // A double click selects it.
  f.lstReports_DblClick();
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "LIST");
  EXPECT_EQ(Find<QLabel>(&f, "lblCurrentName")->text(), "LIST");
  // The queued Yes answers the delete confirmation. Deleting the current format also blanks the
  // current-name label, and with the list now empty Delete becomes disabled.
  ui.PushAnswer(plat::MsgResult::Yes);
  Click(&f, "cmdDelete");
  EXPECT_EQ(Find<QLabel>(&f, "lblCurrentName")->text(), "");
  EXPECT_EQ(Find<QListView>(&f, "lstReports")->model()->rowCount(), 0);
  EXPECT_FALSE(Find<QPushButton>(&f, "cmdDelete")->isEnabled());
  Click(&f, "cmdExit");
  EXPECT_TRUE(f.WasAccepted());
}

// With SecurityCode -1, every button that changes a format is disabled, while Select and Exit stay
// usable.
TEST_F(ReportFormatForms, MaintenanceViewOnly) {
  // A default format is written first so the list has an entry.
  ReportColumns c{};
  ReportColumn o;
  DefaultReportFormat(st.Catalog, c, o);
  WriteReportFormat(st.Paths, "LIST", c, o);
  st.Program.SecurityCode = -1;
  frmRptMaintenance f(ctx);
  for (const char* name : {"cmdNew", "cmdEdit", "cmdCopy", "cmdRename", "cmdDelete"})
    EXPECT_FALSE(testsupport::Find<QPushButton>(&f, name)->isEnabled()) << name;
  EXPECT_TRUE(Find<QPushButton>(&f, "cmdSelect")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(&f, "cmdExit")->isEnabled());
}

// Edit Report on a full disk: the save says so with the file, the old
// format stays, and the designer stays open with the user's layout; once
// there is room, Save / Exit stores that layout.
TEST_F(ReportFormatForms, AnEditThatCannotBeStoredKeepsTheDesignerOpen) {
  ReportColumns c{};
  ReportColumn o;
  DefaultReportFormat(st.Catalog, c, o);
  WriteReportFormat(st.Paths, "LIST", c, o);
  // The old file's bytes are kept so the failed save can be shown to have left the file untouched.
  const std::string old = testsupport::ReadFile(dir / "LIST.FMT");
  frmRptMaintenance f(ctx);
  // Edit works on the list's current index, so row 0 is made current before the click.
  Find<QListView>(&f, "lstReports")->setCurrentIndex(Find<QListView>(&f, "lstReports")->model()->index(0, 0));
  namespace fault = plat::io::fault;
  OnDialog("frmRptSetup", [&](QDialog& d) {
    auto& s = static_cast<frmRptSetup&>(d);
    // Moving field 1 to row 1, column 40 makes the layout differ from the stored default, so a
    // save that got through would show.
    s.Rules().Work[1].Row = 1;
    s.Rules().Work[1].Column = 40;
    {
      // The fault lives only inside this block: every write from the first on fails with ENOSPC
      // until the scope ends.
      fault::ScopedFaults faults;
      fault::FailNthCall(1, ENOSPC, true, fault::Op::Write);
      s.cmdSave_Click();
    }
    EXPECT_FALSE(s.WasAccepted());
    // A single message reports the error text followed by the file's path.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error:  61   Disk full\n" + (dir / "LIST.FMT")});
    EXPECT_EQ(testsupport::ReadFile(dir / "LIST.FMT"), old);
    // The user's edit survives the failed save in the designer's rules.
    EXPECT_EQ(s.Rules().Work[1].Column, 40);
    // Outside the fault scope the same layout saves and the dialog is accepted.
    s.cmdSave_Click();
    EXPECT_TRUE(s.WasAccepted());
    return 1;
  });
  Click(&f, "cmdEdit");
  ReportColumns back{};
  // -1 is the result expected from a successful read; the stored field 1 then has the edited row
  // and column.
  ASSERT_EQ(ReadReportFormat(*st.Files, st.Paths, "LIST", back, o), -1);
  EXPECT_EQ(back[1].Column, 40);
  EXPECT_EQ(back[1].Row, 1);
}
