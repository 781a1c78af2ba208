// The picture window as a user drives it: it scrolls and closes.
#include "SetupFormsTestSupport.h"
#include "frmPicture.h"

#include "forms/Prompts.h"
#include "storage/AuxFiles.h"
#include "testsupport/Files.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace qiv;
using namespace editorforms;
using testsupport::Find;

TEST_F(EditorForm, PictureWindowScrollsAndCloses) {
  st.PicturePath = dir + "/missing.png";
  {
    frmPicture f(st.PicturePath);
    // For a missing file, Form_Load reports the path and returns false.
    EXPECT_FALSE(f.Form_Load());
    EXPECT_EQ(ui.Messages().back(), "Error Loading Picture: " + dir + "/missing.png");
  }
  QImage wide(2000, 100, QImage::Format_RGB32);
  wide.fill(Qt::darkGreen);
  ASSERT_TRUE(wide.save(QString::fromStdString(dir + "/wide.png")));
  st.PicturePath = dir + "/wide.png";
  frmPicture f(st.PicturePath);
  ASSERT_TRUE(f.Form_Load());
  // The window stays 640 by 480, while the label takes the image's full size.
  EXPECT_EQ(f.size(), QSize(640, 480));
  EXPECT_EQ(Find<QLabel>(&f, "Image1")->size(), QSize(2000, 100));
  // The image is wider than the window but not taller, so only the horizontal bar shows.
  EXPECT_FALSE(Find<QScrollBar>(&f, "HScroll1")->isHidden());
  EXPECT_TRUE(Find<QScrollBar>(&f, "VScroll1")->isHidden());
  EXPECT_TRUE(Find<QPushButton>(&f, "Command1")->isHidden());
  // The scroll range is the image width less the window width: 2000 - 640 = 1360.
  EXPECT_EQ(Find<QScrollBar>(&f, "HScroll1")->maximum(), 2000 - 640);
  EXPECT_EQ(Find<QScrollBar>(&f, "HScroll1")->pageStep(), 10);
  Find<QScrollBar>(&f, "HScroll1")->setValue(300);
  // Scrolling moves the label left by the bar's value.
  EXPECT_EQ(Find<QLabel>(&f, "Image1")->x(), -300);
  // A click on the picture closes the window as accepted and hides the image.
  QTest::mouseClick(Find<QLabel>(&f, "Image1"), Qt::LeftButton);
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_TRUE(Find<QLabel>(&f, "Image1")->isHidden());

  frmPicture g(st.PicturePath);
  ASSERT_TRUE(g.Form_Load());
  // The result is first set to Rejected, so the Accepted that follows proves the key press closed
  // the window.
  g.setResult(QDialog::Rejected);
  QTest::keyClick(&g, Qt::Key_A);
  EXPECT_EQ(g.result(), QDialog::Accepted);
}
