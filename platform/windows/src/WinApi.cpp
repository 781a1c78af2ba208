// Window, GDI, icon and tray tables of the host process.
#include "platform/WinApi.h"
#include "platform/WinApiQt.h"
#include "platform/QtUi.h"

#include <QApplication>
#include <QColor>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstring>
#include <map>
#include <memory>
#include <variant>

namespace plat::win {
namespace {

// Each row of the window table is one of two kinds. A widget window is held through a QPointer,
// which turns null when the widget is deleted. A class window has no widget; its messages go to
// proc.
struct WindowEntry {
  QPointer<QWidget> widget;  // widget windows
  bool isWidget = false;
  std::string className;  // class windows
  WNDPROC proc = nullptr;
  // Used by class windows only; GetParent checks that it is still a live window.
  HWND parent = 0;
};

// The module is recorded so that UnregisterClassA removes a class only for the module that
// registered it.
struct ClassEntry {
  WNDPROC proc = nullptr;
  HMODULE module = nullptr;
};

struct Brush {
  COLORREF color;
};
struct Region {
  QRegion region;
};

// painter is what the DC draws with. owned is set only for image DCs, whose painter ReleaseDC
// ends. Nothing in this file changes bkColor, so an opaque text background is white.
struct DcEntry {
  QPainter* painter = nullptr;
  std::unique_ptr<QPainter> owned;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  // Starts OPAQUE, so DrawTextA fills behind the text until SetBkMode(TRANSPARENT).
  int bkMode = OPAQUE;
};

struct TrayEntry {
  HWND hWnd = 0;
  UINT uID = 0;
  UINT callbackMessage = 0;
  HICON hIcon = 0;
  // A copy of the icon's image taken when the icon is set, so the entry keeps its picture after
  // DestroyIcon.
  QImage image;
  std::string tip;
  QSystemTrayIcon* system = nullptr;  // deleted later: it may be the sender of the click
};

// The tables live until the process ends; they are never destroyed, so a
// plug-in unloaded during exit finds them intact.
struct Tables {
  // One counter serves windows, GDI objects, DCs and icons, so handles never collide across tables
  // and 0 stays free for failure. The first handle is 0x104, then 0x108, and so on.
  int32_t next = 0x100;
  std::map<HWND, WindowEntry> windows;
  std::map<std::string, ClassEntry> classes;
  // Brushes and regions share one map so that DeleteObject takes either kind.
  std::map<HGDIOBJ, std::variant<Brush, Region>> gdi;
  std::map<HDC, DcEntry> dcs;
  std::map<HICON, QImage> icons;
  // A vector keeps the add order that TrayIcons and ClickTrayIcon index by.
  std::vector<TrayEntry> tray;
  TrayHost trayHost = TrayHost::System;
  // Set by SetForegroundWindow and by ShowWindow on a top-level window.
  HWND foreground = 0;
  int32_t NewHandle() { return next += 4; }
};

Tables& T() {
  // Allocated once and never deleted, so no static destructor runs at exit.
  static Tables* t = new Tables;
  return *t;
}

// Dead widget rows are removed lazily: a deleted widget keeps its row until its handle is next
// looked up.
WindowEntry* FindWindow(HWND h) {
  auto& w = T().windows;
  auto it = w.find(h);
  if (it == w.end()) return nullptr;
  if (it->second.isWidget && !it->second.widget) {
    w.erase(it);  // the widget is gone
    return nullptr;
  }
  return &it->second;
}

// Answers nullptr for class windows as well as for dead or unknown handles.
QWidget* LiveWidget(HWND h) {
  WindowEntry* e = FindWindow(h);
  return e && e->isWidget ? e->widget.data() : nullptr;
}

// COLORREF keeps red in the low byte, so RGB(1,2,3) is 0x030201.
QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Linear search by owner window and id, the same pair Shell_NotifyIconA uses as the key.
TrayEntry* FindTray(HWND h, UINT id) {
  for (auto& e : T().tray)
    if (e.hWnd == h && e.uID == id) return &e;
  return nullptr;
}

void DeliverClick(HWND h, UINT id, TrayClick button) {
  // Left is the default; Right and Middle replace the pair below.
  UINT down = WM_LBUTTONDOWN, up = WM_LBUTTONUP;
  if (button == TrayClick::Right) {
    down = WM_RBUTTONDOWN;
    up = WM_RBUTTONUP;
  }
  if (button == TrayClick::Middle) {
    down = WM_MBUTTONDOWN;
    up = WM_MBUTTONUP;
  }
  for (UINT m : {down, up}) {
    // Looked up again for each message: the first may remove the icon.
    TrayEntry* e = FindTray(h, id);
    if (!e || e->callbackMessage == 0) return;
    SendMessageA(h, e->callbackMessage, WPARAM(id), LPARAM(m));
  }
}

// Raises a top-level window and gives it the input. A hidden window keeps
// the toolkit's focus window while it loses its active state, so a window
// shown again without a window manager in between would get the system's
// focus yet never become active: its active state is set here as well.
void BringToFront(QWidget* top) {
  top->raise();
  top->activateWindow();
  // Needed only when the window is visible and holds the focus but Qt does not count it as active.
  if (top->isVisible() && QGuiApplication::focusWindow() == top->windowHandle() && QApplication::activeWindow() != top)
    QApplication::setActiveWindow(top);
}

QIcon IconOf(const QImage& img) { return QIcon(QPixmap::fromImage(img)); }

// The icon is hidden at once. deleteLater defers the delete, because this may run inside the
// icon's own activated signal.
void DropSystemIcon(TrayEntry& e) {
  if (e.system) {
    e.system->hide();
    e.system->deleteLater();
    e.system = nullptr;
  }
}

}  // namespace

// ---- windows ----

HWND HandleOfWidget(QWidget* w) {
  // Dead rows are erased during the scan. A live widget keeps the handle it was first given, and a
  // widget seen for the first time gets a new one.
  if (!w) return 0;
  for (auto it = T().windows.begin(); it != T().windows.end();) {
    if (it->second.isWidget && !it->second.widget) {
      it = T().windows.erase(it);
      continue;
    }
    if (it->second.isWidget && it->second.widget == w) return it->first;
    ++it;
  }
  HWND h = T().NewHandle();
  WindowEntry e;
  e.widget = w;
  e.isWidget = true;
  T().windows.emplace(h, std::move(e));
  return h;
}

QWidget* WidgetOfHandle(HWND h) { return LiveWidget(h); }

HWND GetForegroundWindow() {
  // Only a QApplication has an active window. When one exists, it wins over the remembered
  // foreground window.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    if (QWidget* a = app->activeWindow()) return HandleOfWidget(a);
  }
  QWidget* w = LiveWidget(T().foreground);
  // The remembered window counts only while it still exists and is visible.
  return w && w->isVisible() ? T().foreground : 0;
}

