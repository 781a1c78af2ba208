// The dialogs as a user works them: controls found by name, typed into and
// clicked, on the offscreen platform with the scripted UI services.
#include "LineRows.h"
#include "frmListRange.h"
#include "frmPrintReport.h"
#include "frmRTitle.h"
#include "frmReportDest.h"
#include "frmSearch.h"
#include "frmSortSetup.h"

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
    ui.answerDefaults = true;
    st.IniPath = dir / "QIV.INI";
    st.CatalogDir = dir.path();
    for (int i = 0; i < kLineCount; ++i) st.LineDefs[size_t(i)].Name = "Line          ";
    st.LineDefs[0] = LineDef{"TITLE         ", kLineKeyed};
    st.LineDefs[2] = LineDef{"YEAR          ", kLinePlain};
    st.CurrentHeader.LineLengths[0] = 30;
    st.CurrentHeader.LineLengths[2] = 4;
    st.CurrentHeader.EntryCount = 10;
  }
};

}  // namespace

TEST_F(ReportForms, ListRangeTypesOnlyDigitsAndChecksOnOk) {
  frmListRange f(ctx);
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  auto* start = Find<QLineEdit>(&f, "txtStartRec");
  QApplication::sendEvent(start, &letter);
  EXPECT_EQ(start->text(), "");
  EXPECT_EQ(ui.BeepCount(), 1);
  Type(&f, "txtStartRec", "2");
  Type(&f, "txtEndRec", "12");
  Click(&f, "cmdOK");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"End # must not be greater than the number on entries."});
  EXPECT_EQ(Find<QLineEdit>(&f, "txtEndRec")->text(), "10");
  Click(&f, "cmdOK");
  EXPECT_EQ(st.Search.RangeStart, 2);
  EXPECT_EQ(st.Search.RangeEnd, 10);
  EXPECT_TRUE(f.WasAccepted());
}

TEST_F(ReportForms, SearchShowsLinesInUseAndMarksTheKeyLine) {
  st.Search.Kind = 0;
  frmSearch f(ctx);
  LineRows& rows = f.Rows();
  ASSERT_EQ(rows.txtFieldData.size(), 20u);
  EXPECT_FALSE(rows.txtFieldData[0]->isHidden());
  EXPECT_TRUE(rows.txtFieldData[1]->isHidden());
  EXPECT_EQ(rows.lblFieldName[0]->palette().color(QPalette::WindowText), QColor(Qt::red));
  f.optSequential_Click();
  EXPECT_FALSE(Find<QComboBox>(&f, "cboKeyFields")->isEnabled());
  EXPECT_EQ(rows.lblFieldName[0]->palette().color(QPalette::WindowText), QColor(Qt::black));
  Type(&rows, "txtFieldData_2", "1999");
  Click(&f, "cmdStartSearch");
  EXPECT_EQ(st.Search.Kind, 1);
  ASSERT_EQ(st.Search.CriteriaCount, 1);
  EXPECT_EQ(st.Search.Criteria[0].Text, "1999");
}

TEST_F(ReportForms, ReportOptionsLockTopAndNoSpace) {
  st.CurrentReportName = "LIST";
  frmReportDest f(ctx);
  auto* lockTop = Find<QCheckBox>(&f, "chkLockTop");
  auto* noSpace = Find<QCheckBox>(&f, "chkNoSpace");
  EXPECT_FALSE(Find<QCheckBox>(&f, "chkSingleListing")->isVisibleTo(&f));
  EXPECT_FALSE(noSpace->isEnabled());
  lockTop->setChecked(true);
  f.chkLockTop_Click();
  EXPECT_TRUE(noSpace->isEnabled());
  noSpace->setChecked(true);
  lockTop->setChecked(false);
  f.chkLockTop_Click();
  EXPECT_FALSE(noSpace->isChecked());
  Find<QRadioButton>(&f, "optDest_2")->setChecked(true);
  Click(&f, "cmdOK");
  EXPECT_EQ(st.Output.ReportDest, 2);
  EXPECT_EQ(ReadReportDest(st), 2);
}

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

TEST_F(ReportForms, SortSetupAddsRemovesAndDrawsTheStaircase) {
  frmSortSetup f(ctx);
  auto* fields = Find<QComboBox>(&f, "cboFieldName");
  ASSERT_EQ(fields->count(), 2);
  EXPECT_FALSE(Find<QPushButton>(&f, "cmdRemove")->isEnabled());
  fields->setCurrentIndex(1);
  Click(&f, "cmdAdd");
  fields->setCurrentIndex(0);
  Click(&f, "cmdAdd");
  const std::vector<QLabel*>& levels = f.LevelLabels();
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0]->text(), "YEAR");
  EXPECT_GT(levels[1]->x(), levels[0]->x());
  EXPECT_GT(levels[1]->y(), levels[0]->y());
  EXPECT_EQ(f.ArrowLabels().size(), 1u);
  Click(&f, "cmdRemove");
  EXPECT_EQ(f.LevelLabels().size(), 1u);
  Click(&f, "cmdCancel");
  EXPECT_FALSE(f.WasAccepted());
}
