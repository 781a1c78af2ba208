// The search, list and report dialogs' decisions without widgets: checks in
// order, what each leaves in the shared state and which files it writes.
#include "reports/CriteriaRules.h"
#include "reports/GlobalSearchRules.h"
#include "reports/ListAlphaRules.h"
#include "reports/ListRangeRules.h"
#include "reports/PrintReportRules.h"
#include "reports/RTitleRules.h"
#include "reports/ReportDestRules.h"
#include "reports/SearchReplaceRules.h"
#include "reports/SearchRules.h"
#include "reports/SortSetupRules.h"

#include "forms/Prompts.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

using namespace qiv;

namespace {

// Pads a name with spaces, or cuts it, to exactly kLineNameSize characters, so "TITLE" compares
// equal to a line name as the rules store and return it.
std::string Name14(std::string n) {
  n.resize(kLineNameSize, ' ');
  return n;
}

// A recording main window: the panels set and the speed-search items.
class FakeMain : public MainWindowServices {
public:
  // Each SetPanel call lands here by key, and a later call for the same key overwrites an earlier
  // one; Panel reads an unset key as "".
  std::map<std::string, std::string> panels;
  std::vector<std::string> speed;  // visible items' captions
  void SetPanel(const std::string& key, const std::string& text) override { panels[key] = text; }
  std::string Panel(const std::string& key) const override {
    auto it = panels.find(key);
    return it == panels.end() ? "" : it->second;
  }
  std::string AttachmentText() const override { return ""; }
  void SetAttachmentText(const std::string&) override {}
  void EnableCatalogCommands() override {}
  void DisableBrowse() override {}
  // Only the first speed.size() indices count as visible; any higher index is hidden with an empty
  // caption, which the print-report buttons test relies on.
  bool SpeedSearchVisible(int i) const override { return i < int(speed.size()); }
  std::string SpeedSearchCaption(int i) const override { return i < int(speed.size()) ? speed[size_t(i)] : ""; }
  void SetMainWindowEnabled(bool) override {}
};

class Reports : public testsupport::UiTest {
protected:
  testsupport::TempDir dir{"reports"};
  CatalogState st;

  void SetUp() override {
    // Prompts that get no pushed answer are answered with their default.
    ui.answerDefaults = true;
    st.ProgramDir = dir.path();
    // The INI sits in the fresh temp dir, so a test can tell whether a rule wrote anything just by
    // checking whether the file exists.
    st.IniPath = dir / "QIV.INI";
    st.CatalogDir = dir.path();
    // Lines 0 TITLE (keyed, 30), 1 AUTHOR (keyed, 20), 2 YEAR (4), 5 NOTES (10), 20 (attachments, 64).
    const struct {
      int line, width;
      int16_t type;
      const char* name;
    } lines[] = {{0, 30, kLineKeyed, "TITLE"},
                 {1, 20, kLineKeyed, "AUTHOR"},
                 {2, 4, kLinePlain, "YEAR"},
                 {5, 10, kLinePlain, "NOTES"},
                 {20, 64, kLinePlain, "FILES"}};
    for (int i = 0; i < kLineCount; ++i) st.LineDefs[size_t(i)].Name = Name14("Line " + std::to_string(i + 1));
    for (const auto& l : lines) {
      st.CurrentHeader.LineLengths[size_t(l.line)] = int16_t(l.width);
      st.LineDefs[size_t(l.line)] = LineDef{Name14(l.name), l.type};
    }
    // Ten entries is the bound the range and starting-record checks test against: an end or start
    // of 11 is refused and "10" is put back.
    st.CurrentHeader.EntryCount = 10;
  }
  // Closes whatever OpenOnDisk opened through st.Files.
  void TearDown() override { st.Files->CloseAll(); }

