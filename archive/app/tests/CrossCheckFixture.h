// The fixture of the entry commands checked against the peers: a tree of
// awkward names, run through zip, unzip and 7z.
#pragma once

#include "ArvokTestEnv.h"
#include "FormsTesting.h"
#include "TDlgDelete.h"
#include "TDlgExtract.h"
#include "TDlgInformation.h"
#include "TDlgProperties.h"
#include "TDlgRename.h"
#include "TFrmMainTesting.h"
#include "TIniCombo.h"
#include "platform/Process.h"
#include "platform/QtUi.h"
#include "platform/ScriptedUi.h"
#include "testsupport/QtUi.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <filesystem>
#include <map>

using namespace arvok;
namespace fs = std::filesystem;

namespace {

// Finds argv[0] by name, runs it with the remaining words as arguments in dir, and waits for it;
// -1 means it could not be started, otherwise the result is whatever WaitForProgram returns.
inline int RunPeer(const std::vector<std::string>& argv, const std::string& dir = "") {
  std::string why;
  plat::ProcessHandle h = plat::StartProgram(plat::FindProgram(argv[0]), {argv.begin() + 1, argv.end()}, dir, &why);
  if (!h.valid()) return -1;
  return plat::WaitForProgram(h, false);
}

// Maps each path under root, relative to it, to its bytes, so two extracted trees compare with one
// map comparison; a folder ends in "/" and maps to "", as "Docs/Letters/" does beside
// "Docs/Letters/Hello.txt" → "hello\n".
inline std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    out[fs::relative(it->path(), root).string() + (it->is_directory() ? "/" : "")] =
        it->is_regular_file() ? testsupport::ReadFile(it->path().string()) : std::string();
  return out;
}

struct CrossCheck : ::testing::Test {
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  CrossCheck() {
    testsupport::App();
    // An unscripted UI call records a test failure but lets the test run on.
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
    plat::ScriptDialogs(true);
  }
  // Turns scripting off and clears the handlers, so the next test does not start with this test's
  // dialog handlers.
  ~CrossCheck() override {
    plat::ScriptDialogs(false);
    plat::ClearDialogHandlers();
  }
  std::string MakeTree() {
    const std::string tree = env.Root() + "/tree";
    std::string big;
    // i runs to 19999, so the largest number, 19999 × 7919 = 158372081, fits an int; i = 0, 13, 26
    // … end a line ("0\n"), others a space ("7919 ").
    for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919) + (i % 13 ? " " : "\n");
    const std::map<std::string, std::string> files = {{"README.TXT", "read me\n"},
                                                      {"Docs/Letters/Hello.txt", "hello\n"},
                                                      {"Docs/Reports/big.csv", big},
                                                      {"x y/z w.txt", "spaces\n"},
                                                      {"empty.dat", ""},
                                                      {"Ünïcode/naïve.txt", "utf-8 names\n"}};
    for (const auto& [p, t] : files) arvoktest::ScratchEnv::Write(tree + "/" + p, t);
    // Made on its own because Write only makes the folders above a file, so this folder would
    // otherwise not exist.
    fs::create_directories(tree + "/Empty folder");
    return tree;
  }
};

}  // namespace
