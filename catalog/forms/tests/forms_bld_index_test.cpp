// The saving box (the index building box) as it shows a save.
#include "frmBldIndex.h"
#include "forms/Prompts.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace qiv;

// Checks that the labels exist by object name before ShowSaving. Then ShowSaving(12) must show the
// box at once, retitle it, blank the field name and put 12 in the entry number.
TEST(SavingBox, ShowsTheSaveWithoutWaiting) {
  frmBldIndex box;
  EXPECT_EQ(box.windowTitle(), "Building Index.....");
  for (const char* name : {"lblFieldName", "Label1", "lblRecNum"})
    EXPECT_NE(box.findChild<QLabel*>(name), nullptr) << name;
  EXPECT_EQ(box.findChild<QLabel*>("Label1")->text(), "Entry #");
  box.ShowSaving(12);
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(box.windowTitle(), "Saving...");
  EXPECT_EQ(box.findChild<QLabel*>("lblFieldName")->text(), "");
  EXPECT_EQ(box.findChild<QLabel*>("lblRecNum")->text(), "12");
}

// A QApplication must exist before any widget is built, so it comes before the tests run.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