  // Makes the catalog BOOKS on disk with the definition above and opens it.
  void OpenOnDisk() {
    // A separate state builds the file, so st gains only the open catalog and its settings.
    CatalogState cs;
    cs.CatalogDir = dir.path();
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(cs, "BOOKS", defs, h);
    // The defaults are replaced by the fixture's header, with zero entries and a record length
    // recomputed from the line widths.
    h = st.CurrentHeader;
    h.EntryCount = 0;
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(cs, dir / "BOOKS", st.LineDefs, h);
    const int16_t f = OpenCatalog(st, dir.path(), "BOOKS");
    ASSERT_GT(f, 0);
    st.CatalogName = "BOOKS";
    st.CatalogFileNo = f;
    // Loads the settings just created into st.CurrentSettings, so tests can compare memory with
    // disk.
    ReadCatalogSettings(st, dir / "BOOKS", st.CurrentSettings);
    // The file holds no entries, but the checks should still see the fixture's count of 10.
    st.CurrentHeader.EntryCount = 10;
  }
  // Reads the BOOKS settings back from disk through a separate state that has the same line
  // definitions. It shows what a rule wrote, not what st holds in memory.
  CatalogSettings StoredSettings() {
    CatalogState cs;
    cs.LineDefs = st.LineDefs;
    CatalogSettings s;
    ReadCatalogSettings(cs, dir / "BOOKS", s);
    return s;
  }
};

}  // namespace

TEST_F(Reports, ListRangeChecksInOrder) {
  // focus names the control that takes the cursor, and setText is the text put back into it (or
  // null).
  const struct {
    const char* start;
    const char* end;
    const char* message;  // "" accepted
    const char* focus;
    const char* setText;
  } cases[] = {
      {"", "", "Invalid Start #", "txtStartRec", nullptr},
      {"1", "", "Invalid End #", "txtEndRec", nullptr},
      {"0", "5", "Start # must be greater than 0", "txtStartRec", nullptr},
      {"6", "5", "End # must be greater than or equal to Start #", "txtEndRec", nullptr},
      {"2", "11", "End # must not be greater than the number on entries.", "txtEndRec", "10"},
      {"1x", "5", "Invalid Start #", "txtStartRec", nullptr},  // pasted text
      {"1", "5 ", "Invalid End #", "txtEndRec", nullptr},
      {"4", "4", "", "", nullptr},
      {"1", "10", "", "", nullptr},
  };
  // The cases are checked in this order: start is a number, end is a number, start > 0, end >=
  // start, end <= EntryCount. "1x" and "5 " fail the number checks because the whole text must
  // parse.
  for (const auto& c : cases) {
    ui.ClearTranscript();
    // Both ends are zeroed before each case, so a refusal shows up as RangeStart left at 0.
    st.Search.RangeStart = 0;
    st.Search.RangeEnd = 0;
    const DialogStep step = ListRangeRules::Ok(st, c.start, c.end);
    const bool ok = !*c.message;
    EXPECT_EQ(step.Close, ok) << c.start << "-" << c.end;
    EXPECT_EQ(step.Focus, c.focus);
    EXPECT_EQ(step.SetText, c.setText ? std::optional<std::string>(c.setText) : std::nullopt);
    if (ok) {
      EXPECT_TRUE(ui.Messages().empty());
      // The range is stored as a number: "4" becomes 4.
      EXPECT_EQ(st.Search.RangeStart, std::stof(c.start));
      EXPECT_EQ(st.Search.RangeEnd, std::stof(c.end));
    } else {
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
      EXPECT_EQ(st.Search.RangeStart, 0);  // nothing shared changes on a refusal
    }
  }
  // An end of 0 loads as an empty box, so {3, 0} gives the texts "3" and "".
  st.Search.RangeStart = 3;
  st.Search.RangeEnd = 0;
  EXPECT_EQ(ListRangeRules::LoadTexts(st), (std::pair<std::string, std::string>{"3", ""}));
}

