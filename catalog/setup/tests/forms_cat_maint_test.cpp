// The setup, maintenance and transfer windows as a user drives them: typed
// keys, clicks, the prompts and dialogs answered by handlers, files checked.
#include "frmOpen.h"
#include "frmOpenCat.h"
#include "frmSrcDest.h"
#include "frmConfigCpy.h"
#include "frmConfigExport.h"
#include "frmMessage.h"
#include "SetupForms.h"
#include "frmCatMaint.h"
#include "frmCatSetup.h"
#include "frmEditFormula.h"
#include "frmEnterName.h"
#include "frmEnterNumber.h"
#include "TableModel.h"

#include "forms/Prompts.h"
#include "setup/CatalogOps.h"
#include "storage/CatalogFiles.h"

#include "testsupport/Files.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QFileSystemModel>

#include <QPointer>

#include <filesystem>
#include <sys/stat.h>

using namespace qiv;
using testsupport::Find;

namespace {

struct FakeMain : MainWindowServices {
  std::vector<std::string> calls;
  void SetPanel(const std::string&, const std::string&) override {}
  std::string Panel(const std::string&) const override { return {}; }
  std::string AttachmentText() const override { return {}; }
  void SetAttachmentText(const std::string&) override {}
  void EnableCatalogCommands() override { calls.push_back("EnableCatalogCommands"); }
  void DisableBrowse() override {}
  bool SpeedSearchVisible(int) const override { return false; }
  std::string SpeedSearchCaption(int) const override { return {}; }
  void SetMainWindowEnabled(bool on) override { calls.push_back(on ? "Enable" : "Disable"); }
  bool ExportPromptChecked() const override { return prompt; }
  bool prompt = false;
};

struct SetupForm : testsupport::QtUiTest {
  plat::FileTable files;
  CatalogState st{files};
  StartupState ss;
  testsupport::TempDir scratch{"qivforms"};
  std::string dir;
  FakeMain main;
  void SetUp() override {
    testsupport::QtUiTest::SetUp();
    dir = scratch.path();
    st.CatalogDir = dir;
    st.ProgramDir = dir;
    st.IniPath = dir + "/QIV.INI";
  }
  void TearDown() override {
    files.CloseAll();
    testsupport::QtUiTest::TearDown();
  }
  void Make(const std::string& name, std::vector<int> widths, int entries = 0) {
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, name, defs, h);
    for (size_t i = 0; i < widths.size(); ++i) h.LineLengths[i] = int16_t(widths[i]);
    defs[7].Name = "RDV Number    ";
    h.RecordLength = int16_t(RecordLengthFor(h));
    h.EntryCount = float(entries);
    CreateCatalog(st, dir + "/" + name, defs, h);
  }
};

TEST_F(SetupForm, CatSetupRowsKeysAndOk) {
  st.Setup.Header.LineLengths[0] = 10;
  st.Formulas[1] = {0, 0, 0, -1};
  for (auto& d : st.Setup.LineDefs) d.Name = "Line          ";
  frmCatSetup f(st, 100);
  f.show();
  QApplication::setActiveWindow(&f);
  ui.PushAnswer(plat::MsgResult::OK);
  ui.PushAnswer(plat::MsgResult::OK);
  for (int i = 0; i < kLineCount; ++i) ASSERT_TRUE(f.findChild<QLineEdit*>(QString("txtFieldLength_%1").arg(i)));
  EXPECT_EQ(Find<QLineEdit>(&f, "txtFieldName_20")->y() - Find<QLineEdit>(&f, "txtFieldName_0")->y(), 20 * (Find<QLineEdit>(&f, "txtFieldName_0")->height() + 3));
  EXPECT_TRUE(Find<QLabel>(&f, "lblFormula_1")->isVisible());
  EXPECT_EQ(Find<QLabel>(&f, "lblFormula_1")->text(), "Line + Line");
  // Width keys: letters beep, 97 becomes 96.
  f.optField_Click(2);
  Find<QLineEdit>(&f, "txtFieldLength_2")->setFocus();
  QTest::keyClicks(Find<QLineEdit>(&f, "txtFieldLength_2"), "9x7");
  EXPECT_EQ(Find<QLineEdit>(&f, "txtFieldLength_2")->text(), "96");
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Field Length Maximum is 96"});
  EXPECT_EQ(f.Rules().Selected, 2);
  // Enter in a width box moves to the next line's name box.
  QTest::keyClick(Find<QLineEdit>(&f, "txtFieldLength_2"), Qt::Key_Return);
  EXPECT_TRUE(Find<QLineEdit>(&f, "txtFieldName_3")->hasFocus());
  // Key on the calculated line is refused.
  f.optField_Click(1);
  testsupport::Click(&f, "optKey");
  EXPECT_FALSE(Find<QCheckBox>(&f, "optKey")->isChecked());
  f.optField_Click(0);
  testsupport::Click(&f, "optKey");
  testsupport::Click(&f, "cmdAddLength");
  EXPECT_EQ(Find<QLineEdit>(&f, "txtFieldLength_0")->text(), "11");
  testsupport::Type(&f, "txtFieldName_0", "Title");
  testsupport::Click(&f, "cmdOK");
  EXPECT_TRUE(f.WasAccepted());
  EXPECT_EQ(st.Setup.LineDefs[0].Name, "Title         ");
  EXPECT_EQ(st.Setup.LineDefs[0].LineType, kLineKeyed);
  EXPECT_EQ(st.Setup.Header.LineLengths[0], 11);
  EXPECT_EQ(st.Setup.Header.LineLengths[2], 96);
}

