#include "setup/ChooserRules.h"

#include "forms/Prompts.h"
#include "setup/CatalogOps.h"
#include "storage/FileProc.h"

#include "platform/FileIo.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>

namespace qiv {

void OpenRules::List() {
  Files.clear();
  Selected = -1;
  const std::string dir = Folder.empty() ? "/" : Folder;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (!plat::io::IsFile(dir + "/" + name)) continue;
      if (::fnmatch(Pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) Files.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(Files.begin(), Files.end(), [](const std::string& a, const std::string& b) {
    return plat::AnsiCompareNoCase(a, b) < 0;
  });
}

bool OpenRules::Ok(CatalogState& st) const {
  if (Selected < 0 || size_t(Selected) >= Files.size()) {
    plat::Ui().Beep();
    plat::Ui().Message("No file selected.", kProgramTitle);
    return false;
  }
  st.Chosen.Name = Folder + "/" + Files[size_t(Selected)];
  return true;
}

void OpenCatRules::List() { Catalogs = CatalogNamesInFolder(Folder); }

bool OpenCatRules::NameKeyAccepted(char32_t ch) {
  return (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') || (ch >= U'0' && ch <= U'9') || ch == U'_' ||
         ch == 8;
}

void OpenCatRules::Click(int item) {
  if (item >= 0 && size_t(item) < Catalogs.size()) Name = Catalogs[size_t(item)].substr(0, 8);
}

bool OpenCatRules::Ok(CatalogState& st) const {
  if (Name.empty()) {
    plat::Ui().Beep();
    plat::Ui().Message("No file selected.", kProgramTitle);
    return false;
  }
  st.Chosen.Dir = Folder;
  // Catalog files carry upper-case names; a name typed in lower case
  // means the same catalog.
  st.Chosen.Name = plat::AnsiUpperCase(Name);
  return true;
}

std::vector<std::string> DriveList() { return plat::ListDriveRoots(); }

}  // namespace qiv
