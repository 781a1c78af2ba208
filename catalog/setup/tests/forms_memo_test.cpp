// The memo editor as a user drives it: OK stores the memo, Cancel does not.
#include "SetupFormsTestSupport.h"
#include "frmMemo.h"

#include "forms/Prompts.h"
#include "platform/FileIoTesting.h"
#include "storage/AuxFiles.h"
#include "testsupport/Files.h"

#include <QPlainTextEdit>

#include <cerrno>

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
  EXPECT_EQ(st.Catalog.CurrentEntry.MemoNo, 1);
  EXPECT_EQ(testsupport::ReadFile(dir + "/BOOKS.MEM").substr(0, 19), "first line\r\nsecond ");
  frmMemo again(st);
  EXPECT_EQ(Find<QPlainTextEdit>(&again, "txtMemo")->toPlainText(), "first line\nsecond");
}

TEST_F(EditorForm, AMemoThatCannotBeStoredStaysInTheEditor) {
  // The disk is full (every write fails), then the catalog is read-only:
  // each time the user is told, the editor stays open with the text, and
  // the files are as they were. With room again, OK stores the same text.
  const std::string dat = testsupport::ReadFile(dir + "/BOOKS.DAT");
  frmMemo f(st);
  f.show();
  auto* box = Find<QPlainTextEdit>(&f, "txtMemo");
  box->setPlainText("typed on a full disk");
  {
    plat::io::fault::ScopedFaults faults;
    plat::io::fault::FailNthCall(1, ENOSPC, true, plat::io::fault::Op::Write);
    testsupport::Click(&f, "cmdOK");
  }
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to write the catalog file: Disk full"});
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(box->toPlainText(), "typed on a full disk");
  EXPECT_EQ(testsupport::ReadFile(dir + "/BOOKS.MEM"), "");
  EXPECT_EQ(st.Catalog.CurrentEntry.MemoNo, 0);

  // The memo record is written but the entry naming it is not: the entry
  // keeps no number, and the record stays whole (no entry uses it).
  ui.ClearTranscript();
  {
    plat::io::fault::ScopedFaults faults;
    plat::io::fault::FailNthCall(2, EIO, false, plat::io::fault::Op::Write);
    testsupport::Click(&f, "cmdOK");
  }
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(st.Catalog.CurrentEntry.MemoNo, 0);
  EXPECT_EQ(testsupport::ReadFile(dir + "/BOOKS.MEM").size() % 1420, 0u);
  EXPECT_EQ(testsupport::ReadFile(dir + "/BOOKS.DAT"), dat);

  ui.ClearTranscript();
  st.Catalog.CatalogReadOnly = -1;
  testsupport::Click(&f, "cmdOK");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The catalog BOOKS is read-only. The memo cannot be saved."});
  EXPECT_TRUE(f.isVisible());
  st.Catalog.CatalogReadOnly = 0;

  ui.ClearTranscript();
  testsupport::Click(&f, "cmdOK");
  EXPECT_TRUE(f.WasAccepted());
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_EQ(st.Catalog.CurrentEntry.MemoNo, 2);
  const std::string mem = testsupport::ReadFile(dir + "/BOOKS.MEM");
  EXPECT_EQ(mem.size(), 2840u);
  EXPECT_EQ(mem.substr(1420, 20), "typed on a full disk");
}
