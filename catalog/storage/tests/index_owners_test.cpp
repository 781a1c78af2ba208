// Catalogs of one folder whose index files bear the same names: no road
// makes one beside another, and in a folder that holds two (files brought
// from elsewhere) neither reads nor writes the other's keys.
#include "storage/SaveMarkTesting.h"
#include "storage/IndexOwners.h"

#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"

#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"

#include "TestSupport.h"

#include <filesystem>
#include <set>
#include <vector>

using namespace qiv;
using namespace qivtest;

namespace {

using KeyList = std::vector<std::pair<std::string, int32_t>>;

struct IndexOwnersTest : StorageTest {
  // Catalog name of folder with line 0 (20 wide) keyed, holding titles,
  // its index built as a re-index builds it.
  void Make(const std::string& folder, const std::string& name, const std::vector<std::string>& titles) {
    CatalogState cs{files};
    cs.Paths.CatalogDir = folder;
    LineDefTable defs;
    CatalogHeader h;
    ASSERT_TRUE(NewCatalogDefaults(cs, name, defs, h));
    h.LineLengths[0] = 20;
    defs[0].LineType = kLineKeyed;
    h.RecordLength = int16_t(RecordLengthFor(h));
    ASSERT_EQ(CreateCatalog(cs, JoinPath(folder, name), defs, h), 0);
    Use(cs, folder, name);
    float n = 0;
    for (const std::string& t : titles) {
      EntryRecord e;
      e.Status = kStatusActive;
      e.Lines[0] = t;
      ASSERT_EQ(WriteEntry(TestChange(cs, cs.Catalog.CatalogFileNo), cs, e, cs.Catalog.CurrentHeader, ++n,
                           cs.Catalog.CatalogFileNo),
                0);
    }
    cs.Catalog.CurrentHeader.EntryCount = n;
    ASSERT_EQ(WriteCatalogHeader(TestChange(cs, cs.Catalog.CatalogFileNo), cs, cs.Catalog.CatalogFileNo,
                                 cs.Catalog.CurrentHeader),
              0);
    Reindex(cs);
    files.Close(cs.Catalog.CatalogFileNo);
  }
  void Use(CatalogState& cs, const std::string& folder, const std::string& name) {
    cs.Paths.CatalogDir = folder;
    const int16_t no = OpenCatalog(cs, folder, name);
    ASSERT_GT(no, 0);
    cs.Catalog.CatalogName = name;
    cs.Catalog.CatalogFileNo = no;
  }
  // A re-index: every keyed line's index made anew from the entries.
  void Reindex(CatalogState& cs) {
    IndexTable slots;
    auto change = TestChange(cs, cs.Catalog.CatalogFileNo);
    CreateAllIndexes(change, cs, slots, cs.Catalog.LineDefs, cs.Catalog.CurrentHeader);
    for (float n = 1; n <= cs.Catalog.CurrentHeader.EntryCount; ++n) {
      EntryRecord e;
      ReadEntry(cs, e, cs.Catalog.CurrentHeader, n, cs.Catalog.CatalogFileNo);
      AddEntryKeys(change, cs, slots, e.Lines, n);
    }
    CloseAllIndexes(cs.Indexes, slots);
  }
  KeyList Items(const std::string& path) {
    KeyList out;
    int16_t h;
    EXPECT_EQ(qivlib::OpenNDX(h, path, qivlib::kOpenExisting), qivlib::IDX_OK) << path;
    int32_t e;
    for (int16_t rc = qivlib::GetFirst(h, e); rc == qivlib::IDX_OK; rc = qivlib::GetNext(h, e)) {
      std::string k;
      qivlib::GetCurrentKey(h, k, e);
      out.push_back({k, e});
    }
    qivlib::CloseNDX(h);
    return out;
  }
  std::string Sub(const std::string& name) {
    const std::string d = Path(name);
    std::filesystem::create_directory(d);
    return d;
  }
  // Brings catalog name's entries and settings files from folder into dir
  // (its index files too, when withIndexes: they take the names of the
  // files there).
  void Bring(const std::string& folder, const std::string& name, bool withIndexes) {
    for (const char* ext : {".DAT", ".SET"}) std::filesystem::copy_file(JoinPath(folder, name + ext), Path(name + ext));
    if (withIndexes)
      std::filesystem::copy_file(JoinPath(folder, IndexFileName(0, name)), Path(IndexFileName(0, name)),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  ~IndexOwnersTest() override { EXPECT_EQ(qivlib::indextest::OpenHandleCount(), 0); }
};

// The names whose index files would be another catalog's, and those that
// would not: six characters decide, filled with X, case aside.
TEST_F(IndexOwnersTest, TheRuleRefusesANameWhoseIndexFilesWouldBeAnothersAndSaysWhy) {
  for (const char* name : {"LIBRARY1", "RECORDS", "BOOKS25", "AB", "MUSIC"}) Make(dir, name, {});
  const struct {
    const char* name;
    const char* other;  // "" = may be used
  } rows[] = {
      {"LIBRARY2", "LIBRARY1"},
      {"library3", "LIBRARY1"},
      {"LIBRAR", "LIBRARY1"},
      {"RECORDS2", "RECORDS"},
      {"BOOKS26", "BOOKS25"},
      {"ABXXXX", "AB"},
      {"Music", "MUSIC"},
      {"LIBRAX", ""},
      {"BOOKS", ""},
      {"RECOR", ""},
      {"ABY", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string why = SharedIndexNamesRefusal(dir, row.name);
    if (!*row.other) {
      EXPECT_EQ(why, "");
      continue;
    }
    const std::string other = row.other;
    EXPECT_NE(why.find("the catalog " + other + " there keeps its line indexes in the files " +
                       IndexFileName(0, other)),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("first six characters of its catalog's name"), std::string::npos) << why;
  }
  // A catalog renamed to a name of its own six characters clashes with itself only.
  EXPECT_EQ(SharedIndexNamesRefusal(dir, "LIBRARY9", "LIBRARY1"), "");
}

// The library's own makers refuse such a name too (what a road forgot to
// ask): no file of it is made.
TEST_F(IndexOwnersTest, CreateCatalogAndItsDefaultsRefuseASharedName) {
  Make(dir, "LIBRARY1", {"Dune"});
  LineDefTable defs;
  CatalogHeader h;
  EXPECT_FALSE(NewCatalogDefaults(st, "LIBRARY2", defs, h));
  h.LineLengths[0] = 20;
  h.RecordLength = int16_t(RecordLengthFor(h));
  EXPECT_NE(CreateCatalog(st, Path("LIBRARY2"), defs, h), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("LIBRARY2.DAT")));
  EXPECT_FALSE(std::filesystem::exists(Path("LIBRARY2.SET")));
}

// CATALOG2 brought from elsewhere beside CATALOG1, its index file left
// behind: CATALOG1's index stays CATALOG1's whatever CATALOG2 does.
TEST_F(IndexOwnersTest, ABroughtCatalogNeverTouchesTheKeysOfTheOneBesideIt) {
  Make(dir, "CATALOG1", {"Dune", "Emma"});
  const std::string away = Sub("away");
  Make(away, "CATALOG2", {"Zola"});
  Bring(away, "CATALOG2", false);
  const std::string index = Path("CATALO00.WDX");
  const KeyList mine = Items(index);
  ASSERT_EQ(mine, (KeyList{{"Dune", 1}, {"Emma", 2}}));

  // Told when opened, once; a search refused; a re-index leaves the file.
  for (int box = 0; box < 3; ++box) ui.PushAnswer(plat::MsgResult::OK);
  CatalogState two{files};
  Use(two, dir, "CATALOG2");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], SharedIndexNamesText("CATALOG2", "CATALOG1"));
  // A search of it is refused with a box naming the owner.
  EXPECT_EQ(OpenLineIndex(two.Paths, 0, two.Catalog.CurrentHeader, "CATALOG2", 0), -1);
  EXPECT_NE(ui.Transcript().back().text.find("it belongs to the catalog CATALOG1"), std::string::npos);
  // A save and a delete leave the index out; a re-index leaves it as it is.
  IndexTable slots;
  OpenCatalogIndexes(two, slots);
  EXPECT_EQ(two.Indexes.OpenIndexCount, 0);
  EntryLines lines;
  lines[0] = "Zebra";
  AddEntryKeys(TestChange(two, two.Catalog.CatalogFileNo), two, slots, lines, 1);
  RemoveEntryKeys(TestChange(two, two.Catalog.CatalogFileNo), two, slots, lines, 1);
  CloseAllIndexes(two.Indexes, slots);
  Reindex(two);
  EXPECT_NE(ui.Messages().back().find("CATALO00.WDX was left as it is: it belongs to the catalog CATALOG1"),
            std::string::npos);
  DeleteAllIndexFiles(two);
  EXPECT_EQ(Items(index), mine);
  files.Close(two.Catalog.CatalogFileNo);

