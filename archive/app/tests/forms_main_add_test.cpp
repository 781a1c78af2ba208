// The main window's Add and New Archive commands: what makes way for a new
// archive, new archive names, and where the commands sit.
#include "AddFixture.h"

TEST_F(AddTest, AnEmptyFileOrEndRecordMakesWayAnythingElseStays) {
  std::string end = "PK\x05\x06";
  end.append(18, '\0');
  const std::string text = "twenty-two bytes here.";
  struct Case {
    const char* name;
    std::string bytes;
    bool replaced;
  } cases[] = {{"empty.zip", "", true}, {"end.zip", end, true}, {"text.zip", text, false}};
  for (const auto& c : cases) {
    const std::string zip = env.Root() + "/out/" + c.name;
    env.Write(zip, c.bytes);
    TFrmMain w;
    ui.answerDefaults = true;  // the refusal's box
    w.LoadArchive(zip);
    ui.answerDefaults = false;
    if (!c.replaced) {
      // A file of an end record's size that is none is refused when opened:
      // said, no archive to add to, the file as it was.
      EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), "") << c.name;
      ASSERT_FALSE(ui.Messages().empty()) << c.name;
      EXPECT_NE(ui.Messages().back().find("This archive is not a valid Zip archive"), std::string::npos)
          << ui.Messages().back();
      EXPECT_EQ(testsupport::ReadFile(zip), c.bytes) << c.name;
      ui.ClearTranscript();
      continue;
    }
    ASSERT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), zip) << c.name;
    TFrmMainTesting::Session(w).add.AddSpanIndex = 2;
    ui.answerDefaults = true;  // whatever the add asks
    w.PerformAdd({src + "/a.txt"}, false);
    ui.answerDefaults = false;
    EXPECT_EQ(Names(w), V{"a.txt"}) << c.name;
    ui.ClearTranscript();
  }
}

// A name that is not UTF-8 is added (as its bytes), and the add ends with
// one box that names it and the name it comes back as; the add has not
// failed. Names that are UTF-8 give no box.
TEST_F(AddTest, NamesThatAreNotUtf8AreAddedAndSaid) {
  env.Write(src + "/caf\xE9.txt", "latin");
  TFrmMain w;
  w.LoadArchive(env.Root() + "/out/names.zip");
  TFrmMainTesting::Session(w).add.AddSpanIndex = 2;
  ui.PushAnswer(plat::MsgResult::OK);
  w.PerformAdd({src + "/caf\xE9.txt", src + "/a.txt"}, false);
  EXPECT_EQ(Names(w), (V{"a.txt", "caf\xCE\x98.txt"}));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0],
            "Some names are not valid UTF-8. They were stored as they are, and come back from this program under "
            "other names:\n"
            "caf\xE9.txt: the name is not valid UTF-8; stored as its bytes, it is read back as caf\xCE\x98.txt");
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Information);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).LastEngineError, 0);
  ui.ClearTranscript();
  w.PerformAdd({src + "/sub/b.txt"}, false);
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(AddTest, NewArchiveNamesAndAnExistingFile) {
  const std::string dir = env.Root() + "/out";
  struct Case {
    const char* typed;
    const char* opened;
  } cases[] = {{"Backup", "Backup.zip"},
               {"BACKUP.ZIP", "BACKUP.ZIP.zip"},
               {"a.zip", "a.zip"},
               {"my.zipper.zip", "my.zipper.zip"}};
  int adds = 0;
  OnDialog("AddDialog", [&](QDialog&) {
    ++adds;
    return 0;
  });
  for (const auto& c : cases) {
    TFrmMain w;
    ui.PushFiles({dir + "/" + c.typed});
    w.BtnNewArchiveClick();
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), dir + "/" + c.opened) << c.typed;
  }
  EXPECT_EQ(adds, 4);

  // An existing file: No keeps it and opens nothing; Yes sends it to the Trash.
  const std::string old = dir + "/old.zip";
  env.Write(old, "keep me");
  TFrmMain w;
  ui.PushFiles({old});
  ui.PushAnswer(plat::MsgResult::No);
  EXPECT_FALSE(w.NewArchiveDialog());
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), "");
  EXPECT_EQ(ui.Transcript().back().text, old + "\nThis file already exists.\n\nReplace existing file?");
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
  ui.PushFiles({old});
  ui.PushAnswer(plat::MsgResult::Yes);
  EXPECT_TRUE(w.NewArchiveDialog());
  EXPECT_FALSE(fs::exists(old));
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/home/.local/share/Trash/files/old.zip"), "keep me");
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), old);
  // Cancel changes nothing.
  ui.PushFiles({});
  EXPECT_FALSE(w.NewArchiveDialog());
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), old);
}

TEST_F(AddTest, CommandsSitInTheirMenusAndToolbar) {
  TFrmMain w;
  const QList<QAction*> tools = TFrmMainTesting::ToolBar(w)->actions();
  ASSERT_GE(tools.size(), 3);
  EXPECT_EQ(tools[0], TFrmMainTesting::BtnNewArchive(w));
  EXPECT_EQ(tools[1], TFrmMainTesting::BtnOpen(w));
  EXPECT_EQ(tools[2], TFrmMainTesting::BtnAddToArchive(w));
  EXPECT_EQ(TFrmMainTesting::mnuNewArchive(w)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(TFrmMainTesting::mnuAdd(w)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_A));
  EXPECT_EQ(TFrmMainTesting::mnuSelectWithWildcard(w)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  EXPECT_TRUE(TFrmMainTesting::mnuFile(w)->actions().contains(TFrmMainTesting::mnuNewArchive(w)));
  EXPECT_TRUE(TFrmMainTesting::mnuEdit(w)->actions().contains(TFrmMainTesting::mnuAdd(w)));
  EXPECT_TRUE(TFrmMainTesting::FileListMenu(w)->actions().contains(TFrmMainTesting::popAdd(w)));
  // No archive: no Add, no Find; New always.
  EXPECT_FALSE(TFrmMainTesting::BtnAddToArchive(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::mnuSelectWithWildcard(w)->isEnabled());
  EXPECT_TRUE(TFrmMainTesting::BtnNewArchive(w)->isEnabled());
}
