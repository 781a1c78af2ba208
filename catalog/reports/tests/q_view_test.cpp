// The quick view without its window: the pages of every walk, the edit of
// a cell, Print All, Play All and the column widths.
#include "storage/SaveMarkTesting.h"
#include "PrintTestSupport.h"

#include "platform/Ini.h"
#include "testsupport/Files.h"
#include "reports/QViewRules.h"
#include "storage/Criteria.h"

#include <cstdio>

using namespace printtest;

namespace {

class QvNeighbours : public NeighbourServices {
public:
  PrintModule& prn;
  RecordingPrinter& printer;
  QvNeighbours(PrintModule& p, RecordingPrinter& r) : prn(p), printer(r) {
    PrintEntry = [this](float n, const EntryRecord& e) { return prn.PrintEntry(n, e); };
    Printer = [this]() -> PrinterPort* { return &printer; };
    PrepareExport = [this] { return prepare; };
    ExportEntries = [this] { exportedFrom.push_back(st->Catalog.CurrentEntryNo); };
  }
  // The export: refused or allowed, and the entry it starts from.
  int16_t prepare = 0;
  CatalogState* st = nullptr;
  std::vector<float> exportedFrom;
};

class Player : public MainWindowServices {
public:
  int stops = 0;
  std::vector<std::string> played;
  void SetPanel(const std::string&, const std::string&) override {}
  std::string Panel(const std::string&) const override { return ""; }
  std::string AttachmentText() const override { return ""; }
  void SetAttachmentText(const std::string&) override {}
  void EnableCatalogCommands() override {}
  void DisableBrowse() override {}
  bool SpeedSearchVisible(int) const override { return false; }
  std::string SpeedSearchCaption(int) const override { return ""; }
  void SetMainWindowEnabled(bool) override {}
  void StopPlayer() override { ++stops; }
  void PlayInPlayer(const std::string& path) override { played.push_back(path); }
};

class QView : public PrintTest {
protected:
  QvNeighbours nb{prn, printer};
  Player player;
  QuickView qv{st, &nb, &player};

  // Book00 to Book49; every tenth from Book09 on deleted; authors A and B
  // in turn; Book00 to Book02 with a sound.
  void MakeFifty() {
    std::vector<std::string> titles, authors, files;
    std::vector<Book> books;
    for (int i = 0; i < 50; ++i) {
      char t[16];
      std::snprintf(t, sizeof t, "Book%02d", i);
      titles.push_back(t);
      authors.push_back(i % 2 ? "B" : "A");
      files.push_back(i < 3 ? "song" + std::to_string(i) + ".wav\x01" : "");
    }
    for (int i = 0; i < 50; ++i)
      books.push_back(
          {titles[size_t(i)].c_str(), authors[size_t(i)].c_str(), "1", "1", i % 10 == 9, files[size_t(i)].c_str()});
    Make(books);
    st.QView.NewCatalog = -1;
  }
  std::vector<int> Pages(int16_t kind) {
    st.Search.Kind = kind;
    std::vector<int> sizes;
    qv.Load(100);
    sizes.push_back(int(qv.Rows.size()));
    for (int guard = 0; qv.MoreVisible && guard < 10; ++guard) {
      EXPECT_EQ(st.Indexes.AlphaIndexHandle, -1);
      sizes.push_back(qv.FillNextPage(-1));
    }
    return sizes;
  }
  void OpenAlpha(const std::string& key) {
    st.Search.Line = 0;
    st.Indexes.AlphaIndexHandle = OpenLineIndex(st.Paths, 0, st.Catalog.CurrentHeader, st.Catalog.CatalogName, 0);
    ASSERT_GE(st.Indexes.AlphaIndexHandle, 0);
    st.QView.AlphaKey = key;
    st.QView.ListPosition =
        key.empty() ? IdxFirst(st.Indexes.AlphaIndexHandle) : IdxFind(st.Indexes.AlphaIndexHandle, key);
  }
};

}  // namespace