BOOL SetForegroundWindow(HWND h) {
  QWidget* w = LiveWidget(h);
  if (!w) return 0;
  T().foreground = h;
  // The top-level window of w is raised, so naming a child raises the window that holds it.
  BringToFront(w->window());
  return 1;
}

HWND GetParent(HWND h) {
  WindowEntry* e = FindWindow(h);
  if (!e) return 0;
  // A class window's parent counts only while it still exists. A widget answers its parent
  // widget's handle, which registers that widget if needed; with no parent,
  // HandleOfWidget(nullptr) gives 0.
  if (!e->isWidget) return IsWindow(e->parent) ? e->parent : 0;
  return HandleOfWidget(e->widget->parentWidget());
}

BOOL IsWindow(HWND h) { return FindWindow(h) != nullptr; }

BOOL IsWindowVisible(HWND h) {
  QWidget* w = LiveWidget(h);
  return w && w->isVisible();
}

BOOL ShowWindow(HWND h, int cmd) {
  QWidget* w = LiveWidget(h);
  if (!w) return 0;
  BOOL was = w->isVisible();
  // Every cmd other than SW_HIDE shows the window.
  if (cmd == SW_HIDE) {
    w->hide();
    return was;
  }
  w->show();
  // Showing a top-level window brings it to the front with the input, as
  // the user expects of a window that comes back (there may be no window
  // manager to do it).
  if (w->isWindow()) {
    T().foreground = h;
    BringToFront(w);
  }
  return was;
}

