/*
 * Lists report format files and carries out the maintenance window's commands on them. Load reads
 * the sorted names and selects the current report, and Enabled decides which commands may run. New
 * and Edit open the designer through hooks_.Design and pass it a callback that writes the working
 * format to its file, so the write happens inside the designer. Copy, Rename and Delete change the
 * files before they change Items. Select and Delete change the catalog's current report and store
 * it through StoreReportSettings.
 */
#include "reports/ReportMaintenanceRules.h"

#include "ReportDialogHelpers.h"
#include "platform/FileIo.h"
#include "platform/TempNames.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qiv {

using namespace reportdetail;

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Copies from to a new file to (refused when to exists); the copy is
// written beside it first, so a failure leaves no partial format.
bool CopyNew(const std::string& from, const std::string& to, std::string& error) {
  // With O_NOFOLLOW, the open fails when the source is a symbolic link.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::string tmp = plat::io::HiddenNameBeside(to, ".XXXXXX");
  // mkstemp replaces the trailing XXXXXX with a unique suffix and creates the file exclusively.
  const int out = ::mkstemp(tmp.data());
  if (out < 0) {
    error = std::strerror(errno);
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = plat::io::Read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 || !plat::io::Write(out, buf, size_t(n))) {
      ok = false;
      break;
    }
  }
  // The copy is on the disk before its name appears.
  if (ok) ok = ::fchmod(out, 0644) == 0 && plat::io::Sync(out);
  // The close result is checked because a write error can first show up there.
  ok = ::close(out) == 0 && ok;
  ::close(in);
  // link() refuses an existing target, so a file made meanwhile is kept.
  if (ok && ::link(tmp.c_str(), to.c_str()) != 0) ok = false;
  if (!ok) error = std::strerror(errno);
  ::unlink(tmp.c_str());
  return ok;
}

}  // namespace

// A valid name has 1 to 8 ASCII letters or digits; callers handle the case.
bool ValidReportName(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::vector<std::string> ReportFormatNames(const std::string& programDir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(programDir.empty() ? "." : programDir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string file = e->d_name;
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".FMT") != 0) continue;
    const std::string name = file.substr(0, file.size() - 4);
    // Only all-upper-case names are listed, which matches the upper-casing in AskNewName.
    if (ValidReportName(name) && Upper(name) == name) names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void DefaultReportFormat(const CurrentCatalog& cat, ReportColumns& columns, ReportColumn& options) {
  for (size_t i = 0; i < kReportColumnCount; ++i) {
    ReportColumn c;
    // Line columns take the line length, raised to 0 if negative; any extra columns get width 6,
    // and none are placed.
    c.Width = i < kLineCount ? std::max<int16_t>(cat.CurrentHeader.LineLengths[i], 0) : int16_t(6);
    c.Row = 0;
    c.Column = 0;
    c.LinesPerEntry = 1;
    columns[i] = c;
  }
  options = ReportColumn{};
  options.Width = 0;
}

std::string ReportMaintenanceRules::PathOf(const std::string& name) const {
  return JoinPath(st_.Paths.ProgramDir, name + ".FMT");
}

std::string ReportMaintenanceRules::SelectedName() const {
  return Selected >= 0 && Selected < int(Items.size()) ? Items[size_t(Selected)] : std::string();
}

void ReportMaintenanceRules::Load() {
  Items = ReportFormatNames(st_.Paths.ProgramDir);
  Current = st_.Catalog.CurrentSettings.CurrentReportName;
  // The current report is selected if it is listed, otherwise the first name is.
  Selected = Items.empty() ? -1 : 0;
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i] == Current) Selected = int(i);
}

ReportMaintenanceRules::Buttons ReportMaintenanceRules::Enabled() const {
  Buttons b;
  const bool any = !Items.empty();
  // A view-only run may only select.
  const bool viewOnly = ViewOnlyRun(st_.Program);
  b.New = !viewOnly;
  b.Edit = any && !viewOnly;
  b.Copy = any && !viewOnly;
  b.Rename = any && !viewOnly;
  b.Delete = any && !viewOnly;
  b.Select = any;
  return b;
}

void ReportMaintenanceRules::AddItem(const std::string& name) {
  Items.push_back(name);
  std::sort(Items.begin(), Items.end());
  // After the re-sort, the selection follows the added name.
  Selected = int(std::find(Items.begin(), Items.end(), name) - Items.begin());
}

void ReportMaintenanceRules::WriteSettings(const std::string& what) {
  // Without a catalog there are no catalog settings to write.
  StoreReportSettings(st_, kReportPart, what);
}

std::optional<std::string> ReportMaintenanceRules::AskNewName(const std::string& caption, const std::string& label,
                                                              const std::string& command) {
  if (!hooks_.AskName) return std::nullopt;
  const std::optional<std::string> answer = hooks_.AskName(caption, label);
  if (!answer) return std::nullopt;
  // The name is upper-cased before the checks, so it matches the listing's upper-case names.
  const std::string name = Upper(*answer);
  if (!ValidReportName(name)) {
    Say("Invalid name");
    return std::nullopt;
  }
  if (plat::io::Exists(PathOf(name))) {
    plat::Ui().Beep();
    Say("Report format already exists. " + command + " Aborted.");
    return std::nullopt;
  }
  return name;
}

