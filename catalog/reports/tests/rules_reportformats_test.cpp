// The report formats without windows: the designer's grid rules and the
// maintenance list over a scratch program folder.
#include "reports/ReportDesignRules.h"
#include "reports/ReportMaintenanceRules.h"

#include "forms/Prompts.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

using namespace qiv;

namespace {

std::string Name14(std::string n) {
  n.resize(kLineNameSize, ' ');
  return n;
}

class ReportFormats : public testsupport::UiTest {
protected:
  testsupport::TempDir dir{"reportformats"};
  CatalogState st;
  DesignMetrics m{100, 200};  // one column 100 twips, one row 200

  void SetUp() override {
    ui.answerDefaults = true;
    st.ProgramDir = dir.path();
    st.CatalogDir = dir.path();
    st.IniPath = dir / "QIV.INI";
    for (int i = 0; i < kLineCount; ++i) st.LineDefs[size_t(i)].Name = Name14("Line " + std::to_string(i + 1));
    st.LineDefs[0].Name = Name14("TITLE");
    st.LineDefs[1].Name = Name14("AUTHOR");
    st.CurrentHeader.LineLengths[0] = 30;
    st.CurrentHeader.LineLengths[1] = 10;
    st.CurrentHeader.LineLengths[2] = 4;
  }
  void TearDown() override { st.Files->CloseAll(); }

  // A designer on a new format with rows lines per entry.
  ReportDesignRules Designer(int rows = 3) {
    DefaultReportFormat(st, st.WorkReport, st.WorkReportOptions);
    for (ReportColumn& c : st.WorkReport) c.LinesPerEntry = int16_t(rows);
    ReportDesignRules d;
    d.Load(st, m);
    return d;
  }
  void Put(ReportDesignRules& d, int field, int column, int row, int width) {
    d.Work[size_t(field)].Column = int16_t(column);
    d.Work[size_t(field)].Row = int16_t(row);
    d.Work[size_t(field)].Width = int16_t(width);
  }
  void OpenCatalog() {
    CatalogState cs;
    cs.CatalogDir = dir.path();
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(cs, "BOOKS", defs, h);
    h = st.CurrentHeader;
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(cs, dir / "BOOKS", st.LineDefs, h);
    st.CatalogFileNo = qiv::OpenCatalog(st, dir.path(), "BOOKS");
    ASSERT_GT(st.CatalogFileNo, 0);
    st.CatalogName = "BOOKS";
    ReadCatalogSettings(st, dir / "BOOKS", st.CurrentSettings);
  }
  void WriteFormat(const std::string& name, int width0 = 30) {
    ReportColumns c{};
    ReportColumn o;
    DefaultReportFormat(st, c, o);
    c[0].Width = int16_t(width0);
    c[0].Row = 1;
    c[0].Column = 1;
    WriteReportFormat(st, name, c, o);
  }
};

}  // namespace

TEST_F(ReportFormats, DefaultFormatAndFieldItems) {
  ReportDesignRules d = Designer(1);
  EXPECT_EQ(d.Work[0].Width, 30);
  EXPECT_EQ(d.Work[3].Width, 0);  // not in use
  EXPECT_EQ(d.Work[21].Width, 6);
  EXPECT_EQ(d.Work[21].Row, 0);
  EXPECT_FALSE(d.Titles);
  const auto items = d.FieldItems();
  ASSERT_EQ(items.size(), 22u);
  EXPECT_EQ(items[0], "TITLE         ");
  EXPECT_EQ(items[21], "Entry #");
}

