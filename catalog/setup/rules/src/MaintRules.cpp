/*
 * Drives the catalog maintenance window for one folder: a list of its catalogs sorted by name with
 * entry counts, and commands that make, reformat, rename, delete, back up, import, reserve space
 * in and select catalogs. A command that touches the catalog open in the main program closes it
 * first and reopens it after, under its old or new name. Commands that load another catalog's
 * formulas into st_.Catalog put the open catalog's own back from ownFormulas_ through
 * RestoreFormulas. Load disables the main window and cmdOK_Click enables it again. CurrentDB in
 * the program settings follows the open catalog when it is renamed, deleted or selected.
 */
#include "setup/MaintRules.h"

#include "forms/Prompts.h"
#include "setup/CatalogOps.h"
#include "setup/CatSetupRules.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/IndexOwners.h"
#include "storage/LineIndexes.h"
#include "storage/Startup.h"
#include "mainwindow/EntryScreen.h"

#include "platform/FileIo.h"

#include "platform/Ini.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <sys/stat.h>

namespace qiv {

namespace {

void Say(const std::string& text, plat::MsgIcon icon = plat::MsgIcon::None) {
  plat::Ui().Message(text, kProgramTitle, icon);
}
// True only for a Yes answer.
bool Ask(const std::string& text) {
  return plat::Ui().MessageBox(text, kProgramTitle, plat::MsgButtons::YesNo, plat::MsgIcon::Question) ==
         plat::MsgResult::Yes;
}

// The count as a single in shown form: a leading blank when not negative.
std::string CountText(float v) {
  // Whole values under 1e9 in size print without decimals and others with %g: 42 gives " 42" and
  // -3 gives "-3".
  std::string digits;
  if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e9f) {
    digits = std::to_string(int64_t(v));
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    digits = buf;
  }
  return v < 0 ? digits : " " + digits;
}

struct BusyScope {
  // The busy state is set for the scope's life and cleared on every way out, early returns
  // included.
  BusyScope() { plat::Ui().SetBusy(true); }
  ~BusyScope() { plat::Ui().SetBusy(false); }
};

// Index builds and the new-catalog defaults work in CatalogDir; while the
// window shows another folder they must act on that one.
struct FolderScope {
  FolderScope(CatalogState& st, const std::string& folder) : st_(st), saved_(st.Paths.CatalogDir) {
    st.Paths.CatalogDir = folder;
  }
  ~FolderScope() { st_.Paths.CatalogDir = saved_; }
  CatalogState& st_;
  std::string saved_;
};

std::string Upper(const std::string& s) { return plat::AnsiUpperCase(s); }
// An empty folder, which stands for the root, gives "/name".
std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

}  // namespace

std::string CatMaintRules::ItemText(const Item& item) {
  std::string name = item.Name;
  // Names shorter than 8 are padded to 8 before the tab: "ABC" with 120 entries gives "ABC     \t
  // 120".
  if (name.size() < 8) name.resize(8, ' ');
  return name + "\t" + CountText(item.Count);
}

std::string CatMaintRules::Cell(int row, int) const {
  return row >= 0 && row < int(Items.size()) ? ItemText(Items[size_t(row)]) : std::string();
}

std::string CatMaintRules::HighlightedName() const {
  return Highlighted >= 0 && Highlighted < int(Items.size()) ? Items[size_t(Highlighted)].Name : std::string();
}

bool CatMaintRules::Enabled(const std::string& c) const {
  if (c == "cmdOK") return true;
  // New needs a session that is not ViewOnly, and import also needs the host to allow it; unknown
  // controls are disabled.
  if (c == "cmdNew" || c == "cmdImportDBase") return !ViewOnly() && (c == "cmdNew" || host_.CanImport());
  if (c == "cmdBackup" || c == "cmdSelect") return catalogButtons_;
  if (c == "cmdChangeFormat" || c == "cmdRename" || c == "cmdDelete" || c == "cmdReserveSpace")
    return catalogButtons_ && !ViewOnly();
  return false;
}

