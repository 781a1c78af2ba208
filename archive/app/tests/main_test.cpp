#include "ArvokTestEnv.h"
#include "app/MainRules.h"
#include "app/ProgressMachine.h"
#include "app/Startup.h"
#include "platform/Registry.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace arvok;
namespace fs = std::filesystem;

TEST(MainRules, UpdateCommandsTable) {
  struct Case {
    const char* what;
    CommandInputs in;
    CommandStates out;
  };
  auto S = [](std::initializer_list<bool CommandStates::*> on) {
    CommandStates s;
    for (auto m : on) s.*m = true;
    return s;
  };
  using C = CommandStates;
  Case cases[] = {
      {"nothing open", {}, {}},
      {"new archive", {"/x/new.zip", 0}, S({&C::archiveOpen})},
      {"zip with entries", {"/x/a.zip", 3}, S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::createSfx})},
      {"exe", {"/x/a.EXE", 3}, S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::convertToZip})},
      {"setup inside", {"/x/a.zip", 3, 0, false, 1},
       S({&C::archiveOpen, &C::hasEntries, &C::installMenu, &C::checkoutButton, &C::createSfx, &C::checkoutFaceInstall})},
      {"folder selected", {"/x/a.zip", 3, 1, false, -1, true, false},
       S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::createSfx, &C::openSelected})},
      {"file selected below root", {"/x/a.tar", 3, 2, true, -1, true, true},
       S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::openSelected, &C::fileSelected,
          &C::backButton, &C::backMenu})},
      {"back as separator", {"/x/a.tar", 3, 0, false, -1, true, true, true},
       S({&C::archiveOpen, &C::hasEntries, &C::checkoutMenu, &C::checkoutButton, &C::backButton})},
  };
  for (const auto& c : cases) {
    CommandStates s = UpdateCommands(c.in);
    EXPECT_EQ(std::memcmp(&s, &c.out, sizeof s), 0) << c.what;
  }
}

TEST(MainRules, Texts) {
  EXPECT_EQ(CaptionText("/x/DATA.ZIP"), "Data.zip - Arvok");
  EXPECT_EQ(CaptionText(""), "Arvok");
  EXPECT_EQ(HeaderPath("/x/DATA.ZIP", false, {}), "Data");
  EXPECT_EQ(HeaderPath("/x/DATA.ZIP", false, {"Docs", "Old"}), "Data/Docs/Old");
  EXPECT_EQ(HeaderPath("/x/DATA.ZIP", true, {"Docs"}), "Data");
  EXPECT_EQ(HeaderText("Arvok", false, ""), "Arvok Version 2.60");
  EXPECT_EQ(HeaderText("Data.zip - Arvok", true, "Data"), "Search Results");
  EXPECT_EQ(HeaderText("Data.zip - Arvok", false, "Data"), "Data");
  EXPECT_EQ(BackHint("Data/docs/old"), "Back to Data/docs");
}

TEST(MainRules, StatusPanels) {
  StatusInputs in;
  in.itemCount = 12;
  in.totalSize = 1536;
  in.totalPacked = 100;
  StatusTexts t = StatusPanels(in);
  EXPECT_EQ(t.panel1, "12 object(s)");
  EXPECT_EQ(t.panel2, "Size: 1.50 KB");
  EXPECT_EQ(t.panel3, "Packed: 100 bytes");
  in.selectedCount = 2;
  in.firstSelectedIsFolder = true;
  t = StatusPanels(in);
  EXPECT_EQ(t.panel1, "2 object(s) selected");
  EXPECT_EQ(t.panel2, "");
  EXPECT_EQ(t.panel3, "");
  in.selectedSize = uint64_t(6) << 30;  // totals are 64-bit
  EXPECT_EQ(StatusPanels(in).panel2, "Size: 6,144.00 MB");
  in.selectedCount = 0;
  in.itemCount = 65535;
  EXPECT_EQ(StatusPanels(in).panel1, "65535 object(s)");  // a plain count
}

