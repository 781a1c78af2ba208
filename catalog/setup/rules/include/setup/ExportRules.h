#pragma once
// Export of related entries: the run of entries sharing the current
// entry's "RDV Number" line goes into another catalog through a line map
// kept per source catalog in ProgramDir/NAME.MAP.
#include "setup/OpenCatRules.h"
#include "storage/CatalogState.h"

#include <optional>
#include <string>

namespace qiv {

// The export's state for the program's run (shared with the quick view).
struct ExportState {
  std::string ExportTarget;  // "" until the first export
  CatalogHeader ExportHeader;
  float ExportNextEntry = 0;
  std::string ExportCatalogNo;    // at most 10 characters
  int16_t ExportNumberAsked = 0;  // -1 after the number prompt was cancelled
  // The catalog the export writes into: the one chosen in "Select Catalog"
  // (its folder stays for the run), else ExportTarget.
  ChosenCatalog Destination;
};

class ExportHost {
public:
  virtual ~ExportHost() = default;
  // The main window's "&Prompt for Export Destination" is checked.
  virtual bool PromptChecked() const = 0;
  // "Select Catalog": the catalog chosen, nullopt on Cancel.
  virtual std::optional<ChosenCatalog> ChooseTarget() = 0;
  // "Configure Export" on Copy.Source (in CatalogDir), Copy.Target (in
  // targetDir) and Copy.LineMap: true after OK with Copy.LineMap set.
  virtual bool ConfigureExport(const std::string& targetDir) = 0;
  // The shared name prompt for the personal catalog number; nullopt on Cancel.
  virtual std::optional<std::string> AskCatalogNumber() = 0;
  // frmMessage, closing itself after ms.
  virtual void ShowMessage(const std::string& text, int ms) = 0;
};

std::string ExportMapPath(const ProgramPaths& paths, const CurrentCatalog& cat);
// -1 when the export may run, 0 when refused or cancelled.
int16_t PrepareExport(CatalogState& st, ExportState& ex, ExportHost& host);
// Fills Copy.LineMap for target from the map file or the dialog; false when the
// dialog was cancelled.
bool LoadExportMap(CatalogState& st, ExportHost& host, const ChosenCatalog& target);
// Exports the run of entries around the current entry. The number of
// entries moved (0 when none).
int ExportEntries(CatalogState& st, ExportState& ex, ExportHost& host);

}  // namespace qiv
