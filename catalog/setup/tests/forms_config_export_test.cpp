// The copy setup of the lines to export as a user drives it (a shift-click
// clears the lines below), and the message box that closes by its timer.
#include "SetupFormsTestSupport.h"
#include "frmConfigExport.h"
#include "frmMessage.h"

#include "forms/Prompts.h"
#include "testsupport/Files.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace qiv;
using namespace setupforms;
using testsupport::Find;

TEST_F(SetupForm, ConfigExportShiftClickAndMessageTimer) {
  Make("SRC", {5, 5, 5});
  Make("DST", {5, 5, 2});
  st.Copy.Source = "SRC";
  st.Copy.Target = "DST";
  // This is the identity map: each line copies to the same line.
  for (size_t i = 0; i < kLineCount; ++i) st.Copy.LineMap[i] = int16_t(i);
  frmConfigExport f(st, dir);
  f.show();
  // Row 19 of the export map stands for the catalog number, not for a named line.
  EXPECT_EQ(Find<QLabel>(&f, "lblCopyFrom_19")->text(), "Catalog Number");
  EXPECT_TRUE(Find<QLabel>(&f, "lblCopyTo_2")->styleSheet().contains("255, 0, 0"));
  EXPECT_TRUE(Find<QLabel>(&f, "lblCopyTo_0")->styleSheet().contains("128, 128, 128"));
  // Shift is held while chkCopyField_Click runs, so unticking row 0 also unticks every row below
  // it, down to row 19.
  QTest::keyPress(&f, Qt::Key_Shift);
  Find<QCheckBox>(&f, "chkCopyField_0")->setChecked(false);
  f.chkCopyField_Click(0);
  QTest::keyRelease(&f, Qt::Key_Shift);
  EXPECT_FALSE(Find<QCheckBox>(&f, "chkCopyField_1")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(&f, "chkCopyField_19")->isChecked());
  // Without shift, a tick changes only its own row, so row 2 stays unticked.
  Find<QCheckBox>(&f, "chkCopyField_1")->setChecked(true);
  f.chkCopyField_Click(1);
  EXPECT_FALSE(Find<QCheckBox>(&f, "chkCopyField_2")->isChecked());
  f.cmdOK_Click();
  EXPECT_TRUE(f.WasAccepted());
  // On OK an unticked row comes back as 21 instead of its line, while ticked row 1 keeps its
  // identity mapping.
  EXPECT_EQ(st.Copy.LineMap[0], 21);
  EXPECT_EQ(st.Copy.LineMap[1], 1);

  // QPointer turns null once the box deletes itself after its timer, which is what the wait below
  // watches for.
  QPointer<frmMessage> m = new frmMessage;
  m->Show("Moved 3 entries to DST", 50);
  EXPECT_TRUE(m->isVisible());
  // The box is sized 40 pixels wider than its message label.
  EXPECT_EQ(m->width(), Find<QLabel>(m, "lblMessage")->width() + 40);
  EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return m.isNull(); }));
}
