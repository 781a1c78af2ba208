/*
 * Exercises the catalog's per-line key indexes and the entry save path against real files in the
 * fixture's catalog directory. Each test builds a catalog with Make, then either opens the
 * indexes, adds or removes an entry's keys and closes them again in that order, or runs the bulk
 * builders BuildLineIndex and BuildSortIndex, and reads the resulting files back with Items. Write
 * faults injected through plat::io::fault check that a failed build or save leaves either the
 * whole result or the earlier files. Two forked processes check that concurrent saves lose
 * nothing, and the fixture's destructor requires every index handle to be closed.
 */
#include "storage/SaveMarkTesting.h"
#include "storage/LineIndexes.h"
#include "storage/EntrySave.h"

#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/Progress.h"

#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"

#include "platform/FileIoTesting.h"

#include "TestSupport.h"

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <set>
#include <vector>

using namespace qiv;
using namespace qivtest;
namespace fault = plat::io::fault;

namespace {

using KeyList = std::vector<std::pair<std::string, int32_t>>;

// The sort's work index in these tests.
constexpr const char* kSortWork = "sortwork.wdx";

// One entry for Make: its status value and its line texts in order. The tests use 5 for rows the
// builds index, and 9 for rows the builds skip.
struct Row {
  float status;
  std::vector<std::string> lines;  // lines 0, 1, ...
};

// Progress view that keeps the message of each ShowProgress call and counts CloseProgress calls,
// so a test can check that a build shows one message and closes its box once.
struct RecordingView : ProgressView {
  std::vector<std::string> shown;
  int closed = 0;
  void ShowProgress(double, double, const std::string& message, bool) override { shown.push_back(message); }
  void SetProgressValue(double) override {}
  void CloseProgress() override { ++closed; }
};

struct ListDouble : KeyedLineList {
  std::vector<std::pair<std::string, int32_t>> items;
  int index = -1;
  void AddItem(const std::string& text, int32_t data) override { items.push_back({text, data}); }
  int ItemCount() const override { return int(items.size()); }
  void SetListIndex(int i) override { index = i; }
};

// Fixture shared by every test below; Make, Items and Files work on the directory and catalog
// state that StorageTest provides.
struct LineIndexTest : StorageTest {
  // A catalog NAME with the given widths and keyed lines, holding rows.
  void Make(const std::string& name, const std::vector<int>& widths, const std::set<int>& keyed,
            const std::vector<Row>& rows) {
    // Starts from the catalog defaults, then overrides widths and keyed lines; the record length
    // is recomputed afterwards so it matches the new widths.
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, name, defs, h);
    for (size_t i = 0; i < widths.size(); ++i) h.LineLengths[i] = int16_t(widths[i]);
    for (int k : keyed) defs[size_t(k)].LineType = kLineKeyed;
    h.RecordLength = int16_t(RecordLengthFor(h));
    // The catalog must be open and recorded in st.Catalog before the rows are written, because
    // WriteEntry and WriteCatalogHeader take its file number.
    CreateCatalog(st, Path(name), defs, h);
    const int16_t no = OpenCatalog(st, dir, name);
    ASSERT_GT(no, 0);
    st.Catalog.CatalogName = name;
    st.Catalog.CatalogFileNo = no;
    // Entries are numbered from 1 in row order; the final value of n becomes the header's count,
    // so an empty row list leaves a count of 0.
    float n = 0;
    for (const Row& r : rows) {
      EntryRecord e;
      e.Status = r.status;
      for (size_t i = 0; i < r.lines.size(); ++i) e.Lines[i] = r.lines[i];
      ASSERT_EQ(WriteEntry(::qiv::TestChange(st, no), st, e, st.Catalog.CurrentHeader, ++n, no), 0);
    }
    st.Catalog.CurrentHeader.EntryCount = n;
    ASSERT_EQ(WriteCatalogHeader(::qiv::TestChange(st, no), st, no, st.Catalog.CurrentHeader), 0);
  }

  // Every item of an index file: key and entry, in order.
  std::vector<std::pair<std::string, int32_t>> Items(const std::string& file) {
    std::vector<std::pair<std::string, int32_t>> out;
    int16_t h;
    EXPECT_EQ(qivlib::OpenNDX(h, Path(file), qivlib::kOpenExisting), qivlib::IDX_OK) << file;
    int32_t e;
    for (int16_t rc = qivlib::GetFirst(h, e); rc == qivlib::IDX_OK; rc = qivlib::GetNext(h, e)) {
      std::string k;
      qivlib::GetCurrentKey(h, k, e);
      out.push_back({k, e});
    }
    qivlib::CloseNDX(h);
    return out;
  }

  // Snapshot of file names in the catalog directory, used to prove that a refused build created or
  // removed nothing.
  std::set<std::string> Files() {
    std::set<std::string> out;
    for (auto& f : std::filesystem::directory_iterator(dir)) out.insert(f.path().filename().string());
    return out;
  }

  // Detaches any progress view first, because a test's local RecordingView is already destroyed by
  // the time the fixture is. Then fails the test if it left an index handle open.
  ~LineIndexTest() override {
    st.Progress.SetView(nullptr);
    EXPECT_EQ(qivlib::indextest::OpenHandleCount(), 0);
  }
};



TEST(IndexNames, SixCharactersThenTheLineInTwoDigits) {
  const struct {
    const char* name;
    int16_t line;
    const char* file;
  } cases[] = {
      {"BOOKS", 3, "BOOKSX03.WDX"}, {"CATALOG1", 12, "CATALO12.WDX"}, {"CATALOG1", 0, "CATALO00.WDX"},
      {"AB", 20, "ABXXXX20.WDX"},   {"Recipes", 7, "Recipe07.WDX"},
  };
  for (auto& c : cases) EXPECT_EQ(IndexFileName(c.line, c.name), c.file);
}

