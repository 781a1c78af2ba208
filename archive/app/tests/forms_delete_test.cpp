// TDlgDelete: deleting entries, from the dialog and the Delete key.
#include "OpsFixture.h"

TEST_F(Ops, DeleteEntriesAndTheDeleteKey) {
  auto w = Window();
  w->LoadArchive(Demo());
  OnDialog("TDlgDelete", [&](QDialog& d) {
    auto& x = static_cast<TDlgDelete&>(d);
    // With nothing selected, only the whole-archive choice is offered, and returning 0 cancels.
    EXPECT_FALSE(Widget<QRadioButton>(x, "rbSelected")->isEnabled());
    EXPECT_TRUE(Widget<QRadioButton>(x, "rbEntire")->isChecked());
    return 0;
  });
  w->DeleteSelected();
  // Cleared so the first handler does not answer the next dialog.
  plat::ClearDialogHandlers();
  OnDialog("TDlgDelete", [&](QDialog& d) {
    auto& x = static_cast<TDlgDelete&>(d);
    EXPECT_TRUE(Widget<QRadioButton>(x, "rbSelected")->isEnabled() &&
                Widget<QRadioButton>(x, "rbSelected")->isChecked());
    Widget<QPushButton>(x, "OKBtn")->click();
    return x.result();
  });
  Select(*w, RowOf(*w, "docs"));
  // The Delete key opens the same dialog; with a row selected, the selected-entries choice is
  // enabled and checked.
  w->FileDisplayKeyDown(Qt::Key_Delete);
  V names;
  for (const auto& e : TFrmMainTesting::ZipArchiver(*w).DirEntries) names.push_back(e.FileName.str());
  // docs and the entries below it are gone, leaving three, and the selection and item count
  // follow.
  EXPECT_EQ(names, (V{"Readme.txt", "data.abc", "run.sh"}));
  EXPECT_TRUE(w->SelectedRows().empty());
  EXPECT_EQ(TFrmMainTesting::Session(*w).itemCount, 3);
}