TEST_F(SetupForm, EditFormulaThroughTheDialog) {
  st.Setup.Header.LineLengths[0] = 5;
  st.Setup.Header.LineLengths[2] = 5;
  frmCatSetup f(st, 100);
  Find<QLineEdit>(&f, "txtFieldName_0")->setText("Price");
  f.txtFieldName_Change(0);
  Find<QLineEdit>(&f, "txtFieldName_2")->setText("Tax");
  f.txtFieldName_Change(2);
  f.optField_Click(3);
  OnDialog("frmEditFormula", [](QDialog& d) {
    auto& e = static_cast<frmEditFormula&>(d);
    EXPECT_EQ(Find<QComboBox>(&e, "cboField1")->count(), 2);
    EXPECT_EQ(Find<QComboBox>(&e, "cboOperator")->itemText(2), "Mutiplied By");
    EXPECT_EQ(Find<QComboBox>(&e, "cboField2")->itemData(1).toInt(), 2);
    EXPECT_EQ(Find<QLabel>(&e, "lblFieldName")->text(), "Line 3");
    Find<QComboBox>(&e, "cboField2")->setCurrentIndex(1);
    e.cmdOK_Click();
    return 1;
  });
  f.cmdEditFormula_Click();
  EXPECT_EQ(Find<QLabel>(&f, "lblFormula_3")->text(), "Price + Tax");
  EXPECT_EQ(st.Formulas[3], (LineFormula{0, 2, 0, -1}));
  f.cmdRemoveFormula_Click();
  EXPECT_TRUE(Find<QLabel>(&f, "lblFormula_3")->isHidden());
}

