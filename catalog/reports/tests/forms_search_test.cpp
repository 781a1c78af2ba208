// The search dialog as a user works it: the lines in use, the key line
// marked, a sequential search started.
#include "ReportsFormsTestSupport.h"
#include "LineRows.h"
#include "frmSearch.h"

#include "forms/Prompts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace qiv;
using namespace reportsformstest;
using testsupport::Click;
using testsupport::Find;
using testsupport::Type;

// In Kind 0 the first line's name is red. The sequential option disables the key-field combo and
// turns that name black. Starting the search then stores Kind 1 with one criterion taken from the
// typed line.
TEST_F(ReportForms, SearchShowsLinesInUseAndMarksTheKeyLine) {
  st.Search.Kind = 0;
  frmSearch f(ctx);
  LineRows& rows = f.Rows();
  // There are 20 line rows, and only rows for lines in use are shown: here the first is visible
  // and the second hidden.
  ASSERT_EQ(rows.txtFieldData.size(), 20u);
  EXPECT_FALSE(rows.txtFieldData[0]->isHidden());
  EXPECT_TRUE(rows.txtFieldData[1]->isHidden());
  EXPECT_EQ(rows.lblFieldName[0]->palette().color(QPalette::WindowText), QColor(Qt::red));
  f.optSequential_Click();
  EXPECT_FALSE(Find<QComboBox>(&f, "cboKeyFields")->isEnabled());
  EXPECT_EQ(rows.lblFieldName[0]->palette().color(QPalette::WindowText), QColor(Qt::black));
  // The text typed into this box becomes the single criterion, "1999".
  Type(&rows, "txtFieldData_2", "1999");
  Click(&f, "cmdStartSearch");
  EXPECT_EQ(st.Search.Kind, 1);
  ASSERT_EQ(st.Search.CriteriaCount, 1);
  EXPECT_EQ(st.Search.Criteria[0].Text, "1999");
}
