// vantro-shellhost: plays the shell for the folder list's context menu.
#include "platform/FileOperation.h"
#include "platform/KeyState.h"
#include "platform/QtFileOperationUi.h"
#include "platform/QtUi.h"
#include "platform/Registry.h"
#include "platform/TextCore.h"
#include "shellhost/Integration.h"
#include "shellhost/MenuView.h"
#include "shellhost/Session.h"

#include <QApplication>
#include <QCursor>

#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "usage: vantro-shellhost [--] FILES...            the context menu over FILES at the pointer\n"
    "       vantro-shellhost --list [--] FILES...     print the menu with each command's offset\n"
    "       vantro-shellhost --invoke N [--shift] [--ctrl] [--] FILES...\n"
    "                                                 carry out the command at offset N\n"
    "       vantro-shellhost --register PATH          register the extension library at PATH\n"
    "       vantro-shellhost --unregister PATH\n"
    "       vantro-shellhost --install-integration    add the entry to the file managers' menus\n"
    "       vantro-shellhost --remove-integration\n"
    "exit status: 0 done, 1 failed (a file that could not be copied or moved included),\n"
    "             2 bad usage or a name that does not exist, 3 --invoke cancelled by the user\n";

constexpr int kCancelled = 3;

const char* const kNoHandler = "no context-menu handler adds items for this selection";

std::string SelfPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

int Fail(const std::string& text, int code = 1) {
  std::fprintf(stderr, "vantro-shellhost: %s\n", text.c_str());
  return code;
}

bool Resolve(const std::vector<std::string>& names, std::vector<std::string>& paths) {
  std::string bad;
  if (names.empty()) {
    std::fputs(kUsage, stderr);
    return false;
  }
  if (!shellhost::ResolveNames(names, paths, &bad)) {
    Fail(bad + ": no such file or folder");
    return false;
  }
  return true;
}

// The popup is started by a file manager, where nobody reads standard
// error: names it cannot find are shown in a box, every one of them, with
// control characters (a newline in a name) written out.
bool ResolveShown(const std::vector<std::string>& names, std::vector<std::string>& paths) {
  if (names.empty()) return Resolve(names, paths);
  std::vector<std::string> missing;
  paths.clear();
  for (const std::string& n : names) {
    std::vector<std::string> one;
    if (shellhost::ResolveNames({n}, one, nullptr)) paths.push_back(one.front());
    else missing.push_back(plat::text::EscapeControls(n));
  }
  if (missing.empty()) return true;
  std::string text = missing.size() == 1 ? "This file or folder cannot be found:\n" : "These files or folders cannot be found:\n";
  for (const std::string& m : missing) {
    text += "\n" + m;
    Fail(m + ": no such file or folder");
  }
  plat::Ui().MessageBox(text, "vantro-shellhost", plat::MsgButtons::OK, plat::MsgIcon::Critical, 1);
  return false;
}

// The names after an optional "--", which ends the options: a selected file
// may be called "--list" or "--register".
std::vector<std::string> Names(std::vector<std::string>::const_iterator from,
                               std::vector<std::string>::const_iterator to) {
  if (from != to && *from == "--") ++from;
  return {from, to};
}

