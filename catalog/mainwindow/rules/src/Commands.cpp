// The window's commands and their enabled states, the security check, the
// layout of the entry lines and the places of the thumbnail.
#include "mainwindow/MainRules.h"

#include "platform/Numbers.h"
#include "storage/CatalogFiles.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sys/stat.h>

namespace qiv {

namespace {

// needs holds a NeighbourServices slot name, one of the group words "searches", "sorting" or
// "listings", or "" for nothing. Buttons have an empty menu.
struct Item {
  const char* name;
  const char* menu;
  const char* needs;
};

// Every menu item with its menu and what it needs; "" is carried out by
// the window itself.
const Item kItems[] = {
    {"mnuFCatalogMaintenance", "mnuFile", "frmCatMaint"},
    {"mnuFPrintSetup", "mnuFile", "listings"},
    {"mnuFPrintReport", "mnuFile", "frmPrintReport"},
    {"mnuVPrintEntry", "mnuFile", "listings"},
    {"mnuFEjectPage", "mnuFile", "listings"},
    {"mnuFExit", "mnuFile", ""},
    {"mnuESaveEntry", "mnuEdit", ""},
    {"mnuEEraseScreen", "mnuEdit", ""},
    {"mnuEDeleteEntry", "mnuEdit", ""},
    {"mnuEUndeleteEntry", "mnuEdit", ""},
    {"mnuECopyPrev", "mnuEdit", ""},
    {"mnuECopyLast", "mnuEdit", ""},
    {"mnuEMemo", "mnuEdit", "frmMemo"},
    {"mnuERemoveMemo", "mnuEdit", ""},
    {"mnuEPicSound", "mnuEdit", "frmPicSound"},
    {"mnuVSelNumber", "mnuView", ""},
    {"mnuVPrevious", "mnuView", ""},
    {"mnuVNext", "mnuView", ""},
    {"mnuVListRange", "mnuView", "listings"},
    {"mnuVListAlpha", "mnuView", "listings"},
    {"mnuVSearch", "mnuView", "searches"},
    {"mnuVReplace", "mnuView", "frmSearchReplace"},
    {"mnuVGlobalSearch", "mnuView", "listings"},
    {"mnuVFindDeleted", "mnuView", "listings"},
    {"mnuVSpeed1", "mnuView", "searches"},
    {"mnuVSpeed2", "mnuView", "searches"},
    {"mnuVSpeed3", "mnuView", "searches"},
    {"mnuVSearchSounds", "mnuView", "searches"},
    {"mnuVSearchPictures", "mnuView", "searches"},
    {"mnuVShowBMP", "mnuView", "frmPicture"},
    {"mnuVPlayWav", "mnuView", ""},
    {"mnuVThumbnail", "mnuView", ""},
    {"mnuVReset", "mnuView", ""},
    {"mnuVMemo", "mnuView", "frmMemo"},
    {"mnuVTotals", "mnuView", "listings"},
    {"mnuOSetup", "mnuReports", "frmReportDest"},
    {"mnuRSelectLayout", "mnuReports", "frmRptMaintenance"},
    {"mnuRExportPrompt", "mnuReports", "PrepareExport"},
    {"mnuUReIndex", "mnuUtilities", ""},
    {"mnuUSort", "mnuUtilities", "sorting"},
    {"mnuUCopyEntries", "mnuUtilities", "frmSrcDest"},
    {"mnuUEliminateDeleted", "mnuUtilities", ""},
    {"mnuUSetSecurityCode", "mnuUtilities", ""},
    {"mnuUSetupMacro", "mnuUtilities", "frmEditMacro"},
    {"mnuHContents", "mnuHelp", ""},
    {"mnuHWebSite", "mnuHelp", ""},
    {"mnuHAbout", "mnuHelp", ""},
};

// With no menu, a button is judged by OwnState on its own name alone.
const Item kButtons[] = {
    {"cmdPrevious", "", ""},
    {"cmdNext", "", ""},
    {"cmdCopyLast", "", ""},
    {"cmdDelete", "", ""},
    {"cmdSave", "", ""},
    {"cmdAlpha", "", "searches"},
    {"cmdClear", "", ""},
    {"cmdSequential", "", "searches"},
    {"cmdExport", "", "PrepareExport"},
    {"cmdSelectCat", "", "frmCatMaint"},
    {"cmdPlay", "", ""},
    {"cmdShowPic", "", "frmPicture"},
};

// Off while no catalog is open; the selection of a first catalog gives
// them back.
const std::set<std::string> kNeedCatalog = {"mnuEdit", "mnuView", "mnuUReIndex", "mnuUSort", "mnuUEliminateDeleted",
                                            "cmdPrevious", "cmdNext", "cmdAlpha", "cmdClear", "cmdSequential",
                                            "cmdSave", "cmdDelete", "cmdCopyLast",
                                            // Further commands that work on the open catalog's files.
                                            "mnuUSetupMacro", "mnuVPrintEntry", "mnuRExportPrompt", "cmdExport",
                                            "cmdPlay", "cmdShowPic"};

// Off for a run without the right code.
const std::set<std::string> kEditing = {"mnuESaveEntry", "mnuEDeleteEntry", "mnuEUndeleteEntry", "mnuECopyPrev",
                                        "mnuECopyLast",  "mnuERemoveMemo",  "mnuUtilities",      "cmdClear",
                                        "cmdDelete",     "cmdCopyLast",     "cmdSave",           "mnuEMemo",
                                        "mnuVMemo",      "mnuVReplace",     "mnuVFindDeleted",   "mnuEPicSound",
                                        "cmdExport"};

// Read only by HiddenAtLoad. Hiding does not turn an item off; enabling is decided separately.
const std::set<std::string> kHidden = {"mnuVSearchSounds", "mnuVSearchPictures", "mnuRExportPrompt", "mnuVReset",
                                       "mnuVMemo",         "cmdExport",          "cmdSelectCat",     "cmdPlay",
                                       "cmdShowPic"};

// Items are searched before buttons, each in table order. An unknown name gives nullptr, so MenuOf
// and CommandNeeds return "" for it.
const Item* Find(const std::string& name) {
  for (const Item& i : kItems)
    if (name == i.name) return &i;
  for (const Item& i : kButtons)
    if (name == i.name) return &i;
  return nullptr;
}

// The checks run in order: catalog open, then the view-only set, then the needs. A menu name such
// as "mnuUtilities" has no entry in the tables, so it is judged by the sets alone. If available is
// unset, every item with a need is off.
bool OwnState(const std::string& name, const CommandContext& c) {
  if (!c.catalogOpen && kNeedCatalog.count(name)) return false;
  if (c.viewOnly && kEditing.count(name)) return false;
  const std::string needs = CommandNeeds(name);
  if (!needs.empty() && !(c.available && c.available(needs))) return false;
  return true;
}

}  // namespace

const std::vector<std::string>& MenuNames() {
  static const std::vector<std::string> names = {"mnuFile",    "mnuEdit",      "mnuView",
                                                 "mnuReports", "mnuUtilities", "mnuHelp"};
  return names;
}

const std::vector<std::string>& MenuItemNames() {
  // Built once on the first call, in kItems order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Item& i : kItems) v.push_back(i.name);
    return v;
  }();
  return names;
}