TEST_F(Reports, ListAlphaNeedsAKeyedLine) {
  EXPECT_TRUE(ListAlphaRules::Load(st));
  st.Search.Line = 1;
  KeyedLines k = KeyedLinesOf(st);
  ASSERT_EQ(k.Items.size(), 2u);
  EXPECT_EQ(k.Selected, 1);
  // Picking item 0 stores its line, 0, as the search line.
  EXPECT_TRUE(ListAlphaRules::Ok(st, k, 0).Close);
  EXPECT_EQ(st.Search.Line, 0);

  // With no keyed line left, Load beeps once, shows the message and reports the dialog cancelled.
  // A totaled line does not count as keyed.
  st.LineDefs[0].LineType = kLinePlain;
  st.LineDefs[1].LineType = kLineTotaled;
  EXPECT_FALSE(ListAlphaRules::Load(st));  // cancelled
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{
                "You must have at least one indexed line to list this catalog in alphabetical order."});
}

TEST_F(Reports, SearchCollectsLinesZeroToNineteenAndAsksAboutTheKey) {
  // Index i holds the text typed for line i, from 0 to 19.
  std::vector<std::string> texts(20);
  texts[0] = "";
  texts[2] = "19";
  texts[3] = "unused line";  // not in use: dropped
  texts[5] = "Note";
  // Alphabetical with no text on the key line: the question; No keeps the dialog.
  ui.PushAnswer(plat::MsgResult::No);
  DialogStep step = SearchRules::StartSearch(st, texts, true, 0);
  EXPECT_FALSE(step.Close);
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].buttons, plat::MsgButtons::YesNo);
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Question);
  EXPECT_EQ(ui.Transcript()[0].text,
            "There is no search text in the Key Field.\nThe catalog will be searched alphabetically based on the "
            "key field. \nHowever, this search may take awhile.\n\nDo you want go ahead with this search anyway?");
  EXPECT_EQ(st.Search.CriteriaCount, 0);
  EXPECT_FALSE(testsupport::Exists(st.IniPath));

  ui.PushAnswer(plat::MsgResult::Yes);
  step = SearchRules::StartSearch(st, texts, true, 0);
  EXPECT_TRUE(step.Close);
  ASSERT_EQ(st.Search.CriteriaCount, 2);
  EXPECT_EQ(st.Search.Criteria[0].Line, 2);
  EXPECT_EQ(st.Search.Criteria[0].Text, "19");
  EXPECT_EQ(st.Search.Criteria[1].Line, 5);
  EXPECT_EQ(st.Search.Kind, 0);
  EXPECT_EQ(ReadSearchMode(st), 0);

  // Text on the key line: no question. Sequential: kind 1 stored.
  ui.ClearTranscript();
  texts[1] = "Smith";
  // With key choice 1 the key line is 1, which holds "Smith", so no question is asked and
  // Search.Line becomes 1.
  EXPECT_TRUE(SearchRules::StartSearch(st, texts, true, 1).Close);
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_EQ(st.Search.Line, 1);
  // The sequential search stores kind 1, both in memory and in the INI.
  EXPECT_TRUE(SearchRules::StartSearch(st, texts, false, 1).Close);
  EXPECT_EQ(st.Search.Kind, 1);
  EXPECT_EQ(ReadSearchMode(st), 1);

  // Line 20 is never among the search dialog's rows.
  EXPECT_EQ(CriteriaRows(st, st.Search.Criteria, st.Search.CriteriaCount, SearchRules::kLastLine).size(), 20u);
  // Without keyed lines the alphabetical option is off and the kind sequential.
  st.Search.Kind = 0;
  // Kind 0 with keyed lines available loads with alphabetical selected.
  EXPECT_TRUE(SearchRules::Load(st, KeyedLinesOf(st)).AlphaSelected);
  // Making every line plain removes all keyed lines. Load then disables the alphabetical option
  // and forces the kind to 1.
  for (auto& d : st.LineDefs) d.LineType = kLinePlain;
  const SearchLoad l = SearchRules::Load(st, KeyedLinesOf(st));
  EXPECT_FALSE(l.AlphaEnabled);
  EXPECT_FALSE(l.AlphaSelected);
  EXPECT_EQ(st.Search.Kind, 1);
}

