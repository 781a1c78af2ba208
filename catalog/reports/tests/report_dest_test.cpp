// The report options: every check before anything is written, what is
// written, and the dialog without a format or in view-only.
#include "ReportsTestSupport.h"

#include "reports/ReportDestRules.h"

#include "platform/FileIoTesting.h"

#include <filesystem>

using namespace qiv;
using reportstest::Reports;
using reportstest::FakeMain;

TEST_F(Reports, ReportOptionsCheckEverythingBeforeWriting) {
  OpenOnDisk();
  st.Catalog.CurrentSettings.ChangeReport("LIST");
  FakeMain main;
  ReportDestLoad l = ReportDestRules::Load(st);
  EXPECT_TRUE(l.FileOutput);
  EXPECT_EQ(l.Options.ZoomIndex, 6);  // 100 %
  ReportOptions o = l.Options;
  const CatalogSettings before = st.Catalog.CurrentSettings;
  const struct {
    const char* top;
    const char* qv;
    const char* message;
    const char* focus;
  } refused[] = {{"", "20", "Top Margin is blank.", "txtTopMargin"},
                 {"1-", "20", "Top Margin must be greater than 0", "txtTopMargin"},
                 {"5", "", "Quick View column width is blank.", "txtQVWidth"},
                 {"5", "2", "Quick View column width must be between 3 and 64.", "txtQVWidth"},
                 {"5", "65", "Quick View column width must be between 3 and 64.", "txtQVWidth"},
                 {"5", "x", "Quick View column width must be between 3 and 64.", "txtQVWidth"}};
  for (const auto& r : refused) {
    ui.ClearTranscript();
    o.TopMargin = r.top;
    o.QVWidth = r.qv;
    o.Dest = 2;
    EXPECT_EQ(ReportDestRules::Ok(st, o, &main), (DialogStep{r.focus, std::nullopt, false}));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{r.message});
    EXPECT_FALSE(testsupport::Exists(st.Paths.IniPath)) << "nothing written on a refusal";
    EXPECT_EQ(st.Catalog.CurrentSettings.TopMargin, before.TopMargin);
    EXPECT_EQ(st.Output.ReportDest, 0);
    EXPECT_TRUE(main.panels.empty());
  }
  for (const char* qv : {"3", "64"}) {
    o.TopMargin = "0";
    o.QVWidth = qv;
    o.Dest = 2;
    o.Paper = 2;
    o.LockTop = true;
    o.NoSpace = true;
    o.PageNumbers = true;
    o.ZoomIndex = 0;
    o.PrintImages = true;
    EXPECT_TRUE(ReportDestRules::Ok(st, o, &main).Close);
    EXPECT_EQ(main.panels["RptDest"], "QUICK VIEW");
    EXPECT_EQ(st.Output.ReportDest, 2);
    EXPECT_EQ(st.Output.PaperMode, 2);
    EXPECT_EQ(ReadReportDest(st.Paths), 2);
    EXPECT_NE(testsupport::ReadFile(st.Paths.IniPath).find("SingleListing=0"), std::string::npos);
    const CatalogSettings s = StoredSettings();
    EXPECT_EQ(s.QVColWidth, std::stoi(qv));
    EXPECT_EQ(s.TopMargin, 0);
    EXPECT_EQ(s.LockTop, 2);
    EXPECT_EQ(s.PageNum, 2);
    EXPECT_EQ(st.Catalog.CurrentSettings.ImageZoom, 15);
    EXPECT_EQ(st.Catalog.CurrentSettings.PrintImages, 1);
  }
}

TEST_F(Reports, ReportOptionsWithoutAFormatAndViewOnly) {
  st.Output.ReportDest = 1;
  ReportDestLoad l = ReportDestRules::Load(st);
  EXPECT_FALSE(l.FileOutput);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No report format selected. Printer and file output "
                                                    "disabled.  Go to the Report Maintenance screen and select a "
                                                    "report format."});
  // The printer stays chosen; OK with it unchanged leaves QIV.INI's
  // destination as it is (another program's choice); no catalog: no
  // settings written.
  EXPECT_EQ(l.Options.Dest, 1);
  ASSERT_TRUE(WriteReportDest(st.Paths, 3));
  EXPECT_TRUE(ReportDestRules::Ok(st, l.Options, nullptr).Close);
  EXPECT_EQ(ReadReportDest(st.Paths), 3);
  EXPECT_FALSE(testsupport::Exists(dir / "BOOKS.SET"));

  ui.ClearTranscript();
  st.Program.SecurityCode = -1;
  st.Catalog.CurrentSettings.ChangeReport("LIST");
  l = ReportDestRules::Load(st);
  EXPECT_TRUE(l.ViewOnly);
  l.Options.Dest = 0;
  EXPECT_FALSE(ReportDestRules::Ok(st, l.Options, nullptr).Close);
  EXPECT_EQ(st.Output.ReportDest, 1);
}

