/*
 * Answers dialog requests from queues filled beforehand by the Push methods, so code that asks the
 * user can run without a person. Each dialog pops the front of its queue, records a UiEvent with
 * its answer in the transcript and returns that answer. An empty queue records the event and calls
 * Unexpected, which by default prints and aborts. Message boxes can fall back to the default
 * button when answerDefaults is set. BrowseForFolder drives a ScriptedFolderDialog through the
 * request's callbacks, leaving its state in lastFolderDialog.
 */
#include "platform/ScriptedUi.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace plat {

namespace {

// The buttons of a set, for checking that a scripted answer can be given.
bool InSet(MsgButtons b, MsgResult r) {
  // Maps each button set to the results it can produce; e.g. a YesNo box rejects Cancel.
  switch (b) {
    case MsgButtons::OK: return r == MsgResult::OK;
    case MsgButtons::OKCancel: return r == MsgResult::OK || r == MsgResult::Cancel;
    case MsgButtons::AbortRetryIgnore: return r == MsgResult::Abort || r == MsgResult::Retry || r == MsgResult::Ignore;
    case MsgButtons::YesNoCancel: return r == MsgResult::Yes || r == MsgResult::No || r == MsgResult::Cancel;
    case MsgButtons::YesNo: return r == MsgResult::Yes || r == MsgResult::No;
    case MsgButtons::RetryCancel: return r == MsgResult::Retry || r == MsgResult::Cancel;
    case MsgButtons::OKHelp: return r == MsgResult::OK || r == MsgResult::Help;
  }
  return false;
}

// Newline-joined, so a multi-file answer is recorded as one transcript string.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) {
    if (!s.empty()) s += '\n';
    s += x;
  }
  return s;
}

}  // namespace

