// The main window as a user meets it: the security check, the enabled
// states, the layout, the entry commands with the bytes they write, the
// keyboard, help, and the unload with the exit picture.
#include "storage/SaveMarkTesting.h"
#include "MainWindowTest.h"

#include "forms/Prompts.h"
#include "frmEnd.h"
#include "storage/AuxFiles.h"
#include "platform/FileIoTesting.h"

#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>

using namespace mwtest;
using testsupport::Find;
namespace fs = std::filesystem;

namespace {

// Same layout as in the media tests. A slot is 17 bytes of fixed fields plus the three line
// widths: 17 + 10 + 6 + 40 = 73.
const std::vector<LineSpec> kBooks = {{0, 10, kLineKeyed, "Title"}, {1, 6, kLinePlain, "Shelf"}, {20, 40}};
constexpr int kSlot = 17 + 10 + 6 + 40;

// Cuts to n characters, then pads with spaces: Pad("A-1", 6) is "A-1   " and Pad("Walden", 3) is
// "Wal".
std::string Pad(const std::string& s, size_t n) {
  std::string t = s.substr(0, n);
  t.resize(n, ' ');
  return t;
}

// The bytes of a BOOKS entry slot.
std::string Slot(float status, const std::string& title, const std::string& shelf, const std::string& files = "",
                 float memo = 0) {
  // A 4-byte status, the padded lines in order, three 4-byte numbers (the last is the memo number)
  // and one zero byte: 4 + 12 + 1 = 17 fixed bytes. The tests expect status 5 for a live entry and
  // 9 for a deleted one.
  return Mbf(status) + Pad(title, 10) + Pad(shelf, 6) + Pad(files, 40) + Mbf(0) + Mbf(0) + Mbf(memo) +
         std::string(1, '\0');
}

// Slot n starts at n * 73. Slot 0 begins with the entry count, so entry 1 is at byte 73.
std::string SlotOf(const std::string& dat, int n) { return dat.substr(size_t(n * kSlot), kSlot); }

// Every file under root with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Maps each regular file's path to its bytes. Two snapshots compare equal only when no file was
  // added, removed or changed.
  std::map<std::string, std::string> m;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) m[e.path().string()] = testsupport::ReadFile(e.path().string());
  return m;
}

}  // namespace

// ---- security

struct SecurityCase {
  int code;                           // -1: no BRENLOW.SET
  std::optional<std::string> answer;  // nullopt with a code: Cancel
  // What Load should allow for this code and answer.
  Access expected;
  // Whether the security prompt should appear at all; when it should not, no handler is queued, so
  // an unexpected prompt would find none.
  bool asked;
};

// Listed by its fields, not as raw bytes (padding and a pointer would make
// the listing differ from run to run).
void PrintTo(const SecurityCase& c, std::ostream* os) {
  *os << "code " << c.code << ", answer " << (c.answer ? '"' + *c.answer + '"' : std::string("Cancel")) << ", asked "
      << c.asked;
}

class Security : public MainWindowTest, public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(Security, AccessByCodeAndAnswer) {
  const SecurityCase c = GetParam();
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}});
  // A negative code writes no settings file at all.
  if (c.code >= 0) StoreCode(c.code);
  if (c.asked) AnswerSecurity(c.answer);
  // Taken before Load so the ViewOnly and Denied cases can prove Load left every file as it was.
  const auto before = Snapshot(dir.path());
  const bool loaded = Load();
  switch (c.expected) {
    case Access::Full:
      EXPECT_TRUE(loaded);
      EXPECT_TRUE(Enabled("mnuESaveEntry"));
      EXPECT_FALSE(w->FieldBox(0)->isReadOnly());
      // Full access opens on the new entry after the two stored ones, hence "Entry # 3".
      EXPECT_EQ(w->Panel("Entry"), "Entry # 3");
      EXPECT_TRUE(ui.Messages().empty());
      break;
    case Access::ViewOnly:
      EXPECT_TRUE(loaded);
      // The view-only flag and the security code are both held as -1 in the program state.
      EXPECT_EQ(st.Program.ViewOnly, -1);
      EXPECT_EQ(st.Program.SecurityCode, -1);
      for (const char* n : {"mnuESaveEntry", "mnuEDeleteEntry", "mnuEUndeleteEntry", "mnuECopyPrev", "mnuECopyLast",
                            "mnuEMemo", "mnuERemoveMemo", "mnuEPicSound", "mnuVReplace", "mnuVFindDeleted",
                            "mnuUtilities", "cmdClear", "cmdDelete", "cmdCopyLast", "cmdSave"})
        EXPECT_FALSE(Enabled(n)) << n;
      EXPECT_TRUE(Enabled("mnuVNext"));
      for (QLineEdit* b : w->FieldBoxes()) EXPECT_TRUE(b->isReadOnly());
      // Opens on the last entry.
      EXPECT_EQ(w->Panel("Entry"), "Entry # 2");
      EXPECT_EQ(Box(0), "Beta");
      EXPECT_EQ(w->Panel("SearchMode"), "Edit");
      EXPECT_EQ(before, Snapshot(dir.path())) << "the stored code stays";
      break;
    case Access::Denied:
      EXPECT_FALSE(loaded);
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"ACCESS DENIED!!!"});
      EXPECT_EQ(ui.BeepCount(), 1);
      // A denied load leaves no catalog: file number 0 and an empty name.
      EXPECT_EQ(st.Catalog.CatalogFileNo, 0);
      EXPECT_TRUE(st.Catalog.CatalogName.empty());
      w.reset();  // nothing to unload
      EXPECT_EQ(before, Snapshot(dir.path())) << "nothing opened or written";
      break;
  }
}

// In these cases a wrong answer or Cancel is denied for codes 0 and 250, gives view-only for 251
// and 500, and codes 501 and above, like a missing file, are never asked. "007" is accepted for
// code 7.
INSTANTIATE_TEST_SUITE_P(
    Codes, Security,
    ::testing::Values(SecurityCase{0, "0", Access::Full, true}, SecurityCase{0, "5", Access::Denied, true},
                      SecurityCase{0, std::nullopt, Access::Denied, true}, SecurityCase{250, "250", Access::Full, true},
                      SecurityCase{250, "1", Access::Denied, true},
                      SecurityCase{250, std::nullopt, Access::Denied, true},
                      SecurityCase{251, "251", Access::Full, true}, SecurityCase{251, "9", Access::ViewOnly, true},
                      SecurityCase{251, std::nullopt, Access::ViewOnly, true},
                      SecurityCase{500, "500", Access::Full, true}, SecurityCase{500, "1", Access::ViewOnly, true},
                      SecurityCase{500, std::nullopt, Access::ViewOnly, true},
                      SecurityCase{501, "", Access::Full, false}, SecurityCase{-1, "", Access::Full, false},
                      SecurityCase{7, "007", Access::Full, true}),
    [](const ::testing::TestParamInfo<SecurityCase>& i) {
      // Builds identifier-safe case names such as "Code250_Answer1", "Code251_Cancel" or
      // "NoSettingsFile_NotAsked". Cases that are not asked never reach the answer suffix, so an
      // empty answer never ends up in a name.
      const SecurityCase& c = i.param;
      std::string name = c.code < 0 ? "NoSettingsFile" : "Code" + std::to_string(c.code);
      if (!c.asked) return name + "_NotAsked";
      if (!c.answer) return name + "_Cancel";
      return name + "_Answer" + *c.answer;
    });

