/*
 * Drives ProgressMachine through fake view and timer objects that record each call. Engine reports
 * arrive through Report, which may set the caller's cancel flag, and BeginCall and EndCall bracket
 * one engine call. The tests call Timeout themselves in place of the timer firing. They show that
 * a batch ending before a timeout never opens the dialog, that after a timeout the dialog opens on
 * the next report, and that a cancel ends the display while the window stays disabled until
 * EndCall.
 */
#include "app/ProgressMachine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace arvok;

namespace {
// Each override stores its argument in a field. counters keeps every counter text in order, and
// shows and closes count the dialog calls. CloseDialog also clears the cancel flag.
struct FakeView : ProgressView {
  bool visible = false, anim = false, cancelled = false, enabled = true, idle = true, busy = false;
  std::string counter, file, caption;
  int fileMax = 0, filePos = 0, batchMax = 0, batchPos = 0, shows = 0, closes = 0;
  std::vector<std::string> counters;
  bool DialogVisible() const override { return visible; }
  void ShowDialog() override { visible = true, ++shows; }
  void CloseDialog() override { visible = false, cancelled = false, ++closes; }
  bool AnimationRunning() const override { return anim; }
  void StartAnimation() override { anim = true; }
  void StopAnimation() override { anim = false; }
  bool Cancelled() const override { return cancelled; }
  void ClearCancelled() override { cancelled = false; }
  void SetCounter(const std::string& t) override { counter = t, counters.push_back(t); }
  void SetFileName(const std::string& n) override { file = n; }
  void SetFileBar(int m, int p) override { fileMax = m, filePos = p; }
  void SetFileBarPosition(int p) override { filePos = p; }
  void SetBatchBar(int m, int p) override { batchMax = m, batchPos = p; }
  void SetBatchBarPosition(int p) override { batchPos = p; }
  void SetCaption(const std::string& c) override { caption = c; }
  void SetWindowEnabled(bool e) override { enabled = e; }
  void SetIdleImageVisible(bool v) override { idle = v; }
  void SetBusyCursor(bool b) override { busy = b; }
  void RestoreStatusPanels() override {}
  void PumpEvents() override {}
};
struct FakeTimer : ProgressTimer {
  bool running = false;
  void Start() override { running = true; }
  void Stop() override { running = false; }
  bool Running() const override { return running; }
};
}  // namespace

// The first report disables the window, hides the idle image and starts the timer. Each NewFile
// advances the "(i/n)" counter. Ending the batch before any timeout restores the window and never
// shows the dialog.
TEST(Progress, ShortOperationNeverShowsTheDialog) {
  FakeView v;
  FakeTimer t;
  ProgressMachine m(v, t);
  bool cancel = false;
  m.Report(ProgressReport::TotalFiles, "", 3, cancel);
  EXPECT_FALSE(v.enabled);
  EXPECT_FALSE(v.idle);
  EXPECT_TRUE(t.running);
  for (int i = 0; i < 3; ++i) m.Report(ProgressReport::NewFile, "f" + std::to_string(i), 1000, cancel);
  EXPECT_EQ(v.counters, (std::vector<std::string>{"(1/3)", "(2/3)", "(3/3)"}));
  m.Report(ProgressReport::EndOfBatch, "", 0, cancel);
  EXPECT_EQ(v.shows, 0);
  EXPECT_TRUE(v.enabled);
  EXPECT_TRUE(v.idle);
  EXPECT_FALSE(t.running);
  EXPECT_FALSE(m.ProgressActive());
}

// Whether a file's bar starts full or empty depends on its size, and 1000 and 100000 fall on
// different sides. A step of 50500 out of a total of 101000 gives 50% in the caption.
TEST(Progress, BarsCaptionAndTheDelayedDialog) {
  FakeView v;
  FakeTimer t;
  ProgressMachine m(v, t);
  bool cancel = false;
  m.Report(ProgressReport::TotalSize, "", 101000, cancel);
  EXPECT_EQ(v.batchPos, 0);
  m.Report(ProgressReport::NewFile, "small", 1000, cancel);
  EXPECT_EQ(v.fileMax, 1000);
  EXPECT_EQ(v.filePos, 1000);  // a small file starts full
  m.Report(ProgressReport::NewFile, "big", 100000, cancel);
  EXPECT_EQ(v.filePos, 0);  // a big one empty
  m.Timeout();              // 1.5 s: the animation starts, the dialog waits for a report
  EXPECT_FALSE(v.visible);
  m.Report(ProgressReport::Step, "", 50500, cancel);
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.caption, "Zip Progress (50%)");
  // Percent rounds halves to even, and 0 of 0 counts as 100.
  EXPECT_EQ(ProgressMachine::Percent(1, 200), 0);  // 0.5 -> 0
  EXPECT_EQ(ProgressMachine::Percent(3, 200), 2);  // 1.5 -> 2
  EXPECT_EQ(ProgressMachine::Percent(0, 0), 100);
  m.Report(ProgressReport::EndOfBatch, "", 0, cancel);
  EXPECT_FALSE(v.visible);
  EXPECT_FALSE(v.anim);
  EXPECT_EQ(v.fileMax, 10);
}

// The cancel flag is set only on the report that follows the Cancel press, not when it is pressed.
TEST(Progress, CancelEndsTheDisplayButTheWindowWaitsForTheCall) {
  FakeView v;
  FakeTimer t;
  ProgressMachine m(v, t);
  bool cancel = false;
  m.BeginCall();
  m.Report(ProgressReport::NewFile, "a", 10, cancel);
  v.cancelled = true;  // Cancel pressed
  EXPECT_FALSE(cancel);
  m.Report(ProgressReport::Step, "", 5, cancel);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(m.ProgressActive());
  // The window is enabled again only by EndCall, because the engine call is still running.
  EXPECT_FALSE(v.enabled);  // the component has not returned yet
  EXPECT_TRUE(m.OperationCancelled());
  // The engine's last reports of the cancelled call start nothing again.
  cancel = false;
  m.Report(ProgressReport::NewFile, "b", 10, cancel);
  m.Report(ProgressReport::EndOfBatch, "", 0, cancel);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(m.ProgressActive());
  EXPECT_TRUE(m.OperationCancelled());
  m.EndCall();
  EXPECT_TRUE(v.enabled);
  EXPECT_FALSE(v.busy);
  EXPECT_TRUE(m.OperationCancelled());  // kept until the next operation
  // A new BeginCall clears the cancelled state.
  m.BeginCall();
  EXPECT_FALSE(m.OperationCancelled());
  m.EndCall();
}
