#pragma once
// Scripted UI services for tests: every box, prompt and dialog is recorded
// in order, and answered from a queue the test filled. A box the script did
// not expect (empty queue) is a loud failure: the failure hook is called
// (the default prints and aborts), so a test can never hang on a prompt.
#include "platform/UiServices.h"

#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace plat {

struct UiEvent {
  std::string kind;  // "message", "input", "beep", "file", "folder", "font", "printer", "open", "dialog"
  std::string title;
  std::string text;
  MsgButtons buttons = MsgButtons::OK;
  MsgIcon icon = MsgIcon::None;
  std::string answer;  // what was answered, as text ("OK", "Yes", a path...)
};

// How the scripted user answers a folder dialog: select each folder of
// `visit` in turn, set the check box (a click when it differs), click the
// push button `clicks` times, then select `path` and press OK, or Cancel
// when `path` is empty. OK cannot be pressed while it is disabled: the
// dialog is then cancelled.
struct FolderAnswer {
  std::string path;
  std::vector<std::string> visit;
  std::optional<bool> check;
  int clicks = 0;
};

// What the last folder dialog showed when it closed.
struct FolderDialogState {
  std::string title, root, start, selection, statusText, extraCaption;
  FolderDialogExtra extra = FolderDialogExtra::None;
  bool okEnabled = false, extraEnabled = false, extraChecked = false;
  std::vector<std::string> selections;   // every selection, in order
  std::vector<std::string> statusTexts;  // every status text set, in order
  int initialized = 0;                   // times onInitialized ran
};

class ScriptedUi : public UiServices {
public:
  ScriptedUi();

  // Answers, consumed in order by the next call of the matching kind.
  void PushAnswer(MsgResult r);
  void PushInput(std::optional<std::string> text);  // nullopt = Cancel
  void PushFiles(std::vector<std::string> paths);   // empty = Cancel
  void PushFolder(std::string path);                // "" = Cancel
  void PushBrowse(FolderAnswer answer);             // BrowseForFolder; falls back to PushFolder's queue
  void PushFont(std::optional<FontSpec> font);
  void PushPrinter(std::optional<PrinterChoice> choice);
  // When set, a message box with no queued answer takes its default button
  // instead of failing.
  bool answerDefaults = false;

  const std::vector<UiEvent>& Transcript() const { return transcript_; }
  // Message texts in order (kind "message" only).
  std::vector<std::string> Messages() const;
  int BeepCount() const { return beeps_; }
  void ClearTranscript() {
    transcript_.clear();
    beeps_ = 0;
  }
  // Anything still queued at the end of a test is usually a fault too.
  bool QueueEmpty() const;

  // Called for an unexpected box or dialog; the default prints and aborts.
  std::function<void(const std::string& what)> onUnexpected;
  // Records a free-form event (used by the dialog runner in platform_qt).
  void Record(UiEvent e) { transcript_.push_back(std::move(e)); }
  void Unexpected(const std::string& what);

  MsgResult MessageBox(const std::string& text, const std::string& title, MsgButtons buttons, MsgIcon icon,
                       int defaultButton) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& def) override;
  void Beep() override;
  void SetBusy(bool busy) override { busy_ = busy; }
  bool IsBusy() const override { return busy_; }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  std::vector<std::string> FileDialog(const FileDialogRequest& req) override;
  std::string FolderDialog(const std::string& title, const std::string& start) override;
  FolderDialogResult BrowseForFolder(const FolderDialogRequest& req) override;
  std::optional<FontSpec> FontDialog(const FontSpec& initial, const std::string& title) override;
  std::optional<PrinterChoice> PrinterDialog(const PrinterChoice& initial) override;
  std::string ClipboardText() override { return clipboard; }
  void SetClipboardText(const std::string& t) override { clipboard = t; }
  bool OpenWithDesktop(const std::string& urlOrPath) override;

  std::string clipboard;
  int pumps = 0;
  std::function<void()> onPump;  // e.g. press Cancel during a long loop
  // Runs while a message box is up, before its answer: another program
  // acting while the user reads a question.
  std::function<void(const std::string& text)> onMessageBox;
  bool openResult = true;  // what OpenWithDesktop answers
  FolderDialogState lastFolderDialog;

private:
  std::vector<UiEvent> transcript_;
  std::deque<MsgResult> answers_;
  std::deque<std::optional<std::string>> inputs_;
  std::deque<std::vector<std::string>> files_;
  std::deque<std::string> folders_;
  std::deque<FolderAnswer> browses_;
  std::deque<std::optional<FontSpec>> fonts_;
  std::deque<std::optional<PrinterChoice>> printers_;
  int beeps_ = 0;
  bool busy_ = false;
};

}  // namespace plat