// View-only opens on the last entry. With none stored it says "Start of List" and stays on the new
// entry, # 1.
TEST_F(MainWindowTest, ViewOnlyOnAnEmptyCatalogSaysStartOfList) {
  MakeCatalog("BOOKS", kBooks);
  StoreCode(400);
  AnswerSecurity("1");
  ASSERT_TRUE(Load());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Start of List"});
  EXPECT_EQ(w->Panel("Entry"), "Entry # 1");
}

// Code 12 means the prompt appears. The handler checks that it masks with '*' and takes at most
// three characters before typing the right code.
TEST_F(MainWindowTest, ThePromptMasksTheCode) {
  MakeCatalog("BOOKS", kBooks);
  StoreCode(12);
  OnDialog("frmEnterNumber", [](QDialog& d) {
    auto& f = static_cast<frmEnterNumber&>(d);
    EXPECT_EQ(f.windowTitle(), "Security Check");
    EXPECT_EQ(f.findChild<QLabel*>("lblUserAction")->text(), "Please Enter Password");
    EXPECT_EQ(f.findChild<QLineEdit*>("txtNumber")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.findChild<QLineEdit*>("txtNumber")->maxLength(), 3);
    EXPECT_EQ(f.findChild<QLineEdit*>("txtNumber")->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), '*');
    f.findChild<QLineEdit*>("txtNumber")->setText("12");
    f.cmdOK_Click();
    return 1;
  });
  EXPECT_TRUE(Load());
}

// ---- enabled states

TEST_F(MainWindowTest, EnabledStatesFollowTheOneRule) {
  // Each offered neighbour form counts as available, so the commands that open one can be enabled.
  nb.Offer({"frmCatMaint", "frmMemo", "frmPicSound", "frmEditMacro"});
  // Compares every menu, menu item and button against CommandEnabled with the same open and
  // view-only flags, so the window and the rule cannot drift apart.
  auto check = [&](bool open, bool viewOnly, const char* what) {
    CommandContext c;
    c.catalogOpen = open;
    c.viewOnly = viewOnly;
    // The listings are part of the window itself.
    c.available = [&](const std::string& n) { return nb.has.count(n) > 0 || n == "listings"; };
    for (auto* names : {&MenuNames(), &MenuItemNames(), &ButtonNames()})
      for (const std::string& n : *names) {
        if (n == "mnuVShowBMP" || n == "mnuVPlayWav") continue;         // also follow the entry
        if (QAction* a = w->Action(n); a && !a->isVisible()) continue;  // hidden: never enabled
        EXPECT_EQ(Enabled(n), CommandEnabled(n, c)) << what << ": " << n;
      }
  };
  // No catalog, then view-only without a catalog, then a first Select.
  StoreCode(300);
  AnswerSecurity("1");
  ASSERT_TRUE(Load());
  check(false, true, "view-only, no catalog");
  EXPECT_TRUE(Enabled("mnuFCatalogMaintenance"));
  EXPECT_FALSE(Enabled("mnuESaveEntry"));
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  // Stands in for Catalog Maintenance selecting BOOKS. It opens the catalog, records its name and
  // folder, then asks the window to enable the catalog commands, which must still honour
  // view-only.
  nb.effects["frmCatMaint"] = [&] {
    st.Catalog.CatalogFileNo = OpenCatalog(st, cats, "BOOKS");
    st.Catalog.CatalogName = "BOOKS";
    st.Paths.CatalogDir = cats;
    w->EnableCatalogCommands();
  };
  w->mnuFCatalogMaintenance_Click();
  check(true, true, "view-only after a first Select");
  EXPECT_FALSE(Enabled("cmdSave"));
  EXPECT_TRUE(Enabled("cmdNext"));
  EXPECT_EQ(w->Panel("CatName"), "BOOKS");
}

TEST_F(MainWindowTest, EnabledStatesWithAndWithoutACatalog) {
  nb.Offer({"frmCatMaint", "frmMemo"});
  ASSERT_TRUE(Load());
  // A default context means no catalog open and not view-only.
  CommandContext c;
  c.available = [&](const std::string& n) { return nb.has.count(n) > 0 || n == "listings"; };
  for (const std::string& n : MenuItemNames()) {
    if (n != "mnuVShowBMP" && n != "mnuVPlayWav" && w->Action(n)->isVisible()) {
      EXPECT_EQ(Enabled(n), CommandEnabled(n, c)) << n;
    }
  }
  EXPECT_EQ(w->Panel("Sorted"), "");
  EXPECT_FALSE(Enabled("mnuVNext"));
  EXPECT_FALSE(Enabled("mnuESaveEntry")) << "the F5 shortcut cannot save without a catalog";
  // The first window is dropped so the second is built from scratch on the new catalog.
  w.reset();

  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  CatalogState st2;
  StartupState ss2;
  // Built directly with its own state, so it opens BOOKS without the fixture's security settings.
  frmQIVMain w2(st2, ss2, nb);
  ASSERT_TRUE(w2.Form_Load());
  c.catalogOpen = true;
  for (const std::string& n : ButtonNames()) EXPECT_EQ(w2.Button(n)->isEnabled(), CommandEnabled(n, c)) << n;
  EXPECT_TRUE(w2.Action("mnuESaveEntry")->isEnabled());
  EXPECT_TRUE(w2.Action("mnuVThumbnail")->isChecked());
  EXPECT_FALSE(w2.Action("mnuVReset")->isVisible());
  EXPECT_FALSE(w2.Button("cmdExport")->isVisible());
  EXPECT_EQ(w2.Panel("Sorted"), "UNSORTED");
  EXPECT_EQ(w2.Panel("CatName"), "BOOKS");
  EXPECT_EQ(w2.Panel("SearchMode"), "Make Entries");
  EXPECT_EQ(w2.windowTitle(), "QIV - BOOKS");
  OnDialog("frmEnd", [](QDialog&) { return 1; });
  // Replaces the end step with a no-op so unloading this window does not end the test run.
  w2.EndProgram = [] {};
  w2.Form_Unload();
}

