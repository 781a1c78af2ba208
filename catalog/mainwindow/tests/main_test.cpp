// The main window's rules without widgets: enabled states, the security
// check, the layout, the keys, the overtype selection and the small texts.
#include "mainwindow/MainRules.h"
#include "mainwindow/EntryScreen.h"
#include "storage/AuxFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <set>

using namespace qiv;

namespace {

// Duplicate names collapse into one entry.
std::set<std::string> Names(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

// Union of menus, menu items and buttons; a name in more than one list appears once.
std::set<std::string> AllCommands() {
  std::set<std::string> all;
  for (auto* v : {&MenuNames(), &MenuItemNames(), &ButtonNames()}) all.insert(v->begin(), v->end());
  return all;
}

}  // namespace

TEST(MainRules, FortySevenItemsAndTwelveButtons) {
  EXPECT_EQ(MenuItemNames().size(), 47u);
  EXPECT_EQ(ButtonNames().size(), 12u);
  EXPECT_EQ(MenuNames().size(), 6u);
  // Every menu item must name the menu it sits under.
  for (const std::string& n : MenuItemNames()) EXPECT_FALSE(MenuOf(n).empty()) << n;
}

TEST(MainRules, EnabledStatesByCatalogAndRights) {
  const auto editItems = Names({"mnuESaveEntry", "mnuEEraseScreen", "mnuEDeleteEntry", "mnuEUndeleteEntry",
                                "mnuECopyPrev", "mnuECopyLast", "mnuEMemo", "mnuERemoveMemo", "mnuEPicSound"});
  std::set<std::string> viewItems;
  // The view items are found by their menu, not listed by hand.
  for (const std::string& n : MenuItemNames())
    if (MenuOf(n) == "mnuView") viewItems.insert(n);
  std::set<std::string> noCatalog =
      Names({"mnuEdit", "mnuView", "mnuUReIndex", "mnuUSort", "mnuUEliminateDeleted", "mnuUSetupMacro",
             "mnuVPrintEntry", "mnuRExportPrompt", "cmdPrevious", "cmdNext", "cmdAlpha", "cmdClear", "cmdSequential",
             "cmdSave", "cmdDelete", "cmdCopyLast", "cmdExport", "cmdPlay", "cmdShowPic"});
  noCatalog.insert(editItems.begin(), editItems.end());
  noCatalog.insert(viewItems.begin(), viewItems.end());
  const std::set<std::string> viewOnly =
      Names({"mnuESaveEntry",       "mnuEDeleteEntry", "mnuEUndeleteEntry", "mnuECopyPrev",
             "mnuECopyLast",        "mnuERemoveMemo",  "mnuEMemo",          "mnuVMemo",
             "mnuEPicSound",        "mnuVReplace",     "mnuVFindDeleted",   "mnuUtilities",
             "mnuUReIndex",         "mnuUSort",        "mnuUCopyEntries",   "mnuUEliminateDeleted",
             "mnuUSetSecurityCode", "mnuUSetupMacro",  "cmdClear",          "cmdDelete",
             "cmdCopyLast",         "cmdSave",         "cmdExport"});
  std::set<std::string> both = noCatalog;
  both.insert(viewOnly.begin(), viewOnly.end());

  struct Case {
    bool open, viewOnly;
    std::set<std::string> disabled;
  } cases[] = {{false, false, noCatalog}, {true, false, {}}, {true, true, viewOnly}, {false, true, both}};
  for (const Case& c : cases) {
    CommandContext ctx;
    ctx.catalogOpen = c.open;
    ctx.viewOnly = c.viewOnly;
    // Every form counts as present, so only the catalog state and the rights decide.
    ctx.available = [](const std::string&) { return true; };
    for (const std::string& n : AllCommands())
      EXPECT_EQ(CommandEnabled(n, ctx), c.disabled.count(n) == 0)
          << n << " open=" << c.open << " viewOnly=" << c.viewOnly;
  }
}

TEST(MainRules, CommandsWithoutTheirFormStayOff) {
  CommandContext ctx;
  ctx.catalogOpen = true;
  // Only frmMemo is present: commands needing it or nothing stay on, those needing another form go
  // off.
  ctx.available = [](const std::string& n) { return n == "frmMemo"; };
  EXPECT_TRUE(CommandEnabled("mnuEMemo", ctx));
  EXPECT_TRUE(CommandEnabled("mnuESaveEntry", ctx));
  EXPECT_TRUE(CommandEnabled("mnuHAbout", ctx));
  for (const char* n : {"mnuFCatalogMaintenance", "mnuEPicSound", "mnuUSetupMacro", "mnuVSearch", "cmdAlpha",
                        "mnuVListRange", "mnuUSort", "mnuVShowBMP", "cmdSelectCat"})
    EXPECT_FALSE(CommandEnabled(n, ctx)) << n;
}

// A neighbour is offered by setting its slot; an empty one is reported by
// Missing() and keeps its commands off, and a name that is no neighbour
// (a typo in the command table) throws instead of disabling quietly.
TEST(MainRules, AMissingNeighbourIsReportedAndItsCommandsStayOff) {
  NeighbourServices nb;
  // With no slot set, every neighbour is missing.
  EXPECT_EQ(nb.Missing(), NeighbourServices::Names());
  EXPECT_FALSE(nb.Has("frmSearchReplace"));
  // A misspelled name throws rather than reading as absent.
  EXPECT_THROW(nb.Has("frmSerchReplace"), std::invalid_argument);
  nb.frmSearch = [] { return true; };
  EXPECT_TRUE(nb.Has("frmSearch"));
  const std::vector<std::string> missing = nb.Missing();
  EXPECT_EQ(std::count(missing.begin(), missing.end(), "frmSearch"), 0);
  // Setting one slot removes exactly one name from the missing list.
  EXPECT_EQ(missing.size(), NeighbourServices::Names().size() - 1);

  CommandContext ctx;
  ctx.catalogOpen = true;
  // Availability now goes through the neighbour slots instead of a fixed predicate.
  ctx.available = [&](const std::string& n) { return NeedsAvailable(n, nb); };
  EXPECT_TRUE(CommandEnabled("mnuVSearch", ctx));
  // Turned off in the previous test by the plain predicate, it stays on here because
  // NeedsAvailable sees its need as met.
  EXPECT_TRUE(CommandEnabled("mnuVListRange", ctx)) << "the listings are the window's own";
  EXPECT_FALSE(CommandEnabled("mnuVReplace", ctx));
  EXPECT_FALSE(CommandEnabled("mnuUSort", ctx));
  // Each command's need must be a known neighbour name, otherwise NeedsAvailable throws.
  for (const std::string& n : AllCommands()) {
    const std::string needs = CommandNeeds(n);
    if (!needs.empty()) {
      EXPECT_NO_THROW(NeedsAvailable(needs, nb)) << n << " needs " << needs;
    }
  }
}

TEST(MainRules, SecurityOutcomes) {
  struct Case {
    int16_t code;
    std::optional<std::string> answer;
    Access expected;
  } cases[] = {
      {0, "0", Access::Full},     {0, "1", Access::Denied},       {0, std::nullopt, Access::Denied},
      {250, "250", Access::Full}, {250, "25", Access::Denied},    {250, std::nullopt, Access::Denied},
      {251, "251", Access::Full}, {251, "1", Access::ViewOnly},   {251, std::nullopt, Access::ViewOnly},
      {500, "500", Access::Full}, {500, "499", Access::ViewOnly}, {500, std::nullopt, Access::ViewOnly},
      {7, "007", Access::Full},   {7, "", Access::Denied},        {7, "7x", Access::Denied},
  };
  // Codes 0 and 250 deny on a wrong answer or cancel, codes 251 and 500 fall back to view-only.
  // The answer is matched by value, so "007" fits 7, while "" and "7x" are denied.
  for (const Case& c : cases)
    EXPECT_EQ(SecurityOutcome(c.code, c.answer), c.expected) << c.code << " " << c.answer.value_or("<cancel>");
  // The check runs at 500 but not at 501, and not when the first argument is false.
  EXPECT_TRUE(SecurityCheckNeeded(true, 500));
  EXPECT_FALSE(SecurityCheckNeeded(true, 501));
  EXPECT_FALSE(SecurityCheckNeeded(false, 0));
}

TEST(MainRules, PanelTexts) {
  EXPECT_EQ(ReportDestText(0), "MAIN WINDOW");
  EXPECT_EQ(ReportDestText(3), "ASCII FILE");
  EXPECT_EQ(ReportDestText(4), "DBASE III");
  EXPECT_EQ(BrowseModeText(0), "Edit");
  EXPECT_EQ(BrowseModeText(1), "Make Entries");
  EXPECT_EQ(BrowseModeText(7), "Find Deleted");
  EXPECT_EQ(EntryScreen::EntryPanelText(2), "Entry # 2");
}

TEST(MainRules, LayoutOfTheLines) {
  CatalogState st;
  // Sets one line's width, type and name, padding the name with spaces to kLineNameSize.
  auto line = [&](int j, int width, int16_t type, const char* name) {
    st.Catalog.CurrentHeader.LineLengths[size_t(j)] = int16_t(width);
    st.Catalog.LineDefs[size_t(j)].LineType = type;
    std::string n = name;
    n.resize(kLineNameSize, ' ');
    st.Catalog.LineDefs[size_t(j)].Name = n;
  };
  line(0, 10, kLineKeyed, "Title");
  line(2, 8, kLineKeyedTotaled, "Price");
  line(3, 4, kLineKeyed, "Year");
  line(5, 200, kLineKeyed, "Notes");  // fourth keyed line, wider than the window
  line(6, 6, kLinePlain, "Sum");
  st.Catalog.Formulas[6].Active = -1;
  line(20, 60, kLinePlain, "Files");

  LayoutMetrics m;
  // At 15 twips a pixel, the 180-twip widest character is 12 pixels.
  m.maxCharWidthTw = 180;  // 12 pixels
  m.twipsPerPixelX = m.twipsPerPixelY = 15;
  m.boxLeftTw = 195 * 15;
  m.windowWidthTw = 632 * 15;
  for (int j = 0; j < kLineCount; ++j) m.labelTopPx[size_t(j)] = 32 + j * 20;
  const FieldLayout L = ComputeLayout(st, m);

  EXPECT_FALSE(L.lines[1].shown);
  EXPECT_FALSE(L.lines[20].shown) << "line 20 is never laid out";
  // Width is length times widest character: 10 * 180 = 1800.
  EXPECT_EQ(L.lines[0].widthTw, 1800);
  EXPECT_EQ(L.lines[0].maxLength, 10);
  EXPECT_EQ(L.lines[0].caption, "Title         ");
  // Cut at the window's right edge less one widest character.
  EXPECT_EQ(L.lines[5].widthTw, 632 * 15 - 195 * 15 - 180);
  // The box is cut but its length limit stays at the full 200 characters.
  EXPECT_EQ(L.lines[5].maxLength, 200);
  EXPECT_TRUE(L.lines[6].locked);
  EXPECT_FALSE(L.lines[0].locked);
  // Tab order: the visible boxes in line order.
  EXPECT_EQ(L.lines[0].tabIndex, 0);
  EXPECT_EQ(L.lines[2].tabIndex, 1);
  EXPECT_EQ(L.lines[6].tabIndex, 4);
  // The first three keyed lines get the speed-search items.
  EXPECT_EQ(L.speedCount, 3);
  // Notes is the fourth keyed line and gets no speed-search item.
  EXPECT_EQ(L.SpeedSearchLines, (std::array<int16_t, 3>{0, 2, 3}));
  // "Search for " followed by the padded line name.
  EXPECT_EQ(L.SpeedSearchCaptions[1], "Search for Price         ");
  // Icons: key at 40 twips, sum right of the box + 80 twips, calculator at 40.
  EXPECT_EQ(L.KeyIcons[0].Shown, -1);
  EXPECT_EQ(L.KeyIcons[0].X, 3);  // 40 / 15 = 2.67
  EXPECT_EQ(L.KeyIcons[0].Y, 32);
  EXPECT_EQ(L.KeyIcons[5].Shown, -1);
  EXPECT_EQ(L.SumIcons[2].Shown, -1);
  EXPECT_EQ(L.KeyIcons[2].Shown, -1) << "keyed and totaled: both icons";
  // Box left plus 8 characters of 180 plus 80 twips, rounded to whole pixels.
  EXPECT_EQ(L.SumIcons[2].X, (195 * 15 + 8 * 180 + 80) / 15 + 0);  // 296.33 -> 296
  EXPECT_EQ(L.SumIcons[2].Y, 72);
  EXPECT_EQ(L.CalcIcons[6].Shown, -1);
  EXPECT_EQ(L.CalcIcons[6].X, 3);
  EXPECT_EQ(L.KeyIcons[6].Shown, 0);
  EXPECT_EQ(L.SumIcons[0].Shown, 0);

  // Made wider, the box grows back to its full width.
  m.windowWidthTw = 5000 * 15;
  // At 75000 twips the full 36000-twip box fits inside the right-edge limit.
  EXPECT_EQ(ComputeLayout(st, m).lines[5].widthTw, 200 * 180);
}

TEST(MainRules, NoLineInUseShowsNothing) {
  CatalogState st;
  st.Catalog.CurrentHeader.LineLengths[20] = 40;
  LayoutMetrics m;
  m.maxCharWidthTw = 180;
  m.windowWidthTw = 9000;
  const FieldLayout L = ComputeLayout(st, m);
  for (const LineLayout& l : L.lines) EXPECT_FALSE(l.shown);
  EXPECT_EQ(L.speedCount, 0);
}

TEST(MainRules, ResizePlacesAndTheExitButton) {
  const ResizePlaces p = ComputeResize(624, 400, 20, 48, 48, 48);
  // 1.05 * 48 = 50.4 becomes 50 pixels above the bottom margin of 20.
  EXPECT_EQ(p.image1Top, 400 - 20 - 50);  // 1.05 * 48 = 50.4
  EXPECT_EQ(p.image2Top, p.image1Top);
  EXPECT_EQ(p.image2Left, 624 - 54);  // 1.125 * 48
  // The first image sits a further 54 pixels left of the second.
  EXPECT_EQ(p.image1Left, 624 - 54 - 54);
  EXPECT_EQ(p.meterTop, p.image1Top + 24);
  const Point e = EndButtonPlace(360, 220, 72, 24);
  // 360 - 72 - 194.59 = 93.41, which becomes 93.
  EXPECT_EQ(e.x, 93);  // 360 - 72 - 194.59
  EXPECT_EQ(e.y, 220 - 192);
}

TEST(MainRules, MacroKeys) {
  CatalogState st;
  InitMacroKeys(st.Macro);
  struct Case {
    int key;
    int macro;
  } cases[] = {{'E', -1}, {'F', -1}, {'H', -1}, {'O', -1}, {'U', -1}, {'V', -1}, {'R', -1}, {'G', 14}, {'0', 9},
               {'1', 0},  {'9', 8},  {'A', 10}, {'D', 13}, {'Z', 28}, {96, -1},  {105, -1}, {112, -1}, {'/', -1}};
  for (const Case& c : cases) EXPECT_EQ(MacroNumberForKey(st, c.key), c.macro) << c.key;
}

TEST(MainRules, EnterGoesToTheNextVisibleBox) {
  std::array<bool, kLineCount> v{};
  v[2] = v[5] = v[9] = true;
  EXPECT_EQ(NextVisibleBox(2, v), 5);
  // The search wraps, and with a single visible box it returns that box.
  EXPECT_EQ(NextVisibleBox(9, v), 2) << "after the last comes the first";
  std::array<bool, kLineCount> one{};
  one[4] = true;
  EXPECT_EQ(NextVisibleBox(4, one), 4);
}

TEST(MainRules, OvertypeSelection) {
  int16_t mode = 1;
  // The first Insert switches to overtype and selects one character.
  EXPECT_EQ(OvertypeKeyUp(kKeyInsert, 5, {2, 0}, 2, mode), (Selection{2, 1}));
  EXPECT_EQ(mode, 0);
  struct Case {
    int key, n;
    Selection before;
    int caret;
    Selection expected;
  } cases[] = {
      {kKeyLeft, 5, {2, 1}, 2, {1, 1}},  {kKeyLeft, 5, {0, 1}, 0, {0, 1}},  {kKeyRight, 5, {2, 1}, 3, {3, 1}},
      {kKeyRight, 5, {4, 1}, 5, {4, 1}}, {kKeyRight, 0, {0, 0}, 0, {0, 0}}, {kKeyLeft, 0, {0, 0}, 0, {0, 0}},
      {kKeyHome, 5, {3, 1}, 0, {0, 1}},  {kKeyEnd, 5, {1, 1}, 5, {5, 0}},
  };
  for (const Case& c : cases) {
    int16_t m = 0;
    EXPECT_EQ(OvertypeKeyUp(c.key, c.n, c.before, c.caret, m), c.expected) << c.key << " at " << c.before.start;
  }
  // Back to insert: nothing stays selected; then other keys need nothing.
  EXPECT_EQ(OvertypeKeyUp(kKeyInsert, 5, {3, 1}, 3, mode), (Selection{3, 0}));
  EXPECT_EQ(mode, 1);
  // In insert mode other keys return no selection at all.
  EXPECT_FALSE(OvertypeKeyUp(kKeyLeft, 5, {3, 0}, 2, mode).has_value());
}

TEST(MainRules, AboutTexts) {
  // Bytes are shown as whole kilobytes with the given thousands separator, dropping the remainder,
  // so 999 * 1024 + 1023 is 999K.
  EXPECT_EQ(MemoryText(65536ull * 1024, ","), "65,536K");
  EXPECT_EQ(MemoryText(65536ull * 1024, "."), "65.536K");
  EXPECT_EQ(MemoryText(16ull * 1024 * 1024 * 1024, ","), "16,777,216K");
  EXPECT_EQ(MemoryText(999 * 1024 + 1023, ","), "999K");
  // Only major and minor version numbers are kept.
  EXPECT_EQ(VersionText("6.1.0-13-amd64"), "Linux v6.1");
  EXPECT_EQ(VersionText("4.10"), "Linux v4.10");
  // i386, i486 and i586 get the names shown, while x86_64 passes through unchanged.
  EXPECT_EQ(ProcessorText("i386"), "80386");
  EXPECT_EQ(ProcessorText("i486"), "80486");
  EXPECT_EQ(ProcessorText("i586"), "Pentium");
  EXPECT_EQ(ProcessorText("x86_64"), "x86_64");
}

TEST(MainRules, AttachmentPaths) {
  // A relative name joins the catalog folder, an absolute one is kept, and backslashes become
  // slashes.
  EXPECT_EQ(AttachmentPath("/cats", "cover.png"), "/cats/cover.png");
  EXPECT_EQ(AttachmentPath("/cats", "/pics/a.png"), "/pics/a.png");
  EXPECT_EQ(AttachmentPath("/cats", "pics\\a.png"), "/cats/pics/a.png");
  const std::string line = std::string("song.wav") + '\x01' + "cover.png   ";
  // The sound name precedes the \x01 separator and the picture name follows it with trailing
  // spaces trimmed. A missing part gives an empty string.
  EXPECT_EQ(SoundName(line), "song.wav");
  EXPECT_EQ(PictureName(line), "cover.png");
  EXPECT_EQ(PictureName(std::string("song.wav") + '\x01'), "");
  EXPECT_EQ(SoundName(""), "");
}