// OK on a catalog that cannot keep the options: they hold for the session,
// and the user is told once that they were not stored, on a read-only
// catalog (mode 444, run as root) and on a full disk (each write failed).
TEST_F(Reports, ReportOptionsThatCannotBeStoredSaySo) {
  OpenOnDisk();
  const std::string set = testsupport::ReadFile(dir / "BOOKS.SET");
  ReportOptions o = ReportDestRules::Load(st).Options;
  o.TopMargin = "7";
  const std::string kept = "The report options will hold until the catalog is closed, but could not be stored in it.";
  namespace fault = plat::io::fault;
  for (int64_t nth = 1; nth <= 4; ++nth) {
    ui.ClearTranscript();
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.TopMargin = 0; });
    {
      fault::ScopedFaults faults;
      fault::FailNthCall(nth, ENOSPC, true, fault::Op::Write);
      EXPECT_TRUE(ReportDestRules::Ok(st, o, nullptr).Close);
    }
    EXPECT_EQ(st.Catalog.CurrentSettings.TopMargin, 7);
    // QIV.INI is written first: a failure there is told with its file.
    const std::string iniTold = "Unable to write " + st.Paths.IniPath +
                                ": Disk full. The report destination will hold until the program ends, but could not "
                                "be stored.";
    const std::string setTold = "Unable to write " + (dir / "BOOKS.SET") + ": Disk full. " + kept;
    if (testsupport::ReadFile(dir / "BOOKS.SET") != set) {
      EXPECT_EQ(StoredSettings().TopMargin, 7) << nth;  // no write failed, or QIV.INI's
      EXPECT_TRUE(ui.Messages().empty() || ui.Messages() == std::vector<std::string>{iniTold}) << nth;
      testsupport::WriteFile(dir / "BOOKS.SET", set);
      continue;
    }
    ASSERT_FALSE(ui.Messages().empty()) << nth;
    EXPECT_EQ(ui.Messages().back(), setTold) << nth;
    if (ui.Messages().size() > 1) {
      EXPECT_EQ(ui.Messages(), (std::vector<std::string>{iniTold, setTold})) << nth;
    }
  }
  st.Files->CloseAll();
  std::filesystem::permissions(dir / "BOOKS.DAT", std::filesystem::perms(0444));
  std::filesystem::permissions(dir / "BOOKS.SET", std::filesystem::perms(0444));
  st.Catalog.CatalogFileNo = OpenCatalog(st, dir.path(), "BOOKS");
  ASSERT_GT(st.Catalog.CatalogFileNo, 0);
  ASSERT_EQ(st.Catalog.CatalogReadOnly, -1);
  ui.ClearTranscript();
  o.TopMargin = "9";
  EXPECT_TRUE(ReportDestRules::Ok(st, o, nullptr).Close);
  EXPECT_EQ(st.Catalog.CurrentSettings.TopMargin, 9);
  EXPECT_EQ(testsupport::ReadFile(dir / "BOOKS.SET"), set);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The catalog BOOKS is read-only. " + kept});
}

// Two programs: Report Options store the options this program's user
// changed, over what the files hold now; what another program stored since
// (a column width in the catalog, a destination in QIV.INI) stays. A
// QIV.INI of mode 444 is not rewritten, for root too, and the user is told.
TEST_F(Reports, ReportOptionsStoreOnlyWhatTheUserChanged) {
  OpenOnDisk();
  st.Catalog.CurrentSettings.ChangeReport("LIST");
  ReportOptions o = ReportDestRules::Load(st).Options;
  CatalogState other;
  other.Paths = st.Paths;
  SettingsChange theirs{kQVColWidthPart | kPageNumPart, CatalogSettings{}};
  theirs.Values.QVColWidth = 40;
  theirs.Values.PageNum = 2;
  ASSERT_TRUE(WriteCatalogSettings(other, "BOOKS", theirs));
  ASSERT_TRUE(WriteReportDest(other.Paths, 3));

  o.TopMargin = "7";
  EXPECT_TRUE(ReportDestRules::Ok(st, o, nullptr).Close);
  EXPECT_TRUE(ui.Messages().empty());
  const CatalogSettings s = StoredSettings();
  EXPECT_EQ(s.TopMargin, 7);
  EXPECT_EQ(s.QVColWidth, 40);
  EXPECT_EQ(s.PageNum, 2);
  EXPECT_EQ(ReadReportDest(st.Paths), 3);

  const std::string ini = testsupport::ReadFile(st.Paths.IniPath);
  std::filesystem::permissions(st.Paths.IniPath, std::filesystem::perms(0444));
  o.Dest = 1;
  EXPECT_TRUE(ReportDestRules::Ok(st, o, nullptr).Close);
  EXPECT_EQ(st.Output.ReportDest, 1);
  EXPECT_EQ(testsupport::ReadFile(st.Paths.IniPath), ini);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to write " + st.Paths.IniPath +
                                                    ": the file is read-only. The report destination will hold until "
                                                    "the program ends, but could not be stored."});
}
