#pragma once
// Window services of the host process in the form the plug-ins were written
// against: windows, GDI objects, icons and device contexts are integer
// handles in tables of this library (never pointer casts), so a host and
// the plug-ins it loads share them. Window messages are delivered by
// SendMessageA to the window procedure of a class window. Everything here
// must be called on the GUI thread. This header needs no Qt; WinApiQt.h
// bridges to the host's Qt widgets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::win {

using HWND = int32_t;
using HICON = int32_t;
using HBRUSH = int32_t;
using HRGN = int32_t;
using HGDIOBJ = int32_t;
using HDC = int32_t;
using HMODULE = const void*;  // the module's load address (dladdr)
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;
using BOOL = int32_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RECT&) const = default;
};

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}

// Window messages the tray delivers.
constexpr UINT WM_MOUSEMOVE = 512, WM_LBUTTONDOWN = 513, WM_LBUTTONUP = 514, WM_LBUTTONDBLCLK = 515,
               WM_RBUTTONDOWN = 516, WM_RBUTTONUP = 517, WM_MBUTTONDOWN = 519, WM_MBUTTONUP = 520;

// ---- windows ----
// The host's foreground window: the active top-level window of the process,
// else the window last named by SetForegroundWindow while it is visible.
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND h);
// The parent of a child window or the owner of an owned top-level window;
// 0 for none.
HWND GetParent(HWND h);
BOOL IsWindow(HWND h);
BOOL IsWindowVisible(HWND h);
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5;
// Shows or hides in the current size and position; answers whether the
// window was visible before. A top-level window shown is also raised and
// made the active window.
BOOL ShowWindow(HWND h, int cmd);

// Window classes and windows without a widget (message windows such as a
// tray icon's owner). A class is known by its name; registering a name
// that exists fails (0) and leaves the old registration.
uint16_t RegisterClassA(const char* className, WNDPROC proc, HMODULE module);
BOOL UnregisterClassA(const char* className, HMODULE module);
HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* title, uint32_t style, int x, int y, int w,
                     int h, HWND parent, HMODULE module);
BOOL DestroyWindow(HWND h);
LRESULT SendMessageA(HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM w, LPARAM l);

// ---- regions ----
// A region from a list of rectangles (empty rectangles are ignored); 0 when
// no rectangle is left.
HRGN CreateRegionFromRects(const std::vector<RECT>& rects);
// The rectangles of a region (normalised: y-x banded, merged).
std::vector<RECT> GetRegionRects(HRGN r);
// Shapes a window; on success the window owns the region and the handle is
// no longer valid. 0 on failure (the region stays the caller's).
int SetWindowRgn(HWND h, HRGN r, BOOL redraw);

// ---- GDI ----
HBRUSH CreateSolidBrush(COLORREF c);
// Deletes a brush or region; 0 for an unknown handle.
BOOL DeleteObject(HGDIOBJ obj);
int FillRect(HDC dc, const RECT* rc, HBRUSH brush);
constexpr int TRANSPARENT = 1, OPAQUE = 2;
int SetBkMode(HDC dc, int mode);  // previous mode, 0 on failure
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetTextColor(HDC dc, COLORREF c);  // previous color, CLR_INVALID on failure
constexpr UINT DT_CENTER = 0x1, DT_VCENTER = 0x4, DT_SINGLELINE = 0x20;
// 8-bit (Windows-1252) text; len -1 means NUL-terminated. Answers the text's
// height, 0 on failure.
int DrawTextA(HDC dc, const char* text, int len, RECT* rc, UINT format);
BOOL IsDC(HDC dc);

// ---- icons ----
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_LOADFROMFILE = 0x10, LR_DEFAULTSIZE = 0x40;
constexpr int DefaultIconSize = 32;
// Only icons from .ico files (LR_LOADFROMFILE) are supported; 0 on failure.
HICON LoadImageA(HMODULE module, const char* name, UINT type, int cx, int cy, UINT flags);
BOOL DestroyIcon(HICON h);
BOOL IsIcon(HICON h);
// Size of a loaded icon (0x0 for an unknown handle).
void GetIconSize(HICON h, int* w, int* h2);

// ---- notification-area (tray) icons ----
constexpr UINT NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4;
#pragma pack(push, 4)
struct NOTIFYICONDATAA {  // the 88-byte form with a 64-character tip
  uint32_t cbSize = sizeof(NOTIFYICONDATAA);
  HWND hWnd = 0;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  HICON hIcon = 0;
  char szTip[64] = {};
};
#pragma pack(pop)
static_assert(sizeof(NOTIFYICONDATAA) == 88);
BOOL Shell_NotifyIconA(UINT message, const NOTIFYICONDATAA* data);

// Where tray icons go: the desktop's tray (QSystemTrayIcon; adding fails
// when the desktop has none), a simulated tray (tests, hosts without a
// tray), or nowhere (every add fails).
enum class TrayHost { System, Simulated, Absent };
void SetTrayHost(TrayHost host);

struct TrayIconInfo {
  HWND hWnd = 0;
  UINT uID = 0;
  UINT callbackMessage = 0;  // 0 = none registered
  HICON hIcon = 0;
  std::string tip;
};
// The icons shown now, in the order they were added.
std::vector<TrayIconInfo> TrayIcons();
enum class TrayClick { Left, Right, Middle };
// A click on the index-th icon, delivered as a real click is: the button's
// down and up messages to the owner's callback. false for no such icon.
bool ClickTrayIcon(size_t index, TrayClick button);

// ---- process ----
// true while the GUI application object exists (a plug-in unloaded at
// process exit must not touch windows any more).
bool GuiAlive();

}  // namespace plat::win
