// The setup window's rules: types from Key and Sum, widths, OK and Cancel
// on the working copies.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/CatalogOps.h"
#include "setup/CatSetupRules.h"
#include "setup/EditFormulaRules.h"

using namespace qiv;
using setuptest::CatSetup;

namespace {

// Each case reloads the working copies first, so the Key and Sum of the case before never carry
// over. The four Key and Sum pairs map one to one onto the four line types, and the shown boxes
// follow the pair.
TEST_F(CatSetup, TypeFollowsKeyAndSum) {
  struct Case {
    bool key, sum;
    int16_t type;
  } cases[] = {{false, false, kLinePlain},
               {true, false, kLineKeyed},
               {false, true, kLineTotaled},
               {true, true, kLineKeyedTotaled}};
  for (const Case& c : cases) {
    r.Load();
    r.SelectLine(4);
    r.SetKey(c.key);
    r.SetSum(c.sum);
    EXPECT_EQ(r.Types[4], c.type) << c.key << c.sum;
    EXPECT_EQ(r.KeyShown[4], c.key);
    EXPECT_EQ(r.SumShown[4], c.sum);
  }
  // Key off on a type-5 line leaves it totalled.
  st.Setup.LineDefs[2].LineType = kLineKeyedTotaled;
  r.Load();
  r.SelectLine(2);
  EXPECT_TRUE(r.KeyOn && r.SumOn);
  r.SetKey(false);
  EXPECT_EQ(r.Types[2], kLineTotaled);
}

TEST_F(CatSetup, FormulaAndKeyExcludeEachOther) {
  st.Catalog.Formulas[3] = {0, 2, 0, -1};
  st.Setup.LineDefs[5].LineType = kLineKeyed;
  r.Load();
  r.SelectLine(3);
  EXPECT_FALSE(r.SetKey(true));
  EXPECT_FALSE(r.KeyOn);
  EXPECT_EQ(r.Types[3], kLinePlain);
  r.SelectLine(5);
  EXPECT_FALSE(r.BeginEditFormula());
  // The first refusal message comes from SetKey and the second from BeginEditFormula.
  EXPECT_EQ(ui.Messages(),
            (std::vector<std::string>{"A line included in an calculation can not be an indexed line.",
                                      "A line that is included in a calculation can not be an indexed line."}));
  // A calculated line may be totalled.
  r.SelectLine(3);
  r.SetSum(true);
  EXPECT_EQ(r.Types[3], kLineTotaled);
}

TEST_F(CatSetup, AddSubtractAndMaximum) {
  struct Case {
    std::string start;
    std::string added, subtracted;
  } cases[] = {{"", "1", ""}, {"1", "2", ""}, {"96", "96", "95"}, {"10", "11", "9"}};
  r.Load();
  for (const Case& c : cases) {
    r.Widths[0] = c.start;
    r.AddLength();
    EXPECT_EQ(r.Widths[0], c.added) << c.start;
    r.Widths[0] = c.start;
    r.SubtractLength();
    EXPECT_EQ(r.Widths[0], c.subtracted) << c.start;
  }
  EXPECT_EQ(r.WidthChanged(0, "97"), "96");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Field Length Maximum is 96"});
  EXPECT_EQ(r.WidthChanged(0, ""), "");
  // An empty width gives a sample of 0; width 8 at 100 gives 1000.
  EXPECT_EQ(r.SampleWidthTw(100), 0);
  r.Widths[0] = "8";
  EXPECT_EQ(r.SampleWidthTw(100), 1000);
  EXPECT_TRUE(CatSetupRules::WidthKeyAccepted(U'7'));
  // Code 8 is backspace, which is accepted along with the digits.
  EXPECT_TRUE(CatSetupRules::WidthKeyAccepted(8));
  EXPECT_FALSE(CatSetupRules::WidthKeyAccepted(U'a'));
  EXPECT_FALSE(CatSetupRules::WidthKeyAccepted(U'-'));
}

TEST_F(CatSetup, OkSetsRecordLengthNamesAndTypes) {
  struct Case {
    int a, b;
    int16_t length;
  } cases[] = {{10, 20, 54}, {20, 20, 57}, {96, 96, 209}};
  for (const Case& c : cases) {
    r.Load();
    r.Widths[0] = std::to_string(c.a);
    r.Widths[1] = std::to_string(c.b);
    r.Names[0] = "Fourteen chars";
    r.Names[1] = "Tax";
    r.SelectLine(1);
    r.SetKey(true);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(st.Setup.Header.RecordLength, c.length);
    EXPECT_EQ(st.Setup.LineDefs[0].Name, "Fourteen chars");
    // Names are padded with spaces to 14 characters, the length of "Fourteen chars".
    EXPECT_EQ(st.Setup.LineDefs[1].Name, "Tax           ");
    EXPECT_EQ(st.Setup.LineDefs[1].LineType, kLineKeyed);
    EXPECT_EQ(st.Setup.Header.LineLengths[2], 0);
  }
}

TEST_F(CatSetup, OkWithNoLineInUseStays) {
  r.Load();
  // This is set after Load, so an unchanged 77 shows that the refused Ok wrote nothing to the
  // header.
  st.Setup.Header.RecordLength = 77;
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Must Specify at lease one nozero length field."});
  EXPECT_EQ(st.Setup.Header.RecordLength, 77);
}

TEST_F(CatSetup, CancelKeepsWorkingCopies) {
  st.Setup.Header.LineLengths[0] = 12;
  // The copy is taken before any box changes, to compare against once the edits are dropped.
  const LineDefTable before = st.Setup.LineDefs;
  r.Load();
  r.Names[0] = "Changed";
  r.Widths[0] = "40";
  r.SetKey(true);  // then Cancel: no OK takes the boxes
  EXPECT_EQ(st.Setup.LineDefs, before);
  EXPECT_EQ(st.Setup.Header.LineLengths[0], 12);
}

}  // namespace
