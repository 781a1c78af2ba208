/*
 * Runs the host window: a read-only log, a command line and a canvas, with the plug-in loaded by
 * dlopen and reached only through symbols looked up by name. Typed lines and whole scripts go
 * through RunScript, which parses them and hands each command to Run. Run dispatches to plug-in
 * calls, to variables kept in vars_, to pictures of the canvas or screen, or to the simulated
 * tray. quit_ is set by a quit command and checked after each command and each typed line.
 */
#include "HostWindow.h"

#include "HostFiles.h"

#include "glimra/Glimra.h"
#include "platform/TextCore.h"
#include "platform/WinApiQt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <dlfcn.h>

#include <cstring>
#include <iostream>

using namespace plat::win;

namespace glimra::host {

Canvas::Canvas(QWidget* parent) : QWidget(parent) { setMinimumHeight(120); }

void Canvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(40, 70, 120));
  g.setColorAt(1, QColor(110, 160, 210));
  p.fillRect(rect(), g);
  // The plug-in draws only after a box was set and a callback installed. The DC wraps this painter
  // and is released before the painter ends with paintEvent.
  if (hasBox_ && drawBox) {
    HDC dc = CreatePainterDC(&p);
    drawBox(dc, box_.x(), box_.y(), box_.width(), box_.height());
    ReleaseDC(dc);
  }
}

HostWindow::HostWindow(std::string pluginPath) : pluginPath_(std::move(pluginPath)) {
  setObjectName("GlimraHost");
  setWindowTitle("Glimra host");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  log_ = new QPlainTextEdit(this);
  log_->setReadOnly(true);
  log_->setObjectName("log");
  log_->setAccessibleName("Output");
  input_ = new QLineEdit(this);
  input_->setObjectName("command");
  input_->setAccessibleName("Command");
  input_->setPlaceholderText("PluginRun (\"Window\",\"GetShortInfo\")");
  canvas_ = new Canvas(this);
  canvas_->setAccessibleName("Drawing");
  // Draw is looked up on every paint, so the canvas follows the plug-in being loaded or unloaded;
  // with none loaded it draws nothing and returns 0.
  canvas_->drawBox = [this](HDC dc, int x, int y, int w, int h) -> int32_t {
    auto* fn = reinterpret_cast<decltype(&::Draw)>(Export("Draw"));
    return fn ? fn(dc, x, y, w, h) : 0;
  };
  layout->addWidget(log_, 3);
  layout->addWidget(input_);
  layout->addWidget(canvas_, 2);
  connect(input_, &QLineEdit::returnPressed, this, [this] { RunTypedLine(); });
  input_->setFocus();  // what the user types goes to the command line
  resize(400, 320);
}

// The plug-in library is closed with the window; UnloadPlugin does nothing when none is loaded.
HostWindow::~HostWindow() { UnloadPlugin(); }

bool HostWindow::LoadPlugin(std::string& error) {
  // Looked at first: the loader would wait on a FIFO for ever and die on a
  // library cut short.
  if (const std::string why = PluginProblem(pluginPath_); !why.empty()) {
    error = (pluginPath_.empty() ? std::string("an empty path") : pluginPath_) + ": " + why;
    return false;
  }
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than on a
  // later command; RTLD_LOCAL keeps the library's symbols out of other libraries' lookups.
  plugin_ = dlopen(pluginPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin_) {
    const char* e = dlerror();
    error = e ? e : "cannot load " + pluginPath_;
    return false;
  }
  // Another library would fail every command of a script later instead.
  if (const std::string why = ExportsProblem([this](const char* name) { return Export(name); }); !why.empty()) {
    error = pluginPath_ + ": " + why;
    // A library that loaded but is not the plug-in is closed again, so plugin_ is null and Export
    // finds nothing.
    UnloadPlugin();
    return false;
  }
  // GetShortInfo names the plug-in in the title and the log; the text is empty if the plug-in has
  // no such export.
  std::string info = CallText("GetShortInfo");
  setWindowTitle(QString::fromStdString("Glimra host - " + info));
  Log("Loaded " + plat::text::EscapeUnprintable(pluginPath_) + ": " + info);
  return true;
}

void HostWindow::UnloadPlugin() {
  if (plugin_) {
    dlclose(plugin_);
    plugin_ = nullptr;
  }
}

void HostWindow::SetScriptFolder(const std::string& folder) {
  if (auto* fn = reinterpret_cast<decltype(&::SetPath)>(Export("SetPath"))) fn(folder.c_str());
}

// Every call into the plug-in goes through this lookup; with no library loaded, each name resolves
// to null.
void* HostWindow::Export(const char* name) const { return plugin_ ? dlsym(plugin_, name) : nullptr; }

std::string HostWindow::CallText(const char* name) {
  auto* fn = reinterpret_cast<const char* (*)()>(Export(name));
  if (!fn) return {};
  const char* s = fn();
  return s ? std::string(s) : std::string();  // copied at once
}

void HostWindow::Log(const std::string& line) { log_->appendPlainText(QString::fromStdString(line)); }

void HostWindow::RunTypedLine() {
  std::string line = input_->text().toStdString();
  // The line is cleared and echoed to the log before it runs, so its output follows it.
  input_->clear();
  Log("> " + line);
  RunScript(line);
  if (quit_) close();
}

