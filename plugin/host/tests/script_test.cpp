// The host's script reader.
#include "Script.h"

#include <gtest/gtest.h>

using namespace glimra::host;

// The script mixes LF and CR LF endings and has a blank line, a ";" comment, a "#" comment and an
// indented line. Only command lines produce entries, so its 15 lines give 12 commands.
TEST(GlimraHostScript, ReadsTheUsageTextExamples) {
  ParseResult r = ParseScript(
      "; tray\n"
      "icon$ = '<Embedded>/Butterfly.ico'\r\n"
      "PluginSet (\"Window\",\"icon$\")\n"
      "PluginRun (\"Window\",\"MinimizeToTrayIcon\")\n"
      "\n"
      "n = -42\n"
      "PluginSet(\"Window\", \"n\")\n"
      "name$ = \"double quoted\"\n"
      "get-file\n  get-data\n"
      "draw 1 2 30 40 out.png\n"
      "click-tray right\n"
      "screen shot.png\n"
      "# done\n"
      "quit\n");
  // The streamed r.errors[0] is evaluated only when the assertion fails, which means errors is
  // non-empty, so the index is valid.
  ASSERT_TRUE(r.errors.empty()) << r.errors[0];
  ASSERT_EQ(r.commands.size(), 12u);
  EXPECT_EQ(r.commands[0].kind, Command::SetText);
  EXPECT_EQ(r.commands[0].name, "icon$");
  EXPECT_EQ(r.commands[0].text, "<Embedded>/Butterfly.ico");
  EXPECT_EQ(r.commands[0].line, 2);
  EXPECT_EQ(r.commands[1].kind, Command::PluginSet);
  EXPECT_EQ(r.commands[1].name, "icon$");
  EXPECT_EQ(r.commands[2].kind, Command::PluginRun);
  EXPECT_EQ(r.commands[2].name, "MinimizeToTrayIcon");
  EXPECT_EQ(r.commands[3].kind, Command::SetInt);
  // A leading minus is accepted for integer assignments.
  EXPECT_EQ(r.commands[3].number, -42);
  EXPECT_EQ(r.commands[4].name, "n");
  // Double quotes delimit a text just as single quotes do, and neither kind of quote is kept in
  // the value.
  EXPECT_EQ(r.commands[5].text, "double quoted");
  EXPECT_EQ(r.commands[6].kind, Command::GetFile);
  EXPECT_EQ(r.commands[7].kind, Command::GetData);
  EXPECT_EQ(r.commands[8].kind, Command::Draw);
  EXPECT_EQ(r.commands[8].x, 1);
  // The four numbers after draw fill x, y, w and h in order, so x is 1 and h is 40. The last word
  // becomes the text.
  EXPECT_EQ(r.commands[8].h, 40);
  EXPECT_EQ(r.commands[8].text, "out.png");
  // The click-tray argument is stored in name.
  EXPECT_EQ(r.commands[9].name, "right");
  EXPECT_EQ(r.commands[10].kind, Command::Screen);
  EXPECT_EQ(r.commands[11].kind, Command::Quit);
}

TEST(GlimraHostScript, BadLinesAreReportedWithTheirNumbers) {
  const char* bad[] = {
      "PluginRun (\"Other\",\"GetInfo\")",
      "PluginRun (\"Window\")",
      "PluginRun \"Window\",\"GetInfo\"",
      "PluginSet (\"Window\",\"not a name\")",
      "PluginRun (\"Window\",\"GetInfo)",
      "x$ = unquoted",
      "x$ = 'open",
      "n = 12abc",
      "n = 4294967296",
      "draw 1 2 3 out.png",
      "draw a b c d out.png",
      "click-tray middle",
      "screen",
      "get-file now",
      "frobnicate",
      "PluginRun (\"Window\",\"NoSuchExport\")",
      "PluginRun (\"Window\",\"SetFile\")",
      "PluginSet (\"Window\",\"unset$\")",
  };
  for (const char* line : bad) {
    ParseResult r = ParseScript(std::string("quit\n") + line + "\n");
    ASSERT_EQ(r.errors.size(), 1u) << line;
    EXPECT_EQ(r.errors[0].rfind("line 2: ", 0), 0u) << r.errors[0];
  }
}

// A variable is known from the line that sets it on, or from an earlier
// script of the same run.
TEST(GlimraHostScript, VariablesMustBeSetBeforeTheyAreHandedOver) {
  ParseResult r = ParseScript("PluginSet (\"Window\",\"a$\")\na$ = 'x'\n");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "line 1: no variable a$ (set it on an earlier line)");
  // The second argument lists the variables already set by an earlier script, so the same
  // PluginSet now passes.
  r = ParseScript("PluginSet (\"Window\",\"a$\")\n", {"a$"});
  EXPECT_TRUE(r.errors.empty());
}

// What a bad line holds is quoted as it may be shown: a terminal's escape
// sequence, stray bytes and a line the length of a library's data are
// escaped and cut; however many lines are bad, a dozen are told and the
// rest counted.
TEST(GlimraHostScript, BadLinesAreQuotedEscapedAndCut) {
  // This line runs to over 5000 bytes, nearly all of them non-printing, so its quoted form must be
  // escaped and then cut.
  const std::string binary =
      "\x7f"
      "ELF\x02\x01\x01" +
      std::string(5000, '\x90') + "\xff";
  const ParseResult r = ParseScript(
      "\x1b]0;TITLE\x07\n"
      "PluginRun (\"Window\",\"No\x1b[2JSuch\")\n"
      "PluginSet (\"\xc2\x9b"
      "1m\",\"x$\")\n" +
      binary + "\n");
  // Each non-printing or non-ASCII byte is shown as \x with two lowercase hex digits, and
  // printable bytes stay as they are. A two-byte sequence is escaped byte by byte. The long line
  // is cut after ten of its repeated bytes and marked with "...".
  const std::vector<std::string> want = {
      "line 1: unknown command: \\x1b]0;TITLE\\x07",
      "line 2: the plug-in has no command No\\x1b[2JSuch",
      "line 3: no plug-in named \"\\xc2\\x9b1m\" (this host has \"Window\")",
      "line 4: unknown command: \\x7fELF\\x02\\x01\\x01\\x90\\x90\\x90\\x90\\x90\\x90\\x90\\x90\\x90\\x90...",
  };
  EXPECT_EQ(r.errors, want);
  for (const std::string& e : r.errors) EXPECT_LE(e.size(), 100u) << e;

  std::string many;
  for (int i = 0; i < 500; ++i) many += "bogus\n";
  const std::vector<std::string> told = ErrorsToTell(ParseScript(many).errors);
  ASSERT_EQ(told.size(), kToldErrors + 1);
  EXPECT_EQ(told[kToldErrors - 1], "line 12: unknown command: bogus");
  EXPECT_EQ(told.back(), "and 488 more bad lines");
  const std::vector<std::string> dozen(kToldErrors, "line 1: x");
  // With exactly kToldErrors errors, the list comes back unchanged and no summary line is added.
  EXPECT_EQ(ErrorsToTell(dozen), dozen);
}