TEST_F(MainWindowTest, HandlersChangeNothingInViewOnlyOrOnAReadOnlyCatalog) {
  nb.Offer({"frmCatMaint", "frmMemo", "frmPicSound", "frmEditMacro", "PrepareExport"});
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}});
  // Calls every writing handler directly, even where the menus are disabled, so each handler must
  // refuse on its own. SetBox changes a line first so a save would have something to write.
  auto runAll = [&] {
    SetBox(0, "Changed");
    w->Rules().State.FocusedLine = 0;
    w->mnuESaveEntry_Click();
    w->mnuEDeleteEntry_Click();
    w->mnuEUndeleteEntry_Click();
    w->mnuECopyLast_Click();
    w->mnuECopyPrev_Click();
    w->mnuERemoveMemo_Click();
    w->mnuEPicSound_Click();
    w->mnuEMemo_Click();
    w->mnuUSetupMacro_Click();
    w->cmdExport_Click();
    w->CopyLineFromPrevious();
  };
  StoreCode(300);
  AnswerSecurity("1");
  ASSERT_TRUE(Load());
  // Messages from loading are cleared so the check after runAll sees only what the handlers said,
  // which must be nothing.
  ui.ClearTranscript();
  const auto before = Snapshot(dir.path());
  runAll();
  EXPECT_EQ(before, Snapshot(dir.path()));
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_TRUE(nb.calls.empty());
  OnDialog("frmEnd", [](QDialog&) { return 1; });
  w->Form_Unload();
  w.reset();
}

TEST_F(MainWindowTest, AReadOnlyCatalogSaysSoAndKeepsWhatWasTyped) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}});
  // With BOOKS.DAT at mode 0444 the load marks the catalog read-only (-1) and adds "(read-only)"
  // to the title.
  ASSERT_EQ(::chmod((cats + "/BOOKS.DAT").c_str(), 0444), 0);
  ASSERT_TRUE(Load());
  ASSERT_EQ(st.Catalog.CatalogReadOnly, -1);
  EXPECT_EQ(w->windowTitle(), "QIV - BOOKS (read-only)");
  w->mnuVPrevious_Click();
  const auto before = Snapshot(dir.path());
  ui.ClearTranscript();
  // Every command that would write tells why it cannot; the screen keeps
  // the typed text.
  SetBox(0, "Changed");
  w->mnuESaveEntry_Click();
  EXPECT_EQ(w->FieldBox(0)->text(), "Changed");
  w->mnuEDeleteEntry_Click();
  // The status is forced to deleted so Undelete has something to refuse, and MemoNo is then set so
  // Remove Memo reaches its read-only message rather than "No memo to delete."
  st.Catalog.CurrentEntry.Status = kStatusDeleted;
  w->mnuEUndeleteEntry_Click();
  st.Catalog.CurrentEntry.Status = kStatusActive;
  st.Catalog.CurrentEntry.MemoNo = 1;
  w->mnuERemoveMemo_Click();
  EXPECT_EQ(before, Snapshot(dir.path()));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"The catalog BOOKS is read-only. The entry cannot be saved.",
                                                     "The catalog BOOKS is read-only. The entry cannot be deleted.",
                                                     "The catalog BOOKS is read-only. The entry cannot be undeleted.",
                                                     "The catalog BOOKS is read-only. The memo cannot be removed."}));

  // Closing with typed text asks first: Cancel keeps the window and the
  // text, OK closes.
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::Cancel);
  // Cancel makes close return false and keeps the typed text on screen.
  EXPECT_FALSE(w->close());
  EXPECT_EQ(w->FieldBox(0)->text(), "Changed");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(
      ui.Messages()[0],
      "The catalog BOOKS is read-only. The text typed on the screen cannot be saved and will be lost. Exit anyway?");
  ui.PushAnswer(plat::MsgResult::OK);
  OnDialog("frmEnd", [](QDialog&) { return 1; });
  // OK lets the window close, and still nothing on disk has changed.
  EXPECT_TRUE(w->close());
  EXPECT_EQ(before, Snapshot(dir.path()));
}

TEST_F(MainWindowTest, ClosingAReadOnlyCatalogWithoutTypedTextAsksNothing) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  ASSERT_EQ(::chmod((cats + "/BOOKS.DAT").c_str(), 0444), 0);
  ASSERT_TRUE(Load());
  w->mnuVPrevious_Click();  // the entry as stored is on the screen
  ui.ClearTranscript();
  OnDialog("frmEnd", [](QDialog&) { return 1; });
  // The stored entry is unchanged on screen, so closing shows only the exit picture and asks no
  // question.
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(ui.Messages().empty());  // the exit picture only
}

// The catalog's settings are written at the exit. When they cannot be, the
// user is told once, with the file and the reason, the old settings file
// stays as it was and the exit goes on; a catalog read-only from its open
// is left alone and nothing more is said.
TEST_F(MainWindowTest, SettingsThatCannotBeStoredAtTheExitAreToldOnce) {
  const std::string set = cats + "/BOOKS.SET";
  struct Case {
    const char* name;
    bool fullDisk;
    mode_t datMode, setAtExit;
    std::string said;  // "": nothing said
  };
  // A write failing with ENOSPC; the settings file made 0444 after the catalog opened; the data
  // file already 0444 at open, when nothing is said.
  const Case cases[] = {{"full disk", true, 0644, 0644, "Disk full"},
                        {"made read-only during the session", false, 0644, 0444, "Permission denied"},
                        {"read-only when opened", false, 0444, 0644, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod((cats + "/BOOKS.DAT").c_str(), 0644);
    ::chmod(set.c_str(), 0644);
    MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
    // The data file's mode is set before Load, which decides whether the catalog opens read-only.
    ASSERT_EQ(::chmod((cats + "/BOOKS.DAT").c_str(), c.datMode), 0);
    ASSERT_TRUE(Load());
    // The settings file's mode changes after Load, as if it changed during the session.
    ASSERT_EQ(::chmod(set.c_str(), c.setAtExit), 0);
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.PageValue = 77; });  // not stored yet
    // The old bytes are kept so the test can prove a failed write leaves the file as it was.
    const std::string before = testsupport::ReadFile(set);
    ui.ClearTranscript();
    bool endShown = false;
    OnDialog("frmEnd", [&endShown](QDialog&) {
      endShown = true;
      return 1;
    });
    {
      // The injected fault lasts only for this block: the first write during the unload fails with
      // ENOSPC.
      plat::io::fault::ScopedFaults faults;
      if (c.fullDisk) plat::io::fault::FailNthCall(1, ENOSPC, true, plat::io::fault::Op::Write);
      w->Form_Unload();
    }
    EXPECT_TRUE(endShown) << "the exit goes on";
    EXPECT_EQ(testsupport::ReadFile(set), before);
    // The message names the file and the reason; with the three cases, that is "Disk full" or
    // "Permission denied".
    const std::string want =
        "Unable to write " + set + ": " + c.said +
        ". The report, listing and search settings chosen for BOOKS in this session were not stored.";
    EXPECT_EQ(ui.Messages(), c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{want});
    // The window is dropped and every file closed, so the next case's MakeCatalog starts from a
    // clean state.
    w.reset();
    st.Files->CloseAll();
  }
  ::chmod((cats + "/BOOKS.DAT").c_str(), 0644);
  ::chmod(set.c_str(), 0644);
}

