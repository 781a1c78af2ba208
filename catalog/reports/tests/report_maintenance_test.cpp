// Report Maintenance without its window: the list of formats over a
// scratch program folder and its commands.
#include "ReportsTestSupport.h"

#include "reports/ReportMaintenanceRules.h"

#include "platform/FileIoTesting.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

using namespace qiv;
using reportstest::ReportFormats;

// Files with a lower-case name or extension, a hyphen, an empty name or an eleven-letter name are
// left out. The rest come back sorted, so A1 comes before LIST even though LIST was written first.
TEST_F(ReportFormats, MaintenanceListsValidNamesOnly) {
  WriteFormat("LIST");
  WriteFormat("A1");
  testsupport::WriteFile(dir / "lower.fmt", "x");
  testsupport::WriteFile(dir / "mixed.FMT", "x");
  testsupport::WriteFile(dir / "TOOLONGNAME.FMT", "x");
  testsupport::WriteFile(dir / "BAD-1.FMT", "x");
  testsupport::WriteFile(dir / ".FMT", "x");
  EXPECT_EQ(ReportFormatNames(dir.path()), (std::vector<std::string>{"A1", "LIST"}));
  st.Catalog.CurrentSettings.ChangeReport("LIST");
  ReportMaintenanceRules r(st, {});
  r.Load();
  // Selected is the index of the current report in the sorted list: A1 is 0 and LIST is 1.
  EXPECT_EQ(r.Selected, 1);
  EXPECT_EQ(r.Current, "LIST");
  EXPECT_EQ(r.Enabled(), ReportMaintenanceRules::Buttons{});
  st.Program.SecurityCode = -1;  // view-only: Select only
  // A security code of -1 leaves only the sixth flag set.
  EXPECT_EQ(r.Enabled(), (ReportMaintenanceRules::Buttons{false, false, false, false, false, true}));
  st.Program.SecurityCode = 0;
  ::unlink((dir / "LIST.FMT").c_str());
  ::unlink((dir / "A1.FMT").c_str());
  // With both files gone the list is empty, so Selected drops to -1 and only the first flag stays
  // set.
  r.Load();
  EXPECT_EQ(r.Selected, -1);
  EXPECT_EQ(r.Enabled(), (ReportMaintenanceRules::Buttons{true, false, false, false, false, false}));
}