TEST_F(LineIndexTest, KeyRulesAndSortKeys) {
  // A line key keeps only the first 24 characters, and LineKeyOf keeps trailing blanks as given.
  EXPECT_EQ(LineKeyOf(Pad("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 30)), "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(LineKeyOf("ab   "), "ab   ");

  CatalogHeader h;
  h.LineLengths[0] = 10;
  h.LineLengths[1] = 30;
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortLevelCount = 2; });
  st.Catalog.SortLines[0] = 0;
  st.Catalog.SortLines[1] = 1;
  EntryLines lines;
  lines[0] = Pad("Smith", 10);
  lines[1] = Pad("John Jacob Jingleheimer Schmidt", 30);
  // Each sort level adds its line's text, cut to 24 characters, followed by the character 1. Here
  // that is 10 + 1 + 24 + 1 = 36 characters.
  const std::string key = SortKeyOf(st.Catalog, lines, h);
  EXPECT_EQ(key.size(), 36u);
  EXPECT_EQ(key, Pad("Smith", 10) + "\x01" + "John Jacob Jingleheimer " + "\x01");
  // SortKeyLength counts only the line widths, each capped at 24, without the separators: 10 + 24
  // = 34.
  EXPECT_EQ(SortKeyLength(st.Catalog, h), 34);
  // A level on a line not in use (or on no line) gives the character 1 alone.
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortLevelCount = 3; });
  st.Catalog.SortLines[2] = 5;
  EXPECT_EQ(SortKeyOf(st.Catalog, lines, h), key + "\x01");
  st.Catalog.SortLines[2] = -1;
  EXPECT_EQ(SortKeyOf(st.Catalog, lines, h), key + "\x01");
  // The unused third level adds 1 to the length (34 + 1 = 35), matching the lone character 1 that
  // the key gains.
  EXPECT_EQ(SortKeyLength(st.Catalog, h), 35);
}

TEST_F(LineIndexTest, OverlongSortKeysAreRefusedBeforeAnyFileIsTouched) {
  // Four 24-wide lines plus a 3-wide line give a five-level length of 24×4 + 3 = 99. The sixth
  // line is 1 wide, which pushes the length past the accepted size later in this test.
  Make("LIMIT", {24, 24, 24, 24, 3, 1}, {0}, {{5, {"a", "b", "c", "d", "e", "f"}}});
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortLevelCount = 5; });
  for (int i = 0; i < 5; ++i) st.Catalog.SortLines[size_t(i)] = int16_t(i);
  EXPECT_EQ(SortKeyLength(st.Catalog, st.Catalog.CurrentHeader), 99);
  BuildSortIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CurrentHeader,
                 st.Catalog.CatalogFileNo, Path(kSortWork));
  EXPECT_EQ(st.Progress.state.ProgressCancel, 0);
  KeyList built = Items(kSortWork);
  ASSERT_EQ(built.size(), 1u);
  // The single built key has 99 characters of text plus five separators, 104 in all.
  EXPECT_EQ(built[0].first.size(), 104u);
  std::filesystem::remove(Path(kSortWork));

  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortLevelCount = 6; });
  st.Catalog.SortLines[5] = 5;
  const auto before = Files();
  // Answers the refusal box that the next build is expected to show.
  ui.PushAnswer(plat::MsgResult::OK);
  BuildSortIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CurrentHeader,
                 st.Catalog.CatalogFileNo, Path(kSortWork));
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Too many fields been selected. The maximum index length has been exceeded. "});
  EXPECT_EQ(st.Progress.state.ProgressCancel, -1);
  // With six levels the length is 100; the build refuses it, sets ProgressCancel to -1, and leaves
  // the directory exactly as it was.
  EXPECT_EQ(Files(), before);
}