bool CatMaintRules::IsOpen(const std::string& name) const {
  // The name must come in upper case, as it is compared with the upper-cased open name, and the
  // shown folder must be the catalog folder.
  return !st_.Catalog.CatalogName.empty() && Upper(st_.Catalog.CatalogName) == name && st_.Paths.CatalogDir == Dir();
}

void CatMaintRules::CloseOpen() {
  if (st_.Catalog.CatalogFileNo > 0) CloseCatalog(st_, st_.Catalog.CatalogFileNo);
  // Zeroed so later checks see no catalog open.
  st_.Catalog.CatalogFileNo = 0;
}

bool CatMaintRules::Reopen(const std::string& folder, const std::string& name) {
  // A file number of 0 means failure. On success the formulas just read become the ones
  // RestoreFormulas puts back.
  const int16_t no = OpenCatalog(st_, folder, name);
  st_.Catalog.CatalogFileNo = no;
  if (no == 0) return false;
  ownFormulas_ = st_.Catalog.Formulas;
  return true;
}

void CatMaintRules::RestoreFormulas() {
  if (!st_.Catalog.CatalogName.empty()) st_.Catalog.Formulas = ownFormulas_;
}

int CatMaintRules::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Name == name) return int(i);
  return -1;
}

bool CatMaintRules::WriteCurrentDB(const std::string& value) {
  return WriteProgramIni(st_.Paths, "Database", "CurrentDB", value);
}

bool CatMaintRules::StoreCurrentDB(const std::string& value, const std::string& then) {
  // The then text tells the user what follows from the failed write, and errno is read straight
  // after it.
  if (WriteCurrentDB(value)) return true;
  Say(WriteFailureText(st_.Paths.IniPath, WriteFailureReason(st_.Paths.IniPath, errno), then),
      plat::MsgIcon::Exclamation);
  return false;
}

void CatMaintRules::Load() {
  if (MainWindowServices* m = host_.Main()) m->SetMainWindowEnabled(false);
  ownFormulas_ = st_.Catalog.Formulas;
  // The root folder "/" is held as an empty ShownFolder, as in FolderChanged.
  ShownFolder = st_.Paths.CatalogDir == "/" ? std::string() : st_.Paths.CatalogDir;
  // The list is read only when it is empty; otherwise its rows are kept.
  if (Items.empty()) LoadCatalogList();
}

void CatMaintRules::LoadCatalogList() {
  // Highlight and CurCatalog are cleared here, and AddCatalogToList sets them again for the open
  // catalog.
  Items.clear();
  Highlighted = -1;
  CurCatalog.clear();
  for (const FolderCatalog& c : CatalogsInFolder(ShownFolder)) {
    // A catalog whose HasSet is false is reported and left out.
    if (c.HasSet) AddCatalogToList(c.Name);
    else Say("Error loading catalog " + c.Name);
  }
  catalogButtons_ = !Items.empty();
  // The first row is highlighted when nothing else is.
  if (catalogButtons_ && Highlighted < 0) Highlighted = 0;
}

void CatMaintRules::AddCatalogToList(const std::string& name) {
  LineDefTable defs;
  CatalogHeader header;
  if (!ReadDefinition(ShownFolder, name, defs, header)) {
    Say("Error loading catalog " + name);
    return;
  }
  const int old = IndexOf(name);
  // A name already listed loses its old row, and lower_bound keeps Items sorted by name.
  if (old >= 0) Items.erase(Items.begin() + old);
  const auto at = std::lower_bound(Items.begin(), Items.end(), name,
                                   [](const Item& i, const std::string& n) { return i.Name < n; });
  const int row = int(at - Items.begin());
  // Highlighted moves down when the new row lands at or above it. With A and C listed and C
  // highlighted, adding B puts it at row 1 and moves the highlight to row 2, still C.
  if (Highlighted >= row) ++Highlighted;
  Items.insert(at, Item{name, header.EntryCount});
  // The open catalog's row becomes the highlighted one and CurCatalog.
  if (IsOpen(name)) {
    Highlighted = row;
    CurCatalog = name;
  }
  catalogButtons_ = true;
}

