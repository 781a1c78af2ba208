// The progress box as a user meets it: Escape presses Cancel only while
// Cancel is enabled, and the box never closes by itself.
#include "frmGauge.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Ui.h"
#include "forms/Prompts.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qiv;

namespace {
using Scripted = testsupport::ScriptedUiScope;
}  // namespace

TEST(Gauge, EscapePressesCancelOnlyWhileEnabledAndNeverCloses) {
  Scripted s;
  ProgressController pc;
  pc.SetYield([] {});
  frmGauge box(pc);
  pc.SetView(&box);
  pc.BeginProgress(1000, "Sorting", 0);
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(box.findChild<QPushButton*>("cmdCancel")->isEnabled());
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_EQ(pc.state.ProgressCancel, 0);
  EXPECT_TRUE(box.isVisible());
  box.close();
  EXPECT_TRUE(box.isVisible()) << "no close box";
  pc.EndProgress();
  EXPECT_FALSE(box.isVisible());

  pc.BeginProgress(1000, "Sorting", -1);
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_EQ(pc.state.ProgressCancel, -1);
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(box.findChild<QProgressBar*>("Gauge1")->maximum(), 10000);  // 100.0 in hundredths
  pc.EndProgress();
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