TEST_F(LineIndexTest, SavesKeepEveryKeyedLineUpToDate) {
  Make("BOOKS", {8, 30, 5, 0, 12}, {1, 2, 4},
       {{5, {"1", "The Hobbit", "tolk", "", "Fantasy"}},
        {9, {"2", "Deleted Book", "gone", "", "Horror"}},
        {5, {"3", "a book whose title runs past twenty-four", "ab   ", "", "fantasy"}}});
  IndexTable slots;
  // A save of a new entry 4 and an edit of entry 1, as the main window does.
  OpenCatalogIndexes(st, slots);
  ASSERT_EQ(st.Indexes.OpenIndexCount, 3);
  EXPECT_EQ(slots[1].Line, 1);
  EXPECT_EQ(slots[3].Line, 4);
  EntryLines e1, e3, e4, e1new;
  e1[1] = Pad("The Hobbit", 30);
  e1[2] = "tolk ";
  e1[4] = Pad("Fantasy", 12);
  e3[1] = Pad("a book whose title runs past twenty-four", 30);
  e3[2] = "ab   ";
  e3[4] = Pad("fantasy", 12);
  e4[1] = Pad("Zen", 30);
  e4[2] = "pirsi";
  e4[4] = Pad("Philosophy", 12);
  AddEntryKeys(::qiv::TestChange(st), st, slots, e1, 1);
  AddEntryKeys(::qiv::TestChange(st), st, slots, e3, 3);
  AddEntryKeys(::qiv::TestChange(st), st, slots, e4, 4);
  // Closing and reopening between the adds and the edit mirrors two separate saves; an edit
  // removes the entry's old keys before adding the new ones.
  CloseAllIndexes(st.Indexes, slots);
  e1new = e1;
  e1new[1] = Pad("Hobbit, The", 30);
  OpenCatalogIndexes(st, slots);
  RemoveEntryKeys(::qiv::TestChange(st), st, slots, e1, 1);
  AddEntryKeys(::qiv::TestChange(st), st, slots, e1new, 1);
  CloseAllIndexes(st.Indexes, slots);
  // Keys are trimmed of trailing blanks and cut at 24 characters, so the long title ends at
  // "runs". The order ignores case: "a book…" sorts before "Hobbit, The".
  EXPECT_EQ(Items("BOOKSX01.WDX"), (KeyList{{"a book whose title runs", 3}, {"Hobbit, The", 1}, {"Zen", 4}}));
  EXPECT_EQ(Items("BOOKSX02.WDX"), (KeyList{{"ab", 3}, {"pirsi", 4}, {"tolk", 1}}));
  // Keys that differ only in case both stay; Fantasy (entry 1) comes before fantasy (entry 3).
  EXPECT_EQ(Items("BOOKSX04.WDX"), (KeyList{{"Fantasy", 1}, {"fantasy", 3}, {"Philosophy", 4}}));

  // A rebuild of one line (blanks kept) gives the same keys; deleted
  // entries get none.
  BuildLineIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, 2, st.Catalog.CurrentHeader,
                 st.Catalog.CatalogFileNo, st.Catalog.CatalogName);
  // The rebuild reads the data file, which holds only entries 1 to 3. Entry 2 has status 9 and
  // entry 4 was never written there, so only entries 3 and 1 keep keys.
  EXPECT_EQ(Items("BOOKSX02.WDX"), (KeyList{{"ab", 3}, {"tolk", 1}}));
  OpenCatalogIndexes(st, slots);
  RemoveEntryKeys(::qiv::TestChange(st), st, slots, e3, 3);  // trimmed key, built with blanks
  CloseAllIndexes(st.Indexes, slots);
  EXPECT_EQ(Items("BOOKSX02.WDX"), (KeyList{{"tolk", 1}}));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(LineIndexTest, ASortedCatalogsFirstLevelIndexHoldsSortKeys) {
  Make("SORTED", {6, 6, 0, 0, 4}, {1, 4}, {});
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
    v.SortFlag = 1.0f;
    v.SortLevelCount = 2;
  });
  st.Catalog.SortLines[0] = 4;
  st.Catalog.SortLines[1] = 1;
  IndexTable slots;
  OpenCatalogIndexes(st, slots);
  EntryLines e;
  e[1] = "Jones ";
  e[4] = "NY  ";
  AddEntryKeys(::qiv::TestChange(st), st, slots, e, 7);
  CloseAllIndexes(st.Indexes, slots);
  EXPECT_EQ(Items("SORTED04.WDX"), (KeyList{{"NY  \x01Jones \x01", 7}}));
  EXPECT_EQ(Items("SORTED01.WDX"), (KeyList{{"Jones", 7}}));
  // The same entry removed again finds both keys.
  OpenCatalogIndexes(st, slots);
  RemoveEntryKeys(::qiv::TestChange(st), st, slots, e, 7);
  CloseAllIndexes(st.Indexes, slots);
  // Removing the same entry recomputes the same sort key, so both indexes end up empty.
  EXPECT_TRUE(Items("SORTED04.WDX").empty());
  EXPECT_TRUE(Items("SORTED01.WDX").empty());
  // Unsorted: line keys everywhere.
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortFlag = 0; });
  OpenCatalogIndexes(st, slots);
  AddEntryKeys(::qiv::TestChange(st), st, slots, e, 7);
  CloseAllIndexes(st.Indexes, slots);
  EXPECT_EQ(Items("SORTED04.WDX"), (KeyList{{"NY", 7}}));
}

TEST_F(LineIndexTest, OpenFailuresAndEmptyIndexes) {
  Make("ERR", {5, 5}, {0, 1}, {});
  // A missing index is created empty; its first entry is "none", silently.
  int16_t h = -1;
  // IdxOpen returns -1 on success and creates the missing file. On an empty index IdxFirst,
  // IdxNext and IdxFind all return 0 without showing a box.
  EXPECT_EQ(IdxOpen(Path("NEW.WDX"), h, 0), -1);
  EXPECT_GT(h, 0);
  EXPECT_EQ(IdxFirst(h), 0);
  EXPECT_EQ(IdxNext(h), 0);
  EXPECT_EQ(IdxFind(h, "x"), 0);
  IdxClose(h);
  EXPECT_TRUE(Exists(Path("NEW.WDX")));

  // CreateAllIndexes without keyed lines.
  LineDefTable plain;
  IndexTable slots;
  // With no keyed lines nothing is opened and the result is 0; with keyed lines the same call
  // returns -1, which ASSERT_TRUE elsewhere treats as success.
  EXPECT_EQ(CreateAllIndexes(::qiv::TestChange(st), st, slots, plain, st.Catalog.CurrentHeader), 0);
  EXPECT_EQ(st.Indexes.OpenIndexCount, 0);

  // A damaged index: the box, -1 in its slot, and the later operations
  // report through their own messages.
  WriteFile(Path("ERRXXX01.WDX"), std::string(9000, 'z'));
  // Three answers, one each for the open box, the failed add and the failed close that follow.
  for (int i = 0; i < 3; ++i) ui.PushAnswer(plat::MsgResult::OK);
  OpenCatalogIndexes(st, slots);
  // The damaged index still counts toward OpenIndexCount, but its slot holds handle -1 while the
  // good one gets a real handle.
  ASSERT_EQ(st.Indexes.OpenIndexCount, 2);
  EXPECT_GT(slots[1].Handle, 0);
  EXPECT_EQ(slots[2].Handle, -1);
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].title, "ERROR OPENING INDEX FILE");
  EXPECT_EQ(ui.Transcript()[0].text, Path("ERRXXX01.WDX") + "\nIt is not an index file, or it is damaged.");
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Exclamation);
  EntryLines e;
  e[0] = "a    ";
  e[1] = "b    ";
  AddEntryKeys(::qiv::TestChange(st), st, slots, e, 1);
  // Entry 2 has no key in either index, so this removal fails without a message; only the add and
  // the close report against the -1 slot.
  RemoveEntryKeys(::qiv::TestChange(st), st, slots, e, 2);  // silent
  CloseAllIndexes(st.Indexes, slots);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{ui.Transcript()[0].text, "Error adding Key to Index",
                                                     "Error Closing Index File"}));
  // The good index still receives its trimmed key even though the other slot failed.
  EXPECT_EQ(Items("ERRXXX00.WDX"), (KeyList{{"a", 1}}));

  // A re-index creates it anew; a user's stop deletes every index file.
  ui.ClearTranscript();
  // Re-creating the indexes replaces the damaged file with a new empty one, so both files read
  // back empty.
  EXPECT_EQ(CreateAllIndexes(::qiv::TestChange(st), st, slots, st.Catalog.LineDefs, st.Catalog.CurrentHeader), -1);
  CloseAllIndexes(st.Indexes, slots);
  EXPECT_TRUE(Items("ERRXXX00.WDX").empty());
  EXPECT_TRUE(Items("ERRXXX01.WDX").empty());
  // Removes the index files of every keyed line; neither file is left afterwards and no message is
  // shown.
  DeleteAllIndexFiles(st);
  EXPECT_FALSE(Exists(Path("ERRXXX00.WDX")));
  EXPECT_FALSE(Exists(Path("ERRXXX01.WDX")));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(LineIndexTest, BuildingOverNoEntriesGivesAnEmptyIndex) {
  // A catalog with a count of 0: the build must make an empty index without showing a box or
  // leaving the UI busy.
  Make("NONE", {5}, {0}, {});
  BuildLineIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, 0, st.Catalog.CurrentHeader,
                 st.Catalog.CatalogFileNo, st.Catalog.CatalogName);
  EXPECT_TRUE(Items("NONEXX00.WDX").empty());
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_FALSE(ui.IsBusy());
}