void CatMaintRules::FolderChanged(const std::string& folder) {
  ShownFolder = folder == "/" ? std::string() : folder;
  LoadCatalogList();
}

bool CatMaintRules::RefusedAsReadOnly(const std::string& name, const std::string& what) {
  // Each refusal helper returns true after telling the user why, with the text naming what was
  // given up.
  if (!CatalogIsReadOnly(Dir(), name)) return false;
  ShowReadOnlyRefusal(name, what);
  return true;
}

bool CatMaintRules::SharesIndexNames(const std::string& name, const std::string& renamed, const std::string& what) {
  const std::string why = SharedIndexNamesRefusal(ShownFolder, name, renamed);
  if (why.empty()) return false;
  plat::Ui().Beep();
  Say(why + " " + what, plat::MsgIcon::Exclamation);
  return true;
}

bool CatMaintRules::FolderRefused(const std::string& what) {
  if (!FileIsReadOnly(Dir())) return false;
  Say("The folder " + Dir() + " is read-only. " + what, plat::MsgIcon::Exclamation);
  return true;
}

void CatMaintRules::cmdNew_Click() {
  if (ViewOnly()) return;
  const auto answer = host_.AskName("New Catalog", "Enter New Catalog Name");
  // A cancelled or invalid name does nothing.
  if (!answer || !ValidCatalogName(*answer)) return;
  const std::string name = Upper(*answer);
  if (FileExists(CatalogPath(ShownFolder, name, ".DAT"))) {
    plat::Ui().Beep();
    Say("Catalog already exists. Please use a different name.");
    return;
  }
  if (SharesIndexNames(name, "", "No catalog was made.")) return;
  if (FolderRefused("No catalog can be made in it.")) return;
  // Records whether the .SET file was there before, so a failure removes only what this command
  // made.
  const NewFiles made(ShownFolder, name);
  bool ok = false;
  {
    FolderScope scope(st_, Dir());
    // The defaults are written in the shown folder, and CatalogDir is put back as the scope ends.
    ok = NewCatalogDefaults(st_, name, st_.Setup.LineDefs, st_.Setup.Header);
  }
  if (!ok) return NewCatalogFailed(name, made, errno);
  // The new catalog starts with no active formulas; RestoreFormulas later returns the open
  // catalog's own.
  for (LineFormula& f : st_.Catalog.Formulas) f.Active = 0;
  const std::string from = HighlightedName();
  if (!from.empty() && Ask("Copy format from highlighted catalog " + Upper(from) + "?")) {
    if (ReadDefinition(ShownFolder, from, st_.Setup.LineDefs, st_.Setup.Header, &st_.Catalog.Formulas))
      st_.Setup.Header.EntryCount = 0;
  }
  // The setup dialog edits st_.Setup, and cancelling it discards what this command made.
  if (!host_.SetupCatalog("Catalog Setup  (" + name + ")")) {
    RestoreFormulas();
    made.Remove();
    return;
  }
  st_.Setup.Header.EntryCount = 0;
  const int err = CreateCatalog(st_, Join(ShownFolder, name), st_.Setup.LineDefs, st_.Setup.Header);
  RestoreFormulas();
  if (err != 0) return NewCatalogFailed(name, made, 0, err);
  AddCatalogToList(name);
}

CatMaintRules::NewFiles::NewFiles(const std::string& folder, const std::string& name)
    : dat(CatalogPath(folder, name, ".DAT")), set(CatalogPath(folder, name, ".SET")) {
  setWasThere = FileExists(set) != 0;
}

void CatMaintRules::NewFiles::Remove() const {
  // Clearing up after a failure: what cannot be removed stays, unlisted.
  ::unlink(dat.c_str());
  if (!setWasThere) ::unlink(set.c_str());
}

