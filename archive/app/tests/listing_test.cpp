/*
 * Tests that TFileListing.BuildListing turns ZIP directory entries into rows. In explorer style,
 * paths fold into folders under the current folder; in classic style, full names are kept. The
 * tests also cover the mask, date and size filters, SetupIndex, DOS date decoding, SortListing by
 * column code and the current-folder helpers. E builds entries whose names are added to one static
 * EntryNames store that lasts for the whole run.
 */
#include "app/Listing.h"

#include <gtest/gtest.h>

using namespace arvok;

namespace {

// The date goes in the high 16 bits, as year − 1980 at bit 9, month at 5 and day; the time goes in
// the low bits, as hour at 11, minute at 5 and seconds / 2. For example, 13:45:30 becomes 13<<11 |
// 45<<5 | 15, so odd seconds are lost.
uint32_t Dos(int y, int mo, int d, int h, int mi, int s = 0) {
  return (uint32_t((y - 1980) << 9 | mo << 5 | d) << 16) | uint32_t(h << 11 | mi << 5 | s / 2);
}

// The entries' names, kept for the whole run.
zip::EntryNames& Texts() {
  static zip::EntryNames texts;
  return texts;
}

// By default an entry has 10 bytes, 5 packed, a fixed valid date and flag 0.
zip::ZipDirEntry E(const std::string& name, uint32_t size = 10, uint32_t packed = 5, uint32_t dt = 0x5A8C6B2D,
                   uint16_t flag = 0) {
  zip::ZipDirEntry e;
  e.FileName = Texts().Add(name);
  e.UncompressedSize = size;
  e.CompressedSize = packed;
  e.DateTime = dt;
  e.Flag = flag;
  return e;
}

std::vector<std::string> Names(const TFileListing& l) {
  std::vector<std::string> n;
  // Folders are shown in brackets so they can be told apart from files.
  for (const auto& r : l.Rows) n.push_back((r->IsFolder ? "[" : "") + r->Name + (r->IsFolder ? "]" : ""));
  return n;
}

using V = std::vector<std::string>;

}  // namespace

TEST(Listing, ExplorerFoldersAndFiles) {
  std::vector<zip::ZipDirEntry> es{E("a/b/c.txt"), E("a/d.txt", 7, 3), E("e.txt", 100, 40)};
  TFileListing l;
  // There are two rows, folder a and e.txt; the totals count e.txt only (100 and 40), not the
  // files under a.
  EXPECT_EQ(l.BuildListing(es, {}), 2);
  EXPECT_EQ(Names(l), (V{"[a]", "e.txt"}));
  EXPECT_EQ(l.TotalSize, 100u);
  EXPECT_EQ(l.TotalPacked, 40u);
  ListingContext inA;
  inA.currentFolder = "a/";
  l.BuildListing(es, inA);
  // Inside "a/" the subfolder b is shown by its own name, while the file keeps its full path.
  EXPECT_EQ(Names(l), (V{"[b]", "a/d.txt"}));
  // Folders in reverse order of first appearance, case folded into one.
  std::vector<zip::ZipDirEntry> es2{E("Docs/x.txt"), E("docs/y.txt"), E("Zed/q"), E("top")};
  l.BuildListing(es2, {});
  // Docs and docs fold into one folder shown as "docs"; Zed appears later, so it comes first.
  EXPECT_EQ(Names(l), (V{"[zed]", "[docs]", "top"}));
}

TEST(Listing, FolderEntriesAndClassicStyle) {
  TFileListing l;
  // An entry that is only a folder gives no rows in either style.
  EXPECT_EQ(l.BuildListing({E("empty/")}, {}), 0);
  ListingContext classic;
  classic.classicStyle = true;
  EXPECT_EQ(l.BuildListing({E("empty/")}, classic), 0);
  std::vector<zip::ZipDirEntry> es{E("a/b/c.txt"), E("a/"), E("a/d.txt"), E("e.txt")};
  l.BuildListing(es, classic);
  EXPECT_EQ(Names(l), (V{"a/b/c.txt", "a/d.txt", "e.txt"}));
  EXPECT_EQ(l.BuildListing({}, {}), 0);
  EXPECT_EQ(l.SetupIndex, -1);
}

TEST(Listing, FilterAndSetupIndex) {
  TFileListing l;
  l.FilterActive = true;
  l.Mask = "*.txt";
  std::vector<zip::ZipDirEntry> es{E("setup.exe"), E("a/b/c.txt"), E("sub/INSTALL.EXE"), E("x.doc"), E("Y.TXT")};
  l.BuildListing(es, {});
  EXPECT_EQ(Names(l), (V{"a/b/c.txt", "Y.TXT"}));
  EXPECT_EQ(l.SetupIndex, 2);
  l.Mask = "readme";
  l.BuildListing({E("docs/README"), E("readme1")}, {});
  // A mask without wildcards matches the whole file name without regard to case, so "readme1" is
  // not a match.
  EXPECT_EQ(Names(l), (V{"docs/README"}));
}