uint16_t RegisterClassA(const char* className, WNDPROC proc, HMODULE module) {
  // A missing or empty name, or a missing procedure, fails.
  if (!className || !*className || !proc) return 0;
  auto [it, added] = T().classes.emplace(className, ClassEntry{proc, module});
  if (!added) return 0;
  // The atom is 0xC000 plus the class count after adding: the first class gets 0xC001.
  return uint16_t(0xC000 + T().classes.size());
}

BOOL UnregisterClassA(const char* className, HMODULE module) {
  if (!className) return 0;
  auto it = T().classes.find(className);
  // An unknown class, or a module other than the registering one, fails.
  if (it == T().classes.end() || it->second.module != module) return 0;
  for (auto& [h, e] : T().windows)
    if (!e.isWidget && e.className == className) return 0;  // windows of the class still exist
  T().classes.erase(it);
  return 1;
}

// Only the class and parent are used. Style, title, position and size are ignored, and the window
// gets no widget.
HWND CreateWindowExA(uint32_t, const char* className, const char*, uint32_t, int, int, int, int, HWND parent, HMODULE) {
  if (!className) return 0;
  auto it = T().classes.find(className);
  if (it == T().classes.end()) return 0;
  HWND h = T().NewHandle();
  WindowEntry e;
  e.className = className;
  // The procedure is copied into the window at creation.
  e.proc = it->second.proc;
  e.parent = parent;
  T().windows.emplace(h, std::move(e));
  return h;
}

BOOL DestroyWindow(HWND h) {
  WindowEntry* e = FindWindow(h);
  if (!e) return 0;
  if (e->isWidget) {
    // The pointer is taken before the row is erased, because e is invalid after the erase. The
    // widget itself is deleted later by the event loop.
    QWidget* w = e->widget;
    T().windows.erase(h);
    w->deleteLater();
    return 1;
  }
  T().windows.erase(h);
  // The system removes the icons a window owned.
  auto& tray = T().tray;
  for (auto it = tray.begin(); it != tray.end();) {
    if (it->hWnd == h) {
      DropSystemIcon(*it);
      it = tray.erase(it);
    } else {
      ++it;
    }
  }
  return 1;
}

LRESULT SendMessageA(HWND h, UINT msg, WPARAM w, LPARAM l) {
  WindowEntry* e = FindWindow(h);
  // Widget windows, dead handles and windows without a procedure answer 0. Otherwise the procedure
  // runs synchronously on the caller's stack.
  if (!e || e->isWidget || !e->proc) return 0;
  return e->proc(h, msg, w, l);
}

// Handles no message and answers 0.
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

// ---- regions ----

QRegion ToQRegion(const std::vector<RECT>& rects) {
  QRegion r;
  for (const RECT& rc : rects) {
    // Right and bottom are exclusive: RECT{0,0,10,5} becomes a 10x5 QRect. Empty or inverted
    // rectangles are skipped, and overlapping ones merge in the union.
    if (rc.right <= rc.left || rc.bottom <= rc.top) continue;
    r += QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  }
  return r;
}

HRGN CreateRegionFromRects(const std::vector<RECT>& rects) {
  QRegion r = ToQRegion(rects);
  // A region with no area gets no handle.
  if (r.isEmpty()) return 0;
  HRGN h = T().NewHandle();
  T().gdi.emplace(h, Region{r});
  return h;
}