void CatMaintRules::NewCatalogFailed(const std::string& name, const NewFiles& made, int error, int runtimeError) {
  // The reason first: the removals may change errno.
  const std::string why = runtimeError != 0 ? plat::RuntimeErrorText(runtimeError) : std::string(std::strerror(error));
  made.Remove();
  RestoreFormulas();
  Say("The catalog " + name + " could not be made: " + why + ". Nothing of it was kept.", plat::MsgIcon::Exclamation);
}

void CatMaintRules::cmdChangeFormat_Click() {
  const std::string name = HighlightedName();
  if (ViewOnly() || name.empty()) return;
  if (RefusedAsReadOnly(name, "Its format was not changed.")) return;
  LineDefTable storedDefs;
  CatalogHeader stored;
  // The stored definition and formulas are read for the dialog; stored keeps the old widths to
  // compare against afterwards.
  if (!ReadDefinition(ShownFolder, name, storedDefs, stored, &st_.Catalog.Formulas)) {
    Say("Error loading catalog " + name);
    RestoreFormulas();
    return;
  }
  st_.Setup.LineDefs = storedDefs;
  st_.Setup.Header = stored;
  if (!host_.SetupCatalog("Catalog Setup  (" + name + ")")) {
    RestoreFormulas();
    return;
  }
  // When WidthsChanged finds a difference, the user is told before the rewrite starts.
  if (WidthsChanged(stored, st_.Setup.Header)) Say("Field lengths were changed. About to rebuild catalog.");
  // Every question comes before the first write.
  const IndexChanges indexes = PlanIndexFiles(name, storedDefs, stored);
  // The open catalog is closed for the rewrite and reopened after it under the name it had,
  // whether or not the rewrite succeeded.
  const bool wasOpen = IsOpen(name);
  if (wasOpen) CloseOpen();
  const bool done = RewriteWithNewFormat(name, stored, indexes);
  if (wasOpen) Reopen(Dir(), st_.Catalog.CatalogName);
  // Sort levels are renamed only when the rewrite succeeded on the open catalog.
  if (done && wasOpen) FollowRenamedSortLevels(storedDefs);
  RestoreFormulas();
  const int row = IndexOf(name);
  // The row shows the entry count of the new header.
  if (done && row >= 0) Items[size_t(row)].Count = st_.Setup.Header.EntryCount;
}

bool CatMaintRules::RewriteWithNewFormat(const std::string& name, const CatalogHeader& stored,
                                         const IndexChanges& indexes) {
  // The builds would enable the main window on their way out; it stays
  // disabled while this window is up.
  IndexBuildWindow* const buildWindow = std::exchange(st_.BuildWindow, nullptr);
  int err = 0;
  int16_t failedLine = -1;
  std::vector<std::string> notPutBack;
  {
    BusyScope busy;
    const FormulaTable formulas = st_.Catalog.Formulas;
    // RewriteCatalog gets a copy of the formulas and reports the failing line and the old files it
    // could not put back.
    err = RewriteCatalog(st_, ShownFolder, name, stored, st_.Setup.LineDefs, st_.Setup.Header, formulas, indexes,
                         &failedLine, &notPutBack);
  }
  // The build window is given back whether or not the rewrite succeeded.
  st_.BuildWindow = buildWindow;
  if (err == 0) return true;
  std::string kept;
  // Names of old files not put back are joined with ", " for the message.
  for (const std::string& f : notPutBack) kept += (kept.empty() ? "" : ", ") + f;
  Say("The catalog " + name + " could not be rewritten (" + RewriteFailure(err, failedLine) + "). " +
          (kept.empty() ? "It is as it was before."
                        : "Its old files could not all be put back; they are kept as " + kept + "."),
      plat::MsgIcon::Exclamation);
  return false;
}

std::string CatMaintRules::RewriteFailure(int err, int16_t failedLine) const {
  if (err == kLayoutChangedMeanwhile) return "another program changed its lines since they were shown here";
  if (failedLine < 0 || failedLine >= kLineCount) return plat::RuntimeErrorText(err);
  std::string lineName = st_.Setup.LineDefs[size_t(failedLine)].Name;
  while (!lineName.empty() && lineName.back() == ' ') lineName.pop_back();
  return "the index of line " + std::to_string(failedLine + 1) + ", " + lineName + ", could not be built";
}

