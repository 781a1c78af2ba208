// The paths of an entry's attached sound and picture.
#include "mainwindow/MainRules.h"

#include "qivlib/TextOps.h"

#include <algorithm>

namespace qiv {

namespace {
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
}  // namespace

// Backslashes become slashes first. A name that then starts with a slash is kept as it is; any
// other name, an empty one too, goes under catalogDir, so "PICS\A.BMP" becomes catalogDir +
// "/PICS/A.BMP".
std::string AttachmentPath(const std::string& catalogDir, const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!path.empty() && path[0] == '/') return path;
  return catalogDir + "/" + path;
}

std::string SoundName(const std::string& line) {
  // The name is read into a 65-space buffer and then cut at trailing spaces and NULs. A nonzero
  // return from the library gives "".
  std::string buffer(65, ' ');
  return qivlib::GetWAVName(line, buffer) == 0 ? TrimRight(buffer) : std::string();
}

std::string PictureName(const std::string& line) {
  std::string buffer(65, ' ');
  return qivlib::GetBMPName(line, buffer) == 0 ? TrimRight(buffer) : std::string();
}

}  // namespace qiv
