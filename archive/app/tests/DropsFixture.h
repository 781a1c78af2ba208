// The fixture of dragging and dropping: files and archives to drop, drops
// sent as the desktop sends them, the add a drop leads to recorded.
#pragma once

#include "DragFiles.h"
#include "FormsTesting.h"
#include "SfxTestKit.h"
#include "TDlgDragDrop.h"
#include "TDlgMakeExe.h"
#include "TFrmMain.h"
#include "TFrmMainTesting.h"
#include "TIniCombo.h"
#include "Widgets.h"
#include "ZipFixture.h"
#include "app/MainRules.h"
#include "app/Paths.h"
#include "app/Settings.h"
#include "platform/SimulatedDrive.h"
#include "testsupport/QtUi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <filesystem>

using namespace arvok;
using testsupport::Click;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

struct Drops : testsupport::QtUiTest {
  arvoktest::ScratchEnv env;
  Drops() { env.Set(kDesktopAssociationEnv, "0"); }
  std::string File(const std::string& name, const std::string& bytes = "x") {
    const std::string p = env.Root() + "/" + name;
    fs::create_directories(fs::path(p).parent_path());
    arvoktest::ScratchEnv::Write(p, bytes);
    return p;
  }
  std::string Zip(const std::string& name, const std::vector<arvoktest::FixtureEntry>& entries = {{"x.txt"}}) {
    const std::string p = env.Root() + "/" + name;
    arvoktest::WriteZip(p, entries);
    return p;
  }
  // Drops names on a target as the desktop would; true when taken.
  static bool DropOn(QWidget* w, const V& files) {
    QMimeData data;
    data.setUrls(UrlsOf(files));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted();
  }
  // The add the dialog leads to, recorded.
  struct Added {
    V files;
    DropAddChoices choices;
    int count = 0;
  };
  static void Record(TFrmMain& w, Added& a) {
    TFrmMainTesting::ReplaceDroppedAdd(w, [&w, &a](const V& files, bool keep) {
      EXPECT_TRUE(keep);
      a.files = files;
      a.choices = TFrmMainTesting::Session(w).drop;
      ++a.count;
    });
  }
};

}  // namespace
