// The report options (destination) dialog as a user works it.
#include "ReportsFormsTestSupport.h"
#include "frmReportDest.h"

#include "forms/Prompts.h"

#include <QCheckBox>
#include <QRadioButton>

using namespace qiv;
using namespace reportsformstest;
using testsupport::Click;
using testsupport::Find;
using testsupport::Type;

// chkLockTop_Click is called after each setChecked to run the form's handler. No Space is enabled
// only while Lock Top is checked, and unchecking Lock Top also clears No Space.
TEST_F(ReportForms, ReportOptionsLockTopAndNoSpace) {
  st.Catalog.CurrentSettings.ChangeReport("LIST");
  frmReportDest f(ctx);
  auto* lockTop = Find<QCheckBox>(&f, "chkLockTop");
  auto* noSpace = Find<QCheckBox>(&f, "chkNoSpace");
  // For the report named LIST the single-listing box is not shown.
  EXPECT_FALSE(Find<QCheckBox>(&f, "chkSingleListing")->isVisibleTo(&f));
  EXPECT_FALSE(noSpace->isEnabled());
  lockTop->setChecked(true);
  f.chkLockTop_Click();
  EXPECT_TRUE(noSpace->isEnabled());
  noSpace->setChecked(true);
  lockTop->setChecked(false);
  f.chkLockTop_Click();
  EXPECT_FALSE(noSpace->isChecked());
  // Destination 2 is written to the output setup and also to the file that ReadReportDest reads
  // back through the paths.
  Find<QRadioButton>(&f, "optDest_2")->setChecked(true);
  Click(&f, "cmdOK");
  EXPECT_EQ(st.Output.ReportDest, 2);
  EXPECT_EQ(ReadReportDest(st.Paths), 2);
}
