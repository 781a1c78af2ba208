/*
 * Gives the program one replaceable user interface. Ui() returns the installed UiServices, or a
 * function-local ConsoleUi when none is installed. SetUi swaps the global pointer outright, while
 * UiGuard installs one for its own lifetime and puts the earlier pointer back, so nested guards
 * must end in reverse order. ConsoleUi never waits for a person: its answers come from
 * DefaultAnswer, with a per-text retry count so a repeated Retry gives up, and it echoes each box
 * to stderr unless quiet.
 */
#include "platform/UiServices.h"

#include <cstdio>

namespace plat {

namespace {
// Built on first use and kept until exit, so the fallback exists without any setup call.
ConsoleUi& DefaultUi() {
  static ConsoleUi ui;
  return ui;
}
UiServices* g_ui = nullptr;
}  // namespace

UiServices& Ui() { return g_ui ? *g_ui : DefaultUi(); }
void SetUi(UiServices* ui) { g_ui = ui; }

// An empty start falls back to root. ok reflects only whether a non-empty path came back, and
// extraChecked is passed through unchanged from the request.
FolderDialogResult UiServices::BrowseForFolder(const FolderDialogRequest& req) {
  FolderDialogResult r;
  r.path = FolderDialog(req.title, req.start.empty() ? req.root : req.start);
  r.ok = !r.path.empty();
  r.extraChecked = req.extraChecked;
  return r;
}

// previous_ may be null, which restores the default console face when the guard ends.
UiGuard::UiGuard(UiServices& ui) : previous_(g_ui) { g_ui = &ui; }
UiGuard::~UiGuard() { g_ui = previous_; }

const char* ToString(MsgButtons b) {
  switch (b) {
    case MsgButtons::OK: return "OK";
    case MsgButtons::OKCancel: return "OKCancel";
    case MsgButtons::AbortRetryIgnore: return "AbortRetryIgnore";
    case MsgButtons::YesNoCancel: return "YesNoCancel";
    case MsgButtons::YesNo: return "YesNo";
    case MsgButtons::RetryCancel: return "RetryCancel";
    case MsgButtons::OKHelp: return "OKHelp";
  }
  // Reached only for a value outside the listed enumerators, such as an integer cast into the
  // enum.
  return "?";
}

const char* ToString(MsgIcon i) {
  switch (i) {
    case MsgIcon::None: return "None";
    case MsgIcon::Critical: return "Critical";
    case MsgIcon::Question: return "Question";
    case MsgIcon::Exclamation: return "Exclamation";
    case MsgIcon::Information: return "Information";
  }
  return "?";
}

const char* ToString(MsgResult r) {
  switch (r) {
    case MsgResult::None: return "None";
    case MsgResult::OK: return "OK";
    case MsgResult::Cancel: return "Cancel";
    case MsgResult::Abort: return "Abort";
    case MsgResult::Retry: return "Retry";
    case MsgResult::Ignore: return "Ignore";
    case MsgResult::Yes: return "Yes";
    case MsgResult::No: return "No";
    case MsgResult::Help: return "Help";
  }
  return "?";
}

// Row is the button set's integer value and column is the default button; for example value 3 with
// default 2 gives sets[3][1]. Two-button rows repeat their last answer, so default 3 picks the
// last button. Out-of-range sets fall back to row 0, and defaults are clamped to 1..3.
MsgResult DefaultAnswer(MsgButtons buttons, int defaultButton) {
  static const MsgResult sets[6][3] = {
      {MsgResult::OK, MsgResult::OK, MsgResult::OK},           {MsgResult::OK, MsgResult::Cancel, MsgResult::Cancel},
      {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore}, {MsgResult::Yes, MsgResult::No, MsgResult::Cancel},
      {MsgResult::Yes, MsgResult::No, MsgResult::No},          {MsgResult::Retry, MsgResult::Cancel, MsgResult::Cancel},
  };
  // OKHelp has no table row: only default 2 gives Help.
  if (buttons == MsgButtons::OKHelp) return defaultButton == 2 ? MsgResult::Help : MsgResult::OK;
  int b = static_cast<int>(buttons);
  if (b < 0 || b > 5) b = 0;
  int d = defaultButton < 1 ? 1 : (defaultButton > 3 ? 3 : defaultButton);
  return sets[b][d - 1];
}

// Any non-Retry answer clears the tracking. Consecutive Retry answers for the same text are
// counted, and once more than kRetries have been given, the caller gets Abort for AbortRetryIgnore
// or Cancel otherwise. A different text restarts the count, so a retry loop on one message cannot
// run forever.
MsgResult ConsoleUi::Unattended(const std::string& text, MsgButtons buttons, int defaultButton) {
  const MsgResult r = DefaultAnswer(buttons, defaultButton);
  if (r != MsgResult::Retry) {
    retried_.clear();
    retries_ = 0;
    return r;
  }
  if (text != retried_) {
    retried_ = text;
    retries_ = 0;
  }
  if (++retries_ <= kRetries) return r;
  return buttons == MsgButtons::AbortRetryIgnore ? MsgResult::Abort : MsgResult::Cancel;
}

MsgResult ConsoleUi::MessageBox(const std::string& text, const std::string& title, MsgButtons buttons, MsgIcon,
                                int defaultButton) {
  // The answer is computed first so the echoed line can show it in brackets; plain OK boxes show
  // none.
  const MsgResult r = Unattended(text, buttons, defaultButton);
  if (!quiet) {
    std::string line = (title.empty() ? std::string() : title + ": ") + text;
    if (buttons != MsgButtons::OK) line += std::string(" [") + ToString(r) + "]";
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return r;
}

std::optional<std::string> ConsoleUi::InputBox(const std::string& prompt, const std::string& title,
                                               const std::string& def) {
  if (!quiet) {
    const std::string line = (title.empty() ? std::string() : title + ": ") + prompt + " [" + def + "]\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // The default is always accepted, whether or not quiet is set.
  return def;
}

void ConsoleUi::Beep() {
  if (!quiet) std::fputc('\a', stderr);
}

}  // namespace plat
