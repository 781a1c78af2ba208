// Window services: handle tables, class windows, regions, device contexts,
// icons and the simulated tray.
#include "platform/WinApiQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <vector>

using namespace plat::win;

namespace {

// Builds the one QApplication on first call and keeps it for the whole run. argc and argv are
// static because QApplication holds on to them, and each test calls this first so that widgets can
// be made.
QApplication& App() {
  static int argc = 1;
  static char arg0[] = "platform_windows_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Every message RecordingProc receives, in order; tests clear it before the calls they check.
std::vector<std::pair<UINT, LPARAM>> g_messages;
// Window procedure for the test classes: it records the message and its LPARAM and returns 42, so
// a test can tell that SendMessageA reached it.
LRESULT RecordingProc(HWND, UINT msg, WPARAM, LPARAM l) {
  g_messages.emplace_back(msg, l);
  return 42;
}

}  // namespace

TEST(WinApi, WidgetHandlesAreStableIntegersAndDieWithTheWidget) {
  App();
  HWND h;
  {
    QWidget w;
    // The same widget always maps to the same nonzero handle, and the handle maps back to it until
    // the widget is destroyed.
    h = HandleOfWidget(&w);
    EXPECT_NE(h, 0);
    EXPECT_EQ(HandleOfWidget(&w), h);
    EXPECT_EQ(WidgetOfHandle(h), &w);
    EXPECT_TRUE(IsWindow(h));
    QWidget child(&w);
    EXPECT_EQ(GetParent(HandleOfWidget(&child)), h);
    EXPECT_EQ(GetParent(h), 0);

    // ShowWindow returns whether the window was visible before: 0 on the first show, 1 when hiding
    // a shown window.
    EXPECT_EQ(ShowWindow(h, SW_SHOW), 0);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(SetForegroundWindow(h), 1);
    QApplication::processEvents();
    EXPECT_EQ(GetForegroundWindow(), h);
    EXPECT_EQ(ShowWindow(h, SW_HIDE), 1);
    EXPECT_FALSE(w.isVisible());
    QApplication::processEvents();
    EXPECT_EQ(GetForegroundWindow(), 0);  // a hidden window is not in front
  }
  // Once the widget's scope ends its handle is dead: IsWindow fails, no widget is found and
  // ShowWindow does nothing.
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(WidgetOfHandle(h), nullptr);
  EXPECT_EQ(ShowWindow(h, SW_SHOW), 0);
}

TEST(WinApi, ClassWindowsReceiveMessages) {
  App();
  const int mod = 0;
  // Creating a window of a class not yet registered yields no handle.
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 0, 0, 0, &mod), 0);
  EXPECT_NE(RegisterClassA("TestWnd", &RecordingProc, &mod), 0);
  EXPECT_EQ(RegisterClassA("TestWnd", &RecordingProc, &mod), 0);  // exists: left as it is
  HWND h = CreateWindowExA(0, "TestWnd", "", 0, 0, 0, 0, 0, 0, &mod);
  ASSERT_NE(h, 0);
  // A class window has a handle but no widget behind it.
  EXPECT_EQ(WidgetOfHandle(h), nullptr);
  g_messages.clear();
  EXPECT_EQ(SendMessageA(h, 1234, 1, 99), 42);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], std::make_pair(UINT(1234), LPARAM(99)));
  EXPECT_EQ(UnregisterClassA("TestWnd", &mod), 0);  // a window of it lives
  EXPECT_EQ(DestroyWindow(h), 1);
  // After DestroyWindow the handle no longer reaches the procedure, so the send returns 0 instead
  // of 42.
  EXPECT_EQ(SendMessageA(h, 1234, 1, 99), 0);
  EXPECT_EQ(UnregisterClassA("TestWnd", nullptr), 0);  // not its module
  EXPECT_EQ(UnregisterClassA("TestWnd", &mod), 1);
}

TEST(WinApi, RegionsAreRectangleListsOwnedByTheWindowOnceSet) {
  App();
  EXPECT_EQ(CreateRegionFromRects({}), 0);
  // Neither rectangle has an area (5..5 wide, 3..1 tall), so no region is made.
  EXPECT_EQ(CreateRegionFromRects({{5, 5, 5, 9}, {3, 3, 1, 1}}), 0);
  // The first two rectangles are stacked rows over the same span, 0..10 on rows 0..1 and 1..2; the
  // third stands apart.
  HRGN r = CreateRegionFromRects({{0, 0, 10, 1}, {0, 1, 10, 2}, {20, 0, 30, 2}});
  ASSERT_NE(r, 0);
  std::vector<RECT> rects = GetRegionRects(r);
  ASSERT_EQ(rects.size(), 2u);  // merged into one band
  EXPECT_EQ(rects[0], (RECT{0, 0, 10, 2}));
  EXPECT_EQ(rects[1], (RECT{20, 0, 30, 2}));

  QWidget w;
  // A null window handle takes no region.
  EXPECT_EQ(SetWindowRgn(0, r, 1), 0);
  EXPECT_EQ(SetWindowRgn(HandleOfWidget(&w), r, 1), 1);
  // RECT holds right and bottom, QRegion holds width and height: {20,0,30,2} becomes
  // QRegion(20,0,10,2).
  EXPECT_EQ(w.mask(), QRegion(0, 0, 10, 2) + QRegion(20, 0, 10, 2));
  EXPECT_EQ(DeleteObject(r), 0);  // the window's now
  // Once the window has taken it, the region handle is spent and cannot be set again.
  EXPECT_EQ(SetWindowRgn(HandleOfWidget(&w), r, 1), 0);
}

