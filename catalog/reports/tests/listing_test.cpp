// The main window's listings (ListingRules) and searches sent to the five
// report destinations, with the real print module over a recording
// printer, ASCII files in a scratch folder, a recording dBase III export
// and a scripted quick view; the totals; the print job; every early way
// out.
#include "storage/SaveMarkTesting.h"
#include "PrintTestSupport.h"

#include "forms/Prompts.h"
#include "mainwindow/MainWindowRules.h"
#include "platform/FileIoTesting.h"
#include "platform/Numbers.h"
#include "reports/LibraryDb3Export.h"

#include <cerrno>
#include <filesystem>
#include <functional>

using namespace printtest;

namespace {

// The test reads its `enabled` flag and its `panels` map.
class FakeScreen : public HeadlessScreen {};

// Writes one line per record into a text file standing for the table.
class FakeDb3 : public Db3Export {
public:
  // Lets each written record add its third line to Output.LineTotals[2], as the price total does
  // on the other destinations.
  CatalogState* st = nullptr;
  std::string name = "EXPORT";
  bool createFails = false, closeFails = false;
  std::string path;
  std::vector<std::string> records;
  std::string Db3ExportDialog() override { return name; }
  // Records the path and hands back handle 7 and 6 fields. It writes a small file, so a table left
  // behind can be found; with createFails it returns handle -1 and writes nothing.
  void Db3CreateFromCatalog(const std::string& p, int16_t& handle, int16_t& fields) override {
    path = p;
    handle = createFails ? -1 : 7;
    fields = 6;
    if (!createFails) std::ofstream(p) << "table";
  }
  // Keeps each record's first line and checks that writes use the handle from create.
  bool Db3WriteEntry(const EntryRecord& e, int16_t handle, int16_t) override {
    EXPECT_EQ(handle, 7);
    records.push_back(e.Lines[0]);
    st->Output.LineTotals[2] += plat::Val(e.Lines[2]);
    return true;
  }
  bool Db3Close(int16_t) override { return !closeFails; }
  // The record count reported in the summary is the number of records written.
  int32_t DbfRecordCount() const override { return int32_t(records.size()); }
};

// Stands in for every dialog and service the main window asks of its neighbours. Each hook is a
// std::function set in the constructor and defaults to acceptance.
class Neighbours : public NeighbourServices {
public:
  CatalogState& st;
  PrintModule& prn;
  RecordingPrinter& printer;
  FakeDb3 db3;
  // The list forms: true when accepted (none set: accepted).
  std::function<bool()> listRange, listAlpha, globalSearch;
  NeighbourServices::ReportTitle title{"1", ""};  // No Title
  // 0 returns `title`; any other value acts as a cancelled title prompt.
  int16_t titleAnswer = 0;
  std::vector<std::pair<float, int16_t>> quickViews;  // QView.ListPosition, Search.Kind
  Neighbours(CatalogState& s, PrintModule& p, RecordingPrinter& r) : st(s), prn(p), printer(r) {
    db3.st = &s;
    frmListRange = [this] { return listRange ? listRange() : true; };
    frmListAlpha = [this] { return listAlpha ? listAlpha() : true; };
    frmGlobalSearch = [this] { return globalSearch ? globalSearch() : true; };
    frmRTitle = [this] { return titleAnswer == 0 ? std::optional<ReportTitle>(title) : std::nullopt; };
    // Each quick view records the list position and search kind it was opened with.
    frmQView = [this] {
      quickViews.push_back({st.QView.ListPosition, st.Search.Kind});
      // The grid closes the index at the end of its page.
      if (st.Indexes.AlphaIndexHandle >= 0) IdxClose(st.Indexes.AlphaIndexHandle);
      st.Indexes.AlphaIndexHandle = -1;
    };
    // Entries are printed by the real print module onto the recording printer.
    PrintEntry = [this](float n, const EntryRecord& e) { return prn.PrintEntry(n, e); };
    Printer = [this]() -> PrinterPort* { return &printer; };
    Db3Exchange = [this]() -> Db3Export* { return &db3; };
  }
};

// A row of SimpleFormat as the file holds it.
std::string RowOf(const EntryRecord& e) {
  // Title padded to 22, author to 17, then price, with trailing spaces trimmed: Dune, Herbert,
  // 12.50 gives "Dune", 18 spaces, "Herbert", 10 spaces, "12.50".
  std::string row = Pad(e.Lines[0], 22) + Pad(e.Lines[1], 17) + e.Lines[2];
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// Counts shows and closes so a run can be required to close every progress display it opened.
class RecordingProgress : public ProgressView {
public:
  int shown = 0, closed = 0;
  void ShowProgress(double, double, const std::string&, bool) override { ++shown; }
  void SetProgressValue(double) override {}
  void CloseProgress() override { ++closed; }
};

// Each book is title, author, price and quantity; Emma is marked deleted. Prices total 35.75 and
// quantities 8 over all five.
const std::vector<Book> kBooks = {{"Dune", "Herbert", "12.50", "3"},
                                  {"Emma", "Austen", "7.25", "2", true},
                                  {"Kim", "Kipling", "3", "1"},
                                  {"Ulysses", "Joyce", "9", "1"},
                                  {"Walden", "Thoreau", "4", "1"}};

class Listings : public PrintTest {
protected:
  FakeScreen screen;
  Neighbours nb{st, prn, printer};
  RecordingProgress progress;
  std::unique_ptr<MainWindowRules> w;

  // The progress view and a yield that does nothing are set before the window rules are built.
  // Tests needing a cancel replace the yield.
  void SetUp() override {
    PrintTest::SetUp();
    ui.answerDefaults = true;
    st.Progress.SetView(&progress);
    st.Progress.SetYield([] {});
    w = std::make_unique<MainWindowRules>(st, screen, nb);
  }
  void MakeBooks() {
    Make(kBooks);
    SimpleFormat();
    st.Search.RangeStart = 1;
    st.Search.RangeEnd = 3;
    st.Search.Line = 0;
    st.Search.Text = "AU";
    st.Catalog.CurrentSettings.ChangeCase(false);
  }
  // The listing numbers match the search kind each listing leaves, which the quick view records;
  // any other number fails the test.
  void Run(int listing) {
    switch (listing) {
      case 2: w->Listings.ListRange(); break;
      case 3: w->Listings.ListAlpha(); break;
      case 6: w->Listings.GlobalSearch(); break;
      case 5: w->Listings.FindDeleted(); break;
      default: FAIL();
    }
  }
  // Printer rows are log lines starting "y="; the first four characters after '|' are kept, so
  // "y=0 |Dune   ..." gives "Dune".
  std::vector<std::string> PrintedRows() const {
    std::vector<std::string> rows;
    for (const std::string& l : printer.Log)
      if (l.rfind("y=", 0) == 0) rows.push_back(l.substr(l.find('|') + 1, 4));
    return rows;
  }
  // After any run, however it ends, the window must be enabled again, not busy, and have every
  // progress display closed.
  void ExpectWindowBack(const std::string& what) {
    EXPECT_TRUE(screen.enabled) << what;
    EXPECT_FALSE(ui.IsBusy()) << what;
    EXPECT_EQ(progress.shown, progress.closed) << what;
  }
};

}  // namespace

// Destinations are 0 the screen, 1 the printer, 2 quick view, 3 an ASCII file and 4 dBase III. The
// alphabetical list runs in title order and skips deleted Emma, giving 1, 3, 4, 5; Find Deleted
// finds only Emma.
TEST_F(Listings, FourListingsToFiveDestinations) {
  MakeBooks();
  const struct {
    int listing;
    std::vector<float> hits;
    int16_t browseMode;
    const char* panel;
  } listings[] = {{2, {1, 2, 3}, 5, "Seq List"},
                  {3, {1, 3, 4, 5}, 6, "Alpha List"},
                  {6, {2, 5}, 4, "Global Search"},
                  {5, {2}, 7, "Find Deleted"}};
  // Titles are indexed by entry number and cut to the four characters PrintedRows keeps; index 0
  // is never a hit.
  const char* const titles[] = {"", "Dune", "Emma", "Kim", "Ulys", "Wald"};
  for (const auto& l : listings) {
    for (int16_t dest = 0; dest <= 4; ++dest) {
      SCOPED_TRACE("listing " + std::to_string(l.listing) + " to " + std::to_string(dest));
      st.Output.ReportDest = dest;
      printer.Log.clear();
      nb.quickViews.clear();
      nb.db3.records.clear();
      ui.ClearTranscript();
      // Each run starts from an erased screen so browse mode and index state from the previous run
      // don't carry over.
      w->Entries.EraseScreen();
      const std::string ascii = dir / ("list" + std::to_string(l.listing) + ".txt");
      // Only the ASCII destination asks for a file name, so a name is queued only there.
      if (dest == 3) ui.PushFiles({ascii});
      Run(l.listing);
      ExpectWindowBack("after the run");
      const auto messages = ui.Messages();
      const size_t n = l.hits.size();
      switch (dest) {
        case 0:
          // On screen, the first hit becomes the current entry and the browse mode names the
          // listing.
          EXPECT_EQ(st.Catalog.CurrentEntryNo, l.hits.front());
          EXPECT_EQ(w->State.BrowseMode, l.browseMode);
          EXPECT_EQ(screen.panels["SearchMode"], l.panel);
          EXPECT_EQ(screen.panels["Entry"], "Entry # " + plat::SingleToText(l.hits.front()));
          EXPECT_TRUE(messages.empty());
          EXPECT_EQ(st.Indexes.AlphaIndexHandle >= 0, l.listing == 3) << "only the alphabetical list keeps its index";
          break;
        case 1: {
          std::vector<std::string> rows;
          for (float h : l.hits) rows.push_back(Pad(titles[int(h)], 4));
          std::vector<std::string> entries = PrintedRows();
          // Totals rows may follow the entries, so only the first n rows are compared.
          ASSERT_GE(entries.size(), rows.size());
          entries.resize(rows.size());
          EXPECT_EQ(entries, rows);
          EXPECT_EQ(printer.Log.back(), "ENDDOC");
          ASSERT_EQ(messages.size(), 1u);
          // rfind at position 0 tests for a prefix; the totals that follow are not checked here.
          EXPECT_EQ(messages[0].rfind("Printed " + std::to_string(n) + " entries.\n\nTOTALS:\n\n", 0), 0u)
              << messages[0];
          break;
        }
        case 2:
          ASSERT_EQ(nb.quickViews.size(), 1u);
          EXPECT_EQ(nb.quickViews[0].first, l.hits.front());
          EXPECT_EQ(nb.quickViews[0].second, l.listing);
          EXPECT_TRUE(messages.empty());
          EXPECT_EQ(st.Indexes.AlphaIndexHandle, -1);
          break;
        case 3: {
          const std::string text = ReadFile(ascii);
          std::string expected;
          // Rows end in CR LF; the totals block after them is left unchecked.
          for (float h : l.hits) expected += RowOf(Entry(h)) + "\r\n";
          EXPECT_EQ(text.substr(0, expected.size()), expected);
          ASSERT_EQ(messages.size(), 1u);
          EXPECT_EQ(messages[0].rfind("Wrote " + std::to_string(n) + " entries to ASCII file: " + ascii, 0), 0u);
          break;
        }
        case 4:
          EXPECT_EQ(nb.db3.records.size(), n);
          EXPECT_EQ(nb.db3.path, dir / "EXPORT.DBF");
          ASSERT_EQ(messages.size(), 1u);
          EXPECT_EQ(messages[0].rfind("Wrote " + std::to_string(n) + " entries to DBASE III file: " + nb.db3.path, 0),
                    0u);
          break;
      }
      // Every destination but the screen ends with an erased screen and the index closed.
      if (dest != 0) {
        EXPECT_EQ(w->State.BrowseMode, 1) << "the screen is erased";
        EXPECT_EQ(st.Indexes.AlphaIndexHandle, -1);
      }
      if (dest == 2) {
        EXPECT_EQ(st.QView.ListPosition, l.hits.front());
      }
    }
  }
}

TEST_F(Listings, SearchesRouteThroughTheSameDestinations) {
  MakeBooks();
  st.Search.Criteria[0] = Criterion{1, "o"};  // Joyce, Thoreau
  st.Search.CriteriaCount = 1;
  for (int16_t kind : {1, 0}) {
    st.Search.Kind = kind;
    st.Search.Line = 0;
    if (kind == 0) st.Search.Criteria[0] = Criterion{0, "U"};
    st.Output.ReportDest = 3;
    const std::string ascii = dir / "search.txt";
    ui.ClearTranscript();
    ui.PushFiles({ascii});
    // The second pass finds the first pass's file, so a Yes answers the overwrite question.
    if (FileExists(ascii)) ui.PushAnswer(plat::MsgResult::Yes);
    w->Searches.RunSearch();
    ExpectWindowBack("search");
    const size_t hits = kind == 1 ? 2 : 1;
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back().rfind("Wrote " + std::to_string(hits) + " entries to ASCII file: " + ascii, 0), 0u);
  }
}

