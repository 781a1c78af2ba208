// Find Files over the main list: the whole archive through the filter, the
// refused size, the dialog's state between uses and its two ways out.
#include "ArvokTestEnv.h"
#include "FormsTesting.h"
#include "TDlgSelect.h"
#include "TFrmMainTesting.h"
#include "TIniCombo.h"
#include "Widgets.h"
#include "ZipFixture.h"
#include "app/Settings.h"
#include "testsupport/QtUi.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <algorithm>

using namespace arvok;
using V = std::vector<std::string>;

namespace {

// Packs a DOS date and time into one value, with the year counted from 1980 at bit 25, the month
// at 21, the day at 16, the hour at 11 and the minute at 5; seconds stay 0. For example, Dos(2024,
// 3, 1, 10) is 44<<25 | 3<<21 | 1<<16 | 10<<11.
constexpr uint32_t Dos(int y, int mo, int d, int h = 0, int mi = 0) {
  return uint32_t(y - 1980) << 25 | uint32_t(mo) << 21 | uint32_t(d) << 16 | uint32_t(h) << 11 | uint32_t(mi) << 5;
}

// Each test gets a five-entry archive loaded in a main window with the archive folder pane shown,
// and the Find Files dialog already open. d is fetched from the window, and TearDown destroys the
// window before the base class tears down.
struct FindTest : testsupport::QtUiTest {
  arvoktest::ScratchEnv env;
  std::unique_ptr<TFrmMain> w;
  TDlgSelect* d = nullptr;
  void SetUp() override {
    QtUiTest::SetUp();
    const std::string zip = env.Root() + "/find.zip";
    // The sizes sit around 10240, that is 10 KB: one entry at it, one above and one below. The
    // dates sit around midnight at the start and end of 1 March 2024.
    arvoktest::WriteZip(zip, {{"a/one.txt", 10240, 10, 0, Dos(2024, 3, 1, 10)},
                              {"a/b/Two.TXT", 10241, 10, 0, Dos(2024, 3, 1, 23, 59)},
                              {"a/b/noext", 10239, 10, 0, Dos(2024, 3, 2, 0, 1)},
                              {"c/three.doc", 20000, 10, 0, Dos(2024, 2, 29, 23, 59)},
                              {"top.txt", 5, 5, 0, Dos(2023, 1, 1)}});
    w = std::make_unique<TFrmMain>();
    w->ShowSidePane(SideArchiveFolders);
    w->LoadArchive(zip);
    EXPECT_TRUE(TFrmMainTesting::mnuSelectWithWildcard(*w)->isEnabled());
    w->mnuSelectWithWildcardClick();
    d = TFrmMainTesting::DlgSelect(*w);
  }
  void TearDown() override {
    w.reset();
    QtUiTest::TearDown();
  }
  // The names are sorted, so a comparison does not depend on the order of the listing.
  V Names() const {
    V n;
    for (int r = 0; r < TFrmMainTesting::Listing(*w).Count(); ++r) n.push_back(TFrmMainTesting::Listing(*w)[r]->Name);
    std::sort(n.begin(), n.end());
    return n;
  }
  // Types a mask into the editable combo and presses Find Now.
  void Find(const char* mask) {
    Widget<arvok::TIniCombo>(*d, "EdtWildcard")->setEditText(mask);
    d->btnFindClick();
  }
};

}  // namespace

TEST_F(FindTest, FindNowListsTheWholeArchive) {
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  // The dialog is modeless and stays on top, so the main window stays usable while it is shown.
  EXPECT_FALSE(d->isModal());
  EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(plat::S(Widget<QLabel>(*d, "StatusText")->text()), "Search results will be displayed in the main window");
  // In folder a, "*.txt" finds the ".txt" entries of every folder.
  QStandardItem* root = TFrmMainTesting::DirTreeModel(*w)->item(0);
  w->SelectTreeNode(root->child(0));
  ASSERT_EQ(w->CurrentArchiveFolder(), "a/");
  Find("*.txt");
  // The search ignores the current folder and the case of the extension, so "Two.TXT" matches
  // "*.txt".
  EXPECT_EQ(Names(), (V{"a/b/Two.TXT", "a/one.txt", "top.txt"}));
  EXPECT_EQ(plat::S(Widget<QLabel>(*d, "StatusText")->text()), "3 file(s) found");
  EXPECT_EQ(plat::S(TFrmMainTesting::Model(*w)->Caption(ColType)), "In Folder");
  EXPECT_EQ(plat::S(TFrmMainTesting::lblFileHeader(*w)->FullText()), "Search Results");
  // The filter survives a change of folder.
  w->SelectTreeNode(root);
  // After the root folder is selected, the count still holds the 3 filtered items.
  EXPECT_EQ(TFrmMainTesting::Session(*w).itemCount, 3);

  // Each case sets the size mode, the KB text and the date radio before it searches. With "*": "at
  // least 10" keeps 10240, 10241 and 20000 bytes, and "at most 10" keeps 10239, 10240 and 5. So 10
  // means 10 × 1024 bytes, and both bounds include the limit itself.
  struct Case {
    const char* mask;
    int size;  // 0 blank, 1 at least, 2 at most
    const char* kb;
    bool dated;
    V want;
  } cases[] = {
      {"", 0, "", false, {}},                                                         // an empty mask finds nothing
      {"*.*", 0, "", false, {"a/b/Two.TXT", "a/one.txt", "c/three.doc", "top.txt"}},  // not "noext"
      {"*", 1, "10", false, {"a/b/Two.TXT", "a/one.txt", "c/three.doc"}},
      {"*", 2, "10", false, {"a/b/noext", "a/one.txt", "top.txt"}},
      {"*", 0, "", true, {"a/b/Two.TXT", "a/one.txt"}},  // the whole of 1 March
  };
  // Both dates are set once; they only count in the case that checks rbBetween.
  Widget<QDateEdit>(*d, "dtDateFrom")->setDate(QDate(2024, 3, 1));
  Widget<QDateEdit>(*d, "dtDateTo")->setDate(QDate(2024, 3, 1));
  for (const auto& c : cases) {
    Widget<QComboBox>(*d, "cbLeastMost")->setCurrentIndex(c.size);
    Widget<QLineEdit>(*d, "edtFileSize")->setText(c.kb);
    (c.dated ? Widget<QRadioButton>(*d, "rbBetween") : Widget<QRadioButton>(*d, "rbAllFiles"))->setChecked(true);
    Find(c.mask);
    EXPECT_EQ(Names(), c.want) << c.mask << " " << c.size;
    EXPECT_EQ(plat::S(Widget<QLabel>(*d, "StatusText")->text()), std::to_string(c.want.size()) + " file(s) found");
  }
  // The mask history: newest first, no case-blind repeats, no blank, stored.
  Find("*.TXT");
  // "*.TXT" repeats "*.txt" apart from case, so it is not added again, and "*" stays the newest
  // entry.
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Wildcard"), (V{"*", "*.*", "*.txt"}));
  // A new dialog starts with the newest mask.
  TDlgSelect again(*w);
  // A dialog built afresh takes its first mask from the stored history.
  EXPECT_EQ(plat::S(Widget<arvok::TIniCombo>(again, "EdtWildcard")->currentText()), "*");
}

