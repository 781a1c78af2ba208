// The export of related entries.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/ExportRules.h"
#include "storage/IndexOwners.h"
#include "platform/FileIoTesting.h"
#include "platform/Ini.h"

#include <sys/stat.h>

using namespace qiv;
using setuptest::Exists;
using setuptest::IdentityMap;
using setuptest::LineSpec;
using setuptest::ReadFile;
using setuptest::SetupTest;
using setuptest::WriteFile;

namespace {

// Scripted host: each dialog the export opens is appended to calls in order, and each answer comes
// from a field or lambda. The defaults cancel the chooser, cancel the mapping dialog and leave the
// number prompt without an answer.
struct FakeExportHost : ExportHost {
  bool prompt = false;
  std::function<std::optional<ChosenCatalog>()> choose = [] { return std::nullopt; };
  std::function<bool()> configure = [] { return false; };
  std::string configuredDir;
  std::optional<std::string> number;
  std::vector<std::string> calls, shown;
  bool PromptChecked() const override { return prompt; }
  std::optional<ChosenCatalog> ChooseTarget() override {
    calls.push_back("frmOpenCat");
    return choose();
  }
  bool ConfigureExport(const std::string& targetDir) override {
    calls.push_back("frmConfigExport");
    configuredDir = targetDir;
    return configure();
  }
  std::optional<std::string> AskCatalogNumber() override {
    calls.push_back("number");
    return number;
  }
  // Text and duration are joined with "|", so one string such as "Moved 3 entries to DEST|1500"
  // checks both.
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
    // DEST does not exist yet in the out folder, so the first PrepareExport asks whether to create
    // it.
    host.choose = [this] { return ChosenCatalog{target, "DEST"}; };
  }
  void Current(float n) {
    st.Catalog.CurrentEntryNo = n;
    ReadEntry(st, st.Catalog.CurrentEntry, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo);
  }
};

TEST_F(Export, ANewTargetGetsTheRunWithTheCatalogNumber) {
  ui.PushAnswer(plat::MsgResult::Yes);
  host.number = "AB12";
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(ui.Transcript()[0].text, "Create Catalog  DEST?");
  // A new target copies the source layout, so no mapping dialog opens; only the chooser and the
  // number prompt do.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"frmOpenCat", "number"}));
  const std::string set = ReadFile(target + "/DEST.SET");
  EXPECT_EQ(set.substr(19 * 16, 14), "CATALOG NUMBER");
  Current(5);
  // Entry 5 has key X, so entries 4, 5 and 6 move.
  EXPECT_EQ(ExportEntries(st, ex, host), 3);
  EXPECT_EQ(host.shown, std::vector<std::string>{"Moved 3 entries to DEST|1500"});
  EXPECT_EQ(ex.ExportTarget, "DEST");
  const std::string dat = ReadFile(target + "/DEST.DAT");
  // 17 + 6 + 18 * 3 + 4 - 3 + 10 = 88
  const int len = 17 + 6 + 3 * 18 + 4 - 3 + 10;
  // The file holds a header slot of one record length, then the three moved entries.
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
  // Entry 7 has key Y, the only entry with that key.
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(ExportEntries(st, ex, host), 1);
  ReadCatalogDefinition(st, target, "DEST", defs, h);
  EXPECT_EQ(h.EntryCount, 4);
  // Three calls in all means the second run opened only the chooser, without the create question
  // or the number prompt.
  EXPECT_EQ(host.calls.size(), 3u);
}

// A new target whose index files would be another catalog's of its folder
// is refused before the question, naming that catalog and why.
TEST_F(Export, ANewTargetThatSharesAnotherCatalogsIndexNamesIsRefused) {
  MakeCatalog(target, "DESTXX", RdvLines());
  // The refusal returns 0 and creates neither file of DEST.
  EXPECT_EQ(PrepareExport(st, ex, host), 0);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], SharedIndexNamesRefusal(target, "DEST") + " Nothing was copied.");
  EXPECT_NE(ui.Messages()[0].find("the catalog DESTXX there keeps its line indexes"), std::string::npos);
  EXPECT_FALSE(Exists(target + "/DEST.DAT"));
  EXPECT_FALSE(Exists(target + "/DEST.SET"));
}