// The pick's modifiers stand for the key state while the command runs.
plat::KeyStateSource Keys(bool shift, bool ctrl) {
  return [shift, ctrl](int vk) { return (vk == plat::VK_SHIFT && shift) || (vk == plat::VK_CONTROL && ctrl); };
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::string& cmd = args[0];
  // Every command but the file managers' entries works on the settings
  // store: one that cannot be used is named with its cause, once, before
  // anything else is said or done.
  const bool usesStore = cmd != "--install-integration" && cmd != "--remove-integration";
  const std::optional<std::string> storeProblem = usesStore ? plat::reg::StoreProblem() : std::nullopt;
  const bool popup = cmd != "--register" && cmd != "--unregister" && cmd != "--list" && cmd != "--invoke";
  if (storeProblem && !popup) return Fail(*storeProblem);

  if (cmd == "--register" || cmd == "--unregister") {
    if (args.size() != 2) return Fail("give the library's path", 2);
    std::string error;
    if (!shellhost::RegisterLibrary(args[1], cmd == "--register", &error)) return Fail(error);
    return 0;
  }
  if (cmd == "--install-integration" || cmd == "--remove-integration") {
    std::string error;
    bool ok = cmd == "--install-integration" ? shellhost::InstallIntegration(SelfPath(), &error)
                                             : shellhost::RemoveIntegration(&error);
    if (!ok) return Fail(error);
    const auto p = shellhost::IntegrationPaths();
    for (const auto& f : {p.dolphin, p.nautilus, p.nemo, p.thunar}) std::printf("%s\n", f.c_str());
    return 0;
  }
  if (cmd == "--list") {
    std::vector<std::string> paths;
    if (!Resolve(Names(args.begin() + 1, args.end()), paths)) return 2;
    shellhost::Session session;
    if (session.Open(paths) == 0) return Fail(kNoHandler);
    std::fputs(shellhost::DescribeMenu(session.Menu()).c_str(), stdout);
    return 0;
  }

  // The rest shows windows.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vantro-shellhost"));
  QApplication::setQuitOnLastWindowClosed(false);
  plat::QtUiServices ui;
  plat::SetUi(&ui);
  plat::QtFileOperationUi fileUi;
  plat::SetFileOperationUi(&fileUi);

  if (storeProblem) {
    plat::Ui().MessageBox("The folder list cannot be read: " + *storeProblem + ".", "vantro-shellhost",
                          plat::MsgButtons::OK, plat::MsgIcon::Critical, 1);
    plat::SetFileOperationUi(nullptr);
    plat::SetUi(nullptr);
    return 1;
  }
  int code = 0;
  if (cmd == "--invoke") {
    size_t i = 1;
    if (args.size() < 2) return Fail("give the command's offset", 2);
    char* end = nullptr;
    const unsigned long n = std::strtoul(args[i].c_str(), &end, 10);
    if (args[i].empty() || *end || n > shellhost::kLastId) return Fail("not an offset: " + args[i], 2);
    bool shift = false, ctrl = false;
    for (++i; i < args.size() && (args[i] == "--shift" || args[i] == "--ctrl"); ++i)
      (args[i] == "--shift" ? shift : ctrl) = true;
    std::vector<std::string> paths;
    if (!Resolve(Names(args.begin() + std::ptrdiff_t(i), args.end()), paths)) return 2;
    shellhost::Session session;
    if (session.Open(paths) == 0) return Fail(kNoHandler);
    plat::SetKeyStateSource(Keys(shift, ctrl));
    const shellhost::InvokeOutcome done = session.InvokeAndCount(shellhost::kFirstId + plat::com::UINT(n));
    session.Close();
    const plat::com::HRESULT hr = done.hr;
    if (done.cancelled) {
      code = Fail("cancelled", kCancelled);
    } else if (plat::com::FAILED(hr)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%08X", unsigned(hr));
      code = Fail(std::string("the command failed (") + buf + ")");
    } else if (done.fileErrors > 0) {
      code = Fail("the copy or move failed (" + std::to_string(done.fileErrors) + " error" +
                  (done.fileErrors == 1 ? ")" : "s)"));
    }
  } else {
    std::vector<std::string> paths;
    if (!ResolveShown(Names(args.begin(), args.end()), paths)) return 2;
    shellhost::Session session;
    if (session.Open(paths) == 0) {
      plat::Ui().MessageBox(
          "No context-menu handler adds items for this selection.\n"
          "Register one with: vantro-shellhost --register PATH",
          "vantro-shellhost", plat::MsgButtons::OK, plat::MsgIcon::Information, 1);
      return 1;
    }
    auto view = shellhost::BuildMenuView(session, session.Menu());
    const auto pick = shellhost::PopupAndWait(*view, QCursor::pos());
    view.reset();
    if (pick) {
      plat::SetKeyStateSource(
          Keys(pick->modifiers.testFlag(Qt::ShiftModifier), pick->modifiers.testFlag(Qt::ControlModifier)));
      session.Invoke(pick->id);
    }
    session.Close();
  }
  shellhost::ServeClipboardWhileOwned();
  plat::SetFileOperationUi(nullptr);
  plat::SetUi(nullptr);
  return code;
}
