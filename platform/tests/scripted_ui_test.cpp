/*
 * Checks ScriptedUi by its observable results. Boxes and dialogs are answered from queues in the
 * order the answers were pushed, and each call is logged to a transcript in call order. A call
 * that has no planned answer, or a queued answer the box cannot give, is passed to onUnexpected,
 * and the default handler ends the process. The folder-dialog tests replay a scripted browse
 * through the request's callbacks.
 */
#include "platform/ScriptedUi.h"

#include "testsupport/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace plat;

TEST(ScriptedUi, RecordsEveryBoxAndAnswersFromTheQueue) {
  ScriptedUi ui;
  UiGuard guard(ui);
  ui.PushAnswer(MsgResult::No);
  ui.PushInput("typed");
  // A nullopt input stands for a cancelled input box, so the call returns nullopt and the
  // transcript records "Cancel".
  ui.PushInput(std::nullopt);
  ui.PushFiles({"/a", "/b"});
  ui.PushFolder("");
  EXPECT_EQ(Ui().MessageBox("Save?", "Qiv", MsgButtons::YesNoCancel, MsgIcon::Question), MsgResult::No);
  EXPECT_EQ(Ui().InputBox("Name:", "Qiv", "x"), "typed");
  EXPECT_EQ(Ui().InputBox("Again:", "Qiv", "x"), std::nullopt);
  Ui().Beep();
  FileDialogRequest open;
  open.title = "Open";
  EXPECT_EQ(Ui().FileDialog(open), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(Ui().FolderDialog("Pick", "/"), "");
  EXPECT_TRUE(Ui().OpenWithDesktop("file:///x"));
  // Every pushed answer has been used by now, which QueueEmpty confirms.
  EXPECT_TRUE(ui.QueueEmpty());

  const auto& t = ui.Transcript();
  // Seven entries, because the beep and the desktop open are logged too. The folder dialog is
  // entry 5 and is not checked here.
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0].kind, "message");
  EXPECT_EQ(t[0].title, "Qiv");
  EXPECT_EQ(t[0].text, "Save?");
  EXPECT_EQ(t[0].buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(t[0].icon, MsgIcon::Question);
  EXPECT_EQ(t[0].answer, "No");
  EXPECT_EQ(t[1].answer, "typed");
  EXPECT_EQ(t[2].answer, "Cancel");
  EXPECT_EQ(t[3].kind, "beep");
  // A multiple-file answer is recorded as one text with the paths joined by newlines.
  EXPECT_EQ(t[4].answer, "/a\n/b");
  EXPECT_EQ(t[6].kind, "open");
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Save?"}));
}

TEST(ScriptedUi, AnUnexpectedBoxOrAnImpossibleAnswerIsLoud) {
  ScriptedUi ui;
  std::vector<std::string> failures;
  ui.onUnexpected = [&](const std::string& what) { failures.push_back(what); };
  // Nothing is queued, so the hook is told and the box returns the default for YesNo with button
  // 2, which is No.
  EXPECT_EQ(ui.MessageBox("Nobody expects this", "T", MsgButtons::YesNo, MsgIcon::None, 2), MsgResult::No);
  ui.PushAnswer(MsgResult::Retry);
  // Retry is not a button of OKCancel, so this is the second report, and its text names the
  // answer. The unplanned font dialog is the third.
  ui.MessageBox("Wrong answer", "T", MsgButtons::OKCancel, MsgIcon::None, 1);
  ui.FontDialog({}, "Font");
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_NE(failures[0].find("Nobody expects this"), std::string::npos);
  EXPECT_NE(failures[1].find("Retry"), std::string::npos);

  // With answerDefaults, an unplanned box takes its default button without a report: YesNoCancel
  // with button 3 gives Cancel, and the count stays at 3.
  ui.answerDefaults = true;
  EXPECT_EQ(ui.MessageBox("Quiet", "T", MsgButtons::YesNoCancel, MsgIcon::None, 3), MsgResult::Cancel);
  EXPECT_EQ(failures.size(), 3u);
}

