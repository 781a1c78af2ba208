// The settings block's one table of stored fields, and the rules the held
// settings keep by it: every field of the table is compared, written, read
// and taken over by its part alone; a stored field cannot be assigned in
// memory; only the read under the catalog's lock is taken over, and a
// take-over keeps what this program changed and has not stored.
#include "storage/CatalogFiles.h"
#include "storage/CatalogLock.h"
#include "storage/SaveMark.h"

#include "TestSupport.h"

#include <type_traits>
#include <utility>

using namespace qiv;
using namespace qivtest;

namespace {

// A stored field has a read-only view; the memory-only ones are writable.
#define QIV_VIEW_IS_READ_ONLY(name, type, init, part, place, form)                                  \
  static_assert(!std::is_assignable_v<decltype((std::declval<HeldSettings&>().name)), const type&>, \
                #name " is stored: it changes only by a call that stores or records it");
QIV_STORED_SETTINGS(QIV_VIEW_IS_READ_ONLY)
#undef QIV_VIEW_IS_READ_ONLY
static_assert(std::is_assignable_v<decltype((std::declval<HeldSettings&>().ImageZoom)), int16_t>);

// Adopt takes only a block read under the lock: no settings made in memory.
template <class Values>
constexpr bool AdoptTakes = requires(HeldSettings held, const Values& v) {
  held.Adopt(kSortParts, v);
};
static_assert(AdoptTakes<SettingsOnDisk>);
static_assert(!AdoptTakes<CatalogSettings>, "a take-over of values made in memory");
static_assert(!std::is_constructible_v<SettingsOnDisk, CatalogSettings>);
static_assert(!std::is_default_constructible_v<SettingsOnDisk>);

// A value of each type that differs from v (and stays inside the ranges
// the read keeps to).
int16_t Other(int16_t v) { return int16_t(v + 3); }
float Other(float v) { return v + 3; }
std::string Other(const std::string& v) { return v == "Movies        " ? "Films         " : "Movies        "; }
SortLevelNames Other(SortLevelNames v) {
  v[0] = v[0] == "Year          " ? "Price         " : "Year          ";
  return v;
}

struct HeldSettingsTest : StorageTest {
  // SETS, sorted by Author, then Title: every field of base on disk.
  CatalogSettings base;
  void SetUp() override {
    LineDefTable defs;
    CatalogHeader h;
    ASSERT_TRUE(NewCatalogDefaults(st, "SETS", defs, h));
    h.LineLengths[0] = h.LineLengths[1] = 10;
    h.RecordLength = int16_t(RecordLengthFor(h));
    defs[0].Name = "Title         ";
    defs[1].Name = "Author        ";
    ASSERT_EQ(CreateCatalog(st, Path("SETS"), defs, h), 0);
    base.SortFlag = 1;
    base.FirstSorted = 2;
    base.LastSorted = 1;
    base.SortLevelCount = 2;
    base.SortNames[0] = "Title         ";
    base.SortNames[1] = "Author        ";
    base.ReportName = "Books         ";
    base.ReportSelected = 2;
    ASSERT_TRUE(WriteCatalogSettings(st, "SETS", SettingsChange{kAllSettingsParts, base}));
  }
  std::optional<StoredDefinition> ReadUnderLock() {
    const CatalogWriteLock lock(Path("SETS.DAT"));
    return ReadStoredDefinition(lock, files, Path("SETS"));
  }
};

// For each field of the table alone: ChangedParts names its part; a write
// of that part stores it and no field of another part; Adopt of that part
// takes it from the read under the lock, and leaves it when this program
// changed it and has not stored it.
TEST_F(HeldSettingsTest, EveryFieldOfTheTableIsComparedWrittenReadAndTakenOverByItsPart) {
  ForEachStoredSetting([&](const auto& f) {
    const std::string where = "the field at " + std::to_string(f.Place);
    CatalogSettings changed = base;
    changed.*f.Field = Other(base.*f.Field);
    EXPECT_EQ(ChangedParts(base, changed), SettingsParts(f.Part)) << where;

    ASSERT_TRUE(WriteCatalogSettings(st, "SETS", SettingsChange{kAllSettingsParts, base})) << where;
    ASSERT_TRUE(WriteCatalogSettings(st, "SETS", SettingsChange{f.Part, changed})) << where;
    const CatalogSettings read = StoredCatalogSettings(files, Path("SETS"));
    EXPECT_TRUE(read.*f.Field == changed.*f.Field) << where;
    // (The sort flag says whether the levels are read: the sort's two parts
    // are read together.)
    ForEachStoredSetting([&](const auto& g) {
      const bool together = (g.Part & kSortParts) && (f.Part & kSortParts);
      if (!(g.Part & f.Part) && !together) {
        EXPECT_TRUE(read.*g.Field == base.*g.Field) << where << ", field at " << g.Place;
      }
    });

    const std::optional<StoredDefinition> stored = ReadUnderLock();
    ASSERT_TRUE(stored) << where;
    HeldSettings held;
    held.Load(base);
    held.Adopt(kAllSettingsParts & ~f.Part, stored->Settings);
    EXPECT_TRUE(held.Values().*f.Field == base.*f.Field) << where << ": a part not named was taken";
    held.Adopt(f.Part, stored->Settings);
    EXPECT_TRUE(held.Values().*f.Field == changed.*f.Field) << where;

    HeldSettings mine;
    mine.Load(base);
    mine.Change([&](CatalogSettings& v) { v.*f.Field = Other(Other(base.*f.Field)); });
    mine.Adopt(kAllSettingsParts, stored->Settings);
    EXPECT_TRUE(mine.Values().*f.Field == Other(Other(base.*f.Field))) << where << ": an unstored change was dropped";
    EXPECT_EQ(mine.Unstored(), SettingsParts(f.Part)) << where;
  });
}

// The read is refused without the lock held: nothing to take over.
TEST_F(HeldSettingsTest, OnlyAReadUnderTheLockMakesSettingsToTakeOver) {
  EXPECT_TRUE(ReadUnderLock());
  const CatalogWriteLock none(Path("NOSUCH/SETS.DAT"));
  ASSERT_FALSE(none.Held());
  EXPECT_FALSE(ReadStoredDefinition(none, files, Path("SETS")));
}

// The open catalog's change takes over the sort state on disk, but not a
// sort state this program changed and has not stored (a level renamed with
// its line): its keys follow that one, and the exit stores it.
TEST_F(HeldSettingsTest, ATakeOverKeepsTheSortStateThisProgramHasNotStored) {
  st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "SETS");
  ASSERT_GT(st.Catalog.CatalogFileNo, 0);
  st.Catalog.CatalogName = "SETS";
  ReadCatalogSettings(st, Path("SETS"));
  ASSERT_EQ(st.Catalog.SortLines[0], 1);
  st.Catalog.LineDefs[0].Name = "Name          ";
  st.Catalog.CurrentSettings.Change([](CatalogSettings& v) { v.SortNames[1] = "Name          "; });
  {
    CatalogChange change(st, MarkedChange::Save);
    ASSERT_TRUE(change.Held());
    EXPECT_EQ(st.Catalog.CurrentSettings.SortNames[1], "Name          ");
    EXPECT_EQ(st.Catalog.CurrentSettings.Unstored(), SettingsParts(kSortOrderPart));
    // What the disk holds is what the change reports as found.
    EXPECT_EQ(change.SortOnDisk().SortNames[1], "Author        ");
  }
  ASSERT_TRUE(StoreUnstoredSettings(st, "SETS", SessionSettingsNotStored("SETS")));
  EXPECT_EQ(StoredCatalogSettings(files, Path("SETS")).SortNames[1], "Name          ");
}

}  // namespace
