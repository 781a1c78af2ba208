// The fixture of the main window's entry and archive file commands and of
// the dialogs they show: a window over the real engines, scripted dialogs, a
// private home, archives made by the tool.
#pragma once

#include "ArvokTestEnv.h"
#include "FormsTesting.h"
#include "TDlgDelete.h"
#include "TDlgExtract.h"
#include "TDlgInformation.h"
#include "TDlgPassword.h"
#include "TDlgProperties.h"
#include "TDlgRename.h"
#include "TFrmMain.h"
#include "TFrmMainTesting.h"
#include "TFrmView.h"
#include "TIniCombo.h"
#include "ZipFixture.h"
#include "app/Desktop.h"
#include "app/Paths.h"
#include "app/Settings.h"
#include "platform/Process.h"
#include "platform/QtUi.h"
#include "platform/ScriptedUi.h"
#include "testsupport/QtUi.h"
#include "testsupport/ZipBytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCheckBox>
#include <QClipboard>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <map>

using namespace arvok;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

// Only the path is set; the other fields keep their defaults.
inline plat::FolderAnswer Pick(const std::string& path) {
  plat::FolderAnswer a;
  a.path = path;
  return a;
}

// The folder holding ARVOK_EXE, handed to the archiver as its DLL directory so windows use the
// engines built beside it.
inline std::string EngineDir() { return fs::path(ARVOK_EXE).parent_path().string(); }

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, the checksum ZIP uses. 0u - (c & 1u) is
// all ones when the low bit is set and zero otherwise, so the polynomial is XORed in only then.
// The result is inverted at the end, so an empty string gives 0.
inline uint32_t Crc32(const std::string& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// started and startResult stand in for program launches: each window made by Window() records into
// started and answers with startResult.
struct Ops : ::testing::Test {
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  std::vector<std::pair<std::string, V>> started;
  bool startResult = true;

  Ops() {
    testsupport::App();
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
    // Dialogs stay in scripted mode for the test's whole life; the destructor turns it off again.
    plat::ScriptDialogs(true);
  }
  // Scripting and handlers are cleared first. Any queued answer left unused then fails the test,
  // and the whole transcript of boxes shown is printed to show where the run went another way.
  ~Ops() override {
    plat::ScriptDialogs(false);
    plat::ClearDialogHandlers();
    EXPECT_TRUE(ui.QueueEmpty()) << "answers left unused";
    if (!ui.QueueEmpty())
      for (const auto& e : ui.Transcript()) ADD_FAILURE() << e.kind << ": " << e.text << " / " << e.title;
  }
  // Makes a main window that uses the built engines and whose program starts go to the lambda
  // below. The lambda captures this, so the window must not outlive the fixture.
  std::unique_ptr<TFrmMain> Window() {
    auto w = std::make_unique<TFrmMain>();
    TFrmMainTesting::ZipArchiver(*w).SetDLLDirectory(EngineDir());
    TFrmMainTesting::ReplaceProgramStart(*w, [this](const std::string& p, const V& a, std::string* why) {
      started.push_back({p, a});
      // "refused" is written only when a launch is set to fail and the caller asked for a reason.
      if (!startResult && why) *why = "refused";
      return startResult;
    });
    return w;
  }
  // Files under root/tree, then an archive of them made by the tool.
  std::string Tree(const std::map<std::string, std::string>& files, const std::string& name = "tree") {
    const std::string t = env.Root() + "/" + name;
    // Each map key is a path relative to root/name, and missing folders come from Write.
    for (const auto& [path, text] : files) arvoktest::ScratchEnv::Write(t + "/" + path, text);
    return t;
  }
  // Runs the command-line tool with tree as its working directory, so the specs and the stored
  // names are relative to tree. The path is returned even when the run failed; the EXPECTs report
  // that.
  std::string Zip(const std::string& zipPath, const std::string& tree, const V& specs) {
    V args = {"add", zipPath, "--recurse", "--dirnames"};
    args.insert(args.end(), specs.begin(), specs.end());
    std::string why;
    plat::ProcessHandle h = plat::StartProgram(ZIPCLI_EXE, args, tree, &why);
    EXPECT_TRUE(h.valid()) << why;
    EXPECT_EQ(plat::WaitForProgram(h, false), 0);
    return zipPath;
  }
  std::string Demo() {
    const std::string t = Tree({{"Readme.txt", "Hello from the readme.\n"},
                                {"Docs/Letters/Hello.txt", "Dear reader.\n"},
                                {"Docs/Letters/Old/1999.txt", "Old.\n"},
                                {"data.abc", "abc"},
                                {"run.sh", "#!/bin/sh\necho run\n"}});
    // Docs is recursed with folder names kept, so Docs/Letters/Hello.txt and
    // Docs/Letters/Old/1999.txt enter the archive alongside the three top files.
    return Zip(env.Root() + "/tools.zip", t, {"Readme.txt", "Docs", "data.abc", "run.sh"});
  }
  // The first row whose Name matches, or -1 with a failure when none does.
  static int RowOf(TFrmMain& w, const std::string& name) {
    for (int r = 0; r < TFrmMainTesting::Listing(w).Count(); ++r)
      if (TFrmMainTesting::Listing(w)[r]->Name == name) return r;
    ADD_FAILURE() << "no row " << name;
    return -1;
  }
  static void Select(TFrmMain& w, int row) {
    w.SelectRows({row});
    // NoUpdate moves the current index without touching the selection that SelectRows just made.
    TFrmMainTesting::FileDisplay(w)->selectionModel()->setCurrentIndex(TFrmMainTesting::Model(w)->index(row, 0),
                                                                       QItemSelectionModel::NoUpdate);
  }
  void OnDialog(const std::string& name, plat::DialogHandler h) { plat::RegisterDialogHandler(name, std::move(h)); }
  // Walks all of root and reports true when any path containing "evil" does not start with inside.
  // rfind(inside, 0) == 0 is a prefix test.
  static bool Outside(const std::string& root, const std::string& inside) {
    // Anything under root that is not under inside (the archive and the tree excepted).
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string p = it->path().string();
      if (p.find("evil") != std::string::npos && p.rfind(inside, 0) != 0) return true;
    }
    return false;
  }
};

}  // namespace
