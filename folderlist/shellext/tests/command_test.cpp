/*
 * Tests what each context-menu command does when invoked and the help texts GetCommandString gives
 * for it. CommandTest puts root_/target in group G before each test. Ready builds a handler over
 * the given files and fills the menu, and Offset finds a command's offset by its kind in the
 * command table. Keys held through KeyGuard choose between move, copy and open. The scripted UI
 * records messages, beeps, opened folders and the clipboard for the checks. Further tests cover
 * the desktop item, over-long paths, names on the clipboard, bad verbs and offsets, and several
 * shell helper functions.
 */
#include "Fixture.h"

#include "platform/KeyState.h"
#include "vantro/MyShellUtils.h"
#include "vantro/MyUtils.h"

#include <cstring>

namespace vantro::test {
namespace {

using plat::reg::Hive;
using plat::reg::Key;

class CommandTest : public ExtensionTest {
protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    target_ = root_ / "target";
    fs::create_directories(target_);
    // Group G with target_ gives the menu a folder item and a group browse entry.
    ASSERT_TRUE(folderlist::AddFolderToGroup("G", target_.string()));
    shellMenu_ = plat::menu::CreatePopupMenu();
  }
  void TearDown() override {
    plat::menu::DestroyMenu(shellMenu_);
    ExtensionTest::TearDown();
  }
  // n files a0..a(n-1) in root_/sel; returns their paths.
  std::vector<std::string> Files(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      auto p = root_ / "sel" / ("a" + std::to_string(i));
      WriteFile(p, "x");
      out.push_back(p.string());
    }
    return out;
  }
  void Ready(Handler& h, const std::vector<std::string>& files) {
    ASSERT_EQ(Make(h, files), S_OK);
    ASSERT_GT(h.menu->QueryContextMenu(shellMenu_, 0, 1, 1000, CMF_NORMAL), 0);
  }
  // The table offset of the first entry of a kind.
  static UINT Offset(Handler& h, int kind) {
    const auto& t = TContextMenuTesting::CommandTable(h.Object());
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i].Kind == kind) return UINT(i);
    ADD_FAILURE() << "no entry of kind " << kind;
    return 0;
  }
  static HRESULT Invoke(Handler& h, UINT offset) {
    CMINVOKECOMMANDINFO info;
    info.verbOffset = offset;
    return h.menu->InvokeCommand(&info);
  }
  fs::path target_;
  plat::menu::HMENU shellMenu_ = 0;
};

TEST_F(CommandTest, FolderItemMovesCopiesOrOpens) {
  // No key moves, Shift copies, Shift with Ctrl opens the folder, and Ctrl alone still moves.
  struct Case {
    std::initializer_list<int> keys;
    bool moved, copied, opened;
  } cases[] = {
      {{}, true, false, false},
      {{plat::VK_SHIFT}, false, true, false},
      {{plat::VK_SHIFT, plat::VK_CONTROL}, false, false, true},
      {{plat::VK_CONTROL}, true, false, false},
  };
  for (auto& c : cases) {
    // Each case starts with fresh files in sel and an empty target_.
    fs::remove_all(root_ / "sel");
    for (auto& e : fs::directory_iterator(target_)) fs::remove_all(e.path());
    auto files = Files(2);
    Handler h;
    Ready(h, files);
    // Cleared so that an open, if there is one, is the first event in the transcript.
    ui_.ClearTranscript();
    {
      // The keys are held only while the command runs.
      plat::KeyGuard keys(c.keys);
      EXPECT_EQ(Invoke(h, Offset(h, mekFolder)), S_OK);
    }
    EXPECT_EQ(fs::exists(target_ / "a0"), c.moved || c.copied);
    EXPECT_EQ(fs::exists(files[0]), !c.moved);
    EXPECT_EQ(fs::exists(target_ / "a1"), c.moved || c.copied);
    const bool opened = !ui_.Transcript().empty() && ui_.Transcript()[0].kind == "open";
    EXPECT_EQ(opened, c.opened);
    if (opened) {
      EXPECT_EQ(ui_.Transcript()[0].text, target_.string());
    }
  }
}