ScriptedUi::ScriptedUi() {
  // Default handler: an unscripted dialog is a hard failure, flushed to stderr before abort so the
  // message is not lost.
  onUnexpected = [](const std::string& what) {
    std::fprintf(stderr, "ScriptedUi: unexpected %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
  };
}

void ScriptedUi::PushAnswer(MsgResult r) { answers_.push_back(r); }
void ScriptedUi::PushInput(std::optional<std::string> text) { inputs_.push_back(std::move(text)); }
void ScriptedUi::PushFiles(std::vector<std::string> paths) { files_.push_back(std::move(paths)); }
void ScriptedUi::PushFolder(std::string path) { folders_.push_back(std::move(path)); }
void ScriptedUi::PushBrowse(FolderAnswer answer) { browses_.push_back(std::move(answer)); }
void ScriptedUi::PushFont(std::optional<FontSpec> font) { fonts_.push_back(std::move(font)); }
void ScriptedUi::PushPrinter(std::optional<PrinterChoice> choice) { printers_.push_back(std::move(choice)); }

std::vector<std::string> ScriptedUi::Messages() const {
  std::vector<std::string> out;
  for (const auto& e : transcript_)
    if (e.kind == "message") out.push_back(e.text);
  return out;
}

// True once every scripted answer has been consumed; neither the transcript nor the beep count
// affects it.
bool ScriptedUi::QueueEmpty() const {
  return answers_.empty() && inputs_.empty() && files_.empty() && folders_.empty() && browses_.empty() &&
         fonts_.empty() && printers_.empty();
}

// Falls back to abort when the handler was cleared.
void ScriptedUi::Unexpected(const std::string& what) {
  if (onUnexpected) onUnexpected(what);
  else std::abort();
}

MsgResult ScriptedUi::MessageBox(const std::string& text, const std::string& title, MsgButtons buttons, MsgIcon icon,
                                 int defaultButton) {
  UiEvent e{"message", title, text, buttons, icon, {}};
  // The hook sees every box, scripted or not, before any answer is chosen.
  if (onMessageBox) onMessageBox(text);
  MsgResult r;
  if (!answers_.empty()) {
    r = answers_.front();
    answers_.pop_front();
    // The popped answer is recorded as given, but if the handler returns, the caller gets the
    // default button instead.
    if (!InSet(buttons, r)) {
      e.answer = ToString(r);
      transcript_.push_back(e);
      Unexpected(std::string("answer ") + ToString(r) + " for a box with " + ToString(buttons) + ": " + text);
      return DefaultAnswer(buttons, defaultButton);
    }
  } else {
    r = DefaultAnswer(buttons, defaultButton);
    // Without answerDefaults, falling back to the default is itself unexpected; the default is
    // still returned if the handler returns.
    if (!answerDefaults) {
      e.answer = ToString(r);
      transcript_.push_back(e);
      Unexpected("message box \"" + title + "\": " + text);
      return r;
    }
  }
  e.answer = ToString(r);
  transcript_.push_back(std::move(e));
  return r;
}

std::optional<std::string> ScriptedUi::InputBox(const std::string& prompt, const std::string& title,
                                                const std::string& def) {
  UiEvent e{"input", title, prompt, MsgButtons::OKCancel, MsgIcon::None, {}};
  // An empty queue behaves as Cancel: the event records "Cancel" and the caller gets nullopt.
  if (inputs_.empty()) {
    e.answer = "Cancel";
    transcript_.push_back(e);
    Unexpected("input box \"" + title + "\": " + prompt);
    return std::nullopt;
  }
  auto v = std::move(inputs_.front());
  inputs_.pop_front();
  (void)def;
  e.answer = v ? *v : "Cancel";
  transcript_.push_back(std::move(e));
  return v;
}

void ScriptedUi::Beep() {
  ++beeps_;
  transcript_.push_back(UiEvent{"beep", {}, {}, MsgButtons::OK, MsgIcon::None, {}});
}

std::vector<std::string> ScriptedUi::FileDialog(const FileDialogRequest& req) {
  UiEvent e{"file", req.title, req.filter, MsgButtons::OKCancel, MsgIcon::None, {}};
  if (files_.empty()) {
    transcript_.push_back(e);
    Unexpected("file dialog \"" + req.title + "\"");
    return {};
  }
  auto v = std::move(files_.front());
  files_.pop_front();
  e.answer = Join(v);
  transcript_.push_back(std::move(e));
  return v;
}

std::string ScriptedUi::FolderDialog(const std::string& title, const std::string& start) {
  UiEvent e{"folder", title, start, MsgButtons::OKCancel, MsgIcon::None, {}};
  if (folders_.empty()) {
    transcript_.push_back(e);
    Unexpected("folder dialog \"" + title + "\"");
    return {};
  }
  auto v = std::move(folders_.front());
  folders_.pop_front();
  e.answer = v;
  transcript_.push_back(std::move(e));
  return v;
}

namespace {

// The open folder dialog as the scripted user sees it.
class ScriptedFolderDialog : public FolderDialogHost {
public:
  // Resets the shared state on each construction, so lastFolderDialog describes only the most
  // recent dialog.
  ScriptedFolderDialog(const FolderDialogRequest& req, FolderDialogState& st) : req_(req), st_(st) {
    st_ = FolderDialogState{};
    st_.title = req.title;
    st_.root = req.root;
    st_.start = req.start;
    st_.extra = req.extra;
    st_.extraCaption = req.extraCaption;
    st_.extraChecked = req.extraChecked;
    st_.extraEnabled = req.extraEnabled;
  }
  std::string Selection() const override { return st_.selection; }
  void SetSelection(const std::string& path) override {
    st_.selection = path;
    st_.selections.push_back(path);
    std::error_code ec;
    // OK follows whether the path is an existing folder; an error from the check counts as not a
    // folder.
    st_.okEnabled = !path.empty() && std::filesystem::is_directory(path, ec);
    // The callback may call back into this host, e.g. to change OK or the status text, after OK
    // has already been set.
    if (req_.onSelectionChanged) req_.onSelectionChanged(*this, path);
  }
  void SetStatusText(const std::string& text) override {
    st_.statusText = text;
    st_.statusTexts.push_back(text);
  }
  void EnableOK(bool enabled) override { st_.okEnabled = enabled; }
  bool OKEnabled() const override { return st_.okEnabled; }
  // Changes to the extra control are ignored when the request asked for none; SetExtraChecked
  // applies only to a checkbox.
  void SetExtraEnabled(bool enabled) override {
    if (HasExtra()) st_.extraEnabled = enabled;
  }
  void SetExtraCaption(const std::string& caption) override {
    if (HasExtra()) st_.extraCaption = caption;
  }
  void SetExtraChecked(bool checked) override {
    if (req_.extra == FolderDialogExtra::CheckBox) st_.extraChecked = checked;
  }
  bool ExtraChecked() const override { return st_.extraChecked; }

  bool HasExtra() const { return req_.extra != FolderDialogExtra::None; }
  // A click on a disabled or absent control does nothing; a checkbox flips before onExtraClick
  // runs, so the callback sees the new state.
  void Click() {
    if (!HasExtra() || !st_.extraEnabled) return;
    if (req_.extra == FolderDialogExtra::CheckBox) st_.extraChecked = !st_.extraChecked;
    if (req_.onExtraClick) req_.onExtraClick(*this);
  }

private:
  // Held by reference: the request and state must outlive the dialog, which exists only inside
  // BrowseForFolder.
  const FolderDialogRequest& req_;
  FolderDialogState& st_;
};

}  // namespace

FolderDialogResult ScriptedUi::BrowseForFolder(const FolderDialogRequest& req) {
  UiEvent e{"folder", req.title, req.start, MsgButtons::OKCancel, MsgIcon::None, {}};
  FolderAnswer a;
  // A full FolderAnswer is used first; failing that, a plain queued folder path acts as a bare
  // answer that selects that path.
  if (!browses_.empty()) {
    a = std::move(browses_.front());
    browses_.pop_front();
  } else if (!folders_.empty()) {
    a.path = std::move(folders_.front());
    folders_.pop_front();
  } else {
    e.answer = "Cancel";
    transcript_.push_back(e);
    Unexpected("folder dialog \"" + req.title + "\"");
    return {false, {}, req.extraChecked};
  }
  ScriptedFolderDialog dlg(req, lastFolderDialog);
  std::string root = req.root;
  // The desktop root becomes HOME when it is absolute, otherwise "/".
  if (root == kDesktopRoot) {
    const char* home = std::getenv("HOME");
    root = home && *home == '/' ? home : "/";
  }
  // The initial selection is the start folder, or the root when no start is given, and it is made
  // before onInitialized runs.
  dlg.SetSelection(req.start.empty() ? root : req.start);
  ++lastFolderDialog.initialized;
  if (req.onInitialized) req.onInitialized(dlg);
  for (const auto& v : a.visit) dlg.SetSelection(v);
  // A scripted checkbox value is reached with one click, and only when it differs from the current
  // state; the counted clicks follow.
  if (a.check && req.extra == FolderDialogExtra::CheckBox && *a.check != dlg.ExtraChecked()) dlg.Click();
  for (int i = 0; i < a.clicks; ++i) dlg.Click();
  FolderDialogResult r{false, {}, req.extraChecked};
  // An empty path means Cancel; otherwise the answer is accepted only if OK is enabled after the
  // final selection, so a callback that disables OK turns it into Cancel.
  if (!a.path.empty()) {
    dlg.SetSelection(a.path);
    if (dlg.OKEnabled()) r = {true, a.path, dlg.ExtraChecked()};
  }
  e.answer = r.ok ? r.path : "Cancel";
  transcript_.push_back(std::move(e));
  return r;
}

std::optional<FontSpec> ScriptedUi::FontDialog(const FontSpec& initial, const std::string& title) {
  UiEvent e{"font", title, initial.faceName, MsgButtons::OKCancel, MsgIcon::None, {}};
  // An empty queue and a queued nullopt both give nullopt; only the transcript and Unexpected tell
  // them apart.
  if (fonts_.empty()) {
    transcript_.push_back(e);
    Unexpected("font dialog \"" + title + "\"");
    return std::nullopt;
  }
  auto v = std::move(fonts_.front());
  fonts_.pop_front();
  e.answer = v ? v->faceName : "Cancel";
  transcript_.push_back(std::move(e));
  return v;
}

std::optional<PrinterChoice> ScriptedUi::PrinterDialog(const PrinterChoice& initial) {
  UiEvent e{"printer", {}, initial.printerName, MsgButtons::OKCancel, MsgIcon::None, {}};
  if (printers_.empty()) {
    transcript_.push_back(e);
    Unexpected("printer dialog");
    return std::nullopt;
  }
  auto v = std::move(printers_.front());
  printers_.pop_front();
  e.answer = v ? v->printerName : "Cancel";
  transcript_.push_back(std::move(e));
  return v;
}

bool ScriptedUi::OpenWithDesktop(const std::string& urlOrPath) {
  // Nothing is queued here: the result is the openResult field, recorded as "true" or "false".
  transcript_.push_back(UiEvent{"open", {}, urlOrPath, MsgButtons::OK, MsgIcon::None, openResult ? "true" : "false"});
  return openResult;
}

}  // namespace plat
