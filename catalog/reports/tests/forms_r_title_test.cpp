// The report title dialog, and the print choice that follows it: the
// buttons' tags.
#include "ReportsFormsTestSupport.h"
#include "frmPrintReport.h"
#include "frmRTitle.h"

#include "forms/Prompts.h"

#include <QPushButton>

using namespace qiv;
using namespace reportsformstest;
using testsupport::Click;
using testsupport::Find;
using testsupport::Type;

TEST_F(ReportForms, TitleCancelIsTheDefaultAndPrintChoiceTags) {
  frmRTitle t(ctx);
  EXPECT_TRUE(Find<QPushButton>(&t, "cmdCancel")->isDefault());
  t.cmdNoTitle_Click();
  EXPECT_EQ(t.Tag(), "1");
  frmPrintReport p(ctx);
  ASSERT_EQ(p.Buttons().size(), 9u);
  EXPECT_TRUE(p.Buttons()[5]->isHidden());  // no main window: no speed searches
  p.Buttons()[2]->click();
  EXPECT_EQ(p.Tag(), 3);
}