bool ReportMaintenanceRules::Design(const std::string& caption, const std::string& name) {
  if (!hooks_.Design) return false;
  // The designer decides when to call this writer. It captures this, so it must not be called
  // after this object is gone.
  return hooks_.Design(caption, [this, name] {
    return WriteReportFormat(st_.Paths, name, st_.Report.WorkReport, st_.Report.WorkReportOptions);
  });
}

void ReportMaintenanceRules::New() {
  if (!Enabled().New) return;
  const auto name = AskNewName("New Report", "Enter New Report", "NEW");
  if (!name) return;
  DefaultReportFormat(st_.Catalog, st_.Report.WorkReport, st_.Report.WorkReportOptions);
  // The name joins the list only when the designer reports success.
  if (Design("Edit Report Format  (" + *name + ")", *name)) AddItem(*name);
}

void ReportMaintenanceRules::Edit() {
  if (!Enabled().Edit) return;
  const std::string name = SelectedName();
  // A result of -1 means the read succeeded; any other value is reported as invalid.
  if (ReadReportFormat(*st_.Files, st_.Paths, name, st_.Report.WorkReport, st_.Report.WorkReportOptions) != -1) {
    plat::Ui().Beep();
    Say("Report is invalid.", plat::MsgIcon::Exclamation);
    return;
  }
  ClampReportWidths(st_.Catalog, st_.Report.WorkReport);
  plat::Ui().SetBusy(true);
  const bool saved = Design("Edit Report Format   (" + name + ")", name);
  plat::Ui().SetBusy(false);
  if (!saved) return;
  // The designer has already written the file; this refreshes the current report so output uses
  // the edit.
  if (name == st_.Catalog.CurrentSettings.CurrentReportName) {
    st_.Report.CurrentReport = st_.Report.WorkReport;
    st_.Report.CurrentReportOptions = st_.Report.WorkReportOptions;
  }
}

void ReportMaintenanceRules::Copy() {
  if (!Enabled().Copy) return;
  const std::string from = SelectedName();
  const auto name = AskNewName("Copy Report Format", "Enter New Report Name", "Copy");
  if (!name) return;
  plat::Ui().SetBusy(true);
  std::string error;
  // CopyNew refuses an existing target, and a failed copy leaves no partial file.
  const bool ok = CopyNew(PathOf(from), PathOf(*name), error);
  plat::Ui().SetBusy(false);
  if (!ok) {
    Say("Report " + from + " could not be copied: " + error, plat::MsgIcon::Exclamation);
    return;
  }
  AddItem(*name);
}

void ReportMaintenanceRules::Rename() {
  if (!Enabled().Rename) return;
  const std::string from = SelectedName();
  const auto name = AskNewName("Rename Report", "Enter New Report Name", "Rename");
  if (!name) return;
  // link and unlink: a name that appeared meanwhile is never replaced.
  if (::link(PathOf(from).c_str(), PathOf(*name).c_str()) != 0) {
    Say("Report " + from + " could not be renamed: " + std::strerror(errno), plat::MsgIcon::Exclamation);
    return;
  }
  ::unlink(PathOf(from).c_str());
  if (from == st_.Catalog.CurrentSettings.CurrentReportName) {
    // Stored with the next settings write, at the latest as the catalog is
    // left or the program ends.
    st_.Catalog.CurrentSettings.ChangeReport(*name);
    Current = *name;
  }
  // The old entry is removed by index before AddItem inserts the new one in sorted order.
  Items.erase(Items.begin() + Selected);
  AddItem(*name);
}

void ReportMaintenanceRules::Delete() {
  if (!Enabled().Delete) return;
  const std::string name = SelectedName();
  if (plat::Ui().MessageBox("Really want to delete " + name + "?", kProgramTitle, plat::MsgButtons::YesNo,
                            plat::MsgIcon::Question) != plat::MsgResult::Yes)
    return;
  // A file that is already gone still counts as deleted.
  if (::unlink(PathOf(name).c_str()) != 0 && errno != ENOENT) {
    Say("Report " + name + " could not be deleted: " + std::strerror(errno), plat::MsgIcon::Exclamation);
    return;
  }
  Items.erase(Items.begin() + Selected);
  if (name == st_.Catalog.CurrentSettings.CurrentReportName) {
    // Clearing the name means no report is selected.
    st_.Catalog.CurrentSettings.ChangeReport("");
    Current.clear();
    WriteSettings("That no report is selected");
  }
  // The selection returns to the first item, or to -1 when the list is empty.
  Selected = Items.empty() ? -1 : 0;
}

void ReportMaintenanceRules::Select() {
  if (!Enabled().Select) return;
  const std::string name = SelectedName();
  // Reading into locals means a failed read leaves the current report untouched.
  ReportColumns columns{};
  ReportColumn options;
  if (ReadReportFormat(*st_.Files, st_.Paths, name, columns, options) != -1) {
    plat::Ui().Beep();
    Say("Report is invalid.", plat::MsgIcon::Exclamation);
    return;
  }
  ClampReportWidths(st_.Catalog, columns);
  st_.Report.CurrentReport = columns;
  st_.Report.CurrentReportOptions = options;
  st_.Catalog.CurrentSettings.ChangeReport(name);
  Current = name;
  // The choice is stored in the open catalog; without a catalog it holds only for the session.
  WriteSettings("The report chosen");
}

}  // namespace qiv
