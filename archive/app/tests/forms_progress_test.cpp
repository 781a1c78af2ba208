// TDlgProgress: the window disabled while an operation runs, and Cancel.
#include "MainFixture.h"

TEST_F(Fixture, ProgressDisablesTheWindowAndCancelReachesTheComponent) {
  TFrmMain w;
  zip::TZipArchiver& z = TFrmMainTesting::ZipArchiver(w);
  // A total of 2 files disables the window's central widget and starts the timer.
  w.ZipArchiverProgress(z, zip::ProgressType::ProgrTotalFiles, "", 2);
  EXPECT_FALSE(w.centralWidget()->isEnabled());
  EXPECT_TRUE(TFrmMainTesting::Timer(w).isActive());
  w.ZipArchiverProgress(z, zip::ProgressType::ProgrNewFile, "a.txt", 100000);
  // The counter reads "(1/2)": the first new file of the two announced.
  EXPECT_EQ(plat::S(Widget<QLabel>(*TFrmMainTesting::DlgProgress(w), "Label1")->text()), "(1/2)");
  // The tick is fired by hand, and the dialog is visible after the step that follows it.
  w.TimerTimer();
  w.ZipArchiverProgress(z, zip::ProgressType::ProgrStep, "", 10);
  EXPECT_TRUE(TFrmMainTesting::DlgProgress(w)->isVisible());
  // Escape is Cancel; the next report asks the component to cancel.
  QTest::keyClick(TFrmMainTesting::DlgProgress(w), Qt::Key_Escape);
  EXPECT_TRUE(TFrmMainTesting::DlgProgress(w)->Cancelled());
  // Cancel reaches the component only at the next report, which also hides the dialog and enables
  // the window again.
  w.ZipArchiverProgress(z, zip::ProgressType::ProgrStep, "", 10);
  EXPECT_TRUE(z.CancelRequested);
  EXPECT_FALSE(TFrmMainTesting::DlgProgress(w)->isVisible());
  EXPECT_TRUE(w.centralWidget()->isEnabled());
  EXPECT_TRUE(w.Progress().OperationCancelled());
}
