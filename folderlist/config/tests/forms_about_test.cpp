// The About box with its web address and the files' versions.
#include "VantrocFormsTestSupport.h"
#include "FormAbout.h"
#include "qFileVersionList.h"
#include "qUrlLabel.h"
#include "vantroc/ControlRules.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTest>

using namespace vantroc;
using namespace vantrocforms;
using plat::MsgResult;

TEST_F(Forms, AboutBox) {
  TfrmMain f;
  plat::RegisterDialogHandler("TfrmAbout", [&](QDialog& d) {
    auto& a = static_cast<TfrmAbout&>(d);
    EXPECT_EQ(Control<QLabel>(a, "lblVersion")->text(), "Vantro 1.2.0 ");
    EXPECT_EQ(Control<QLabel>(a, "lblFreeMenuStat")->text(), "Menu items used: 0, remains free: 0");
    EXPECT_FALSE(Control<TqUrlLabel>(a, "lblURL")->Target().isEmpty());
    Control<TqFileVersionList>(a, "lvVersion")->CreateWnd();
    QAbstractItemModelTester tester(Control<TqFileVersionList>(a, "lvVersion")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto* rows = Control<TqFileVersionList>(a, "lvVersion")->Rows();
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Date");
    // The extension library: its date when the build put it beside the
    // test program, else the name alone.
    EXPECT_EQ(rows->index(0, 0).data().toString(), "libvantro.so");
    if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/libvantro.so")) {
      EXPECT_FALSE(rows->index(0, 1).data().toString().isEmpty());  // the build stamps its version
      EXPECT_FALSE(rows->index(0, 2).data().toString().isEmpty());
    } else {
      EXPECT_TRUE(rows->index(0, 1).data().toString().isEmpty());
      EXPECT_TRUE(rows->index(0, 2).data().toString().isEmpty());
    }
    EXPECT_FALSE(rows->index(1, 2).data().toString().isEmpty());  // the program itself
    EXPECT_TRUE(rows->index(2, 0).data().toString().startsWith("libQt6Widgets.so"));
    EXPECT_FALSE(rows->index(2, 1).data().toString().isEmpty());
    // Every text fits its column: nothing is cut to "libQt6Widge...".
    a.show();
    for (int c = 0; c < rows->columnCount(); ++c)
      for (int r = 0; r < rows->rowCount(); ++r) {
        const QModelIndex i = rows->index(r, c);
        EXPECT_LE(Control<TqFileVersionList>(a, "lvVersion")->sizeHintForIndex(i).width(),
                  Control<TqFileVersionList>(a, "lvVersion")->header()->sectionSize(c))
            << i.data().toString().toStdString();
      }
    // The address is in the Tab order, and Space on it opens it.
    auto* url = Control<TqUrlLabel>(a, "lblURL");
    bool inChain = false;
    for (QWidget* w = Button(a, "butOK")->nextInFocusChain(); w != Button(a, "butOK"); w = w->nextInFocusChain())
      inChain = inChain || (w == url && (w->focusPolicy() & Qt::TabFocus));
    EXPECT_TRUE(inChain);
    ui.ClearTranscript();
    QTest::keyClick(url, Qt::Key_Space);
    EXPECT_EQ(ui.Transcript().size(), 1u);
    EXPECT_TRUE(!ui.Transcript().empty() && ui.Transcript()[0].kind == "open");
    Button(a, "butOK")->click();
    return a.result();
  });
  f.mnuPTreeAboutClick();
}
