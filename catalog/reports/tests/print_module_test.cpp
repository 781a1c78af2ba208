// The print module over a recording printer and into ASCII files: the
// layout of an entry, the lock-top rule, the printed page with its title,
// page numbers, margins, headings and pictures, the memo wrap, totals, a
// damaged format and output errors.
#include "PrintTestSupport.h"
#include "reports/PrintModuleTesting.h"

using namespace printtest;

namespace {

// Strips trailing blanks only, because every laid-out row is padded to 255 characters and the
// expected rows are written without that padding.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The separator written before each entry when Dashed is on; the expected text adds a blank and
// the entry number, as in kSep + " 1".
const std::string kSep = "-----------------------------------------------------------ENTRY:     ";

// Fields go in brace order: width, row, column and lines per entry, with both two-character fields
// blank; column c starts at index c - 1 of a row.
ReportColumn Col(int width, int row, int column, int lines = 1) {
  return {{' ', ' '}, int16_t(width), int16_t(row), int16_t(column), int16_t(lines), {' ', ' '}};
}

}  // namespace

// Each case clears the format, places only its columns, lays out entry 1 and compares rows 1 and
// 2; in the first case AUTHOR at column 23 gives Pad("Dune", 22), and PRICE at 40 follows 22 + 17
// = 39 characters.
TEST_F(PrintTest, LayoutTable) {
  Make({{"Dune", "Herbert", "12.50", "3"}});
  const EntryRecord e = Entry(1);
  const struct {
    const char* what;
    std::vector<std::pair<int, ReportColumn>> columns;
    bool names;
    std::string row1, row2;
  } cases[] = {
      {"three on one row",
       {{0, Col(20, 1, 1)}, {1, Col(15, 1, 23)}, {2, Col(8, 1, 40)}},
       false,
       Pad("Dune", 22) + Pad("Herbert", 17) + "12.50",
       ""},
      {"names before the values",
       {{0, Col(20, 1, 1)}, {1, Col(15, 2, 1)}},
       true,
       "TITLE         : Dune",
       "AUTHOR        : Herbert"},
      {"a later column overwrites", {{0, Col(20, 1, 1)}, {1, Col(15, 1, 3)}}, false, "DuHerbert", ""},
      {"the earlier one is covered", {{0, Col(20, 1, 3)}, {1, Col(15, 1, 1)}}, false, "Herbert", ""},
      {"cut at the width", {{0, Col(2, 1, 1)}}, false, "Du", ""},
      {"cut at the width plus 16 with names", {{0, Col(2, 1, 1)}}, true, "TITLE         : Du", ""},
      {"the entry number", {{21, Col(6, 1, 1)}, {0, Col(20, 2, 1)}}, false, "1", "Dune"},
      {"the entry number with its name", {{21, Col(6, 1, 1)}}, true, "Entry #       : 1", ""},
      {"a calculated line", {{4, Col(10, 1, 1)}}, false, "37.5", ""},
      {"an unplaced column (row 0)", {{0, Col(20, 0, 1)}, {1, Col(15, 1, 1)}}, false, "Herbert", ""},
  };
  for (const auto& c : cases) {
    // Reset before each case so a column placed by the previous case cannot leak into this one.
    st.Report.CurrentReport = {};
    for (auto& col : st.Report.CurrentReport) col.LinesPerEntry = 2;
    for (const auto& [i, col] : c.columns) st.Report.CurrentReport[size_t(i)] = col;
    // Width 1 puts each line's name, padded to 14 and followed by ": ", before its value, adding
    // 16 characters; 0 prints values alone.
    st.Report.CurrentReportOptions.Width = c.names ? 1 : 0;
    PrintModuleTesting::LayOut(prn, e, 1);
    EXPECT_EQ(TrimRight(st.Print.Lines[1]), c.row1) << c.what;
    EXPECT_EQ(TrimRight(st.Print.Lines[2]), c.row2) << c.what;
    // Whatever is placed, every row from 1 to kLineCount keeps exactly 255 characters.
    for (int r = 1; r <= kLineCount; ++r) EXPECT_EQ(st.Print.Lines[size_t(r)].size(), 255u) << c.what;
  }
}

