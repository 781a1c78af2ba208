// The exported interface: values, information, date text, process count
// and the labelled box.
#define GLIMRA_BUILDING 1
#include "glimra/Glimra.h"
#include "glimra/Core.h"
#include "State.h"

#include <dlfcn.h>

#include <algorithm>
#include <limits>

using namespace plat::win;

namespace glimra {
namespace {

// Load and unload of the library: the values start fresh at every load;
// unload brings back windows hidden behind the tray icon, while the GUI
// still exists to show them.
struct Plugin {
  // g_plugin is a namespace-scope object. Its constructor therefore runs when the library is
  // loaded and its destructor when it is unloaded, so State starts fresh at every load.
  State state;
  Plugin() {
    Dl_info info{};
    // dladdr on the address of one of this library's own exports finds the loaded object
    // containing it. The object's base address is stored as the module handle used for class
    // registration and icon loading. If dladdr fails, PluginModule stays null.
    if (dladdr(reinterpret_cast<const void*>(&SetFile), &info)) state.PluginModule = info.dli_fbase;
  }
  ~Plugin() {
    // The destructor catches everything, so no exception can escape during unload.
    try {
      if (GuiAlive()) {
        RestoreFromTray();
        UnregisterClassA("TrayWaitWnd", state.PluginModule);
      }
    } catch (...) {}
  }
};
Plugin g_plugin;

int32_t Clamp32(int64_t v) {
  // The sum is computed in 64 bits and then clamped. For example, x = 2147483000 and w = 1000 give
  // 2147484000, which becomes 2147483647 instead of wrapping negative.
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// The exports here and the tray code all reach the one State through this function.
State& S() { return g_plugin.state; }

}  // namespace glimra

using glimra::S;

// No exception may cross into the host: every export catches everything.
#define GUARD_BEGIN try {
// GUARD_END closes the try block and makes the export return fallback whenever anything is thrown.
#define GUARD_END(fallback) \
  }                         \
  catch (...) {             \
    return fallback;        \
  }

GLIMRA_API const char* Copyright() { return glimra::kCopyright; }

GLIMRA_API void DateFormat() {
  try {
    // The current FileValue serves as the date pattern, and the formatted result replaces it.
    S().FileValue = glimra::FormatDate(S().FileValue, glimra::LocalNow());
  } catch (...) {}
}

GLIMRA_API int32_t Draw(int32_t dc, int32_t x, int32_t y, int32_t w, int32_t h) {
  GUARD_BEGIN
  HBRUSH brush = CreateSolidBrush(RGB(128, 0, 128));
  RECT rc{x, y, glimra::Clamp32(int64_t(x) + w), glimra::Clamp32(int64_t(y) + h)};
  FillRect(dc, &rc, brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawTextA(dc, glimra::kDisplayName, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The export returns DeleteObject's result, so it is nonzero only when the brush is released.
  return DeleteObject(brush);
  GUARD_END(0)
}

GLIMRA_API int32_t GetData() { return S().DataValue; }

GLIMRA_API const char* GetFile() { return S().FileValue.c_str(); }

GLIMRA_API const char* GetInfo() {
  GUARD_BEGIN
  return glimra::UsageText().c_str();
  GUARD_END("")
}

GLIMRA_API void GetNumInstances() {
  try {
    // FileValue is taken as the process name, and the count goes to DataValue. A thrown exception
    // leaves 0 there rather than a stale count.
    S().DataValue = glimra::CountProcesses(S().FileValue);
  } catch (...) {
    S().DataValue = 0;
  }
}

GLIMRA_API const char* GetShortInfo() { return glimra::kShortInfo; }
GLIMRA_API int32_t GetType() { return 0; }
GLIMRA_API int32_t HasIntDlg() { return 0; }
GLIMRA_API int32_t Interface() { return 0; }

GLIMRA_API int32_t MinimizeToTrayIcon() {
  GUARD_BEGIN
  return glimra::MinimizeToTrayIconImpl();
  GUARD_END(0)
}

GLIMRA_API int32_t SetData(int32_t value) {
  S().DataValue = value;
  return value;
}

GLIMRA_API void SetFile(const char* text) {
  try {
    // A null text counts as empty. PathValue is read at the moment of this call, so SetPath must
    // come first for <SrcDir> to expand to the new path.
    S().FileValue = glimra::ExpandPlaceholders(text ? text : "", glimra::TempFolder(), S().PathValue);
  } catch (...) {}
}

GLIMRA_API void SetPath(const char* text) {
  try {
    S().PathValue = text ? text : "";
  } catch (...) {}
}

GLIMRA_API int32_t SetRegion() {
  GUARD_BEGIN
  return glimra::SetRegionImpl();
  GUARD_END(0)
}

GLIMRA_API int32_t TrayIconIsMinimized() { return glimra::TrayIconIsMinimizedImpl(); }

GLIMRA_API int32_t UpdateTrayIcon() {
  GUARD_BEGIN
  return glimra::UpdateTrayIconImpl();
  GUARD_END(0)
}

GLIMRA_API int32_t UpdateTrayIconTooltip() {
  GUARD_BEGIN
  return glimra::UpdateTrayIconTooltipImpl();
  GUARD_END(0)
}
