// vantro-shellhost: plays the shell for the folder list's context menu.
#include "platform/FileOperation.h"
#include "platform/KeyState.h"
#include "platform/QtFileOperationUi.h"
#include "platform/QtUi.h"
#include "platform/Registry.h"
#include "shellhost/Integration.h"
#include "shellhost/MenuView.h"
#include "shellhost/MissingNamesBox.h"
#include "shellhost/Session.h"

#include <QApplication>
#include <QCursor>

#include <unistd.h>
#include <cerrno>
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
    "exit status: 0 done, 1 failed (a file that could not be copied or moved, or a folder\n"
    "             that could not be opened, included),\n"
    "             2 bad usage or a name that does not exist, 3 cancelled by the user\n";

const char* const kNoHandler = "no context-menu handler adds items for this selection";
const char* const kTitle = "vantro-shellhost";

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

// Every name that cannot be found is named on standard error, control
// characters written out; the popup shows them in a box as well.
bool Resolve(const std::vector<std::string>& names, std::vector<std::string>& paths, bool shown = false) {
  if (names.empty()) {
    std::fputs(kUsage, stderr);
    return false;
  }
  const std::vector<std::string> missing = shellhost::SplitMissing(names, paths);
  if (missing.empty()) return true;
  for (const std::string& m : missing) Fail(m + ": no such file or folder");
  if (shown) shellhost::ShowMissingNames(missing);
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

int RunRegistration(const std::vector<std::string>& args) {
  if (args.size() != 2) return Fail("give the library's path", 2);
  std::string error;
  if (!shellhost::RegisterLibrary(args[1], args[0] == "--register", &error)) return Fail(error);
  return 0;
}

int RunIntegration(const std::string& cmd) {
  std::string error;
  bool ok = cmd == "--install-integration" ? shellhost::InstallIntegration(SelfPath(), &error)
                                           : shellhost::RemoveIntegration(&error);
  if (!ok) return Fail(error);
  const auto p = shellhost::IntegrationPaths();
  for (const auto& f : {p.dolphin, p.nautilus, p.nemo, p.thunar}) std::printf("%s\n", f.c_str());
  return 0;
}

int RunList(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  if (!Resolve(Names(args.begin() + 1, args.end()), paths)) return 2;
  shellhost::Session session;
  if (session.Open(paths) == 0) return Fail(kNoHandler);
  std::fputs(shellhost::DescribeMenu(session.Menu()).c_str(), stdout);
  return 0;
}

// A pick carried out, started either way, ends the same way: its status,
// its line on standard error, and a box when many files failed.
int Finish(shellhost::Session& session, plat::com::UINT id) {
  const shellhost::InvokeOutcome done = session.InvokeAndCount(id);
  session.Close();
  const std::string summary = shellhost::FailureSummary(done);
  if (!summary.empty()) plat::Ui().MessageBox(summary, kTitle, plat::MsgButtons::OK, plat::MsgIcon::Critical, 1);
  const shellhost::InvokeEnd end = shellhost::EndOf(done);
  return end.line.empty() ? end.status : Fail(end.line, end.status);
}

int RunInvoke(const std::vector<std::string>& args) {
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
  return Finish(session, shellhost::kFirstId + plat::com::UINT(n));
}

// As a file manager starts it, where nobody reads standard error.
int RunPopup(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  if (!Resolve(Names(args.begin(), args.end()), paths, true)) return 2;
  shellhost::Session session;
  if (session.Open(paths) == 0) {
    plat::Ui().MessageBox(
        "No context-menu handler adds items for this selection.\n"
        "Register one with: vantro-shellhost --register PATH",
        kTitle, plat::MsgButtons::OK, plat::MsgIcon::Information, 1);
    return 1;
  }
  auto view = shellhost::BuildMenuView(session, session.Menu());
  const auto pick = shellhost::PopupAndWait(*view, QCursor::pos());
  view.reset();
  if (!pick) return 0;
  plat::SetKeyStateSource(
      Keys(pick->modifiers.testFlag(Qt::ShiftModifier), pick->modifiers.testFlag(Qt::ControlModifier)));
  return Finish(session, pick->id);
}

// The commands that show windows, with the toolkit and its faces installed.
int RunWithWindows(int argc, char** argv, const std::vector<std::string>& args,
                   const std::optional<std::string>& storeProblem) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vantro-shellhost"));
  QApplication::setQuitOnLastWindowClosed(false);
  plat::QtUiServices ui;
  plat::SetUi(&ui);
  plat::QtFileOperationUi fileUi;
  plat::SetFileOperationUi(&fileUi);
  int code = 1;
  if (storeProblem) {
    plat::Ui().MessageBox("The folder list cannot be read: " + *storeProblem + ".", kTitle, plat::MsgButtons::OK,
                          plat::MsgIcon::Critical, 1);
  } else {
    code = args[0] == "--invoke" ? RunInvoke(args) : RunPopup(args);
    shellhost::ServeClipboardWhileOwned();
  }
  plat::SetFileOperationUi(nullptr);
  plat::SetUi(nullptr);
  return code;
}

// What was printed is part of the work: output that could not be written
// (a full disk, a closed pipe) fails the command.
int Written(int code) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  const int err = errno;
  const int failed = Fail(std::string("cannot write to standard output: ") + std::strerror(err ? err : EIO));
  return code == 0 ? failed : code;
}

int Run(int argc, char** argv, const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::string& cmd = args[0];
  if (cmd == "--install-integration" || cmd == "--remove-integration") return RunIntegration(cmd);
  // Every other command works on the settings store: one that cannot be
  // used is named with its cause, once, before anything else is said or
  // done.
  const std::optional<std::string> storeProblem = plat::reg::StoreProblem();
  const bool popup = cmd != "--register" && cmd != "--unregister" && cmd != "--list" && cmd != "--invoke";
  if (storeProblem && !popup) return Fail(*storeProblem);
  if (cmd == "--register" || cmd == "--unregister") return RunRegistration(args);
  if (cmd == "--list") return RunList(args);
  return RunWithWindows(argc, argv, args, storeProblem);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return Written(Run(argc, argv, args));
}
