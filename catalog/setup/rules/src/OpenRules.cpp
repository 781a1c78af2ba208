/*
 * Lists the files of one folder whose names match Pattern and turns the chosen index into a path;
 * List empties Files and sets Selected to -1, so Ok refuses any choice made before it.
 */
#include "setup/OpenRules.h"

#include "forms/Prompts.h"
#include "storage/FileProc.h"

#include "platform/FileIo.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>

namespace qiv {

void OpenRules::List() {
  Files.clear();
  Selected = -1;
  // An empty Folder lists the root, and Ok then gives "/name" for it.
  const std::string dir = Folder.empty() ? "/" : Folder;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (!plat::io::IsFile(dir + "/" + name)) continue;
      // FNM_CASEFOLD lets "*.bmp" match "A.BMP".
      if (::fnmatch(Pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) Files.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(Files.begin(), Files.end(),
            [](const std::string& a, const std::string& b) { return plat::AnsiCompareNoCase(a, b) < 0; });
}

std::optional<std::string> OpenRules::Ok() const {
  if (Selected < 0 || size_t(Selected) >= Files.size()) {
    plat::Ui().Beep();
    plat::Ui().Message("No file selected.", kProgramTitle);
    return std::nullopt;
  }
  return Folder + "/" + Files[size_t(Selected)];
}

}  // namespace qiv