// Column 250 leaves room for six characters, 250 to 255, so "Dune" plus two blanks of its width is
// all that fits.
TEST_F(PrintTest, RowsAreCutAt255AndDamagedFormatsAreClamped) {
  Make({{"Dune", "Herbert", "12.50", "3"}});
  const EntryRecord e = Entry(1);
  st.Report.CurrentReport = {};
  st.Report.CurrentReport[0] = Col(20, 1, 250, 2);
  st.Report.CurrentReport[1] = Col(32767, 300, 1000, 999);  // a hostile format: row 21, column 255
  st.Report.CurrentReport[2] = Col(-5, -3, 5);              // negative row: not placed
  st.Report.CurrentReport[3] = Col(4, 2, -7);               // negative column: not placed
  PrintModuleTesting::LayOut(prn, e, 1);
  EXPECT_EQ(st.Print.Lines[1].substr(249), "Dune  ");
  EXPECT_EQ(st.Print.Lines[21].substr(254), "H");
  EXPECT_EQ(TrimRight(st.Print.Lines[2]), "");
  for (int r = 1; r <= kLineCount; ++r) EXPECT_EQ(st.Print.Lines[size_t(r)].size(), 255u);
  EXPECT_EQ(LinesPerEntryOf(st.Report.CurrentReport), 2);
  st.Report.CurrentReport[0].LinesPerEntry = 999;
  EXPECT_EQ(LinesPerEntryOf(st.Report.CurrentReport), 21);
  st.Report.CurrentReport[0].LinesPerEntry = -2;
  EXPECT_EQ(LinesPerEntryOf(st.Report.CurrentReport), 1);
}

// VALUE is 12.50 × 3 = 37.5 and 7.25 × 2 = 14.5, so its total is 52; PRICE sums to 19.75, while
// QTY, not placed, and TITLE, not totaled, stay 0.
TEST_F(PrintTest, TotalsCountOnlyPlacedTotaledLines) {
  Make({{"Dune", "Herbert", "12.50", "3"}, {"Emma", "Austen", "7.25", "2"}});
  SimpleFormat();
  st.Report.CurrentReport[4] = Col(10, 1, 60);  // VALUE, calculated; QTY not placed
  st.Output.ReportDest = 1;
  StartPrinterJob();
  // PrintEntry returns 0 when the entry went out.
  for (float n : {1.0f, 2.0f}) EXPECT_EQ(prn.PrintEntry(n, Entry(n)), 0);
  EXPECT_DOUBLE_EQ(st.Output.LineTotals[2], 19.75);
  EXPECT_DOUBLE_EQ(st.Output.LineTotals[3], 0);
  EXPECT_DOUBLE_EQ(st.Output.LineTotals[4], 37.5 + 14.5);
  EXPECT_DOUBLE_EQ(st.Output.LineTotals[0], 0) << "a line that is not totaled";
}

// Mode 0 prints every entry whole; modes 1 and 2 drop a top line equal to the previous entry's, so
// the second "Dune" shows only its author, and mode 1 also opens each new group with a blank line.
TEST_F(PrintTest, LockTopModes) {
  Make({{"Dune", "Herbert", "1", "1"}, {"Dune", "Anderson", "1", "1"}, {"Emma", "Austen", "1", "1"}});
  st.Report.CurrentReport = {};
  for (auto& c : st.Report.CurrentReport) c.LinesPerEntry = 2;
  st.Report.CurrentReport[0] = Col(20, 1, 1, 2);
  st.Report.CurrentReport[1] = Col(15, 2, 3, 2);
  const struct {
    int16_t mode;
    int16_t dashed;
    std::vector<std::string> blocks;
  } cases[] = {
      {0, 0, {"Dune\r\n  Herbert", "Dune\r\n  Anderson", "Emma\r\n  Austen"}},
      {1, 0, {"\r\nDune\r\n  Herbert", "  Anderson", "\r\nEmma\r\n  Austen"}},
      {2, 0, {"Dune\r\n  Herbert", "  Anderson", "Emma\r\n  Austen"}},
      {1, 1, {kSep + " 1\r\n\r\nDune\r\n  Herbert", kSep + " 2\r\n  Anderson", kSep + " 3\r\n\r\nEmma\r\n  Austen"}},
  };
  for (const auto& c : cases) {
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
      v.LockTop = c.mode;
      v.Dashed = c.dashed;
    });
    // Clearing the last group makes each mode start fresh; otherwise entry 1 would be compared
    // with the previous mode's "Emma".
    st.Print.LastGroupText.clear();
    for (int k = 0; k < 3; ++k) {
      PrintModuleTesting::LayOut(prn, Entry(float(k + 1)), float(k + 1));
      EXPECT_EQ(PrintModuleTesting::EntryBlock(prn, float(k + 1)), c.blocks[size_t(k)])
          << "mode " << c.mode << " entry " << k + 1;
    }
  }
}