TEST_F(Reports, CriteriaPerMode) {
  const struct {
    int16_t mode;
    const char* caption;
    // A pointer to member picks the list and count each mode edits: mode 0 edits the start
    // criteria, mode 1 the end criteria and mode 2 the search criteria.
    CriteriaTable SearchSetup::*list;
    int16_t SearchSetup::*count;
  } cases[] = {{0, "Setup Alpha Starting Point", &SearchSetup::StartCriteria, &SearchSetup::StartCriteriaCount},
               {1, "Setup Alpha Ending Point", &SearchSetup::EndCriteria, &SearchSetup::EndCriteriaCount},
               {2, "Setup Search Criteria", &SearchSetup::Criteria, &SearchSetup::CriteriaCount}};
  for (const auto& c : cases) {
    st.Search.CriteriaMode = c.mode;
    EXPECT_EQ(CriteriaRules::Caption(c.mode), c.caption);
    // A stored criterion on a line no longer in use is not shown and is dropped.
    (st.Search.*c.list)[0] = {3, "old"};
    (st.Search.*c.list)[1] = {20, "x.wav"};
    st.Search.*c.count = 2;
    const auto rows = CriteriaRules::Load(st);
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_FALSE(rows[3].Visible);
    EXPECT_EQ(rows[20].Text, "x.wav");
    std::vector<std::string> texts;
    for (const auto& r : rows) texts.push_back(r.Text);
    texts[0] = "A";
    EXPECT_TRUE(CriteriaRules::Ok(st, texts).Close);
    EXPECT_EQ(st.Search.*c.count, 2);
    EXPECT_EQ((st.Search.*c.list)[0].Line, 0);
    EXPECT_EQ((st.Search.*c.list)[0].Text, "A");
    EXPECT_EQ((st.Search.*c.list)[1].Line, 20);
  }
}

TEST_F(Reports, GlobalSearchTextAndCaseBox) {
  // An empty text is refused and leaves the dialog open.
  EXPECT_FALSE(GlobalSearchRules::Ok(st, "").Close);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Search Text Specified"});
  EXPECT_TRUE(GlobalSearchRules::Ok(st, "Dune").Close);
  EXPECT_EQ(st.Search.Text, "Dune");

  // No catalog: only the run's value changes.
  GlobalSearchRules::CaseChanged(st, true);
  // With no catalog open, checking the box sets only the run's flag, to -1.
  EXPECT_EQ(st.CaseSensitive, -1);
  OpenOnDisk();
  // A freshly created catalog stores CaseFlag 1.
  EXPECT_EQ(StoredSettings().CaseFlag, 1);
  GlobalSearchRules::CaseChanged(st, true);
  // With a catalog open, checking the box writes CaseFlag 0 to disk straight away.
  EXPECT_EQ(StoredSettings().CaseFlag, 0);  // written at once
  // In view-only mode the change reaches the run's flag only.
  st.ViewOnly = -1;
  GlobalSearchRules::CaseChanged(st, false);
  EXPECT_EQ(st.CaseSensitive, 0);
  EXPECT_EQ(StoredSettings().CaseFlag, 0);  // not in view-only mode
}

TEST_F(Reports, SearchReplaceChecks) {
  // There is one entry per line, 0 to 20, and a line not in use reads "-- not used -".
  const auto items = SearchReplaceRules::FieldItems(st);
  ASSERT_EQ(items.size(), 21u);
  EXPECT_EQ(items[0], Name14("TITLE"));
  EXPECT_EQ(items[3], "-- not used -");
  EXPECT_FALSE(SearchReplaceRules::Ok(st, "", "b", 0, false, "1").Close);
  // Messages pile up because the transcript is not cleared. A start of 11 is above the 10 entries,
  // so focus goes to txtStart with "10" put back.
  DialogStep s = SearchReplaceRules::Ok(st, "a", "b", 0, false, "11");
  EXPECT_EQ(s, (DialogStep{"txtStart", "10", false}));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"No Search Text Specified", "Starting Record is too large!"}));
  EXPECT_TRUE(SearchReplaceRules::Ok(st, "a", "", 5, true, "0").Close);  // 0 is accepted
  EXPECT_EQ(st.Search.ReplaceFrom, 0);
  EXPECT_EQ(st.Search.ReplaceAllLines, -1);
  EXPECT_EQ(st.Search.ReplaceLine, 5);
  // An empty start becomes record 1.
  EXPECT_TRUE(SearchReplaceRules::Ok(st, "a", "b", 2, false, "").Close);
  EXPECT_EQ(st.Search.ReplaceFrom, 1);
  EXPECT_EQ(st.Search.ReplaceAllLines, 0);
  EXPECT_EQ(st.Search.ReplaceText, "b");
}