TEST_F(QView, EveryKindPagesBy23) {
  MakeFifty();
  st.QView.ListPosition = 1;
  st.Search.RangeEnd = 50;
  EXPECT_EQ(Pages(2), (std::vector<int>{23, 23, 4}));
  st.QView.ListPosition = 1;
  EXPECT_EQ(Pages(5), (std::vector<int>{5}));
  st.QView.ListPosition = 1;
  st.Search.Text = "book";
  EXPECT_EQ(Pages(6), (std::vector<int>{23, 23, 4}));
  st.QView.ListPosition = 1;
  st.Search.Criteria[0] = Criterion{1, "A"};
  st.Search.CriteriaCount = 1;
  EXPECT_EQ(Pages(1), (std::vector<int>{23, 2}));
  OpenAlpha("");
  EXPECT_EQ(Pages(3), (std::vector<int>{23, 22}));
  EXPECT_EQ(qv.Rows[23].Cells[0], "Book25") << "More went on from where the page ended";
  st.Search.Criteria[0] = Criterion{0, "Book1"};
  OpenAlpha("Book1");
  EXPECT_EQ(Pages(0), (std::vector<int>{9}));
  EXPECT_EQ(qv.MoreVisible, false);
}

// The sequential list of a sorted catalog: the chain 24 -> 23 -> ... -> 1
// (10 and 20 deleted since the sort), then the active entries outside it
// (saved since the sort; 30, 40 and 50 are deleted) by number, 23 a page.
// A chain that runs in a circle ends, each entry listed once.
TEST_F(QView, SortedChainPagesEntriesSavedSinceTheSortAndCycles) {
  MakeFifty();
  st.Search.CriteriaCount = 0;
  auto link = [&](float n, float next, float prev) {
    EntryRecord e = Entry(n);
    e.NextEntry = next;
    e.PrevEntry = prev;
    ASSERT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, n,
                         st.Catalog.CatalogFileNo),
              0);
  };
  for (float n = 1; n <= 24; ++n) link(n, n == 1 ? 1 : n - 1, n == 24 ? 24 : n + 1);
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
    v.SortFlag = 1.0f;
    v.FirstSorted = 24;
    v.LastSorted = 1;
  });
  auto listed = [&] {
    std::vector<int> rows;
    for (const auto& r : qv.Rows) rows.push_back(int(r.EntryNo));
    return rows;
  };
  std::vector<int> expected;
  for (int n = 24; n >= 1; --n) expected.push_back(n);
  for (int n = 25; n <= 50; ++n)
    if (n % 10 != 0) expected.push_back(n);
  st.QView.ListPosition = 24;
  EXPECT_EQ(Pages(4), (std::vector<int>{23, 23, 1}));
  EXPECT_EQ(listed(), expected);
  link(3, 10, 4);  // back into the chain
  st.QView.ListPosition = 24;
  Pages(4);
  std::vector<int> rows = listed();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << "an entry listed twice";
  EXPECT_GE(rows.size(), 45u);
  EXPECT_FALSE(qv.MoreVisible);
}

