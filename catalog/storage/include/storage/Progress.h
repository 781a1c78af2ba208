#pragma once
// The shared progress box of the catalog manager's long loops, as a
// controller without any window: BeginProgress before the loop,
// StepProgress once per entry, EndProgress after it. The box itself is a
// ProgressView (frmGauge in the program, a recording double in tests).
// The program's controller is CatalogState::Progress, so every test starts
// from a fresh one.
#include <cstdint>
#include <functional>
#include <string>

namespace qiv {

class ProgressView {
public:
  virtual ~ProgressView() = default;
  // Shows the box without waiting: gauge from low to high, the message,
  // Cancel enabled or not.
  virtual void ShowProgress(double low, double high, const std::string& message, bool cancelEnabled) = 0;
  virtual void SetProgressValue(double value) = 0;
  virtual void CloseProgress() = 0;
};

struct ProgressState {
  int16_t ProgressStep = 0;    // StepProgress calls per gauge move
  int16_t ProgressShown = 0;   // -1 while the box is shown for this loop
  int32_t ProgressCount = 0;   // StepProgress calls since BeginProgress
  int16_t ProgressCancel = 0;  // -1 once Cancel was pressed in this loop
};

class ProgressController {
public:
  // view may be null (no box is shown, the counting is the same);
  // yield processes pending events (default: plat::Ui().PumpEvents()).
  void SetView(ProgressView* view) { view_ = view; }
  ProgressView* View() const { return view_; }
  void SetYield(std::function<void()> yield) { yield_ = std::move(yield); }

  void BeginProgress(float count, const std::string& message, int16_t allowCancel);
  int16_t StepProgress();
  void EndProgress();
  // What the box's Cancel button does.
  void CancelPressed() { state.ProgressCancel = -1; }

  ProgressState state;
  double GaugeMax = 0;  // the high end of the gauge range set by BeginProgress

private:
  void Yield();
  ProgressView* view_ = nullptr;
  std::function<void()> yield_;
};

// The main window as the index builds and the changes of the catalog see
// it: disabled while a build runs, and told the sort state a change found
// on disk (another program may have sorted the catalog). The main window
// installs itself in CatalogState::BuildWindow; with none installed nothing
// happens.
class IndexBuildWindow {
public:
  virtual ~IndexBuildWindow() = default;
  virtual void SetMainWindowEnabled(bool enabled) = 0;
  virtual void ShowSortState(bool /*sorted*/) {}
};

}  // namespace qiv