// Entries another program adds to the target after it was chosen, or while
// the export waits for its lock, stay: the moved entries go after them.
TEST_F(Export, EntriesAnotherProgramAddsToTheTargetStay) {
  ui.PushAnswer(plat::MsgResult::Yes);
  host.number = "AB12";
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  Current(1);
  ASSERT_EQ(ExportEntries(st, ex, host), 3);
  const std::vector<std::vector<std::string>> late = {{"late"}};
  for (const bool afterChoosing : {true, false}) {
    SCOPED_TRACE(afterChoosing ? "after the target was chosen" : "between read and write");
    Current(7);
    ASSERT_EQ(PrepareExport(st, ex, host), -1);
    // The count is taken after the target is chosen, so both appends land after it.
    const float count = qiv::WholeAndCount(target, "DEST").second;
    if (afterChoosing) {
      ASSERT_TRUE(AppendAsAnotherProgram(target, "DEST", late));
      EXPECT_EQ(ExportEntries(st, ex, host), 1);
    } else {
      // The late entry is appended while ExportEntries waits for its lock, from inside the
      // callback.
      ASSERT_TRUE(AppendWhileCommandWaits(target, "DEST", late, [&] { EXPECT_EQ(ExportEntries(st, ex, host), 1); }));
    }
    EXPECT_EQ(qiv::WholeAndCount(target, "DEST"), std::make_pair(true, count + 2));
    const std::string dat = ReadFile(target + "/DEST.DAT");
    // The record length is stored as two bytes, low byte first, at offsets 46 and 47.
    const size_t len = size_t(uint8_t(dat[46])) | size_t(uint8_t(dat[47])) << 8;
    EXPECT_EQ(dat.substr(len * size_t(count + 1) + 4, 6), "late  ");
    EXPECT_EQ(dat.substr(len * size_t(count + 2) + 4, 6), "e7    ");
  }
}

TEST_F(Export, ACancelledNumberPromptExportsTheSourcesOwnLine) {
  ui.PushAnswer(plat::MsgResult::Yes);
  // host.number is left unset, so the number prompt returns no answer.
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(ex.ExportNumberAsked, -1);
  Current(1);
  EXPECT_EQ(ExportEntries(st, ex, host), 3);
  const std::string dat = ReadFile(target + "/DEST.DAT");
  const int len = int(uint8_t(dat[46]));
  EXPECT_EQ(dat.substr(size_t(len) * 2 + size_t(len) - 23, 10), "own2      ");
  // Not asked again in the run.
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  // The count shows the number prompt opened once across both runs.
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "number"), 1);
}

TEST_F(Export, FlowOfTheChooserAndTheMap) {
  host.number = "1";
  // Not an export catalog.
  {
    CatalogState other = st;
    other.Catalog.LineDefs[7].Name = "Other         ";
    EXPECT_EQ(PrepareExport(other, ex, host), 0);
  }
  // The open catalog as target.
  host.choose = [this] { return ChosenCatalog{dir, "source"}; };
  // The open catalog chosen under a lower-case name is still refused as the target.
  EXPECT_EQ(PrepareExport(st, ex, host), 0);
  EXPECT_EQ(ui.Messages(),
            (std::vector<std::string>{"Export not valid for this catalog", "Export not valid for this catalog"}));
  // Chooser cancelled.
  host.choose = [] { return std::nullopt; };
  EXPECT_EQ(PrepareExport(st, ex, host), 0);
  // The same layout keeps the identity and shows no map.
  std::vector<LineSpec> same = RdvLines();
  same[19].width = 10;
  MakeCatalog(target, "SAME", same);
  host.choose = [this] { return ChosenCatalog{target, "SAME"}; };
  host.calls.clear();
  // A stale mapping entry set before the run must be reset to the identity map.
  st.Copy.LineMap[3] = 9;
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(st.Copy.LineMap, IdentityMap());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"frmOpenCat", "number"}));
  // A different layout without a section opens the dialog and writes F1..F21.
  MakeCatalog(target, "DIFF", RdvLines(9));
  host.choose = [this] { return ChosenCatalog{target, "DIFF"}; };
  host.configure = [this] {
    EXPECT_EQ(st.Copy.Source, "SOURCE");
    EXPECT_EQ(st.Copy.Target, "DIFF");
    st.Copy.LineMap[0] = 21;
    st.Copy.LineMap[1] = 19;
    return true;
  };
  host.calls.clear();
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"frmOpenCat", "frmConfigExport", "number"}));
  EXPECT_EQ(host.configuredDir, target);
  const std::string map = ExportMapPath(st.Paths, st.Catalog);
  EXPECT_EQ(map, dir + "/SOURCE.MAP");
  // The key F(n) holds LineMap[n - 1], so F1 stores 21, F2 stores 19 and the untouched F21 stores
  // 20.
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
  // Both out-of-range values read back as 21, the same value that MappedLinesAndBlankLines shows
  // leaves a target line blank.
  EXPECT_EQ(st.Copy.LineMap[2], 21);
  EXPECT_EQ(st.Copy.LineMap[3], 21);
  // The prompt item opens the dialog again; cancelling it ends the export.
  host.prompt = true;
  host.configure = [] { return false; };
  host.calls.clear();
  // The prompt item forces the dialog even though a section exists. Cancelling it returns 0 before
  // the number prompt.
  EXPECT_EQ(PrepareExport(st, ex, host), 0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"frmOpenCat", "frmConfigExport"}));
  // The new-target question answered No.
  host.prompt = false;
  host.choose = [this] { return ChosenCatalog{target, "NEWONE"}; };
  ex.ExportTarget.clear();
  ui.PushAnswer(plat::MsgResult::No);
  // Answering No returns 0 and leaves no data file.
  EXPECT_EQ(PrepareExport(st, ex, host), 0);
  EXPECT_FALSE(Exists(target + "/NEWONE.DAT"));
}