TEST_F(QView, CaptureTable) {
  MakeFifty();
  st.Catalog.Formulas[4].Active = -1;
  st.Catalog.CurrentHeader.LineLengths[4] = 10;
  st.QView.ListPosition = 9;
  st.Search.RangeEnd = 11;
  st.Search.Kind = 2;
  qv.Load(100);
  ASSERT_EQ(qv.Rows.size(), 3u);  // Book08, Book09 (deleted), Book10
  ASSERT_EQ(qv.ColumnLines[0], 0);
  const struct {
    const char* what;
    int row, col;
    const char* text;
    int16_t readOnly, viewOnly;
    bool written;
    const char* stored;  // line 0 of the entry afterwards
  } cases[] = {
      {"unchanged text writes nothing", 0, 0, "Book08", 0, 0, false, "Book08"},
      {"padded text stored", 0, 0, "Atlas", 0, 0, true, "Atlas"},
      {"read-only catalog", 0, 0, "Zed", -1, 0, false, "Atlas"},
      {"view-only run", 0, 0, "Zed", 0, -1, false, "Atlas"},
      {"a text longer than the line is cut", 2, 0, "A title far longer than twenty", 0, 0, true,
       "A title far longer t"},
      {"a deleted entry", 1, 0, "Gone", 0, 0, true, "Gone"},
  };
  for (const auto& c : cases) {
    st.Catalog.CatalogReadOnly = c.readOnly;
    st.Program.ViewOnly = c.viewOnly;
    EXPECT_EQ(qv.Capture(c.row, c.col, c.text), c.written) << c.what;
    EXPECT_EQ(Entry(qv.Rows[size_t(c.row)].EntryNo).Lines[0], Pad(c.stored, 20)) << c.what;
    if (c.written) {
      EXPECT_EQ(qv.Rows[size_t(c.row)].Cells[0], c.text) << "the cell shows the text as typed";
    }
  }
  st.Catalog.CatalogReadOnly = st.Program.ViewOnly = 0;
  // Keys follow the edit, and a deleted entry gets none.
  const int16_t h = OpenLineIndex(st.Paths, 0, st.Catalog.CurrentHeader, st.Catalog.CatalogName, 0);
  EXPECT_EQ(IdxFind(h, "Atlas"), 9);
  EXPECT_NE(IdxFind(h, "Gone"), 10);
  EXPECT_NE(IdxFind(h, "Book08"), 9);
  IdxClose(h);
  // The calculated column is locked.
  const auto it = std::find(qv.ColumnLines.begin(), qv.ColumnLines.end(), 4);
  ASSERT_NE(it, qv.ColumnLines.end());
  const int calc = int(it - qv.ColumnLines.begin());
  EXPECT_TRUE(qv.CellLocked(calc));
  EXPECT_FALSE(qv.Capture(0, calc, "99"));
  EXPECT_EQ(qv.MaxLength(0), 20);
  // Close with the edit box up writes without comparing.
  qv.CloseWithEdit(0, 1, "Smith");
  EXPECT_EQ(Entry(9).Lines[1], Pad("Smith", 15));
}

// Another program's Edit Catalog widens AUTHOR (line 1, after TITLE's 20)
// from 15 to 18 while the quick view is up: a new BOOKS.DAT with three more
// blanks in each entry is renamed over the old one.
namespace {
void WidenAuthorAsAnotherProgram(const std::string& folder, size_t oldLength) {
  const std::string path = JoinPath(folder, "BOOKS.DAT");
  const std::string old = testsupport::ReadFile(path);
  std::string out = old.substr(0, oldLength) + std::string(3, '\0');
  out[4 + 2] = 18;
  out[46] = char(uint8_t(oldLength + 3));
  out[47] = char(uint8_t((oldLength + 3) >> 8));
  for (size_t at = oldLength; at + oldLength <= old.size(); at += oldLength)
    out += old.substr(at, oldLength).insert(4 + 20 + 15, "   ");
  testsupport::WriteFile(path + ".new", out);
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}
}  // namespace

// A cell edited after that is not written into the old file: the user is
// told what was typed, and the next edit lands in the new one.
TEST_F(QView, ACellEditAfterAnotherProgramsEditCatalogIsToldAndLandsInTheNewFile) {
  MakeFifty();
  st.QView.ListPosition = 1;
  st.Search.RangeEnd = 3;
  st.Search.Kind = 2;
  qv.Load(100);
  ASSERT_EQ(qv.ColumnLines[1], 1);
  WidenAuthorAsAnotherProgram(st.Paths.CatalogDir, size_t(st.Catalog.CurrentHeader.RecordLength));
  ui.answerDefaults = true;
  ui.ClearTranscript();
  EXPECT_FALSE(qv.Capture(0, 1, "Smith"));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].find("AUTHOR of entry 1 was not changed; the text typed was: Smith."), std::string::npos)
      << ui.Messages()[0];
  EXPECT_EQ(st.Catalog.CurrentHeader.LineLengths[1], 18);
  EXPECT_EQ(Entry(1).Lines[1], Pad("A", 18));
  EXPECT_TRUE(qv.Capture(0, 1, "Smith"));
  EXPECT_EQ(Entry(1).Lines[0], Pad("Book00", 20));
  EXPECT_EQ(Entry(1).Lines[1], Pad("Smith", 18));
  EXPECT_TRUE(WholeAndCount(st.Paths.CatalogDir, "BOOKS").first);
}