TEST_F(ReportFormats, MaintenanceCommands) {
  OpenCatalog();
  WriteFormat("LIST");
  WriteFormat("WIDE", 99);
  std::vector<std::pair<std::string, std::string>> asked;
  std::optional<std::string> answer;
  bool save = true;
  std::string designed;
  // The first hook stands in for the name prompt and records each caption and label. The second
  // stands in for the designer: it moves field 2 to row 1, column 40 and calls store only while
  // save is true.
  ReportMaintenanceRules r(st, {[&](const std::string& caption, const std::string& label) {
                                  asked.emplace_back(caption, label);
                                  return answer;
                                },
                                [&](const std::string& caption, const std::function<bool()>& store) {
                                  designed = caption;
                                  st.Report.WorkReport[2].Row = 1;
                                  st.Report.WorkReport[2].Column = 40;
                                  return save && store();
                                }});
  r.Load();
  ASSERT_EQ(r.Items, (std::vector<std::string>{"LIST", "WIDE"}));

  // New: a clash is refused; a new name opens the designer on the default.
  answer = "list";
  // Names are compared regardless of case, so "list" clashes with LIST; the refusal beeps once.
  r.New();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Report format already exists. NEW Aborted."});
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(asked.back(), (std::pair<std::string, std::string>{"New Report", "Enter New Report"}));
  answer = "card";
  // The new name is upper-cased and inserted into the sorted list. This caption has two spaces
  // before the name, while the Edit caption below has three.
  r.New();
  EXPECT_EQ(designed, "Edit Report Format  (CARD)");
  EXPECT_EQ(r.Items, (std::vector<std::string>{"CARD", "LIST", "WIDE"}));
  ReportColumns back{};
  ReportColumn options;
  // A read that succeeds gives -1 here. Column 40 shows the designer's change was stored, and the
  // width of 30 comes from the default format.
  ASSERT_EQ(ReadReportFormat(*st.Files, st.Paths, "CARD", back, options), -1);
  EXPECT_EQ(back[2].Column, 40);
  EXPECT_EQ(back[0].Width, 30);
  // Cancel in the designer writes nothing.
  save = false;
  answer = "NOTSAVED";
  // The designer hook returns false without calling store, so no NOTSAVED.FMT is made.
  r.New();
  EXPECT_FALSE(testsupport::Exists(dir / "NOTSAVED.FMT"));
  save = true;

  // Select WIDE: widths narrowed, name and mark 2 in the catalog settings.
  ui.ClearTranscript();
  // Index 2 is WIDE in CARD, LIST, WIDE. WIDE was written with a first width of 99, and after
  // Select the current report holds 30.
  r.Selected = 2;
  r.Select();
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "WIDE");
  EXPECT_EQ(st.Report.CurrentReport[0].Width, 30);
  EXPECT_EQ(r.Current, "WIDE");
  {
    CatalogSettings s;
    // Rereading BOOKS refreshes CurrentSettings, so s shows what was stored on disk rather than
    // what was only set in memory.
    ReadCatalogSettings(st, dir / "BOOKS");
    s = st.Catalog.CurrentSettings;
    EXPECT_EQ(s.ReportSelected, 2);
    EXPECT_EQ(s.ReportName.substr(0, 4), "WIDE");
  }

  // Edit another format: the current report stays as it was.
  r.Selected = 1;
  // LIST is not the current report, so its file takes the designer's change while CurrentReport's
  // field 2 stays at row 0.
  r.Edit();
  EXPECT_EQ(designed, "Edit Report Format   (LIST)");
  EXPECT_EQ(st.Report.CurrentReport[2].Row, 0);
  ASSERT_EQ(ReadReportFormat(*st.Files, st.Paths, "LIST", back, options), -1);
  EXPECT_EQ(back[2].Column, 40);
  // Editing the selected one updates it.
  r.Selected = 2;
  // WIDE is the current report, so the stored change is copied into CurrentReport too, and the
  // busy state is over afterwards.
  r.Edit();
  EXPECT_EQ(st.Report.CurrentReport[2].Column, 40);
  EXPECT_FALSE(ui.IsBusy());

  // Rename the selected format: the current name follows.
  answer = "wide2";
  // Rename upper-cases the answer, removes WIDE.FMT and keeps the selection on the renamed entry.
  r.Rename();
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "WIDE2");
  EXPECT_EQ(r.Items, (std::vector<std::string>{"CARD", "LIST", "WIDE2"}));
  EXPECT_EQ(r.Selected, 2);
  EXPECT_FALSE(testsupport::Exists(dir / "WIDE.FMT"));
  answer = "card";
  r.Rename();
  EXPECT_EQ(ui.Messages().back(), "Report format already exists. Rename Aborted.");

  // Copy.
  answer = "copy1";
  r.Selected = 0;
  // The copy is byte-for-byte the source file under the upper-cased name.
  r.Copy();
  EXPECT_EQ(testsupport::ReadFile(dir / "COPY1.FMT"), testsupport::ReadFile(dir / "CARD.FMT"));
  answer = "LIST";
  r.Copy();
  EXPECT_EQ(ui.Messages().back(), "Report format already exists. Copy Aborted.");

  // Delete the selected format after Yes: the catalog has no format then.
  r.Selected = 3;
  // After the copy the list is CARD, COPY1, LIST, WIDE2, so index 3 is WIDE2.
  ASSERT_EQ(r.Items[3], "WIDE2");
  ui.PushAnswer(plat::MsgResult::No);
  r.Delete();
  EXPECT_TRUE(testsupport::Exists(dir / "WIDE2.FMT"));
  ui.PushAnswer(plat::MsgResult::Yes);
  // After Yes the name is cleared in memory and in the stored settings, and the selection moves to
  // index 0.
  r.Delete();
  EXPECT_EQ(ui.Messages().back(), "Really want to delete WIDE2?");
  EXPECT_FALSE(testsupport::Exists(dir / "WIDE2.FMT"));
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "");
  EXPECT_EQ(r.Current, "");
  EXPECT_EQ(r.Selected, 0);
  // A separate state reads the settings back from disk, so the cleared name is checked on disk and
  // not in memory.
  CatalogState fresh;
  fresh.Catalog.LineDefs = st.Catalog.LineDefs;
  fresh.Paths.CatalogDir = dir.path();
  ReadCatalogSettings(fresh, dir / "BOOKS");
  EXPECT_EQ(fresh.Catalog.CurrentSettings.CurrentReportName, "");

  // An invalid format is refused for Edit and Select.
  testsupport::WriteFile(dir / "EMPTY.FMT", "");
  r.Load();
  r.Selected = 2;
  ASSERT_EQ(r.Items[2], "EMPTY");
  ui.ClearTranscript();
  r.Select();
  r.Edit();
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Report is invalid.", "Report is invalid."}));
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "");
}