TEST(MainRules, ListLayoutsAndCodes) {
  EXPECT_EQ(ColumnOrder(LayoutFor(false, false)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ColumnOrder(LayoutFor(true, false)), (std::vector<int>{0, 1, 3, 4, 5, 2}));
  EXPECT_EQ(ColumnOrder(LayoutFor(true, true)), (std::vector<int>{0, 2, 1, 3, 4, 5}));
  EXPECT_EQ(TypeColumnCaption(LayoutClassic), "Path");
  EXPECT_EQ(TypeColumnCaption(LayoutSearch), "In Folder");
  const std::pair<const char*, int> captions[] = {{"Name", 1}, {"Size", 2}, {"Modified", 3}, {"Ratio", 4},
                                                  {"Packed", 5}, {"Path", 6}, {"In Folder", 6}, {"File Type", 7},
                                                  {"Other", 0}};
  for (auto [c, code] : captions) EXPECT_EQ(ColumnCaptionToCode(c), code) << c;
  EXPECT_EQ(ArrangeTagToCode(0, false), 1);
  EXPECT_EQ(ArrangeTagToCode(4, false), 5);
  EXPECT_EQ(ArrangeTagToCode(5, true), 6);
  EXPECT_EQ(ArrangeTagToCode(5, false), 7);
  EXPECT_EQ(ArrangeLastCaption(true), "by Path");
}

TEST(MainRules, SidePane) {
  EXPECT_EQ(NextSidePage(SideArchiveFolders), SideFileBrowser);
  EXPECT_EQ(NextSidePage(SideFileBrowser), SideHistory);
  EXPECT_EQ(NextSidePage(SideHistory), SideArchiveFolders);
  std::vector<std::string> captions;
  std::vector<int> separators;
  for (int i = 0; i < 12; ++i) {
    if (HistoryMenuSeparatorBefore(i)) separators.push_back(i);
    captions.push_back(HistoryMenuCaption(i, "/p"));
  }
  EXPECT_EQ(captions[0], "&0  /p");
  EXPECT_EQ(captions[9], "&9  /p");
  EXPECT_EQ(captions[10], "&A  /p");
  EXPECT_EQ(captions[11], "&B  /p");
  EXPECT_EQ(separators, (std::vector<int>{5, 10}));

  struct Case {
    SidePage page;
    bool open, histSel;
    int entries;
    int32_t setup;
    DirTreeMenuStates want;
  } cases[] = {
      {SideArchiveFolders, true, false, 3, -1, {true, true, true, true, true, false}},
      {SideArchiveFolders, true, false, 3, 2, {true, true, true, true, false, true}},
      {SideArchiveFolders, true, false, 0, -1, {true, true, true, true, false, false}},
      {SideArchiveFolders, false, true, 3, -1, {}},
      {SideHistory, true, true, 3, -1, {true, true, true, true, false, false}},
      {SideHistory, true, false, 3, -1, {}},
      {SideFileBrowser, false, true, 3, -1, {true, true, true, true, true, false}},
  };
  for (const auto& c : cases) {
    DirTreeMenuStates s = DirTreeMenuPopup(c.page, c.open, c.histSel, c.entries, c.setup);
    EXPECT_EQ(std::memcmp(&s, &c.want, sizeof s), 0) << int(c.page) << c.open << c.histSel << c.setup;
  }
}

TEST(MainRules, CleanTempFilesStaysInsideItsFolder) {
  arvoktest::ScratchEnv env;
  const std::string tf = TempFolder();
  ASSERT_FALSE(tf.empty());
  EXPECT_EQ(fs::path(tf).parent_path(), env.Tmp());
  EXPECT_EQ(fs::status(tf).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(TempFolder(), tf);
  const std::string outside = env.Root() + "/outside.txt", target = env.Root() + "/target";
  arvoktest::ScratchEnv::Write(outside, "o");
  arvoktest::ScratchEnv::Write(target + "/keep.txt", "k");
  arvoktest::ScratchEnv::Write(tf + "/view/a.txt", "a");
  ASSERT_EQ(symlink(target.c_str(), (tf + "/link").c_str()), 0);
  std::vector<std::string> paths{tf + "/view/a.txt", outside, tf + "/link/keep.txt", tf + "/../outside.txt",
                                 tf + "/missing"};
  CleanTempFiles(paths);
  EXPECT_TRUE(paths.empty());
  EXPECT_FALSE(fs::exists(tf));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(target + "/keep.txt"));
  const std::string again = TempFolder();
  EXPECT_NE(again, "");
  EXPECT_TRUE(fs::is_directory(again));
  std::vector<std::string> none;
  CleanTempFiles(none);
}

namespace {
struct FakeView : ProgressView {
  bool visible = false, anim = false, cancelled = false, enabled = true, idle = true, busy = false;
  std::string counter, file, caption;
  int fileMax = 0, filePos = 0, batchMax = 0, batchPos = 0, shows = 0, closes = 0;
  std::vector<std::string> counters;
  bool DialogVisible() const override { return visible; }
  void ShowDialog() override { visible = true, ++shows; }
  void CloseDialog() override { visible = false, cancelled = false, ++closes; }
  bool AnimationRunning() const override { return anim; }
  void StartAnimation() override { anim = true; }
  void StopAnimation() override { anim = false; }
  bool Cancelled() const override { return cancelled; }
  void ClearCancelled() override { cancelled = false; }
  void SetCounter(const std::string& t) override { counter = t, counters.push_back(t); }
  void SetFileName(const std::string& n) override { file = n; }
  void SetFileBar(int m, int p) override { fileMax = m, filePos = p; }
  void SetFileBarPosition(int p) override { filePos = p; }
  void SetBatchBar(int m, int p) override { batchMax = m, batchPos = p; }
  void SetBatchBarPosition(int p) override { batchPos = p; }
  void SetCaption(const std::string& c) override { caption = c; }
  void SetWindowEnabled(bool e) override { enabled = e; }
  void SetIdleImageVisible(bool v) override { idle = v; }
  void SetBusyCursor(bool b) override { busy = b; }
  void RestoreStatusPanels() override {}
  void PumpEvents() override {}
};
struct FakeTimer : ProgressTimer {
  bool running = false;
  void Start() override { running = true; }
  void Stop() override { running = false; }
  bool Running() const override { return running; }
};
}  // namespace

TEST(Progress, ShortOperationNeverShowsTheDialog) {
  FakeView v;
  FakeTimer t;
  ProgressMachine m(v, t);
  bool cancel = false;
  m.Report(ProgressReport::TotalFiles, "", 3, cancel);
  EXPECT_FALSE(v.enabled);
  EXPECT_FALSE(v.idle);
  EXPECT_TRUE(t.running);
  for (int i = 0; i < 3; ++i) m.Report(ProgressReport::NewFile, "f" + std::to_string(i), 1000, cancel);
  EXPECT_EQ(v.counters, (std::vector<std::string>{"(1/3)", "(2/3)", "(3/3)"}));
  m.Report(ProgressReport::EndOfBatch, "", 0, cancel);
  EXPECT_EQ(v.shows, 0);
  EXPECT_TRUE(v.enabled);
  EXPECT_TRUE(v.idle);
  EXPECT_FALSE(t.running);
  EXPECT_FALSE(m.ProgressActive());
}

TEST(Progress, BarsCaptionAndTheDelayedDialog) {
  FakeView v;
  FakeTimer t;
  ProgressMachine m(v, t);
  bool cancel = false;
  m.Report(ProgressReport::TotalSize, "", 101000, cancel);
  EXPECT_EQ(v.batchPos, 0);
  m.Report(ProgressReport::NewFile, "small", 1000, cancel);
  EXPECT_EQ(v.fileMax, 1000);
  EXPECT_EQ(v.filePos, 1000);  // a small file starts full
  m.Report(ProgressReport::NewFile, "big", 100000, cancel);
  EXPECT_EQ(v.filePos, 0);  // a big one empty
  m.Timeout();               // 1.5 s: the animation starts, the dialog waits for a report
  EXPECT_FALSE(v.visible);
  m.Report(ProgressReport::Step, "", 50500, cancel);
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.caption, "Zip Progress (50%)");
  EXPECT_EQ(ProgressMachine::Percent(1, 200), 0);   // 0.5 -> 0
  EXPECT_EQ(ProgressMachine::Percent(3, 200), 2);   // 1.5 -> 2
  EXPECT_EQ(ProgressMachine::Percent(0, 0), 100);
  m.Report(ProgressReport::EndOfBatch, "", 0, cancel);
  EXPECT_FALSE(v.visible);
  EXPECT_FALSE(v.anim);
  EXPECT_EQ(v.fileMax, 10);
}

