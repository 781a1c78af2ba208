// The catalog chooser as a user drives it, with the windows that follow it
// in a copy: the source and destination, the line map, the file chooser.
#include "SetupFormsTestSupport.h"
#include "SetupForms.h"
#include "frmConfigCpy.h"
#include "frmOpen.h"
#include "frmOpenCat.h"
#include "frmSrcDest.h"

#include "forms/Prompts.h"
#include "testsupport/Files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace qiv;
using namespace setupforms;
using testsupport::Find;

TEST_F(SetupForm, ChoosersAndSourceDestination) {
  Make("ONE", {5});
  Make("TWO", {5});
  frmOpenCat oc(st.Paths);
  auto* filename = Find<QLineEdit>(&oc, "txtFilename");
  EXPECT_EQ(Find<QListView>(&oc, "lstDBFiles")->model()->rowCount(), 2);
  filename->setFocus();
  // The dot is refused with a beep, leaving "ab".
  QTest::keyClicks(filename, "a.b");
  EXPECT_EQ(filename->text(), "ab");
  EXPECT_EQ(ui.BeepCount(), 1);
  // A click on a list row copies that catalog's name into the filename box.
  oc.lstDBFiles_Click(1);
  EXPECT_EQ(filename->text(), "TWO");
  oc.cmdOK_Click();
  EXPECT_TRUE(oc.WasAccepted());
  ASSERT_TRUE(oc.Chosen());
  EXPECT_EQ(oc.Chosen()->Name, "TWO");
  // Chosen carries both the folder and the name of the picked catalog.
  EXPECT_EQ(oc.Chosen()->Dir, dir);

  frmSrcDest sd(st);
  // Index 1 picks TWO as the destination; OK writes source and target into st.Copy.
  Find<QComboBox>(&sd, "cboCopyTo")->setCurrentIndex(1);
  sd.cmdOK_Click();
  EXPECT_EQ(st.Copy.Source, "ONE");
  EXPECT_EQ(st.Copy.Target, "TWO");

  st.Copy.Source = "ONE";
  frmConfigCpy cpy(st);
  EXPECT_EQ(Find<QComboBox>(&cpy, "cboFieldName")->count(), kLineCount);
  cpy.optCopyFrom_Click(0);
  cpy.cboFieldName_Click(5);
  EXPECT_EQ(Find<QLabel>(&cpy, "lblCopyFrom_0")->text(), "Line 6");
  cpy.cmdOK_Click();
  EXPECT_EQ(st.Copy.LineMap[0], 5);
  EXPECT_EQ(st.Copy.LineMap[5], 0);

  testsupport::WriteFile(dir + "/t.dbf", "x");
  frmOpen op(st.Paths);
  // Setting the search spec refilters the list at once, and only t.dbf matches.
  Find<QLineEdit>(&op, "txtSearchSpec")->setText("*.dbf");
  EXPECT_EQ(Find<QListView>(&op, "filList")->model()->rowCount(), 1);
  // This answer is for the "No file selected." box that OK raises when no row is chosen.
  ui.PushAnswer(plat::MsgResult::OK);
  op.cmdOK_Click();
  EXPECT_EQ(ui.Messages().back(), "No file selected.");
  // A double-click chooses the row and gives its full path.
  op.filList_DblClick(0);
  EXPECT_EQ(op.Chosen(), dir + "/t.dbf");
}

TEST_F(SetupForm, ChoosersReturnWhatTheyChoseFromTheShowingCall) {
  Make("ONE", {5});
  testsupport::WriteFile(dir + "/t.dbf", "x");
  // The host shows each chooser as a dialog, and OnDialog drives it when it appears, returning its
  // result.
  SetupForms host(st, ss);
  // Cancel answers nothing.
  OnDialog("frmOpenCat", [](QDialog& d) {
    static_cast<frmOpenCat&>(d).cmdCancel_Click();
    // Cancel leaves the result rejected, so the chooser answers no value.
    return d.result();
  });
  EXPECT_FALSE(host.ChooseTarget());
  OnDialog("frmOpen", [](QDialog& d) {
    static_cast<frmOpen&>(d).cmdCancel_Click();
    return d.result();
  });
  EXPECT_FALSE(host.ChooseTable());
  // OK answers the catalog (folder and name) and the table's path.
  OnDialog("frmOpenCat", [](QDialog& d) {
    // A double-click on row 0 accepts ONE, the only catalog in the folder.
    static_cast<frmOpenCat&>(d).lstDBFiles_DblClick(0);
    return d.result();
  });
  const auto target = host.ChooseTarget();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->Dir, dir);
  EXPECT_EQ(target->Name, "ONE");
  OnDialog("frmOpen", [](QDialog& d) {
    static_cast<frmOpen&>(d).filList_DblClick(0);
    return d.result();
  });
  EXPECT_EQ(host.ChooseTable(), dir + "/t.dbf");
}
