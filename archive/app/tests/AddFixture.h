// The fixture of Add, New Archive and the password prompt with the real
// engines: a tree to add, the Add dialog and its panel as a handler sees them.
#pragma once

#include "ArvokTestEnv.h"
#include "CustAddDlg.h"
#include "CustDlg.h"
#include "FormsTesting.h"
#include "TDlgPassword.h"
#include "TFrmMainTesting.h"
#include "app/Paths.h"
#include "platform/SimulatedDrive.h"
#include "platform/Volumes.h"
#include "testsupport/QtUi.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <filesystem>

using namespace arvok;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

struct AddTest : testsupport::QtUiTest {
  arvoktest::ScratchEnv env;
  std::string src;  // a tree to add: a.txt, .hidden, sub/b.txt
  AddTest() {
    src = env.Root() + "/src";
    env.Write(src + "/a.txt", std::string(3000, 'a'));
    env.Write(src + "/.hidden", "h");
    env.Write(src + "/sub/b.txt", "bee\n");
    fs::create_directories(env.Root() + "/out");
  }
  static V Names(TFrmMain& w) {
    V n;
    for (const auto& e : TFrmMainTesting::ZipArchiver(w).DirEntries) n.push_back(e.FileName.str());
    std::sort(n.begin(), n.end());
    return n;
  }
  // The Add dialog's panel, as its handler sees it.
  static CustAddDlg* Panel(QDialog& d) {
    auto& f = dynamic_cast<CustomFileDialog&>(d);
    return qobject_cast<CustAddDlg*>(f.Owner().Panel());
  }
  static std::string Cwd() {
    char b[4096];
    return ::getcwd(b, sizeof b) ? b : "";
  }
};

inline std::string AcceptText(QDialog& d) {
  for (QAbstractButton* b : d.findChild<QDialogButtonBox*>("buttonBox")->buttons())
    if (d.findChild<QDialogButtonBox*>("buttonBox")->buttonRole(b) == QDialogButtonBox::AcceptRole)
      return plat::S(b->text());
  return "";
}

}  // namespace