// ---- layout

TEST_F(MainWindowTest, LayoutOfKeyedTotaledAndCalculatedLines) {
  MakeCatalog("BOOKS",
              {{0, 10, kLineKeyed, "Title"},
               {1, 8, kLineKeyedTotaled, "Price"},
               {2, 4, kLineKeyed, "Year"},
               {3, 200, kLineKeyed, "Notes"},
               {4, 8, kLinePlain, "Total"},
               {20, 40}},
              {{"Alpha"}});
  // Line 4 is calculated: Price + Price.
  {
    CatalogState cs;
    LineDefTable defs;
    CatalogHeader h;
    ReadCatalogDefinition(cs, cats, "BOOKS", defs, h);
    cs.Catalog.Formulas[4] = {1, 1, 0, -1};
    CreateCatalog(cs, JoinPath(cats, "BOOKS"), defs, h);
    cs.Files->CloseAll();
  }
  ASSERT_TRUE(Load());
  w->show();
  EXPECT_TRUE(w->Action("mnuVSpeed1")->isVisible());
  EXPECT_EQ(w->Action("mnuVSpeed3")->text(), "Search for Year          ");
  EXPECT_EQ(w->SpeedSearchLines(), (std::array<int16_t, 3>{0, 1, 2}));
  EXPECT_TRUE(w->SpeedSearchVisible(2));
  EXPECT_TRUE(w->FieldBox(4)->isReadOnly()) << "a calculated line is locked";
  EXPECT_FALSE(w->FieldBox(0)->isReadOnly());
  EXPECT_TRUE(w->FieldBox(20)->isHidden());
  EXPECT_TRUE(w->FieldBox(5)->isHidden());
  // Field names are padded with spaces to 14 characters.
  EXPECT_EQ(w->FieldName(1)->text(), "Price         ");
  EXPECT_EQ(w->FieldBox(0)->maxLength(), 10);
  const FieldLayout& L = w->Rules().State.Layout;
  EXPECT_EQ(L.KeyIcons[1].Shown, -1);
  EXPECT_EQ(L.SumIcons[1].Shown, -1);
  EXPECT_EQ(L.CalcIcons[4].Shown, -1);
  EXPECT_EQ(L.KeyIcons[1].Y, w->FieldName(1)->y());

  // The wide box is cut at the window's edge and grows back.
  QWidget* central = w->centralWidget();
  const int maxChar = TwipsToPixels(ss.MaxCharWidth, 15);
  // At the first size the 200-character box would run past the central widget, so it is cut to the
  // widget's edge.
  EXPECT_LT(w->FieldBox(3)->width(), 200 * maxChar);
  EXPECT_LE(w->FieldBox(3)->x() + w->FieldBox(3)->width(), central->width());
  // Widening the window by 600 pixels beyond the full width lets the box take all 200 characters
  // again.
  w->resize(200 * maxChar + 600, 432);
  QApplication::processEvents();
  EXPECT_EQ(w->FieldBox(3)->width(), 200 * maxChar);

  // Minimised, nothing is laid out.
  w->setWindowState(Qt::WindowMinimized);
  st.Catalog.CurrentHeader.LineLengths[5] = 6;
  w->Form_Resize();
  EXPECT_TRUE(w->FieldBox(5)->isHidden());
  w->setWindowState(Qt::WindowNoState);
  w->Form_Resize();
  EXPECT_FALSE(w->FieldBox(5)->isHidden());
}

TEST_F(MainWindowTest, ThumbnailAndSoundIconTakeTheirPlaces) {
  MakeCatalog("BOOKS", kBooks);
  ASSERT_TRUE(Load());
  w->show();
  w->resize(700, 500);
  QApplication::processEvents();
  const int sb = Find<QStatusBar>(w.get(), "StatusBar1")->height();
  // The expected places come from ComputeResize, given the central widget's size plus the status
  // bar's height.
  const ResizePlaces p = ComputeResize(Find<QWidget>(w.get(), "centralwidget")->width(),
                                       Find<QWidget>(w.get(), "centralwidget")->height() + sb, sb, 48, 48, 48);
  EXPECT_EQ(Find<QLabel>(w.get(), "Image1")->pos(), QPoint(p.image1Left, p.image1Top));
  EXPECT_EQ(Find<QLabel>(w.get(), "Image2")->pos(), QPoint(p.image2Left, p.image2Top));
  EXPECT_EQ(Find<QSlider>(w.get(), "sldPosition")->y(), p.meterTop);
  EXPECT_EQ(Find<QLabel>(w.get(), "Image1")->size(), Find<QLabel>(w.get(), "Image4")->size());
}

// ---- entries

TEST_F(MainWindowTest, SavingANewEntryInAnEmptyCatalog) {
  MakeCatalog("BOOKS", kBooks);
  ASSERT_TRUE(Load());
  EXPECT_EQ(w->Panel("Entry"), "Entry # 1");
  SetBox(0, "Walden");
  SetBox(1, "A-1");
  w->cmdSave_Click();
  const std::string dat = Dat();
  // The first four bytes hold the entry count, now 1.
  EXPECT_EQ(dat.substr(0, 4), Mbf(1));
  // The new entry lands in slot 1 with status 5 and the padded lines.
  EXPECT_EQ(SlotOf(dat, 1), Slot(5, "Walden", "A-1"));
  EXPECT_EQ(w->Panel("Entry"), "Entry # 2");
  EXPECT_EQ(w->Panel("SearchMode"), "Make Entries");
  EXPECT_EQ(Box(0), "");
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 1);
  const int16_t h = OpenLineIndex(st.Paths, 0, st.Catalog.CurrentHeader, "BOOKS", 0);
  EXPECT_EQ(IdxFind(h, "WALDEN"), 1);
  IdxClose(h);
}

