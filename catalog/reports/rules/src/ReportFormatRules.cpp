/*
 * Handles report format files, each named NAME.FMT in the program directory, through two rule
 * objects. ReportDesignRules edits a working copy of the columns on a character grid, where Row
 * and Column are 1-based and 0 means not placed, and Save copies it back into the state.
 * ReportMaintenanceRules lists the formats and carries out New, Edit, Copy, Rename, Delete and
 * Select, opening the designer through hooks_.Design. A format moves from its file into
 * WorkReport, through the designer's Work array, back into WorkReport and then into the file, and
 * into CurrentReport when it is the current report. The designer's Load must come first, because
 * the other designer calls use the st_ and m_ it sets.
 */
#include "reports/ReportFormatRules.h"

#include "forms/Prompts.h"
#include "platform/FileIo.h"
#include "platform/UiServices.h"
#include "reports/ReportRules.h"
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

namespace {

void Say(const std::string& text, plat::MsgIcon icon = plat::MsgIcon::None) {
  plat::Ui().MessageBox(text, kProgramTitle, plat::MsgButtons::OK, icon);
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// This checks only that the path exists; a directory with that name also counts.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Copies from to a new file to (refused when to exists); the copy is
// written beside it first, so a failure leaves no partial format.
bool CopyNew(const std::string& from, const std::string& to, std::string& error) {
  // With O_NOFOLLOW, the open fails when the source is a symbolic link.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) {
    error = std::strerror(errno);
    return false;
  }
  // mkstemp replaces the trailing XXXXXX with a unique suffix and creates the file exclusively.
  std::string tmp = to + ".XXXXXX";
  const int out = ::mkstemp(tmp.data());
  if (out < 0) {
    error = std::strerror(errno);
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    // A result of 0 means end of file and ends the loop; a negative result is a read error.
    const ssize_t n = plat::io::Read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 || !plat::io::Write(out, buf, size_t(n))) {
      ok = false;
      break;
    }
  }
  // The copy is on the disk before its name appears.
  if (ok) ok = ::fchmod(out, 0644) == 0 && plat::io::Sync(out);
  // The close result is checked because a write error can first show up there; once ok is false it
  // stays false.
  ok = ::close(out) == 0 && ok;
  ::close(in);
  // link() refuses an existing target, so a file made meanwhile is kept.
  if (ok && ::link(tmp.c_str(), to.c_str()) != 0) ok = false;
  if (!ok) error = std::strerror(errno);
  ::unlink(tmp.c_str());
  return ok;
}

}  // namespace

// A valid name has 1 to 8 ASCII letters or digits. Case is not checked here; callers upper-case
// the name or filter it.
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
    // The name needs at least one character before ".FMT", and the suffix match is case-sensitive,
    // so "a.fmt" is skipped.
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".FMT") != 0) continue;
    const std::string name = file.substr(0, file.size() - 4);
    // Only all-upper-case names are listed, so a file "Sales.FMT" exists but never appears.
    if (ValidReportName(name) && Upper(name) == name) names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void DefaultReportFormat(const CatalogState& st, ReportColumns& columns, ReportColumn& options) {
  for (size_t i = 0; i < kReportColumnCount; ++i) {
    ReportColumn c;
    // Columns that match catalog lines take the line's length, with negative lengths raised to 0.
    // Any columns beyond the lines get width 6, and all of them start unplaced.
    c.Width = i < kLineCount ? std::max<int16_t>(st.CurrentHeader.LineLengths[i], 0) : int16_t(6);
    c.Row = 0;
    c.Column = 0;
    c.LinesPerEntry = 1;
    columns[i] = c;
  }
  // The options record's Width field is used as the titles flag, as SetTitles and Save show.
  options = ReportColumn{};
  options.Width = 0;
}

// ---- the designer

void ReportDesignRules::Load(CatalogState& st, const DesignMetrics& m) {
  // Only a pointer is kept, so st must outlive the designer.
  st_ = &st;
  m_ = m;
  // ClickAt and Box divide or multiply by these metrics, so a zero value is replaced by 1.
  if (m_.AveCharWidth <= 0) m_.AveCharWidth = 1;
  if (m_.CharHeight <= 0) m_.CharHeight = 1;
  Work = st.WorkReport;
  Options = st.WorkReportOptions;
  // Every column takes the first column's line count, clamped to 1..kReportMaxRows, which keeps
  // the single shared value that SetLines maintains.
  for (ReportColumn& c : Work) c.LinesPerEntry = std::clamp<int16_t>(Work[0].LinesPerEntry, 1, kReportMaxRows);
  Offset = 0;
  Selected = 0;
  Titles = false;
  // If a field is too close to another, SetTitles warns and leaves titles off.
  if (Options.Width == 1) SetTitles(true);
}