TEST_F(LineIndexTest, SortIndexBuildsInSortOrderAndACancelDeletesIt) {
  std::vector<Row> rows;
  for (int i = 0; i < 400; ++i)
    rows.push_back({i % 10 == 3 ? 9.0f : 5.0f, {"N" + std::to_string(1000 - i), i % 2 ? "odd" : "even"}});
  Make("CAT", {6, 4}, {0}, rows);
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortLevelCount = 2; });
  st.Catalog.SortLines[0] = 1;
  st.Catalog.SortLines[1] = 0;
  RecordingView view;
  st.Progress.SetView(&view);
  BuildSortIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CurrentHeader,
                 st.Catalog.CatalogFileNo, Path(kSortWork));
  EXPECT_EQ(st.Progress.state.ProgressCancel, 0);
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_EQ(view.shown[0],
            "Building a new index for the top line in the sorted order.  The other indexes will not be changed.");
  EXPECT_EQ(view.closed, 1);
  KeyList built = Items(kSortWork);
  ASSERT_EQ(built.size(), 360u);
  EXPECT_EQ(built.front(), (std::pair<std::string, int32_t>{"even\x01N1000 \x01", 1}));
  EXPECT_EQ(built.back(), (std::pair<std::string, int32_t>{"odd \x01N999  \x01", 2}));

  // Cancel half-way: the work file goes, with its message.
  int pumps = 0;
  ui.PushAnswer(plat::MsgResult::OK);
  // Presses cancel on the 50th UI pump during the build; the build then stops, deletes its work
  // file and shows "Sorting stopped. ".
  ui.onPump = [&] {
    if (++pumps == 50) st.Progress.CancelPressed();
  };
  BuildSortIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CurrentHeader,
                 st.Catalog.CatalogFileNo, Path(kSortWork));
  ui.onPump = nullptr;
  EXPECT_EQ(st.Progress.state.ProgressCancel, -1);
  EXPECT_FALSE(Exists(Path(kSortWork)));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Sorting stopped. "});
}

// A line index rebuilt over an existing one whose keys spill from the bulk
// buffer to its scratch file: a write failing anywhere (once) either lets
// the build finish whole or leaves the index holding the keys it held.
TEST_F(LineIndexTest, ALineIndexBuildFailingAtAnyWriteIsWholeOrLeavesTheOldIndex) {
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) rows.push_back({5.0f, {"Title " + std::to_string(1000 - i)}});
  // 300 keyed entries give the 256-byte bulk buffer enough keys to spill to its scratch file
  // several times.
  Make("SPILL", {20}, {0}, rows);
  ASSERT_TRUE(BuildLineIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, 0, st.Catalog.CurrentHeader,
                             st.Catalog.CatalogFileNo, "SPILL"));
  const std::string index = IndexFileName(0, "SPILL");
  const KeyList keys = Items(index);
  // A small buffer makes the rebuild spill, so the fault loop also covers writes to the scratch
  // file.
  qivlib::indextest::SetBulkBufferLimit(256);  // a few keys a run
  namespace fault = plat::io::fault;
  fault::ClearFaults();
  ASSERT_TRUE(BuildLineIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, 0, st.Catalog.CurrentHeader,
                             st.Catalog.CatalogFileNo, "SPILL"));
  // The clean rebuild counts the writes a build makes; the loop then fails each one of them in
  // turn, once.
  const int64_t writes = fault::CallCount(fault::Op::Write);
  ASSERT_EQ(Items(index), keys);
  for (int64_t n = 1; n <= writes; ++n) {
    {
      fault::ScopedFaults faults;
      fault::FailNthCall(n, ENOSPC, false, fault::Op::Write);
      // Lets the injected failure's message boxes take their default answers instead of waiting.
      ui.answerDefaults = true;
      BuildLineIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, 0, st.Catalog.CurrentHeader,
                     st.Catalog.CatalogFileNo, "SPILL");
    }
    // The data never changes, so a finished rebuild and a preserved old index hold the same keys;
    // any difference means a partial index was left.
    EXPECT_EQ(Items(index), keys) << "write " << n;
  }
  // Clears the bulk limit set above for the tests that follow.
  qivlib::indextest::SetBulkBufferLimit(0);
}