// A copy whose write or flush fails (once, or from there on as on a full
// disk) makes no format and leaves no file of its own, and says why.
TEST_F(ReportFormats, AFailedCopyMakesNoFormat) {
  OpenCatalog();
  WriteFormat("LIST");
  std::optional<std::string> answer;
  ReportMaintenanceRules r(st, {[&](const std::string&, const std::string&) { return answer; },
                                [&](const std::string&, const std::function<bool()>&) { return false; }});
  r.Load();
  r.Selected = 0;
  namespace fault = plat::io::fault;
  int64_t calls = 0;
  {
    fault::ScopedFaults faults;
    // No fault is set before call INT64_MAX, so this pass only counts the write calls one copy
    // makes.
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    answer = "first";
    r.Copy();
    calls = fault::CallCount(fault::Op::Write);
  }
  ASSERT_TRUE(testsupport::Exists(dir / "FIRST.FMT"));
  ASSERT_EQ(calls, 2);  // the copy's write and its flush
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  // Each write call is failed in turn, first once and then from there on. Every time, the folder
  // must match the snapshot taken after FIRST, so no SECOND.FMT is left behind.
  for (const bool persistent : {false, true}) {
    for (int64_t n = 1; n <= calls; ++n) {
      const std::string what = std::to_string(n) + (persistent ? " on" : " once");
      ui.ClearTranscript();
      answer = "second";
      // The source name is taken before Copy so the expected message names the format being
      // copied.
      const std::string from = r.Items[size_t(r.Selected)];
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
        r.Copy();
      }
      std::vector<std::string> now;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) now.push_back(e.path().filename());
      std::sort(now.begin(), now.end());
      EXPECT_EQ(now, files) << what;
      EXPECT_EQ(ui.Messages(),
                std::vector<std::string>{"Report " + from + " could not be copied: No space left on device"})
          << what;
    }
  }
}

// No catalog is opened here, so Select and Delete change only the name held in memory.
TEST_F(ReportFormats, WithoutACatalogNoSettingsAreWritten) {
  WriteFormat("LIST");
  ReportMaintenanceRules r(st, {});
  r.Load();
  r.Select();
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "LIST");
  ui.PushAnswer(plat::MsgResult::Yes);
  r.Delete();
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "");
  EXPECT_FALSE(testsupport::Exists(dir / "BOOKS.SET"));
  // This checks that no settings file is made from an empty catalog name.
  EXPECT_FALSE(testsupport::Exists(dir / ".SET"));
}