std::vector<std::string> ReportDesignRules::FieldItems() const {
  std::vector<std::string> items;
  for (size_t i = 0; i < kLineCount; ++i) {
    // Before Load the names are blank. resize pads short names and cuts longer ones to exactly 14
    // characters.
    std::string n = st_ ? st_->LineDefs[i].Name : std::string();
    n.resize(14, ' ');
    items.push_back(n);
  }
  // The entry number field comes last, after the kLineCount line fields.
  items.push_back("Entry #");
  return items;
}

std::string ReportDesignRules::FieldName(int field) const {
  if (field < 0 || field >= kFieldCount) return "";
  // The full item list is rebuilt on each call, and then the padding is trimmed off.
  return Trimmed(FieldItems()[size_t(field)]);
}

ReportDesignRules::LabelBox ReportDesignRules::Box(int field) const {
  LabelBox b;
  if (field < 0 || field >= kFieldCount) return b;
  const ReportColumn& c = Work[size_t(field)];
  b.Shown = c.Row > 0 && c.Column > 0;
  // Offset is never above 0, so scrolling shifts the grid left. With Column 3, Offset -1 and
  // AveCharWidth 8, X is (3-1-1)*8 = 8.
  b.X = (c.Column - 1 + Offset) * m_.AveCharWidth;
  b.Y = (c.Row - 1) * m_.CharHeight;
  // When titles are shown, each box is 16 characters wider to hold the field name.
  b.Width = (c.Width + (Titles ? 16 : 0)) * m_.AveCharWidth;
  b.Height = m_.CharHeight;
  return b;
}

bool ReportDesignRules::Overlaps(int field, int column, int row, bool names) const {
  const int extra = names ? 15 : 0;
  // Spans are inclusive at both ends, so fields must leave a gap. A field at column 1 with width
  // 10 ends at 11: another field at column 11 overlaps it, and one at column 12 does not. With
  // names, each span grows by 15.
  const int end = column + Work[size_t(field)].Width + extra;
  for (int g = 0; g < kFieldCount; ++g) {
    if (g == field) continue;
    const ReportColumn& o = Work[size_t(g)];
    // Fields that are unplaced or on another row are never in the way.
    if (o.Row <= 0 || o.Row != row || o.Column <= 0) continue;
    const int oEnd = o.Column + o.Width + extra;
    if (column <= oEnd && o.Column <= end) return true;
  }
  return false;
}

void ReportDesignRules::Select(int field) {
  // An out-of-range field is ignored, and the previous selection stays.
  if (field >= 0 && field < kFieldCount) Selected = field;
}

bool ReportDesignRules::Place(int column, int row) {
  // The bounds are checked first so that a position off the grid never reaches Overlaps.
  if (column < 1 || row < 1 || column > kReportMaxColumn || row > kReportMaxRows) return false;
  // This uses the current titles setting, so a placement keeps the room that titles need.
  if (Overlaps(Selected, column, row, Titles)) return false;
  ReportColumn& c = Work[size_t(Selected)];
  c.Column = int16_t(column);
  c.Row = int16_t(row);
  return true;
}

bool ReportDesignRules::ClickAt(int x, int y) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  // Only clicks strictly between kClickTop and the end line place a field.
  if (!(y > kClickTop && y < EndLineY())) return false;
  // This turns pixels into a 1-based cell. With x 20, width 8 and Offset -2, the column is 20/8 +
  // 2 + 1 = 5.
  return Place(x / m_.AveCharWidth - Offset + 1, y / m_.CharHeight + 1);
}

bool ReportDesignRules::MoveUp() {
  const ReportColumn& c = Work[size_t(Selected)];
  // Arrow keys move only placed fields; if Place refuses because of an overlap, the field stays
  // where it was.
  if (!Box(Selected).Shown || c.Row <= 1) return false;
  return Place(c.Column, c.Row - 1);
}

bool ReportDesignRules::MoveDown() {
  const ReportColumn& c = Work[size_t(Selected)];
  // Moving down stops at the row whose bottom reaches the end line.
  if (!Box(Selected).Shown || c.Row * m_.CharHeight == EndLineY()) return false;
  return Place(c.Column, c.Row + 1);
}

bool ReportDesignRules::MoveLeft() {
  const ReportColumn& c = Work[size_t(Selected)];
  if (!Box(Selected).Shown || c.Column <= 1) return false;
  return Place(c.Column - 1, c.Row);
}

bool ReportDesignRules::MoveRight() {
  const ReportColumn& c = Work[size_t(Selected)];
  if (!Box(Selected).Shown || c.Column > kLastArrowColumn) return false;
  return Place(c.Column + 1, c.Row);
}