TEST_F(SetupForm, MaintenanceNewThroughThePrompts) {
  Make("MUSIC", {10, 5}, 0);
  SetupForms host(st, ss);
  host.SetMain(nullptr, &main);
  frmCatMaint w(st, host, 40);
  QAbstractItemModelTester tester(Find<QListView>(&w, "lstDB")->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(Find<QListView>(&w, "lstDB")->model()->rowCount(), 1);
  EXPECT_TRUE(Find<QPushButton>(&w, "cmdImportDBase")->isEnabled());
  OnDialog("frmEnterName", [](QDialog& d) {
    auto& p = static_cast<frmEnterName&>(d);
    EXPECT_EQ(p.windowTitle(), "New Catalog");
    p.findChild<QLineEdit*>("txtName")->setText("jazz");
    p.cmdOK_Click();
    return 1;
  });
  ui.PushAnswer(plat::MsgResult::No);
  OnDialog("frmCatSetup", [](QDialog& d) {
    auto& s = static_cast<frmCatSetup&>(d);
    EXPECT_EQ(s.windowTitle(), "Catalog Setup  (JAZZ)");
    Find<QLineEdit>(&s, "txtFieldLength_0")->setText("12");
    s.txtFieldLength_Change(0);
    s.cmdOK_Click();
    return 1;
  });
  testsupport::Click(&w, "cmdNew");
  EXPECT_EQ(Find<QListView>(&w, "lstDB")->model()->rowCount(), 2);
  EXPECT_EQ(testsupport::ReadFile(dir + "/JAZZ.DAT").size(), 54u);
  EXPECT_EQ(testsupport::ReadFile(dir + "/JAZZ.SET").size(), 1074u);
  EXPECT_TRUE(w.isEnabled());
  testsupport::Click(&w, "cmdOK");
  EXPECT_EQ(main.calls, (std::vector<std::string>{"Disable", "Enable"}));
}

TEST_F(SetupForm, MaintenanceShowsTheCatalogsFolderInItsTree) {
  Make("MUSIC", {10, 5}, 0);
  SetupForms host(st, ss);
  host.SetMain(nullptr, &main);
  frmCatMaint w(st, host, 40);
  w.show();
  QTreeView* tree = Find<QTreeView>(&w, "dirList");
  auto* model = static_cast<QFileSystemModel*>(tree->model());
  const QModelIndex at = tree->currentIndex();
  ASSERT_TRUE(at.isValid());
  EXPECT_EQ(model->filePath(at).toStdString(), std::filesystem::canonical(dir).string());
  // Every folder above it is open, so the tree shows the path down to it.
  for (QModelIndex p = at.parent(); p.isValid(); p = p.parent())
    EXPECT_TRUE(tree->isExpanded(p)) << model->filePath(p).toStdString();
  EXPECT_EQ(Find<QListView>(&w, "lstDB")->model()->rowCount(), 1);
}

TEST_F(SetupForm, BackupRunsQivbackWithOneArgumentAndReopens) {
  const std::string odd = dir + "/my \"odd\"; folder";
  ::mkdir(odd.c_str(), 0755);
  st.CatalogDir = odd;
  LineDefTable defs;
  CatalogHeader h;
  NewCatalogDefaults(st, "MUSIC", defs, h);
  h.LineLengths[0] = 10;
  h.RecordLength = 54;
  CreateCatalog(st, odd + "/MUSIC", defs, h);
  st.CatalogFileNo = OpenCatalog(st, odd, "MUSIC");
  st.CatalogName = "MUSIC";
  SetupForms host(st, ss);
  host.BackupProgram = QIVBACK_EXE;
  host.SetMain(nullptr, &main);
  frmCatMaint w(st, host, 40);
  // qivback tells the user on the console under the test runner.
  setenv("SUITE_TEST", "1", 1);
  testsupport::Click(&w, "cmdBackup");
  EXPECT_GT(st.CatalogFileNo, 0);
  const std::string backups = dir + "/backup";
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(backups)) made.push_back(e.path().string());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(testsupport::ReadFile(made[0] + "/MUSIC.SET"), testsupport::ReadFile(odd + "/MUSIC.SET"));
  EXPECT_EQ(testsupport::ReadFile(made[0] + "/MUSIC.DAT"), testsupport::ReadFile(odd + "/MUSIC.DAT"));
}

TEST_F(SetupForm, ConfigExportShiftClickAndMessageTimer) {
  Make("SRC", {5, 5, 5});
  Make("DST", {5, 5, 2});
  st.Copy.Source = "SRC";
  st.Copy.Target = "DST";
  st.Chosen.Dir = dir;
  for (size_t i = 0; i < kLineCount; ++i) st.Copy.LineMap[i] = int16_t(i);
  frmConfigExport f(st);
  f.show();
  EXPECT_EQ(Find<QLabel>(&f, "lblCopyFrom_19")->text(), "Catalog Number");
  EXPECT_TRUE(Find<QLabel>(&f, "lblCopyTo_2")->styleSheet().contains("255, 0, 0"));
  EXPECT_TRUE(Find<QLabel>(&f, "lblCopyTo_0")->styleSheet().contains("128, 128, 128"));
  QTest::keyPress(&f, Qt::Key_Shift);
  Find<QCheckBox>(&f, "chkCopyField_0")->setChecked(false);
  f.chkCopyField_Click(0);
  QTest::keyRelease(&f, Qt::Key_Shift);
  EXPECT_FALSE(Find<QCheckBox>(&f, "chkCopyField_1")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(&f, "chkCopyField_19")->isChecked());
  Find<QCheckBox>(&f, "chkCopyField_1")->setChecked(true);
  f.chkCopyField_Click(1);
  EXPECT_FALSE(Find<QCheckBox>(&f, "chkCopyField_2")->isChecked());
  f.cmdOK_Click();
  EXPECT_TRUE(f.WasAccepted());
  EXPECT_EQ(st.Copy.LineMap[0], 21);
  EXPECT_EQ(st.Copy.LineMap[1], 1);

  QPointer<frmMessage> m = new frmMessage;
  m->Show("Moved 3 entries to DST", 50);
  EXPECT_TRUE(m->isVisible());
  EXPECT_EQ(m->width(), Find<QLabel>(m, "lblMessage")->width() + 40);
  EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return m.isNull(); }));
}

