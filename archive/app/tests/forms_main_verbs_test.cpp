// The command-line verbs with the real engines: in this process through a
// hidden main window, and as a separate process that must never be taken
// for a running window.
#include "ArvokTestEnv.h"
#include "TFrmMainTesting.h"
#include "app/Association.h"
#include "app/StartupRules.h"
#include "testsupport/QtUi.h"
#include "testsupport/ZipBytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

namespace {

uint32_t Crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

V TreeOf(const std::string& dir) {
  V out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

struct VerbTest : testsupport::QtUiTest {
  arvoktest::ScratchEnv env;
  std::string dir;
  void SetUp() override {
    QtUiTest::SetUp();
    dir = env.Root() + "/dl";
    env.Write(dir + "/docs/report.doc", "report\n");
    env.Write(dir + "/docs/notes.txt", "notes\n");
    env.Write(dir + "/docs/Sub/deep.txt", "deep\n");
  }
  // An archive of the docs tree, made by the command-line tool.
  std::string MakeArchive(const std::string& name) {
    const std::string zip = dir + "/" + name;
    QProcess p;
    p.setWorkingDirectory(plat::Q(dir + "/docs"));
    p.start(ZIPCLI_EXE, {"add", plat::Q(zip), "--recurse", "--dirnames", "report.doc", "notes.txt", "Sub"});
    p.waitForFinished();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return zip;
  }
  // Runs one verb in a hidden window; the exit code it ends with.
  int Run(const V& args, TFrmMain** keep = nullptr) {
    auto* w = new TFrmMain(args);
    const int code = w->CommandLineStep().value_or(-1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(TFrmMainTesting::Session(*w).identity, kVerbIdentityValue);
    if (keep) *keep = w;
    else delete w;
    return code;
  }
};

}  // namespace

TEST_F(VerbTest, ExtractVerbs) {
  const std::string zip = MakeArchive("tools.zip");
  const V all = {"Sub/deep.txt", "notes.txt", "report.doc"};
  // -t: into the folder beside the archive, made when missing.
  EXPECT_EQ(Run({"-t", zip}), 0);
  EXPECT_EQ(TreeOf(dir + "/tools"), all);
  // -h: into the archive's own folder.
  fs::create_directories(dir + "/here");
  fs::copy_file(zip, dir + "/here/t.zip");
  EXPECT_EQ(Run({"-h", dir + "/here/t.zip"}), 0);
  EXPECT_EQ(TreeOf(dir + "/here"), (V{"Sub/deep.txt", "notes.txt", "report.doc", "t.zip"}));
  // -e: the Extract dialog gets the folder beside the archive; its choice counts.
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto* folder = d.findChild<QComboBox*>("ExtractDir");
    EXPECT_EQ(plat::S(folder->currentText()), dir + "/tools");
    EXPECT_TRUE(d.findChild<QCheckBox*>("ckOverwrite")->isChecked());
    EXPECT_TRUE(d.findChild<QCheckBox*>("ckUseDirNames")->isChecked());
    folder->setEditText(plat::Q(dir + "/chosen"));
    d.findChild<QCheckBox*>("ckUseDirNames")->setChecked(false);
    return int(QDialog::Accepted);
  });
  TFrmMain* w = nullptr;
  EXPECT_EQ(Run({"-e", zip}, &w), 0);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ApplicationTitle, "Arvok - Extract to");
  EXPECT_EQ(TreeOf(dir + "/chosen"), (V{"deep.txt", "notes.txt", "report.doc"}));
  delete w;
  // A cancelled dialog ends the run with nothing done.
  OnDialog("TDlgExtract", [&](QDialog&) { return 0; });
  fs::remove_all(dir + "/tools");
  EXPECT_EQ(Run({"-e", zip}), 0);
  EXPECT_FALSE(fs::exists(dir + "/tools"));
}