TEST_F(FindTest, ASizeThatIsNoNumberKeepsTheFilter) {
  Find("*.txt");
  const V before = Names();
  Widget<QComboBox>(*d, "cbLeastMost")->setCurrentIndex(1);
  Widget<QLineEdit>(*d, "edtFileSize")->setText("1x");
  // The size field takes at most 6 characters.
  EXPECT_EQ(Widget<QLineEdit>(*d, "edtFileSize")->maxLength(), 6);
  ui.PushAnswer(plat::MsgResult::OK);
  Find("*");
  EXPECT_EQ(ui.Messages(), V{"Invalid file size, please retry."});
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
  // After the refusal the Size page is shown, so the user sees the field that is wrong.
  EXPECT_EQ(Widget<QTabWidget>(*d, "PageControl")->currentWidget(), Widget<QWidget>(*d, "TabSize"));
  EXPECT_EQ(Names(), before);
  // The refused search changes nothing: the earlier mask stays and no size filter is set.
  EXPECT_EQ(TFrmMainTesting::Listing(*w).Mask, "*.txt");
  EXPECT_FALSE(TFrmMainTesting::Listing(*w).SizeFilter);
}

TEST_F(FindTest, ReopeningAndTheWaysOut) {
  // A date search, then Find Files again: the Name page, pickers off,
  // "dated between" still checked and still applied.
  Widget<QTabWidget>(*d, "PageControl")->setCurrentWidget(Widget<QWidget>(*d, "TabDate"));
  Widget<QRadioButton>(*d, "rbBetween")->setChecked(true);
  EXPECT_TRUE(Widget<QDateEdit>(*d, "dtDateFrom")->isEnabled());
  Widget<QDateEdit>(*d, "dtDateFrom")->setDate(QDate(2024, 3, 1));
  Widget<QDateEdit>(*d, "dtDateTo")->setDate(QDate(2024, 3, 1));
  Find("*");
  w->mnuSelectWithWildcardClick();
  // Reopening shows the Name page with the date pickers disabled, yet rbBetween stays checked, and
  // the next search keeps only the two entries from 1 March.
  EXPECT_EQ(Widget<QTabWidget>(*d, "PageControl")->currentWidget(), Widget<QWidget>(*d, "TabName"));
  EXPECT_FALSE(Widget<QDateEdit>(*d, "dtDateFrom")->isEnabled());
  EXPECT_FALSE(Widget<QDateEdit>(*d, "dtDateTo")->isEnabled());
  EXPECT_TRUE(Widget<QRadioButton>(*d, "rbBetween")->isChecked());
  Find("*");
  EXPECT_EQ(Names(), (V{"a/b/Two.TXT", "a/one.txt"}));

  // The title bar's close box hides the dialog; the filter stays.
  d->close();
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(TFrmMainTesting::Listing(*w).FilterActive);
  EXPECT_EQ(TFrmMainTesting::Session(*w).itemCount, 2);
  // Close ends it: the folder view comes back.
  w->mnuSelectWithWildcardClick();
  // btnCloseClick turns the filter off and gives the column caption and the header back to the
  // folder view.
  d->btnCloseClick();
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(TFrmMainTesting::Listing(*w).FilterActive);
  EXPECT_NE(plat::S(TFrmMainTesting::Model(*w)->Caption(ColType)), "In Folder");
  EXPECT_NE(plat::S(TFrmMainTesting::lblFileHeader(*w)->FullText()), "Search Results");
  // Escape is Close.
  w->mnuSelectWithWildcardClick();
  Find("*");
  // Escape has the same effect as btnCloseClick.
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_FALSE(TFrmMainTesting::Listing(*w).FilterActive);
  EXPECT_FALSE(d->isVisible());
}