TEST_F(Export, MappedLinesAndBlankLines) {
  MakeCatalog(target, "DIFF", RdvLines(9));
  plat::WritePrivateProfileString("DIFF", "F1", "21", dir + "/SOURCE.MAP");
  plat::WritePrivateProfileString("DIFF", "F2", "0", dir + "/SOURCE.MAP");
  for (int i = 3; i <= 21; ++i)
    plat::WritePrivateProfileString("DIFF", "F" + std::to_string(i), std::to_string(i - 1), dir + "/SOURCE.MAP");
  host.choose = [this] { return ChosenCatalog{target, "DIFF"}; };
  host.number = "";
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  Current(2);
  EXPECT_EQ(ExportEntries(st, ex, host), 3);
  const std::string dat = ReadFile(target + "/DIFF.DAT");
  const int len = int(uint8_t(dat[46]));
  // Entry 2 has key K1, so slot 1 holds entry 1.
  const std::string slot = dat.substr(size_t(len) * 1, size_t(len));
  EXPECT_EQ(slot.substr(4, 9), std::string(9, ' '));  // line 0 not exported
  EXPECT_EQ(slot.substr(13, 3), "e1 ");               // line 1 from line 0, cut to 3
  // An empty key exports nothing.
  st.Catalog.CurrentEntry.Lines[7] = "    ";
  EXPECT_EQ(ExportEntries(st, ex, host), 0);
}

}  // namespace

// A destination that cannot be written: read-only (mode 444, run as root)
// it is refused before anything is written; on a full disk (each write of
// the run failed from there on) the user is told why.
TEST_F(Export, AReadOnlyOrFullDestinationSaysWhy) {
  ui.PushAnswer(plat::MsgResult::Yes);
  host.number = "AB12";
  ASSERT_EQ(PrepareExport(st, ex, host), -1);
  Current(1);
  const std::string dat = ReadFile(target + "/DEST.DAT");
  {
    namespace fault = plat::io::fault;
    fault::ScopedFaults faults;
    // Every write from the first one on fails with ENOSPC.
    fault::FailNthCall(1, ENOSPC, true, fault::Op::Write);
    ExportEntries(st, ex, host);
  }
  // The first message is the create question answered before; the second names the failed file.
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1], "Unable to write " + target + "/DEST.DAT: Disk full");
  // The first 54 bytes of the target still match the copy read before the failed run.
  EXPECT_EQ(ReadFile(target + "/DEST.DAT").substr(0, 54), dat.substr(0, 54));
  ::chmod((target + "/DEST.DAT").c_str(), 0444);
  ui.ClearTranscript();
  // With the file at mode 444 the export refuses before writing, returns 0 and shows no "Moved"
  // message.
  EXPECT_EQ(ExportEntries(st, ex, host), 0);
  EXPECT_EQ(ReadFile(target + "/DEST.DAT").substr(0, 54), dat.substr(0, 54));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The catalog DEST is read-only. No entries were moved to it."});
  EXPECT_TRUE(host.shown.empty());
}
