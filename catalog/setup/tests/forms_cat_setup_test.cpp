// The catalog setup window as a user drives it: its rows, typed keys and OK.
#include "SetupFormsTestSupport.h"
#include "frmCatSetup.h"

#include "forms/Prompts.h"
#include "testsupport/Files.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace qiv;
using namespace setupforms;
using testsupport::Find;

TEST_F(SetupForm, CatSetupRowsKeysAndOk) {
  st.Setup.Header.LineLengths[0] = 10;
  st.Catalog.Formulas[1] = {0, 0, 0, -1};
  for (auto& d : st.Setup.LineDefs) d.Name = "Line          ";
  frmCatSetup f(st, 100);
  f.show();
  QApplication::setActiveWindow(&f);
  // Answers are queued ahead for the message boxes the steps below may raise, so no prompt waits
  // for a click.
  ui.PushAnswer(plat::MsgResult::OK);
  ui.PushAnswer(plat::MsgResult::OK);
  for (int i = 0; i < kLineCount; ++i) ASSERT_TRUE(f.findChild<QLineEdit*>(QString("txtFieldLength_%1").arg(i)));
  // Rows sit at a fixed pitch of the box height plus 3 pixels, so row 20 lies exactly 20 pitches
  // below row 0.
  EXPECT_EQ(Find<QLineEdit>(&f, "txtFieldName_20")->y() - Find<QLineEdit>(&f, "txtFieldName_0")->y(),
            20 * (Find<QLineEdit>(&f, "txtFieldName_0")->height() + 3));
  EXPECT_TRUE(Find<QLabel>(&f, "lblFormula_1")->isVisible());
  EXPECT_EQ(Find<QLabel>(&f, "lblFormula_1")->text(), "Line + Line");
  // Width keys: letters beep, 97 becomes 96.
  f.optField_Click(2);
  Find<QLineEdit>(&f, "txtFieldLength_2")->setFocus();
  // For "9x7", the 9 is kept, the x is refused with one beep, and 97 is over the limit, so the box
  // is set to 96 with the message.
  QTest::keyClicks(Find<QLineEdit>(&f, "txtFieldLength_2"), "9x7");
  EXPECT_EQ(Find<QLineEdit>(&f, "txtFieldLength_2")->text(), "96");
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Field Length Maximum is 96"});
  EXPECT_EQ(f.Rules().Selected, 2);
  // Enter in a width box moves to the next line's name box.
  QTest::keyClick(Find<QLineEdit>(&f, "txtFieldLength_2"), Qt::Key_Return);
  EXPECT_TRUE(Find<QLineEdit>(&f, "txtFieldName_3")->hasFocus());
  // Key on the calculated line is refused.
  f.optField_Click(1);
  testsupport::Click(&f, "optKey");
  EXPECT_FALSE(Find<QCheckBox>(&f, "optKey")->isChecked());
  f.optField_Click(0);
  testsupport::Click(&f, "optKey");
  testsupport::Click(&f, "cmdAddLength");
  EXPECT_EQ(Find<QLineEdit>(&f, "txtFieldLength_0")->text(), "11");
  testsupport::Type(&f, "txtFieldName_0", "Title");
  testsupport::Click(&f, "cmdOK");
  EXPECT_TRUE(f.WasAccepted());
  // The typed name is stored padded with blanks to the same 14 characters as the names set above.
  EXPECT_EQ(st.Setup.LineDefs[0].Name, "Title         ");
  EXPECT_EQ(st.Setup.LineDefs[0].LineType, kLineKeyed);
  EXPECT_EQ(st.Setup.Header.LineLengths[0], 11);
  EXPECT_EQ(st.Setup.Header.LineLengths[2], 96);
}
