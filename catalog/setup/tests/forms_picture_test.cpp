// The memo, macro and attachment editors and the picture window as a user
// drives them.
#include "frmEditMacro.h"
#include "frmMemo.h"
#include "frmPicSound.h"
#include "frmPicture.h"

#include "forms/Prompts.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include "testsupport/Files.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace qiv;
using testsupport::Find;

namespace {

struct FakeMain : MainWindowServices {
  std::string attachments;
  int sets = 0;
  void SetPanel(const std::string&, const std::string&) override {}
  std::string Panel(const std::string&) const override { return {}; }
  std::string AttachmentText() const override { return attachments; }
  void SetAttachmentText(const std::string& t) override {
    attachments = t;
    ++sets;
  }
  void EnableCatalogCommands() override {}
  void DisableBrowse() override {}
  bool SpeedSearchVisible(int) const override { return false; }
  std::string SpeedSearchCaption(int) const override { return {}; }
  void SetMainWindowEnabled(bool) override {}
};

struct EditorForm : testsupport::QtUiTest {
  plat::FileTable files;
  CatalogState st{files};
  testsupport::TempDir scratch{"qiveditors"};
  std::string dir;
  FakeMain main;
  void SetUp() override {
    testsupport::QtUiTest::SetUp();
    ui.answerDefaults = true;
    dir = scratch.path();
    st.CatalogDir = dir;
    st.ProgramDir = dir;
    // BOOKS: line 0 (10) and the attachment line (16), two entries.
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "BOOKS", defs, h);
    h.LineLengths[0] = 10;
    h.LineLengths[20] = 16;
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(st, dir + "/BOOKS", defs, h);
    st.CatalogFileNo = OpenCatalog(st, dir, "BOOKS");
    ASSERT_GT(st.CatalogFileNo, 0);
    st.CatalogName = "BOOKS";
    EntryRecord e;
    e.Status = kStatusActive;
    e.Lines[0] = "One";
    for (float n : {1.0f, 2.0f}) ASSERT_EQ(WriteEntry(st, e, st.CurrentHeader, n, st.CatalogFileNo), 0);
    st.CurrentHeader.EntryCount = 2;
    WriteCatalogHeader(st, st.CatalogFileNo, st.CurrentHeader);
    ReadEntry(st, st.CurrentEntry, st.CurrentHeader, 2, st.CatalogFileNo);
    st.CurrentEntryNo = 2;
  }
  void TearDown() override {
    files.CloseAll();
    testsupport::QtUiTest::TearDown();
  }
};

}  // namespace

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