const std::vector<std::string>& ButtonNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Item& i : kButtons) v.push_back(i.name);
    return v;
  }();
  return names;
}

std::string MenuOf(const std::string& item) {
  const Item* i = Find(item);
  return i ? i->menu : "";
}

std::string CommandNeeds(const std::string& name) {
  const Item* i = Find(name);
  return i ? i->needs : "";
}

// "searches" and "sorting" each test one slot, and "listings" is always available. Every other
// need word in the tables is a slot name that Has looks up.
bool NeedsAvailable(const std::string& needs, const NeighbourServices& neighbours) {
  if (needs == "searches") return bool(neighbours.frmSearch);
  if (needs == "sorting") return bool(neighbours.frmSortSetup);
  if (needs == "listings") return true;
  return neighbours.Has(needs);
}

// An item is on only when both it and its menu pass. "mnuUReIndex" is not in kEditing, but in a
// view-only run its menu "mnuUtilities" is, so it is off.
bool CommandEnabled(const std::string& name, const CommandContext& c) {
  if (!OwnState(name, c)) return false;
  const std::string menu = MenuOf(name);
  return menu.empty() || OwnState(menu, c);
}

bool HiddenAtLoad(const std::string& name) { return kHidden.count(name) > 0; }

// ---- security

bool ProgramSettingsHoldCode(const std::string& programDir) {
  // The code is the 16-bit value at offset 84.
  struct stat s;
  // This only checks that a regular file of at least 86 bytes exists; the value itself is not read
  // here.
  const std::string path = programDir + "/BRENLOW.SET";
  return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && s.st_size >= 86;
}

Access SecurityOutcome(int16_t code, const std::optional<std::string>& answer) {
  // 9999 stands for no usable answer. It is used for a cancel, an empty answer, any non-digit, or
  // a value past 99999 before the next digit: "42" gives 42, "4a" gives 9999.
  long typed = 9999;
  if (answer) {
    // The prompt admits digits only; the box holds at most three of them.
    typed = 0;
    bool any = false;
    for (char c : *answer) {
      if (c < '0' || c > '9' || typed > 99999) {
        typed = 9999;
        any = false;
        break;
      }
      typed = typed * 10 + (c - '0');
      any = true;
    }
    if (!any) typed = 9999;
  }
  // Only a given answer can match. Otherwise a code below 251 denies the run, and 251 or above
  // gives view-only: code 100 with a cancel is Denied, code 300 with a wrong answer is ViewOnly.
  if (answer && typed == code) return Access::Full;
  return code < 251 ? Access::Denied : Access::ViewOnly;
}