// The sort's work index with its keys spilling to the scratch file: a
// write failing anywhere (once) gives an index holding every key, or no
// index and a stopped sort.
TEST_F(LineIndexTest, ASortIndexBuildFailingAtAnyWriteHoldsEveryKeyOrIsGone) {
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) rows.push_back({5.0f, {"Title " + std::to_string(1000 - i)}});
  Make("SPILL", {20}, {0}, rows);
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortLevelCount = 1; });
  st.Catalog.SortLines[0] = 0;
  qivlib::indextest::SetBulkBufferLimit(256);
  namespace fault = plat::io::fault;
  fault::ClearFaults();
  ASSERT_EQ(BuildSortIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CurrentHeader,
                           st.Catalog.CatalogFileNo, Path(kSortWork)),
            SortIndexBuild::Built);
  const int64_t writes = fault::CallCount(fault::Op::Write);
  const KeyList keys = Items(kSortWork);
  ASSERT_EQ(keys.size(), 300u);
  for (int64_t n = 1; n <= writes; ++n) {
    // Each attempt starts with no work file and a cleared cancel flag, because a failed attempt
    // leaves ProgressCancel at -1.
    std::filesystem::remove(Path(kSortWork));
    st.Progress.state.ProgressCancel = 0;
    SortIndexBuild built;
    {
      fault::ScopedFaults faults;
      fault::FailNthCall(n, ENOSPC, false, fault::Op::Write);
      ui.answerDefaults = true;
      built = BuildSortIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CurrentHeader,
                             st.Catalog.CatalogFileNo, Path(kSortWork));
    }
    // A failed write may still let the build finish; in that case every key must be present,
    // otherwise the build must report Failed, remove the file and mark the sort stopped.
    if (built == SortIndexBuild::Built) {
      EXPECT_EQ(Items(kSortWork), keys) << "write " << n;
    } else {
      EXPECT_EQ(built, SortIndexBuild::Failed) << "write " << n;
      EXPECT_FALSE(Exists(Path(kSortWork))) << "write " << n;
      EXPECT_EQ(st.Progress.state.ProgressCancel, -1) << "write " << n;
    }
  }
  qivlib::indextest::SetBulkBufferLimit(0);
}

TEST_F(LineIndexTest, TheScannerReadsWhatReadEntryReads) {
  std::vector<Row> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back(
        {i % 7 ? 5.0f : 9.0f, {"E" + std::to_string(i), i % 5 ? std::string("x") : std::string("\0abc", 4), "z"}});
  Make("SCAN", {70, 4, 0, 9}, {0}, rows);
  // The count says 3005, but only 3000 entries were written; both readers must agree on the five
  // slots past the end of the file.
  st.Catalog.CurrentHeader.EntryCount = 3005;  // the last five lie past the end of the file
  EntryScanner scan(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
  EntryRecord a, b;
  // Jumps from the last entry back to the first two before the full sweep, so a buffered block
  // must be refilled when it does not hold the requested entry.
  for (int64_t n : {int64_t(3005), int64_t(1), int64_t(2)}) {
    ASSERT_EQ(scan.Read(a, n), -1);
    ASSERT_EQ(ReadEntry(st, b, st.Catalog.CurrentHeader, float(n), st.Catalog.CatalogFileNo), -1);
    EXPECT_EQ(a.Lines, b.Lines);
  }
  for (int64_t n = 1; n <= 3005; ++n) {
    ASSERT_EQ(scan.Read(a, n), -1);
    ASSERT_EQ(ReadEntry(st, b, st.Catalog.CurrentHeader, float(n), st.Catalog.CatalogFileNo), -1);
    ASSERT_EQ(a.Status, b.Status) << n;
    ASSERT_EQ(a.Lines, b.Lines) << n;
    ASSERT_EQ(a.NextEntry, b.NextEntry);
    ASSERT_EQ(a.PrevEntry, b.PrevEntry);
    ASSERT_EQ(a.MemoNo, b.MemoNo);
  }
  // Entry 0 is not a valid number, so Read returns 0 instead of -1.
  EXPECT_EQ(scan.Read(a, 0), 0);
  // Walking down reads a block that ends at the entry, not one per entry.
  EntryScanner down(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
  for (int64_t n = 3005; n >= 1; --n) {
    ASSERT_EQ(down.Read(a, n), -1);
    ASSERT_EQ(ReadEntry(st, b, st.Catalog.CurrentHeader, float(n), st.Catalog.CatalogFileNo), -1);
    ASSERT_EQ(a.Lines, b.Lines) << n;
  }
  // A downward walk may fill its buffer at most twice for 3005 entries, proving each fill reaches
  // back from the requested entry rather than forward from it.
  EXPECT_LE(down.Fills(), 2);
  // File number 99 is not open, so a read fails with 0.
  EntryScanner closed(st, st.Catalog.CurrentHeader, 99);
  EXPECT_EQ(closed.Read(a, 1), 0);
}

TEST_F(LineIndexTest, KeyedLineListSelectsTheSearchLine) {
  LineDefTable defs;
  // Names are padded to 14 characters; the list shows them as stored.
  for (int i = 0; i < kLineCount; ++i) defs[size_t(i)].Name = Pad("Line " + std::to_string(i + 1), 14);
  st.Catalog.LineDefs = defs;
  ListDouble none;
  // With no keyed lines the list stays empty and no selection is made.
  FillKeyedLineList(st.Catalog, st.Search, none);
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(none.index, -1);

  st.Catalog.LineDefs[2].LineType = kLineKeyed;
  st.Catalog.LineDefs[5].LineType = kLineKeyedTotaled;
  st.Catalog.LineDefs[9].LineType = kLineKeyed;
  st.Catalog.LineDefs[7].LineType = kLineTotaled;
  const struct {
    int16_t searchLine;
    int index;
  } cases[] = {{5, 1}, {9, 2}, {3, 0}, {7, 0}};
  for (auto& c : cases) {
    st.Search.Line = c.searchLine;
    ListDouble list;
    FillKeyedLineList(st.Catalog, st.Search, list);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0], (std::pair<std::string, int32_t>{"Line 3        ", 2}));
    EXPECT_EQ(list.items[1].second, 5);
    EXPECT_EQ(list.items[2].second, 9);
    EXPECT_EQ(list.index, c.index) << c.searchLine;
  }
}

}  // namespace

