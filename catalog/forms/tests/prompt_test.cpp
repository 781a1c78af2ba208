// The name and number prompts' rules, without any window.
#include "forms/PromptRules.h"

#include <gtest/gtest.h>

using namespace qiv;

namespace {
// Expected step for a message: only Message and FocusBox are set, and every other field keeps its
// default.
PromptStep Message(const char* text, bool focus = false) {
  PromptStep s;
  s.Message = text;
  s.FocusBox = focus;
  return s;
}
// Expected refusal: beep, then focus and select the box, with no message.
PromptStep Refused() {
  PromptStep s;
  s.Beep = s.FocusBox = s.SelectBox = true;
  return s;
}
PromptStep Accepted() {
  PromptStep s;
  s.Accept = true;
  return s;
}
}  // namespace

// Each row pairs a mode, caption and text with the step Ok must return. Empty text needs a message
// except in mode 2, and bad characters are refused with a beep rather than a message.
TEST(PromptRules, NameOkPerModeCaptionAndText) {
  struct Row {
    const char* tag;
    const char* caption;
    std::u32string text;
    PromptStep step;
  };
  const Row rows[] = {
      {"0", "New Catalog", U"", Message("Invalid name")},
      {"1", "Search for TITLE", U"", Message("Invalid name")},
      {"0", "Set Security Code", U"", Message("Invalid Code")},
      {"2", "Catalog Number", U"", Accepted()},
      {"0", "New Catalog", U"BOOKS1", Accepted()},
      {"0", "New Catalog", U"MY BOOKS", Refused()},  // pasted
      {"2", "Catalog Number", U"a-b", Refused()},
      {"1", "Search for TITLE", U"a b-\u00e9", Accepted()},
  };
  for (const Row& r : rows) {
    EnterNameRules rules;
    rules.SetMode(r.tag);
    EXPECT_EQ(rules.Ok(r.caption, r.text), r.step) << r.tag << " " << r.caption;
  }
}

// Only the blank number's message also focuses the box. "12e3" is refused because of its "e".
TEST(PromptRules, NumberOkAndKeys) {
  EnterNumberRules rules;
  EXPECT_EQ(rules.Ok(U""), Message("Number cannot be blank.", true));
  EXPECT_EQ(rules.Ok(U"12e3"), Refused());
  EXPECT_EQ(rules.Ok(U"42"), Accepted());
  EXPECT_TRUE(rules.KeyPasses(U'7'));
  // 8 is Backspace, which the number filter always lets through.
  EXPECT_TRUE(rules.KeyPasses(8));
  EXPECT_FALSE(rules.KeyPasses(U'-'));
}

// WasAccepted is false while the prompt is open and follows whichever of Accepted or Cancelled
// came last.
TEST(PromptRules, TheWayAPromptClosesIsItsAnswer) {
  EnterNameRules rules;
  EXPECT_FALSE(rules.WasAccepted()) << "open: no answer yet";
  rules.Accepted();
  EXPECT_TRUE(rules.WasAccepted());
  rules.Cancelled();
  EXPECT_FALSE(rules.WasAccepted());
}
