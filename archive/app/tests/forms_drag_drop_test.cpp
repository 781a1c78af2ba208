// TDlgDragDrop: the "Add to Archive" dialog of dropped files, its spanning
// and Cancel.
#include "DropsFixture.h"

// Two drops: the first tries targets and cancels, the second accepts a spanned archive with a
// password.
TEST_F(Drops, DialogTargetSpanningAndCancel) {
  plat::SimulatedDrive drive(env.Root() + "/floppy", env.Root() + "/store");
  drive.Insert(drive.AddDisk({"DISK1"}));
  // The guard removes the simulated drive again at the end of the scope.
  plat::VolumesGuard guard(drive);
  TFrmMain w;
  Added added;
  // Record counts the adds that take place and keeps the choices passed with them.
  Record(w, added);
  const std::string first = Zip("first.zip", {{"one.txt"}});
  const std::string second = Zip("second.zip", {{"a.txt"}, {"b.txt"}});
  w.LoadArchive(first);
  const std::string fifo = env.Root() + "/pipe.zip";
  // A named pipe as target: opening it would block waiting for a writer, so the dialog must leave
  // it unopened.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  OnDialog("TDlgDragDrop", [&](QDialog& d) {
    auto& g = static_cast<TDlgDragDrop&>(d);
    QAbstractItemModelTester tester(g.FileModel);
    // One dropped file, and the folder shown is its parent, with a trailing slash.
    EXPECT_EQ(Widget<QLabel>(g, "lblInfo")->text(), "Adding 1 objects from folder: ");
    EXPECT_EQ(Widget<arvok::EllipsisPanel>(g, "lblFolder")->FullText().toStdString(), env.Root() + "/");
    EXPECT_EQ(Widget<QComboBox>(g, "cbAction")->count(), 4);
    EXPECT_EQ(Widget<QComboBox>(g, "cmCompression")->itemText(0), "Maximum (slowest)");
    EXPECT_EQ(Widget<QComboBox>(g, "cbDiskSpan")->itemText(0), "Removable media only");
    EXPECT_FALSE(Widget<QComboBox>(g, "cbDiskSpan")->isEnabled());
    // The target follows the typing; a FIFO is never opened.
    Widget<arvok::TIniCombo>(g, "edDest")->setEditText(QString::fromStdString(fifo));
    // Typing the pipe's name leaves the first archive loaded.
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), first);
    Widget<arvok::TIniCombo>(g, "edDest")->setEditText(QString::fromStdString(env.Root() + "/floppy/new.zip"));
    // A new archive on the removable drive offers three spanning choices and enables the list.
    EXPECT_EQ(Widget<QComboBox>(g, "cbDiskSpan")->count(), 3);
    EXPECT_TRUE(Widget<QComboBox>(g, "cbDiskSpan")->isEnabled());
    Widget<QComboBox>(g, "cbDiskSpan")->setCurrentIndex(1);
    Widget<arvok::TIniCombo>(g, "edDest")->setEditText(QString::fromStdString(env.Root() + "/floppy/new2.zip"));
    EXPECT_EQ(Widget<QComboBox>(g, "cbDiskSpan")->currentIndex(), 1);  // kept while offered
    Widget<arvok::TIniCombo>(g, "edDest")->setEditText(QString::fromStdString(second));
    // Typing an existing archive loads it at once, with its two entries.
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), second);
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Count(), 2);
    Click(&g, "CancelBtn");
    return d.result();
  });
  // The same dropped file is used by both drops.
  TFrmMainTesting::DragFilesTrg(w)->Files = {File("notes.txt")};
  w.DragFilesTrgDrop(*TFrmMainTesting::DragFilesTrg(w));
  // Cancel adds nothing.
  EXPECT_EQ(added.count, 0);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), second);  // Cancel keeps the typed archive

  // OK on a new archive of the removable drive: the spanning choice and the history.
  plat::ClearDialogHandlers();
  OnDialog("TDlgDragDrop", [&](QDialog& d) {
    auto& g = static_cast<TDlgDragDrop&>(d);
    Widget<arvok::TIniCombo>(g, "edDest")->setEditText(QString::fromStdString(env.Root() + "/floppy/set.zip"));
    Widget<QComboBox>(g, "cbDiskSpan")->setCurrentIndex(1);
    Click(&g, "cbPassword");
    Click(&g, "OKBtn");
    return d.result();
  });
  // The second drop uses the files set before.
  w.DragFilesTrgDrop(*TFrmMainTesting::DragFilesTrg(w));
  EXPECT_EQ(added.count, 1);
  // The spanning index and the password choice reach the add unchanged.
  EXPECT_EQ(added.choices.AddSpanIndex, 1);
  EXPECT_TRUE(added.choices.AddUsePassword);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), env.Root() + "/floppy/set.zip");
  // The accepted target is kept in the ContextAdd history.
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "ContextAdd"), V{env.Root() + "/floppy/set.zip"});
}