// -h and -t ask nothing, so they replace nothing: a file already there is
// the user's and stays, the one box lists each file kept, the others are
// extracted, and the run fails. Run again, the folder of -t loses no edit.
TEST_F(VerbTest, ExtractHereAndToFolderKeepTheUsersFiles) {
  const std::string zip = MakeArchive("tools.zip");
  auto oneBoxListing = [&](const V& names) {
    ASSERT_EQ(ui.Messages().size(), 1u);
    const std::string box = ui.Messages()[0];
    EXPECT_EQ(box.rfind("Some files could not be extracted:\n", 0), 0u) << box;
    size_t lines = 0;
    for (const std::string& n : names) {
      EXPECT_NE(box.find(n + ": exists, not overwritten"), std::string::npos) << box;
      ++lines;
    }
    EXPECT_EQ(size_t(std::count(box.begin(), box.end(), '\n')), lines) << box;
    ui.ClearTranscript();
  };
  // Extract Here next to the user's own notes.
  env.Write(dir + "/here/notes.txt", "MY OWN NOTES");
  fs::copy_file(zip, dir + "/here/t.zip");
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(Run({"-h", dir + "/here/t.zip"}), 1);
  oneBoxListing({"notes.txt"});
  EXPECT_EQ(testsupport::ReadFile(dir + "/here/notes.txt"), "MY OWN NOTES");
  EXPECT_EQ(testsupport::ReadFile(dir + "/here/report.doc"), "report\n");
  EXPECT_EQ(testsupport::ReadFile(dir + "/here/Sub/deep.txt"), "deep\n");
  // Extract to Folder, then again after the user edited a file there.
  EXPECT_EQ(Run({"-t", zip}), 0);
  EXPECT_TRUE(ui.Messages().empty());
  env.Write(dir + "/tools/notes.txt", "edited by the user");
  fs::remove(dir + "/tools/report.doc");
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(Run({"-t", zip}), 1);
  oneBoxListing({"notes.txt", "Sub/deep.txt"});
  EXPECT_EQ(testsupport::ReadFile(dir + "/tools/notes.txt"), "edited by the user");
  EXPECT_EQ(testsupport::ReadFile(dir + "/tools/report.doc"), "report\n");
  EXPECT_EQ(TreeOf(dir + "/tools"), (V{"Sub/deep.txt", "notes.txt", "report.doc"}));
}

TEST_F(VerbTest, QuickAddNeverAddsToAnExistingArchive) {
  const std::string doc = dir + "/docs/report.doc";
  for (const char* want : {"report.zip", "report[2].zip", "report[3].zip"}) {
    EXPECT_EQ(Run({"-d", doc, dir + "/docs/notes.txt"}), 0);
    TFrmMain check;
    check.LoadArchive(dir + "/docs/" + want);
    ASSERT_EQ(TFrmMainTesting::ZipArchiver(check).Count(), 2) << want;
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(check).DirEntries[0].FileName, "report.doc");
  }
  // A folder: the archive beside it, the folder stored with its name.
  TFrmMain* w = nullptr;
  EXPECT_EQ(Run({"-d", dir + "/docs"}, &w), 0);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), dir + "/docs.zip");
  V names;
  for (const auto& e : TFrmMainTesting::ZipArchiver(*w).DirEntries) names.push_back(e.FileName.str());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (V{"docs/Sub/deep.txt", "docs/notes.txt", "docs/report.doc", "docs/report.zip", "docs/report[2].zip",
                      "docs/report[3].zip"}));
  EXPECT_EQ(TFrmMainTesting::Session(*w).add.AddCompressionIndex, 0);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).AddCompLevel, 9);
  EXPECT_EQ(TFrmMainTesting::Session(*w).add.AddSpanIndex, 2);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ApplicationTitle, "Arvok - Add to Archive");
  delete w;
}

