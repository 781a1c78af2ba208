/*
 * Converts between the saved settings and the Customize dialog's controls, and carries out the
 * association changes the dialog asks for. FillCustomize maps the state to radio indices and
 * flags. ApplyCustomize compares the choices with that same state, marks only what changed for
 * association and context menus, and rebuilds the list-view styles. RunAssociationChanges then
 * applies those changes through AssociationOps, and CheckCustomizePrograms checks the viewer and
 * scanner commands first.
 */
#include "app/CustomizeRules.h"

#include "app/Programs.h"
#include "platform/Process.h"

namespace arvok {

CustomizeChoices FillCustomize(const CustomizeState& s, bool fromVirusScan) {
  CustomizeChoices c;
  // Radio index 1 means full-row selection and 0 means otherwise; for clickItems, index 0 means
  // one-click activation.
  c.selectFiles = (s.extendedStyles & LVS_EX_FULLROWSELECT) ? 1 : 0;
  c.allowHeaderDrag = (s.extendedStyles & LVS_EX_HEADERDRAGDROP) != 0;
  c.clickItems = (s.extendedStyles & LVS_EX_ONECLICKACTIVATE) ? 0 : 1;
  c.openArchives = s.reuseWindows ? 0 : 1;
  c.archiveStyle = s.classicStyle ? 0 : 1;
  c.showHeader = s.showHeader;
  c.font = s.font;
  c.externalViewer = s.useCustomViewer;
  c.viewer = s.viewer;
  c.scanProgram = s.virus.command;
  c.scanParams = s.virus.params;
  c.scanMin = s.virus.runMinimised;
  c.associate = s.associated;
  c.contextMenus = s.contextMenus;
  c.firstPage = fromVirusScan ? PageApplications : PageDisplay;
  return c;
}

CustomizeApply ApplyCustomize(const CustomizeChoices& c, const CustomizeState& s) {
  CustomizeApply a;
  a.reuseWindows = c.openArchives == 0;
  const bool classic = c.archiveStyle == 0;
  // setClassicStyle is left unset when the style is unchanged.
  if (classic != s.classicStyle) a.setClassicStyle = classic;
  if (c.associate && !s.associated) a.association = AssocChange::Associate;
  if (!c.associate && s.associated) a.association = AssocChange::Restore;
  if (c.contextMenus && !s.contextMenus) a.contextMenus = MenuChange::Register;
  if (!c.contextMenus && s.contextMenus) a.contextMenus = MenuChange::Unregister;
  // Rebuilt only from the choices, so style bits not handled here are not carried over from the
  // state.
  a.extendedStyles = 0;
  if (c.selectFiles == 1) a.extendedStyles |= LVS_EX_FULLROWSELECT;
  if (c.allowHeaderDrag) a.extendedStyles |= LVS_EX_HEADERDRAGDROP;
  // Single-click mode also turns on hot tracking and underlining.
  if (c.clickItems == 0) a.extendedStyles |= LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT;
  a.font = c.font;
  a.showHeader = c.showHeader;
  a.useCustomViewer = c.externalViewer;
  a.viewer = c.viewer;
  a.virus = {c.scanProgram, c.scanParams, c.scanMin};
  return a;
}

// Every requested change is tried, even after an earlier one fails; only the first failure's
// reason is reported.
bool RunAssociationChanges(const CustomizeApply& a, AssociationOps& ops, std::string* error) {
  bool ok = true;
  std::string first;
  auto note = [&](bool done, const std::string& why) {
    if (!done && ok) {
      ok = false;
      first = why;
    }
  };
  std::string why;
  if (a.association == AssocChange::Associate) note(ops.Associate(&why), why);
  if (a.association == AssocChange::Restore) note(ops.RestoreAssociation(&why), why);
  if (a.contextMenus == MenuChange::Register) note(ops.RegisterContextMenu(&why), why);
  if (a.contextMenus == MenuChange::Unregister) note(ops.UnregisterContextMenu(&why), why);
  if (!ok && error) *error = first;
  return ok;
}

// Blank text counts as found, since no program is set. Text containing '/' is first tried whole as
// an executable path, so an unquoted path with spaces passes. Otherwise, only the first word is
// looked up.
bool ProgramTextFound(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return true;
  const std::string whole = text.substr(b, text.find_last_not_of(" \t") - b + 1);
  if (whole.find('/') != std::string::npos && plat::IsExecutableFile(whole)) return true;
  const std::vector<std::string> words = SplitCommand(whole);
  return !words.empty() && !plat::FindProgram(words[0]).empty();
}

// The viewer is checked first; only one failure is reported, and focus goes to its field.
CustomizeOkCheck CheckCustomizePrograms(const std::string& viewer, const std::string& scanner) {
  CustomizeOkCheck r;
  if (!ProgramTextFound(viewer)) {
    r.ok = false;
    r.message = kViewerNotFound;
    r.focus = CustomizeOkCheck::Viewer;
  } else if (!ProgramTextFound(scanner)) {
    r.ok = false;
    r.message = kScannerNotFound;
    r.focus = CustomizeOkCheck::Scanner;
  }
  return r;
}

}  // namespace arvok