TEST(Progress, CancelEndsTheDisplayButTheWindowWaitsForTheCall) {
  FakeView v;
  FakeTimer t;
  ProgressMachine m(v, t);
  bool cancel = false;
  m.BeginCall();
  m.Report(ProgressReport::NewFile, "a", 10, cancel);
  v.cancelled = true;  // Cancel pressed
  EXPECT_FALSE(cancel);
  m.Report(ProgressReport::Step, "", 5, cancel);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(m.ProgressActive());
  EXPECT_FALSE(v.enabled);  // the component has not returned yet
  EXPECT_TRUE(m.OperationCancelled());
  // The engine's last reports of the cancelled call start nothing again.
  cancel = false;
  m.Report(ProgressReport::NewFile, "b", 10, cancel);
  m.Report(ProgressReport::EndOfBatch, "", 0, cancel);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(m.ProgressActive());
  EXPECT_TRUE(m.OperationCancelled());
  m.EndCall();
  EXPECT_TRUE(v.enabled);
  EXPECT_FALSE(v.busy);
  EXPECT_TRUE(m.OperationCancelled());  // kept until the next operation
  m.BeginCall();
  EXPECT_FALSE(m.OperationCancelled());
  m.EndCall();
}

TEST(Startup, CommandLineText) {
  using V = std::vector<std::string>;
  EXPECT_EQ(CommandLineText(V{"/a b.zip"}), "/a b.zip");
  EXPECT_EQ(CommandLineText(V{"p", "q"}), "p q");
  EXPECT_EQ(CommandLineText(V{"-r", "/x.zip", "more"}), "/x.zip");
  EXPECT_EQ(CommandLineText(V{"-r"}), "");
  EXPECT_EQ(CommandLineText(V{"-R"}), "-R");
  EXPECT_EQ(CommandLineText(V{"\t/x.zip\n"}), "/x.zip");
  EXPECT_EQ(CommandLineText(V{}), "");
}