// ---------------------------------------------------------------- SaveEntry

namespace {

// Four-byte field values the expected file images are spliced from: kMbf0 for the zero next,
// previous and memo fields, kMbf5 for the status in Slot, and kMbf3 for the header's first four
// bytes once the count reaches 3.
const std::string kMbf0(4, '\0');
const std::string kMbf3("\x00\x00\x40\x82", 4);
const std::string kMbf5("\x00\x00\x20\x83", 4);

// A slot of a catalog with lines 8 and 12 wide: status, the lines, next,
// previous and memo (0), zeros up to the 54-byte record.
std::string Slot(const std::string& l0, const std::string& l1) {
  // 4 + 8 + 12 + 4 + 4 + 4 = 36 bytes of fields, zero-padded to the 54-byte record that
  // RecordLengthFor gives these widths.
  std::string s = kMbf5 + Pad(l0, 8) + Pad(l1, 12) + kMbf0 + kMbf0 + kMbf0;
  s.resize(54, '\0');
  return s;
}

}  // namespace

TEST_F(LineIndexTest, SaveEntryWritesTheEntryAndMovesItsKeys) {
  Make("BOOKS", {8, 12}, {1}, {{5, {"1", "Hobbit"}}, {5, {"2", "Dune"}}});
  {
    IndexTable slots;
    OpenCatalogIndexes(st, slots);
    AddEntryKeys(::qiv::TestChange(st), st, slots, {Pad("1", 8), Pad("Hobbit", 12)}, 1);
    AddEntryKeys(::qiv::TestChange(st), st, slots, {Pad("2", 8), Pad("Dune", 12)}, 2);
    CloseAllIndexes(st.Indexes, slots);
  }
  std::string dat = ReadFile(Path("BOOKS.DAT"));
  // The data file holds the header in slot 0 and the two entries, so entry n starts at byte n×54.
  ASSERT_EQ(dat.size(), 3 * 54u);

  // An edit of a deleted entry: saved active, the old key replaced.
  EntryRecord old;
  ASSERT_EQ(ReadEntry(st, old, st.Catalog.CurrentHeader, 1, st.Catalog.CatalogFileNo), -1);
  SaveResult r = SaveEntry(st, 1, EntryEdit(old).SetLine(1, "Hobbit, The").SetStatus(kStatusActive));
  EXPECT_TRUE(r.Saved());
  EXPECT_EQ(r.Entry.Status, kStatusActive);
  dat.replace(54, 54, Slot("1", "Hobbit, The"));
  EXPECT_EQ(ReadFile(Path("BOOKS.DAT")), dat);
  EXPECT_EQ(Items("BOOKSX01.WDX"), (KeyList{{"Dune", 2}, {"Hobbit, The", 1}}));

  // A new entry: the slot after the last, the count raised in the header.
  const EntryEdit e3 = EntryEdit().SetLine(0, "3").SetLine(1, "Zen");
  // Saving entry 3 appends a slot and raises the header's count, which also changes the header's
  // first four bytes in the expected image.
  r = SaveEntry(st, 3, e3);
  EXPECT_TRUE(r.Saved());
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 3.0f);
  dat.replace(0, 4, kMbf3);
  dat += Slot("3", "Zen");
  EXPECT_EQ(ReadFile(Path("BOOKS.DAT")), dat);
  EXPECT_EQ(Items("BOOKSX01.WDX"), (KeyList{{"Dune", 2}, {"Hobbit, The", 1}, {"Zen", 3}}));

  // Read-only: nothing at all.
  st.Catalog.CatalogReadOnly = -1;
  const std::string wdx = ReadFile(Path("BOOKSX01.WDX"));
  EXPECT_EQ(SaveEntry(st, 4, e3).Outcome, SaveOutcome::ReadOnly);
  EXPECT_EQ(ReadFile(Path("BOOKS.DAT")), dat);
  EXPECT_EQ(ReadFile(Path("BOOKSX01.WDX")), wdx);
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(LineIndexTest, ASaveWhoseIndexUpdateFailsIsReportedAndUndone) {
  // Both lines are keyed here, so a save writes the entry, the header and two indexes, and more
  // writes are at risk than in the previous test.
  Make("BOOKS", {8, 12}, {0, 1}, {{5, {"1", "Hobbit"}}, {5, {"2", "Dune"}}});
  {
    IndexTable slots;
    OpenCatalogIndexes(st, slots);
    AddEntryKeys(::qiv::TestChange(st), st, slots, {Pad("1", 8), Pad("Hobbit", 12)}, 1);
    AddEntryKeys(::qiv::TestChange(st), st, slots, {Pad("2", 8), Pad("Dune", 12)}, 2);
    CloseAllIndexes(st.Indexes, slots);
  }
  const std::string dat = ReadFile(Path("BOOKS.DAT"));
  const std::string wdx0 = ReadFile(Path("BOOKSX00.WDX")), wdx1 = ReadFile(Path("BOOKSX01.WDX"));
  const KeyList keys0 = Items("BOOKSX00.WDX"), keys1 = Items("BOOKSX01.WDX");
  // Every library message during the fault runs takes its default answer, however many are shown.
  ui.answerDefaults = true;  // the library's messages, as many as there are

  // Puts back the data file, both indexes and the in-memory count, so each attempt starts from the
  // same two-entry catalog.
  auto restore = [&] {
    WriteFile(Path("BOOKS.DAT"), dat);
    WriteFile(Path("BOOKSX00.WDX"), wdx0);
    WriteFile(Path("BOOKSX01.WDX"), wdx1);
    st.Catalog.CurrentHeader.EntryCount = 2;
  };
  // An edit of entry 1 and a new entry 3, with every write of the save
  // (entry, header, key indexes) failing in turn, once, then for good.
  fault::ScopedFaults clean;
  for (const float n : {1.0f, 3.0f}) {
    EntryRecord old;
    if (n == 1) {
      ASSERT_EQ(ReadEntry(st, old, st.Catalog.CurrentHeader, 1, st.Catalog.CatalogFileNo), -1);
    }
    // Entry 1 is an edit of the stored record; entry 3 is a new record. Both set the same two
    // lines.
    const EntryEdit e = (n == 1 ? EntryEdit(old) : EntryEdit()).SetLine(0, "9").SetLine(1, "Changed");
    restore();
    fault::ClearFaults();
    ASSERT_TRUE(SaveEntry(st, n, e).Saved());
    // A clean save counts its writes; more than two are required so the loop reaches the index
    // writes as well as the entry and header.
    const int64_t calls = fault::CallCount(fault::Op::Write);
    ASSERT_GT(calls, 2);
    for (int64_t at = 1; at <= calls; ++at) {
      for (const bool persistent : {false, true}) {
        SCOPED_TRACE("entry " + std::to_string(int(n)) + " write " + std::to_string(at) +
                     (persistent ? " on" : " once"));
        restore();
        fault::FailNthCall(at, ENOSPC, persistent, fault::Op::Write);
        const SaveResult r = SaveEntry(st, n, e);
        fault::ClearFaults();
        EXPECT_FALSE(r.Saved());
        EXPECT_NE(r.Outcome, SaveOutcome::ReadOnly);
        if (!persistent) {
          // A single failed write must always be undone. A failure that persists may leave the
          // catalog inconsistent, and in that case the state checks are skipped.
          EXPECT_TRUE(r.Consistent) << "one failed write can always be undone";
        }
        // Even a failed save must close every index handle it opened.
        EXPECT_EQ(qivlib::indextest::OpenHandleCount(), 0);
        if (!r.Consistent) continue;
        EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 2.0f);
        EXPECT_EQ(ReadFile(Path("BOOKS.DAT")), dat);
        EXPECT_EQ(Items("BOOKSX00.WDX"), keys0);
        EXPECT_EQ(Items("BOOKSX01.WDX"), keys1);
      }
    }
  }
  // The close's box names the file and the reason after its first line.
  const std::vector<std::string> said = ui.Messages();
  // Some failed close must show a box whose first line is "Error Closing Index File", with further
  // text after it.
  EXPECT_NE(std::find_if(said.begin(), said.end(),
                         [](const std::string& m) { return m.rfind("Error Closing Index File\n", 0) == 0; }),
            said.end());

  // An index that cannot be opened: nothing is written at all.
  restore();
  WriteFile(Path("BOOKSX01.WDX"), "not an index");
  EntryRecord old;
  ASSERT_EQ(ReadEntry(st, old, st.Catalog.CurrentHeader, 2, st.Catalog.CatalogFileNo), -1);
  const SaveResult r = SaveEntry(st, 2, EntryEdit(old).SetLine(1, "Other"));
  EXPECT_EQ(r.Outcome, SaveOutcome::IndexFailed);
  EXPECT_EQ(r.FailedLines, std::vector<int16_t>{1});
  EXPECT_EQ(ReadFile(Path("BOOKS.DAT")), dat);
  EXPECT_EQ(Items("BOOKSX00.WDX"), keys0);
}

