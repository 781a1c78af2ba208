// Hiding the foreground window chain behind a tray icon, and shaping the
// foreground window from a region file.
#include "glimra/Core.h"
#include "State.h"

#include <cstring>

using namespace plat::win;

namespace glimra {
namespace {

constexpr UINT kTrayIconId = 5150;
constexpr UINT TrayMessage = 5150;
constexpr const char* kTrayClass = "TrayWaitWnd";
// A bound on parent chains, in case a chain ever loops.
constexpr int kMaxChain = 256;

LRESULT TrayWndProc(HWND window, UINT message, WPARAM first, LPARAM second) {
  if (message == TrayMessage) {
    if (second == LPARAM(WM_LBUTTONUP) || second == LPARAM(WM_RBUTTONUP)) RestoreFromTray();
    return 0;
  }
  return DefWindowProcA(window, message, first, second);
}

HICON LoadIconFromFileValue() {
  return LoadImageA(S().PluginModule, S().FileValue.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
}

NOTIFYICONDATAA IconData() {
  NOTIFYICONDATAA d;
  d.hWnd = S().TrayWindow;
  d.uID = kTrayIconId;
  return d;
}

}  // namespace

int32_t MinimizeToTrayIconImpl() {
  State& s = S();
  // A second call while hidden would orphan the first icon and chain.
  if (s.MinimizedFlag) return 0;
  HICON icon = LoadIconFromFileValue();
  if (!icon) return 0;
  RegisterClassA(kTrayClass, &TrayWndProc, s.PluginModule);  // an existing one stays
  HWND tray = CreateWindowExA(0, kTrayClass, "", 0, 0, 0, 0, 0, 0, s.PluginModule);
  if (!tray) {
    DestroyIcon(icon);
    return 0;
  }
  NOTIFYICONDATAA d;
  d.hWnd = tray;
  d.uID = kTrayIconId;
  d.uFlags = NIF_ICON | NIF_MESSAGE;
  d.uCallbackMessage = TrayMessage;
  d.hIcon = icon;
  // Without an icon in a tray nobody could bring the windows back.
  if (!Shell_NotifyIconA(NIM_ADD, &d)) {
    DestroyWindow(tray);
    DestroyIcon(icon);
    return 0;
  }
  s.TrayWindow = tray;
  s.TrayIconHandle = icon;
  s.HiddenWindow = GetForegroundWindow();
  HWND w = s.HiddenWindow;
  for (int i = 0; w && i < kMaxChain; ++i) {
    ShowWindow(w, SW_HIDE);
    w = GetParent(w);
  }
  s.MinimizedFlag = true;
  return 0;
}

void RestoreFromTray() {
  State& s = S();
  HWND w = s.HiddenWindow;
  for (int i = 0; w && i < kMaxChain; ++i) {
    ShowWindow(w, SW_SHOW);
    w = GetParent(w);
  }
  // The window that was in front when it was hidden is in front again
  // (showing its owners after it activated them last).
  if (s.HiddenWindow && GetParent(s.HiddenWindow)) SetForegroundWindow(s.HiddenWindow);
  // Once shown, the chain is the host's again: a later restore (unload)
  // must not show windows the host hid itself.
  s.HiddenWindow = 0;
  if (s.TrayWindow) {
    NOTIFYICONDATAA d = IconData();
    Shell_NotifyIconA(NIM_DELETE, &d);
  }
  if (s.TrayIconHandle) {
    DestroyIcon(s.TrayIconHandle);
    s.TrayIconHandle = 0;
  }
  if (s.TrayWindow) {
    DestroyWindow(s.TrayWindow);
    s.TrayWindow = 0;
  }
  s.MinimizedFlag = false;
}

int32_t TrayIconIsMinimizedImpl() {
  S().DataValue = S().MinimizedFlag ? 1 : 0;
  return S().DataValue;
}

int32_t UpdateTrayIconImpl() {
  State& s = S();
  if (!s.MinimizedFlag) return 0;
  HICON icon = LoadIconFromFileValue();
  if (!icon) return 0;
  NOTIFYICONDATAA d = IconData();
  d.uFlags = NIF_ICON;
  d.hIcon = icon;
  Shell_NotifyIconA(NIM_MODIFY, &d);
  if (s.TrayIconHandle) DestroyIcon(s.TrayIconHandle);
  s.TrayIconHandle = icon;
  return icon;
}

int32_t UpdateTrayIconTooltipImpl() {
  State& s = S();
  if (!s.MinimizedFlag) return 0;
  NOTIFYICONDATAA d = IconData();
  d.uFlags = NIF_TIP;
  // 63 characters at most, so the 64-character field always ends in NUL.
  std::strncpy(d.szTip, s.FileValue.c_str(), sizeof d.szTip - 1);
  d.szTip[sizeof d.szTip - 1] = '\0';
  return Shell_NotifyIconA(NIM_MODIFY, &d);
}

int32_t SetRegionImpl() {
  std::vector<RegionRect> rects;
  if (ReadRegionFile(S().FileValue, rects) != RegionError::None) return 0;
  std::vector<RECT> r;
  r.reserve(rects.size());
  for (const RegionRect& q : rects) r.push_back(RECT{q.left, q.top, q.right, q.bottom});
  HRGN region = CreateRegionFromRects(r);
  if (!region) return 0;
  if (SetWindowRgn(GetForegroundWindow(), region, 1)) return 1;  // the window owns it now
  DeleteObject(region);
  return 0;
}

}  // namespace glimra