TEST_F(Listings, TotalsBlocksAndSummaries) {
  MakeBooks();
  // The values 55.00 = 12.50*3 + 7.25*2 + 3*1 over entries 1 to 3 match price times quantity. QTY
  // prints 0.00 because the format does not place it.
  st.Report.CurrentReport[4] = {{' ', ' '}, 10, 1, 60, 1, {' ', ' '}};  // VALUE, calculated
  st.Output.ReportDest = 3;
  const std::string ascii = dir / "totals.txt";
  ui.PushFiles({ascii});
  w->Listings.ListRange();
  // The file: three rows and the totals of the placed totaled lines.
  const std::string file = ReadFile(ascii);
  const std::string block =
      "          TOTAL VALUE(S) BY LINE:\r\n \r\n"
      "               PRICE         : 22.75\r\n"
      "               QTY           : 0.00\r\n"
      "               VALUE         : 55.00\r\n";
  ASSERT_GE(file.size(), block.size());
  EXPECT_EQ(file.substr(file.size() - block.size()), block);
  EXPECT_EQ(ui.Messages().back(), "Wrote 3 entries to ASCII file: " + ascii +
                                      "\n\nTOTALS:\n\n"
                                      "PRICE         \t\t:\t22.75\n"
                                      "QTY           \t\t:\t0.00\n"
                                      "VALUE         \t\t:\t55.00\n");
  // View > Totals: every entry, deleted and calculated lines included.
  ui.ClearTranscript();
  // Totals covers all five entries, the deleted one included: price 35.75, quantity 8 and value 55
  // + 9 + 4 = 68.
  w->Listings.Totals();
  ExpectWindowBack("totals");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"\n\nTOTALS:\n\n"
                                                    "PRICE         \t\t:\t35.75\n"
                                                    "QTY           \t\t:\t8.00\n"
                                                    "VALUE         \t\t:\t68.00\n"});
  // Labels: no title asked, no totals block printed.
  st.Output.PaperMode = 2;
  st.Output.ReportDest = 1;
  printer.Log.clear();
  ui.ClearTranscript();
  w->Listings.FindDeleted();
  for (const std::string& l : printer.Log) EXPECT_EQ(l.find("TOTAL VALUE"), std::string::npos);
  // Find Deleted prints only Emma, and labels get no title prompt.
  EXPECT_EQ(ui.Messages().front().rfind("Printed 1 entries.", 0), 0u);
  // The Standard format.
  EXPECT_EQ(StandardFormat(1234567.891), "1,234,567.89");
  EXPECT_EQ(StandardFormat(-0.004), "0.00");
  EXPECT_EQ(StandardFormat(-1000), "-1,000.00");
}

