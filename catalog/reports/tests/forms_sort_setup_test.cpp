// The sort setup dialog as a user works it: levels added and removed, drawn
// as a staircase.
#include "ReportsFormsTestSupport.h"
#include "frmSortSetup.h"

#include "forms/Prompts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace qiv;
using namespace reportsformstest;
using testsupport::Click;
using testsupport::Find;
using testsupport::Type;

// The combo offers two fields and Remove starts disabled. Adding field 1 and then field 0 gives
// two levels, the first labelled YEAR. Each further level is drawn right of and below the one
// before, with one arrow between the two. Remove takes away one level, and Cancel leaves the
// dialog unaccepted.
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