void HostWindow::WaitForScreen(int ms) {
  // Let the window system map, shape and paint before a screenshot.
  QElapsedTimer t;
  t.start();
  QWindow* win = windowHandle();
  // Waits at most 5 seconds for the window to be exposed, then always the extra ms; a hidden
  // window, or one without a native handle, skips the first wait.
  while (win && isVisible() && !win->isExposed() && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int HostWindow::RunScript(const std::string& source) {
  std::vector<std::string> known;
  // The names of variables set so far go to the parser as known, so a later line may use them.
  for (const auto& [name, value] : vars_) known.push_back(name);
  const std::string where = scriptName_.empty() ? std::string() : scriptName_ + ": ";
  ParseResult parsed = ParseScript(source, known);
  for (const std::string& e : parsed.errors) {
    std::cerr << "glimra-host: " << where << e << std::endl;
    Log("error: " + e);
  }
  // Parse errors stop the script before any command runs. The result is their count, or otherwise
  // the count of commands that failed.
  if (!parsed.errors.empty()) return int(parsed.errors.size());
  int failures = 0;
  for (const Command& c : parsed.commands) {
    std::string error;
    if (!Run(c, error)) {
      ++failures;
      std::string msg = "line " + std::to_string(c.line) + ": " + error;
      std::cerr << "glimra-host: " << where << msg << std::endl;
      Log("error: " + msg);
    }
    // Events are processed between commands so the window keeps painting; a quit stops the
    // remaining commands.
    QCoreApplication::processEvents();
    if (quit_) break;
  }
  return failures;
}

void HostWindow::Out(const std::string& line) {
  std::cout << line << std::endl;
  Log(line);
}

bool HostWindow::RunPluginSet(const Command& c, std::string& error) {
  auto it = vars_.find(c.name);
  if (it == vars_.end()) {
    error = "no variable " + Shown(c.name);
    return false;
  }
  // Text variables go to SetFile and whole numbers to SetData, cut to 32 bits: 4294967301 arrives
  // as 5.
  if (auto* text = std::get_if<std::string>(&it->second)) {
    auto* fn = reinterpret_cast<decltype(&::SetFile)>(Export("SetFile"));
    if (!fn) {
      error = "the plug-in has no SetFile";
      return false;
    }
    fn(text->c_str());
  } else {
    auto* fn = reinterpret_cast<decltype(&::SetData)>(Export("SetData"));
    if (!fn) {
      error = "the plug-in has no SetData";
      return false;
    }
    fn(int32_t(std::get<long long>(it->second)));
  }
  return true;
}

bool HostWindow::RunPluginRun(const Command& c, std::string& error) {
  const ExportInfo* info = nullptr;
  // A name must be both a listed export and present in the loaded library; the export's kind then
  // fixes the signature it is called with.
  for (const auto& e : kExports)
    if (c.name == e.name) info = &e;
  void* sym = Export(c.name.c_str());
  if (!info || !sym) {
    error = "the plug-in has no command " + Shown(c.name);
    return false;
  }
  switch (info->kind) {
    case ExportKind::Text: Out(c.name + " -> " + CallText(c.name.c_str())); return true;
    case ExportKind::Int: Out(c.name + " -> " + std::to_string(reinterpret_cast<int32_t (*)()>(sym)())); return true;
    case ExportKind::Void:
      reinterpret_cast<void (*)()>(sym)();
      Out(c.name + " done");
      return true;
    // Kinds that take arguments cannot be called from here without them.
    default: error = c.name + " takes arguments: use PluginSet or draw"; return false;
  }
}

bool HostWindow::RunPicture(const Command& c, std::string& error) {
  if (c.kind == Command::Draw) {
    canvas_->SetBox(QRect(c.x, c.y, c.w, c.h));
    // grab renders the canvas through paintEvent, so the saved PNG holds whatever Draw painted in
    // the box.
    QImage img = canvas_->grab().toImage();
    if (!img.save(QString::fromStdString(c.text), "PNG")) {
      error = "cannot write " + Shown(c.text);
      return false;
    }
    Out("drew " + c.text);
    return true;
  }
  // The screenshot waits first so the window is mapped, shaped and painted; grabWindow(0) asks for
  // the whole screen.
  WaitForScreen(400);
  QScreen* screen = QGuiApplication::primaryScreen();
  QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
  if (shot.isNull() || !shot.save(QString::fromStdString(c.text), "PNG")) {
    error = "cannot take a screenshot into " + Shown(c.text);
    return false;
  }
  Out("screen " + c.text);
  return true;
}

bool HostWindow::Run(const Command& c, std::string& error) {
  switch (c.kind) {
    // Variables are kept by name; setting one again replaces both its value and its type.
    case Command::SetText: vars_[c.name] = c.text; return true;
    case Command::SetInt: vars_[c.name] = c.number; return true;
    case Command::PluginSet: return RunPluginSet(c, error);
    case Command::PluginRun: return RunPluginRun(c, error);
    case Command::GetFile: Out(CallText("GetFile")); return true;
    case Command::GetData: {
      auto* fn = reinterpret_cast<decltype(&::GetData)>(Export("GetData"));
      Out(std::to_string(fn ? fn() : 0));
      return true;
    }
    case Command::Draw:
    case Command::Screen: return RunPicture(c, error);
    case Command::ClickTray:
      // The first tray icon is clicked: "left" gives a left click, and any other name a right one.
      if (!ClickTrayIcon(0, c.name == "left" ? TrayClick::Left : TrayClick::Right)) {
        error = "no icon in the tray";
        return false;
      }
      return true;
    case Command::Quit: quit_ = true; return true;
  }
  return true;
}

}  // namespace glimra::host
