/*
 * Holds widget-free helpers of the main window and About box: the scroll direction while dragging,
 * a link's target, file version lookup, and the main window's layout and size limits.
 * GetFileVersionString scans a file for a "FILEVERSION=" marker and falls back to the version in a
 * shared library's resolved file name; MakeFileVersionRow joins it with the file's name and
 * modification time.
 */
#include "vantroc/ControlRules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace vantroc {

// Within 20 pixels of the top scrolls up, within 20 of the bottom scrolls down; when clientHeight
// is below 40 the bands overlap and the top wins.
int AutoScrollStep(int y, int clientHeight) {
  if (y < 20) return -1;
  if (y > clientHeight - 20) return 1;
  return 0;
}

namespace {
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool IsVersionChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+'; }
}  // namespace

// A non-blank URL wins; otherwise the trimmed caption is the target.
std::string UrlLabelTarget(const std::string& url, const std::string& caption) {
  std::string t = Trim(url);
  return t.empty() ? Trim(caption) : t;
}

bool GetFileVersionString(const std::string& fileName, std::string& version) {
  static const char kMarker[] = "FILEVERSION=";
  const size_t markerLen = sizeof kMarker - 1;
  const size_t maxVersion = 64;
  std::ifstream in(fileName, std::ios::binary);
  if (in) {
    // Read in blocks; each block keeps the tail of the one before, so a
    // marker and its version may straddle two blocks.
    std::vector<char> buf(1 << 16);
    std::string chunk;
    while (in) {
      in.read(buf.data(), std::streamsize(buf.size()));
      const size_t got = size_t(in.gcount());
      if (!got) break;
      chunk.append(buf.data(), got);
      const bool last = !in;
      size_t from = 0;
      // The first marker followed by at least one version character wins; a marker with none is
      // skipped by searching again from the next byte.
      for (size_t at; (at = chunk.find(kMarker, from, markerLen)) != std::string::npos; from = at + 1) {
        const size_t v0 = at + markerLen;
        // Before the last block, a marker with fewer than 65 bytes after it waits for more data so
        // a version cut at the block end is not taken short.
        if (!last && chunk.size() - v0 < maxVersion + 1) break;  // finish it with the next block
        size_t i = v0;
        while (i < chunk.size() && i - v0 < maxVersion && IsVersionChar(chunk[i])) ++i;
        if (i > v0) {
          version = chunk.substr(v0, i - v0);
          return true;
        }
      }
      // A deferred marker starts within the last markerLen + maxVersion bytes, so the kept tail
      // still holds it while already searched bytes are dropped.
      const size_t keep = markerLen + maxVersion;
      if (chunk.size() > keep) chunk.erase(0, chunk.size() - keep);
    }
  }
  // A shared library's real name: libQt6Widgets.so.6.4.2
  char real[PATH_MAX];
  // realpath follows links, so a link named "libx.so.6" yields the versioned name, e.g.
  // "libx.so.6.4.2" gives "6.4.2"; "libx.so" has no ".so." and fails.
  if (!realpath(fileName.c_str(), real)) return false;
  const std::string name = std::strrchr(real, '/') ? std::strrchr(real, '/') + 1 : real;
  const size_t so = name.find(".so.");
  if (so == std::string::npos) return false;
  const std::string v = name.substr(so + 4);
  if (v.empty() ||
      !std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }))
    return false;
  version = v;
  return true;
}

FileVersionRow MakeFileVersionRow(const std::string& path) {
  FileVersionRow row;
  const size_t slash = path.rfind('/');
  row.name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st {};
  // When stat fails the row holds only the name; the version is looked up only for a file that
  // exists.
  if (::stat(path.c_str(), &st) != 0) return row;
  row.date = st.st_mtime;
  std::string v;
  if (GetFileVersionString(path, v)) row.version = v;
  return row;
}

// W and H are the client size and w and h the button size; the tree fills the width less 8-pixel
// margins. With W 400 and w 75, Apply sits at 317, Cancel at 237 and OK at 157, each 5 pixels
// apart.
MainLayout ArrangeControls(int W, int H, int w, int h, int okHeight, int helpHeight) {
  MainLayout l;
  l.tree = {8, 8, W - 16, H - okHeight - helpHeight - 24};
  l.lblHelp = {8, l.tree.top + l.tree.height + 5, l.tree.width, helpHeight};
  l.butOptions = {8, H - h - 8, w, h};
  l.butApply = {W - w - 8, l.butOptions.top, w, h};
  l.butCancel = {l.butApply.left - w - 5, l.butOptions.top, w, h};
  l.butOK = {l.butCancel.left - w - 5, l.butOptions.top, w, h};
  return l;
}

SizeLimits MainSizeLimits(int buttonWidth, int screenWidth, int screenHeight) {
  SizeLimits s;
  // Room for four buttons plus margins; with 75-pixel buttons the minimum is 348, and a 1920-wide
  // screen allows up to 990.
  s.minWidth = 4 * buttonWidth + 48;
  s.minHeight = 300;
  s.maxWidth = screenWidth / 2 < s.minWidth ? s.minWidth : screenWidth / 2 + 30;
  s.maxHeight = screenHeight - 8;
  return s;
}

}  // namespace vantroc
