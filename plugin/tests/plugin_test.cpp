// The plug-in as a host sees it: loaded with dlopen, every export looked up
// by name, windows of this process shaped, hidden and restored.
#include "glimra/Core.h"
#include "glimra/Glimra.h"
#include "platform/WinApiQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QWidget>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

using namespace plat::win;

namespace {

// One QApplication serves the whole process: it is made on the first call and never deleted, and
// argc and argv are static because QApplication keeps referring to them.
QApplication& App() {
  static int argc = 1;
  static char arg0[] = "glimra_plugin_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// One load of the library, looked up by name on every call as a host does.
class Loaded {
public:
  // RTLD_NOW resolves every symbol at load, so an unresolved import makes dlopen fail here;
  // RTLD_LOCAL keeps the exports reachable only through this handle's dlsym.
  Loaded() { handle_ = dlopen(GLIMRA_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
  ~Loaded() { Unload(); }
  bool ok() const { return handle_ != nullptr; }
  void Unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  template <class F>
  F* Fn(const char* name) {
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }
  std::string Text(const char* name) { return Fn<const char*()>(name)(); }
  int32_t Int(const char* name) { return Fn<int32_t()>(name)(); }
  void Void(const char* name) { Fn<void()>(name)(); }
  void SetFile(const char* s) { Fn<void(const char*)>("SetFile")(s); }
  void SetPath(const char* s) { Fn<void(const char*)>("SetPath")(s); }
  int32_t SetData(int32_t v) { return Fn<int32_t(int32_t)>("SetData")(v); }
  int32_t Draw(HDC dc, int x, int y, int w, int h) {
    return Fn<int32_t(int32_t, int32_t, int32_t, int32_t, int32_t)>("Draw")(dc, x, y, w, h);
  }

private:
  void* handle_ = nullptr;
};

class GlimraPlugin : public ::testing::Test {
protected:
  // App comes first so Qt exists before any widget, the tray tests run against the simulated tray
  // host, and each test gets its own load with fresh plug-in values.
  void SetUp() override {
    App();
    SetTrayHost(TrayHost::Simulated);
    lib = std::make_unique<Loaded>();
    ASSERT_TRUE(lib->ok()) << dlerror();
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    // The library is unloaded before events are processed, so whatever the unload queued is
    // handled before the next test.
    lib.reset();
    QApplication::processEvents();
  }
  std::string File(const char* name) { return (dir.path() + "/" + name).toStdString(); }
  // Writes a size by size square of one colour as an .ico file in the test folder and returns its
  // path, even when writing failed.
  std::string MakeIcon(const char* name, QColor color, int size = 32) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(color);
    std::string path = File(name);
    QImageWriter w(QString::fromStdString(path), "ico");
    EXPECT_TRUE(w.write(img)) << w.errorString().toStdString();
    return path;
  }
  // The widget's native handle is made the foreground window, the one the plug-in acts on;
  // processing events lets the show and the activation take effect.
  void ShowAsForeground(QWidget& w) {
    w.show();
    SetForegroundWindow(HandleOfWidget(&w));
    QApplication::processEvents();
  }

  std::unique_ptr<Loaded> lib;
  QTemporaryDir dir;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Region data is eight 32-bit header words, then four per rectangle (left, top, right, bottom).
// The first word, 32, is the header's own length, the third the rectangle count, the fourth the
// rectangle bytes: two rectangles give 2, 32 and 64 bytes in all.
std::vector<uint8_t> RegionBytes(const std::vector<std::array<int32_t, 4>>& rects) {
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v) {
    // Little-endian: the low byte goes first, so 32 is written as 32, 0, 0, 0.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(32);
  put(1);
  put(uint32_t(rects.size()));
  put(uint32_t(rects.size() * 16));
  for (int i = 0; i < 4; ++i) put(0);
  for (const auto& r : rects)
    for (int32_t v : r) put(uint32_t(v));
  return b;
}

}  // namespace

// Every table entry must resolve by name, and the set catches duplicates: 19 entries with one name
// repeated would leave 18.
TEST_F(GlimraPlugin, ExportsTheNineteenNamesInOrder) {
  std::set<std::string> want;
  for (const auto& e : glimra::kExports) {
    want.insert(e.name);
    EXPECT_NE(lib->Fn<void()>(e.name), nullptr) << e.name;
  }
  ASSERT_EQ(want.size(), 19u);
  // The table is in the alphabetical order of the names (the ordinals).
  for (size_t i = 1; i < 19; ++i)
    EXPECT_LT(std::string(glimra::kExports[i - 1].name), std::string(glimra::kExports[i].name));
}

TEST_F(GlimraPlugin, ConstantTextsAndInformation) {
  EXPECT_EQ(lib->Text("GetShortInfo"), "TrayIcon & WindowShaper Plugin");
  EXPECT_EQ(lib->Text("GetInfo"), glimra::UsageText());
  EXPECT_NE(lib->Text("Copyright").find("Copyright"), std::string::npos);
  EXPECT_EQ(lib->Int("GetType"), 0);
  EXPECT_EQ(lib->Int("HasIntDlg"), 0);
  EXPECT_EQ(lib->Int("Interface"), 0);
  // Constant texts keep their address for the whole load.
  EXPECT_EQ(lib->Fn<const char*()>("GetInfo")(), lib->Fn<const char*()>("GetInfo")());
}

TEST_F(GlimraPlugin, ValuesStartFreshAndRoundTrip) {
  EXPECT_EQ(lib->Int("GetData"), 0);
  EXPECT_EQ(lib->Text("GetFile"), "");
  EXPECT_EQ(lib->SetData(7), 7);
  EXPECT_EQ(lib->Int("GetData"), 7);
  // The smallest int32_t is written as -2147483647 - 1 because 2147483648 does not fit in int, so
  // -2147483648 would not be an int literal.
  EXPECT_EQ(lib->SetData(-2147483647 - 1), -2147483647 - 1);
  lib->SetFile("hello");
  EXPECT_EQ(lib->Text("GetFile"), "hello");
  lib->SetFile(nullptr);  // a NULL text counts as empty
  EXPECT_EQ(lib->Text("GetFile"), "");
  // With no path set, <SrcDir> expands to nothing, so <SrcDir>x reads back as x.
  lib->SetPath(nullptr);
  lib->SetFile("<SrcDir>x");
  EXPECT_EQ(lib->Text("GetFile"), "x");

  // A new load starts from scratch.
  lib->SetData(9);
  // Resetting first matters: assigning a new Loaded directly would dlopen before the old handle
  // closes, so the library would stay loaded and keep the data 9.
  lib.reset();
  lib = std::make_unique<Loaded>();
  ASSERT_TRUE(lib->ok());
  EXPECT_EQ(lib->Int("GetData"), 0);
}

TEST_F(GlimraPlugin, SetFileExpandsPlaceholders) {
  // TMPDIR is saved and put back for later tests; with or without its trailing slash it must give
  // exactly one slash before Butterfly.ico.
  const char* old = std::getenv("TMPDIR");
  std::string keep = old ? old : "";
  setenv("TMPDIR", "/scratch/run/", 1);
  lib->SetFile("<Embedded>/Butterfly.ico");
  EXPECT_EQ(lib->Text("GetFile"), "/scratch/run/Butterfly.ico");
  setenv("TMPDIR", "/scratch/run", 1);
  lib->SetFile("<Embedded>/Butterfly.ico");
  EXPECT_EQ(lib->Text("GetFile"), "/scratch/run/Butterfly.ico");
  if (old) setenv("TMPDIR", keep.c_str(), 1);
  else unsetenv("TMPDIR");

  lib->SetPath("/home/user/scripts");
  // The first <SrcDir> is replaced and the second kept; <embedded> in lower case is not a
  // placeholder and stays as written.
  lib->SetFile("<SrcDir>/a.rgn <SrcDir>");
  EXPECT_EQ(lib->Text("GetFile"), "/home/user/scripts/a.rgn <SrcDir>");
  lib->SetFile("<embedded>/a");
  EXPECT_EQ(lib->Text("GetFile"), "<embedded>/a");
}

TEST_F(GlimraPlugin, DateFormatAndProcessCountThroughExports) {
  // The year is read before and after the call, so a year change in between still matches; %y and
  // %%y both become the year, %D a plain D.
  glimra::DateTime before = glimra::LocalNow();
  lib->SetFile("%y|%%y|%D|");
  lib->Void("DateFormat");
  glimra::DateTime after = glimra::LocalNow();
  std::string got = lib->Text("GetFile");
  std::string y1 = std::to_string(before.year), y2 = std::to_string(after.year);
  EXPECT_TRUE(got == y1 + "|" + y1 + "|D|" || got == y2 + "|" + y2 + "|D|") << got;
  lib->SetFile("");
  lib->Void("DateFormat");
  EXPECT_EQ(lib->Text("GetFile"), "");

  // This test program runs at least once (ctest may run more copies).
  lib->SetFile("GLIMRA_PLUGIN_TESTS");
  // Data is set to -5 first so an unwritten count would show; this running program makes it at
  // least 1, an unknown name gives 0.
  lib->SetData(-5);
  lib->Void("GetNumInstances");
  EXPECT_GE(lib->Int("GetData"), 1);
  lib->SetFile("no-such-program-glimra");
  lib->Void("GetNumInstances");
  EXPECT_EQ(lib->Int("GetData"), 0);
}

TEST_F(GlimraPlugin, DrawsThePurpleBoxWithItsName) {
  const QColor background(0, 160, 0);
  QImage img(100, 50, QImage::Format_RGB32);
  img.fill(background);
  HDC dc = CreateImageDC(&img);
  ASSERT_NE(dc, 0);
  // The box at (10, 5), 80 by 40, covers x 10 to 89 and y 5 to 44; the outside pixels checked lie
  // one step past each edge or in the image corners.
  EXPECT_NE(lib->Draw(dc, 10, 5, 80, 40), 0);
  ReleaseDC(dc);

  auto at = [&](int x, int y) { return QColor(img.pixel(x, y)); };
  const QColor purple(128, 0, 128);
  EXPECT_EQ(at(10, 5), purple);
  EXPECT_EQ(at(89, 44), purple);
  for (QPoint outside : {QPoint(9, 5), QPoint(10, 4), QPoint(90, 44), QPoint(89, 45), QPoint(0, 0), QPoint(99, 49)})
    EXPECT_EQ(at(outside.x(), outside.y()), background) << outside.x() << "," << outside.y();
  // In rows 15 to 34 of the box the white text must show in more than 20 pixels, and no green
  // background pixel may remain unfilled.
  int white = 0, other = 0;
  for (int y = 15; y < 35; ++y)
    for (int x = 10; x < 90; ++x) {
      QColor c = at(x, y);
      if (c == purple) continue;
      if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++white;
      else if (c.green() > c.red() + 40) ++other;  // background colour inside: not filled
    }
  EXPECT_GT(white, 20);
  EXPECT_EQ(other, 0);
  // The text sits in the middle: no text pixel at the box's top or bottom rows.
  for (int x = 10; x < 90; ++x) {
    // Rows 6 and 43 lie one row inside the box's top and bottom edges.
    EXPECT_EQ(at(x, 6), purple);
    EXPECT_EQ(at(x, 43), purple);
  }
}

TEST_F(GlimraPlugin, DrawWithNothingToDrawStillReleasesTheBrush) {
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::black);
  QImage before = img;
  HDC dc = CreateImageDC(&img);
  EXPECT_NE(lib->Draw(dc, 5, 5, 0, 0), 0);
  ReleaseDC(dc);
  EXPECT_EQ(img, before);
  EXPECT_NE(lib->Draw(dc, 0, 0, 20, 20), 0);  // released: an unknown handle
  EXPECT_NE(lib->Draw(123456, 0, 0, 20, 20), 0);
  // Each coordinate plus its size, 2147483000 + 2147483000, is past the int32_t maximum of
  // 2147483647.
  EXPECT_NE(lib->Draw(0, 2147483000, 2147483000, 2147483000, 2147483000), 0);  // no overflow
  EXPECT_EQ(img, before);
}

TEST_F(GlimraPlugin, SetRegionShapesTheForegroundWindow) {
  QWidget w;
  w.resize(200, 100);
  ShowAsForeground(w);

  std::vector<std::array<int32_t, 4>> tri;
  QRegion want;
  for (int y = 0; y < 100; ++y) {
    // Row y runs from 100 - y to 100 + y, one pixel high: y = 10 gives {90, 10, 110, 11}, the same
    // as QRect(90, 10, 20, 1); row 0 has no width and adds nothing.
    tri.push_back({100 - y, y, 100 + y, y + 1});
    want += QRect(100 - y, y, 2 * y, 1);
  }
  WriteBytes(File("tri.rgn"), RegionBytes(tri));
  lib->SetFile(File("tri.rgn").c_str());
  EXPECT_EQ(lib->Int("SetRegion"), 1);
  EXPECT_EQ(w.mask(), want);

  // Another file reshapes; failures leave the shape as it is.
  WriteBytes(File("box.rgn"), RegionBytes({{0, 0, 50, 50}, {60, 0, 80, 20}}));
  lib->SetFile(File("box.rgn").c_str());
  EXPECT_EQ(lib->Int("SetRegion"), 1);
  // QRegion takes width and height, so (60, 0, 20, 20) is the file's rectangle {60, 0, 80, 20}.
  QRegion box = QRegion(0, 0, 50, 50) + QRegion(60, 0, 20, 20);
  EXPECT_EQ(w.mask(), box);
  WriteBytes(File("empty.rgn"), {});
  // An empty file, a missing file, and File(""), which names the test folder itself, must all
  // fail.
  for (std::string bad : {File("empty.rgn"), File("missing.rgn"), File("")}) {
    lib->SetFile(bad.c_str());
    EXPECT_EQ(lib->Int("SetRegion"), 0) << bad;
    EXPECT_EQ(w.mask(), box);
  }
  // No foreground window: nothing to shape.
  w.hide();
  QApplication::processEvents();
  lib->SetFile(File("tri.rgn").c_str());
  EXPECT_EQ(lib->Int("SetRegion"), 0);
}

TEST_F(GlimraPlugin, TrayHidesTheChainAndAClickRestoresIt) {
  QWidget owner;
  owner.resize(120, 80);
  owner.show();
  QDialog dialog(&owner);
  dialog.resize(60, 40);
  // The dialog owned by owner is the foreground window, so hiding must take the owner along with
  // it.
  ShowAsForeground(dialog);
  ASSERT_EQ(GetForegroundWindow(), HandleOfWidget(&dialog));
  ASSERT_EQ(GetParent(HandleOfWidget(&dialog)), HandleOfWidget(&owner));
  const QRect where = owner.geometry();

  const std::string blue = MakeIcon("blue.ico", Qt::blue);
  const std::string red = MakeIcon("red.ico", Qt::red, 16);
  // Each pass hides and restores once, so a left and a right click are each shown to restore.
  for (TrayClick click : {TrayClick::Left, TrayClick::Right}) {
    lib->SetFile(blue.c_str());
    EXPECT_EQ(lib->Int("UpdateTrayIcon"), 0);  // nothing hidden yet
    EXPECT_EQ(lib->Int("UpdateTrayIconTooltip"), 0);
    EXPECT_EQ(lib->Int("MinimizeToTrayIcon"), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(owner.isVisible());
    ASSERT_EQ(TrayIcons().size(), 1u);
    TrayIconInfo icon = TrayIcons()[0];
    EXPECT_EQ(icon.uID, 5150u);
    EXPECT_EQ(icon.callbackMessage, 5150u);
    EXPECT_EQ(icon.tip, "");
    int iw = 0, ih = 0;
    GetIconSize(icon.hIcon, &iw, &ih);
    EXPECT_EQ(iw, 32);
    // Data is cleared first so TrayIconIsMinimized is seen writing its answer, 1, into it.
    lib->SetData(0);
    EXPECT_EQ(lib->Int("TrayIconIsMinimized"), 1);
    EXPECT_EQ(lib->Int("GetData"), 1);

    // Refused while hidden: still one icon.
    EXPECT_EQ(lib->Int("MinimizeToTrayIcon"), 0);
    EXPECT_EQ(TrayIcons().size(), 1u);

    std::string tip(100, 'x');
    // Letters A to Z repeat so the cut point shows; of 100 characters, only the first 63 reach the
    // tray.
    for (int i = 0; i < 100; ++i) tip[i] = char('A' + i % 26);
    lib->SetFile(tip.c_str());
    EXPECT_NE(lib->Int("UpdateTrayIconTooltip"), 0);
    EXPECT_EQ(TrayIcons()[0].tip, tip.substr(0, 63));

    lib->SetFile(red.c_str());
    // UpdateTrayIcon returns the new icon's handle, which the tray now shows.
    HICON fresh = lib->Int("UpdateTrayIcon");
    EXPECT_NE(fresh, 0);
    EXPECT_EQ(TrayIcons()[0].hIcon, fresh);
    EXPECT_FALSE(IsIcon(icon.hIcon));  // the old one was destroyed
    lib->SetFile(File("missing.ico").c_str());
    EXPECT_EQ(lib->Int("UpdateTrayIcon"), 0);
    EXPECT_EQ(TrayIcons()[0].hIcon, fresh);  // kept

    ASSERT_TRUE(ClickTrayIcon(0, TrayClick::Middle));  // other buttons do nothing
    EXPECT_FALSE(owner.isVisible());
    ASSERT_TRUE(ClickTrayIcon(0, click));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(owner.isVisible());
    // The owner comes back at the place and size it had before hiding.
    EXPECT_EQ(owner.geometry(), where);
    EXPECT_TRUE(TrayIcons().empty());
    EXPECT_FALSE(IsIcon(fresh));
    EXPECT_EQ(lib->Int("TrayIconIsMinimized"), 0);
    EXPECT_EQ(lib->Int("GetData"), 0);
    QApplication::processEvents();
    // The window that was in front is in front again, with the input.
    EXPECT_EQ(GetForegroundWindow(), HandleOfWidget(&dialog));
    EXPECT_TRUE(dialog.isActiveWindow());
  }
}

// Hiding needs an icon shown in a tray: a missing file, bytes that are no icon, and a tray host
// that is absent or the real one under the offscreen platform each leave the window up.
TEST_F(GlimraPlugin, NothingIsHiddenWithoutAnIconInATray) {
  QWidget w;
  ShowAsForeground(w);
  const std::string icon = MakeIcon("i.ico", Qt::green);

  lib->SetFile(File("missing.ico").c_str());
  EXPECT_EQ(lib->Int("MinimizeToTrayIcon"), 0);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(lib->Int("TrayIconIsMinimized"), 0);

  WriteBytes(File("junk.ico"), {1, 2, 3, 4, 5});
  lib->SetFile(File("junk.ico").c_str());
  EXPECT_EQ(lib->Int("MinimizeToTrayIcon"), 0);
  EXPECT_TRUE(w.isVisible());

  SetTrayHost(TrayHost::Absent);
  lib->SetFile(icon.c_str());
  EXPECT_EQ(lib->Int("MinimizeToTrayIcon"), 0);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(lib->Int("TrayIconIsMinimized"), 0);
  EXPECT_TRUE(TrayIcons().empty());
  // The desktop's tray under the offscreen platform: none there either.
  SetTrayHost(TrayHost::System);
  EXPECT_EQ(lib->Int("MinimizeToTrayIcon"), 0);
  EXPECT_TRUE(w.isVisible());
  SetTrayHost(TrayHost::Simulated);
}

TEST_F(GlimraPlugin, UnloadWhileHiddenRestores) {
  QWidget w;
  ShowAsForeground(w);
  lib->SetFile(MakeIcon("i.ico", Qt::yellow).c_str());
  lib->Int("MinimizeToTrayIcon");
  ASSERT_FALSE(w.isVisible());
  ASSERT_EQ(TrayIcons().size(), 1u);
  lib->Unload();
  // With RTLD_NOLOAD, dlopen returns nullptr only when the library is no longer loaded, so the
  // unload really released it.
  EXPECT_EQ(dlopen(GLIMRA_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(TrayIcons().empty());

  // Loaded again, the tray works as before (the window class was released).
  lib = std::make_unique<Loaded>();
  lib->SetFile(File("i.ico").c_str());
  lib->Int("MinimizeToTrayIcon");
  EXPECT_FALSE(w.isVisible());
  ASSERT_TRUE(ClickTrayIcon(0, TrayClick::Left));
  EXPECT_TRUE(w.isVisible());

  // An unload after the click does not show what the host hid since.
  lib->SetFile(File("i.ico").c_str());
  lib->Int("MinimizeToTrayIcon");
  ClickTrayIcon(0, TrayClick::Left);
  w.hide();
  lib->Unload();
  EXPECT_FALSE(w.isVisible());
}
