// The fixture of the Tools and Favorites commands and their dialogs: a main
// window's private home, scripted boxes the test can look behind, scripts
// standing in for the programs they start.
#pragma once

#include "ArvokTestEnv.h"
#include "FavoritesModels.h"
#include "TDlgAddFavorite.h"
#include "TDlgCheckout.h"
#include "TDlgInstall.h"
#include "TDlgProgress.h"
#include "TFrmMainTesting.h"
#include "TdlgFavSearch.h"
#include "TdlgWait.h"
#include "Widgets.h"
#include "ZipFixture.h"
#include "app/Desktop.h"
#include "app/Settings.h"
#include "app/ToolsRules.h"
#include "platform/Process.h"
#include "platform/QtUi.h"
#include "platform/Registry.h"
#include "platform/ScriptedUi.h"
#include "testsupport/QtUi.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QRadioButton>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace arvok;
namespace fs = std::filesystem;
using V = std::vector<std::string>;
using testsupport::ProcessEventsUntil;

namespace {

// The scripted user, who can also look around before answering a box.
struct HookedUi : plat::ScriptedUi {
  // Called with a box's text before the scripted answer is taken, so a test can inspect the window
  // while the box is up.
  std::function<void(const std::string& text)> before;
  plat::MsgResult MessageBox(const std::string& text, const std::string& title, plat::MsgButtons buttons,
                             plat::MsgIcon icon, int defaultButton) override {
    if (before) before(text);
    return ScriptedUi::MessageBox(text, title, buttons, icon, defaultButton);
  }
};

// Uses the same scripted setup as the other window fixtures, with HookedUi in place of the plain
// scripted user.
struct Tools : ::testing::Test {
  arvoktest::ScratchEnv env;
  HookedUi ui;
  plat::UiGuard guard{ui};
  Tools() {
    testsupport::App();
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
    plat::ScriptDialogs(true);
  }
  ~Tools() override {
    // The favorites search hooks and the association hooks and cache are static. They are reset
    // here so nothing a test set carries into the next one.
    plat::ClearDialogHandlers();
    plat::ScriptDialogs(false);
    TdlgFavSearch::DriveRoots = nullptr;
    TdlgFavSearch::ConfigureWalk = nullptr;
    SetAssociationHooks({});
    ClearAssociationCache();
  }
  // An archive of the files under src (made with zipcli, folder names kept).
  std::string MakeZip(const std::string& path, const std::string& src) {
    // Creates the folder the archive goes into before the tool runs.
    fs::create_directories(fs::path(path).parent_path());
    std::vector<std::string> args{"add", path, "--recurse", "--dirnames"};
    // Each top-level entry of src is passed by name and the tool runs inside src, so stored names
    // are relative to src. directory_iterator's order is unspecified, so the order of these
    // arguments can vary.
    for (const auto& e : fs::directory_iterator(src)) args.push_back(e.path().filename().string());
    std::string why;
    plat::ProcessHandle h = plat::StartProgram(ZIPCLI_EXE, args, src, &why);
    EXPECT_TRUE(h.valid()) << why;
    EXPECT_EQ(plat::WaitForProgram(h, false), 0);
    return path;
  }
  static void Script(const std::string& path, const std::string& body) {
    // The 0755 mode lets the script be started as a program in place of a real one.
    testsupport::WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }
  // Gives the first integer in the file, or 0 when the file is missing or holds no number.
  static int ReadPid(const std::string& file) {
    std::ifstream f(file);
    int pid = 0;
    f >> pid;
    return pid;
  }
  // true once the pid names no process at all (ended and collected).
  static bool Gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }
  static char ProcState(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s;
    std::getline(f, s);
    // The state letter comes two characters after the last ')', since the command name in
    // parentheses can itself hold ')' or spaces. For "1234 (sh) S 1", the ')' is at index 8 and
    // s[10] is 'S'. '?' means the file was missing or too short.
    const size_t p = s.rfind(')');
    return p == std::string::npos || p + 2 >= s.size() ? '?' : s[p + 2];
  }
  static void OnDialog(const std::string& name, plat::DialogHandler h) {
    plat::RegisterDialogHandler(name, std::move(h));
  }
};

// One string for each action, "-" for a separator, so a test can compare a whole menu's layout at
// once.
inline std::vector<std::string> Captions(QMenu* m) {
  std::vector<std::string> out;
  for (QAction* a : m->actions()) out.push_back(a->isSeparator() ? "-" : plat::S(a->text()));
  return out;
}

}  // namespace