// Two programs with the catalog open, each appending entries as the main
// window does (the number after the count it knows) and editing its own
// entries, at the same time: no entry is written over, the count holds
// them all, and the keys equal a rebuild's.
TEST_F(LineIndexTest, TwoProgramsSavingAtOnceLoseNothing) {
  // Each of the two processes edits 20 existing entries and appends 20 new ones, so 80 entries are
  // expected at the end.
  constexpr int kEach = 20;
  std::vector<Row> rows;
  for (int i = 1; i <= 2 * kEach; ++i) rows.push_back({5, {std::to_string(i), "start " + std::to_string(i)}});
  Make("BOOKS", {8, 12}, {0, 1}, rows);
  {
    IndexTable slots;
    OpenCatalogIndexes(st, slots);
    for (int i = 1; i <= 2 * kEach; ++i)
      AddEntryKeys(::qiv::TestChange(st), st, slots, {Pad(std::to_string(i), 8), Pad("start " + std::to_string(i), 12)},
                   float(i));
    CloseAllIndexes(st.Indexes, slots);
  }
  // Closes the parent's handles before forking, so each child opens the catalog through its own
  // file table and state.
  files.CloseAll();
  pid_t kids[2];
  for (int w = 0; w < 2; ++w) {
    kids[w] = fork();
    ASSERT_GE(kids[w], 0);
    if (kids[w] != 0) continue;
    plat::FileTable ownFiles;
    CatalogState own(ownFiles);
    own.Paths.CatalogDir = dir;
    own.Catalog.CatalogName = "BOOKS";
    own.Catalog.CatalogFileNo = OpenCatalog(own, dir, "BOOKS");
    // An open failure makes the child exit with 100; otherwise the exit code is the number of
    // failed reads and saves.
    int failed = own.Catalog.CatalogFileNo > 0 ? 0 : 100;
    for (int k = 1; k <= kEach && !failed; ++k) {
      // Worker 0 edits entries 1 to 20 and worker 1 edits 21 to 40, so the two edits never touch
      // the same entry.
      const float n = float(w * kEach + k);
      EntryRecord old;
      if (ReadEntry(own, old, own.Catalog.CurrentHeader, n, own.Catalog.CatalogFileNo) != -1) ++failed;
      if (!SaveEntry(own, n, EntryEdit(old).SetLine(1, "edit " + std::to_string(int(n)))).Saved()) ++failed;
      const EntryEdit added = EntryEdit()
                                  .SetLine(0, "w" + std::to_string(w))
                                  .SetLine(1, "new " + std::to_string(w) + "-" + std::to_string(k));
      // Each append targets the entry after the count this process knows. The other process may
      // have taken that number already, so the check only requires the saved number to equal the
      // refreshed count.
      const SaveResult r = SaveEntry(own, own.Catalog.CurrentHeader.EntryCount + 1, added);
      if (!r.Saved() || r.EntryNo != own.Catalog.CurrentHeader.EntryCount) ++failed;
    }
    ownFiles.CloseAll();
    // _exit ends the child without running the parent's test-framework teardown, and passes the
    // failure count to waitpid.
    _exit(failed);
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed saves: " << WEXITSTATUS(status);
  }
  st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "BOOKS");
  ASSERT_GT(st.Catalog.CatalogFileNo, 0);
  // Reopening rereads the header, and the count must cover all 40 start entries plus 40 appends.
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, float(4 * kEach));
  std::set<std::string> texts;
  for (int n = 1; n <= 4 * kEach; ++n) {
    EntryRecord e;
    ASSERT_EQ(ReadEntry(st, e, st.Catalog.CurrentHeader, float(n), st.Catalog.CatalogFileNo), -1);
    texts.insert(e.Lines[1]);
  }
  for (int w = 0; w < 2; ++w)
    for (int k = 1; k <= kEach; ++k) {
      EXPECT_TRUE(texts.count(Pad("new " + std::to_string(w) + "-" + std::to_string(k), 12))) << w << " " << k;
      EXPECT_TRUE(texts.count(Pad("edit " + std::to_string(w * kEach + k), 12))) << w << " " << k;
    }
  const KeyList keys0 = Items("BOOKSX00.WDX"), keys1 = Items("BOOKSX01.WDX");
  EXPECT_EQ(keys1.size(), size_t(4 * kEach));
  {
    IndexTable slots;
    // Rebuilding the indexes from the data file must reproduce the keys that the concurrent saves
    // left behind, so neither process lost or duplicated a key.
    ASSERT_TRUE(CreateAllIndexes(::qiv::TestChange(st), st, slots, st.Catalog.LineDefs, st.Catalog.CurrentHeader));
    for (int n = 1; n <= 4 * kEach; ++n) {
      EntryRecord e;
      ReadEntry(st, e, st.Catalog.CurrentHeader, float(n), st.Catalog.CatalogFileNo);
      AddEntryKeys(::qiv::TestChange(st), st, slots, e.Lines, float(n));
    }
    CloseAllIndexes(st.Indexes, slots);
  }
  EXPECT_EQ(Items("BOOKSX00.WDX"), keys0);
  EXPECT_EQ(Items("BOOKSX01.WDX"), keys1);
}