TEST_F(Reports, ReportOptionsCheckEverythingBeforeWriting) {
  OpenOnDisk();
  st.CurrentReportName = "LIST";
  FakeMain main;
  // FileOutput is on because a report format (LIST) is chosen.
  ReportDestLoad l = ReportDestRules::Load(st);
  EXPECT_TRUE(l.FileOutput);
  EXPECT_EQ(l.Options.ZoomIndex, 6);  // 100 %
  ReportOptions o = l.Options;
  // A snapshot of the settings, to prove that refusals leave them alone.
  const CatalogSettings before = st.CurrentSettings;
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
    // A refusal writes no INI, keeps the top margin and destination, and sets no panel.
    EXPECT_FALSE(testsupport::Exists(st.IniPath)) << "nothing written on a refusal";
    EXPECT_EQ(st.CurrentSettings.TopMargin, before.TopMargin);
    EXPECT_EQ(st.Output.ReportDest, 0);
    EXPECT_TRUE(main.panels.empty());
  }
  // The edges 3 and 64 are both accepted, and so is a top margin of 0.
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
    // Destination 2 shows "QUICK VIEW" on the main window panel and is saved to the INI along with
    // SingleListing=0.
    EXPECT_EQ(main.panels["RptDest"], "QUICK VIEW");
    EXPECT_EQ(st.Output.ReportDest, 2);
    EXPECT_EQ(st.Output.PaperMode, 2);
    EXPECT_EQ(ReadReportDest(st), 2);
    EXPECT_NE(testsupport::ReadFile(st.IniPath).find("SingleListing=0"), std::string::npos);
    const CatalogSettings s = StoredSettings();
    EXPECT_EQ(s.QVColWidth, std::stoi(qv));
    EXPECT_EQ(s.TopMargin, 0);
    // The checked LockTop and PageNumbers boxes are stored as 2.
    EXPECT_EQ(s.LockTop, 2);
    EXPECT_EQ(s.PageNum, 2);
    // Zoom index 0 becomes an ImageZoom of 15.
    EXPECT_EQ(st.CurrentSettings.ImageZoom, 15);
    EXPECT_EQ(st.CurrentSettings.PrintImages, 1);
  }
}

TEST_F(Reports, ReportOptionsWithoutAFormatAndViewOnly) {
  st.Output.ReportDest = 1;
  // No report name is set, so file and printer output are disabled with the message.
  ReportDestLoad l = ReportDestRules::Load(st);
  EXPECT_FALSE(l.FileOutput);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No report format selected. Printer and file output "
                                                    "disabled.  Go to the Report Maintenance screen and select a "
                                                    "report format."});
  // The printer stays chosen and OK stores it again; no catalog: no settings written.
  EXPECT_EQ(l.Options.Dest, 1);
  // A null main window is accepted. With no catalog open, only the INI gets the destination.
  EXPECT_TRUE(ReportDestRules::Ok(st, l.Options, nullptr).Close);
  EXPECT_EQ(ReadReportDest(st), 1);
  EXPECT_FALSE(testsupport::Exists(dir / "BOOKS.SET"));

  ui.ClearTranscript();
  // Security code -1 loads the dialog view-only. OK is then refused, and destination 1 stays.
  st.SecurityCode = -1;
  st.CurrentReportName = "LIST";
  l = ReportDestRules::Load(st);
  EXPECT_TRUE(l.ViewOnly);
  l.Options.Dest = 0;
  EXPECT_FALSE(ReportDestRules::Ok(st, l.Options, nullptr).Close);
  EXPECT_EQ(st.Output.ReportDest, 1);
}