std::string ReportDestText(int16_t dest) {
  // Any value outside 1 to 4, 0 included, names the main window.
  switch (dest) {
    case 1: return "PRINTER";
    case 2: return "QUICK VIEW";
    case 3: return "ASCII FILE";
    case 4: return "DBASE III";
    default: return "MAIN WINDOW";
  }
}

std::string BrowseModeText(int16_t mode) {
  static const char* names[] = {"Edit",          "Make Entries", "Seq Search", "Alpha Search",
                                "Global Search", "Seq List",     "Alpha List", "Find Deleted"};
  // A mode outside 0 to 7 gives "".
  return mode >= 0 && mode < 8 ? names[mode] : "";
}

// ---- layout

int TwipsToPixels(double twips, double twipsPerPixel) {
  // A scale of zero or less gives 0 instead of dividing. Rounding is half to even: 22.5 twips at
  // 15 per pixel is 1.5, giving 2; 37.5 is 2.5, also giving 2.
  if (twipsPerPixel <= 0) return 0;
  return int(plat::RoundHalfEven(twips / twipsPerPixel));
}

FieldLayout ComputeLayout(const CatalogState& st, const LayoutMetrics& m) {
  FieldLayout out;
  int tab = 0;
  // The last line (kLineCount - 1) gets no layout here.
  for (int j = 0; j < kLineCount - 1; ++j) {
    LineLayout& l = out.lines[size_t(j)];
    const int16_t length = st.Catalog.CurrentHeader.LineLengths[size_t(j)];
    // A line of length 0 or less stays hidden and takes no tab index, so tab indexes run without
    // gaps over the shown lines.
    if (length <= 0) continue;
    l.shown = true;
    l.locked = st.Catalog.Formulas[size_t(j)].Active != 0;
    l.caption = st.Catalog.LineDefs[size_t(j)].Name;
    // The width is the length times the widest character, cut so the box ends one character short
    // of the window. With boxLeft 1000, char 120, window 6000 and length 50, 7000 exceeds 5880, so
    // width is 4880; it never goes below 0.
    int width = int(length) * m.maxCharWidthTw;
    if (m.boxLeftTw + width > m.windowWidthTw - m.maxCharWidthTw)
      width = std::max(0, m.windowWidthTw - m.boxLeftTw - m.maxCharWidthTw);
    l.widthTw = width;
    l.maxLength = length;
    const int16_t y = int16_t(m.labelTopPx[size_t(j)]);
    const int16_t type = st.Catalog.LineDefs[size_t(j)].LineType;
    if (IsKeyedLine(type)) {
      out.KeyIcons[size_t(j)] = {int16_t(TwipsToPixels(40, m.twipsPerPixelX)), y, -1};
      // The first three keyed lines in line order become speed-search items 0 to 2. Later keyed
      // lines get only the key icon.
      if (out.speedCount < 3) {
        out.SpeedSearchLines[size_t(out.speedCount)] = int16_t(j);
        out.SpeedSearchCaptions[size_t(out.speedCount)] = "Search for " + l.caption;
        ++out.speedCount;
      }
    }
    if (IsTotaledLine(type))
      out.SumIcons[size_t(j)] = {int16_t(TwipsToPixels(m.boxLeftTw + width + 80, m.twipsPerPixelX)), y, -1};
    if (l.locked) out.CalcIcons[size_t(j)] = {int16_t(TwipsToPixels(40, m.twipsPerPixelX)), y, -1};
    l.tabIndex = tab++;
  }
  return out;
}

// Image 2 sits one eighth of its width in from the right, and image 1 one eighth of its own width
// left of image 2. Width 800 with both images 64 gives lefts 728 and 656. Height 600, status 20
// and image height 40 give top 538 and meter 558.
ResizePlaces ComputeResize(int innerWidth, int innerHeight, int statusHeight, int image1Width, int image1Height,
                           int image2Width) {
  auto round = [](double v) { return int(plat::RoundHalfEven(v)); };
  ResizePlaces p;
  p.image1Top = round(innerHeight - (statusHeight + 1.05 * image1Height));
  p.image2Top = p.image1Top;
  p.image2Left = round(innerWidth - 1.125 * image2Width);
  p.image1Left = round(p.image2Left - 1.125 * image1Width);
  p.meterTop = round(p.image1Top + image1Height / 2.0);
  return p;
}

Point EndButtonPlace(int windowWidth, int windowHeight, int buttonWidth, int buttonHeight) {
  auto round = [](double v) { return int(plat::RoundHalfEven(v)); };
  // With window width 1000 and button width 74, x is 1000 - 74 - 200 = 726. y is 8 button heights
  // above the window's bottom.
  return {round(windowWidth - buttonWidth - buttonWidth / 0.37), windowHeight - 8 * buttonHeight};
}

}  // namespace qiv