void CatMaintRules::FollowRenamedSortLevels(const LineDefTable& storedDefs) {
  // The rewrite stored the sort levels renamed with their lines: this
  // program takes them over. A sort state it changed and has not stored
  // follows the rename here, and is stored as the catalog is left.
  HeldSettings& held = st_.Catalog.CurrentSettings;
  TakeOverStoredSettings(st_, kSortParts);
  // A sort state this program has not changed is left as taken over.
  if (!(held.Unstored() & kSortOrderPart)) return;
  held.Change([&](CatalogSettings& s) { CopySortState(SortLevelsRenamed(s, storedDefs, st_.Setup.LineDefs), s); });
}

// Index files: built for new keys (one question), rebuilt quietly for a
// keyed line whose width changed, removed for lines no longer keyed (and
// in a catalog without entries). A new key answered No has no index file
// until ReIndex.
// A sorted catalog's first sort level's index holds sort keys over every
// level's line: it is rebuilt when the width of any of them changes.
void CatMaintRules::PlanSortKeys(const std::string& name, const LineDefTable& storedDefs, const CatalogHeader& stored,
                                 IndexChanges& plan) {
  // Reads the stored sort settings in a scratch state with the stored line definitions, and
  // plan.Keys carries them on.
  CatalogState work(*st_.Files);
  work.Catalog.LineDefs = storedDefs;  // the stored levels name the stored lines
  ReadCatalogSettings(work, Join(ShownFolder, name));
  plan.Keys = work.Catalog;
  const CatalogSettings& s = plan.Keys.CurrentSettings;
  // Only a sorted catalog, SortFlag 1, with levels is looked at. Its first level's line must also
  // be keyed in the new definitions, not already planned, and have an index file.
  if (s.SortFlag != 1.0f || s.SortLevelCount <= 0) return;
  const int16_t first = plan.Keys.SortLines[0];
  if (first < 0 || first >= kLineCount || !IsKeyedLine(st_.Setup.LineDefs[size_t(first)].LineType)) return;
  if (std::find(plan.Build.begin(), plan.Build.end(), first) != plan.Build.end()) return;
  if (!FileExists(Join(ShownFolder, IndexFileName(first, name)))) return;
  for (int level = 0; level < s.SortLevelCount && level < kLineCount; ++level) {
    const int16_t line = plan.Keys.SortLines[size_t(level)];
    if (line >= 0 && line < kLineCount &&
        st_.Setup.Header.LineLengths[size_t(line)] != stored.LineLengths[size_t(line)]) {
      plan.Build.push_back(first);
      return;
    }
  }
}

IndexChanges CatMaintRules::PlanIndexFiles(const std::string& name, const LineDefTable& storedDefs,
                                           const CatalogHeader& stored) {
  IndexChanges plan;
  std::vector<int16_t> newKeys;
  for (int16_t i = 0; i < kLineCount; ++i) {
    const bool exists = FileExists(Join(ShownFolder, IndexFileName(i, name))) != 0;
    // In a catalog with entries, a keyed line counts as new when its index file is missing or it
    // was not keyed before, and is rebuilt when only its width changed.
    if (!(stored.EntryCount > 0 && IsKeyedLine(st_.Setup.LineDefs[size_t(i)].LineType))) {
      if (exists) plan.Remove.push_back(i);
    } else if (!exists || !IsKeyedLine(storedDefs[size_t(i)].LineType)) {
      newKeys.push_back(i);
    } else if (st_.Setup.Header.LineLengths[size_t(i)] != stored.LineLengths[size_t(i)]) {
      plan.Build.push_back(i);
    }
  }
  // Sort keys are planned after the per-line pass, so a line already in Build is not added twice.
  PlanSortKeys(name, storedDefs, stored, plan);
  if (newKeys.empty()) return plan;
  // One question covers every new key.
  const bool build = Ask("A new key was added, reindex now?");
  for (const int16_t i : newKeys) {
    if (build) plan.Build.push_back(i);
    else if (FileExists(Join(ShownFolder, IndexFileName(i, name))))
      plan.Remove.push_back(i);  // a stale file, from before the line was keyed
  }
  return plan;
}