TEST_F(Listings, NoHitsAndEmptyFiles) {
  MakeBooks();
  // "nowhere" matches no entry in any listing.
  st.Search.Text = "nowhere";
  const struct {
    int listing;
    int16_t dest;
    const char* noHit;
    bool fileKept;
    const char* summary;  // "" none
  } cases[] = {
      {6, 3, "No Matches Found", false, ""},
      {6, 4, "No Matches Found", false, ""},
      {6, 1, "No Matches Found", true, "Printed 0 entries."},
      {6, 0, "No Matches Found", true, ""},
  };
  // Each case beeps once and says "No Matches Found". File destinations leave no file, the printer
  // still reports 0 entries, and the screen adds no summary.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.listing) + " to " + std::to_string(c.dest));
    st.Output.ReportDest = c.dest;
    ui.ClearTranscript();
    const std::string ascii = dir / "none.txt";
    if (c.dest == 3) ui.PushFiles({ascii});
    Run(c.listing);
    ExpectWindowBack("no hit");
    const auto messages = ui.Messages();
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.noHit);
    EXPECT_EQ(ui.BeepCount(), 1);
    if (*c.summary) {
      ASSERT_EQ(messages.size(), 2u);
      EXPECT_EQ(messages[1].rfind(c.summary, 0), 0u);
    } else {
      EXPECT_EQ(messages.size(), 1u);
    }
    if (c.dest == 3) {
      EXPECT_FALSE(FileExists(ascii));
    }
    if (c.dest == 4) {
      EXPECT_FALSE(FileExists(nb.db3.path));
    }
  }
  // Find Deleted over a catalog without deleted entries.
  st.Output.ReportDest = 3;
  ui.ClearTranscript();
  // Rewriting Emma as active leaves no deleted entry, so Find Deleted says so and the queued file
  // is never created.
  EntryRecord e = Entry(2);
  e.Status = kStatusActive;
  WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, 2,
             st.Catalog.CatalogFileNo);
  ui.PushFiles({dir / "deleted.txt"});
  w->Listings.FindDeleted();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Deleted Records Found"});
  EXPECT_FALSE(FileExists(dir / "deleted.txt"));
}

