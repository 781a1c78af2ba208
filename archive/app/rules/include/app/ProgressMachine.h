#pragma once
// The main window's answer to the archive component's progress reports:
// disable the window on the first report, show the progress dialog only
// once an operation has lasted 1.5 s, turn the dialog's Cancel into the
// component's cancel request, and restore everything at the end. The
// widgets and the timer are behind interfaces so the machine runs without
// them.
#include <cstdint>
#include <string>

namespace arvok {

class ProgressView {
public:
  virtual ~ProgressView() = default;
  // The dialog.
  virtual bool DialogVisible() const = 0;
  virtual void ShowDialog() = 0;   // modeless
  virtual void CloseDialog() = 0;  // clears its Cancelled
  virtual bool AnimationRunning() const = 0;
  virtual void StartAnimation() = 0;
  virtual void StopAnimation() = 0;
  virtual bool Cancelled() const = 0;
  virtual void ClearCancelled() = 0;
  virtual void SetCounter(const std::string& text) = 0;
  virtual void SetFileName(const std::string& name) = 0;
  virtual void SetFileBar(int max, int position) = 0;
  virtual void SetFileBarPosition(int position) = 0;
  virtual void SetBatchBar(int max, int position) = 0;
  virtual void SetBatchBarPosition(int position) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // The main window.
  virtual void SetWindowEnabled(bool enabled) = 0;
  virtual void SetIdleImageVisible(bool visible) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  virtual void RestoreStatusPanels() = 0;
  virtual void PumpEvents() = 0;
};

class ProgressTimer {
public:
  virtual ~ProgressTimer() = default;
  virtual void Start() = 0;  // fires Timeout() once after 1.5 s
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
};

enum class ProgressReport { NewFile = 0, Step = 1, EndOfBatch = 2, TotalFiles = 3, TotalSize = 4 };

class ProgressMachine {
public:
  ProgressMachine(ProgressView& view, ProgressTimer& timer) : view_(view), timer_(timer) {}

  // One report; cancelRequested is the component's flag.
  void Report(ProgressReport type, const std::string& fileName, int64_t number, bool& cancelRequested);
  // The timer's event.
  void Timeout();

  // Every component call runs inside one guard round: the window stays
  // disabled until the call has returned, also after a Cancel.
  void BeginCall();
  void EndCall();
  bool InCall() const { return callDepth_ > 0; }

  bool ProgressActive() const { return active_; }
  // Whether the last operation was cancelled; kept until the next one starts.
  bool OperationCancelled() const { return operationCancelled_; }
  int64_t FilesTotal() const { return filesTotal_; }
  int64_t FileNumber() const { return fileNumber_; }

  // "(1/3)", "Zip Progress (50%)", a bar's position for a range.
  static std::string CounterText(int64_t number, int64_t total);
  static int Percent(int64_t done, int64_t total);

private:
  void Finish();
  ProgressView& view_;
  ProgressTimer& timer_;
  bool active_ = false;
  bool operationCancelled_ = false;
  int callDepth_ = 0;
  int64_t filesTotal_ = 0, fileNumber_ = 0, fileDone_ = 0, batchDone_ = 0, batchTotal_ = 0;
};

}  // namespace arvok