TEST_F(MainWindowTest, SavingKeepsACalculatedLineAndCutsEveryLineToItsWidth) {
  // Line 2 is calculated (Shelf + Shelf) and stores "old".
  MakeCatalog("BOOKS", {{0, 10, kLineKeyed, "Title"}, {1, 6}, {2, 4}, {20, 40}}, {{"Alpha", "2", "old"}});
  {
    CatalogState cs;
    LineDefTable defs;
    CatalogHeader h;
    ReadCatalogDefinition(cs, cats, "BOOKS", defs, h);
    cs.Catalog.Formulas[2] = {1, 1, 0, -1};
    CreateCatalog(cs, JoinPath(cats, "BOOKS"), defs, h);
    cs.Files->CloseAll();
  }
  ASSERT_TRUE(Load());
  w->mnuVPrevious_Click();
  EXPECT_EQ(Box(2), "4") << "shown computed";
  SetBox(1, "3");
  SetBox(2, "999");
  // The box is allowed far more than its line's 10 characters, so the save itself must cut "A
  // title far too long" to "A title fa".
  w->FieldBox(0)->setMaxLength(32767);  // a box holding more than its line
  SetBox(0, "A title far too long");
  w->mnuESaveEntry_Click();
  // Slots here are 77 bytes (17 + 10 + 6 + 4 + 40), so entry 1 starts at byte 77.
  const std::string slot = Dat().substr(size_t(17 + 10 + 6 + 4 + 40), 17 + 10 + 6 + 4 + 40);
  EXPECT_EQ(slot.substr(4, 10), "A title fa");
  // The 6-wide Shelf line stores "3" padded as "3     ".
  EXPECT_EQ(slot.substr(14, 6), "3     ");
  EXPECT_EQ(slot.substr(20, 4), "old ") << "a calculated line is never taken from its box";
  // After the save the calculated box shows the new Shelf twice over: 3 + 3 = 6.
  EXPECT_EQ(Box(2), "6");
}

TEST_F(MainWindowTest, AChangedKeyIsReplacedInItsIndex) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}});
  ASSERT_TRUE(Load());
  OnDialog("frmEnterNumber", [](QDialog& d) {
    auto& f = static_cast<frmEnterNumber&>(d);
    EXPECT_EQ(f.windowTitle(), "Select Number");
    f.findChild<QLineEdit*>("txtNumber")->setText("1");
    f.cmdOK_Click();
    return 1;
  });
  // Select Number with "1" loads Alpha and switches to Edit mode, so the save rewrites entry 1
  // instead of adding one.
  w->mnuVSelNumber_Click();
  EXPECT_EQ(Box(0), "Alpha");
  EXPECT_EQ(w->Panel("SearchMode"), "Edit");
  SetBox(0, "Zeta");
  w->mnuESaveEntry_Click();
  EXPECT_EQ(SlotOf(Dat(), 1), Slot(5, "Zeta", "A-1"));
  EXPECT_EQ(w->Panel("Entry"), "Entry # 1");
  EXPECT_EQ(Box(0), "Zeta");
  const int16_t h = OpenLineIndex(st.Paths, 0, st.Catalog.CurrentHeader, "BOOKS", 0);
  // Walking the index gives 2 (BETA) then 1 (ZETA) and then 0 for the end; ALPHA no longer
  // appears.
  EXPECT_EQ(IdxFirst(h), 2);
  EXPECT_EQ(IdxNext(h), 1);
  EXPECT_EQ(IdxNext(h), 0) << "the old key is gone";
  IdxClose(h);
}

TEST_F(MainWindowTest, DeleteAndUndelete) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}});
  ASSERT_TRUE(Load());
  w->mnuVPrevious_Click();  // entry 2
  SetBox(1, "edited");
  w->cmdDelete_Click();
  EXPECT_EQ(w->Panel("Deleted"), "DELETED");
  EXPECT_EQ(SlotOf(Dat(), 2), Slot(9, "Beta", "B-2")) << "written as last read";
  int16_t h = OpenLineIndex(st.Paths, 0, st.Catalog.CurrentHeader, "BOOKS", 0);
  EXPECT_EQ(IdxFind(h, "BETA"), 0);
  IdxClose(h);
  // Undelete restores status 5 and puts BETA back in the index at entry 2.
  w->mnuEUndeleteEntry_Click();
  EXPECT_EQ(w->Panel("Deleted"), "");
  EXPECT_EQ(SlotOf(Dat(), 2), Slot(5, "Beta", "B-2"));
  h = OpenLineIndex(st.Paths, 0, st.Catalog.CurrentHeader, "BOOKS", 0);
  EXPECT_EQ(IdxFind(h, "BETA"), 2);
  IdxClose(h);
  // Undelete of an active entry does nothing; Delete of a deleted entry
  // saves the screen as active.
  const std::string dat = Dat();
  w->mnuEUndeleteEntry_Click();
  EXPECT_EQ(Dat(), dat);
  w->cmdDelete_Click();
  SetBox(0, "Gamma");
  w->cmdDelete_Click();
  EXPECT_EQ(SlotOf(Dat(), 2), Slot(5, "Gamma", "edited"));
  EXPECT_EQ(w->Panel("Deleted"), "");
  EXPECT_EQ(Box(0), "Gamma");
}

TEST_F(MainWindowTest, DeleteAndUndeleteOnANewEntryDoNothing) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  ASSERT_TRUE(Load());
  // The record last held claims to be deleted while the screen shows a new entry; neither command
  // may touch a file or say anything.
  st.Catalog.CurrentEntry.Status = kStatusDeleted;  // the record last held
  const auto before = Snapshot(dir.path());
  w->mnuEDeleteEntry_Click();
  w->mnuEUndeleteEntry_Click();
  EXPECT_EQ(before, Snapshot(dir.path()));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(MainWindowTest, MemoPanelWinsOverDeleted) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  ASSERT_TRUE(Load());
  EntryRecord e;
  ReadEntry(st, e, st.Catalog.CurrentHeader, 1, st.Catalog.CatalogFileNo);
  e.Status = kStatusDeleted;
  e.MemoNo = 1;
  // A deleted entry with a memo shows "SEE MEMO"; without a memo it shows "DELETED".
  w->Rules().Entries.ShowEntry(e);
  EXPECT_EQ(w->Panel("Deleted"), "SEE MEMO");
  e.MemoNo = 0;
  w->Rules().Entries.ShowEntry(e);
  EXPECT_EQ(w->Panel("Deleted"), "DELETED");
}