std::vector<RECT> GetRegionRects(HRGN r) {
  std::vector<RECT> out;
  auto it = T().gdi.find(r);
  if (it == T().gdi.end() || !std::holds_alternative<Region>(it->second)) return out;
  for (const QRect& q : std::get<Region>(it->second).region)
    out.push_back(RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1});
  return out;
}

int SetWindowRgn(HWND h, HRGN r, BOOL redraw) {
  QWidget* w = LiveWidget(h);
  auto it = T().gdi.find(r);
  if (!w || it == T().gdi.end() || !std::holds_alternative<Region>(it->second)) return 0;
  w->setMask(std::get<Region>(it->second).region);
  // Erased only on success; on failure the handle stays the caller's.
  T().gdi.erase(it);  // the window owns it now
  if (redraw) w->update();
  return 1;
}

// ---- GDI ----

HBRUSH CreateSolidBrush(COLORREF c) {
  HBRUSH h = T().NewHandle();
  // Only the three color bytes are kept.
  T().gdi.emplace(h, Brush{c & 0xFFFFFF});
  return h;
}

BOOL DeleteObject(HGDIOBJ obj) { return T().gdi.erase(obj) ? 1 : 0; }

// A DC whose painter is no longer active, such as one whose paint event ended, is treated as gone.
// Its row stays until ReleaseDC.
static DcEntry* FindDc(HDC dc) {
  auto it = T().dcs.find(dc);
  return it == T().dcs.end() || !it->second.painter || !it->second.painter->isActive() ? nullptr : &it->second;
}

BOOL IsDC(HDC dc) { return FindDc(dc) != nullptr; }

