/*
 * Shows a progress box for a counted job: BeginProgress picks a step so the gauge moves about a
 * hundred times, StepProgress counts items and refreshes on every step-th one, and EndProgress
 * closes a box that was shown.
 */
#include "storage/Progress.h"

#include "platform/Numbers.h"
#include "platform/UiServices.h"

namespace qiv {

void ProgressController::Yield() {
  if (yield_) yield_();
  else plat::Ui().PumpEvents();
}

void ProgressController::BeginProgress(float count, const std::string& message, int16_t allowCancel) {
  state.ProgressCancel = 0;
  // For example, a count of 5000 gives a step of 50 and a gauge of 100, while fewer than 150 items
  // round below 2 and show no box.
  double step = plat::RoundHalfEven(static_cast<double>(count) / 100.0);
  if (step > 32767) step = 32767;
  state.ProgressStep = static_cast<int16_t>(step);
  if (state.ProgressStep < 2) {
    state.ProgressShown = 0;
  } else {
    GaugeMax = static_cast<double>(count) / state.ProgressStep;
    if (view_) view_->ShowProgress(1, GaugeMax, message, allowCancel == -1);
    state.ProgressShown = -1;
    state.ProgressCount = 0;
  }
  Yield();
}

int16_t ProgressController::StepProgress() {
  if (state.ProgressShown != -1) return 0;
  ++state.ProgressCount;
  if (state.ProgressCount % state.ProgressStep == 0) {
    Yield();
    if (view_) view_->SetProgressValue(static_cast<double>(state.ProgressCount) / state.ProgressStep);
  }
  return state.ProgressCancel != 0 ? -1 : 0;
}

void ProgressController::EndProgress() {
  if (state.ProgressShown == -1 && view_) view_->CloseProgress();
}

}  // namespace qiv
