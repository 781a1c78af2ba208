// The list range dialog as a user works it: only digits typed, the range
// checked on OK.
#include "ReportsFormsTestSupport.h"
#include "frmListRange.h"

#include "forms/Prompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace qiv;
using namespace reportsformstest;
using testsupport::Click;
using testsupport::Find;
using testsupport::Type;

TEST_F(ReportForms, ListRangeTypesOnlyDigitsAndChecksOnOk) {
  frmListRange f(ctx);
  // The key event carries the letter "a" and goes straight to the start box; the box refuses it,
  // stays empty and beeps once.
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  auto* start = Find<QLineEdit>(&f, "txtStartRec");
  QApplication::sendEvent(start, &letter);
  EXPECT_EQ(start->text(), "");
  EXPECT_EQ(ui.BeepCount(), 1);
  Type(&f, "txtStartRec", "2");
  Type(&f, "txtEndRec", "12");
  // The first OK refuses end 12 with a message and puts the end box back to 10. The second OK then
  // accepts 2 to 10 and stores the range in the search setup.
  Click(&f, "cmdOK");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"End # must not be greater than the number on entries."});
  EXPECT_EQ(Find<QLineEdit>(&f, "txtEndRec")->text(), "10");
  Click(&f, "cmdOK");
  EXPECT_EQ(st.Search.RangeStart, 2);
  EXPECT_EQ(st.Search.RangeEnd, 10);
  EXPECT_TRUE(f.WasAccepted());
}
