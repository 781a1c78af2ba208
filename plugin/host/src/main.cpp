// glimra-host: plays the scripting host for the window plug-in. It loads
// the plug-in, hands it the script's folder and runs a script of plug-in
// commands in a window of its own.
#include "HostFiles.h"
#include "HostWindow.h"

#include "platform/QtUi.h"
#include "platform/TextCore.h"
#include "platform/WinApiQt.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

using namespace glimra::host;

namespace {

const char* kUsage =
    "usage: glimra-host [--plugin PATH] [--tray system|simulated|none] [SCRIPT]\n"
    "  Loads the window plug-in (libGlimra.so beside this program by default)\n"
    "  and runs SCRIPT in the host's window. Without a script, type commands\n"
    "  into the window. The tray: the desktop's (default), a simulated one\n"
    "  (tests; click it with \"click-tray left\"), or none.\n";

struct Options {
  std::optional<std::string> plugin;  // given with --plugin ("" is refused as missing)
  std::vector<char*> rest;            // the toolkit's options and the script
  int exitNow = -1;                   // -h, or bad usage
};

// The host's own options are read before the toolkit sees the command
// line: it would take "--plugin" for its own option. What is left (the
// toolkit's options and the script) goes on to it.
Options ReadOptions(int argc, char** argv) {
  Options o;
  o.rest.push_back(argv[0]);
  for (int i = 1; i < argc && o.exitNow < 0; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      o.exitNow = 0;
    } else if ((a == "--plugin" || a == "--tray") && i + 1 >= argc) {
      o.exitNow = 2;
    } else if (a == "--plugin") {
      o.plugin = argv[++i];
    } else if (a == "--tray") {
      const std::string value = argv[++i];
      if (value == "system") plat::win::SetTrayHost(plat::win::TrayHost::System);
      else if (value == "simulated") plat::win::SetTrayHost(plat::win::TrayHost::Simulated);
      else if (value == "none") plat::win::SetTrayHost(plat::win::TrayHost::Absent);
      else o.exitNow = 2;
    } else {
      o.rest.push_back(argv[i]);
    }
  }
  if (o.exitNow == 2) std::cerr << kUsage;
  return o;
}

// A path as given, made absolute byte for byte: a name that is not UTF-8
// stays the name of its file.
std::string Absolute(const std::string& given) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(given, ec);
  std::string path = ec ? given : p.lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The plug-in's absolute path: the one beside this program unless one is
// named, and a path then, never a name for the loader to look up elsewhere.
std::string PluginPath(const std::optional<std::string>& given) {
  if (!given) return (QCoreApplication::applicationDirPath() + "/libGlimra.so").toStdString();
  if (given->empty()) return {};  // refused as a missing file
  return Absolute(*given);
}

struct ScriptArg {
  std::optional<std::string> path;  // none: commands are typed into the window
  int exitNow = -1;
};

// What the toolkit left of the command line (its bytes, not its text: a
// file name need not be UTF-8): at most one script, no options.
ScriptArg FindScript(int argc, char** argv) {
  ScriptArg s;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' || s.path) {
      std::cerr << kUsage;
      s.exitNow = 2;
      return s;
    }
    s.path = argv[i];
  }
  return s;
}

// Says why the host cannot go on, as every refusal is said: each line on
// standard error (after prefix) and all of them in a box under heading.
// A file name from outside is shown as it is written out everywhere (its
// control characters and bytes that are not UTF-8 as \xHH): already
// written-out text stays as it is. The exit status.
int Refuse(const std::string& heading, const std::vector<std::string>& lines, const std::string& prefix = {}) {
  std::string text = plat::text::EscapeUnprintable(heading);
  for (const std::string& given : lines) {
    const std::string line = plat::text::EscapeUnprintable(given);
    std::cerr << "glimra-host: " << plat::text::EscapeUnprintable(prefix) << line << "\n";
    text += "\n" + line;
  }
  plat::Ui().Message(text, "glimra-host", plat::MsgIcon::Critical);
  return 2;
}

// The script read and checked whole: a script with a bad line runs
// nothing at all. False once the reason is said.
bool LoadScript(const std::string& path, std::string& script) {
  const std::string shown = plat::text::EscapeUnprintable(path);
  std::string why;
  if (!ReadScript(path, script, why)) {
    Refuse("The script could not be read:", {"cannot read " + shown + ": " + why});
    return false;
  }
  const ParseResult parsed = ParseScript(script);
  if (parsed.errors.empty()) return true;
  Refuse("The script " + shown + " has bad lines, so none of it was run:", ErrorsToTell(parsed.errors), shown + ": ");
  return false;
}

// Runs the script (or waits for typed commands) in the window until the
// host is told to quit.
int RunWindow(QApplication& app, HostWindow& window, const std::optional<std::string>& scriptPath,
              const std::string& script) {
  window.move(40, 40);
  window.show();
  plat::win::SetForegroundWindow(plat::win::HandleOfWidget(&window));
  int failures = 0;
  if (!scriptPath) {
    window.Log("Type a command below. What the plug-in says about itself:");
    window.RunScript("PluginRun (\"Window\",\"GetInfo\")");
  } else {
    window.SetScriptName(plat::text::EscapeUnprintable(*scriptPath));
    QTimer::singleShot(0, &window, [&] {
      failures = window.RunScript(script);
      if (window.QuitRequested()) QCoreApplication::exit(failures ? 1 : 0);
    });
  }
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ReadOptions(argc, argv);
  if (options.exitNow >= 0) return options.exitNow;
  int restCount = int(options.rest.size());
  options.rest.push_back(nullptr);
  QApplication app(restCount, options.rest.data());
  QApplication::setApplicationName("glimra-host");

  const std::string plugin = PluginPath(options.plugin);
  const ScriptArg scriptArg = FindScript(restCount, options.rest.data());
  if (scriptArg.exitNow >= 0) return scriptArg.exitNow;
  plat::QtUiServices ui;  // before the first window: it names windows for assistive technology
  plat::SetUi(&ui);
  struct Uninstall {
    ~Uninstall() { plat::SetUi(nullptr); }
  } uninstall;
  std::string script;
  std::string folder = Absolute(".");
  if (scriptArg.path) {
    if (!LoadScript(*scriptArg.path, script)) return 2;
    folder = std::filesystem::path(Absolute(*scriptArg.path)).parent_path().string();
  }

  HostWindow window(plugin);
  ui.SetMainWindow(&window);
  std::string error;
  if (!window.LoadPlugin(error)) return Refuse("The plug-in could not be loaded:", {error});
  window.SetScriptFolder(folder);
  const int rc = RunWindow(app, window, scriptArg.path, script);
  // Unload while the GUI still lives, so hidden windows come back.
  window.UnloadPlugin();
  return rc;
}
