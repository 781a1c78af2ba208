#include "setup/OpenCatRules.h"

#include "forms/Prompts.h"
#include "storage/FileProc.h"
#include "setup/CatalogOps.h"

#include "platform/Text.h"
#include "platform/UiServices.h"

namespace qiv {

void OpenCatRules::List() { Catalogs = CatalogNamesInFolder(Folder); }

bool OpenCatRules::NameKeyAccepted(char32_t ch) {
  return (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') || (ch >= U'0' && ch <= U'9') || ch == U'_' ||
         ch == 8;
}

void OpenCatRules::Click(int item) {
  if (item >= 0 && size_t(item) < Catalogs.size()) Name = Catalogs[size_t(item)].substr(0, 8);
}

std::optional<ChosenCatalog> OpenCatRules::Ok() const {
  if (Name.empty()) {
    plat::Ui().Beep();
    plat::Ui().Message("No file selected.", kProgramTitle);
    return std::nullopt;
  }
  // Catalog files carry upper-case names; a name typed in lower case
  // means the same catalog.
  return ChosenCatalog{Folder, plat::AnsiUpperCase(Name)};
}

}  // namespace qiv
