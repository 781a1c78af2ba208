// The report maintenance window as a user works it, on the offscreen
// platform with a scratch program folder.
#include "ReportsFormsTestSupport.h"
#include "frmRptMaintenance.h"
#include "frmRptSetup.h"

#include "forms/Prompts.h"
#include "frmEnterName.h"
#include "storage/AuxFiles.h"
#include "testsupport/Files.h"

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

TEST_F(ReportFormatForms, MaintenanceNewSelectAndDelete) {
  frmRptMaintenance f(ctx);
  QAbstractItemModelTester tester(Find<QListView>(&f, "lstReports")->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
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
  EXPECT_EQ(st.Report.CurrentReportName, "LIST");
  EXPECT_EQ(Find<QLabel>(&f, "lblCurrentName")->text(), "LIST");
  ui.PushAnswer(plat::MsgResult::Yes);
  Click(&f, "cmdDelete");
  EXPECT_EQ(Find<QLabel>(&f, "lblCurrentName")->text(), "");
  EXPECT_EQ(Find<QListView>(&f, "lstReports")->model()->rowCount(), 0);
  EXPECT_FALSE(Find<QPushButton>(&f, "cmdDelete")->isEnabled());
  Click(&f, "cmdExit");
  EXPECT_TRUE(f.WasAccepted());
}

TEST_F(ReportFormatForms, MaintenanceViewOnly) {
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
