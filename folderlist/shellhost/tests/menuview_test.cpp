// The popup as the user sees it: the handlers' menu mirrored into QMenu,
// and a pick reported with the keys held when it was made.
#include "folderlist/FolderListTree.h"
#include "platform/RegistryTesting.h"
#include "shellhost/MenuView.h"
#include "shellhost/MissingNamesBox.h"
#include "testsupport/Env.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class MenuViewTest : public testsupport::UiTest {
protected:
  void SetUp() override {
    testsupport::App();
    root_ = dir_.path();
    env_.emplace_back("HOME", (root_ / "home").string());
    env_.emplace_back("XDG_CONFIG_HOME", (root_ / "home/.config").string());
    fs::create_directories(root_ / "home/Desktop");
    std::ofstream(root_ / "a.txt") << "a";
    std::string error;
    ASSERT_TRUE(shellhost::RegisterLibrary(VANTRO_LIBRARY, true, &error)) << error;
    ASSERT_TRUE(folderlist::AddFolderToGroup("Work", kFolder));
    ASSERT_EQ(session_.Open({(root_ / "a.txt").string()}), 1);
    view_ = shellhost::BuildMenuView(session_, session_.Menu());
  }
  void TearDown() override {
    view_.reset();
    session_.Close();
  }
  // The action of a menu with this text (none when there is no menu).
  static QAction* Item(QMenu* menu, const QString& text) {
    if (menu)
      for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
  }
  static QMenu* Submenu(QMenu* menu, const QString& text) {
    QAction* a = Item(menu, text);
    return a ? a->menu() : nullptr;
  }
  // The menu cuts a text wider than about half the screen, so the folder
  // has a short name of its own: a folder below the scratch folder would be
  // cut or not by how wide the letters of its random name are. Building
  // the menu never goes to the folder.
  static constexpr const char* kFolder = "/a&b";
  testsupport::TempDir dir_{"menuview"};
  fs::path root_;
  std::deque<testsupport::ScopedEnv> env_;
  plat::reg::ScopedStore store_;
  shellhost::Session session_;
  std::unique_ptr<QMenu> view_;
};

TEST_F(MenuViewTest, MirrorsTheMenuWithItsPictureAndHelpTexts) {
  const auto top = view_->actions();
  ASSERT_EQ(top.size(), 3);
  EXPECT_TRUE(top[0]->isSeparator());
  EXPECT_TRUE(top[2]->isSeparator());
  ASSERT_NE(top[1]->menu(), nullptr);
  EXPECT_EQ(top[1]->text(), "&Vantro (move)");
  EXPECT_FALSE(top[1]->icon().isNull());  // the arrowheads

  QMenu* sub = top[1]->menu();
  QStringList texts;
  for (QAction* a : sub->actions()) texts << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts, (QStringList{"Work", "-", "&Desktop", "Filename(s) to &Clipboard", "8.3 &Filename(s) to Clipboard",
                                "-", "&Browse for Folder...", "-", "C&onfigure..."}));
  QAction* folder = Item(Submenu(sub, "Work"), "/a&&b");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->toolTip().toStdString(), "Moves selected files to /a&b");
  EXPECT_EQ(Item(sub, "C&onfigure...")->toolTip(), "Opens configuration window");
}

TEST_F(MenuViewTest, APickInASubmenuComesBackWithItsKeys) {
  QMenu* sub = view_->actions().at(1)->menu();
  QMenu* work = Submenu(sub, "Work");
  ASSERT_NE(work, nullptr);
  QAction* folder = work->actions().at(0);
  // The user opens the submenu and the group with the keyboard and picks
  // the folder with Shift held.
  QTimer::singleShot(0, [&] {
    view_->setActiveAction(view_->actions().at(1));
    QTest::keyClick(view_.get(), Qt::Key_Right);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return sub->isVisible(); }));
    sub->setActiveAction(Item(sub, "Work"));
    QTest::keyClick(sub, Qt::Key_Right);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return work->isVisible(); }));
    work->setActiveAction(folder);
    QTest::keyClick(work, Qt::Key_Return, Qt::ShiftModifier);
  });
  const auto pick = shellhost::PopupAndWait(*view_, QPoint(10, 10));
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->id, folder->data().toUInt());
  EXPECT_TRUE(pick->modifiers.testFlag(Qt::ShiftModifier));

  // Escape dismisses the menu: no pick (and no key is held any more).
  QTimer::singleShot(0, [&] { QTest::keyClick(view_.get(), Qt::Key_Escape); });
  EXPECT_FALSE(shellhost::PopupAndWait(*view_, QPoint(10, 10)));
}

