// Copy maps and the export of related entries.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/OpenCatRules.h"
#include "setup/OpenRules.h"
#include "setup/ChooserRules.h"
#include "setup/LineMapRules.h"
#include "setup/SrcDestRules.h"
#include "setup/ExportRules.h"

#include "platform/Ini.h"

#include <random>

using namespace qiv;
using setuptest::Exists;
using setuptest::LineSpec;
using setuptest::ReadFile;
using setuptest::SetupTest;
using setuptest::WriteFile;

namespace {

// Line i maps to line i. A copy starts from this map, and two exchanges that undo each other
// return to it.
std::array<int16_t, kLineCount> IdentityMap() {
  std::array<int16_t, kLineCount> m{};
  for (size_t i = 0; i < kLineCount; ++i) m[i] = int16_t(i);
  return m;
}

struct Transfer : SetupTest {};

TEST_F(Transfer, ExchangesKeepAPermutation) {
  MakeCatalog("SRC", {{"A", 12}, {"B", 8}, {"C", 3}, {"D", 1}, {"E", 1}, {"Five", 8}});
  MakeCatalog("DST", {{"Ten", 10}, {"X", 4}});
  LineMapRules m;
  ASSERT_TRUE(m.Load(dir, "SRC", dir, "DST", IdentityMap()));
  EXPECT_EQ(m.FieldNames()[5], "Five");
  // Red flags a row whose target line is narrower than its source: target 10 against source 12,
  // and 4 against 8.
  EXPECT_TRUE(m.Red(0));   // 10 from 12
  EXPECT_TRUE(m.Red(1));   // 4 from 8
  m.SelectRow(0);
  // Choose swaps the selected row's value with the row holding the chosen value and returns that
  // other row, so Map stays a permutation.
  EXPECT_EQ(m.Choose(5), 5);
  EXPECT_EQ(m.Map[0], 5);
  EXPECT_EQ(m.Map[5], 0);
  EXPECT_EQ(m.FromName(0), "Five");
  EXPECT_EQ(m.FromLen(0), "8");
  EXPECT_FALSE(m.Red(0));  // 10 from 8
  // Choosing the value the selected row already holds returns -1 and changes nothing. Choosing 0
  // then swaps back with row 5.
  EXPECT_EQ(m.Choose(5), -1);
  EXPECT_EQ(m.Choose(0), 5);
  EXPECT_EQ(m.Map, IdentityMap());

  // The fixed seed makes the 500 random selections and exchanges repeat on each run; Consistent
  // must hold after each one.
  std::mt19937 rng(7);
  for (int k = 0; k < 500; ++k) {
    m.SelectRow(int(rng() % kLineCount));
    m.Choose(int(rng() % kLineCount));
    ASSERT_TRUE(m.Consistent()) << k;
  }
}

TEST_F(Transfer, SourceAndTargetListsAndOk) {
  SrcDestRules sd;
  sd.Load(st);
  EXPECT_TRUE(sd.Catalogs.empty());
  // An empty folder lists no catalogs, and Ok refuses.
  EXPECT_FALSE(sd.Ok(st.Copy));
  MakeCatalog("ONE", {{"A", 5}});
  MakeCatalog("TWO", {{"A", 5}});
  // A 54-byte zero-filled HALF.DAT is not listed, only ONE and TWO.
  WriteFile(Path("HALF.DAT"), std::string(54, '\0'));
  sd.Load(st);
  EXPECT_EQ(sd.Catalogs, (std::vector<std::string>{"ONE", "TWO"}));
  // With To set to 1, Ok writes ONE as Source and TWO as Target into st.Copy.
  sd.To = 1;
  ASSERT_TRUE(sd.Ok(st.Copy));
  EXPECT_EQ(st.Copy.Source, "ONE");
  EXPECT_EQ(st.Copy.Target, "TWO");
}

TEST_F(Transfer, ExportMapBoxesAndShiftClick) {
  MakeCatalog("SRC", {{"A", 5}, {"B", 0}, {"C", 5}});
  MakeCatalog("DST", {{"A", 5}, {"B", 5}, {"C", 2}});
  // The export form adds row 19 as "Catalog Number" with width 10, and a copy box per row.
  LineMapRules m(true);
  ASSERT_TRUE(m.Load(dir, "SRC", dir, "DST", IdentityMap()));
  EXPECT_EQ(m.FromName(19), "Catalog Number");
  EXPECT_EQ(m.FromLen(19), "10");
  EXPECT_EQ(m.FieldNames()[19], "Catalog Number");
  EXPECT_TRUE(m.CopyChecked[0] && m.CopyEnabled[0]);
  // A source line of width 0 cannot be copied, so its box is disabled.
  EXPECT_FALSE(m.CopyEnabled[1]);  // source width 0
  EXPECT_TRUE(m.CopyEnabled[19]);
  EXPECT_TRUE(m.Red(2));
  m.CopyClicked(0, false);
  EXPECT_FALSE(m.CopyChecked[0]);
  EXPECT_TRUE(m.CopyChecked[2]);
  m.ShiftDown = true;
  // With ShiftDown, the clicked state goes to the other enabled boxes (0, 2 and 19), while the
  // disabled box 1 stays unchecked.
  m.CopyClicked(2, false);
  EXPECT_FALSE(m.CopyChecked[19]);
  EXPECT_FALSE(m.CopyChecked[1]);
  m.CopyClicked(19, true);
  EXPECT_TRUE(m.CopyChecked[0] && m.CopyChecked[2] && m.CopyChecked[19]);
  m.ShiftDown = false;
  // Without shift, a click changes only its own box, here unchecking 2.
  m.CopyClicked(2, false);
  // An exchange enables the selected row's box.
  m.SelectRow(1);
  m.Choose(2);
  EXPECT_TRUE(m.CopyEnabled[1]);
  EXPECT_FALSE(m.CopyChecked[1]);
  m.CopyClicked(1, true);
  // Checked rows give their mapped source line (row 1 gives 2, row 0 gives 0); the unchecked row 2
  // gives 21.
  const auto result = m.ExportResult();
  EXPECT_EQ(result[1], 2);
  EXPECT_EQ(result[2], 21);
  EXPECT_EQ(result[0], 0);
}

TEST_F(Transfer, ChoosersOkAndKeys) {
  MakeCatalog("ONE", {{"A", 5}});
  OpenCatRules oc;
  oc.Folder = dir;
  oc.List();
  EXPECT_EQ(oc.Catalogs, std::vector<std::string>{"ONE"});
  // Ok with nothing clicked shows "No file selected." and beeps once.
  EXPECT_FALSE(oc.Ok(st.Chosen));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No file selected."});
  EXPECT_EQ(ui.BeepCount(), 1);
  oc.Click(0);
  ASSERT_TRUE(oc.Ok(st.Chosen));
  EXPECT_EQ(st.Chosen.Dir, dir);
  EXPECT_EQ(st.Chosen.Name, "ONE");
  // Underscore is accepted in a catalog name and a dot is refused.
  EXPECT_TRUE(OpenCatRules::NameKeyAccepted(U'_'));
  EXPECT_FALSE(OpenCatRules::NameKeyAccepted(U'.'));

  WriteFile(Path("t.DBF"), "x");
  WriteFile(Path("u.txt"), "x");
  OpenRules o;
  o.Folder = dir;
  // The "*.dbf" pattern matches "t.DBF" in any case and leaves out u.txt. Ok needs Selected set
  // and returns the full path in Name.
  o.Pattern = "*.dbf";
  o.List();
  EXPECT_EQ(o.Files, std::vector<std::string>{"t.DBF"});
  EXPECT_FALSE(o.Ok(st.Chosen));
  o.Selected = 0;
  ASSERT_TRUE(o.Ok(st.Chosen));
  EXPECT_EQ(st.Chosen.Name, dir + "/t.DBF");
  EXPECT_EQ(DriveList().front(), "/");
}

// ---- export

struct FakeExportHost : ExportHost {
  // Each host call records its name in calls so tests can check the order of dialogs. ShowMessage
  // records the text and its duration as "text|ms".
  bool prompt = false;
  std::function<bool()> choose = [] { return false; };
  std::function<bool()> configure = [] { return false; };
  std::optional<std::string> number;
  std::vector<std::string> calls, shown;
  bool PromptChecked() const override { return prompt; }
  bool ChooseTarget() override {
    calls.push_back("frmOpenCat");
    return choose();
  }
  bool ConfigureExport() override {
    calls.push_back("frmConfigExport");
    return configure();
  }
  std::optional<std::string> AskCatalogNumber() override {
    calls.push_back("number");
    return number;
  }
  void ShowMessage(const std::string& text, int ms) override { shown.push_back(text + "|" + std::to_string(ms)); }
};

std::vector<LineSpec> RdvLines(int line0 = 6) {
  std::vector<LineSpec> l(20);
  for (size_t i = 0; i < 20; ++i) l[i] = {"L" + std::to_string(i), 3};
  l[0].width = line0;
  l[7] = {"RDV Number", 4};
  l[19] = {"Own", 5};
  return l;
}

struct Export : SetupTest {
  FakeExportHost host;
  ExportState ex;
  std::string target;
  // Seven entries with keys K1 K1 K1 X X X Y, so exporting from entry 1 or 5 moves three entries
  // and from entry 7 moves one. The chooser picks DEST in the out folder.
  void SetUp() override {
    target = dir + "/out";
    ::mkdir(target.c_str(), 0755);
    std::vector<std::vector<std::string>> entries;
    const char* keys[] = {"K1", "K1", "K1", "X", "X", "X", "Y"};
    for (int n = 0; n < 7; ++n) {
      std::vector<std::string> e(20, "");
      e[0] = "e" + std::to_string(n + 1);
      e[7] = keys[n];
      e[19] = "own" + std::to_string(n + 1);
      entries.push_back(e);
    }
    entries[4].insert(entries[4].begin(), "#deleted");
    MakeCatalog("SOURCE", RdvLines(), entries);
    Open("SOURCE");
    host.choose = [this] {
      st.Chosen.Dir = target;
      st.Chosen.Name = "DEST";
      return true;
    };
  }
  // Sets the entry number before reading, since ExportEntries uses the current entry's key.
  void Current(float n) {
    st.CurrentEntryNo = n;
    ReadEntry(st, st.CurrentEntry, st.CurrentHeader, n, st.CatalogFileNo);
  }
};

TEST_F(Export, ANewTargetGetsTheRunWithTheCatalogNumber) {
  // This answers Yes to the "Create Catalog DEST?" question that a new target raises.
  ui.PushAnswer(plat::MsgResult::Yes);
  host.number = "AB12";
  // -1 means ready. The chooser runs, then the number prompt.
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(ui.Transcript()[0].text, "Create Catalog  DEST?");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"frmOpenCat", "number"}));
  const std::string set = ReadFile(target + "/DEST.SET");
  EXPECT_EQ(set.substr(19 * 16, 14), "CATALOG NUMBER");
  Current(5);
  // From entry 5, the three entries keyed X are moved, and the message stays up for 1500 ms.
  EXPECT_EQ(ExportEntries(st, ex, host), 3);
  EXPECT_EQ(host.shown, std::vector<std::string>{"Moved 3 entries to DEST|1500"});
  EXPECT_EQ(ex.ExportTarget, "DEST");
  const std::string dat = ReadFile(target + "/DEST.DAT");
  // 17 + 6 + 18 * 3 + 4 - 3 + 10 = 88
  const int len = 17 + 6 + 3 * 18 + 4 - 3 + 10;
  ASSERT_EQ(dat.size(), size_t(len) * 4);
  EXPECT_EQ(dat[46], char(len));
  for (int n = 1; n <= 3; ++n) {
    const std::string slot = dat.substr(size_t(len * n), size_t(len));
    EXPECT_EQ(slot.substr(0, 4), std::string("\x00\x00\x20\x83", 4)) << n;  // 5.0
    EXPECT_EQ(slot.substr(4, 6), "e" + std::to_string(n + 3) + "    ");
    EXPECT_EQ(slot.substr(4 + 6 + 6 * 3, 4), "X   ");
    // line 19, the links and memo number, one byte of filler
    EXPECT_EQ(slot.substr(len - 13 - 10, 10), "AB12      ");
    EXPECT_EQ(slot.substr(len - 13), std::string(13, '\0'));
  }
  // The header count, read back through the storage reader.
  LineDefTable defs;
  CatalogHeader h;
  ReadCatalogDefinition(st, target, "DEST", defs, h);
  EXPECT_EQ(h.EntryCount, 3);

  // A second export goes to the same target without asking and appends.
  Current(7);
  // The second export keeps the target and appends, making only one more host call and raising the
  // count to 4.
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(ExportEntries(st, ex, host), 1);
  ReadCatalogDefinition(st, target, "DEST", defs, h);
  EXPECT_EQ(h.EntryCount, 4);
  EXPECT_EQ(host.calls.size(), 3u);
}