TEST_F(Reports, ReportTitleTags) {
  std::string tag = "x";
  // An empty title is refused and leaves the tag unchanged.
  EXPECT_FALSE(RTitleRules::Ok("", tag));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Please enter a title or Press \"no title\"."});
  EXPECT_EQ(tag, "x");
  // The tag is "0" after a title or Cancel, and "1" after "no title".
  EXPECT_TRUE(RTitleRules::Ok("Books", tag));
  EXPECT_EQ(tag, "0");
  RTitleRules::NoTitle(tag);
  EXPECT_EQ(tag, "1");
  RTitleRules::Cancel(tag);
  EXPECT_EQ(tag, "0");
}

TEST_F(Reports, PrintReportButtonsFollowTheSpeedSearches) {
  FakeMain main;
  main.speed = {"Find TITLE    ", "Find AUTHOR   "};
  // Nine buttons, tagged 1 to 8 and then 0. Buttons 5 to 7 follow speed searches 0 to 2: trailing
  // spaces are trimmed, and a hidden one is invisible with the caption "Find Field3".
  const auto b = PrintReportButtons(&main);
  ASSERT_EQ(b.size(), 9u);
  const int tags[] = {1, 2, 3, 4, 5, 6, 7, 8, 0};
  for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i].Tag, tags[i]);
  EXPECT_EQ(b[5].Caption, "Find TITLE");
  EXPECT_TRUE(b[6].Visible);
  EXPECT_FALSE(b[7].Visible);
  EXPECT_EQ(b[7].Caption, "Find Field3");
}

TEST_F(Reports, SortSetupLevels) {
  OpenOnDisk();
  // Stored last level first: YEAR, GONE (matches no line), TITLE.
  st.CurrentSettings.SortLevelCount = 3;
  st.CurrentSettings.SortNames[0] = "YEAR";
  st.CurrentSettings.SortNames[1] = "GONE";
  st.CurrentSettings.SortNames[2] = "TITLE         ";
  st.CurrentSettings.SortFlag = 1.0f;
  SortSetupRules r;
  r.Load(st);
  // Items lists the five lines in use, in line order, with trimmed names.
  ASSERT_EQ(r.Items.size(), 5u);
  EXPECT_EQ(r.Items[1].Name, "AUTHOR");
  // Levels holds line numbers from the first level down, TITLE then YEAR, and Load copies them
  // into st.SortLines.
  EXPECT_EQ(r.Levels, (std::vector<int>{0, 2}));
  EXPECT_EQ(st.SortLines[0], 0);
  EXPECT_EQ(st.SortLines[1], 2);

  EXPECT_FALSE(r.Add(2));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"This key has already been selected. Select another."});
  EXPECT_TRUE(r.Add(1));
  for (int line : {5, 20, 6, 7, 8, 9}) r.Levels.push_back(line);  // nine levels
  ui.ClearTranscript();
  // A tenth level is refused with a beep.
  EXPECT_FALSE(r.Add(3));
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"A maximum of 9 sorting levels may be used."});
  // Trims back to {0, 2, 1}.
  r.Levels.resize(3);

  r.Ok(st);
  EXPECT_TRUE(r.Accepted);
  EXPECT_EQ(st.CurrentSettings.SortFlag, 1.0f);  // the sort decides; the setup never marks it sorted
  const CatalogSettings s = StoredSettings();
  EXPECT_EQ(s.SortLevelCount, 3);
  // Saved from the last level to the first again, so AUTHOR is stored first and TITLE last.
  EXPECT_EQ(s.SortNames[0].substr(0, 6), "AUTHOR");
  EXPECT_EQ(s.SortNames[2].substr(0, 5), "TITLE");
  EXPECT_EQ(st.SortLines[2], 1);

  // With no levels, OK clears the sort flag and stores a count of 0.
  r.ClearAll();
  r.Ok(st);
  EXPECT_EQ(st.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(StoredSettings().SortLevelCount, 0);

  // Cancel marks the setup not accepted.
  r.Cancel();
  EXPECT_FALSE(r.Accepted);
}
