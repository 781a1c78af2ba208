#include "setup/ExportRules.h"

#include "forms/Prompts.h"
#include "setup/CatalogOps.h"
#include "setup/CatSetupRules.h"
#include "storage/CatalogFiles.h"
#include "storage/SaveMark.h"
#include "storage/FileProc.h"
#include "storage/IndexOwners.h"
#include "mainwindow/EntryScreen.h"

#include "platform/FileNumbers.h"
#include "platform/Ini.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>

namespace qiv {

namespace {

void Say(const std::string& text) { plat::Ui().Message(text, kProgramTitle); }

void Identity(CatalogState& st) {
  // Each target line takes the source line of the same number.
  for (size_t i = 0; i < kLineCount; ++i) st.Copy.LineMap[i] = int16_t(i);
}

// An empty folder stands for "/", so paths and comparisons treat the two alike.
std::string Dir(const std::string& folder) { return folder.empty() ? std::string("/") : folder; }

bool SameCatalog(const CatalogState& st, const std::string& dir, const std::string& name) {
  // Names match without regard to case and folders match exactly; with no catalog open nothing
  // matches.
  return !st.Catalog.CatalogName.empty() && Dir(st.Paths.CatalogDir) == Dir(dir) &&
         plat::AnsiUpperCase(st.Catalog.CatalogName) == plat::AnsiUpperCase(name);
}

// Map values outside 0 to 21 leave the line out.
int16_t MapValue(int v) { return v < 0 || v > 21 ? int16_t(21) : int16_t(v); }

}  // namespace

std::string ExportMapPath(const ProgramPaths& paths, const CurrentCatalog& cat) {
  // The map file sits in the program folder under the open catalog's name, with one profile
  // section per target name.
  return paths.ProgramDir + "/" + cat.CatalogName + ".MAP";
}

int16_t PrepareExport(CatalogState& st, ExportState& ex, ExportHost& host) {
  if (TrimBlanks(st.Catalog.LineDefs[7].Name) != "RDV Number") {
    Say("Export not valid for this catalog");
    return 0;
  }
  ChosenCatalog& to = ex.Destination;
  // The target is asked for when none is remembered or the host's prompt box is checked. Otherwise
  // the remembered name is reused with the folder Destination already holds.
  if (ex.ExportTarget.empty() || host.PromptChecked()) {
    const auto chosen = host.ChooseTarget();
    if (!chosen) return 0;
    to = *chosen;
  } else {
    to.Name = ex.ExportTarget;
  }
  if (SameCatalog(st, to.Dir, to.Name)) {
    Say("Export not valid for this catalog");
    return 0;
  }
  // The map starts as the identity and is replaced only when the target's widths differ.
  Identity(st);
  ex.ExportNextEntry = 1;
  const std::string dir = Dir(to.Dir);
  if (FileExists(CatalogPath(dir, to.Name, ".DAT"))) {
    LineDefTable defs;
    if (!ReadDefinition(dir, to.Name, defs, ex.ExportHeader)) {
      Say("Error loading catalog " + to.Name);
      return 0;
    }
    ex.ExportNextEntry = ex.ExportHeader.EntryCount + 1;
    bool differ = ex.ExportHeader.LineLengths[19] != 10;
    for (size_t i = 0; i < 19; ++i)
      if (ex.ExportHeader.LineLengths[i] != st.Catalog.CurrentHeader.LineLengths[i]) differ = true;
    if (differ) {
      if (!LoadExportMap(st, host, to)) return 0;
    }
  } else {
    const std::string upper = plat::AnsiUpperCase(to.Name);
    if (const std::string why = SharedIndexNamesRefusal(dir, to.Name); !why.empty()) {
      Say(why + " Nothing was copied.");
      return 0;
    }
    if (plat::Ui().MessageBox("Create Catalog  " + upper + "?", kProgramTitle, plat::MsgButtons::YesNo,
                              plat::MsgIcon::Question) != plat::MsgResult::Yes)
      return 0;
    // The new catalog gets a default settings block of its own first.
    {
      LineDefTable scratchDefs;
      CatalogHeader scratch;
      const std::string saved = st.Paths.CatalogDir;
      // NewCatalogDefaults works in CatalogDir, so the target's folder is swapped in and the saved
      // one put back.
      st.Paths.CatalogDir = dir;
      NewCatalogDefaults(st, to.Name, scratchDefs, scratch);
      st.Paths.CatalogDir = saved;
    }
    LineDefTable defs = st.Catalog.LineDefs;
    defs[19].Name = "CATALOG NUMBER";
    CatalogHeader h = st.Catalog.CurrentHeader;
    h.LineLengths[19] = 10;
    h.EntryCount = 0;
    // The record length is capped at 32767 to fit int16_t.
    h.RecordLength = int16_t(std::min<int32_t>(RecordLengthFor(h), 32767));
    CreateCatalog(st, CatalogPath(dir, to.Name, ""), defs, h);
    ex.ExportHeader = h;
  }
  // A cancelled answer sets -1, which stops the question here; a given number keeps at most 10
  // characters. Returns -1 when the export can go on and 0 when it was refused or cancelled.
  if (ex.ExportNumberAsked != -1) {
    const auto number = host.AskCatalogNumber();
    if (!number) ex.ExportNumberAsked = -1;
    else ex.ExportCatalogNo = number->substr(0, 10);
  }
  return -1;
}

bool LoadExportMap(CatalogState& st, ExportHost& host, const ChosenCatalog& to) {
  const std::string& target = to.Name;
  const std::string map = ExportMapPath(st.Paths, st.Catalog);
  // A missing F1 key reads as -1, marking a target with no stored map.
  const int first = plat::GetPrivateProfileInt(target, "F1", -1, map);
  if (host.PromptChecked() || first == -1) {
    st.Copy.Source = st.Catalog.CatalogName;
    st.Copy.Target = target;
    if (!host.ConfigureExport(to.Dir)) return false;
    for (int i = 0; i < kLineCount; ++i)
      plat::WritePrivateProfileString(target, "F" + std::to_string(i + 1), std::to_string(st.Copy.LineMap[size_t(i)]),
                                      map);
    return true;
  }
  for (int i = 0; i < kLineCount; ++i)
    st.Copy.LineMap[size_t(i)] = MapValue(plat::GetPrivateProfileInt(target, "F" + std::to_string(i + 1), 0, map));
  return true;
}

namespace {
// The target as its file holds it under the lock: the entries go after its
// last one, whatever another program added since it was chosen.
int TakeExportTarget(CatalogChange& change, ExportState& ex) {
  // No header on disk counts as a device I/O error, so nothing is written.
  if (!change.HeaderOnDisk()) return plat::rterr::DeviceIOError;
  ex.ExportHeader = *change.HeaderOnDisk();
  ex.ExportNextEntry = ex.ExportHeader.EntryCount + 1;
  return 0;
}
}  // namespace

int ExportEntries(CatalogState& st, ExportState& ex, ExportHost& host) {
  const std::string key = st.Catalog.CurrentEntry.Lines[7];
  if (TrimBlanks(key).empty() || st.Catalog.CatalogFileNo <= 0) return 0;
  EntryRecord entry;
  // Walks back from the current entry while the previous one reads and shares the key. With
  // entries 10 to 12 sharing it and 9 not, the copy starts at 10.
  float first = std::max(1.0f, st.Catalog.CurrentEntryNo);
  while (first > 1 && ReadEntry(st, entry, st.Catalog.CurrentHeader, first - 1, st.Catalog.CatalogFileNo) == -1 &&
         entry.Lines[7] == key)
    first -= 1;

  if (CatalogIsReadOnly(Dir(ex.Destination.Dir), ex.Destination.Name)) {
    ShowReadOnlyRefusal(ex.Destination.Name, "No entries were moved to it.");
    return 0;
  }
  const std::string path = CatalogPath(Dir(ex.Destination.Dir), ex.Destination.Name, ".DAT");
  const int16_t out = OpenFileWithPrompt(*st.Files, path, kModeBinary, 0, 0);
  if (out == 0) return 0;
  // The target's entries and count change as one change of it.
  std::optional<CatalogChange> change(std::in_place, st, out, MarkedChange::Save);
  const CatalogHeader& th = ex.ExportHeader;
  int moved = 0;
  // A change that could not be held ends the loop before the first entry, with its error.
  int err = change->Held() ? TakeExportTarget(*change, ex) : change->Error();
  for (float n = first; n <= st.Catalog.CurrentHeader.EntryCount && err == 0; n += 1) {
    // The copy ends at the first read failure, the first entry with another key, or the last
    // entry.
    if (ReadEntry(st, entry, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo) != -1) break;
    if (entry.Lines[7] != key) break;
    EntryRecord rec;
    rec.Status = kStatusActive;
    for (size_t b = 0; b < kLineCount; ++b) {
      const int w = th.LineLengths[b];
      // Target lines with no width are skipped and stay empty in the record.
      if (w <= 0) continue;
      const int16_t m = MapValue(st.Copy.LineMap[b]);
      std::string text;
      if (m < 20) text = (m == 19 && ex.ExportNumberAsked == 0) ? ex.ExportCatalogNo : entry.Lines[size_t(m)];
      text.resize(size_t(w), ' ');
      rec.Lines[b] = text;
    }
    // The target's lines are written as they are, without the open
    // catalog's line filter.
    err = WriteEntry(*change, st, rec, th, ex.ExportNextEntry, out, LineFilter::Unfiltered());
    if (err != 0) break;
    ex.ExportNextEntry += 1;
    ++moved;
  }
  // The count is set even after a failure, so the entries written before it are counted.
  ex.ExportHeader.EntryCount = ex.ExportNextEntry - 1;
  if (err == 0) err = WriteCatalogHeader(*change, st, out, ex.ExportHeader);
  change.reset();
  const int closeErr = st.Files->Close(out);
  if (err == 0) err = closeErr;
  if (err != 0) {
    // When FileErrorBox returns 3, the file and error are also shown; the entries moved so far are
    // returned.
    if (FileErrorBox(int16_t(err)) == 3)
      plat::Ui().Message("Unable to write " + path + ": " + plat::RuntimeErrorText(err), kProgramTitle,
                         plat::MsgIcon::Exclamation);
    return moved;
  }
  // The target is remembered for the next PrepareExport.
  ex.ExportTarget = ex.Destination.Name;
  host.ShowMessage("Moved " + std::to_string(moved) + " entries to " + plat::AnsiUpperCase(ex.Destination.Name), 1500);
  return moved;
}

}  // namespace qiv
