/*
 * Holds the plug-in's fixed texts and the helpers that turn "<Embedded>" and "<SrcDir>" in a file
 * value into real folders. UsageText builds its text once, on the first call, and returns the same
 * string afterwards.
 */
#include "glimra/Core.h"

#include <cstdlib>

namespace glimra {

const char* const kCopyright = "Glimra window plug-in. Copyright (C) 2026 the Glimra developers.";
const char* const kShortInfo = "TrayIcon & WindowShaper Plugin";
const char* const kDisplayName = "Fennick Window Plugin";

const std::string& UsageText() {
  static const std::string text =
      "Tray Icon Example:\r\n"
      "icon$ = '<Embedded>/Butterfly.ico'\r\n"
      "PluginSet (\"Window\",\"icon$\")\r\n"
      "PluginRun (\"Window\",\"MinimizeToTrayIcon\")\r\n"
      "\r\n"
      "Window Shaper Example\r\n"
      "region$ = '<Embedded>/Triangle.rgn'\r\n"
      "PluginSet (\"Window\",\"region$\")\r\n"
      "PluginRun (\"Window\",\"SetRegion\")";
  return text;
}

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; one trailing slash is then removed, so
  // "/var/tmp/" gives "/var/tmp".
  std::string dir = t && *t ? t : "/tmp";
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string ExpandPlaceholders(std::string value, const std::string& tempFolder, const std::string& pathValue) {
  static constexpr std::string_view embedded = "<Embedded>", srcDir = "<SrcDir>";
  // Only the first occurrence of each placeholder is replaced, "<Embedded>" before "<SrcDir>"; a
  // value with neither comes back unchanged.
  if (auto p = value.find(embedded); p != std::string::npos) value.replace(p, embedded.size(), tempFolder);
  if (auto p = value.find(srcDir); p != std::string::npos) value.replace(p, srcDir.size(), pathValue);
  return value;
}

}  // namespace glimra