TEST(WinApi, DeviceContextsDrawThroughPainters) {
  App();
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  // An image DC paints into img until ReleaseDC.
  HDC dc = CreateImageDC(&img);
  ASSERT_TRUE(IsDC(dc));
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
  RECT rc{2, 2, 10, 10};
  // The fill covers x and y from 2 up to but not including 10, which the pixel checks below
  // confirm.
  EXPECT_EQ(FillRect(dc, &rc, b), 1);
  // An unknown brush handle fails the fill.
  EXPECT_EQ(FillRect(dc, &rc, 999999), 0);
  // Both setters return the previous value: an opaque background and black text by default.
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextColor(dc, RGB(255, 0, 0)), RGB(0, 0, 0));
  RECT all{0, 0, 40, 20};
  EXPECT_GT(DrawTextA(dc, "\x80x", -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
  // After release the DC is gone: drawing fails and SetTextColor answers CLR_INVALID.
  EXPECT_EQ(ReleaseDC(dc), 1);
  EXPECT_FALSE(IsDC(dc));
  EXPECT_EQ(FillRect(dc, &rc, b), 0);
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
  // A brush can be deleted once; the second delete finds no object.
  EXPECT_EQ(DeleteObject(b), 1);
  EXPECT_EQ(DeleteObject(b), 0);
  EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(img.pixel(9, 9)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(Qt::white));

  // A painter the caller owns (a paint event's).
  QImage img2(10, 10, QImage::Format_RGB32);
  img2.fill(Qt::white);
  {
    // The painter outlives the DC made on it: the DC is released first, and the pixel is read only
    // after the painter has ended.
    QPainter p(&img2);
    HDC pdc = CreatePainterDC(&p);
    HBRUSH g = CreateSolidBrush(RGB(0, 255, 0));
    RECT r2{0, 0, 5, 5};
    EXPECT_EQ(FillRect(pdc, &r2, g), 1);
    DeleteObject(g);
    ReleaseDC(pdc);
  }
  EXPECT_EQ(QColor(img2.pixel(4, 4)), QColor(0, 255, 0));
}

TEST(WinApi, IconsFromIcoFilesAndTheSimulatedTray) {
  App();
  QTemporaryDir dir;
  const QString ico = dir.path() + "/two.ico";
  {
    // A 16-pixel icon is scaled to the default size, 32.
    QImage a(16, 16, QImage::Format_ARGB32);
    a.fill(Qt::red);
    QImageWriter w(ico, "ico");
    ASSERT_TRUE(w.write(a));
  }
  const std::string path = ico.toStdString();
  // Without LR_LOADFROMFILE the path is not read as a file, so nothing loads.
  EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, 0), 0);  // files only
  HICON i = LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
  ASSERT_NE(i, 0);
  int w = 0, h = 0;
  GetIconSize(i, &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  // A folder path yields no icon.
  EXPECT_EQ(LoadImageA(nullptr, dir.path().toStdString().c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), 0);

  const int mod = 0;
  // The owner is a class window, so the tray's callback messages land in RecordingProc.
  RegisterClassA("TrayTestWnd", &RecordingProc, &mod);
  HWND owner = CreateWindowExA(0, "TrayTestWnd", "", 0, 0, 0, 0, 0, 0, &mod);
  NOTIFYICONDATAA d;
  d.hWnd = owner;
  d.uID = 7;
  d.uFlags = NIF_ICON | NIF_MESSAGE;
  d.uCallbackMessage = 4000;
  d.hIcon = i;

  // With no tray host, adding fails; the simulated host accepts the same data.
  SetTrayHost(TrayHost::Absent);
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &d), 0);
  SetTrayHost(TrayHost::Simulated);
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &d), 1);
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &d), 0);  // one per owner and id
  NOTIFYICONDATAA bad = d;
  // A size field of 40 makes NIM_MODIFY fail, and the icon added before stays as it was.
  bad.cbSize = 40;
  EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, &bad), 0);
  ASSERT_EQ(TrayIcons().size(), 1u);
  EXPECT_EQ(TrayIcons()[0].hIcon, i);

  g_messages.clear();
  // Index 0 reaches the one icon; index 1 has none.
  EXPECT_TRUE(ClickTrayIcon(0, TrayClick::Right));
  EXPECT_FALSE(ClickTrayIcon(1, TrayClick::Right));
  ASSERT_EQ(g_messages.size(), 2u);
  // A right click comes to the owner as two messages. Each carries uCallbackMessage as the message
  // and the mouse message in LPARAM, button down first, then up.
  EXPECT_EQ(g_messages[0], std::make_pair(UINT(4000), LPARAM(WM_RBUTTONDOWN)));
  EXPECT_EQ(g_messages[1], std::make_pair(UINT(4000), LPARAM(WM_RBUTTONUP)));

  // The owner's end takes its icons with it.
  DestroyWindow(owner);
  EXPECT_TRUE(TrayIcons().empty());
  // An icon can be destroyed once; the second call finds none.
  EXPECT_EQ(DestroyIcon(i), 1);
  EXPECT_EQ(DestroyIcon(i), 0);
  UnregisterClassA("TrayTestWnd", &mod);
}
