#pragma once
// The scripting host's window: loads the window plug-in, hands it values,
// runs its commands by name and shows what happened.
#include "Script.h"
#include "platform/WinApi.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <variant>

class QLineEdit;
class QPlainTextEdit;

namespace glimra::host {

// The area the plug-in draws its box into, through a device context on the
// paint event's painter.
class Canvas : public QWidget {
public:
  explicit Canvas(QWidget* parent = nullptr);
  std::function<int32_t(plat::win::HDC, int, int, int, int)> drawBox;
  void SetBox(const QRect& r) {
    box_ = r;
    hasBox_ = true;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QRect box_;
  bool hasBox_ = false;
};

class HostWindow : public QWidget {
public:
  explicit HostWindow(std::string pluginPath);
  ~HostWindow() override;

  bool LoadPlugin(std::string& error);
  // Unloads the plug-in (its unload step brings back hidden windows).
  void UnloadPlugin();
  void SetScriptFolder(const std::string& folder);
  // The script file's name, put in front of each error ("" for typed lines).
  void SetScriptName(const std::string& name) { scriptName_ = name; }

  // Runs a script; returns the number of failed lines. A "quit" sets
  // QuitRequested().
  int RunScript(const std::string& source);
  bool QuitRequested() const { return quit_; }

  void Log(const std::string& line);

private:
  bool Run(const Command& c, std::string& error);
  bool RunPluginSet(const Command& c, std::string& error);
  bool RunPluginRun(const Command& c, std::string& error);
  bool RunPicture(const Command& c, std::string& error);  // draw, screen
  void Out(const std::string& line);                      // standard output and the log
  void* Export(const char* name) const;
  std::string CallText(const char* name);
  void RunTypedLine();
  void WaitForScreen(int ms);

  std::string pluginPath_;
  std::string scriptName_;
  void* plugin_ = nullptr;
  std::map<std::string, std::variant<std::string, long long>> vars_;
  bool quit_ = false;
  Canvas* canvas_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QLineEdit* input_ = nullptr;
};

}  // namespace glimra::host