void CatMaintRules::cmdRename_Click() {
  const std::string oldName = HighlightedName();
  if (ViewOnly() || oldName.empty()) return;
  if (RefusedAsReadOnly(oldName, "It was not renamed.")) return;
  const auto answer = host_.AskName("Rename Catalog", "Enter New Catalog Name");
  if (!answer || !ValidCatalogName(*answer)) return;
  const std::string newName = Upper(*answer);
  if (FileExists(CatalogPath(ShownFolder, newName, ".DAT"))) {
    plat::Ui().Beep();
    Say("Catalog already exists. Rename Aborted.");
    return;
  }
  if (SharesIndexNames(newName, oldName, "Rename Aborted.")) return;
  LineDefTable defs;
  CatalogHeader header;
  std::array<bool, kLineCount> keyed{};
  // Keyed lines are read from the definition so the rename can take their index files along; an
  // unreadable definition leaves all false.
  if (ReadDefinition(ShownFolder, oldName, defs, header)) keyed = KeyedLines(defs);
  const bool wasOpen = IsOpen(oldName);
  if (wasOpen) CloseOpen();
  std::string failed;
  int err = 0;
  bool ok = false;
  {
    BusyScope busy;
    plat::Ui().PumpEvents();
    ok = RenameCatalogFiles(ShownFolder, oldName, newName, keyed, &failed, &err);
  }
  if (!ok) {
    // When FileErrorBox returns 3, the failing file and error are also shown. A catalog closed for
    // the rename is reopened under its old name.
    if (FileErrorBox(int16_t(err)) == 3)
      Say("Unable to rename " + failed + ": " + plat::RuntimeErrorText(err), plat::MsgIcon::Exclamation);
    if (wasOpen) Reopen(Dir(), st_.Catalog.CatalogName);
    return;
  }
  if (wasOpen) {
    // The name is set before Reopen, and the renamed path is stored as the current database for
    // the next start.
    st_.Catalog.CatalogName = newName;
    Reopen(Dir(), newName);
    CurCatalog = newName;
    StoreCurrentDB(Join(ShownFolder, newName), "The next start looks for " + oldName + ", which is now " + newName +
                                                   ": select it in Catalog Maintenance then.");
  }
  const int row = IndexOf(oldName);
  if (row >= 0) Items.erase(Items.begin() + row);
  // Cleared so AddCatalogToList shifts nothing, then set to the new name's row.
  Highlighted = -1;
  AddCatalogToList(newName);
  Highlighted = IndexOf(newName);
}

void CatMaintRules::cmdDelete_Click() {
  const std::string name = HighlightedName();
  if (ViewOnly() || name.empty()) return;
  if (RefusedAsReadOnly(name, "It was not deleted.")) return;
  if (!Ask("Really want to delete catalog " + name + "?")) return;
  LineDefTable defs;
  CatalogHeader header;
  std::array<bool, kLineCount> keyed{};
  if (ReadDefinition(ShownFolder, name, defs, header)) keyed = KeyedLines(defs);
  const bool wasOpen = IsOpen(name);
  if (wasOpen) CloseOpen();
  DeleteOutcome done;
  {
    BusyScope busy;
    plat::Ui().PumpEvents();
    done = DeleteCatalogFiles(ShownFolder, name, keyed);
  }
  if (done.Removed.empty() && !done.Failed.empty()) {
    // Nothing went: the catalog is as it was, open and listed.
    Say(FailedRemovals(done) + "The catalog " + name + " was not deleted.", plat::MsgIcon::Exclamation);
    if (wasOpen) Reopen(Dir(), name);
    return;
  }
  // A catalog with some of its files removed counts as deleted and leaves the list, and the files
  // that stayed are named.
  if (!done.Failed.empty())
    Say("The catalog " + name + " was deleted, but not all of its files: " + FailedRemovals(done),
        plat::MsgIcon::Exclamation);
  if (wasOpen) ForgetOpenCatalog();
  DropFromList(name);
}

