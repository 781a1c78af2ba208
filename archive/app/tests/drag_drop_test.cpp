/*
 * Tests the drag-and-drop rules as plain functions. Covered are QueryContinueDrag's answer and
 * when it fires the extraction handler, the sorted source list that ignores letter case, and the
 * name helpers behind drop captions and extensions. It also checks the spanning choices for a
 * target on a simulated removable drive, and how rows dragged out of an archive map to output
 * paths and to entry picks.
 */
#include "ArvokTestEnv.h"
#include "app/DragDropRules.h"
#include "platform/SimulatedDrive.h"
#include "platform/Volumes.h"

#include <gtest/gtest.h>

using namespace arvok;

TEST(DragDrop, QueryContinueDragTable) {
  // One row per input set: key states, the effect last reported, whether a handler exists and
  // whether it empties the list, then the expected answer and handler call count.
  struct Case {
    bool escape, held;
    int lastEffect;
    bool handler, emptiesFiles;
    long answer;
    int fired;
  };
  // Escape wins over everything and a held button continues. On release the handler fires only for
  // effect 2 with a handler present, and a list it empties turns the drop into a cancel.
  const Case cases[] = {
      {true, true, 2, true, false, kDragCancel, 0},                                                    // Escape
      {true, false, 2, true, false, kDragCancel, 0}, {false, true, 2, true, false, kDragContinue, 0},  // still held
      {false, false, 2, true, false, kDragDrop, 1},   // released over a mover
      {false, false, 1, true, false, kDragDrop, 0},   // a copy target: no extraction
      {false, false, 0, true, false, kDragDrop, 0},   // nobody takes it
      {false, false, 2, false, false, kDragDrop, 0},  // no handler
      {false, false, 2, true, true, kDragCancel, 1},  // the handler empties the list
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, so a handler that empties the list cannot affect the next case.
    std::vector<std::string> files{"/t/a"};
    int fired = 0;
    std::function<void()> handler;
    if (c.handler)
      handler = [&] {
        ++fired;
        if (c.emptiesFiles) files.clear();
      };
    // The last callback is consulted after the handler has run, which is how an emptied list
    // changes the answer.
    EXPECT_EQ(QueryContinueDrag(c.escape, c.held, c.lastEffect, deMove, handler, [&] { return files.empty(); }),
              c.answer);
    EXPECT_EQ(fired, c.fired);
  }
}

TEST(DragDrop, SourceListIsSortedWithoutCaseDuplicates) {
  std::vector<std::string> files;
  EXPECT_TRUE(AddSortedFile(files, "/t/X"));
  // Differs from "/t/X" only in letter case, so it is refused as a duplicate.
  EXPECT_FALSE(AddSortedFile(files, "/t/x"));
  EXPECT_TRUE(AddSortedFile(files, "/t/b"));
  EXPECT_TRUE(AddSortedFile(files, "/t/A"));
  // Sorted without regard to case: A, b, X, although byte order would put X before b.
  EXPECT_EQ(files, (std::vector<std::string>{"/t/A", "/t/b", "/t/X"}));
}

TEST(DragDrop, NameRules) {
  EXPECT_EQ(DropExtension("/d/X.ZIP"), ".zip");
  // A dot in a folder name is no extension.
  EXPECT_EQ(DropExtension("/d.x/readme"), "");
  // Only the last suffix is taken, and it is lower-cased.
  EXPECT_EQ(DropExtension("/d/a.tar.Gz"), ".gz");
  EXPECT_EQ(DropCaption("/home/u/report.doc"), "report.doc");
  EXPECT_EQ(DropCaption("/"), "/");
  // A root path or a path with a trailing slash is returned whole as the caption.
  EXPECT_EQ(DropCaption("/media/usb/"), "/media/usb/");
  EXPECT_EQ(DropFolder("/home/u/report.doc"), "/home/u/");
  EXPECT_EQ(DropInfoText(2), "Adding 2 objects from folder: ");
  // A move of 1 on each axis is too little, while 2 on either axis is enough.
  EXPECT_FALSE(DragDistanceReached(10, 10, 11, 9));
  EXPECT_TRUE(DragDistanceReached(10, 10, 12, 10));
  EXPECT_TRUE(DragDistanceReached(10, 10, 10, 8));
}