int FillRect(HDC dc, const RECT* rc, HBRUSH brush) {
  DcEntry* d = FindDc(dc);
  auto it = T().gdi.find(brush);
  if (!d || !rc || it == T().gdi.end() || !std::holds_alternative<Brush>(it->second)) return 0;
  // An empty rectangle draws nothing but still succeeds.
  if (rc->right > rc->left && rc->bottom > rc->top) {
    QRect q(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
    d->painter->fillRect(q, ToQColor(std::get<Brush>(it->second).color));
  }
  return 1;
}

int SetBkMode(HDC dc, int mode) {
  DcEntry* d = FindDc(dc);
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->bkMode;
  d->bkMode = mode;
  return old;
}

COLORREF SetTextColor(HDC dc, COLORREF c) {
  DcEntry* d = FindDc(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->textColor;
  // Masked like brushes, so the top byte never reaches ToQColor.
  d->textColor = c & 0xFFFFFF;
  return old;
}

int DrawTextA(HDC dc, const char* text, int len, RECT* rc, UINT format) {
  DcEntry* d = FindDc(dc);
  if (!d || !rc) return 0;
  // A null text draws an empty string; len -1 counts bytes up to the NUL.
  size_t n = !text ? 0 : len < 0 ? std::strlen(text) : size_t(len);
  QString s = plat::FromAnsi(std::string_view(text ? text : "", n));
  QRect box(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
  // DT_VCENTER takes effect only with DT_SINGLELINE; multi-line text wraps from the top.
  if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine | ((format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop);
  else flags |= Qt::AlignTop | Qt::TextWordWrap;
  QPainter& p = *d->painter;
  // save and restore keep the pen change out of a painter the caller may still use.
  p.save();
  // The bounding box is measured first so that the opaque fill covers only the text's area.
  QRect bound = p.boundingRect(box, flags, s);
  if (d->bkMode == OPAQUE) p.fillRect(bound, ToQColor(d->bkColor));
  p.setPen(ToQColor(d->textColor));
  p.drawText(box, flags, s);
  p.restore();
  // Success never answers 0: empty text gives height 1, so it cannot be mistaken for failure.
  return bound.height() > 0 ? bound.height() : 1;
}

HDC CreatePainterDC(QPainter* painter) {
  // The DC only borrows the painter, which must already be active.
  if (!painter || !painter->isActive()) return 0;
  HDC h = T().NewHandle();
  T().dcs[h].painter = painter;
  return h;
}

HDC CreateImageDC(QImage* image) {
  if (!image || image->isNull()) return 0;
  // The painter begins on the image in its constructor; if that fails, no DC is made.
  auto p = std::make_unique<QPainter>(image);
  if (!p->isActive()) return 0;
  HDC h = T().NewHandle();
  DcEntry& d = T().dcs[h];
  d.painter = p.get();
  d.owned = std::move(p);
  return h;
}

BOOL ReleaseDC(HDC dc) {
  auto it = T().dcs.find(dc);
  if (it == T().dcs.end()) return 0;
  // Only a painter the DC owns is ended; a borrowed one stays with the caller.
  if (it->second.owned) it->second.owned->end();
  T().dcs.erase(it);
  return 1;
}

// ---- icons ----

HICON LoadImageA(HMODULE, const char* name, UINT type, int cx, int cy, UINT flags) {
  if (!name || type != IMAGE_ICON || !(flags & LR_LOADFROMFILE)) return 0;
  QString path = QString::fromLocal8Bit(name);
  // Only plain files: a pipe or a device would block the host.
  if (!QFileInfo(path).isFile()) return 0;
  QImageReader reader(path, "ico");
  QImage best;
  // When the reader reports no image count, a single image is still tried.
  const int count = reader.imageCount() > 0 ? reader.imageCount() : 1;
  int wantW = cx, wantH = cy;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    QImage img = reader.read();
    if (img.isNull()) continue;
    // With cx 0 and no LR_DEFAULTSIZE, the first readable image's own size becomes the target.
    if (best.isNull() && wantW == 0 && !(flags & LR_DEFAULTSIZE)) {
      wantW = img.width();
      wantH = img.height();
    }
    // A dimension still 0, for example with LR_DEFAULTSIZE, falls back to 32.
    if (wantW == 0) {
      wantW = DefaultIconSize;
    }
    if (wantH == 0) {
      wantH = DefaultIconSize;
    }
    auto dist = [&](const QImage& q) { return std::abs(q.width() - wantW) + std::abs(q.height() - wantH); };
    // Closest size wins, with ties going to the greater colour depth. For a 32x32 target, 48x48
    // and 16x16 are both 32 away.
    if (best.isNull() || dist(img) < dist(best) || (dist(img) == dist(best) && img.depth() > best.depth())) best = img;
  }
  if (best.isNull()) return 0;
  // With no exact match, the chosen image is stretched to the target size.
  if (best.width() != wantW || best.height() != wantH)
    best = best.scaled(wantW, wantH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  HICON h = T().NewHandle();
  T().icons.emplace(h, best.convertToFormat(QImage::Format_ARGB32));
  return h;
}

BOOL DestroyIcon(HICON h) { return T().icons.erase(h) ? 1 : 0; }
BOOL IsIcon(HICON h) { return T().icons.count(h) ? 1 : 0; }

void GetIconSize(HICON h, int* w, int* h2) {
  auto it = T().icons.find(h);
  if (w) *w = it == T().icons.end() ? 0 : it->second.width();
  if (h2) *h2 = it == T().icons.end() ? 0 : it->second.height();
}

// ---- tray ----

void SetTrayHost(TrayHost host) { T().trayHost = host; }

BOOL Shell_NotifyIconA(UINT message, const NOTIFYICONDATAA* data) {
  // A short cbSize fails, and the owner must be a live window of either kind.
  if (!data || data->cbSize < sizeof(NOTIFYICONDATAA) || !IsWindow(data->hWnd)) return 0;
  // The tip may fill all 64 bytes without a NUL, so strnlen caps its length.
  auto tipOf = [](const NOTIFYICONDATAA* d) { return std::string(d->szTip, strnlen(d->szTip, sizeof d->szTip)); };
  auto& tray = T().tray;
  TrayEntry* e = FindTray(data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD: {
      // A duplicate owner and id pair fails, and every add fails when the tray is Absent.
      if (e || T().trayHost == TrayHost::Absent) return 0;
      TrayEntry n;
      n.hWnd = data->hWnd;
      n.uID = data->uID;
      if (data->uFlags & NIF_MESSAGE) n.callbackMessage = data->uCallbackMessage;
      if (data->uFlags & NIF_TIP) n.tip = tipOf(data);
      if (data->uFlags & NIF_ICON) {
        auto it = T().icons.find(data->hIcon);
        // An unknown icon handle leaves the entry without an icon, but the add still succeeds.
        if (it != T().icons.end()) {
          n.hIcon = data->hIcon;
          n.image = it->second;
        }
      }
      if (T().trayHost == TrayHost::System) {
        // Without a QApplication or a system tray, the add fails and nothing is stored.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable())
          return 0;
        n.system = new QSystemTrayIcon(IconOf(n.image));
        n.system->setToolTip(plat::FromAnsi(n.tip));
        // The lambda captures the owner and id by value, not the entry: the vector may grow or
        // lose entries, so DeliverClick looks the icon up again.
        HWND h = n.hWnd;
        UINT id = n.uID;
        QObject::connect(n.system, &QSystemTrayIcon::activated, [h, id](QSystemTrayIcon::ActivationReason r) {
          // A double click is delivered as one left down and up pair.
          if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) DeliverClick(h, id, TrayClick::Left);
          else if (r == QSystemTrayIcon::Context) DeliverClick(h, id, TrayClick::Right);
          else if (r == QSystemTrayIcon::MiddleClick) DeliverClick(h, id, TrayClick::Middle);
        });
        n.system->show();
      }
      // A Simulated host stores the entry only, with no QSystemTrayIcon.
      tray.push_back(std::move(n));
      return 1;
    }
    case NIM_MODIFY: {
      if (!e) return 0;
      if (data->uFlags & NIF_MESSAGE) e->callbackMessage = data->uCallbackMessage;
      if (data->uFlags & NIF_TIP) {
        e->tip = tipOf(data);
        if (e->system) e->system->setToolTip(plat::FromAnsi(e->tip));
      }
      if (data->uFlags & NIF_ICON) {
        auto it = T().icons.find(data->hIcon);
        // An unknown icon handle clears the icon.
        e->hIcon = it == T().icons.end() ? 0 : data->hIcon;
        e->image = it == T().icons.end() ? QImage() : it->second;
        if (e->system) e->system->setIcon(IconOf(e->image));
      }
      return 1;
    }
    case NIM_DELETE: {
      if (!e) return 0;
      DropSystemIcon(*e);
      // The entry pointer is turned back into its index to erase it.
      tray.erase(tray.begin() + (e - tray.data()));
      return 1;
    }
    default: return 0;
  }
}

std::vector<TrayIconInfo> TrayIcons() {
  std::vector<TrayIconInfo> out;
  // A snapshot: later changes to the tray do not alter it.
  for (const auto& e : T().tray) out.push_back(TrayIconInfo{e.hWnd, e.uID, e.callbackMessage, e.hIcon, e.tip});
  return out;
}

bool ClickTrayIcon(size_t index, TrayClick button) {
  if (index >= T().tray.size()) return false;
  DeliverClick(T().tray[index].hWnd, T().tray[index].uID, button);
  return true;
}

// False before the application object exists and while it is closing down.
bool GuiAlive() { return QCoreApplication::instance() != nullptr && !QCoreApplication::closingDown(); }

}  // namespace plat::win
