// The shared forms' rules, without any window.
#include "forms/GaugeRules.h"
#include "forms/PromptRules.h"

#include <gtest/gtest.h>

using namespace qiv;

namespace {
// Expected message step: Message and FocusBox set, everything else default.
PromptStep Message(const char* text, bool focus = false) {
  PromptStep s;
  s.Message = text;
  s.FocusBox = focus;
  return s;
}
// Expected refusal: a beep with the box focused and selected, and no message.
PromptStep Refused() {
  PromptStep s;
  s.Beep = s.FocusBox = s.SelectBox = true;
  return s;
}
// Expected acceptance: only Accept is set.
PromptStep Accepted() {
  PromptStep s;
  s.Accept = true;
  return s;
}
}  // namespace

// Rows cover an empty answer in each mode, the security-code caption's own message, a valid name,
// and pasted or typed bad characters. In mode 1 a space, a dash and U+00E9 all pass.
TEST(PromptRules, NameOkPerModeCaptionAndText) {
  struct Row { const char* tag; const char* caption; std::u32string text; PromptStep step; };
  const Row rows[] = {
      {"0", "New Catalog", U"", Message("Invalid name")},
      {"1", "Search for TITLE", U"", Message("Invalid name")},
      {"0", "Set Security Code", U"", Message("Invalid Code")},
      {"2", "Catalog Number", U"", Accepted()},
      {"0", "New Catalog", U"BOOKS1", Accepted()},
      {"0", "New Catalog", U"MY BOOKS", Refused()},   // pasted
      {"2", "Catalog Number", U"a-b", Refused()},
      {"1", "Search for TITLE", U"a b-\u00e9", Accepted()},
  };
  for (const Row& r : rows) {
    EnterNameRules rules;
    // SetTag hands the mode string in, as the opener would.
    rules.SetTag(r.tag);
    EXPECT_EQ(rules.Ok(r.caption, r.text), r.step) << r.tag << " " << r.caption;
  }
}

// A blank number gets its message and focus; "12e3" is refused for the "e", and "42" is accepted.
TEST(PromptRules, NumberOkAndKeys) {
  EnterNumberRules rules;
  EXPECT_EQ(rules.Ok(U""), Message("Number cannot be blank.", true));
  EXPECT_EQ(rules.Ok(U"12e3"), Refused());
  EXPECT_EQ(rules.Ok(U"42"), Accepted());
  EXPECT_TRUE(rules.KeyPasses(U'7'));
  // 8 is Backspace, which always passes.
  EXPECT_TRUE(rules.KeyPasses(8));
  EXPECT_FALSE(rules.KeyPasses(U'-'));
}

// WasAccepted starts false and follows the last of Accepted or Cancelled.
TEST(PromptRules, TheWayAPromptClosesIsItsAnswer) {
  EnterNameRules rules;
  EXPECT_FALSE(rules.WasAccepted()) << "open: no answer yet";
  rules.Accepted();
  EXPECT_TRUE(rules.WasAccepted());
  rules.Cancelled();
  EXPECT_FALSE(rules.WasAccepted());
}

// The range is kept in hundredths: 1 gives 100 and 87.5 gives 8750, and the value starts at low.
TEST(GaugeRules, RangeInHundredthsValueHeldInRangeAndClosing) {
  GaugeRules g;
  g.Show(1, 87.5, "Sorting", false);
  EXPECT_EQ(g.Low(), 100);
  EXPECT_EQ(g.High(), 8750);
  EXPECT_EQ(g.Value(), 100);
  EXPECT_EQ(g.Message(), "Sorting");
  EXPECT_FALSE(g.EscapePressesCancel());
  EXPECT_FALSE(g.MayClose());
  // 30.25 becomes 3025; 200 and 0 fall outside 100..8750 and clamp to its ends.
  g.SetValue(30.25);
  EXPECT_EQ(g.Value(), 3025);
  g.SetValue(200);
  EXPECT_EQ(g.Value(), 8750);
  g.SetValue(0);
  EXPECT_EQ(g.Value(), 100);
  g.Close();
  EXPECT_TRUE(g.MayClose());
  // Show clears the closing permission given by Close, so each new run starts without a close box.
  g.Show(1, 10, "Again", true);
  EXPECT_FALSE(g.MayClose()) << "a new loop's box has no close box again";
  EXPECT_TRUE(g.EscapePressesCancel());
}

// The entry number 12 becomes "12" with no leading blank, and the field name stays empty.
TEST(GaugeRules, SavingBoxShowsTheEntryNumberWithoutABlank) {
  const SavingBoxText t = SavingBoxFor(12);
  EXPECT_EQ(t.Caption, "Saving...");
  EXPECT_EQ(t.FieldName, "");
  EXPECT_EQ(t.EntryNumber, "12");
}