TEST_F(ReportFormats, OverlapWithAndWithoutNames) {
  ReportDesignRules d = Designer();
  Put(d, 1, 1, 1, 5);  // AUTHOR occupies 1 to 5 (its span runs to 6)
  d.Work[2].Width = 4;
  const struct {
    int column, row;
    bool names, overlaps;
  } cases[] = {
      {7, 1, false, false},   // one blank column between them
      {6, 1, false, true},    // touching
      {1, 2, false, false},   // another row
      {22, 1, true, false},   // with names: 1 + 5 + 15 = 21, may touch
      {21, 1, true, true},
      {7, 1, true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(d.Overlaps(2, c.column, c.row, c.names), c.overlaps) << c.column << " " << c.names;
  // A field never overlaps itself.
  EXPECT_FALSE(d.Overlaps(1, 1, 1, true));
}

TEST_F(ReportFormats, ClickPlacesTheSelectedFieldOnTheGrid) {
  ReportDesignRules d = Designer(3);  // the end-of-entry line at 600
  d.Select(2);
  const struct {
    int offset, x, y;
    bool counts;
    int column, row;
  } cases[] = {
      {0, 250, 51, true, 3, 1},
      {0, 250, 50, false, 0, 0},   // on the top edge
      {0, 250, 599, true, 3, 3},
      {0, 250, 600, false, 0, 0},  // on the end-of-entry line
      {0, -40, 300, true, 1, 2},   // negative x counts as 0
      {0, 250, -10, false, 0, 0},  // negative y counts as 0: above the top
      {-5, 250, 300, true, 8, 2},  // scrolled: the view starts at column 6
  };
  for (const auto& c : cases) {
    d.Remove();
    d.Offset = c.offset;
    EXPECT_EQ(d.ClickAt(c.x, c.y), c.counts) << c.x << "," << c.y;
    EXPECT_EQ(d.Col(), c.column);
    EXPECT_EQ(d.Row(), c.row);
  }
  // The label follows the grid: x = (column - 1 + offset) * width.
  d.Offset = -5;
  EXPECT_EQ(d.Box(2).X, (8 - 1 - 5) * 100);
  EXPECT_EQ(d.Box(2).Y, 200);
  EXPECT_EQ(d.Box(2).Width, 4 * 100);
  EXPECT_TRUE(d.Box(2).Shown);
  // A click that would overlap another field is refused, the field stays.
  d.Offset = 0;
  Put(d, 1, 1, 1, 5);
  EXPECT_FALSE(d.ClickAt(450, 100));
  EXPECT_EQ(d.Col(), 8);
}

TEST_F(ReportFormats, ArrowsWidthsAndLines) {
  ReportDesignRules d = Designer(2);
  d.Select(2);
  EXPECT_FALSE(d.MoveDown());  // not placed
  Put(d, 2, 1, 1, 4);
  EXPECT_FALSE(d.MoveUp());    // row 1
  EXPECT_FALSE(d.MoveLeft());  // column 1
  EXPECT_TRUE(d.MoveDown());
  EXPECT_FALSE(d.MoveDown());  // the last row
  EXPECT_EQ(d.Row(), 2);
  d.Work[2].Column = 90;
  EXPECT_TRUE(d.MoveRight());
  EXPECT_FALSE(d.MoveRight());  // column 91
  EXPECT_EQ(d.Col(), 91);
  // Moving into another field is refused without a word.
  Put(d, 1, 1, 2, 5);
  d.Work[2].Column = 8;
  EXPECT_TRUE(d.MoveLeft());
  EXPECT_FALSE(d.MoveLeft());
  EXPECT_EQ(d.Col(), 7);
  EXPECT_TRUE(ui.Transcript().empty());

  // Width: 1 up to the line's width, 11 for the entry number; an increase
  // into another field is undone.
  d.Select(2);
  EXPECT_EQ(d.SetWidth(0), 1);
  EXPECT_EQ(d.SetWidth(9), 4);
  d.Select(1);
  EXPECT_EQ(d.SetWidth(10), 5);  // would reach the field at column 7
  d.Remove();
  EXPECT_EQ(d.SetWidth(10), 10);
  d.Select(21);
  EXPECT_EQ(d.SetWidth(20), 11);

  // Lines per entry: 1 to 21; a field below the line keeps its row.
  EXPECT_EQ(d.SetLines(0), 1);
  EXPECT_EQ(d.SetLines(30), 21);
  EXPECT_EQ(d.SetLines(1), 1);
  EXPECT_EQ(d.Work[2].Row, 2);
  EXPECT_EQ(d.Work[7].LinesPerEntry, 1);
  EXPECT_EQ(d.EndLineY(), 200);
}

TEST_F(ReportFormats, ScrollLimitsAndTitlesCheck) {
  ReportDesignRules d = Designer();
  EXPECT_FALSE(d.ScrollRight());
  EXPECT_EQ(ui.BeepCount(), 1);
  for (int i = 0; i < 90; ++i) ASSERT_TRUE(d.ScrollLeft());
  EXPECT_FALSE(d.ScrollLeft());
  EXPECT_EQ(d.Offset, -90);
  EXPECT_EQ(ui.BeepCount(), 2);

  // Two fields one blank column apart: fine without names, too close with them.
  d.Offset = 0;
  Put(d, 0, 1, 1, 5);
  Put(d, 1, 7, 1, 5);
  ui.ClearTranscript();
  EXPECT_FALSE(d.SetTitles(true));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"TITLE is too close to another field. Increase spacing."});
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_FALSE(d.Titles);
  EXPECT_EQ(d.Box(0).Width, 500);
  d.Work[1].Column = 22;
  EXPECT_TRUE(d.SetTitles(true));
  EXPECT_EQ(d.Box(0).Width, (5 + 16) * 100);
  d.Save(st);
  EXPECT_EQ(st.WorkReportOptions.Width, 1);
  EXPECT_TRUE(d.Accepted);
  EXPECT_EQ(st.WorkReport[1].Column, 22);
  // A format saved with names that no longer fit loads without them.
  st.WorkReport[1].Column = 7;
  ui.ClearTranscript();
  ReportDesignRules again;
  again.Load(st, m);
  EXPECT_FALSE(again.Titles);
  EXPECT_EQ(ui.Messages().size(), 1u);
  again.Cancel();
  EXPECT_FALSE(again.Accepted);
}

