#pragma once
// The decisions of the own controls, apart from their widgets: the drag
// scroll of TqScrollTreeView, the address of TqUrlLabel, the rows of
// TqFileVersionList, and the main window's sizes.
#include <ctime>
#include <optional>
#include <string>

namespace vantroc {

// Auto-scroll while a node is dragged: -1 a line up when the pointer is
// less than 20 pixels below the top, +1 a line down when it is within 20
// pixels of the bottom, else 0.
int AutoScrollStep(int y, int clientHeight);
inline constexpr int kScrollIntervalMs = 100;

// What a TqUrlLabel opens: the URL trimmed, else the caption trimmed.
std::string UrlLabelTarget(const std::string& url, const std::string& caption);

// The version a file carries: the text after the marker "FILEVERSION="
// that our builds stamp into their binaries (up to the first NUL or blank),
// else for a shared library whose real file name ends in a version
// (libname.so.6.4.2) that version.
bool GetFileVersionString(const std::string& fileName, std::string& version);

struct FileVersionRow {
  std::string name;                 // the file's name without its folder
  std::string version;              // empty when none
  std::optional<std::time_t> date;  // the file's time; none when it does not exist
};
FileVersionRow MakeFileVersionRow(const std::string& path);

// The main window's layout for client size W x H.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
struct MainLayout {
  Rect tree, lblHelp, butOptions, butOK, butCancel, butApply;
  bool operator==(const MainLayout&) const = default;
};
// w x h is butOptions' size (all buttons take it); okHeight butOK's height;
// helpHeight lblHelp's own height.
MainLayout ArrangeControls(int W, int H, int w, int h, int okHeight, int helpHeight);

struct SizeLimits {
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
  bool operator==(const SizeLimits&) const = default;
};
// Minimum width 4 x the button width + 48, height 300; maximum width that
// minimum when half the screen is narrower, else half the screen + 30;
// maximum height the screen's height - 8.
SizeLimits MainSizeLimits(int buttonWidth, int screenWidth, int screenHeight);

}  // namespace vantroc
