#include "qivlib/Macros.h"

#include <gtest/gtest.h>

using namespace qivlib;

namespace {
std::string Filter(const std::string& t) {
  std::string buf(64, ' ');
  const int16_t n = FilterMacro(t, buf);
  EXPECT_EQ(buf.size(), 64u);
  return buf.substr(0, size_t(n));
}
std::string UnFilter(const std::string& t) {
  std::string buf(64, ' ');
  const int16_t n = UnFilterMacro(t, buf);
  EXPECT_EQ(buf.size(), 64u);
  return buf.substr(0, size_t(n));
}
}  // namespace

TEST(Macros, EachFormUndoesTheOther) {
  const struct {
    const char* editable;
    const char* stored;
  } cases[] = {
      {"Hello world", "Hello world"},
      {"Name<Tab>Smith<Enter>", "Name{TAB}Smith{ENTER}"},
      {"<Alt+F>x", "%fx"},
      {"<Ctrl+C><Ctrl+Alt+Del><Shift+Tab>", "^c^%{DEL}+{TAB}"},
      {"1+1=2 (100%) {ok} ^~", "1{+}1=2 {(}100{%}{)} {{}ok{}} {^}{~}"},
      {"a<<b>", "a<b>"},
      {"<Ctrl++><Ctrl+>><Ctrl+<>", "^{+}^>^<"},
      {"<F1><F12><PgUp><PgDn><Home><End><Ins>", "{F1}{F12}{PGUP}{PGDN}{HOME}{END}{INS}"},
      {"<Del><BS><Esc><Up><Down><Left><Right>", "{DEL}{BS}{ESC}{UP}{DOWN}{LEFT}{RIGHT}"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Filter(c.editable), c.stored) << c.editable;
    EXPECT_EQ(UnFilter(c.stored), c.editable) << c.stored;
  }
}

TEST(Macros, OtherSpellingsComeBackCanonical) {
  EXPECT_EQ(Filter("<enter><ctrl+alt+delete><ALT+f><Escape><Return>"), "{ENTER}^%{DEL}%f{ESC}{ENTER}");
  EXPECT_EQ(UnFilter(Filter("<return>")), "<Enter>");
  // A "<" that starts no key is the character itself.
  EXPECT_EQ(Filter("<Foo> <"), "<Foo> <");
  EXPECT_EQ(UnFilter("<Foo> <"), "<<Foo> <<");
}

TEST(Macros, ResultsAreCutAtAWholeKey) {
  // 21 "+" need 63 stored characters; the 22nd does not fit.
  const std::string plus(30, '+');
  const std::string stored = Filter(plus);
  EXPECT_EQ(stored.size(), 63u);
  EXPECT_EQ(UnFilter(stored), std::string(21, '+'));

  // 64 characters of plain text fit exactly and come back unchanged.
  const std::string text(64, 'q');
  EXPECT_EQ(UnFilter(Filter(text)), text);
}

// Whether a text's whole stored form fits a macro: keystroke-notation
// characters take 3 places and named keys their braces, so a text within
// the editor's 64 characters may not fit.
TEST(Macros, AFitSaysWhetherTheWholeStoredFormFits) {
  const std::string editors = "Smith (ed.) + Jones (ed.) + Brown (ed.) + Green (ed.)<Enter>";
  ASSERT_EQ(editors.size(), 60u);
  const struct {
    std::string text;
    bool whole;
    size_t needed;
    std::string fits;
  } cases[] = {
      {editors, false, 82, "Smith (ed.) + Jones (ed.) + Brown (ed.) + Gree"},
      {std::string(64, 'q'), true, 64, std::string(64, 'q')},
      {std::string(65, 'q'), false, 65, std::string(64, 'q')},
      {std::string(21, '+'), true, 63, std::string(21, '+')},
      {std::string(22, '+'), false, 66, std::string(21, '+')},
      {"Hi<Enter>", true, 9, "Hi<Enter>"},
      {std::string(57, 'a') + "<Enter>", true, 64, std::string(57, 'a') + "<Enter>"},
      {std::string(58, 'a') + "<Enter>", false, 65, std::string(58, 'a')},
      {"", true, 0, ""},
  };
  for (const auto& c : cases) {
    const MacroFit fit = FitMacro(c.text, 64);
    EXPECT_EQ(fit.whole, c.whole) << c.text;
    EXPECT_EQ(fit.needed, c.needed) << c.text;
    EXPECT_EQ(fit.editableFit, c.fits) << c.text;
    // What fits is what the stored form cut to the room holds.
    EXPECT_EQ(fit.stored, Filter(c.text)) << c.text;
  }
}

TEST(Macros, KeysOfAStoredMacro) {
  const auto keys = ParseMacroKeys("a{+}^c%{F4}+{TAB}{ENTER}");
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0], (MacroKey{"a", false, false, false, false}));
  EXPECT_EQ(keys[1], (MacroKey{"+", false, false, false, false}));
  EXPECT_EQ(keys[2], (MacroKey{"c", false, true, false, false}));
  EXPECT_EQ(keys[3], (MacroKey{"F4", true, false, true, false}));
  EXPECT_EQ(keys[4], (MacroKey{"TAB", true, false, false, true}));
  EXPECT_EQ(keys[5], (MacroKey{"ENTER", true, false, false, false}));
  // Text outside the stored form is typed as it stands.
  const auto odd = ParseMacroKeys("{NOPE}^");
  ASSERT_EQ(odd.size(), 7u);
  EXPECT_EQ(odd[0].key, "{");
  EXPECT_EQ(odd[6].key, "^");
}
