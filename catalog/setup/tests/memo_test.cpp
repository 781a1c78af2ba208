// The memo editor's rules: memos numbered as written, a full memo, a
// read-only catalog.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/MemoRules.h"
#include "storage/AuxFiles.h"

#include <filesystem>

using namespace qiv;
using setuptest::Editors;
using setuptest::Exists;
using setuptest::ReadFile;

namespace {

// Entry 3 starts with MemoNo 0 and BOOKS.MEM is removed, so Store writes record 1 of a new file
// and puts that number into both the shown entry and the stored one.
TEST_F(Editors, MemosAreNumberedInTheOrderTheyAreWritten) {
  OpenBooks();
  std::filesystem::remove(Path("BOOKS.MEM"));
  Show(3);
  st.Catalog.CurrentEntry.MemoNo = 0;
  // A short memo is padded with blanks to the record size: "first" is 5 bytes plus 1415 blanks,
  // which makes a 1420-byte record.
  EXPECT_EQ(MemoEditor(st).Store("first"), 0);
  EXPECT_EQ(st.Catalog.CurrentEntry.MemoNo, 1);
  EXPECT_EQ(StoredMemoNo(3), 1);
  EXPECT_EQ(Mem(), std::string("first") + std::string(1415, ' '));
  // The next new memo takes the next record, whatever its entry.
  Show(1);
  st.Catalog.CurrentEntry.MemoNo = 0;
  EXPECT_EQ(MemoEditor(st).Store("line one\nline two"), 0);
  EXPECT_EQ(StoredMemoNo(1), 2);
  // Record 2 starts at byte 1420, and the newline becomes CR LF, so the two lines take 8 + 2 + 8 =
  // 18 bytes.
  EXPECT_EQ(Mem().substr(1420, 18), "line one\r\nline two");
  // An edit rewrites its record in place.
  Show(3);
  EXPECT_EQ(CurrentMemoText(st), "first");
  EXPECT_EQ(MemoEditor(st).Store("edited"), 0);
  EXPECT_EQ(StoredMemoNo(3), 1);
  // The edit rewrites record 1, so the file stays at two records, 2 × 1420 = 2840 bytes.
  EXPECT_EQ(Mem().size(), 2840u);
  EXPECT_EQ(Mem().substr(0, 7), "edited ");
  Show(1);
  EXPECT_EQ(CurrentMemoText(st), "line one\nline two");
}

TEST_F(Editors, AFullMemoIsStoredWithoutPadding) {
  OpenBooks();
  std::filesystem::remove(Path("BOOKS.MEM"));
  Show(2);
  st.Catalog.CurrentEntry.MemoNo = 0;
  const std::string full(kMemoMaxBytes, 'm');
  EXPECT_EQ(MemoEditor(st).Store(full), 0);
  EXPECT_EQ(Mem(), full);
  EXPECT_EQ(MemoForFile("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(MemoForScreen("a\r\nb"), "a\nb");
}

TEST_F(Editors, AReadOnlyCatalogStoresNoMemo) {
  OpenBooks();
  std::filesystem::remove(Path("BOOKS.MEM"));
  const std::string dat = ReadFile(Path("BOOKS.DAT"));
  st.Catalog.CatalogReadOnly = -1;
  Show(1);
  st.Catalog.CurrentEntry.MemoNo = 0;
  // On a read-only catalog Store returns -1 and changes nothing: no MEM file, the same DAT bytes,
  // and MemoNo still 0.
  EXPECT_EQ(MemoEditor(st).Store("text"), -1);
  EXPECT_FALSE(Exists(Path("BOOKS.MEM")));
  EXPECT_EQ(ReadFile(Path("BOOKS.DAT")), dat);
  EXPECT_EQ(st.Catalog.CurrentEntry.MemoNo, 0);
}

}  // namespace
