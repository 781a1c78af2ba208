/*
 * Small helpers for the handler. They show message boxes and use the clipboard through the UI
 * services, read a memory block as text, find the library's own file and start programs. The
 * failure text of LaunchProgram is kept per thread for LastErrorText.
 */
#include "vantro/MyUtils.h"

#include "platform/FileIo.h"
#include "platform/Process.h"
#include "platform/UiServices.h"

#include <dlfcn.h>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
// Only failures of LaunchProgram write this; a later success leaves the old text in place.
thread_local std::string t_lastError;
}

std::string IfThenStr(bool condition, const std::string& a, const std::string& b) { return condition ? a : b; }

void ErrorBox(const std::string& text, const std::string& caption) {
  plat::Ui().Beep();
  plat::Ui().MessageBox(text, caption, plat::MsgButtons::OK, plat::MsgIcon::Critical, 1);
}

std::string LastErrorText() { return t_lastError; }

std::string HGlobalToStr(plat::com::HGLOBAL h) {
  if (!h) return {};
  const auto* p = static_cast<const char*>(plat::com::GlobalLock(h));
  const size_t size = plat::com::GlobalSize(h);
  // Without a NUL, the whole block becomes the text.
  const void* nul = std::memchr(p, 0, size);
  std::string s(p, nul ? size_t(static_cast<const char*>(nul) - p) : size);
  plat::com::GlobalUnlock(h);
  return s;
}

std::string ModulePath() {
  Dl_info info{};
  // Giving dladdr the address of a function in this library makes it name the library, not the
  // executable.
  if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname) return {};
  char buf[PATH_MAX];
  // A path that realpath cannot resolve is returned just as dladdr gave it.
  return realpath(info.dli_fname, buf) ? std::string(buf) : std::string(info.dli_fname);
}

std::string GetShortPath(const std::string& path) { return plat::io::Exists(path, false) ? path : std::string(); }

bool LaunchProgram(const std::string& program, const std::vector<std::string>& args, bool wait) {
  std::string error;
  if (!wait) {
    if (plat::StartDetached(program, args, "", &error)) return true;
    t_lastError = error;
    return false;
  }
  plat::ProcessHandle h = plat::StartProgram(program, args, "", &error);
  if (!h.valid()) {
    t_lastError = error;
    return false;
  }
  plat::WaitForProgram(h, true);
  return true;
}

std::string GetClipboardText() { return plat::Ui().ClipboardText(); }

bool SetClipboardText(const std::string& text) {
  plat::Ui().SetClipboardText(text);
  return true;
}