TEST_F(LineIndexTest, TheLinkWriterChangesOnlyTheLinks) {
  std::vector<Row> rows;
  // Every ninth row, starting at i = 0, has status 9, so links are rewritten on entries with
  // either status.
  for (int i = 0; i < 2500; ++i) rows.push_back({i % 9 ? 5.0f : 9.0f, {"E" + std::to_string(i), "x", "z"}});
  Make("LINKS", {20, 4, 0, 6}, {0}, rows);
  // The catalog is closed so the raw file bytes are read as written, then reopened for the writer.
  st.Files->Close(st.Catalog.CatalogFileNo);
  const std::string before = ReadFile(Path("LINKS.DAT"));
  st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "LINKS");
  // Entries come out of order and entries 1, 2 and 3 share a block, so the writer must merge
  // changes into a block it has already buffered.
  const std::vector<int64_t> entries = {2500, 3, 1, 1200, 2};  // any order, blocks met twice
  {
    ::qiv::TestChange change(st);
    EntryLinkWriter w(change, st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
    // Set buffers the new next and previous values; Flush writes them, and both return 0 on
    // success.
    for (int64_t n : entries) ASSERT_EQ(w.Set(n, float(n + 1), float(n - 1)), 0);
    ASSERT_EQ(w.Flush(), 0);
  }
  EntryRecord e;
  for (int64_t n : entries) {
    ASSERT_EQ(ReadEntry(st, e, st.Catalog.CurrentHeader, float(n), st.Catalog.CatalogFileNo), -1);
    EXPECT_EQ(e.NextEntry, float(n + 1));
    EXPECT_EQ(e.PrevEntry, float(n - 1));
  }
  st.Files->Close(st.Catalog.CatalogFileNo);
  std::string after = ReadFile(Path("LINKS.DAT"));
  ASSERT_EQ(after.size(), before.size());
  // The links follow status (4 bytes) and the lines (20 + 4 + 0 + 6), so they start 34 bytes into
  // each record and take 8 bytes.
  const size_t record = size_t(st.Catalog.CurrentHeader.RecordLength), links = 4 + 20 + 4 + 6;
  // Copying the old link bytes back must restore the file exactly, proving nothing outside those 8
  // bytes per entry changed.
  for (int64_t n : entries) after.replace(size_t(n) * record + links, 8, before, size_t(n) * record + links, 8);
  EXPECT_EQ(after, before);

  // A read-only catalog's file is left alone.
  st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "LINKS");
  // With the catalog read-only, Set and Flush still return 0 but write nothing, so entry 7's next
  // link reads back as 0.
  st.Catalog.CatalogReadOnly = -1;
  {
    ::qiv::TestChange change(st);
    EntryLinkWriter w(change, st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
    ASSERT_EQ(w.Set(7, 1, 1), 0);
    EXPECT_EQ(w.Flush(), 0);
  }
  ASSERT_EQ(ReadEntry(st, e, st.Catalog.CurrentHeader, 7, st.Catalog.CatalogFileNo), -1);
  EXPECT_EQ(e.NextEntry, 0);
  // Clears the read-only flag again before the fixture is torn down.
  st.Catalog.CatalogReadOnly = 0;
}
