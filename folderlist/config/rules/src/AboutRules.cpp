/*
 * Builds the About box texts, a version line and a menu-usage line formatted into a 160-byte
 * buffer, and the list of files whose versions the box shows.
 */
#include "vantroc/AboutRules.h"

#include "vantroc/Strings.h"
#include "folderlist/FolderListTree.h"

#include <cstdio>

namespace vantroc {

AboutTexts MakeAboutTexts() {
  AboutTexts t;
  char buf[160];
  std::snprintf(buf, sizeof buf, Strings::VersionLine, "Vantro", 1, 2, 0, "");
  t.version = buf;
  const folderlist::MenuStatistics stats = folderlist::ReadMenuStatistics();
  std::snprintf(buf, sizeof buf, Strings::MenuStatLine, int(stats.ourCount), int(stats.remainsFree));
  t.menuStats = buf;
  return t;
}

std::vector<std::string> AboutFiles(const std::string& programPath, const std::string& widgetLibrary) {
  // Without a slash the library is looked for in "./"; "/opt/x/bin/cfg" gives the folder
  // "/opt/x/bin/".
  const size_t slash = programPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : programPath.substr(0, slash + 1);
  return {folder + "libvantro.so", programPath, widgetLibrary};
}

}  // namespace vantroc
