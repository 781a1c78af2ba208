// The start picture: it closes by its timer, a click or a key.
#include "MainWindowTest.h"

#include "frmStart.h"

#include <QDialog>
#include <QLabel>
#include <QTest>

using namespace mwtest;
using testsupport::Find;

TEST_F(MainWindowTest, StartPictureClosesByTimerClickOrKey) {
  {
    frmStart s;
    EXPECT_TRUE(s.Timer1.isActive());
    EXPECT_TRUE(s.Timer1.isSingleShot());
    EXPECT_EQ(s.Timer1.interval(), 7000);
    EXPECT_EQ(s.size(), Find<QLabel>(&s, "Picture1")->pixmap().size());
    s.show();
    s.Timer1_Timer();  // what its timeout runs
    EXPECT_EQ(s.result(), QDialog::Accepted);
    EXPECT_FALSE(s.isVisible());
  }
  {
    frmStart s;
    s.show();
    QTest::mouseClick(Find<QLabel>(&s, "Picture1"), Qt::LeftButton);
    EXPECT_FALSE(s.isVisible());
    EXPECT_FALSE(s.Timer1.isActive());
  }
  {
    frmStart s;
    s.show();
    QTest::keyClick(&s, Qt::Key_Space);
    EXPECT_FALSE(s.isVisible());
  }
}
