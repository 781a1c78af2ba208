// The dialogs as a user works them: controls found by name, typed into and
// clicked, on the offscreen platform with the scripted UI services.
#include "ReportForms.h"

#include "forms/Prompts.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace qiv;
using testsupport::Click;
using testsupport::Find;
using testsupport::Type;

namespace {

class ReportForms : public testsupport::QtUiTest {
protected:
  testsupport::TempDir dir{"reportforms"};
  CatalogState st;
  ReportContext ctx{st};
  void SetUp() override {
    QtUiTest::SetUp();
    // Each question the scripted UI asks is answered with its default, so no test blocks on a
    // prompt.
    ui.answerDefaults = true;
    st.IniPath = dir / "QIV.INI";
    st.CatalogDir = dir.path();
    for (int i = 0; i < kLineCount; ++i) st.LineDefs[size_t(i)].Name = "Line          ";
    st.LineDefs[0] = LineDef{"TITLE         ", kLineKeyed};
    st.LineDefs[2] = LineDef{"YEAR          ", kLinePlain};
    st.CurrentHeader.LineLengths[0] = 30;
    st.CurrentHeader.LineLengths[2] = 4;
    // Ten entries is the upper bound the list-range test runs into when it types an end of 12.
    st.CurrentHeader.EntryCount = 10;
  }
};

}  // namespace

TEST_F(ReportForms, ListRangeTypesOnlyDigitsAndChecksOnOk) {
  frmListRange f(ctx);
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(f.txtStartRec, &letter);
  EXPECT_EQ(f.txtStartRec->text(), "");
  EXPECT_EQ(ui.BeepCount(), 1);
  Type(&f, "txtStartRec", "2");
  Type(&f, "txtEndRec", "12");
  Click(&f, "cmdOK");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"End # must not be greater than the number on entries."});
  EXPECT_EQ(f.txtEndRec->text(), "10");
  Click(&f, "cmdOK");
  EXPECT_EQ(st.RangeStart, 2);
  EXPECT_EQ(st.RangeEnd, 10);
  EXPECT_TRUE(f.WasAccepted());
}

// Of the 20 rows only lines in use are shown, so row 0 is visible and row 1 hidden. In search kind
// 0 the key line's label is red. Sequential disables the key list and turns the label black.
TEST_F(ReportForms, SearchShowsLinesInUseAndMarksTheKeyLine) {
  st.SearchKind = 0;
  frmSearch f(ctx);
  ASSERT_EQ(f.rows->txtFieldData.size(), 20u);
  EXPECT_FALSE(f.rows->txtFieldData[0]->isHidden());
  EXPECT_TRUE(f.rows->txtFieldData[1]->isHidden());
  EXPECT_EQ(f.rows->lblFieldName[0]->palette().color(QPalette::WindowText), QColor(Qt::red));
  f.optSequential_Click();
  EXPECT_FALSE(f.cboKeyFields->isEnabled());
  EXPECT_EQ(f.rows->lblFieldName[0]->palette().color(QPalette::WindowText), QColor(Qt::black));
  Type(f.rows, "txtFieldData_2", "1999");
  Click(&f, "cmdStartSearch");
  EXPECT_EQ(st.SearchKind, 1);
  ASSERT_EQ(st.SearchCriteriaCount, 1);
  EXPECT_EQ(st.SearchCriteria[0].Text, "1999");
}

TEST_F(ReportForms, ReportOptionsLockTopAndNoSpace) {
  st.CurrentReportName = "LIST";
  frmReportDest f(ctx);
  EXPECT_FALSE(f.chkSingleListing->isVisibleTo(&f));
  EXPECT_FALSE(f.chkNoSpace->isEnabled());
  f.chkLockTop->setChecked(true);
  f.chkLockTop_Click();
  EXPECT_TRUE(f.chkNoSpace->isEnabled());
  f.chkNoSpace->setChecked(true);
  f.chkLockTop->setChecked(false);
  f.chkLockTop_Click();
  EXPECT_FALSE(f.chkNoSpace->isChecked());
  f.optDest[2]->setChecked(true);
  Click(&f, "cmdOK");
  EXPECT_EQ(st.ReportDest, 2);
  EXPECT_EQ(ReadReportDest(st), 2);
}

// No Title gives tag "1". The print choice has 9 buttons, and clicking the button at index 2 gives
// tag 3.
TEST_F(ReportForms, TitleCancelIsTheDefaultAndPrintChoiceTags) {
  frmRTitle t(ctx);
  EXPECT_TRUE(t.cmdCancel->isDefault());
  t.cmdNoTitle_Click();
  EXPECT_EQ(t.Tag, "1");
  frmPrintReport p(ctx);
  ASSERT_EQ(p.Buttons.size(), 9u);
  EXPECT_TRUE(p.Buttons[5]->isHidden());  // no main window: no speed searches
  p.Buttons[2]->click();
  EXPECT_EQ(p.Tag, 3);
}

// The field list holds 2 choices, and Remove stays disabled until a level exists. Adding index 1
// and then index 0 makes YEAR the first level.
TEST_F(ReportForms, SortSetupAddsRemovesAndDrawsTheStaircase) {
  frmSortSetup f(ctx);
  ASSERT_EQ(f.cboFieldName->count(), 2);
  EXPECT_FALSE(f.cmdRemove->isEnabled());
  f.cboFieldName->setCurrentIndex(1);
  Click(&f, "cmdAdd");
  f.cboFieldName->setCurrentIndex(0);
  Click(&f, "cmdAdd");
  ASSERT_EQ(f.lblLevel.size(), 2u);
  EXPECT_EQ(f.lblLevel[0]->text(), "YEAR");
  // Each later level label sits right of and below the one before it, and one arrow joins the two
  // levels.
  EXPECT_GT(f.lblLevel[1]->x(), f.lblLevel[0]->x());
  EXPECT_GT(f.lblLevel[1]->y(), f.lblLevel[0]->y());
  EXPECT_EQ(f.imgArrow.size(), 1u);
  Click(&f, "cmdRemove");
  EXPECT_EQ(f.lblLevel.size(), 1u);
  // Remove has already dropped one level, and Cancel leaves the form not accepted.
  Click(&f, "cmdCancel");
  EXPECT_FALSE(f.WasAccepted());
}