TEST_F(SetupForm, ChoosersAndSourceDestination) {
  Make("ONE", {5});
  Make("TWO", {5});
  frmOpenCat oc(st);
  auto* filename = Find<QLineEdit>(&oc, "txtFilename");
  EXPECT_EQ(Find<QListView>(&oc, "lstDBFiles")->model()->rowCount(), 2);
  filename->setFocus();
  QTest::keyClicks(filename, "a.b");
  EXPECT_EQ(filename->text(), "ab");
  EXPECT_EQ(ui.BeepCount(), 1);
  oc.lstDBFiles_Click(1);
  EXPECT_EQ(filename->text(), "TWO");
  oc.cmdOK_Click();
  EXPECT_TRUE(oc.WasAccepted());
  EXPECT_EQ(st.Chosen.Name, "TWO");
  EXPECT_EQ(st.Chosen.Dir, dir);

  frmSrcDest sd(st);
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
  frmOpen op(st);
  Find<QLineEdit>(&op, "txtSearchSpec")->setText("*.dbf");
  EXPECT_EQ(Find<QListView>(&op, "filList")->model()->rowCount(), 1);
  ui.PushAnswer(plat::MsgResult::OK);
  op.cmdOK_Click();
  EXPECT_EQ(ui.Messages().back(), "No file selected.");
  op.filList_DblClick(0);
  EXPECT_EQ(st.Chosen.Name, dir + "/t.dbf");
}

}  // namespace

// Import D&Base through the maintenance window: the table chosen, the name
// asked, the new catalog made in the shown folder without the open
// catalog's formulas, which the open catalog keeps.
TEST_F(SetupForm, ImportDBaseMakesACatalogFromATable) {
  Make("MUSIC", {10, 5, 5});
  st.Formulas[2] = LineFormula{0, 1, 2, -1};
  CreateCatalog(st, dir + "/MUSIC", st.LineDefs, st.CurrentHeader);
  st.CatalogFileNo = OpenCatalog(st, dir, "MUSIC");
  st.CatalogName = "MUSIC";
  ASSERT_EQ(st.Formulas[2].Active, -1);
  // A table of two fields, two records, as the format lays it out.
  std::string table(32 + 64 + 1, '\0');
  table[0] = 3;
  table[4] = 2;
  table[8] = char(97);
  table[10] = char(1 + 6 + 4);
  table.replace(32, 4, "NAME");
  table[32 + 11] = 'C';
  table[32 + 16] = 6;
  table.replace(64, 3, "AGE");
  table[64 + 11] = 'N';
  table[64 + 16] = 4;
  table[96] = 0x0D;
  table += " Anna    31 Bo       7";
  testsupport::WriteFile(dir + "/people.dbf", table);

  SetupForms host(st, ss);
  host.SetMain(nullptr, &main);
  frmCatMaint w(st, host, 40);
  OnDialog("frmOpen", [this](QDialog& d) {
    st.Chosen.Name = dir + "/people.dbf";
    d.accept();
    return 1;
  });
  OnDialog("frmEnterName", [](QDialog& d) {
    auto& p = static_cast<frmEnterName&>(d);
    EXPECT_EQ(p.windowTitle(), "New Catalog");
    p.findChild<QLineEdit*>("txtName")->setText("people");
    p.cmdOK_Click();
    return 1;
  });
  ui.PushAnswer(plat::MsgResult::OK);
  testsupport::Click(&w, "cmdImportDBase");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"DBASE contains 2 Records"});
  EXPECT_EQ(Find<QListView>(&w, "lstDB")->model()->rowCount(), 2);
  EXPECT_EQ(st.Formulas[2].Active, -1);
  EXPECT_FALSE(ui.IsBusy());

  plat::FileTable t;
  CatalogState made{t};
  made.CatalogDir = dir;
  const int16_t no = OpenCatalog(made, dir, "PEOPLE");
  ASSERT_GT(no, 0);
  EXPECT_EQ(made.CurrentHeader.EntryCount, 2);
  EXPECT_EQ(made.LineDefs[0].Name, "NAME          ");
  EXPECT_EQ(made.LineDefs[1].Name, "AGE           ");
  for (const auto& f : made.Formulas) EXPECT_EQ(f.Active, 0);
  EntryRecord e;
  ASSERT_EQ(ReadEntry(made, e, made.CurrentHeader, 2, no), -1);
  EXPECT_EQ(e.Lines[0], "Bo    ");
  EXPECT_EQ(e.Lines[1], "   7");
  t.CloseAll();
}
