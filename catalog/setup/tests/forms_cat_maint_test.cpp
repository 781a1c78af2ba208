// The catalog maintenance window as a user drives it: a new catalog through
// the prompts, the catalogs folder in its tree, a backup through qivback,
// and an import of a dBase table.
#include "SetupFormsTestSupport.h"
#include "SetupForms.h"
#include "frmCatMaint.h"
#include "frmCatSetup.h"
#include "frmEnterName.h"
#include "frmEnterNumber.h"
#include "frmOpen.h"
#include "TableModel.h"

#include "forms/Prompts.h"
#include "setup/CatalogOps.h"
#include "testsupport/Files.h"

#include <filesystem>
#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

using namespace qiv;
using namespace setupforms;
using testsupport::Find;

TEST_F(SetupForm, MaintenanceNewThroughThePrompts) {
  Make("MUSIC", {10, 5}, 0);
  SetupForms host(st, ss);
  host.SetMain(nullptr, &main);
  frmCatMaint w(st, host, 40);
  QAbstractItemModelTester tester(Find<QListView>(&w, "lstDB")->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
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
  st.Paths.CatalogDir = odd;
  LineDefTable defs;
  CatalogHeader h;
  NewCatalogDefaults(st, "MUSIC", defs, h);
  h.LineLengths[0] = 10;
  h.RecordLength = 54;
  CreateCatalog(st, odd + "/MUSIC", defs, h);
  st.Catalog.CatalogFileNo = OpenCatalog(st, odd, "MUSIC");
  st.Catalog.CatalogName = "MUSIC";
  SetupForms host(st, ss);
  host.BackupProgram = QIVBACK_EXE;
  host.SetMain(nullptr, &main);
  frmCatMaint w(st, host, 40);
  // qivback tells the user on the console under the test runner.
  setenv("SUITE_TEST", "1", 1);
  testsupport::Click(&w, "cmdBackup");
  EXPECT_GT(st.Catalog.CatalogFileNo, 0);
  const std::string backups = dir + "/backup";
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(backups)) made.push_back(e.path().string());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(testsupport::ReadFile(made[0] + "/MUSIC.SET"), testsupport::ReadFile(odd + "/MUSIC.SET"));
  EXPECT_EQ(testsupport::ReadFile(made[0] + "/MUSIC.DAT"), testsupport::ReadFile(odd + "/MUSIC.DAT"));
}

// Import D&Base through the maintenance window: the table chosen, the name
// asked, the new catalog made in the shown folder without the open
// catalog's formulas, which the open catalog keeps.
TEST_F(SetupForm, ImportDBaseMakesACatalogFromATable) {
  Make("MUSIC", {10, 5, 5});
  st.Catalog.Formulas[2] = LineFormula{0, 1, 2, -1};
  CreateCatalog(st, dir + "/MUSIC", st.Catalog.LineDefs, st.Catalog.CurrentHeader);
  st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "MUSIC");
  st.Catalog.CatalogName = "MUSIC";
  ASSERT_EQ(st.Catalog.Formulas[2].Active, -1);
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
  OnDialog("frmOpen", [](QDialog& d) {
    auto& f = static_cast<frmOpen&>(d);
    f.filList_DblClick(0);  // people.dbf, the one table in the folder
    return d.result();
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
  EXPECT_EQ(st.Catalog.Formulas[2].Active, -1);
  EXPECT_FALSE(ui.IsBusy());

  plat::FileTable t;
  CatalogState made{t};
  made.Paths.CatalogDir = dir;
  const int16_t no = OpenCatalog(made, dir, "PEOPLE");
  ASSERT_GT(no, 0);
  EXPECT_EQ(made.Catalog.CurrentHeader.EntryCount, 2);
  EXPECT_EQ(made.Catalog.LineDefs[0].Name, "NAME          ");
  EXPECT_EQ(made.Catalog.LineDefs[1].Name, "AGE           ");
  for (const auto& f : made.Catalog.Formulas) EXPECT_EQ(f.Active, 0);
  EntryRecord e;
  ASSERT_EQ(ReadEntry(made, e, made.Catalog.CurrentHeader, 2, no), -1);
  EXPECT_EQ(e.Lines[0], "Bo    ");
  EXPECT_EQ(e.Lines[1], "   7");
  t.CloseAll();
}

// A table whose owner deleted some records, imported through the window:
// those records come in as deleted entries under their numbers, and the
// count's box says how many.
TEST_F(SetupForm, ImportDBaseKeepsTheTablesDeletedRecordsDeleted) {
  Make("MUSIC", {10, 5});
  // One field NAME (C, 4): the header, its field, the terminator, then four
  // records after their deletion marks, as the format lays them out.
  std::string table(32 + 32 + 1, '\0');
  table[0] = 3;
  table[4] = 4;
  table[8] = char(32 + 32 + 1);
  table[10] = char(1 + 4);
  table.replace(32, 4, "NAME");
  table[32 + 11] = 'C';
  table[32 + 16] = 4;
  table[64] = 0x0D;
  table += " Anna*Bo  *Cy   Di  \x1A";
  testsupport::WriteFile(dir + "/owned.dbf", table);

  SetupForms host(st, ss);
  host.SetMain(nullptr, &main);
  frmCatMaint w(st, host, 40);
  OnDialog("frmOpen", [](QDialog& d) {
    static_cast<frmOpen&>(d).filList_DblClick(0);
    return d.result();
  });
  OnDialog("frmEnterName", [](QDialog& d) {
    auto& p = static_cast<frmEnterName&>(d);
    p.findChild<QLineEdit*>("txtName")->setText("owned");
    p.cmdOK_Click();
    return 1;
  });
  ui.PushAnswer(plat::MsgResult::OK);
  testsupport::Click(&w, "cmdImportDBase");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"DBASE contains 4 Records\n2 of them are marked deleted in the "
                                                    "table: they are imported as deleted entries, which View > Find "
                                                    "Deleted shows and Edit > Undelete Entry brings back."});

  plat::FileTable t;
  CatalogState made{t};
  made.Paths.CatalogDir = dir;
  const int16_t no = OpenCatalog(made, dir, "OWNED");
  ASSERT_GT(no, 0);
  ASSERT_EQ(made.Catalog.CurrentHeader.EntryCount, 4);
  const std::pair<const char*, float> want[] = {{"Anna", kStatusActive},
                                                {"Bo  ", kStatusDeleted},
                                                {"Cy  ", kStatusDeleted},
                                                {"Di  ", kStatusActive}};
  for (int n = 1; n <= 4; ++n) {
    EntryRecord e;
    ASSERT_EQ(ReadEntry(made, e, made.Catalog.CurrentHeader, float(n), no), -1);
    EXPECT_EQ(e.Lines[0], want[n - 1].first) << n;
    EXPECT_EQ(e.Status, want[n - 1].second) << n;
  }
  t.CloseAll();
}
