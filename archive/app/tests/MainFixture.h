// The fixture of the main window's tests: a private home, scripted boxes,
// archives written from a list of entries.
#pragma once

#include "AboutBox.h"
#include "ArvokTestEnv.h"
#include "FormsTesting.h"
#include "HistoryModel.h"
#include "LicenseBox.h"
#include "TDlgProgress.h"
#include "TFrmMainTesting.h"
#include "TIniCombo.h"
#include "Widgets.h"
#include "ZipFixture.h"
#include "app/Paths.h"
#include "app/Settings.h"
#include "app/StartupRules.h"
#include "platform/QtUi.h"
#include "platform/Registry.h"
#include "platform/ScriptedUi.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
using arvoktest::FixtureEntry;
namespace fs = std::filesystem;

namespace {

// QApplication keeps the argc and argv it is given for its whole life, so they live at namespace
// scope rather than in a function.
int argc_ = 1;
char arg0_[] = "arvok_forms_test";
char* argv_[] = {arg0_, nullptr};
inline QApplication* App() {
  // The application object is made on the first call and never deleted. Every test in the process
  // shares it, since Qt allows only one.
  static QApplication* app = new QApplication(argc_, argv_);
  return app;
}

// Each test gets a scratch home and a scripted user. The guard is declared after ui and so is
// destroyed before it, which keeps the guard from outliving the object it installed.
struct Fixture : ::testing::Test {
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  Fixture() {
    App();
    // A dialog with no scripted answer fails the test instead of waiting for a user.
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
  }
  // Writes a stored archive of the given entries under the scratch root and returns its path.
  std::string Zip(const std::string& name, const std::vector<FixtureEntry>& entries) {
    const std::string p = env.Root() + "/" + name;
    arvoktest::WriteZip(p, entries);
    return p;
  }
  // Gives the display text of column col for each row of the window's list model, top to bottom.
  static std::vector<std::string> Column(TFrmMain& w, int col) {
    std::vector<std::string> out;
    for (int r = 0; r < TFrmMainTesting::Model(w)->rowCount(); ++r)
      out.push_back(plat::S(
          TFrmMainTesting::Model(w)->data(TFrmMainTesting::Model(w)->index(r, col), Qt::DisplayRole).toString()));
    return out;
  }
  // Starts at the first top item of the folder tree and descends one component at a time by
  // matching child text. For example, {"Docs", "Letters"} ends at Docs/Letters, and an empty path
  // selects the top item.
  static void SelectFolder(TFrmMain& w, const std::vector<QString>& path) {
    QStandardItem* n = TFrmMainTesting::DirTreeModel(w)->item(0);
    for (const QString& t : path) {
      QStandardItem* next = nullptr;
      for (int i = 0; i < n->rowCount(); ++i)
        if (n->child(i)->text() == t) next = n->child(i);
      // An ASSERT in a void function returns from it, so on a missing component no node is
      // selected.
      ASSERT_NE(next, nullptr) << t.toStdString();
      n = next;
    }
    w.SelectTreeNode(n);
  }
};

using V = std::vector<std::string>;

}  // namespace
