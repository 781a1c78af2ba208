// The Search dialog: the criteria of lines 0 to 19 and the question about
// the key.
#include "ReportsTestSupport.h"

#include "reports/SearchRules.h"

using namespace qiv;
using reportstest::Reports;

TEST_F(Reports, SearchCollectsLinesZeroToNineteenAndAsksAboutTheKey) {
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
  EXPECT_FALSE(testsupport::Exists(st.Paths.IniPath));

  ui.PushAnswer(plat::MsgResult::Yes);
  step = SearchRules::StartSearch(st, texts, true, 0);
  EXPECT_TRUE(step.Close);
  ASSERT_EQ(st.Search.CriteriaCount, 2);
  EXPECT_EQ(st.Search.Criteria[0].Line, 2);
  EXPECT_EQ(st.Search.Criteria[0].Text, "19");
  EXPECT_EQ(st.Search.Criteria[1].Line, 5);
  EXPECT_EQ(st.Search.Kind, 0);
  EXPECT_EQ(ReadSearchMode(st.Paths), 0);

  // Text on the key line: no question. Sequential: kind 1 stored.
  ui.ClearTranscript();
  texts[1] = "Smith";
  EXPECT_TRUE(SearchRules::StartSearch(st, texts, true, 1).Close);
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_EQ(st.Search.Line, 1);
  EXPECT_TRUE(SearchRules::StartSearch(st, texts, false, 1).Close);
  EXPECT_EQ(st.Search.Kind, 1);
  EXPECT_EQ(ReadSearchMode(st.Paths), 1);

  // Line 20 is never among the search dialog's rows.
  EXPECT_EQ(CriteriaRows(st.Catalog, st.Search.Criteria, st.Search.CriteriaCount, SearchRules::kLastLine).size(), 20u);
  // Without keyed lines the alphabetical option is off and the kind sequential.
  st.Search.Kind = 0;
  EXPECT_TRUE(SearchRules::Load(st.Search, KeyedLinesOf(st.Catalog, st.Search)).AlphaSelected);
  for (auto& d : st.Catalog.LineDefs) d.LineType = kLinePlain;
  const SearchLoad l = SearchRules::Load(st.Search, KeyedLinesOf(st.Catalog, st.Search));
  EXPECT_FALSE(l.AlphaEnabled);
  EXPECT_FALSE(l.AlphaSelected);
  EXPECT_EQ(st.Search.Kind, 1);
}

// A search whose mode is the one stored writes nothing: a QIV.INI of mode
// 444 stays as it is and no failure is shown. A changed mode there is told.
TEST_F(Reports, SearchModeIsWrittenOnlyWhenChanged) {
  std::vector<std::string> texts(20);
  texts[1] = "Smith";
  ASSERT_TRUE(SearchRules::StartSearch(st, texts, true, 1).Close);
  ASSERT_TRUE(SearchRules::StartSearch(st, texts, false, 1).Close);
  ASSERT_EQ(ReadSearchMode(st.Paths), 1);
  const std::string ini = testsupport::ReadFile(st.Paths.IniPath);
  ASSERT_EQ(::chmod(st.Paths.IniPath.c_str(), 0444), 0);
  ui.ClearTranscript();
  EXPECT_TRUE(SearchRules::StartSearch(st, texts, false, 1).Close);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(testsupport::ReadFile(st.Paths.IniPath), ini);
  EXPECT_TRUE(SearchRules::StartSearch(st, texts, true, 1).Close);
  ::chmod(st.Paths.IniPath.c_str(), 0644);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Unable to write " + st.Paths.IniPath + ": the file is read-only. ", 0), 0u);
  EXPECT_EQ(testsupport::ReadFile(st.Paths.IniPath), ini);
}