TEST_F(Listings, AlphabeticalEndPointAndDbfRecordCount) {
  MakeBooks();
  st.Search.EndCriteria[0] = Criterion{0, "L"};
  st.Search.EndCriteriaCount = 1;
  st.Output.ReportDest = 1;
  w->Listings.ListAlpha();
  // Dune and Kim; Ulysses is past the end point and neither printed nor counted.
  std::vector<std::string> rows = PrintedRows();
  rows.resize(std::min<size_t>(rows.size(), 2));
  EXPECT_EQ(rows, (std::vector<std::string>{"Dune", "Kim "}));
  EXPECT_EQ(ui.Messages().back().rfind("Printed 2 entries.", 0), 0u);
  // The end point is cleared after the walk, so the next alphabetical list runs to the end.
  EXPECT_EQ(st.Search.EndCriteriaCount, 0) << "the end point is used up";
  // Global Search to dBase III counts the table's records.
  st.Output.ReportDest = 4;
  ui.ClearTranscript();
  // "AU" still finds Austen and Thoreau, and the summary takes its count from DbfRecordCount.
  w->Listings.GlobalSearch();
  EXPECT_EQ(ui.Messages().back().rfind("Wrote 2 entries to DBASE III file: ", 0), 0u);
  // A start point that finds no key.
  st.Search.StartCriteria[0] = Criterion{0, "ZZZ"};
  st.Search.StartCriteriaCount = 1;
  ui.ClearTranscript();
  w->Listings.ListAlpha();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Matches Found"});
  ExpectWindowBack("no start key");
}