// With nothing on the block's only row, the printer gets no call and both pending flags stay -1,
// so the title and page number wait for an entry that prints.
TEST_F(PrintTest, AnEmptyBlockPrintsNothingAndKeepsTheTitle) {
  Make({{"Dune", "Herbert", "1", "1"}});
  st.Report.CurrentReport = {};
  st.Report.CurrentReport[1] = Col(15, 2, 1, 1);  // below the one row of the block
  StartPrinterJob("Books");
  EXPECT_EQ(prn.PrintEntry(1, Entry(1)), 0);
  EXPECT_TRUE(printer.Log.empty());
  EXPECT_EQ(st.Print.TitlePending, -1);
  EXPECT_EQ(st.Print.PageNoPending, -1);
}

// A 1600 page at 200 a line holds eight lines: top margin, title with number, blank, heading and
// four entries; the fifth entry starts page 2 with the number, a blank line and the heading again.
TEST_F(PrintTest, PagesTitleNumbersMarginAndHeadings) {
  Make({{"Dune", "Herbert", "12.50", "3"},
        {"Emma", "Austen", "7.25", "2"},
        {"Kim", "Kipling", "3", "1"},
        {"Ulysses", "Joyce", "9", "1"},
        {"Walden", "Thoreau", "4", "1"}});
  SimpleFormat();
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
    v.PageNum = 2;
    v.TopMargin = 1;
    v.ColHeadings = 1;
  });
  // Each printed line takes 200, so 1600 / 200 = 8 lines.
  printer.Height = 1600;  // eight lines
  StartPrinterJob("My Books");
  for (float n = 1; n <= 5; ++n) ASSERT_EQ(prn.PrintEntry(n, Entry(n)), 0);
  const std::string heading = "TITLE                 AUTHOR           PRICE";
  const std::string row1 = Pad("Dune", 22) + Pad("Herbert", 17) + "12.50";
  EXPECT_EQ(printer.Text(),
            "y=0 | |\n"                   // the top margin
            "y=200 |My Books| @64 |1|\n"  // the title and the first page's "1"
            "y=400 | |\n"
            "y=600 |" +
                heading +
                "|\n"
                "y=800 |" +
                row1 +
                "|\n"
                "y=1000 |" +
                Pad("Emma", 22) + Pad("Austen", 17) +
                "7.25|\n"
                "y=1200 |" +
                Pad("Kim", 22) + Pad("Kipling", 17) +
                "3|\n"
                "y=1400 |" +
                Pad("Ulysses", 22) + Pad("Joyce", 17) +
                "9|\n"
                "NEWPAGE\n"
                "y=0 || @64 | 2|\n"  // later pages: the number with its blank
                "y=200 | |\n"
                "y=400 |" +
                heading +
                "|\n"
                "y=600 |" +
                Pad("Walden", 22) + Pad("Thoreau", 17) + "4|\n");
  // Y is the line after Walden's 600, and both pending flags are cleared once printed.
  EXPECT_EQ(st.Print.Y, 800);
  EXPECT_EQ(st.Print.PageNumber, 2);
  EXPECT_EQ(st.Print.TitlePending, 0);
  EXPECT_EQ(st.Print.PageNoPending, 0);
  EXPECT_EQ(st.Print.TopOfPage, 0);
}

// With no title the number line has an empty title part; a 600 page holds three lines, so Kim
// starts page 2.
TEST_F(PrintTest, FirstPageNumberWithoutTitleAndPaperModes) {
  Make({{"Dune", "Herbert", "1", "1"}, {"Emma", "Austen", "1", "1"}, {"Kim", "Kipling", "1", "1"}});
  SimpleFormat();
  st.Report.CurrentReport[1] = {};
  st.Report.CurrentReport[2] = {};
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.PageNum = 2; });
  printer.Height = 600;
  // Paper mode 2 continues without a NEWPAGE; mode 1 also asks for a new sheet, answered by the
  // pushed OK.
  for (int16_t paper : {0, 1, 2}) {
    printer.Log.clear();
    st.Output.PaperMode = paper;
    StartPrinterJob();
    if (paper == 1) ui.PushAnswer(plat::MsgResult::OK);
    for (float n = 1; n <= 3; ++n) ASSERT_EQ(prn.PrintEntry(n, Entry(n)), 0);
    const std::string newPage = paper == 2 ? "" : "NEWPAGE\n";
    EXPECT_EQ(printer.Text(),
              "y=0 || @64 |1|\n"
              "y=200 |Dune|\n"
              "y=400 |Emma|\n" +
                  newPage +
                  "y=0 || @64 | 2|\n"
                  "y=200 |Kim|\n")
        << "paper mode " << paper;
  }
  // Only mode 1 showed a message, and exactly once.
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Insert a New Sheet of Paper in the Printer"});
}

