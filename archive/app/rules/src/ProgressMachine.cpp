/*
 * Drives the progress dialog from the archive engine's reports. Report starts an operation on its
 * first report, updates counters and bars, and ends through Finish on an end-of-batch report or a
 * cancel. BeginCall and EndCall bracket each engine call and nest through a depth counter. While
 * inside a call, Finish leaves the window disabled, and EndCall enables it when the outermost call
 * returns.
 */
#include "app/ProgressMachine.h"

namespace arvok {

namespace {
int BarStart(int64_t n) { return n < 32768 ? int(n) : 0; }
// Bar values are clamped into 0 to INT32_MAX. The start value passed with each range is the size
// itself below 32768 and 0 from there on.
int Clamp(int64_t n) { return n > INT32_MAX ? INT32_MAX : (n < 0 ? 0 : int(n)); }
}  // namespace

std::string ProgressMachine::CounterText(int64_t number, int64_t total) {
  return "(" + std::to_string(number) + "/" + std::to_string(total) + ")";
}

// Example: 1 of 8 is 12.5 and stays at the even 12, while 3 of 8 is 37.5 and rounds to 38. A total
// under 1 shows 100.
int ProgressMachine::Percent(int64_t done, int64_t total) {
  if (total < 1) return 100;
  // done * 100 / total to the nearest, halves to even.
  __int128 num = (__int128)done * 100;
  __int128 q = num / total, r = num % total;
  if (2 * r > total || (2 * r == total && q % 2 != 0)) ++q;
  return int(q);
}

void ProgressMachine::Report(ProgressReport type, const std::string& fileName, int64_t number, bool& cancelRequested) {
  // Reports that still come from a call the user cancelled: the cancel
  // stands and nothing shows again until the call has returned.
  if (callDepth_ > 0 && operationCancelled_ && !active_) {
    cancelRequested = true;
    return;
  }
  if (!view_.DialogVisible() && view_.AnimationRunning()) view_.ShowDialog();
  // The first report after a finish starts a new operation and clears any earlier cancel.
  if (!active_) {
    view_.ClearCancelled();
    operationCancelled_ = false;
    view_.RestoreStatusPanels();
    active_ = true;
    view_.SetWindowEnabled(false);
    view_.SetIdleImageVisible(false);
    view_.SetBusyCursor(true);
    timer_.Start();
  }
  const bool cancelled = view_.Cancelled();
  if (cancelled) {
    cancelRequested = true;
    operationCancelled_ = true;
  }
  // The report is still applied when cancelled, before Finish closes the dialog.
  switch (type) {
    case ProgressReport::TotalFiles:
      filesTotal_ = number;
      fileNumber_ = 0;
      break;
    case ProgressReport::TotalSize:
      view_.SetBatchBar(Clamp(number), BarStart(number));
      batchDone_ = 0;
      batchTotal_ = number;
      break;
    case ProgressReport::NewFile:
      ++fileNumber_;
      fileDone_ = 0;
      view_.SetCounter(CounterText(fileNumber_, filesTotal_));
      view_.SetFileName(fileName);
      view_.SetFileBar(Clamp(number), BarStart(number));
      break;
    case ProgressReport::Step:
      fileDone_ += number;
      batchDone_ += number;
      view_.SetCaption("Zip Progress (" + std::to_string(Percent(batchDone_, batchTotal_)) + "%)");
      view_.SetBatchBarPosition(Clamp(batchDone_));
      view_.SetFileBarPosition(Clamp(fileDone_));
      break;
    case ProgressReport::EndOfBatch: break;
  }
  if (type != ProgressReport::EndOfBatch && !cancelled) {
    view_.PumpEvents();
    return;
  }
  Finish();
}

void ProgressMachine::Finish() {
  if (view_.DialogVisible()) {
    view_.StopAnimation();
    view_.CloseDialog();
  } else if (view_.AnimationRunning()) {
    view_.StopAnimation();
  }
  timer_.Stop();
  active_ = false;
  view_.SetIdleImageVisible(true);
  view_.SetFileBar(10, 0);
  // Inside a component call the window waits for the call to return.
  if (callDepth_ == 0) {
    view_.SetWindowEnabled(true);
    view_.SetBusyCursor(false);
  }
  view_.PumpEvents();
}

void ProgressMachine::Timeout() {
  timer_.Stop();
  view_.StartAnimation();
}

void ProgressMachine::BeginCall() {
  if (callDepth_++ == 0) operationCancelled_ = false;
}

void ProgressMachine::EndCall() {
  // An EndCall without a matching BeginCall does nothing. Only the outermost end enables the
  // window again.
  if (callDepth_ == 0 || --callDepth_ > 0) return;
  if (active_) Finish();  // a call that ended without its end-of-batch report
  view_.SetWindowEnabled(true);
  view_.SetBusyCursor(false);
}

}  // namespace arvok