TEST(DragDrop, SpanningList) {
  arvoktest::ScratchEnv env;
  // The drive's mount folder and its disk store lie in the scratch root, and the guard makes this
  // drive the one volume queries see for the test's length.
  plat::SimulatedDrive drive(env.Root() + "/floppy", env.Root() + "/store");
  drive.Insert(drive.AddDisk({"DISK1"}));
  plat::VolumesGuard guard(drive);
  const std::string onDrive = env.Root() + "/floppy/new.zip";
  SpanList s = SpanListFor(onDrive);
  EXPECT_EQ(s.items, (std::vector<std::string>{"Automatic", "Automatic + auto erase disk prompt", "No spanning"}));
  EXPECT_TRUE(s.enabled);
  // With the list enabled, the chosen index is kept.
  EXPECT_EQ(SpanIndexAtOk(onDrive, 1), 1);
  arvoktest::ScratchEnv::Write(onDrive, "PK");
  s = SpanListFor(onDrive);
  EXPECT_EQ(s.items, std::vector<std::string>{"File already exists"});
  EXPECT_FALSE(s.enabled);
  // Once the file exists, the list is disabled and the answer is 2 whatever was chosen; a fixed
  // drive gives 2 too.
  EXPECT_EQ(SpanIndexAtOk(onDrive, 0), 2);
  s = SpanListFor(env.Root() + "/fixed.zip");
  EXPECT_EQ(s.items, std::vector<std::string>{"Removable media only"});
  EXPECT_EQ(SpanIndexAtOk(env.Root() + "/fixed.zip", 0), 2);
}

TEST(DragDrop, DragOutPathsAndExtractions) {
  const std::vector<std::string> entries{"Docs/a.txt",   "DOCS/b.txt",   "docs/sub/c.txt",
                                         "x/readme.txt", "y/readme.txt", "top.txt"};
  const std::vector<DragRow> rows{{"docs", true}, {"x/readme.txt", false, 3}, {"y/readme.txt", false, 4}};
  // The folder row "docs" matches three entries spelt three ways, and each spelling gets its own
  // path. File rows keep only their last name part, so both readme.txt rows map to one path.
  EXPECT_EQ(DragOutPaths(rows, "/tmp/t", "", entries),
            (std::vector<std::string>{"/tmp/t/Docs", "/tmp/t/DOCS", "/tmp/t/docs", "/tmp/t/readme.txt",
                                      "/tmp/t/readme.txt"}));
  // The "docs/" prefix is the folder being shown, so the row "sub" means docs/sub.
  EXPECT_EQ(DragOutPaths({{"sub", true}}, "/tmp/t", "docs/", entries), std::vector<std::string>{"/tmp/t/docs/sub"});
  zip::EntryNames names;
  std::vector<zip::ZipDirEntry> dir(entries.size());
  // The names are held by an EntryNames store, and each directory entry refers to its name there.
  for (size_t i = 0; i < entries.size(); ++i) dir[i].FileName = names.Add(entries[i]);
  DragExtraction x = DragOutEntries(rows, "", dir);
  // Folder rows pick by name prefix without regard to case; file rows pick by the entry index
  // stored in the row.
  EXPECT_EQ(x.folderEntries, (zip::PickedEntries{{0, "Docs/a.txt"}, {1, "DOCS/b.txt"}, {2, "docs/sub/c.txt"}}));
  EXPECT_EQ(x.fileEntries, (zip::PickedEntries{{3, "x/readme.txt"}, {4, "y/readme.txt"}}));
  // A file row alone adds no folder entries.
  EXPECT_TRUE(DragOutEntries({{"top.txt", false, 5}}, "", dir).folderEntries.empty());
  EXPECT_EQ(DragOutEntries({{"sub", true}}, "docs/", dir).folderEntries, (zip::PickedEntries{{2, "docs/sub/c.txt"}}));
}