TEST_F(EditorForm, MacroKeysSaveAndExit) {
  frmEditMacro f(st);
  QAbstractItemModelTester tester(Find<QComboBox>(&f, "cboKeys")->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(Find<QComboBox>(&f, "cboKeys")->count(), 29);
  EXPECT_EQ(Find<QComboBox>(&f, "cboKeys")->itemText(0), "Alt + 1");
  EXPECT_EQ(Find<QComboBox>(&f, "cboKeys")->itemText(28), "Alt + Z");
  EXPECT_EQ(Find<QComboBox>(&f, "cboKeys")->currentIndex(), 0);
  EXPECT_EQ(Find<QLineEdit>(&f, "txtMacroText")->maxLength(), 64);
  Find<QLineEdit>(&f, "txtMacroText")->clear();
  testsupport::Click(&f, "cmdSave");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Macro Text Specified."});
  Find<QComboBox>(&f, "cboKeys")->setCurrentIndex(11);  // Alt + B
  testsupport::Type(&f, "txtMacroText", "Carson<Tab>");
  testsupport::Click(&f, "cmdSave");
  EXPECT_EQ(st.Macros[11], "Carson{TAB}");
  EXPECT_EQ(testsupport::ReadFile(dir + "/BOOKS.MCR").size(), 2100u);
  Find<QComboBox>(&f, "cboKeys")->setCurrentIndex(0);
  EXPECT_EQ(Find<QLineEdit>(&f, "txtMacroText")->text(), "");
  Find<QComboBox>(&f, "cboKeys")->setCurrentIndex(11);
  EXPECT_EQ(Find<QLineEdit>(&f, "txtMacroText")->text(), "Carson<Tab>");
  EXPECT_EQ(Find<QPushButton>(&f, "cmdOK")->text(), "&Exit");
  EXPECT_TRUE(Find<QPushButton>(&f, "cmdOK")->isDefault());
  testsupport::Click(&f, "cmdOK");
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(EditorForm, AttachmentEditorBrowsesAndSaves) {
  main.attachments = "a.wav\x01" "b.png";
  frmPicSound f(st, main);
  EXPECT_EQ(Find<QLineEdit>(&f, "txtWavFile")->text(), "a.wav");
  EXPECT_EQ(Find<QLineEdit>(&f, "txtBmpFile")->text(), "b.png");
  ui.PushFiles({dir + "/c.png"});
  testsupport::Click(&f, "cmdBrowsePic");
  EXPECT_EQ(ui.Transcript().back().title, "Select Picture File");
  EXPECT_NE(ui.Transcript().back().text.find("*.png"), std::string::npos);
  EXPECT_EQ(Find<QLineEdit>(&f, "txtBmpFile")->text(), QString::fromStdString(dir + "/c.png"));
  ui.PushFiles({});
  testsupport::Click(&f, "cmdBrowseWav");
  EXPECT_EQ(ui.Transcript().back().title, "Select Sound File");
  EXPECT_EQ(Find<QLineEdit>(&f, "txtWavFile")->text(), "a.wav") << "a cancelled dialog changes nothing";
  // Too long for line 21's 16 characters: refused, the editor stays.
  testsupport::Click(&f, "btnOK");
  EXPECT_EQ(ui.Messages().back(),
            "The length of the file paths are longer than the length of field 21.\n\nPlease increase the size of field "
            "21.");
  EXPECT_EQ(main.sets, 0);
  testsupport::Type(&f, "txtWavFile", "/s/sng.wav");
  testsupport::Type(&f, "txtBmpFile", "c.png");
  testsupport::Click(&f, "btnOK");
  EXPECT_TRUE(f.WasAccepted());
  EXPECT_EQ(main.attachments, "/s/sng.wav\x01" "c.png");
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(EditorForm, PictureWindowScrollsAndCloses) {
  st.PicturePath = dir + "/missing.png";
  {
    frmPicture f(st);
    EXPECT_FALSE(f.Form_Load());
    EXPECT_EQ(ui.Messages().back(), "Error Loading Picture: " + dir + "/missing.png");
  }
  QImage wide(2000, 100, QImage::Format_RGB32);
  wide.fill(Qt::darkGreen);
  ASSERT_TRUE(wide.save(QString::fromStdString(dir + "/wide.png")));
  st.PicturePath = dir + "/wide.png";
  frmPicture f(st);
  ASSERT_TRUE(f.Form_Load());
  EXPECT_EQ(f.size(), QSize(640, 480));
  EXPECT_EQ(Find<QLabel>(&f, "Image1")->size(), QSize(2000, 100));
  EXPECT_FALSE(Find<QScrollBar>(&f, "HScroll1")->isHidden());
  EXPECT_TRUE(Find<QScrollBar>(&f, "VScroll1")->isHidden());
  EXPECT_TRUE(Find<QPushButton>(&f, "Command1")->isHidden());
  EXPECT_EQ(Find<QScrollBar>(&f, "HScroll1")->maximum(), 2000 - 640);
  EXPECT_EQ(Find<QScrollBar>(&f, "HScroll1")->pageStep(), 10);
  Find<QScrollBar>(&f, "HScroll1")->setValue(300);
  EXPECT_EQ(Find<QLabel>(&f, "Image1")->x(), -300);
  QTest::mouseClick(Find<QLabel>(&f, "Image1"), Qt::LeftButton);
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_TRUE(Find<QLabel>(&f, "Image1")->isHidden());

  frmPicture g(st);
  ASSERT_TRUE(g.Form_Load());
  g.setResult(QDialog::Rejected);
  QTest::keyClick(&g, Qt::Key_A);
  EXPECT_EQ(g.result(), QDialog::Accepted);
}