// Each way out is tried in the range listing and in the global search. None may produce a summary
// or touch the existing exists.txt, and a failed table create leaves no EXPORT.DBF.
TEST_F(Listings, EarlyWaysOut) {
  MakeBooks();
  std::ofstream(dir / "exists.txt") << "old";
  const struct {
    const char* what;
    int16_t dest;
    std::function<void()> script;
    const char* fileLeft;  // a file that must not be there ("" none)
  } cases[] = {
      {"save dialog cancelled", 3, [this] { ui.PushFiles({}); }, ""},
      {"overwrite refused", 3,
       [this] {
         ui.PushFiles({dir / "exists.txt"});
         ui.PushAnswer(plat::MsgResult::No);
       },
       ""},
      {"file fails to open", 3, [this] { ui.PushFiles({dir / "no/such/folder.txt"}); }, ""},
      {"table fails to create", 4, [this] { nb.db3.createFails = true; }, "EXPORT.DBF"},
      {"title cancelled", 1, [this] { nb.titleAnswer = -1; }, ""},
      {"abort from PrintEntry", 1, [this] { printer.FailPrint = 1; }, ""},
  };
  for (int listing : {2, 6}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " in listing " + std::to_string(listing));
      st.Output.ReportDest = c.dest;
      // The fresh copy resets the fake's flags and records, but its catalog pointer is null, so it
      // is set again.
      nb.db3 = FakeDb3();
      nb.db3.st = &st;
      nb.titleAnswer = 0;
      printer.FailPrint = 0;
      printer.Prints = 0;
      printer.Log.clear();
      ui.ClearTranscript();
      // A table from an earlier case is removed so the check sees only this run's output.
      std::filesystem::remove(dir / "EXPORT.DBF");
      c.script();
      Run(listing);
      ExpectWindowBack(c.what);
      if (*c.fileLeft) {
        EXPECT_FALSE(FileExists(dir / c.fileLeft));
      }
      for (const std::string& m : ui.Messages()) EXPECT_EQ(m.find("entries"), std::string::npos) << "no summary";
      EXPECT_EQ(ReadFile(dir / "exists.txt"), "old");
      // Even an abort inside PrintEntry ends the printer document.
      if (std::string(c.what) == "abort from PrintEntry") {
        EXPECT_EQ(printer.Log.back(), "ENDDOC");
      }
    }
  }
}