TEST_F(Export, ACancelledNumberPromptExportsTheSourcesOwnLine) {
  ui.PushAnswer(plat::MsgResult::Yes);
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(ex.ExportNumberAsked, -1);
  Current(1);
  EXPECT_EQ(ExportEntries(st, ex, host), 3);
  const std::string dat = ReadFile(target + "/DEST.DAT");
  const int len = int(uint8_t(dat[46]));
  EXPECT_EQ(dat.substr(size_t(len) * 2 + size_t(len) - 23, 10), "own2      ");
  // Not asked again in the run.
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "number"), 1);
}

TEST_F(Export, FlowOfTheChooserAndTheMap) {
  host.number = "1";
  // Not an export catalog.
  {
    CatalogState other = st;
    other.LineDefs[7].Name = "Other         ";
    EXPECT_EQ(PrepareExport(other, ex, host), 0);
  }
  // The open catalog as target.
  host.choose = [this] {
    st.Chosen.Dir = dir;
    st.Chosen.Name = "source";
    return true;
  };
  // The open catalog itself is refused as target; this adds the second identical message.
  EXPECT_EQ(PrepareExport(st, ex, host), 0);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Export not valid for this catalog", "Export not valid for this catalog"}));
  // Chooser cancelled.
  host.choose = [] { return false; };
  EXPECT_EQ(PrepareExport(st, ex, host), 0);
  // The same layout keeps the identity and shows no map.
  std::vector<LineSpec> same = RdvLines();
  same[19].width = 10;
  MakeCatalog(target, "SAME", same);
  host.choose = [this] {
    st.Chosen.Dir = target;
    st.Chosen.Name = "SAME";
    return true;
  };
  host.calls.clear();
  st.Copy.LineMap[3] = 9;
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(st.Copy.LineMap, IdentityMap());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"frmOpenCat", "number"}));
  // A different layout without a section opens the dialog and writes F1..F21.
  MakeCatalog(target, "DIFF", RdvLines(9));
  host.choose = [this] {
    st.Chosen.Dir = target;
    st.Chosen.Name = "DIFF";
    return true;
  };
  host.configure = [this] {
    EXPECT_EQ(st.Copy.Source, "SOURCE");
    EXPECT_EQ(st.Copy.Target, "DIFF");
    st.Copy.LineMap[0] = 21;
    st.Copy.LineMap[1] = 19;
    return true;
  };
  host.calls.clear();
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  // A different layout with no map section opens the configure dialog before the number prompt.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"frmOpenCat", "frmConfigExport", "number"}));
  const std::string map = ExportMapPath(st);
  EXPECT_EQ(map, dir + "/SOURCE.MAP");
  // The map is saved in SOURCE.MAP, section DIFF. Key F1 holds LineMap[0], and unchanged lines
  // keep their own index (F21 is 20).
  EXPECT_EQ(plat::GetPrivateProfileString("DIFF", "F1", "", map), "21");
  EXPECT_EQ(plat::GetPrivateProfileString("DIFF", "F2", "", map), "19");
  EXPECT_EQ(plat::GetPrivateProfileString("DIFF", "F21", "", map), "20");
  // Next time the section is read, with out-of-range values leaving lines out.
  plat::WritePrivateProfileString("DIFF", "F3", "-4", map);
  plat::WritePrivateProfileString("DIFF", "F4", "99", map);
  host.calls.clear();
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"frmOpenCat", "number"}));
  EXPECT_EQ(st.Copy.LineMap[0], 21);
  EXPECT_EQ(st.Copy.LineMap[1], 19);
  EXPECT_EQ(st.Copy.LineMap[2], 21);
  EXPECT_EQ(st.Copy.LineMap[3], 21);
  // The prompt item opens the dialog again; cancelling it ends the export.
  host.prompt = true;
  host.configure = [] { return false; };
  host.calls.clear();
  // The checked prompt item reopens the dialog even though a section exists; cancelling it ends
  // with 0 before the number prompt.
  EXPECT_EQ(PrepareExport(st, ex, host), 0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"frmOpenCat", "frmConfigExport"}));
  // The new-target question answered No.
  host.prompt = false;
  host.choose = [this] {
    st.Chosen.Dir = target;
    st.Chosen.Name = "NEWONE";
    return true;
  };
  // Clearing ExportTarget makes NEWONE a new target, so the question is asked; No returns 0 and
  // creates no DAT.
  ex.ExportTarget.clear();
  ui.PushAnswer(plat::MsgResult::No);
  EXPECT_EQ(PrepareExport(st, ex, host), 0);
  EXPECT_FALSE(Exists(target + "/NEWONE.DAT"));
}