// The 2000 × 1000 picture at zoom 50 prints 1000 × 500, so the next entry starts at y=500 instead
// of 200.
TEST_F(PrintTest, ATallPictureMakesTheBlockAsTallAsItself) {
  Make({{"Dune", "Herbert", "1", "1", false,
         "\x01"
         "cover.bmp"},
        {"Emma", "Austen", "1", "1"}});
  SimpleFormat();
  st.Report.CurrentReport[1] = {};
  st.Report.CurrentReport[2] = {};
  st.Catalog.CurrentSettings.PrintImages = 1;
  st.Catalog.CurrentSettings.ImageZoom = 50;
  printer.Pictures[dir / "cover.bmp"] = {2000, 1000};
  StartPrinterJob();
  ASSERT_EQ(prn.PrintEntry(1, Entry(1)), 0);
  ASSERT_EQ(prn.PrintEntry(2, Entry(2)), 0);
  EXPECT_EQ(printer.Text(),
            "y=0 |Dune|\n"
            "PICTURE " +
                (dir / "cover.bmp") +
                " 8600 0 1000 500\n"
                "y=500 |Emma|\n");
  // Over the page's end the picture's height decides the break.
  printer.Log.clear();
  // From 600 the 500-high picture would pass 1000 though a text line at 600 + 200 = 800 would fit,
  // so the page breaks first.
  printer.Height = 1000;
  st.Print.Y = 600;
  ASSERT_EQ(prn.PrintEntry(1, Entry(1)), 0);
  EXPECT_EQ(printer.Log.front(), "NEWPAGE");
}

TEST_F(PrintTest, MemoWrap) {
  const struct {
    const char* memo;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"abc def ghi", 8, {"abc def ", "ghi"}},    // cut after the last blank, which stays
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},  // no blank: cut at the width
      {"ab\r\ncd", 10, {"ab", "cd"}},             // CR LF ends a line
      {"ab\rcd", 10, {"ab", "cd"}},               // a lone CR takes no further character
      {"abc\r\nd", 4, {"abc", "d"}},              // a break at the width is not a break
      {"", 70, {""}},
      {"ab", 0, {"a", "b", ""}},  // width below 1 counts as 1
  };
  // WrapMemo returns the lines in order; an empty memo still gives one empty line.
  for (const auto& c : cases) EXPECT_EQ(PrintModule::WrapMemo(c.memo, c.width), c.lines) << c.memo << " at " << c.width;
}

// A memo longer than the room left on the page breaks onto new pages: no
// line of it, nor the blank line after it, is printed below the bottom.
TEST_F(PrintTest, ALongMemoBreaksOntoNewPagesAndStaysOnThem) {
  Make({{"Dune", "Herbert", "1", "1"}});
  SimpleFormat();
  // The page holds 10 lines; the entry takes the first.
  for (int lines : {25, 9, 8, 1}) {
    // Names the failing run by its memo length.
    SCOPED_TRACE(std::to_string(lines) + " memo lines");
    std::string text;
    std::vector<std::string> want;
    for (int i = 1; i <= lines; ++i) {
      want.push_back("memo line " + std::to_string(i));
      text += want.back() + (i < lines ? "\r\n" : "");
    }
    float memo = 0;
    // WriteMemo stores the text and sets memo to its number; 0 means it was written.
    ASSERT_EQ(WriteMemo(st, memo, text), 0);
    EntryRecord e = Entry(1);
    e.MemoNo = memo;
    printer.Log.clear();
    StartPrinterJob();
    EXPECT_EQ(prn.PrintEntry(1, e), 0);
    std::vector<std::string> printed;
    int pages = 1;
    for (const std::string& l : printer.Log) {
      if (l == "NEWPAGE") ++pages;
      if (l.rfind("y=", 0) != 0) continue;
      // No printed line may end below the page's bottom.
      EXPECT_LE(std::stoi(l.substr(2)) + printer.LineHeight, printer.Height) << l;
      const size_t from = l.find('|') + 1;
      const std::string line = l.substr(from, l.rfind('|') - from);
      // Memo lines are printed after a tab, which is stripped before comparing.
      if (line.rfind("\tmemo line ", 0) == 0) printed.push_back(line.substr(1));
    }
    EXPECT_EQ(printed, want);
    // The entry plus its memo lines fill pages of ten: 25 lines give 26, so 3 pages; 9 lines give
    // exactly 10, so 1 page, as the blank after the memo alone opens none.
    EXPECT_EQ(pages, (1 + lines + 9) / 10) << printer.Text();  // no page for the blank alone
  }
}