// The yield hook presses Cancel on its third call. What was written before the cancel is kept with
// its totals, and the summary counts it.
TEST_F(Listings, CancelMidWalkKeepsThePartialOutput) {
  std::vector<Book> many;
  for (int i = 0; i < 200; ++i) many.push_back({"Book", "Writer", "1", "1"});
  Make(many);
  SimpleFormat();
  st.Output.ReportDest = 3;
  int yields = 0;
  st.Progress.SetYield([&] {
    if (++yields == 3) st.Progress.CancelPressed();
  });
  const std::string ascii = dir / "cancel.txt";
  ui.PushFiles({ascii});
  w->Listings.GlobalSearch();  // Search.Text "" occurs everywhere: every entry is a hit until Cancel
  ExpectWindowBack("cancel");
  const std::string summary = ui.Messages().back();
  ASSERT_EQ(summary.rfind("Wrote ", 0), 0u);
  // Skips "Wrote " and reads the count at the start of the summary.
  const int written = std::stoi(summary.substr(6));
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 200);
  // Every price is 1, so the price total equals the number written.
  EXPECT_NE(summary.find("PRICE         \t\t:\t" + StandardFormat(written)), std::string::npos);
  EXPECT_NE(ReadFile(ascii).find("TOTAL VALUE(S) BY LINE:"), std::string::npos);
}