TEST_F(ReportFormats, MaintenanceListsValidNamesOnly) {
  WriteFormat("LIST");
  WriteFormat("A1");
  testsupport::WriteFile(dir / "lower.fmt", "x");
  testsupport::WriteFile(dir / "mixed.FMT", "x");
  testsupport::WriteFile(dir / "TOOLONGNAME.FMT", "x");
  testsupport::WriteFile(dir / "BAD-1.FMT", "x");
  testsupport::WriteFile(dir / ".FMT", "x");
  EXPECT_EQ(ReportFormatNames(dir.path()), (std::vector<std::string>{"A1", "LIST"}));
  st.CurrentReportName = "LIST";
  ReportMaintenanceRules r(st, {});
  r.Load();
  EXPECT_EQ(r.Selected, 1);
  EXPECT_EQ(r.Current, "LIST");
  EXPECT_EQ(r.Enabled(), ReportMaintenanceRules::Buttons{});
  st.SecurityCode = -1;  // view-only: Select only
  EXPECT_EQ(r.Enabled(), (ReportMaintenanceRules::Buttons{false, false, false, false, false, true}));
  st.SecurityCode = 0;
  ::unlink((dir / "LIST.FMT").c_str());
  ::unlink((dir / "A1.FMT").c_str());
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
  ReportMaintenanceRules r(st, {[&](const std::string& caption, const std::string& label) {
                                  asked.emplace_back(caption, label);
                                  return answer;
                                },
                                [&](const std::string& caption) {
                                  designed = caption;
                                  st.WorkReport[2].Row = 1;
                                  st.WorkReport[2].Column = 40;
                                  return save;
                                }});
  r.Load();
  ASSERT_EQ(r.Items, (std::vector<std::string>{"LIST", "WIDE"}));

  // New: a clash is refused; a new name opens the designer on the default.
  answer = "list";
  r.New();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Report format already exists. NEW Aborted."});
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(asked.back(), (std::pair<std::string, std::string>{"New Report", "Enter New Report"}));
  answer = "card";
  r.New();
  EXPECT_EQ(designed, "Edit Report Format  (CARD)");
  EXPECT_EQ(r.Items, (std::vector<std::string>{"CARD", "LIST", "WIDE"}));
  ReportColumns back{};
  ReportColumn options;
  ASSERT_EQ(ReadReportFormat(st, "CARD", back, options), -1);
  EXPECT_EQ(back[2].Column, 40);
  EXPECT_EQ(back[0].Width, 30);
  // Cancel in the designer writes nothing.
  save = false;
  answer = "NOTSAVED";
  r.New();
  EXPECT_FALSE(testsupport::Exists(dir / "NOTSAVED.FMT"));
  save = true;

  // Select WIDE: widths narrowed, name and mark 2 in the catalog settings.
  ui.ClearTranscript();
  r.Selected = 2;
  r.Select();
  EXPECT_EQ(st.CurrentReportName, "WIDE");
  EXPECT_EQ(st.CurrentReport[0].Width, 30);
  EXPECT_EQ(r.Current, "WIDE");
  {
    CatalogSettings s;
    ReadCatalogSettings(st, dir / "BOOKS", s);
    EXPECT_EQ(s.ReportSelected, 2);
    EXPECT_EQ(s.ReportName.substr(0, 4), "WIDE");
  }

  // Edit another format: the current report stays as it was.
  r.Selected = 1;
  r.Edit();
  EXPECT_EQ(designed, "Edit Report Format   (LIST)");
  EXPECT_EQ(st.CurrentReport[2].Row, 0);
  ASSERT_EQ(ReadReportFormat(st, "LIST", back, options), -1);
  EXPECT_EQ(back[2].Column, 40);
  // Editing the selected one updates it.
  r.Selected = 2;
  r.Edit();
  EXPECT_EQ(st.CurrentReport[2].Column, 40);
  EXPECT_FALSE(ui.IsBusy());

  // Rename the selected format: the current name follows.
  answer = "wide2";
  r.Rename();
  EXPECT_EQ(st.CurrentReportName, "WIDE2");
  EXPECT_EQ(r.Items, (std::vector<std::string>{"CARD", "LIST", "WIDE2"}));
  EXPECT_EQ(r.Selected, 2);
  EXPECT_FALSE(testsupport::Exists(dir / "WIDE.FMT"));
  answer = "card";
  r.Rename();
  EXPECT_EQ(ui.Messages().back(), "Report format already exists. Rename Aborted.");

  // Copy.
  answer = "copy1";
  r.Selected = 0;
  r.Copy();
  EXPECT_EQ(testsupport::ReadFile(dir / "COPY1.FMT"), testsupport::ReadFile(dir / "CARD.FMT"));
  answer = "LIST";
  r.Copy();
  EXPECT_EQ(ui.Messages().back(), "Report format already exists. Copy Aborted.");

  // Delete the selected format after Yes: the catalog has no format then.
  r.Selected = 3;
  ASSERT_EQ(r.Items[3], "WIDE2");
  ui.PushAnswer(plat::MsgResult::No);
  r.Delete();
  EXPECT_TRUE(testsupport::Exists(dir / "WIDE2.FMT"));
  ui.PushAnswer(plat::MsgResult::Yes);
  r.Delete();
  EXPECT_EQ(ui.Messages().back(), "Really want to delete WIDE2?");
  EXPECT_FALSE(testsupport::Exists(dir / "WIDE2.FMT"));
  EXPECT_EQ(st.CurrentReportName, "");
  EXPECT_EQ(r.Current, "");
  EXPECT_EQ(r.Selected, 0);
  CatalogState fresh;
  fresh.LineDefs = st.LineDefs;
  fresh.CatalogDir = dir.path();
  ReadCatalogSettings(fresh, dir / "BOOKS", fresh.CurrentSettings);
  EXPECT_EQ(fresh.CurrentReportName, "");

  // An invalid format is refused for Edit and Select.
  testsupport::WriteFile(dir / "EMPTY.FMT", "");
  r.Load();
  r.Selected = 2;
  ASSERT_EQ(r.Items[2], "EMPTY");
  ui.ClearTranscript();
  r.Select();
  r.Edit();
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Report is invalid.", "Report is invalid."}));
  EXPECT_EQ(st.CurrentReportName, "");
}

TEST_F(ReportFormats, WithoutACatalogNoSettingsAreWritten) {
  WriteFormat("LIST");
  ReportMaintenanceRules r(st, {});
  r.Load();
  r.Select();
  EXPECT_EQ(st.CurrentReportName, "LIST");
  ui.PushAnswer(plat::MsgResult::Yes);
  r.Delete();
  EXPECT_EQ(st.CurrentReportName, "");
  EXPECT_FALSE(testsupport::Exists(dir / "BOOKS.SET"));
  EXPECT_FALSE(testsupport::Exists(dir / ".SET"));
}