TEST_F(Export, MappedLinesAndBlankLines) {
  MakeCatalog(target, "DIFF", RdvLines(9));
  plat::WritePrivateProfileString("DIFF", "F1", "21", dir + "/SOURCE.MAP");
  plat::WritePrivateProfileString("DIFF", "F2", "0", dir + "/SOURCE.MAP");
  for (int i = 3; i <= 21; ++i) plat::WritePrivateProfileString("DIFF", "F" + std::to_string(i), std::to_string(i - 1), dir + "/SOURCE.MAP");
  host.choose = [this] {
    st.Chosen.Dir = target;
    st.Chosen.Name = "DIFF";
    return true;
  };
  host.number = "";
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  Current(2);
  // Entry 2 has key K1, so all three K1 entries go.
  EXPECT_EQ(ExportEntries(st, ex, host), 3);
  const std::string dat = ReadFile(target + "/DIFF.DAT");
  const int len = int(uint8_t(dat[46]));
  const std::string slot = dat.substr(size_t(len) * 1, size_t(len));
  EXPECT_EQ(slot.substr(4, 9), std::string(9, ' '));  // line 0 not exported
  EXPECT_EQ(slot.substr(13, 3), "e1 ");              // line 1 from line 0, cut to 3
  // An empty key exports nothing.
  st.CurrentEntry.Lines[7] = "    ";
  EXPECT_EQ(ExportEntries(st, ex, host), 0);
}

}  // namespace