void ReportDesignRules::Remove() {
  ReportColumn& c = Work[size_t(Selected)];
  // Removing a field only unplaces it; its width is kept for when it is placed again.
  c.Row = 0;
  c.Column = 0;
}

int ReportDesignRules::MaxWidth(int field) const {
  // The entry field has a fixed maximum width, while a line field may not exceed its line length
  // and is at least 1 wide.
  if (field == kEntryField) return kEntryMaxWidth;
  if (field < 0 || field >= kLineCount || !st_) return 0;
  return std::max<int>(st_->CurrentHeader.LineLengths[size_t(field)], 1);
}

int ReportDesignRules::SetWidth(int width) {
  ReportColumn& c = Work[size_t(Selected)];
  const int16_t old = c.Width;
  c.Width = int16_t(std::clamp(width, 1, MaxWidth(Selected)));
  // Only a widening that causes an overlap is undone, since narrowing cannot create one. The width
  // actually set is returned so the caller can show it.
  if (c.Width > old && c.Row > 0 && c.Column > 0 && Overlaps(Selected, c.Column, c.Row, Titles)) c.Width = old;
  return c.Width;
}

int ReportDesignRules::SetLines(int lines) {
  const int16_t n = int16_t(std::clamp<int>(lines, 1, kReportMaxRows));
  // All columns share one lines-per-entry value.
  for (ReportColumn& c : Work) c.LinesPerEntry = n;
  return n;
}

bool ReportDesignRules::ScrollLeft() {
  // These bounds keep Offset between kMinOffset and 0.
  if (Offset - 1 < kMinOffset) {
    plat::Ui().Beep();
    return false;
  }
  --Offset;
  return true;
}

bool ReportDesignRules::ScrollRight() {
  if (Offset + 1 > 0) {
    plat::Ui().Beep();
    return false;
  }
  ++Offset;
  return true;
}

bool ReportDesignRules::SetTitles(bool ticked) {
  // Titles are cleared first, so every refusal below leaves them off.
  Titles = false;
  Options.Width = 0;
  if (!ticked) return false;
  for (int f = 0; f < kFieldCount; ++f) {
    const ReportColumn& c = Work[size_t(f)];
    if (c.Row <= 0 || c.Column <= 0) continue;
    // With names on, each field needs 15 extra columns of room on its row.
    if (Overlaps(f, c.Column, c.Row, true)) {
      plat::Ui().Beep();
      Say(FieldName(f) + " is too close to another field. Increase spacing.", plat::MsgIcon::Exclamation);
      return false;
    }
  }
  Titles = true;
  Options.Width = 1;
  return true;
}

void ReportDesignRules::Save(CatalogState& st) {
  // The titles flag goes into Options.Width, so it is stored with the format.
  Options.Width = Titles ? 1 : 0;
  st.WorkReport = Work;
  st.WorkReportOptions = Options;
  // Accepted tells the caller whether the designer's result was saved.
  Accepted = true;
}

void ReportDesignRules::Cancel() { Accepted = false; }

// ---- the maintenance window

std::string ReportMaintenanceRules::PathOf(const std::string& name) const {
  // Each format's file is its name plus ".FMT" in the program directory.
  return JoinPath(st_.ProgramDir, name + ".FMT");
}

std::string ReportMaintenanceRules::SelectedName() const {
  // The name is empty when nothing is selected, for example after a Delete empties the list.
  return Selected >= 0 && Selected < int(Items.size()) ? Items[size_t(Selected)] : std::string();
}

void ReportMaintenanceRules::Load() {
  Items = ReportFormatNames(st_.ProgramDir);
  Current = st_.CurrentReportName;
  // The current report is selected when it is listed; otherwise the first item is.
  Selected = Items.empty() ? -1 : 0;
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i] == Current) Selected = int(i);
}

