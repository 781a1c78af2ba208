// glimra-host: plays the scripting host for the window plug-in. It loads
// the plug-in, hands it the script's folder and runs a script of plug-in
// commands in a window of its own.
#include "HostWindow.h"

#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/WinApiQt.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

using namespace glimra::host;

namespace {

const char* kUsage =
    "usage: glimra-host [--plugin PATH] [--tray system|simulated|none] [SCRIPT]\n"
    "  Loads the window plug-in (libGlimra.so beside this program by default)\n"
    "  and runs SCRIPT in the host's window. Without a script, type commands\n"
    "  into the window. The tray: the desktop's (default), a simulated one\n"
    "  (tests; click it with \"click-tray left\"), or none.\n";

} // namespace

int main(int argc, char** argv) {
  // The host's own options are read before the toolkit sees the command
  // line: it would take "--plugin" for its own option. What is left (the
  // toolkit's options and the script) goes on to it.
  std::string plugin;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--plugin" || a == "--tray") {
      if (i + 1 >= argc) {
        std::cerr << kUsage;
        return 2;
      }
      const std::string value = argv[++i];
      if (a == "--plugin") {
        plugin = value;
      } else if (value == "system") {
        plat::win::SetTrayHost(plat::win::TrayHost::System);
      } else if (value == "simulated") {
        plat::win::SetTrayHost(plat::win::TrayHost::Simulated);
      } else if (value == "none") {
        plat::win::SetTrayHost(plat::win::TrayHost::Absent);
      } else {
        std::cerr << kUsage;
        return 2;
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = int(rest.size());
  rest.push_back(nullptr);
  QApplication app(restCount, rest.data());
  QApplication::setApplicationName("glimra-host");

  if (plugin.empty())
    plugin = (QCoreApplication::applicationDirPath() + "/libGlimra.so").toStdString();
  else  // a path, never a name for the loader to look up elsewhere
    plugin = QFileInfo(QString::fromStdString(plugin)).absoluteFilePath().toStdString();
  std::string scriptPath;
  const QStringList args = QCoreApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (!args[i].startsWith("-") && scriptPath.empty()) {
      scriptPath = args[i].toStdString();
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }

  std::string script;
  std::string folder = QFileInfo(".").absoluteFilePath().toStdString();
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath, std::ios::binary);
    // A folder opens as a stream too, and reads as nothing.
    if (!in || plat::io::IsFolder(scriptPath)) {
      std::cerr << "glimra-host: cannot read " << scriptPath << "\n";
      return 2;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    script = ss.str();
    // A script with a bad line runs nothing at all.
    ParseResult parsed = ParseScript(script);
    for (const std::string& e : parsed.errors)
      std::cerr << "glimra-host: " << scriptPath << ": " << e << "\n";
    if (!parsed.errors.empty())
      return 2;
    folder = QFileInfo(QString::fromStdString(scriptPath)).absolutePath().toStdString();
  }

  plat::QtUiServices ui;  // before the first window: it names windows for assistive technology
  HostWindow window(plugin);
  ui.SetMainWindow(&window);
  plat::SetUi(&ui);
  std::string error;
  if (!window.LoadPlugin(error)) {
    std::cerr << "glimra-host: " << error << "\n";
    plat::Ui().Message("The plug-in could not be loaded:\n" + error, "glimra-host",
                       plat::MsgIcon::Critical);
    plat::SetUi(nullptr);
    return 2;
  }
  window.SetScriptFolder(folder);
  window.move(40, 40);
  window.show();
  plat::win::SetForegroundWindow(plat::win::HandleOfWidget(&window));

  int failures = 0;
  if (script.empty()) {
    window.Log("Type a command below. What the plug-in says about itself:");
    window.RunScript("PluginRun (\"Window\",\"GetInfo\")");
  } else {
    window.SetScriptName(scriptPath);
    QTimer::singleShot(0, &window, [&] {
      failures = window.RunScript(script);
      if (window.QuitRequested())
        QCoreApplication::exit(failures ? 1 : 0);
    });
  }
  int rc = app.exec();
  // Unload while the GUI still lives, so hidden windows come back.
  window.UnloadPlugin();
  plat::SetUi(nullptr);
  return rc;
}
