#pragma once
// TfrmAbout without widgets: its two text lines and its list of files.
#include <string>
#include <vector>

namespace vantroc {

struct AboutTexts {
  std::string version;    // "Vantro 1.2.0 "
  std::string menuStats;  // "Menu items used: 0, remains free: 0"
};
// Reads the menu statistics the shell extension stored (zeros when none).
AboutTexts MakeAboutTexts();

// The files whose versions the box lists: the shell extension library in
// the program's folder, the program itself and the toolkit's widget
// library.
std::vector<std::string> AboutFiles(const std::string& programPath, const std::string& widgetLibrary);

}  // namespace vantroc
