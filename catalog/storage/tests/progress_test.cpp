/*
 * Tests ProgressController through a recording view and a counting yield hook. BeginProgress picks
 * a step and decides whether a box appears. StepProgress moves the box and yields on every step-th
 * call. EndProgress closes only a box that was shown, and cancelling is checked across one loop
 * and the next.
 */
#include "storage/Progress.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qiv;

namespace {
// Stands in for the screen: it keeps the last ShowProgress arguments, every value set, and whether
// the box was closed.
struct RecordingView : ProgressView {
  bool shown = false, closed = false, cancelEnabled = false;
  double low = 0, high = 0;
  std::string message;
  std::vector<double> values;
  void ShowProgress(double l, double h, const std::string& m, bool c) override {
    shown = true;
    low = l;
    high = h;
    message = m;
    cancelEnabled = c;
  }
  void SetProgressValue(double v) override { values.push_back(v); }
  void CloseProgress() override { closed = true; }
};

// The view and yield hook are attached before any loop begins, so BeginProgress's own yield is
// counted too.
struct Fixture {
  RecordingView view;
  ProgressController pc;
  int yields = 0;
  Fixture() {
    pc.SetView(&view);
    pc.SetYield([this] { ++yields; });
  }
};
}  // namespace

TEST(Progress, CountDecidesBoxRangeAndWhenItYields) {
  struct Row {
    float count;
    bool shown;
    int step;
    double high;
    int firstMove;
  };
  // Counts below 150 show no box. From 150 the step matches count/100 rounded half to even (350
  // gives 3.5, so 4), and the box's high end is count/step, 350/4 = 87.5.
  const Row rows[] = {
      {149, false, 1, 0, 0},
      {150, true, 2, 75, 2},
      {250, true, 2, 125, 2},   // 2.5 rounds to even
      {350, true, 4, 87.5, 4},  // 3.5 rounds to even
  };
  for (const Row& r : rows) {
    Fixture f;
    f.pc.BeginProgress(r.count, "Working", -1);
    EXPECT_EQ(f.view.shown, r.shown) << r.count;
    EXPECT_EQ(f.pc.state.ProgressStep, r.step) << r.count;
    EXPECT_EQ(f.yields, 1) << "BeginProgress yields once, count " << r.count;
    if (r.shown) {
      EXPECT_DOUBLE_EQ(f.view.low, 1);
      EXPECT_DOUBLE_EQ(f.view.high, r.high);
      EXPECT_EQ(f.view.message, "Working");
    }
    for (int i = 1; i <= static_cast<int>(r.count); ++i) EXPECT_EQ(f.pc.StepProgress(), 0);
    if (!r.shown) {
      EXPECT_EQ(f.yields, 1) << "a short loop never yields";
      EXPECT_TRUE(f.view.values.empty());
    } else {
      ASSERT_FALSE(f.view.values.empty());
      EXPECT_DOUBLE_EQ(f.view.values.front(), 1.0);
      // One yield comes from BeginProgress plus one per step: 150 steps of 2 give 1 + 75 = 76.
      EXPECT_EQ(f.yields, 1 + static_cast<int>(r.count) / r.step);
      EXPECT_EQ(static_cast<int>(f.view.values.size()), static_cast<int>(r.count) / r.firstMove);
    }
    f.pc.EndProgress();
    EXPECT_EQ(f.view.closed, r.shown);
  }
  Fixture f;
  f.pc.BeginProgress(150, "", -1);
  for (int i = 0; i < 150; ++i) f.pc.StepProgress();
  EXPECT_DOUBLE_EQ(f.view.values.back(), 75) << "reaches the high end on the 150th step";
}

TEST(Progress, CancelStopsFromTheNextStepOnUntilTheNextLoop) {
  Fixture f;
  f.pc.BeginProgress(1000, "x", -1);
  EXPECT_TRUE(f.view.cancelEnabled);
  EXPECT_EQ(f.pc.StepProgress(), 0);
  // With -1 as the last BeginProgress argument the box offers cancel, and once pressed every later
  // step returns -1.
  f.pc.CancelPressed();
  EXPECT_EQ(f.pc.StepProgress(), -1);
  EXPECT_EQ(f.pc.StepProgress(), -1);
  f.pc.EndProgress();
  // A fresh loop clears the earlier cancel; passing 0 shows no cancel button.
  f.pc.BeginProgress(1000, "x", 0);
  EXPECT_FALSE(f.view.cancelEnabled);
  EXPECT_EQ(f.pc.StepProgress(), 0);
}

TEST(Progress, ShortLoopCannotBeCancelledAndEndDoesNothing) {
  Fixture f;
  f.pc.BeginProgress(10, "x", -1);
  f.pc.CancelPressed();  // nothing on screen could do this, but the flag alone must not stop it
  EXPECT_EQ(f.pc.StepProgress(), 0);
  f.pc.EndProgress();
  EXPECT_FALSE(f.view.closed);
}