  // CATALOG1 reads its own keys as ever (told of CATALOG2 when opened).
  ui.PushAnswer(plat::MsgResult::OK);
  CatalogState one{files};
  Use(one, dir, "CATALOG1");
  const int16_t h = OpenLineIndex(one.Paths, 0, one.Catalog.CurrentHeader, "CATALOG1", 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(IdxFirst(h), 1);
  IdxClose(h);
  files.Close(one.Catalog.CatalogFileNo);
}

// The same brought with its index file, which takes the place of CATALOG1's:
// CATALOG1 now has no index of its own and never reads CATALOG2's keys.
TEST_F(IndexOwnersTest, AnIndexFileBroughtOverAnothersServesOnlyItsOwner) {
  Make(dir, "CATALOG1", {"Dune"});
  const std::string away = Sub("away");
  Make(away, "CATALOG2", {"Zola"});
  Bring(away, "CATALOG2", true);
  ui.PushAnswer(plat::MsgResult::OK);
  ui.PushAnswer(plat::MsgResult::OK);
  CatalogState one{files};
  Use(one, dir, "CATALOG1");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{SharedIndexNamesText("CATALOG1", "CATALOG2")});
  // The re-index leaves CATALOG2's file as it is (and says so).
  EXPECT_EQ(OpenOwnLineIndex(dir, 0, "CATALOG1", 0, false), kOtherCatalogsIndex);
  EXPECT_EQ(OtherOwnerOfIndex(dir, 0, "CATALOG1"), "CATALOG2");
  Reindex(one);
  EXPECT_EQ(Items(Path("CATALO00.WDX")), (KeyList{{"Zola", 1}}));
  files.Close(one.Catalog.CatalogFileNo);
}

// Index files written before owners were kept: each stays its catalog's
// while no other shares its name; two catalogs that share one read neither
// until one is re-indexed, which makes it that one's.
TEST_F(IndexOwnersTest, IndexFilesWithoutAnOwnerStayReadableByTheirCatalog) {
  Make(dir, "CATALOG1", {"Dune"});
  const std::string index = Path("CATALO00.WDX");
  // An old file: the same keys, no owner.
  std::filesystem::remove(index);
  int16_t h;
  ASSERT_EQ(qivlib::OpenNDX(h, index, qivlib::kCreateEmpty), qivlib::IDX_OK);
  ASSERT_EQ(qivlib::AddKey(h, "Dune", 1), qivlib::IDX_OK);
  ASSERT_EQ(qivlib::CloseNDX(h), qivlib::IDX_OK);
  std::string owner = "?";
  ASSERT_EQ(qivlib::ReadIndexOwner(index, owner), qivlib::IDX_OK);
  ASSERT_EQ(owner, "");
  EXPECT_EQ(OtherOwnerOfIndex(dir, 0, "CATALOG1"), "");
  const std::string away = Sub("away");
  Make(away, "CATALOG2", {"Zola"});
  Bring(away, "CATALOG2", false);
  EXPECT_EQ(OtherOwnerOfIndex(dir, 0, "CATALOG1"), "CATALOG2");
  EXPECT_EQ(OtherOwnerOfIndex(dir, 0, "CATALOG2"), "CATALOG1");
  ui.PushAnswer(plat::MsgResult::OK);  // told when opened
  CatalogState one{files};
  Use(one, dir, "CATALOG1");
  Reindex(one);
  ASSERT_EQ(qivlib::ReadIndexOwner(index, owner), qivlib::IDX_OK);
  EXPECT_EQ(owner, "CATALOG1");
  EXPECT_EQ(OtherOwnerOfIndex(dir, 0, "CATALOG2"), "CATALOG1");
  files.Close(one.Catalog.CatalogFileNo);
  // A catalog renamed: the file that records its old name is the new one's.
  std::filesystem::remove(Path("CATALOG2.DAT"));
  std::filesystem::remove(Path("CATALOG2.SET"));
  std::filesystem::rename(Path("CATALOG1.DAT"), Path("CATALOG3.DAT"));
  std::filesystem::rename(Path("CATALOG1.SET"), Path("CATALOG3.SET"));
  EXPECT_EQ(OtherOwnerOfIndex(dir, 0, "CATALOG3"), "");
}

// Each catalog's sort has work files of its own, and the clearing after a
// killed sort takes only that catalog's.
TEST_F(IndexOwnersTest, SortWorkFilesAreEachCatalogsOwn) {
  Make(dir, "ALPHA", {});
  Make(dir, "BRAVO", {});
  const std::string a1 = MakeSortWorkFile(dir, "ALPHA", SortWork::SortIndex);
  const std::string a2 = MakeSortWorkFile(dir, "ALPHA", SortWork::PlainIndex);
  const std::string b1 = MakeSortWorkFile(dir, "BRAVO", SortWork::SortIndex);
  const std::string b2 = MakeSortWorkFile(dir, "BRAVO", SortWork::SortIndex);
  const std::set<std::string> made{a1, a2, b1, b2};
  ASSERT_EQ(made.size(), 4u);
  for (const std::string& f : made) EXPECT_TRUE(std::filesystem::is_regular_file(f)) << f;
  RemoveSortWorkFiles(dir, "ALPHA");
  EXPECT_FALSE(std::filesystem::exists(a1));
  EXPECT_FALSE(std::filesystem::exists(a2));
  EXPECT_TRUE(std::filesystem::exists(b1));
  EXPECT_TRUE(std::filesystem::exists(b2));
  EXPECT_TRUE(std::filesystem::exists(Path("ALPHA.DAT")));
}

}  // namespace
