// The report options: every check before anything is written, what is
// written, and the dialog without a format or in view-only.
#include "ReportsTestSupport.h"

#include "reports/ReportDestRules.h"

using namespace qiv;
using reportstest::Reports;
using reportstest::FakeMain;

TEST_F(Reports, ReportOptionsCheckEverythingBeforeWriting) {
  OpenOnDisk();
  st.Report.CurrentReportName = "LIST";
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
  // The printer stays chosen and OK stores it again; no catalog: no settings written.
  EXPECT_EQ(l.Options.Dest, 1);
  EXPECT_TRUE(ReportDestRules::Ok(st, l.Options, nullptr).Close);
  EXPECT_EQ(ReadReportDest(st.Paths), 1);
  EXPECT_FALSE(testsupport::Exists(dir / "BOOKS.SET"));

  ui.ClearTranscript();
  st.Program.SecurityCode = -1;
  st.Report.CurrentReportName = "LIST";
  l = ReportDestRules::Load(st);
  EXPECT_TRUE(l.ViewOnly);
  l.Options.Dest = 0;
  EXPECT_FALSE(ReportDestRules::Ok(st, l.Options, nullptr).Close);
  EXPECT_EQ(st.Output.ReportDest, 1);
}
