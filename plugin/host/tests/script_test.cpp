// The host's script reader.
#include "Script.h"

#include <gtest/gtest.h>

using namespace glimra::host;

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
  EXPECT_EQ(r.commands[3].number, -42);
  EXPECT_EQ(r.commands[4].name, "n");
  EXPECT_EQ(r.commands[5].text, "double quoted");
  EXPECT_EQ(r.commands[6].kind, Command::GetFile);
  EXPECT_EQ(r.commands[7].kind, Command::GetData);
  EXPECT_EQ(r.commands[8].kind, Command::Draw);
  EXPECT_EQ(r.commands[8].x, 1);
  EXPECT_EQ(r.commands[8].h, 40);
  EXPECT_EQ(r.commands[8].text, "out.png");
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
  r = ParseScript("PluginSet (\"Window\",\"a$\")\n", {"a$"});
  EXPECT_TRUE(r.errors.empty());
}