ReportMaintenanceRules::Buttons ReportMaintenanceRules::Enabled() const {
  Buttons b;
  const bool any = !Items.empty();
  // A view-only run may only select a format.
  const bool viewOnly = ViewOnlyRun(st_);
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

void ReportMaintenanceRules::WriteSettings() {
  // Without a catalog there are no catalog settings to write.
  if (CatalogIsOpen(st_)) WriteCatalogSettings(st_, st_.CatalogName, st_.CurrentSettings);
}

std::optional<std::string> ReportMaintenanceRules::AskNewName(const std::string& caption, const std::string& label,
                                                              const std::string& command) {
  if (!hooks_.AskName) return std::nullopt;
  const std::optional<std::string> answer = hooks_.AskName(caption, label);
  if (!answer) return std::nullopt;
  // The name is upper-cased before the checks, so "sales" becomes "SALES" and matches the listing,
  // which shows only upper-case names.
  const std::string name = Upper(*answer);
  if (!ValidReportName(name)) {
    Say("Invalid name");
    return std::nullopt;
  }
  if (Exists(PathOf(name))) {
    plat::Ui().Beep();
    Say("Report format already exists. " + command + " Aborted.");
    return std::nullopt;
  }
  return name;
}

void ReportMaintenanceRules::New() {
  if (!Enabled().New) return;
  const auto name = AskNewName("New Report", "Enter New Report", "NEW");
  if (!name) return;
  // The working copy is reset to a fresh default before the designer opens.
  DefaultReportFormat(st_, st_.WorkReport, st_.WorkReportOptions);
  // If the designer is missing or cancelled, no file is written.
  if (!hooks_.Design || !hooks_.Design("Edit Report Format  (" + *name + ")")) return;
  WriteReportFormat(st_, *name, st_.WorkReport, st_.WorkReportOptions);
  // The name joins the list only when its file exists after the write.
  if (Exists(PathOf(*name))) AddItem(*name);
}

void ReportMaintenanceRules::Edit() {
  if (!Enabled().Edit) return;
  const std::string name = SelectedName();
  // A result of -1 means the read succeeded, and any other value is reported as invalid.
  if (ReadReportFormat(st_, name, st_.WorkReport, st_.WorkReportOptions) != -1) {
    plat::Ui().Beep();
    Say("Report is invalid.", plat::MsgIcon::Exclamation);
    return;
  }
  ClampReportWidths(st_, st_.WorkReport);
  // The busy state covers the whole time the designer is open.
  plat::Ui().SetBusy(true);
  const bool saved = hooks_.Design && hooks_.Design("Edit Report Format   (" + name + ")");
  plat::Ui().SetBusy(false);
  if (!saved) return;
  WriteReportFormat(st_, name, st_.WorkReport, st_.WorkReportOptions);
  // Refreshing the current report lets output use the edited format without selecting it again.
  if (name == st_.CurrentReportName) {
    st_.CurrentReport = st_.WorkReport;
    st_.CurrentReportOptions = st_.WorkReportOptions;
  }
}

void ReportMaintenanceRules::Copy() {
  if (!Enabled().Copy) return;
  const std::string from = SelectedName();
  const auto name = AskNewName("Copy Report Format", "Enter New Report Name", "Copy");
  if (!name) return;
  plat::Ui().SetBusy(true);
  std::string error;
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
  if (from == st_.CurrentReportName) {
    st_.CurrentReportName = *name;
    Current = *name;
  }
  // The old entry is removed by index before AddItem inserts the new one in sorted order.
  Items.erase(Items.begin() + Selected);
  AddItem(*name);
}

void ReportMaintenanceRules::Delete() {
  if (!Enabled().Delete) return;
  const std::string name = SelectedName();
  // Only an explicit Yes goes on with the delete.
  if (plat::Ui().MessageBox("Really want to delete " + name + "?", kProgramTitle, plat::MsgButtons::YesNo,
                            plat::MsgIcon::Question) != plat::MsgResult::Yes)
    return;
  // A file that is already gone still counts as deleted.
  if (::unlink(PathOf(name).c_str()) != 0 && errno != ENOENT) {
    Say("Report " + name + " could not be deleted: " + std::strerror(errno), plat::MsgIcon::Exclamation);
    return;
  }
  Items.erase(Items.begin() + Selected);
  if (name == st_.CurrentReportName) {
    st_.CurrentReportName.clear();
    st_.CurrentSettings.ReportSelected = 0;
    Current.clear();
    WriteSettings();
  }
  // After a delete, the selection returns to the first item, or to -1 when the list is empty.
  Selected = Items.empty() ? -1 : 0;
}

void ReportMaintenanceRules::Select() {
  if (!Enabled().Select) return;
  const std::string name = SelectedName();
  // Reading into locals means a failed read leaves the current report untouched.
  ReportColumns columns{};
  ReportColumn options;
  if (ReadReportFormat(st_, name, columns, options) != -1) {
    plat::Ui().Beep();
    Say("Report is invalid.", plat::MsgIcon::Exclamation);
    return;
  }
  ClampReportWidths(st_, columns);
  st_.CurrentReport = columns;
  st_.CurrentReportOptions = options;
  st_.CurrentReportName = name;
  Current = name;
  // ReportSelected is 2 when a report is chosen and 0 after the current one is deleted.
  st_.CurrentSettings.ReportSelected = 2;
  WriteSettings();
}

}  // namespace qiv