TEST_F(CommandTest, OpeningAMissingFolderSaysSo) {
  auto files = Files(1);
  Handler h;
  Ready(h, files);
  // Removed after the menu is built, so the item exists but its folder is gone when it is invoked.
  fs::remove_all(target_);
  ui_.PushAnswer(plat::MsgResult::OK);
  plat::KeyGuard keys({plat::VK_SHIFT, plat::VK_CONTROL});
  EXPECT_EQ(Invoke(h, Offset(h, mekFolder)), S_OK);
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0], "The folder \"" + target_.string() + "\" does not exist.");
  EXPECT_EQ(ui_.Transcript().back().title, "Error");
  // The error box has the title Error and comes with a single beep.
  EXPECT_EQ(ui_.BeepCount(), 1);
}

// A folder of the list that is there, with a path too long for the system
// to take in one call: opening it and copying or moving into it say that
// the path is too long, not that the folder is gone; nothing is moved.
TEST_F(CommandTest, AFolderWithATooLongPathSaysSo) {
  // Builds a folder whose path is 5000 bytes long, over the 4095-byte limit the message names.
  testsupport::DeepFolder deep(root_.string(), 5000);
  ASSERT_TRUE(deep.Made());
  ASSERT_TRUE(folderlist::AddFolderToGroup("Deep", deep.path()));
  const std::string tooLong = "the path is too long for the system (" + std::to_string(deep.path().size()) +
                              " bytes; a path may have at most 4095 and each name in it at most 255).";
  auto files = Files(1);
  Handler h;
  Ready(h, files);
  UINT deepItem = 0;
  const auto& table = TContextMenuTesting::CommandTable(h.Object());
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].Kind == mekFolder && table[i].Folder == deep.path()) deepItem = UINT(i);
  ASSERT_NE(deepItem, 0u);
  ui_.PushAnswer(plat::MsgResult::OK);
  {
    plat::KeyGuard keys({plat::VK_SHIFT, plat::VK_CONTROL});
    EXPECT_EQ(Invoke(h, deepItem), S_OK);
  }
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0], "The folder \"" + deep.path() + "\" cannot be opened: " + tooLong);
  // Without Shift the item moves and with Shift it copies; both report once through the
  // file-operation UI, not a message box, and leave the file in sel.
  for (const bool shift : {false, true}) {
    const std::string verb = shift ? "copy" : "move";
    fileUi_.errors.clear();
    plat::KeyGuard held(shift ? std::initializer_list<int>{plat::VK_SHIFT} : std::initializer_list<int>{});
    EXPECT_EQ(Invoke(h, deepItem), S_OK);
    ASSERT_EQ(fileUi_.errors.size(), 1u) << verb;
    EXPECT_EQ(fileUi_.errors[0], "Cannot " + verb + " to \"" + deep.path() + "\": " + tooLong);
    EXPECT_TRUE(fs::exists(files[0]));
  }
}

TEST_F(CommandTest, DesktopAsksAboveFiveFiles) {
  struct Case {
    int files;
    std::optional<plat::MsgResult> answer;
    bool moved;
  } cases[] = {{5, std::nullopt, true}, {6, plat::MsgResult::Cancel, false}, {6, plat::MsgResult::OK, true}};
  for (auto& c : cases) {
    fs::remove_all(root_ / "sel");
    for (auto& e : fs::directory_iterator(desktop_)) fs::remove_all(e.path());
    auto files = Files(c.files);
    Handler h;
    Ready(h, files);
    ui_.ClearTranscript();
    if (c.answer) ui_.PushAnswer(*c.answer);
    EXPECT_EQ(Invoke(h, Offset(h, mekDesktop)), S_OK);
    EXPECT_EQ(ui_.Messages().size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(ui_.Messages()[0], "You have requested to copy or move 6 files onto Desktop. Are you sure?");
      // Transcript()[0] is the beep, so the question is the second event.
      auto& ev = ui_.Transcript()[1];  // after the beep
      EXPECT_EQ(ev.title, "Vantro");
      EXPECT_EQ(ev.buttons, plat::MsgButtons::OKCancel);
      EXPECT_EQ(ev.icon, plat::MsgIcon::Exclamation);
      EXPECT_EQ(ui_.BeepCount(), 1);
    }
    for (auto& f : files) EXPECT_EQ(fs::exists(f), !c.moved) << f;
    EXPECT_EQ(fs::exists(desktop_ / "a0"), c.moved);
  }
  // Shift and Ctrl open the desktop folder without the question.
  fs::remove_all(root_ / "sel");
  auto files = Files(6);
  Handler h;
  Ready(h, files);
  ui_.ClearTranscript();
  // With Shift and Ctrl the item opens the desktop folder, and that open is the only event, even
  // for six files.
  plat::KeyGuard keys({plat::VK_SHIFT, plat::VK_CONTROL});
  EXPECT_EQ(Invoke(h, Offset(h, mekDesktop)), S_OK);
  ASSERT_EQ(ui_.Transcript().size(), 1u);
  EXPECT_EQ(ui_.Transcript()[0].kind, "open");
}

