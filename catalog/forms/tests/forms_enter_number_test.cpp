// The number prompt as a user works it: typed keys, a blank number, a
// paste, Enter and Escape, with the scripted UI services.
#include "frmEnterNumber.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Ui.h"
#include "forms/Prompts.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace qiv;

namespace {
using Scripted = testsupport::ScriptedUiScope;
}  // namespace

// One dialog works through typed keys, a blank OK, a pasted bad number and an accepted Return in
// turn.
TEST(EnterNumber, KeysBlankOkPasteEscape) {
  Scripted s;
  frmEnterNumber dlg;
  dlg.show();
  // "a" and "-" are refused, one beep each, so the box keeps "123" and BeepCount is 2.
  QTest::keyClicks(dlg.findChild<QLineEdit*>("txtNumber"), "1a2-3");
  EXPECT_EQ(dlg.findChild<QLineEdit*>("txtNumber")->text(), "123");
  EXPECT_EQ(s.ui.BeepCount(), 2);

  dlg.findChild<QLineEdit*>("txtNumber")->clear();
  // The reply for the blank-number message is queued before OK is clicked.
  s.ui.PushAnswer(plat::MsgResult::OK);
  dlg.cmdOK_Click();
  ASSERT_EQ(s.ui.Messages().size(), 1u);
  EXPECT_EQ(s.ui.Messages()[0], "Number cannot be blank.");
  EXPECT_TRUE(dlg.isVisible());

  // The "e" fails the digit check on OK, so the dialog stays open.
  dlg.findChild<QLineEdit*>("txtNumber")->setText("12e3");  // pasted
  dlg.cmdOK_Click();
  EXPECT_TRUE(dlg.isVisible());

  dlg.findChild<QLineEdit*>("txtNumber")->setText("42");
  QTest::keyClick(dlg.findChild<QLineEdit*>("txtNumber"), Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.WasAccepted());

  // A fresh dialog checks Escape with no earlier accept.
  frmEnterNumber second;
  second.show();
  QTest::keyClick(second.findChild<QLineEdit*>("txtNumber"), Qt::Key_Escape);
  EXPECT_FALSE(second.WasAccepted());
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