// The ASCII file is written beside an existing one and replaces it only
// when complete: a listing whose writes fail leaves the old file as it was
// and nothing of its own.
TEST_F(Listings, AFailedAsciiFileKeepsTheOldFile) {
  MakeBooks();
  SimpleFormat();
  const std::string ascii = dir / "keep.txt";
  // An old file of that name exists before the listing.
  std::ofstream(ascii) << "old";
  st.Output.ReportDest = 3;
  {
    plat::io::fault::ScopedFaults faults;
    // Every write in this scope fails with EIO from the first one on.
    plat::io::fault::FailNthCall(1, EIO, true, plat::io::fault::Op::Write);
    ui.PushFiles({ascii});
    ui.PushAnswer(plat::MsgResult::Yes);
    w->Listings.ListRange();
  }
  ExpectWindowBack("failed writes");
  EXPECT_EQ(ReadFile(ascii), "old");
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind(".keep.txt", 0), std::string::npos) << e.path();
  for (const std::string& m : ui.Messages()) EXPECT_EQ(m.find("entries"), std::string::npos) << "no summary";

  // Without faults, a second run replaces the old file, with Yes given to the overwrite prompt.
  ui.PushFiles({ascii});
  ui.PushAnswer(plat::MsgResult::Yes);
  w->Listings.ListRange();
  EXPECT_NE(ReadFile(ascii).find("TOTAL VALUE(S) BY LINE:"), std::string::npos);
}

// Every write and the flush of an ASCII file longer than the output buffer
// is checked before it replaces the old file: a failure at any one of them
// (once, or from there on as on a full disk) leaves the old file, nothing
// of its own and no summary, and is said once.
TEST_F(Listings, AnAsciiFileWithAnyFailedWriteKeepsTheOldFile) {
  // 2000 rows make the file larger than 64 KiB, so it takes more than one buffered write before
  // the flush.
  std::vector<Book> many(2000, Book{"A book of some length", "Writer", "1", "1"});
  Make(many);
  SimpleFormat();
  st.Output.ReportDest = 3;
  const std::string ascii = dir / "keep.txt";
  namespace fault = plat::io::fault;
  auto run = [&] {
    ui.PushFiles({ascii});
    ui.PushAnswer(plat::MsgResult::Yes);
    w->Listings.GlobalSearch();  // Search.Text "" occurs everywhere: every entry is a hit
  };
  int64_t calls = 0;
  {
    fault::ScopedFaults faults;
    // A failure set at INT64_MAX does not fire in this run, so the scope only counts the writes of
    // a full run.
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    std::ofstream(ascii) << "old";
    run();
    calls = fault::CallCount(fault::Op::Write);
  }
  ASSERT_GT(ReadFile(ascii).size(), size_t(64 * 1024));
  ASSERT_GE(calls, 3);  // two blocks and the flush
  // Every write index is failed in turn, once and then persistently, including the final flush.
  for (const bool persistent : {false, true}) {
    for (int64_t n = 1; n <= calls; ++n) {
      const std::string what = std::to_string(n) + (persistent ? " on" : " once");
      std::ofstream(ascii, std::ios::trunc) << "old";
      ui.ClearTranscript();
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
        run();
      }
      ExpectWindowBack(what);
      EXPECT_EQ(ReadFile(ascii), "old") << what;
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".keep.txt", 0), std::string::npos) << what << e.path();
      std::vector<std::string> said;
      for (const std::string& m : ui.Messages())
        if (m.find("Disk full") != std::string::npos) said.push_back(m);
      // Exactly one message mentions the full disk; it gives the error and says the old file is
      // kept.
      EXPECT_EQ(said, std::vector<std::string>{"Error:  61   Disk full\nUnable to write " + ascii +
                                               ": Disk full. Nothing was written into it; the file of that name "
                                               "from before is kept."})
          << what;
      for (const std::string& m : ui.Messages()) EXPECT_EQ(m.find("entries"), std::string::npos) << what;
    }
  }
}