TEST_F(CommandTest, DesktopMakesAMissingDesktopFolder) {
  // With the desktop folder gone, the move creates it and shows no message.
  fs::remove_all(desktop_);
  auto files = Files(1);
  Handler h;
  Ready(h, files);
  ui_.ClearTranscript();
  EXPECT_EQ(Invoke(h, Offset(h, mekDesktop)), S_OK);
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_TRUE(fs::is_directory(desktop_));
  EXPECT_TRUE(fs::exists(desktop_ / "a0"));
  EXPECT_FALSE(fs::exists(files[0]));
}

TEST_F(CommandTest, NamesToTheClipboard) {
  auto files = Files(2);
  const std::string missing = (root_ / "gone").string();
  struct Case {
    int kind;
    bool ctrl;
    std::string before, after;
  } cases[] = {
      {mekNames, false, "old", files[0] + "\r\n" + files[1]},
      {mekNames, true, "x", "x\r\n" + files[0] + "\r\n" + files[1]},
      {mekNames, true, "", "\r\n" + files[0] + "\r\n" + files[1]},
      {mekShortNames, false, "", files[0] + "\r\n" + files[1] + "\r\n"},  // the missing one has no short name
      {mekShortNames, true, "x", "x\r\n" + files[0] + "\r\n" + files[1] + "\r\n"},
  };
  for (auto& c : cases) {
    // The names command over the two existing files, the short names one
    // over those and a missing one.
    Handler h;
    Ready(h, c.kind == mekNames ? files : std::vector<std::string>{files[0], files[1], missing});
    // The clipboard is set before each invoke so that appending and replacing can be told apart.
    ui_.clipboard = c.before;
    plat::KeyGuard keys(c.ctrl ? std::initializer_list<int>{plat::VK_CONTROL} : std::initializer_list<int>{});
    EXPECT_EQ(Invoke(h, Offset(h, c.kind)), S_OK);
    EXPECT_EQ(ui_.clipboard, c.after) << c.kind << c.ctrl;
  }
}

TEST_F(CommandTest, VerbsAndOffsets) {
  auto files = Files(1);
  Handler h;
  Ready(h, files);
  const UINT count = UINT(TContextMenuTesting::CommandTable(h.Object()).size());
  CMINVOKECOMMANDINFO info;
  // A text verb is refused with E_FAIL; an offset equal to the table size and a null info are
  // refused with E_INVALIDARG; none of them moves the file.
  info.lpVerb = "open";
  EXPECT_EQ(h.menu->InvokeCommand(&info), E_FAIL);
  EXPECT_EQ(Invoke(h, count), E_INVALIDARG);
  EXPECT_EQ(h.menu->InvokeCommand(nullptr), E_INVALIDARG);
  EXPECT_TRUE(fs::exists(files[0]));
}