// A thousand groups and a folder path of 5,000 bytes: every menu stays
// within the screen, each no wider than half of it (a submenu fits beside
// its parent), and the last group can still be reached.
TEST_F(MenuViewTest, EveryMenuFitsTheScreen) {
  view_.reset();
  session_.Close();
  const std::string longPath = "/a&b" + std::string(4996, 'p');
  ASSERT_TRUE(folderlist::AddFolderToGroup("Work", longPath));
  {
    plat::reg::Transaction tx;  // one write for all
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(folderlist::AddFolderToGroup("Group " + std::to_string(1000 + i), "/g"));
    ASSERT_TRUE(tx.Commit());
  }
  ASSERT_EQ(session_.Open({(root_ / "a.txt").string()}), 1);
  view_ = shellhost::BuildMenuView(session_, session_.Menu());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QMenu* sub = view_->actions().at(1)->menu();
  QMenu* work = Submenu(sub, "Work");
  ASSERT_NE(work, nullptr);
  for (QMenu* menu : {view_.get(), sub, work}) {
    menu->popup(screen.topLeft());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_TRUE(menu->width() <= screen.width() && menu->height() <= screen.height())
        << menu->title().toStdString() << ": " << menu->width() << " x " << menu->height() << " on " << screen.width()
        << " x " << screen.height();
    // What it needs, not only what the screen left it: each fits beside
    // the menu it opens from.
    EXPECT_LE(menu->sizeHint().width(), screen.width() / 2) << menu->title().toStdString();
    if (menu == sub) {
      QAction* last = Item(sub, "Group 1999");
      sub->setActiveAction(last);
      EXPECT_TRUE(sub->rect().contains(sub->actionGeometry(last))) << "the last group is out of reach";
    }
    menu->hide();
  }
  // The long path is cut in its middle; its "&" stays a letter, not an
  // access key.
  QAction* folder = work->actions().at(1);
  EXPECT_TRUE(folder->text().startsWith("/a&&bppp")) << folder->text().toStdString();
  EXPECT_TRUE(folder->text().endsWith("ppp")) << folder->text().toStdString();  // the folder's own name
  EXPECT_TRUE(folder->text().contains(QChar(0x2026)));
}

}  // namespace

// Names the host cannot find: any number of them, however long, in a box
// that fits the screen with its OK in sight; every name is in its list.
TEST(MissingNamesBox, AnyNumberOfNamesFitsTheScreen) {
  testsupport::App();
  const struct {
    const char* what;
    std::vector<std::string> names;
  } cases[] = {
      {"one", {"/gone.txt"}},
      {"2,000",
       [] {
         std::vector<std::string> v;
         for (int i = 0; i < 2000; ++i) v.push_back("/home/someone/work/file number " + std::to_string(i) + ".txt");
         return v;
       }()},
      {"a very long one", {std::string(5000, 'x')}},
  };
  for (const auto& c : cases) {
    shellhost::MissingNamesBox box(c.names);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box)) << c.what;
    EXPECT_LE(box.height(), 480) << c.what;
    EXPECT_LE(box.width(), 800) << c.what;
    QAbstractItemModel* model = box.list()->model();
    ASSERT_EQ(model->rowCount(), int(c.names.size())) << c.what;
    EXPECT_EQ(model->index(model->rowCount() - 1, 0).data().toString().toStdString(), c.names.back()) << c.what;
    const QPushButton* ok = box.findChild<QPushButton*>("cmdOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(box.rect().contains(QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size()))) << c.what;
    EXPECT_TRUE(box.list()->isVisible());
  }
}
