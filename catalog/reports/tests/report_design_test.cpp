// The report designer without its window: the default format, the field
// list and the grid rules.
#include "ReportsTestSupport.h"

#include "reports/ReportDesignRules.h"

using namespace qiv;
using reportstest::ReportFormats;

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
      {7, 1, false, false},  // one blank column between them
      {6, 1, false, true},   // touching
      {1, 2, false, false},  // another row
      {22, 1, true, false},  // with names: 1 + 5 + 15 = 21, may touch
      {21, 1, true, true},  {7, 1, true, true},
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
      {0, 250, 51, true, 3, 1},   {0, 250, 50, false, 0, 0},   // on the top edge
      {0, 250, 599, true, 3, 3},  {0, 250, 600, false, 0, 0},  // on the end-of-entry line
      {0, -40, 300, true, 1, 2},                               // negative x counts as 0
      {0, 250, -10, false, 0, 0},                              // negative y counts as 0: above the top
      {-5, 250, 300, true, 8, 2},                              // scrolled: the view starts at column 6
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
  d.Save(st.Report);
  EXPECT_EQ(st.Report.WorkReportOptions.Width, 1);
  EXPECT_TRUE(d.Accepted);
  EXPECT_EQ(st.Report.WorkReport[1].Column, 22);
  // A format saved with names that no longer fit loads without them.
  st.Report.WorkReport[1].Column = 7;
  ui.ClearTranscript();
  ReportDesignRules again;
  again.Load(st, m);
  EXPECT_FALSE(again.Titles);
  EXPECT_EQ(ui.Messages().size(), 1u);
  again.Cancel();
  EXPECT_FALSE(again.Accepted);
}