TEST_F(MainWindowTest, CopyLastAndCopyAnyPrevious) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}});
  ASSERT_TRUE(Load());
  w->cmdCopyLast_Click();  // on the new entry: the last entry
  EXPECT_EQ(Box(0), "Beta");
  // Copying fills the screen but stays on the new entry, # 3.
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 3);
  std::string answer;
  QString title, prompt;
  OnDialog("frmEnterNumber", [&](QDialog& d) {
    auto& f = static_cast<frmEnterNumber&>(d);
    title = f.windowTitle();
    prompt = f.findChild<QLabel*>("lblUserAction")->text();
    f.findChild<QLineEdit*>("txtNumber")->setText(QString::fromStdString(answer));
    f.cmdOK_Click();
    return 1;
  });
  // 0, the new entry's own number 3, and a number too big for any integer are all out of range.
  for (const char* bad : {"0", "3", "99999999999999999999999999"}) {
    answer = bad;
    ui.ClearTranscript();
    w->mnuECopyPrev_Click();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Entry number is out of range."}) << bad;
  }
  answer = "1";
  w->mnuECopyPrev_Click();
  EXPECT_EQ(title, "Copy Any Previous");
  EXPECT_EQ(prompt, "Enter the number of the entry you wish to copy.");
  EXPECT_EQ(Box(0), "Alpha");
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 3);
  // Select Number refuses the same numbers and stays where it was.
  for (const char* bad : {"0", "3"}) {
    answer = bad;
    ui.ClearTranscript();
    w->mnuVSelNumber_Click();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Entry number is out of range."}) << bad;
    EXPECT_EQ(st.Catalog.CurrentEntryNo, 3) << bad;
  }
  // On entry 1 Copy Last does nothing.
  answer = "1";
  w->mnuVSelNumber_Click();
  SetBox(0, "x");
  w->mnuECopyLast_Click();
  EXPECT_EQ(Box(0), "x");
}

TEST_F(MainWindowTest, RemoveMemoBlanksExactlyItsRecord) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}});
  // The memo file holds three 1420-byte records of 'x', and entry 2 is pointed at memo 2 before
  // the window loads.
  testsupport::WriteFile(cats + "/BOOKS.MEM", std::string(3 * 1420, 'x'));
  {
    CatalogState cs;
    const int16_t f = OpenCatalog(cs, cats, "BOOKS");
    EntryRecord e;
    ReadEntry(cs, e, cs.Catalog.CurrentHeader, 2, f);
    e.MemoNo = 2;
    WriteEntry(::qiv::TestChange(cs, f), cs, e, cs.Catalog.CurrentHeader, 2, f);
    cs.Files->CloseAll();
  }
  ASSERT_TRUE(Load());
  w->mnuVPrevious_Click();
  EXPECT_EQ(w->Panel("Deleted"), "SEE MEMO");
  // Only the second record is blanked with spaces, and the entry's memo number goes back to 0. A
  // second Remove finds no memo and says so.
  w->mnuERemoveMemo_Click();
  EXPECT_EQ(testsupport::ReadFile(cats + "/BOOKS.MEM"),
            std::string(1420, 'x') + std::string(1420, ' ') + std::string(1420, 'x'));
  EXPECT_EQ(SlotOf(Dat(), 2), Slot(5, "Beta", "B-2"));
  EXPECT_EQ(w->Panel("Deleted"), "");
  w->mnuERemoveMemo_Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No memo to delete."});
}

// While the main window is disabled for a dialog or a long command, the
// windows opened over it (its children) still take input, and its own
// controls come back afterwards.
TEST_F(MainWindowTest, DisablingTheMainWindowLeavesItsDialogsUsable) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  ASSERT_TRUE(Load());
  // One dialog exists before the disable and one is created after; both stay enabled while the
  // menu bar and central widget are disabled.
  QDialog over(w.get());
  w->SetMainWindowEnabled(false);
  QDialog later(w.get());
  EXPECT_TRUE(over.isEnabled());
  EXPECT_TRUE(later.isEnabled());
  EXPECT_FALSE(w->menuBar()->isEnabled());
  EXPECT_FALSE(w->centralWidget()->isEnabled());
  w->SetMainWindowEnabled(true);
  EXPECT_TRUE(w->menuBar()->isEnabled());
  EXPECT_TRUE(w->centralWidget()->isEnabled());
}

TEST_F(MainWindowTest, FlowsAroundTheNeighboursForms) {
  nb.Offer({"frmCatMaint", "frmMemo", "frmPicSound", "frmEditMacro", "PrepareExport"});
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  ASSERT_TRUE(Load());
  w->mnuVPrevious_Click();

  // Memo: "SEE MEMO" unless cancelled.
  nb.answers["frmMemo"] = false;
  w->mnuEMemo_Click();
  EXPECT_EQ(w->Panel("Deleted"), "");
  nb.answers["frmMemo"] = true;
  w->mnuVMemo_Click();
  EXPECT_EQ(w->Panel("Deleted"), "SEE MEMO");

  // Picture/Sound: the attachment line is saved and shown.
  nb.effects["frmPicSound"] = [&] { w->SetAttachmentText(std::string("\x01") + "missing.png"); };
  w->mnuEPicSound_Click();
  EXPECT_EQ(SlotOf(Dat(), 1), Slot(5, "Alpha", "A-1", std::string("\x01") + "missing.png"));
  EXPECT_TRUE(w->PictureMenuAllowed());
  EXPECT_EQ(Find<QLabel>(w.get(), "Image1")->pixmap().toImage(), Find<QLabel>(w.get(), "Image5")->pixmap().toImage())
      << "an unreadable picture shows the picture for that";

  // Export: FocusedLine is -1 while it runs.
  nb.prepareResult = -1;
  w->Rules().State.FocusedLine = 1;
  nb.effects["PrepareExport"] = [&] { EXPECT_EQ(w->Rules().State.FocusedLine, -1); };
  w->cmdExport_Click();
  EXPECT_EQ(w->Rules().State.FocusedLine, 1);

  // Setup Macro.
  w->mnuUSetupMacro_Click();

  // Catalog Maintenance: the screen is cleared and the header written
  // before; the catalog it leaves is laid out after.
  nb.effects["frmCatMaint"] = [&] {
    EXPECT_EQ(Box(0), "");
    CloseCatalog(st, st.Catalog.CatalogFileNo);
    st.Catalog.CatalogFileNo = 0;
    st.Catalog.CatalogName.clear();
    st.Catalog.CurrentHeader = CatalogHeader{};
  };
  w->cmdSelectCat_Click();
  EXPECT_EQ(w->Panel("CatName"), "");
  EXPECT_FALSE(Enabled("mnuESaveEntry"));
  EXPECT_TRUE(w->FieldBox(0)->isHidden());
  // Each neighbour form is reached once per command, in the order called; the export adds
  // ExportEntries after PrepareExport.
  EXPECT_EQ(nb.calls, (std::vector<std::string>{"frmMemo", "frmMemo", "frmPicSound", "PrepareExport", "ExportEntries",
                                                "frmEditMacro", "frmCatMaint"}));
}

