#pragma once
// The host's script language: the plug-in commands of the usage text plus a
// few commands for tests and screenshots.
//
//   name$ = 'text'                      a text variable ("text" works too)
//   name = 123                          an integer variable
//   PluginSet ("Window","name$")        hands a variable to the plug-in
//   PluginRun ("Window","Export")       runs an argument-less export by name
//   get-file | get-data                 prints GetFile / GetData
//   draw X Y W H OUT.png                has the plug-in draw its box, saves it
//   click-tray left|right               clicks the tray icon
//   screen OUT.png                      saves the whole screen
//   quit                                ends the host after the script
// Blank lines and lines starting with ";", "#" or "//" are ignored.
// A script with a bad line runs no line at all.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glimra::host {

struct Command {
  enum Kind { SetText, SetInt, PluginSet, PluginRun, GetFile, GetData, Draw, ClickTray, Screen, Quit };
  Kind kind = Quit;
  int line = 0;
  std::string name;  // variable or export name; "left"/"right" for ClickTray
  std::string text;  // text value, output path
  long long number = 0;
  int x = 0, y = 0, w = 0, h = 0;
};

struct ParseResult {
  std::vector<Command> commands;
  std::vector<std::string> errors;  // "line N: ..."
};

// A piece of a script as an error may quote it: control characters and
// stray bytes escaped (\xHH), cut to kShownBytes bytes. A script may be
// anything, a library given by mistake too; what it holds must neither
// reach a terminal as escape sequences nor fill a box.
inline constexpr size_t kShownBytes = 60;
std::string Shown(std::string_view piece);

// The errors of a script as they are told, on standard error and in the
// box: at most kToldErrors of them, then how many more there were.
inline constexpr size_t kToldErrors = 12;
std::vector<std::string> ErrorsToTell(const std::vector<std::string>& errors);

// Reads the whole script before anything runs: besides the syntax, a
// PluginRun must name an argument-less export of the plug-in and a
// PluginSet a variable set on an earlier line (or one of known, the
// variables an earlier script left).
ParseResult ParseScript(const std::string& source, const std::vector<std::string>& known = {});

}  // namespace glimra::host