std::string CatMaintRules::FailedRemovals(const DeleteOutcome& done) {
  std::string text;
  // One line per file: its name, then the system text for its error.
  for (const auto& [file, error] : done.Failed) text += file + " could not be removed: " + std::strerror(error) + ".\n";
  return text;
}

void CatMaintRules::ForgetOpenCatalog() {
  // The main program gets an empty new definition, no catalog name, an empty current database and
  // no browsing.
  NewCatalogDefinition(st_.Catalog.LineDefs, st_.Catalog.CurrentHeader);
  const std::string name = std::exchange(st_.Catalog.CatalogName, std::string());
  CurCatalog.clear();
  StoreCurrentDB("", "The next start looks for the deleted catalog " + name + " and says it is missing.");
  if (MainWindowServices* m = host_.Main()) m->DisableBrowse();
}

void CatMaintRules::DropFromList(const std::string& name) {
  const int row = IndexOf(name);
  if (row >= 0) Items.erase(Items.begin() + row);
  // The highlight goes to the first row; an empty list turns the catalog buttons off.
  if (!Items.empty()) {
    Highlighted = 0;
  } else {
    Highlighted = -1;
    catalogButtons_ = false;
  }
}

void CatMaintRules::cmdBackup_Click() {
  const std::string name = HighlightedName();
  if (name.empty()) return;
  const bool wasOpen = IsOpen(name);
  // The catalog is closed while the backup runs and reopened after, and the list is then reloaded
  // from the folder.
  if (wasOpen) CloseOpen();
  host_.RunBackup(Join(ShownFolder, name));
  if (wasOpen) Reopen(Dir(), name);
  LoadCatalogList();
}

void CatMaintRules::cmdImportDBase_Click() {
  if (ViewOnly() || !host_.CanImport()) return;
  const auto chosen = host_.ChooseTable();
  if (!chosen) return;
  const std::string table = *chosen;
  const auto answer = host_.AskName("New Catalog", "Enter New Catalog Name");
  if (!answer || !ValidCatalogName(*answer)) return;
  const std::string name = Upper(*answer);
  if (FileExists(CatalogPath(ShownFolder, name, ".DAT"))) {
    plat::Ui().Beep();
    Say("Catalog already exists. Import Aborted.");
    return;
  }
  if (SharesIndexNames(name, "", "Import Aborted.")) return;
  if (FolderRefused("No catalog can be imported into it.")) return;
  host_.Db3Import(table, name, ShownFolder);
  // The open catalog's formulas are put back after the import. The new catalog is listed only when
  // both its .DAT and .SET files exist.
  RestoreFormulas();
  if (FileExists(CatalogPath(ShownFolder, name, ".DAT")) && FileExists(CatalogPath(ShownFolder, name, ".SET")))
    AddCatalogToList(name);
}

void CatMaintRules::cmdReserveSpace_Click() {
  const std::string name = HighlightedName();
  if (ViewOnly() || name.empty()) return;
  if (RefusedAsReadOnly(name, "No space was reserved in it.")) return;
  const auto answer =
      host_.AskNumber("Reserve Space", "Enter the number of additional entries for which to reserve space.", 4);
  if (!answer || answer->empty()) return;
  // At most four characters of the answer are read as the count.
  const int n = std::stoi(answer->substr(0, 4));
  LineDefTable defs;
  CatalogHeader header;
  if (!ReadDefinition(ShownFolder, name, defs, header)) {
    Say("Error loading catalog " + name);
    return;
  }
  // The space needed is shown for confirmation before anything is written.
  if (!Ask(ReserveFigure(header.RecordLength, n) + " K will be used. Proceed?")) return;
  int err = 0;
  {
    BusyScope busy;
    err = ReserveSpace(st_, ShownFolder, name, n);
  }
  if (err != 0 && FileErrorBox(int16_t(err)) == 3)
    Say("Unable to reserve space in " + name + ".DAT: " + plat::RuntimeErrorText(err) + ". No space was reserved.",
        plat::MsgIcon::Exclamation);
}

