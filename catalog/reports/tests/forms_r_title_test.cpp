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
  ASSERT_TRUE(t.Answered());
  EXPECT_EQ(t.Answered()->tag, "1");
  frmPrintReport p(ctx);
  ASSERT_EQ(p.Buttons().size(), 9u);
  EXPECT_TRUE(p.Buttons()[5]->isHidden());  // no main window: no speed searches
  p.Buttons()[2]->click();
  EXPECT_EQ(p.Answered(), 3);
}

TEST_F(ReportForms, TitleAndPrintChoiceAnswerFromTheShowingCall) {
  // Cancel answers nothing, No Title its tag, OK the title typed.
  OnDialog("frmRTitle", [](QDialog& d) {
    static_cast<frmRTitle&>(d).cmdCancel_Click();
    return d.result();
  });
  EXPECT_FALSE(frmRTitle(ctx).AskTitle());
  OnDialog("frmRTitle", [](QDialog& d) {
    static_cast<frmRTitle&>(d).cmdNoTitle_Click();
    return d.result();
  });
  auto answer = frmRTitle(ctx).AskTitle();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->tag, "1");
  OnDialog("frmRTitle", [](QDialog& d) {
    Type(&d, "txtRptTitle", "Books by shelf");
    static_cast<frmRTitle&>(d).cmdOK_Click();
    return d.result();
  });
  answer = frmRTitle(ctx).AskTitle();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->tag, "0");
  EXPECT_EQ(answer->title, "Books by shelf");
  // The print choice answers its button's tag, 0 for Cancel.
  OnDialog("frmPrintReport", [](QDialog& d) {
    static_cast<frmPrintReport&>(d).Buttons()[1]->click();
    return d.result();
  });
  EXPECT_EQ(frmPrintReport(ctx).AskChoice(), 2);
  OnDialog("frmPrintReport", [](QDialog& d) {
    static_cast<frmPrintReport&>(d).cmdCancel_Click();
    return d.result();
  });
  EXPECT_EQ(frmPrintReport(ctx).AskChoice(), 0);
}
