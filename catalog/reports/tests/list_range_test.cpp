// The List Range dialog's checks, in order.
#include "ReportsTestSupport.h"

#include "reports/ListRangeRules.h"

using namespace qiv;
using reportstest::Reports;

// Each case is one press of OK. An empty message means accepted, and focus names the box the
// dialog returns to. The last two cases show the catalog holds 10 entries: an end of 11 is refused
// and its box rewritten with 10, while 10 itself is accepted.
TEST_F(Reports, ListRangeChecksInOrder) {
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
  for (const auto& c : cases) {
    ui.ClearTranscript();
    // Both bounds are reset to 0 each time, so a refusal can be checked as having changed nothing.
    st.Search.RangeStart = 0;
    st.Search.RangeEnd = 0;
    const DialogStep step = ListRangeRules::Ok(st, c.start, c.end);
    const bool ok = !*c.message;
    EXPECT_EQ(step.Close, ok) << c.start << "-" << c.end;
    EXPECT_EQ(step.Focus, c.focus);
    // Only the too-large end comes back with text to set, the entry count.
    EXPECT_EQ(step.SetText, c.setText ? std::optional<std::string>(c.setText) : std::nullopt);
    if (ok) {
      EXPECT_TRUE(ui.Messages().empty());
      EXPECT_EQ(st.Search.RangeStart, std::stof(c.start));
      EXPECT_EQ(st.Search.RangeEnd, std::stof(c.end));
    } else {
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
      EXPECT_EQ(st.Search.RangeStart, 0);  // nothing shared changes on a refusal
    }
  }
  // A zero end loads as an empty box, while a start of 3 loads as "3".
  st.Search.RangeStart = 3;
  st.Search.RangeEnd = 0;
  EXPECT_EQ(ListRangeRules::LoadTexts(st.Search), (std::pair<std::string, std::string>{"3", ""}));
}