TEST_F(Listings, PrintJobAndPrintCurrentEntry) {
  MakeBooks();
  // An old title is not printed after "No Title".
  int16_t cancel = 0;
  st.Print.TitlePending = -1;
  st.Output.ReportTitle = "Old";
  nb.title = {"1", ""};
  // With "No Title" chosen, the old title is not printed. The job starts at page 1 with top of
  // page and the page number pending.
  w->Listings.Destinations().BeginPrintJob(cancel);
  EXPECT_EQ(cancel, 0);
  EXPECT_EQ(st.Print.TitlePending, 0);
  EXPECT_EQ(st.Print.PageNumber, 1);
  EXPECT_EQ(st.Print.TopOfPage, -1);
  EXPECT_EQ(st.Print.PageNoPending, -1);
  // Two Print Current Entry and Eject Page: one page.
  st.Catalog.CurrentEntryNo = 1;
  st.Catalog.CurrentEntry = Entry(1);
  printer.Log.clear();
  st.Print.Y = 0;
  st.Print.TopOfPage = 0;
  w->Listings.PrintCurrentEntry();
  w->Listings.PrintCurrentEntry();
  w->Listings.EjectPage();
  EXPECT_EQ(printer.Text(), "y=0 |" + Pad("Dune", 22) + Pad("Herbert", 17) + "12.50|\n" + "y=200 |" + Pad("Dune", 22) +
                                Pad("Herbert", 17) + "12.50|\n" + "ENDDOC\n");
  EXPECT_EQ(st.Print.Y, 0);
  EXPECT_EQ(st.Output.ReportDest, 0) << "the destination is put back";
  // Without a selected format.
  st.Catalog.CurrentSettings.ChangeReport("");
  ui.ClearTranscript();
  w->Listings.PrintCurrentEntry();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No report format has been selected."});
}

TEST_F(Listings, PrintReportRunsTheListingsOnThePrinter) {
  MakeBooks();
  struct PrintChoice : Neighbours {
    PrintChoice(CatalogState& s, PrintModule& p, RecordingPrinter& r) : Neighbours(s, p, r) {
      // The print dialog's choice is the tag; each tag tried prints something and leaves the
      // destination at 0.
      frmPrintReport = [this] { return tag; };
    }
    int tag = 0;
  };
  PrintChoice choice(st, prn, printer);
  MainWindowRules rules(st, screen, choice);
  for (int tag : {1, 2, 4, 5}) {
    ui.ClearTranscript();
    choice.tag = tag;
    st.Output.ReportDest = 0;
    rules.Searches.PrintReport();
    EXPECT_EQ(st.Output.ReportDest, 0);
    ASSERT_FALSE(ui.Messages().empty()) << tag;
    EXPECT_EQ(ui.Messages().back().rfind("Printed ", 0), 0u) << tag;
  }
}

TEST_F(Listings, RealDbaseTablesFromTheExchangeLibrary) {
  MakeBooks();
  struct WithTables : Neighbours {
    WithTables(CatalogState& s, PrintModule& p, RecordingPrinter& r) : Neighbours(s, p, r) {
      Db3ExportDialog = [] { return std::string("LISTED"); };
      // The real exchange library writes the table under the name the export dialog returns.
      Db3Exchange = [this]() -> Db3Export* { return &real; };
    }
    LibraryDb3Export real{st, *this};
  };
  WithTables tables(st, prn, printer);
  MainWindowRules rules(st, screen, tables);
  st.Output.ReportDest = 4;
  rules.Listings.GlobalSearch();  // "AU": Austen (deleted) and Thoreau
  ExpectWindowBack("dBase III");
  const std::string path = dir / "LISTED.DBF";
  const std::string table = ReadFile(path);
  ASSERT_GT(table.size(), 8u);
  // Header bytes 4 and 5, read little-endian, hold the record count: 2 for Austen and Thoreau.
  EXPECT_EQ(uint8_t(table[4]) | uint8_t(table[5]) << 8, 2) << "the header's record count";
  EXPECT_EQ(ui.Messages().back().rfind("Wrote 2 entries to DBASE III file: " + path, 0), 0u);
  // The price total is 7.25 + 4 = 11.25 for the two entries written.
  EXPECT_NE(ui.Messages().back().find("PRICE         \t\t:\t11.25"), std::string::npos) << ui.Messages().back();
  // A listing without a hit leaves no table behind.
  ui.ClearTranscript();
  // With no hit, the real library leaves no table file behind.
  st.Search.Text = "nowhere";
  rules.Listings.GlobalSearch();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Matches Found"});
  EXPECT_FALSE(FileExists(path));
}