TEST_F(MainWindowTest, PictureOfAnEntryInTheThumbnail) {
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(QString::fromStdString(cats + "/cover.png")));
  MakeCatalog("BOOKS", kBooks,
              {{"Alpha",
                "A-1",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "song.wav\x01"
                "cover.png"}});
  ASSERT_TRUE(Load());
  // The blank new entry has no picture; after Previous the 20x10 picture fills Image1 and both
  // media menus are allowed.
  EXPECT_FALSE(w->PictureMenuAllowed());
  w->mnuVPrevious_Click();
  EXPECT_TRUE(w->PictureMenuAllowed());
  EXPECT_TRUE(w->SoundMenuAllowed());
  EXPECT_EQ(Find<QLabel>(w.get(), "Image1")->pixmap().size(), QSize(20, 10));
  EXPECT_EQ(Find<QLabel>(w.get(), "Image2")->pixmap().toImage(), Find<QLabel>(w.get(), "Image4")->pixmap().toImage());
  // Erasing the screen drops the picture and shows Image3's pixmap in Image1.
  w->mnuEEraseScreen_Click();
  EXPECT_FALSE(w->PictureMenuAllowed());
  EXPECT_EQ(Find<QLabel>(w.get(), "Image1")->pixmap().toImage(), Find<QLabel>(w.get(), "Image3")->pixmap().toImage());
}

TEST_F(MainWindowTest, NextAndPreviousByNumber) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}});
  ASSERT_TRUE(Load());
  // From the new entry there is nothing after, so Next says "End of List".
  w->cmdNext_Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"End of List"});
  w->cmdPrevious_Click();
  EXPECT_EQ(w->Panel("SearchMode"), "Edit");
  EXPECT_EQ(w->Panel("Entry"), "Entry # 2");
  w->cmdPrevious_Click();
  EXPECT_EQ(Box(0), "Alpha");
  ui.ClearTranscript();
  // Before entry 1 it says "Start of List" and beeps once.
  w->cmdPrevious_Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Start of List"});
  EXPECT_EQ(ui.BeepCount(), 1);
  w->cmdNext_Click();
  EXPECT_EQ(Box(0), "Beta");
}

TEST_F(MainWindowTest, ClearAndSelectNumberLeaveTheFocusInTheFirstLine) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}});
  ASSERT_TRUE(Load());
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  // The click happens while the button has the focus, so only the command itself can move the
  // focus to box 0.
  QPushButton* clear = w->Button("cmdClear");
  clear->setFocus();
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), w->FieldBox(0)) << "after Clear";
  OnDialog("frmEnterNumber", [](QDialog& d) {
    auto& f = static_cast<frmEnterNumber&>(d);
    f.findChild<QLineEdit*>("txtNumber")->setText("1");
    f.cmdOK_Click();
    return 1;
  });
  w->Button("cmdNext")->setFocus();
  w->mnuVSelNumber_Click();
  EXPECT_EQ(Box(0), "Alpha");
  EXPECT_EQ(QApplication::focusWidget(), w->FieldBox(0)) << "after Select Number";
}

TEST_F(MainWindowTest, TheCloseBoxDoesNothingWhileAWalkRuns) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}, {"Gamma", "C-3"}});
  ASSERT_TRUE(Load());
  w->show();
  int tries = 0;
  bool closed = true;
  // The progress hook runs during Find Deleted and tries to close the window on its first call
  // only.
  st.Progress.SetYield([&] {
    if (tries++ == 0) closed = w->close();
  });
  w->Rules().Listings.FindDeleted();
  EXPECT_GT(tries, 0);
  // The close is refused, the program does not end and the catalog stays open; once the walk is
  // over the close works.
  EXPECT_FALSE(closed) << "closed during the walk";
  EXPECT_FALSE(ended);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Deleted Records Found"});
  EXPECT_GT(st.Catalog.CatalogFileNo, 0);
  // Afterwards the close box works again.
  OnDialog("frmEnd", [](QDialog&) { return 1; });
  EXPECT_TRUE(w->close());
}

// ---- keyboard

TEST_F(MainWindowTest, MacroKeys) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  ASSERT_TRUE(Load());
  // "ab%g" types "ab" and then Alt+G; "ab" being the only text typed shows that Alt+G's own macro,
  // "ZZ", is not played from inside another macro.
  st.Macro.Macros[0] = "ab%g";  // Alt+1: types ab, then Alt+G
  st.Macro.Macros[14] = "ZZ";   // Alt+G
  st.Macro.Macros[9] = "n";     // Alt+0
  w->Rules().State.FocusedLine = 0;
  struct Case {
    int key;
    const char* typed;
  } cases[] = {{'E', ""}, {'G', "ZZ"}, {'0', "n"}, {96, ""}, {'1', "ab"}, {'2', ""}};
  for (const Case& c : cases) {
    SetBox(0, "");
    w->Form_KeyDown(c.key, kAltBit);
    EXPECT_EQ(Box(0), c.typed) << c.key;
    // After each key no macro is left marked as playing.
    EXPECT_EQ(w->Rules().State.MacroPlaying, 0);
  }
}

TEST_F(MainWindowTest, CtrlF3CopiesALineFromThePreviousEntry) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}, {"Beta", "B-2"}, {"Gamma", "C-3"}});
  ASSERT_TRUE(Load());
  // Before any box had the focus: box 0 from line 0 of the last entry.
  w->Form_KeyDown(kKeyF3, kCtrlBit);
  EXPECT_EQ(Box(0), "Gamma");
  EXPECT_EQ(Box(1), "");
  // On the new entry, focus on line 1: from the last entry.
  w->txtFieldData_GotFocus(1);
  w->CopyLineFromPrevious();
  EXPECT_EQ(Box(1), "C-3");
  // Entry 3: entry 2's line 1, even when entry 2 is deleted.
  w->mnuVPrevious_Click();
  w->mnuVPrevious_Click();
  w->mnuEDeleteEntry_Click();
  w->mnuVNext_Click();
  EXPECT_EQ(w->Panel("Entry"), "Entry # 3");
  SetBox(1, "");
  w->CopyLineFromPrevious();
  EXPECT_EQ(Box(1), "B-2");
  // Entry 1: nothing.
  w->mnuVPrevious_Click();
  w->mnuVPrevious_Click();
  SetBox(1, "keep");
  w->CopyLineFromPrevious();
  EXPECT_EQ(Box(1), "keep");
}