TEST_F(VerbTest, MissingPathsAndOtherArguments) {
  const std::string zip = MakeArchive("a.zip");
  // A missing P: the message, nothing run, status 1.
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(Run({"-t", dir + "/nope.zip"}), 1);
  EXPECT_EQ(ui.Messages(), V{"Path " + dir + "/nope.zip does not exist!"});
  EXPECT_FALSE(fs::exists(dir + "/nope"));
  // A missing later file of -d adds nothing.
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(Run({"-d", dir + "/docs/notes.txt", dir + "/gone.txt"}), 1);
  EXPECT_FALSE(fs::exists(dir + "/docs/notes.zip"));
  // -s takes no file: any word resets the registration, without a box.
  const size_t said = ui.Messages().size();
  EXPECT_EQ(Run({"-s", "register"}), 0);
  EXPECT_EQ(ui.Messages().size(), said);
  EXPECT_TRUE(IsAssociated());
  // No path: said, nothing runs, status 1.
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(Run({"-t"}), 1);
  EXPECT_EQ(ui.Messages().back(), "The parameter is incorrect: no archive was named.");
  EXPECT_FALSE(fs::exists(dir + "/a"));
  // A file that is not an archive: said, status 1, and no folder left
  // named after it.
  env.Write(dir + "/notes.zip", "these are notes, not an archive\n");
  const size_t before = ui.Messages().size();
  ui.answerDefaults = true;
  EXPECT_EQ(Run({"-t", dir + "/notes.zip"}), 1);
  ui.answerDefaults = false;
  EXPECT_GT(ui.Messages().size(), before);
  EXPECT_FALSE(fs::exists(dir + "/notes"));
  // -e shows the Extract dialog for the whole archive, proposing the folder beside it.
  OnDialog("TDlgExtract", [&](QDialog& d) {
    EXPECT_EQ(plat::S(d.findChild<QComboBox*>("ExtractDir")->currentText()), dir + "/a");
    EXPECT_FALSE(d.findChild<QRadioButton*>("rdExtractSelected")->isEnabled());
    return 0;
  });
  EXPECT_EQ(Run({"-e", zip}), 0);
  EXPECT_FALSE(fs::exists(dir + "/a"));
  // Case counts: -E is an archive to open, not a verb.
  EXPECT_EQ(CommandLineStepOf({"-E", zip}), CommandLineStep::OpenArchive);
}

TEST_F(VerbTest, ExtractionStaysInsideItsTarget) {
  using testsupport::zipbytes::TEntry;
  const std::string outside = env.Root() + "/outside";
  fs::create_directories(outside);
  auto entry = [](const std::string& name, const std::string& data, uint32_t external = 0x81A40000) {
    TEntry e;
    e.name = name;
    e.data = data;
    e.crc = Crc32(data);
    e.external = external;
    return e;
  };
  const std::string bytes = testsupport::zipbytes::BuildZip({
      entry("ok.txt", "fine"),
      entry("../evil.txt", "up"),
      entry("sub/../../evil2.txt", "up"),
      entry(outside.substr(0) + "/abs.txt", "absolute"),
      entry("link", outside, 0xA1FF0000),  // a symbolic link to the outside folder
      entry("link/through.txt", "through the link"),
  });
  for (const char* verb : {"-t", "-h"}) {
    const std::string base = env.Root() + "/slip" + verb;
    const std::string zip = base + "/in/slip.zip";
    env.Write(zip, bytes);
    ui.answerDefaults = true;
    Run({verb, zip});
    ui.answerDefaults = false;
    const std::string target = std::string(verb) == "-t" ? base + "/in/slip" : base + "/in";
    EXPECT_EQ(testsupport::ReadFile(target + "/ok.txt"), "fine") << verb;
    EXPECT_FALSE(fs::is_symlink(target + "/link")) << verb;
    EXPECT_EQ(TreeOf(outside), V{}) << verb;
    // Nothing but the archive lies outside the target.
    const std::string rel = fs::relative(target, base).string() + "/";
    for (const auto& f : TreeOf(base))
      EXPECT_TRUE(f == "in/slip.zip" || f.compare(0, rel.size(), rel) == 0) << verb << " wrote " << f;
    ui.ClearTranscript();
  }
}