TEST(Startup, Decisions) {
  EXPECT_EQ(DecideStart(true, 1, true), StartDecision::HandOver);
  EXPECT_EQ(DecideStart(false, 1, true), StartDecision::NewWindow);
  EXPECT_EQ(DecideStart(true, 2, true), StartDecision::NewWindow);
  EXPECT_EQ(DecideStart(true, 0, true), StartDecision::NewWindow);
  EXPECT_EQ(DecideStart(true, 1, false), StartDecision::NewWindow);
  using V = std::vector<std::string>;
  EXPECT_EQ(CommandLineStepOf(V{}), CommandLineStep::ShowEmpty);
  for (const char* v : {"-e", "-x", "-t", "-a", "-d", "-h", "-s"})
    EXPECT_EQ(CommandLineStepOf(V{v, "p"}), CommandLineStep::RunVerb) << v;
  EXPECT_EQ(CommandLineStepOf(V{"-E", "p"}), CommandLineStep::OpenArchive);
  EXPECT_EQ(CommandLineArchive(V{"-r", "p", "q"}), "p");
  EXPECT_EQ(CommandLineArchive(V{"p", "q"}), "p");
  EXPECT_NE(kIdentityValue, kVerbIdentityValue);
}

TEST(Startup, ReadReuseWindows) {
  arvoktest::ScratchEnv env;
  using plat::reg::Key;
  EXPECT_TRUE(ReadReuseWindows());  // no key
  Key k = Key::Open(plat::reg::Hive::CurrentUser, "Software\\Kestro\\Arvok\\Settings", true);
  EXPECT_TRUE(ReadReuseWindows());  // no value
  k.WriteString("ReuseWindows", "0");
  EXPECT_TRUE(ReadReuseWindows());  // a text is no number
  k.WriteDword("ReuseWindows", 0);
  EXPECT_FALSE(ReadReuseWindows());
  k.WriteDword("ReuseWindows", 7);
  EXPECT_TRUE(ReadReuseWindows());
}

TEST(Startup, FramesAndSocketFolder) {
  arvoktest::ScratchEnv env;
  FrameReader r;
  const std::string two = EncodeFrame(FrameOpen, std::string(100000, 'p')) + EncodeFrame(FrameActivate);
  uint8_t type;
  std::string payload;
  r.Append(two.data(), 3);
  EXPECT_FALSE(r.Next(type, payload));
  r.Append(two.data() + 3, two.size() - 3);
  ASSERT_TRUE(r.Next(type, payload));
  EXPECT_EQ(type, FrameOpen);
  EXPECT_EQ(payload.size(), 100000u);
  ASSERT_TRUE(r.Next(type, payload));
  EXPECT_EQ(type, FrameActivate);
  EXPECT_FALSE(r.Next(type, payload));
  const std::string dir = SocketFolder();
  EXPECT_EQ(dir, env.Root() + "/run/arvok");
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(FindRunningInstance().empty());
}