TEST_F(MainWindowTest, CtrlPageDownOpensThePictureOnlyWhenThereIsOne) {
  nb.Offer({"frmPicture"});
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(QString::fromStdString(cats + "/cover.png")));
  std::vector<std::string> withPicture(21);
  withPicture[0] = "Alpha";
  withPicture[20] =
      "\x01"
      "cover.png";
  MakeCatalog("BOOKS", kBooks, {withPicture});
  ASSERT_TRUE(Load());
  // The blank screen of a new entry has no picture: nothing opens.
  w->Form_KeyDown(kKeyPgDn, kCtrlBit);
  // On the new entry's blank screen neither Ctrl+Page Down nor Page Down opens anything.
  w->Form_KeyDown(kKeyPgDn, 0);
  EXPECT_TRUE(nb.calls.empty());
  w->mnuVPrevious_Click();
  w->Form_KeyDown(kKeyPgDn, 0);
  EXPECT_TRUE(nb.calls.empty()) << "Page Down alone is the box's";
  w->Form_KeyDown(kKeyPgDn, kCtrlBit);
  EXPECT_EQ(nb.calls, std::vector<std::string>{"frmPicture"});
  EXPECT_EQ(st.PicturePath, cats + "/cover.png");
}

TEST_F(MainWindowTest, EnterMovesToTheNextVisibleBox) {
  MakeCatalog("BOOKS", {{0, 5}, {2, 5}, {5, 5}});
  ASSERT_TRUE(Load());
  int key = kKeyEnter;
  w->txtFieldData_KeyPress(2, key);
  EXPECT_EQ(key, 0) << "the Enter key is dropped";
  EXPECT_EQ(w->Rules().State.FocusedLine, 5);
  key = kKeyEnter;
  w->txtFieldData_KeyPress(5, key);
  EXPECT_EQ(w->Rules().State.FocusedLine, 0);
}

TEST_F(MainWindowTest, TypingInRealBoxes) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  ASSERT_TRUE(Load());
  w->show();
  QLineEdit* box = w->FieldBox(0);
  box->setFocus();
  QTest::keyClicks(box, "abcd");
  EXPECT_EQ(box->text(), "abcd");
  box->setCursorPosition(1);
  // Insert switches to overtype (InsertMode 0), which selects the character under the caret, so
  // typing X replaces "b" and moves the selection on to "c".
  QTest::keyClick(box, Qt::Key_Insert);
  EXPECT_EQ(w->Rules().State.InsertMode, 0);
  EXPECT_EQ(box->selectedText(), "b");
  QTest::keyClick(box, Qt::Key_X);
  EXPECT_EQ(box->text(), "axcd");
  EXPECT_EQ(box->selectedText(), "c");
  QTest::keyClick(box, Qt::Key_Right);
  EXPECT_EQ(box->selectedText(), "d");
  QTest::keyClick(box, Qt::Key_Right);
  EXPECT_EQ(box->selectedText(), "d") << "stays on the last character";
  QTest::keyClick(box, Qt::Key_Left);
  QTest::keyClick(box, Qt::Key_Left);
  EXPECT_EQ(box->selectedText(), "x");
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(box->text(), "xcd") << "Backspace deletes the character before the caret";
  QTest::keyClick(box, Qt::Key_Home);
  EXPECT_EQ(box->selectedText(), "x");
  QTest::keyClick(box, Qt::Key_Insert);
  EXPECT_EQ(w->Rules().State.InsertMode, 1);
  EXPECT_FALSE(box->hasSelectedText());
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(w->Rules().State.FocusedLine, 1);
  // Alt+G from a real key plays its macro once.
  st.Macro.Macros[14] = "q%g";
  w->FieldBox(1)->setFocus();
  w->Rules().State.FocusedLine = 1;
  w->FieldBox(1)->clear();
  QTest::keyClick(w->FieldBox(1), Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(w->FieldBox(1)->text(), "q");
  // The text caret is 4 pixels wide.
  EXPECT_EQ(box->style()->pixelMetric(QStyle::PM_TextCursorWidth), 4);
}

// ---- help and exit

TEST_F(MainWindowTest, HelpOpensTheBundledPages) {
  ASSERT_TRUE(Load());
  w->mnuHContents_Click();
  ASSERT_FALSE(ui.Transcript().empty());
  EXPECT_EQ(ui.Transcript().back().kind, "open");
  // The help contents open the bundled index page through the UI's open call, and both bundled
  // pages exist.
  EXPECT_EQ(ui.Transcript().back().text, frmQIVMain::DataDir() + "/help/index.html");
  EXPECT_TRUE(testsupport::Exists(frmQIVMain::DataDir() + "/help/index.html"));
  EXPECT_TRUE(testsupport::Exists(frmQIVMain::DataDir() + "/help/manual.html"));
  // When nothing opens a page, each says so.
  ui.openResult = false;
  w->mnuHContents_Click();
  w->mnuHWebSite_Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>(2, "Could not open QIV Web Page. Err = 31"));
}

TEST_F(MainWindowTest, UnloadWritesHeaderAndSettingsAndShowsTheExitPicture) {
  MakeCatalog("BOOKS", kBooks, {{"Alpha", "A-1"}});
  ASSERT_TRUE(Load());
  SetBox(0, "Beta");
  // Saving a second entry means the header written at exit must count 2.
  w->mnuESaveEntry_Click();
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.PageValue = 77; });  // not stored yet
  bool exitShown = false;
  OnDialog("frmEnd", [&](QDialog& d) {
    auto& e = static_cast<frmEnd&>(d);
    exitShown = true;
    EXPECT_EQ(Find<QPushButton>(&e, "cmdOK")->text(), "E&XIT");
    // The exit form's button must stand where EndButtonPlace puts it for that form and button
    // size.
    const Point p = EndButtonPlace(e.width(), e.height(), Find<QPushButton>(&e, "cmdOK")->width(),
                                   Find<QPushButton>(&e, "cmdOK")->height());
    EXPECT_EQ(Find<QPushButton>(&e, "cmdOK")->pos(), QPoint(p.x, p.y));
    e.cmdOK_Click();
    return 1;
  });
  w->mnuFExit_Click();
  EXPECT_TRUE(exitShown);
  EXPECT_TRUE(ended);
  // After the exit the catalog is closed (file number 0), the count reads 2 and PageValue 77 is
  // read back from the stored settings.
  EXPECT_EQ(st.Catalog.CatalogFileNo, 0);
  EXPECT_EQ(Dat().substr(0, 4), Mbf(2));
  CatalogState check;
  CatalogSettings s;
  ReadCatalogSettings(check, JoinPath(cats, "BOOKS"));
  s = check.Catalog.CurrentSettings;
  EXPECT_EQ(s.PageValue, 77);
  w.reset();
}