TEST(Listing, DateFilterCountsTheWholeLastDay) {
  TFileListing l;
  l.FilterActive = true;
  l.Mask = "*";
  l.DateFilter = true;
  // One day, from and to. "b" at 00:00 on 2 March is kept while "c" at 00:01 is not, and the
  // undated entry is dropped.
  l.DateFrom = l.DateTo = EncodeDateTime(2024, 3, 1);
  std::vector<zip::ZipDirEntry> es{E("a", 1, 1, Dos(2024, 3, 1, 23, 59)), E("b", 1, 1, Dos(2024, 3, 2, 0, 0)),
                                   E("c", 1, 1, Dos(2024, 3, 2, 0, 1)), E("d", 1, 1, Dos(2024, 2, 29, 23, 59)),
                                   E("bad", 1, 1, 0x00000000)};
  l.BuildListing(es, {});
  EXPECT_EQ(Names(l), (V{"a", "b"}));
  l.DateFilter = false;
  l.SizeFilter = true;
  l.SizeAtLeast = false;
  l.SizeLimit = 1;  // at most 1 byte
  // With the date filter off, every entry is 1 byte, so all 5 pass "at most 1", including the
  // undated one.
  EXPECT_EQ(l.BuildListing(es, {}), 5);
}

TEST(Listing, InvalidDosDates) {
  // An invalid DOS value converts to 0.
  EXPECT_EQ(DosDateTimeToDateTime(0), 0);                       // month 0
  EXPECT_EQ(DosDateTimeToDateTime(Dos(2023, 2, 29, 1, 0)), 0);  // no 29 February
  EXPECT_EQ(DosDateTimeToDateTime(Dos(2024, 1, 1, 24, 0)), 0);
  // 30 seconds are stored as 15 and decode back to 30.
  const TDateTime t = DosDateTimeToDateTime(Dos(2024, 2, 29, 13, 45, 30));
  int y, mo, d, h, mi, s;
  ASSERT_TRUE(DecodeDateTime(t, y, mo, d, h, mi, s));
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{2024, 2, 29, 13, 45, 30}));
  // An undated row sorts first.
  TFileListing l;
  l.BuildListing({E("new", 1, 1, Dos(2020, 1, 1, 0, 0)), E("undated", 1, 1, 0)}, {});
  SortListing(l, 3, true);
  EXPECT_EQ(Names(l), (V{"undated", "new"}));
}

TEST(Listing, Sorting) {
  TFileListing l;
  std::vector<zip::ZipDirEntry> es{E("b.txt", 3000000000u, 1), E("A.txt", 5, 9), E("c.doc", 7, 2), E("Zf/x"),
                                   E("af/y")};
  l.BuildListing(es, {});
  // Sorting by name puts folders first and ignores case; descending reverses the whole list,
  // folders included.
  SortListing(l, 1, true);
  EXPECT_EQ(Names(l), (V{"[af]", "[zf]", "A.txt", "b.txt", "c.doc"}));
  SortListing(l, 1, false);
  EXPECT_EQ(Names(l), (V{"c.doc", "b.txt", "A.txt", "[zf]", "[af]"}));
  // b.txt's 3000000000 bytes do not fit in a signed 32-bit int; it still sorts as the largest.
  SortListing(l, 2 | 0x80, true);  // sizes compare unsigned; high bits of the code do not count
  EXPECT_EQ(l[l.Count() - 1]->Name, "b.txt");
  SortListing(l, 5, false);
  EXPECT_EQ(l[0]->Name, "A.txt");
  const V before = Names(l);
  // Code 9 leaves the order unchanged.
  SortListing(l, 9, true);
  EXPECT_EQ(Names(l), before);
  // Type order: folders first, then type names, equal types by name.
  for (auto& r : l.Rows)
    if (!r->IsFolder) r->TypeName = r->Name.find(".doc") != std::string::npos ? "Document" : "Text";
  SortListing(l, 7, true);
  EXPECT_EQ(Names(l), (V{"[af]", "[zf]", "c.doc", "A.txt", "b.txt"}));
  ListingContext classic;
  classic.classicStyle = true;
  l.BuildListing({E("z/a"), E("b"), E("M/c")}, classic);
  // In classic style, code 6 sorts the full paths without regard to case.
  SortListing(l, 6, true);
  EXPECT_EQ(Names(l), (V{"b", "M/c", "z/a"}));
}

TEST(Listing, CurrentFolder) {
  EXPECT_EQ(CurrentArchiveFolderOf({}), "");
  // The folder names are lowercased and joined with '/', with a trailing '/'.
  EXPECT_EQ(CurrentArchiveFolderOf({"Docs", "Sub"}), "docs/sub/");
  EXPECT_TRUE(IsInCurrentFolder("DOCS/Sub/x.txt", "docs/sub/"));
  // Only entries directly in the folder count; the comparison ignores case.
  EXPECT_FALSE(IsInCurrentFolder("docs/x.txt", "docs/sub/"));
  EXPECT_TRUE(IsInCurrentFolder("x.txt", ""));
}