TEST_F(CommandTest, HelpTexts) {
  Handler h;
  Ready(h, Files(1));
  const auto& t = TContextMenuTesting::CommandTable(h.Object());
  const UINT count = UINT(t.size());
  char buf[400];
  auto help = [&](UINT offset) {
    // Filled with '#' before each call, so text left over from an earlier call cannot pass for a
    // new answer.
    std::fill(std::begin(buf), std::end(buf), '#');
    EXPECT_EQ(h.menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, buf, sizeof buf), S_OK);
    return std::string(buf);
  };
  EXPECT_EQ(help(Offset(h, mekFolder)), "Moves selected files to " + target_.string());
  EXPECT_EQ(help(Offset(h, mekDesktop)), "Moves selected files to Desktop");
  EXPECT_EQ(help(Offset(h, mekConfigure)), "Opens configuration window");
  // Offset 3 is the root browse entry here, and the last table entry is G's browse item.
  EXPECT_EQ(help(3), "Browses for folder, copies/moves files and adds folder to the group \"<ungrouped>\"");
  EXPECT_EQ(help(count - 1), "Browses for folder, copies/moves files and adds folder to the group \"G\"");
  {
    // Shift changes the desktop help text from moves to copies.
    plat::KeyGuard shift({plat::VK_SHIFT});
    EXPECT_EQ(help(Offset(h, mekDesktop)), "Copies selected files to Desktop");
  }
  // An offset past the table is rejected.
  EXPECT_EQ(h.menu->GetCommandString(count, GCS_HELPTEXTA, nullptr, buf, sizeof buf), E_INVALIDARG);

  // A 40-character buffer takes 39 characters and a NUL.
  char small[41];
  // A sentinel just past the 40 given bytes shows that nothing is written beyond that size.
  small[40] = '@';
  EXPECT_EQ(h.menu->GetCommandString(Offset(h, mekFolder), GCS_HELPTEXTA, nullptr, small, 40), S_OK);
  EXPECT_EQ(std::string(small), ("Moves selected files to " + target_.string()).substr(0, 39));
  EXPECT_EQ(small[40], '@');

  // No buffer, or none of it: nothing is written.
  EXPECT_EQ(h.menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, nullptr, 40), S_OK);
  buf[0] = '#';
  EXPECT_EQ(h.menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, buf, 0), S_OK);
  EXPECT_EQ(buf[0], '#');

  // Unicode requests: an empty string in a buffer of 16-bit units.
  char16_t wide[2] = {u'#', u'#'};
  // The size is counted in 16-bit units: with 1, only wide[0] receives the NUL.
  EXPECT_EQ(h.menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), 1), S_OK);
  EXPECT_EQ(wide[0], u'\0');
  EXPECT_EQ(wide[1], u'#');
  wide[0] = u'#';
  // A wide buffer of size 0 is left untouched.
  EXPECT_EQ(h.menu->GetCommandString(0, GCS_VERBW, nullptr, reinterpret_cast<char*>(wide), 0), S_OK);
  EXPECT_EQ(wide[0], u'#');
  // ANSI verbs are not offered, while GCS_VALIDATEA answers S_OK for a valid offset.
  EXPECT_EQ(h.menu->GetCommandString(0, GCS_VERBA, nullptr, buf, 40), E_NOTIMPL);
  EXPECT_EQ(h.menu->GetCommandString(0, GCS_VALIDATEA, nullptr, buf, 40), S_OK);
}

TEST_F(CommandTest, HelpTextIsNeverCutInsideACharacter) {
  ASSERT_TRUE(folderlist::AddFolderToGroup("<ungrouped>", "/\xC3\xA9\xC3\xA9"));  // "/éé"
  Handler h;
  Ready(h, Files(1));
  const auto& t = TContextMenuTesting::CommandTable(h.Object());
  UINT off = 0;
  for (UINT i = 0; i < t.size(); ++i)
    if (t[i].Folder == "/\xC3\xA9\xC3\xA9") off = i;
  char buf[28];  // the prefix (24) + "/" + one and a half characters
  // 28 bytes hold 27 text bytes and the NUL: the prefix, "/" and the first two-byte "é", which
  // leaves the second "é" out whole.
  EXPECT_EQ(h.menu->GetCommandString(off, GCS_HELPTEXTA, nullptr, buf, 28), S_OK);
  EXPECT_EQ(std::string(buf), "Moves selected files to /\xC3\xA9");
}

TEST_F(CommandTest, ShellUtilities) {
  // With no user-dirs.dirs the desktop is HOME/Desktop; once that file names another folder, the
  // path follows it with $HOME expanded.
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), desktop_.string());
  WriteFile(root_ / "home/.config/user-dirs.dirs", "# x\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), (root_ / "home/Schreibtisch").string());
  // An unknown folder id gives an empty path, and a missing file has no short path, while an
  // existing folder's short path is the folder itself.
  EXPECT_EQ(GetSpecialFolderPath(0x7777), "");
  EXPECT_EQ(GetShortPath((root_ / "nothing").string()), "");
  EXPECT_EQ(GetShortPath(target_.string()), target_.string());
  EXPECT_EQ(IfThenStr(true, "a", "b"), "a");
  // A failed launch leaves the system error text for LastErrorText.
  EXPECT_FALSE(LaunchProgram((root_ / "nothing").string(), {}, false));
  EXPECT_NE(LastErrorText().find("No such file or directory"), std::string::npos);
  HGLOBAL g = GlobalAlloc(4);
  // HGlobalToStr stops at the first NUL, so "ab\0c" reads back as "ab"; a null handle gives an
  // empty string.
  std::memcpy(GlobalLock(g), "ab\0c", 4);
  GlobalUnlock(g);
  EXPECT_EQ(HGlobalToStr(g), "ab");
  EXPECT_EQ(HGlobalToStr(nullptr), "");
  GlobalFree(g);
}

}  // namespace
}  // namespace vantro::test
