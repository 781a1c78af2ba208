// The peers agree with the entry commands: a tree zipped by zip and
// extracted through the Extract dialog equals its source, and an archive
// after Delete still passes unzip -t and 7z t.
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

int RunPeer(const std::vector<std::string>& argv, const std::string& dir = "") {
  std::string why;
  plat::ProcessHandle h = plat::StartProgram(plat::FindProgram(argv[0]), {argv.begin() + 1, argv.end()}, dir, &why);
  if (!h.valid()) return -1;
  return plat::WaitForProgram(h, false);
}

std::map<std::string, std::string> Files(const std::string& root) {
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
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
    plat::ScriptDialogs(true);
  }
  ~CrossCheck() override {
    plat::ScriptDialogs(false);
    plat::ClearDialogHandlers();
  }
  std::string MakeTree() {
    const std::string tree = env.Root() + "/tree";
    std::string big;
    for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919) + (i % 13 ? " " : "\n");
    const std::map<std::string, std::string> files = {{"README.TXT", "read me\n"},
                                                      {"Docs/Letters/Hello.txt", "hello\n"},
                                                      {"Docs/Reports/big.csv", big},
                                                      {"x y/z w.txt", "spaces\n"},
                                                      {"empty.dat", ""},
                                                      {"Ünïcode/naïve.txt", "utf-8 names\n"}};
    for (const auto& [p, t] : files) arvoktest::ScratchEnv::Write(tree + "/" + p, t);
    fs::create_directories(tree + "/Empty folder");
    return tree;
  }
};

}  // namespace

TEST_F(CrossCheck, ExtractEqualsTheZippedTree) {
  if (plat::FindProgram("zip").empty()) GTEST_SKIP() << "zip missing";
  const std::string tree = MakeTree();
  const std::string zip = env.Root() + "/peer.zip";
  ASSERT_EQ(RunPeer({"zip", "-q", "-r", "-9", zip, "."}, tree), 0);
  TFrmMain w;
  TFrmMainTesting::ZipArchiver(w).SetDLLDirectory(fs::path(ARVOK_EXE).parent_path().string());
  w.LoadArchive(zip);
  ASSERT_GT(TFrmMainTesting::ZipArchiver(w).Count(), 0);
  plat::RegisterDialogHandler("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/out"));
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  w.BtnExtractClick();
  auto ours = Files(env.Root() + "/out"), source = Files(tree);
  // Folders zip stores as entries come back; others appear through their files.
  EXPECT_EQ(ours, source);
}

TEST_F(CrossCheck, AfterDeleteThePeersStillPass) {
  const bool haveUnzip = !plat::FindProgram("unzip").empty(), have7z = !plat::FindProgram("7z").empty();
  if (!haveUnzip && !have7z) GTEST_SKIP() << "unzip and 7z missing";
  const std::string tree = MakeTree();
  const std::string zip = env.Root() + "/ours.zip";
  {
    std::string why;
    plat::ProcessHandle h = plat::StartProgram(
        ZIPCLI_EXE, {"add", zip, "--recurse", "--dirnames", "README.TXT", "Docs", "x y", "empty.dat", "Ünïcode"}, tree,
        &why);
    ASSERT_TRUE(h.valid()) << why;
    ASSERT_EQ(plat::WaitForProgram(h, false), 0);
  }
  TFrmMain w;
  TFrmMainTesting::ZipArchiver(w).SetDLLDirectory(fs::path(ARVOK_EXE).parent_path().string());
  w.LoadArchive(zip);
  const int before = TFrmMainTesting::ZipArchiver(w).Count();
  plat::RegisterDialogHandler("TDlgDelete", [&](QDialog& d) {
    Widget<QPushButton>(d, "OKBtn")->click();
    return d.result();
  });
  // A folder goes, with everything below it.
  int docs = -1;
  for (int r = 0; r < TFrmMainTesting::Listing(w).Count(); ++r)
    if (TFrmMainTesting::Listing(w)[r]->Name == "docs") docs = r;
  ASSERT_GE(docs, 0);
  w.SelectRows({docs});
  w.DeleteSelected();
  EXPECT_LT(TFrmMainTesting::ZipArchiver(w).Count(), before);
  EXPECT_GT(TFrmMainTesting::ZipArchiver(w).Count(), 0);
  if (haveUnzip) {
    EXPECT_EQ(RunPeer({"unzip", "-tq", zip}), 0);
  }
  if (have7z) {
    EXPECT_EQ(RunPeer({"7z", "t", zip}), 0);
  }
}
