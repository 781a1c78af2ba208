/*
 * Checks the rules behind the self-extractor wizard: how its fields map onto the component's
 * self-extractor settings, the summary and file-name texts, and the page machine that enables
 * buttons and moves between pages. The machine is driven through four callbacks (auto-run state,
 * caution answer, summary builder, create). Each test replaces them with lambdas so it can count
 * the calls and choose the outcomes.
 */
#include "app/SfxWizardRules.h"

#include <gtest/gtest.h>

using namespace arvok;
using zip::OvrOpts;
using zip::SFXOptsEnum;

TEST(SfxWizard, FieldsMapToTheComponent) {
  struct Case {
    SfxFields f;
    zip::SFXOpts options;
    OvrOpts overwrite;
    std::string dir, command;
  };
  SfxFields defaults;
  SfxFields cmdOnly;
  cmdOnly.command = "cmd";
  SfxFields runBoxNoCommand;
  runBoxNoCommand.params = "-x";
  SfxFields all;
  all.extractTo = "/opt/out";
  all.caption = "Mine";
  all.command = "setup.sh";
  all.params = "--quiet now";
  all.autoRun = true;
  all.overwrite = 0;
  SfxFields never;
  never.overwrite = 2;
  never.runBox = false;
  never.command = "x";
  // A command adds SFXAskCmdLine and is joined to its params with '|'; params without a command
  // give no command line. runBox false drops SFXAskCmdLine, and autoRun adds SFXAutoRun. overwrite
  // 0 maps to OvrConfirm, 2 to OvrNever and the default to OvrAlways. extractTo replaces the
  // default folder text.
  const Case cases[] = {
      {defaults, {SFXOptsEnum::SFXCheckSize}, OvrOpts::OvrAlways, "><", ""},
      {cmdOnly, {SFXOptsEnum::SFXCheckSize, SFXOptsEnum::SFXAskCmdLine}, OvrOpts::OvrAlways, "><", "cmd|"},
      {runBoxNoCommand, {SFXOptsEnum::SFXCheckSize}, OvrOpts::OvrAlways, "><", ""},
      {all,
       {SFXOptsEnum::SFXCheckSize, SFXOptsEnum::SFXAutoRun, SFXOptsEnum::SFXAskCmdLine},
       OvrOpts::OvrConfirm,
       "/opt/out",
       "setup.sh|--quiet now"},
      {never, {SFXOptsEnum::SFXCheckSize}, OvrOpts::OvrNever, "><", "x|"},
  };
  for (const Case& c : cases) {
    SfxSettings s = MapSfxSettings(c.f);
    EXPECT_TRUE(s.options == c.options) << c.f.command;
    EXPECT_EQ(s.overwrite, c.overwrite);
    EXPECT_EQ(s.defaultDir, c.dir);
    EXPECT_EQ(s.commandLine, c.command);
    // The caption is copied unchanged; the field's own default already holds the window title
    // checked below.
    EXPECT_EQ(s.caption, c.f.caption);
  }
  EXPECT_EQ(MapSfxSettings(defaults).caption, "Arvok Self-Extractor");
}

TEST(SfxWizard, SummaryAndNames) {
  SfxFields f;
  f.command = "run.sh";
  // An empty folder is shown as <TEMP>. Command and params are joined by a space, so empty params
  // leave a trailing space.
  EXPECT_EQ(SfxSummaryLines(f),
            (std::vector<std::string>{"Default unzip folder: <TEMP>", "Window title: Arvok Self-Extractor",
                                      "Command to execute: run.sh ", "Overwrite Action: Always",
                                      "Display run checkbox: yes", "Unzip automatically: no"}));
  f.extractTo = "/srv/x";
  f.overwrite = 2;
  f.runBox = false;
  f.autoRun = true;
  const auto l = SfxSummaryLines(f);
  EXPECT_EQ(l[0], "Default unzip folder: /srv/x");
  EXPECT_EQ(l[3], "Overwrite Action: Never");
  EXPECT_EQ(l[4], "Display run checkbox: no");
  EXPECT_EQ(l[5], "Unzip automatically: yes");
  // Only the final extension is replaced, whatever its case; dots in folder names stay.
  EXPECT_EQ(SfxExeName("/data/My.Files/Tools.ZIP"), "/data/My.Files/Tools.exe");
  EXPECT_EQ(SfxReadyText("/data/Tools.exe"), "Ready to create Tools.exe");
  EXPECT_EQ(SfxReplaceQuestion("/D/Tools.exe"), "/D/Tools.exe\n\nThis file already exists.\nReplace existing file?");
}

TEST(SfxWizard, PageMachine) {
  // Back is enabled on every page but the first, and Next and Create on every page before page 6.
  for (int p = 0; p <= kSfxLastPage; ++p) {
    SfxButtons b = SfxButtonsFor(p);
    EXPECT_EQ(b.back, p > 0);
    EXPECT_EQ(b.next, p < 6);
    EXPECT_EQ(b.create, p < 6);
  }
  bool autoRun = false, answer = true, creates = true;
  int cautions = 0, summaries = 0, creations = 0;
  SfxWizardMachine m;
  m.autoRunChecked = [&] { return autoRun; };
  m.confirmAutoRun = [&] {
    ++cautions;
    return answer;
  };
  m.buildSummary = [&] { ++summaries; };
  m.create = [&] {
    ++creations;
    return creates;
  };
  // Four Next steps from the start reach the options page.
  for (int i = 0; i < 4; ++i) m.Next();
  EXPECT_EQ(m.Page(), SfxOptions);
  autoRun = true;
  answer = false;
  // With auto-run checked, leaving the options page in either direction asks the caution. No keeps
  // the page, hence two cautions after one Next and one Back.
  m.Next();
  m.Back();
  EXPECT_EQ(m.Page(), SfxOptions);  // No stays
  EXPECT_EQ(cautions, 2);
  answer = true;
  // Yes moves on and builds the summary once.
  m.Next();
  EXPECT_EQ(m.Page(), SfxSummary);
  EXPECT_EQ(summaries, 1);
  creates = false;
  // Next on the summary calls create, and only a true result moves on to the finished page.
  m.Next();
  EXPECT_EQ(m.Page(), SfxSummary);  // a failed create stays
  creates = true;
  m.Next();
  EXPECT_EQ(m.Page(), SfxFinished);
  EXPECT_EQ(creations, 2);
  m.Next();
  m.Create();
  EXPECT_EQ(m.Page(), SfxFinished);  // nothing past the last page
  EXPECT_EQ(creations, 2);
  m.Back();
  EXPECT_EQ(m.Page(), SfxSummary);
  EXPECT_EQ(summaries, 2);  // rebuilt on the way back

  // Create from the first page asks the caution too.
  SfxWizardMachine c = m;
  // The copy shares the test's lambdas, which capture by reference, so answer still steers it.
  c.SetPage(SfxIntro);
  answer = false;
  // Create jumps straight to the finished page once the caution is answered Yes.
  c.Create();
  EXPECT_EQ(c.Page(), SfxIntro);
  answer = true;
  c.Create();
  EXPECT_EQ(c.Page(), SfxFinished);
}
