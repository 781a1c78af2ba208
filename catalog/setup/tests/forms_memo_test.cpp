// The memo editor as a user drives it: OK stores the memo, Cancel does not.
#include "SetupFormsTestSupport.h"
#include "frmMemo.h"

#include "forms/Prompts.h"
#include "storage/AuxFiles.h"
#include "testsupport/Files.h"

#include <QPlainTextEdit>

using namespace qiv;
using namespace editorforms;
using testsupport::Find;

TEST_F(EditorForm, MemoOkStoresAndCancelDoesNot) {
  {
    frmMemo f(st);
    EXPECT_EQ(f.windowTitle(), "Edit Memo");
    EXPECT_EQ(Find<QPlainTextEdit>(&f, "txtMemo")->toPlainText(), "");
    Find<QPlainTextEdit>(&f, "txtMemo")->setPlainText("Cancelled text");
    testsupport::Click(&f, "cmdCancel");
    EXPECT_FALSE(f.WasAccepted());
    EXPECT_FALSE(testsupport::Exists(dir + "/BOOKS.MEM"));
  }
  {
    frmMemo f(st);
    Find<QPlainTextEdit>(&f, "txtMemo")->setPlainText(QString(1420, 'x'));
    Find<QPlainTextEdit>(&f, "txtMemo")->setPlainText(QString(1421, 'y'));  // refused: the box keeps what fits
    EXPECT_EQ(Find<QPlainTextEdit>(&f, "txtMemo")->toPlainText(), QString(1420, 'x'));
    EXPECT_EQ(ui.BeepCount(), 1);
    Find<QPlainTextEdit>(&f, "txtMemo")->setPlainText("first line\nsecond");
    testsupport::Click(&f, "cmdOK");
    EXPECT_TRUE(f.WasAccepted());
  }
  EXPECT_EQ(st.CurrentEntry.MemoNo, 1);
  EXPECT_EQ(testsupport::ReadFile(dir + "/BOOKS.MEM").substr(0, 19), "first line\r\nsecond ");
  frmMemo again(st);
  EXPECT_EQ(Find<QPlainTextEdit>(&again, "txtMemo")->toPlainText(), "first line\nsecond");
}