void CatMaintRules::cmdSelect_Click() {
  const std::string name = HighlightedName();
  if (name.empty()) return;
  const std::string prevName = st_.Catalog.CatalogName;
  const std::string prevDir = st_.Paths.CatalogDir;
  // The previous catalog counts as open only with both a name and an open file.
  const bool wasOpen = !prevName.empty() && st_.Catalog.CatalogFileNo > 0;
  if (wasOpen) {
    // The switch goes on when they cannot be stored: the user is told.
    StoreUnstoredSettings(st_, prevName, SessionSettingsNotStored(prevName));
    CloseOpen();
  }
  // Reopens the catalog that was open before, by its name in its old folder; if that fails, no
  // catalog stays named. Formulas are restored either way.
  const auto failed = [&] {
    if (!prevName.empty()) {
      st_.Catalog.CatalogName = prevName;
      if (!Reopen(prevDir, prevName)) st_.Catalog.CatalogName.clear();
    }
    RestoreFormulas();
  };
  const int16_t no = OpenCatalog(st_, Dir(), name);
  if (no == 0) {
    Say("The default catalog is invalid or missing. No catalog selected.", plat::MsgIcon::Exclamation);
    failed();
    return;
  }
  const CatalogSettings settings = StoredCatalogSettings(*st_.Files, Join(ShownFolder, name));
  // An encrypted catalog is refused, and the file just opened for it is closed.
  if (settings.EncryptedFlag != 0) {
    Say("This catalog is encrypted. Please use the Lexmoor to view it.", plat::MsgIcon::Exclamation);
    st_.Files->Close(no);
    failed();
    return;
  }
  UseCatalogSettings(st_, settings);
  MainWindowServices* main = host_.Main();
  // The main window's catalog commands are enabled only when no catalog was open before.
  if (!wasOpen && main) main->EnableCatalogCommands();
  st_.Catalog.CatalogName = name;
  st_.Catalog.CatalogFileNo = no;
  st_.Paths.CatalogDir = Dir();
  st_.QView.NewCatalog = -1;
  ownFormulas_ = st_.Catalog.Formulas;
  // A ReadReportFormat result of 0 means the named report could not be read, and the session then
  // drops it.
  if (!st_.Catalog.CurrentSettings.CurrentReportName.empty() &&
      ReadReportFormat(*st_.Files, st_.Paths, st_.Catalog.CurrentSettings.CurrentReportName, st_.Report.CurrentReport,
                       st_.Report.CurrentReportOptions) == 0) {
    plat::Ui().Beep();
    Say("Report " + st_.Catalog.CurrentSettings.CurrentReportName + " is missing or invalid. No report selected.",
        plat::MsgIcon::Exclamation);
    st_.Catalog.CurrentSettings.DropMissingReport();
  }
  // The panel reads SORTED only when SortFlag is 1.
  if (main) main->SetPanel("Sorted", st_.Catalog.CurrentSettings.SortFlag == 1.0f ? "SORTED" : "UNSORTED");
  // Macros are read only when the catalog has a .MCR file.
  if (FileExists(CatalogPath(ShownFolder, name, ".MCR"))) ReadMacros(st_);
  StoreCurrentDB(Join(ShownFolder, name),
                 name + " is the current catalog until the program closes; the next start opens the one before.");
  CurCatalog = name;
}

void CatMaintRules::cmdOK_Click() {
  // Closing puts back the open catalog's formulas and enables the main window that Load disabled.
  RestoreFormulas();
  if (MainWindowServices* m = host_.Main()) m->SetMainWindowEnabled(true);
}

}  // namespace qiv