TEST_F(QView, PlayAllTakesTheVisibleRows) {
  MakeFifty();
  st.QView.ListPosition = 1;
  st.Search.RangeEnd = 10;
  st.Search.Kind = 2;
  qv.Load(100);
  qv.PlayAll(1, 4);  // rows 1 to 4: Book01, Book02 have sounds
  EXPECT_EQ(player.stops, 1);
  ASSERT_EQ(player.played, std::vector<std::string>{dir / "playlist.ply"});
  const std::string pl = dir / "playlist.ply";
  EXPECT_EQ(plat::GetPrivateProfileInt("PlayList", "Count", 0, pl), 2);
  EXPECT_EQ(plat::GetPrivateProfileString("PlayList", "Song1", "", pl, 200), dir / "song1.wav");
  EXPECT_EQ(plat::GetPrivateProfileString("PlayList", "Song2", "", pl, 200), dir / "song2.wav");
  // Rows without a sound: the old list goes, nothing is played.
  qv.PlayAll(5, 9);
  EXPECT_FALSE(FileExists(pl));
  EXPECT_EQ(player.played.size(), 1u);
}

TEST_F(QView, PrintAll) {
  MakeFifty();
  SimpleFormat();
  st.Report.CurrentReport[1] = {};
  st.Report.CurrentReport[2] = {};
  st.QView.ListPosition = 1;
  st.Search.RangeEnd = 3;
  st.Search.Kind = 2;
  qv.Load(100);
  st.Print.TopOfPage = 0;
  qv.PrintAll();
  EXPECT_EQ(printer.Text(), "y=0 |Book00|\ny=200 |Book01|\ny=400 |Book02|\nENDDOC\n");
  EXPECT_EQ(st.Output.ReportDest, 2);
  // A failing entry ends the loop and the document.
  printer.Log.clear();
  printer.FailPrint = 2;
  printer.Prints = 0;
  ui.PushAnswer(plat::MsgResult::OK);
  qv.PrintAll();
  EXPECT_EQ(printer.Text(), "y=0 |Book00|\nENDDOC\n");
  // Without a format.
  st.Catalog.CurrentSettings.ChangeReport("");
  ui.PushAnswer(plat::MsgResult::OK);
  qv.PrintAll();
  EXPECT_EQ(ui.Messages().back(), "No report format has been selected.");
}

TEST_F(QView, WidthsAreComputedAfterANewCatalogOnly) {
  MakeFifty();
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.QVColWidth = 10; });
  st.QView.ListPosition = 1;
  st.Search.RangeEnd = 1;
  st.Search.Kind = 2;
  qv.Load(100);
  // TITLE 20 -> 10 characters; AUTHOR 15 -> 10; QTY 4 raised to its name's 3? no: 4; FILES 64 -> 10.
  ASSERT_EQ(st.QView.ColWidths.size(), qv.ColumnLines.size());
  EXPECT_EQ(st.QView.ColWidths[0], 1000);
  EXPECT_EQ(qv.NumberColumnWidth, 600);
  EXPECT_EQ(st.QView.NewCatalog, 0);
  std::vector<int16_t> user = st.QView.ColWidths;
  user[0] = 1234;
  qv.Unload(user);
  qv.Load(100);
  EXPECT_EQ(st.QView.ColWidths[0], 1234) << "the user's width stays";
  st.QView.NewCatalog = -1;
  qv.Load(100);
  EXPECT_EQ(st.QView.ColWidths[0], 1000);
}

// The hidden Export starts the export from the grid's row, not from the
// main window's entry, and leaves that entry as it was.
TEST_F(QView, ExportStartsFromTheRowsEntry) {
  MakeFifty();
  st.QView.ListPosition = 1;
  st.Search.RangeEnd = 10;
  st.Search.Kind = 2;
  qv.Load(100);
  nb.st = &st;
  st.Catalog.CurrentEntryNo = 7;
  st.Catalog.CurrentEntry.Lines[0] = "the main window's";
  qv.Export(3);  // refused by the preparation
  EXPECT_TRUE(nb.exportedFrom.empty());
  nb.prepare = -1;
  qv.Export(3);
  qv.Export(99);  // no such row
  EXPECT_EQ(nb.exportedFrom, std::vector<float>{qv.Rows[3].EntryNo});
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 7);
  EXPECT_EQ(st.Catalog.CurrentEntry.Lines[0], "the main window's");
}