// Destination 3 writes plain lines ending in CR LF to the export file: headings at their columns,
// a separator per entry, a lone blank for an empty line, and the memo lines after a tab.
TEST_F(PrintTest, AsciiFileGolden) {
  Make({{"Dune", "Herbert", "1", "1"}, {"Dune", "Anderson", "1", "1"}, {"Emma", "Austen", "1", "1"}});
  float memo = 0;
  ASSERT_EQ(WriteMemo(st, memo, "First line\r\nsecond"), 0);
  EntryRecord first = Entry(1);
  first.MemoNo = memo;
  st.Report.CurrentReport = {};
  for (auto& c : st.Report.CurrentReport) c.LinesPerEntry = 2;
  st.Report.CurrentReport[0] = Col(20, 1, 1, 2);
  st.Report.CurrentReport[1] = Col(15, 2, 3, 2);
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
    v.ColHeadings = 1;
    v.Dashed = 1;
    v.LockTop = 1;
  });
  const std::string path = dir / "BOOKS.txt";
  // OpenFileWithPrompt gives a positive file number on success, checked next.
  st.Print.ExportFileNo = OpenFileWithPrompt(*st.Files, path, kModeOutput, 0, 0);
  ASSERT_GT(st.Print.ExportFileNo, 0);
  // From here every entry goes to the export file, not to the printer.
  st.Output.ReportDest = 3;
  st.Print.TopOfPage = -1;
  st.Print.TitlePending = -1;  // never written to a file
  st.Output.ReportTitle = "Books";
  EXPECT_EQ(prn.PrintEntry(1, first), 0);
  EXPECT_EQ(prn.PrintEntry(2, Entry(2)), 0);
  EXPECT_EQ(prn.PrintEntry(3, Entry(3)), 0);
  st.Files->Close(st.Print.ExportFileNo);
  EXPECT_EQ(ReadFile(path),
            "TITLE\r\n"
            "  AUTHOR\r\n" +
                kSep +
                " 1\r\n"
                " \r\n"
                "Dune\r\n"
                "  Herbert\r\n"
                "\tFirst line\r\n"
                "\tsecond\r\n"
                " \r\n" +
                kSep +
                " 2\r\n"
                "  Anderson\r\n" +
                kSep +
                " 3\r\n"
                " \r\n"
                "Emma\r\n"
                "  Austen\r\n");
  EXPECT_EQ(st.Print.TitlePending, 0);
  // No output reached the printer.
  EXPECT_TRUE(printer.Log.empty());
}

// The three failures each show a message, so each needs an answer pushed first.
TEST_F(PrintTest, OutputErrors) {
  Make({{"Dune", "Herbert", "1", "1"}});
  float memo = 0;
  ASSERT_EQ(WriteMemo(st, memo, "never printed"), 0);
  EntryRecord e = Entry(1);
  e.MemoNo = memo;
  SimpleFormat();
  // The block fails on the printer: its box, -1, and no memo.
  StartPrinterJob();
  // 1 makes a print fail on the printer.
  printer.FailPrint = 1;
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(prn.PrintEntry(1, e), -1);
  EXPECT_EQ(ui.Messages().back(), "Error:  482   Printer error");
  EXPECT_TRUE(printer.Log.empty());
  // A page break that fails: a beep, "Printer Error.", and the entry still goes out.
  printer.FailPrint = 0;
  printer.FailNewPage = 1;
  // Y already at the page height forces a page break before the entry.
  st.Print.Y = printer.Height;
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(prn.PrintEntry(1, Entry(1)), 0);
  EXPECT_EQ(ui.Messages().back(), "Printer Error.");
  // An ASCII file that is not open: -1 after the file's message.
  st.Output.ReportDest = 3;
  // 77 was never opened.
  st.Print.ExportFileNo = 77;
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(prn.PrintEntry(1, Entry(1)), -1);
  EXPECT_FALSE(ui.Messages().empty());
}