TEST(ScriptedUiDeathTest, TheDefaultHookStopsTheTest) {
  // The threadsafe style re-runs the test binary for the death test. The default hook must end it
  // with output that contains the box text.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ScriptedUi ui;
        ui.MessageBox("Unplanned", "T", MsgButtons::OK, MsgIcon::None, 1);
      },
      "Unplanned");
}

TEST(ScriptedUi, TheFolderDialogRunsItsCallbacksAndKeepsTheBoxOnCancel) {
  testsupport::TempDir tmp("scripted-folders");
  const std::string dir = tmp.path();
  std::filesystem::create_directories(dir + "/a");
  ScriptedUi ui;
  FolderDialogRequest req;
  req.title = "Where?";
  req.root = dir;
  req.start = dir;
  req.extra = FolderDialogExtra::CheckBox;
  req.extraCaption = "Add folder to the group";
  req.extraChecked = true;
  std::vector<std::string> log;
  req.onInitialized = [&](FolderDialogHost& h) { log.push_back("init " + h.Selection()); };
  req.onSelectionChanged = [&](FolderDialogHost& h, const std::string& p) {
    log.push_back("sel " + p + (h.OKEnabled() ? " ok" : " no"));
    h.SetStatusText(h.OKEnabled() ? p : "");
  };
  req.onExtraClick = [&](FolderDialogHost& h) { log.push_back(h.ExtraChecked() ? "on" : "off"); };

  // Traced: the start folder is reported as selected before onInitialized runs, then each listed
  // path is reported, and the missing folder disables OK. Queuing false for the check box while
  // the request had it checked fires one click ("off"), and the final path is selected last. The
  // status texts follow the callback: dir, "", dir + "/a".
  ui.PushBrowse({dir + "/a", {dir + "/missing"}, false, 0});
  FolderDialogResult r = ui.BrowseForFolder(req);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.path, dir + "/a");
  EXPECT_FALSE(r.extraChecked);
  EXPECT_EQ(log, (std::vector<std::string>{"sel " + dir + " ok", "init " + dir, "sel " + dir + "/missing no", "off",
                                           "sel " + dir + "/a ok"}));
  EXPECT_EQ(ui.lastFolderDialog.statusTexts, (std::vector<std::string>{dir, "", dir + "/a"}));
  EXPECT_EQ(ui.lastFolderDialog.extraCaption, "Add folder to the group");

  // Cancel after clearing the box: the request's value comes back.
  ui.PushBrowse({"", {}, false, 0});
  // On cancel the result keeps the request's extraChecked (true), while the dialog record shows
  // the box as it was left (cleared).
  r = ui.BrowseForFolder(req);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.extraChecked);
  EXPECT_FALSE(ui.lastFolderDialog.extraChecked);

  // OK cannot be pressed on a folder that is not there.
  ui.PushBrowse({dir + "/missing", {}, std::nullopt, 0});
  // The final path does not exist, so OK stays disabled and the dialog can only end as Cancel.
  r = ui.BrowseForFolder(req);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(ui.lastFolderDialog.okEnabled);
  EXPECT_EQ(ui.Transcript().back().answer, "Cancel");
  EXPECT_TRUE(ui.QueueEmpty());
}

TEST(ScriptedUi, AFolderDialogWithoutAnAnswerIsLoud) {
  ScriptedUi ui;
  std::vector<std::string> failures;
  ui.onUnexpected = [&](const std::string& what) { failures.push_back(what); };
  FolderDialogRequest req;
  req.title = "T";
  req.extraChecked = true;
  // With no browse answer queued, the call is reported once and falls back to a cancelled result
  // that carries the request's check box state.
  const FolderDialogResult r = ui.BrowseForFolder(req);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.extraChecked);
  ASSERT_EQ(failures.size(), 1u);
  // The plain folder queue answers too.
  ui.PushFolder("/");
  EXPECT_EQ(ui.BrowseForFolder(req).path, "/");
}
