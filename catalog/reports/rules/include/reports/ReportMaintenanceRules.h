#pragma once
// frmRptMaintenance (Report Maintenance) without the window: the list of the
// NAME.FMT files of the program folder, and what its buttons do to them.
#include "storage/CatalogState.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// A format name as the program writes it: 1 to 8 ASCII letters and digits.
bool ValidReportName(const std::string& name);
// The formats in the program folder: every NAME.FMT whose NAME is a valid
// name in upper case (as the program writes them), in name order.
std::vector<std::string> ReportFormatNames(const std::string& programDir);
// A new format: each line's width from CurrentHeader (0 not in use), the
// entry number 6 wide, nothing placed, one row per entry, no line names.
void DefaultReportFormat(const CurrentCatalog& cat, ReportColumns& columns, ReportColumn& options);

class ReportMaintenanceRules {
public:
  struct Hooks {
    // The name prompt (letters and digits, 8 at most); nullopt after Cancel.
    std::function<std::optional<std::string>(const std::string& caption, const std::string& label)> AskName;
    // The designer on st.Report.WorkReport under that caption; true after a
    // Save that stored the format. Its Save calls store, and stays open
    // with the user's layout when store says false (the format's file
    // could not be written, and the user was told why).
    std::function<bool(const std::string& caption, const std::function<bool()>& store)> Design;
  };
  ReportMaintenanceRules(CatalogState& st, Hooks hooks) : st_(st), hooks_(std::move(hooks)) {}

  void Load();
  struct Buttons {
    bool New = true, Edit = true, Copy = true, Rename = true, Delete = true, Select = true;
    bool operator==(const Buttons&) const = default;
  };
  Buttons Enabled() const;

  void New();
  void Edit();
  void Copy();
  void Rename();
  void Delete();
  void Select();  // also a double click on the list

  std::vector<std::string> Items;
  int Selected = -1;    // the highlighted item
  std::string Current;  // the label under "Current Report:"

private:
  std::string SelectedName() const;
  std::string PathOf(const std::string& name) const;
  std::optional<std::string> AskNewName(const std::string& caption, const std::string& label,
                                        const std::string& command);
  void AddItem(const std::string& name);
  // The designer on WorkReport, its Save writing the format name.
  bool Design(const std::string& caption, const std::string& name);
  // Stores the catalog's settings; what names the change for the message
  // that it holds only until the catalog is closed (StoreReportSettings).
  void WriteSettings(const std::string& what);
  CatalogState& st_;
  Hooks hooks_;
};

}  // namespace qiv