// A verb that could not do all it was asked says what and fails the run.
TEST_F(VerbTest, FailuresAreListedAndFailTheRun) {
  using testsupport::zipbytes::TEntry;
  auto entry = [](const std::string& name, const std::string& data, uint32_t crc) {
    TEntry e;
    e.name = name;
    e.data = data;
    e.crc = crc;
    return e;
  };
  const std::string zip = dir + "/mixed.zip";
  env.Write(zip, testsupport::zipbytes::BuildZip({entry("ok.txt", "fine", Crc32("fine")),
                                                  entry("../evil.txt", "up", Crc32("up")),
                                                  entry("bad.txt", "data", Crc32("data") ^ 1)}));
  for (const char* verb : {"-t", "-h"}) {
    ui.PushAnswer(plat::MsgResult::OK);
    EXPECT_EQ(Run({verb, zip}), 1) << verb;
    ASSERT_EQ(ui.Transcript().size(), 1u) << verb;
    const plat::UiEvent& box = ui.Transcript()[0];
    EXPECT_EQ(box.text.rfind("Some files could not be extracted:\n", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("../evil.txt"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("bad.txt"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.find("ok.txt"), std::string::npos) << box.text;
    EXPECT_EQ(box.icon, plat::MsgIcon::Exclamation);
    ui.ClearTranscript();
  }
  EXPECT_EQ(testsupport::ReadFile(dir + "/mixed/ok.txt"), "fine");
  // An archive refused whole, and a folder named like one, fail too.
  const std::string twice =
      testsupport::zipbytes::BuildZip({entry("a.txt", "aaaa", Crc32("aaaa")), entry("b.txt", "aaaa", Crc32("aaaa"))});
  env.Write(dir + "/overlap.zip", twice);
  {
    // Point the second central record at the first local header.
    std::string b = testsupport::ReadFile(dir + "/overlap.zip");
    const size_t cd = b.find(std::string("PK\x01\x02", 4));
    const size_t second = b.find(std::string("PK\x01\x02", 4), cd + 4);
    testsupport::zipbytes::Set32(b, second + 42, 0);
    env.Write(dir + "/overlap.zip", b);
  }
  fs::create_directories(dir + "/folder.zip");
  for (const std::string& p : {dir + "/overlap.zip", dir + "/folder.zip"}) {
    ui.PushAnswer(plat::MsgResult::OK);
    EXPECT_EQ(Run({"-t", p}), 1) << p;
    EXPECT_EQ(ui.Transcript().size(), 1u) << p;
    ui.ClearTranscript();
  }
  EXPECT_FALSE(fs::exists(dir + "/overlap"));
  // A clean archive still ends with 0.
  EXPECT_EQ(Run({"-t", MakeArchive("clean.zip")}), 0);
  EXPECT_TRUE(ui.Transcript().empty());
}

TEST_F(VerbTest, AVerbProcessIsNeverAPeer) {
  // The verb process waits at its message box with its socket open.
  const size_t had = PeerSockets().size();
  QProcess child;
  child.start(ARVOK_EXE, {"-t", plat::Q(dir + "/missing.zip")});
  ASSERT_TRUE(child.waitForStarted());
  QElapsedTimer t;
  t.start();
  while (PeerSockets().size() <= had && t.elapsed() < 20000) QThread::msleep(10);
  ASSERT_GT(PeerSockets().size(), had);
  const std::string sock = PeerSockets().front();
  std::optional<uint32_t> id;
  while (!id && t.elapsed() < 20000) {
    PeerConnection c;
    if (c.Connect(sock)) id = c.Identify(1000);
    if (!id) QThread::msleep(10);
  }
  EXPECT_EQ(id, kVerbIdentityValue);
  EXPECT_EQ(FindRunningInstance(), "");
  child.kill();
  child.waitForFinished();
}
