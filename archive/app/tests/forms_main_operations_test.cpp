// The main window's entry commands (temporary extraction, activation, the
// pop-up, opening) and archive file commands (move, copy, delete, shortcut,
// mail, properties), on real archives with the real engines.
#include "OpsFixture.h"

TEST_F(Ops, TempExtractionOfFilesAndMixedCaseFolders) {
  const std::string t = Tree({{"Docs/Sub/a.txt", "a"}, {"docs/b.txt", "b"}, {"x.txt", "x"}});
  auto w = Window();
  w->LoadArchive(Zip(env.Root() + "/mixed.zip", t, {"Docs", "docs", "x.txt"}));
  const int docs = RowOf(*w, "docs");
  const std::string p = w->ExtractEntryToTemp(docs);
  ASSERT_FALSE(p.empty());
  EXPECT_TRUE(fs::is_directory(p));
  EXPECT_EQ(fs::path(p).filename(), "Docs");  // the first spelling
  EXPECT_TRUE(fs::exists(p + "/Sub/a.txt"));
  EXPECT_EQ(w->ExtractEntryToTemp(docs), p);
  EXPECT_EQ(TFrmMainTesting::Session(*w).tempPaths.size(), 1u);
  // A file in a subfolder lands directly in the temporary folder.
  w->SelectTreeNode(TFrmMainTesting::DirTreeModel(*w)->item(0)->child(0)->child(0));  // Docs/Sub
  const std::string a = w->ExtractEntryToTemp(RowOf(*w, "Docs/Sub/a.txt"));
  EXPECT_EQ(fs::path(a).parent_path().string(), TempFolder());
  EXPECT_EQ(testsupport::ReadFile(a), "a");
  EXPECT_EQ(TFrmMainTesting::Session(*w).tempPaths.size(), 2u);
  w->mnuCloseArchiveClick();
  EXPECT_FALSE(fs::exists(p));
}

TEST_F(Ops, ActivationPopUpAndOpening) {
  SetAssociationHooks({[](const std::string& n) { return LowerAscii(n).ends_with(".txt") ? "text/plain" : ""; },
                       [](const std::string&) { return std::string("editor.desktop"); }});
  auto w = Window();
  w->LoadArchive(Demo());
  // readme.txt: the viewer, even though a program is associated.
  std::string shown, title;
  OnDialog("TFrmView", [&](QDialog& d) {
    auto& v = static_cast<TFrmView&>(d);
    shown = v.Text();
    title = plat::S(v.windowTitle());
    return 0;
  });
  Select(*w, RowOf(*w, "Readme.txt"));
  w->FileListMenuPopup();
  EXPECT_EQ(TFrmMainTesting::FileListMenu(*w)->defaultAction(), TFrmMainTesting::popView(*w));
  EXPECT_TRUE(TFrmMainTesting::popProperties(*w)->isVisible());
  w->ActivateEntry();
  EXPECT_EQ(shown, "Hello from the readme.\n");
  EXPECT_EQ(title, "Readme.txt");
  EXPECT_TRUE(TFrmMainTesting::FrmView(*w)->Text().empty());

  // data.abc has no program: Open With, cancelled.
  Select(*w, RowOf(*w, "data.abc"));
  w->FileListMenuPopup();
  EXPECT_FALSE(TFrmMainTesting::popOpen(*w)->isVisible());
  EXPECT_EQ(TFrmMainTesting::FileListMenu(*w)->defaultAction(), TFrmMainTesting::popOpenWith(*w));
  ui.PushFiles({});
  w->ActivateEntry();
  EXPECT_EQ(ui.Transcript().back().kind, "file");
  EXPECT_EQ(ui.Transcript().back().title, "Open with ...");
  // Picked: the program gets the extracted path.
  ui.PushFiles({"/usr/bin/editor"});
  w->OpenWithProgram();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, "/usr/bin/editor");
  EXPECT_EQ(started[0].second, V{TempFolder() + "/data.abc"});

  // A folder row opens its archive folder.
  Select(*w, RowOf(*w, "docs"));
  w->FileListMenuPopup();
  EXPECT_TRUE(TFrmMainTesting::popOpen(*w)->isVisible());
  EXPECT_FALSE(TFrmMainTesting::popView(*w)->isVisible() || TFrmMainTesting::popOpenWith(*w)->isVisible() ||
               TFrmMainTesting::popProperties(*w)->isVisible());
  w->ActivateEntry();
  EXPECT_EQ(w->CurrentArchiveFolder(), "docs/");
  EXPECT_EQ(RowOf(*w, "letters"), 0);

  // Nothing selected: only Extract and Delete of the entry commands.
  w->SelectRows({});
  w->FileListMenuPopup();
  EXPECT_FALSE(TFrmMainTesting::popOpen(*w)->isVisible() || TFrmMainTesting::popView(*w)->isVisible());
  EXPECT_TRUE(TFrmMainTesting::popExtract(*w)->isEnabled() && TFrmMainTesting::popDelete(*w)->isEnabled());
  SetAssociationHooks({});
}

TEST_F(Ops, OpeningZipsProgramsAndViewers) {
  auto w = Window();
  const std::string t = Tree({{"inner.zip", "PK"}, {"run.sh", "#!/bin/sh\n"}, {"note.md", "# note\n"}});
  w->LoadArchive(Zip(env.Root() + "/outer.zip", t, {"inner.zip", "run.sh", "note.md"}));
  // A ".zip" entry: a window of its own.
  Select(*w, RowOf(*w, "inner.zip"));
  w->mnuOpenClick();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].second, (V{"-r", TempFolder() + "/inner.zip"}));
  // ... and when that cannot start, Open With.
  startResult = false;
  ui.PushFiles({});
  w->OpenWithShell(TempFolder() + "/inner.zip");
  EXPECT_EQ(ui.Transcript().back().title, "Open with ...");
  startResult = true;
  // A failing desktop open falls back to Open With too.
  ui.openResult = false;
  ui.PushFiles({});
  Select(*w, RowOf(*w, "note.md"));
  w->mnuOpenClick();
  EXPECT_EQ(ui.Transcript().back().title, "Open with ...");
  ui.openResult = true;
  // A program asks first; No does nothing.
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::No);
  Select(*w, RowOf(*w, "run.sh"));
  w->mnuOpenClick();
  ASSERT_EQ(ui.Messages(), V{"run.sh is a program. Do you want to run it?"});
  for (const auto& e : ui.Transcript()) EXPECT_NE(e.kind, "open");
  ui.PushAnswer(plat::MsgResult::Yes);
  w->mnuOpenClick();
  EXPECT_EQ(ui.Transcript().back().kind, "open");

  // An outside viewer: its words, then the path; one that cannot start says so.
  TFrmMainTesting::Session(*w).settings.UseCustomViewer = true;
  WriteCustomViewer("\"/opt/my viewer/v\" --plain");
  Select(*w, RowOf(*w, "note.md"));
  w->mnuViewClick();
  EXPECT_EQ(started.back().first, "/opt/my viewer/v");
  EXPECT_EQ(started.back().second, (V{"--plain", TempFolder() + "/note.md"}));
  TFrmMainTesting::ReplaceProgramStart(*w, [](const std::string& p, const V& a, std::string* why) {
    return plat::StartDetached(p, a, "", why);
  });
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::OK);
  w->mnuViewClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Unable to start /opt/my viewer/v:\n", 0), 0u) << ui.Messages()[0];
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Critical);
}

TEST_F(Ops, MoveAndCopyTheArchive) {
  auto w = Window();
  const std::string zip = Demo();
  w->LoadArchive(zip);
  // The same folder, directly or through a link: nothing happens.
  fs::create_directory_symlink(env.Root(), env.Root() + "/alias");
  for (const std::string& f : {env.Root(), env.Root() + "/", env.Root() + "/alias"}) {
    ui.PushBrowse(Pick(f));
    w->MoveArchiveFile();
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), zip);
    EXPECT_TRUE(fs::exists(zip));
  }
  EXPECT_EQ(ui.lastFolderDialog.title, "Move tools.zip to:");
  EXPECT_EQ(ui.lastFolderDialog.start, env.Root());
  // An existing target: No keeps everything, Yes replaces it.
  const std::string other = env.Root() + "/other";
  arvoktest::ScratchEnv::Write(other + "/tools.zip", "old");
  ui.PushBrowse(Pick(other));
  ui.PushAnswer(plat::MsgResult::No);
  w->MoveArchiveFile();
  EXPECT_EQ(testsupport::ReadFile(other + "/tools.zip"), "old");
  EXPECT_EQ(ui.Messages().back(), other + "/tools.zip\nThis file already exists.\nReplace existing file?");
  ui.PushBrowse(Pick(other));
  ui.PushAnswer(plat::MsgResult::Yes);
  w->MoveArchiveFile();
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), other + "/tools.zip");
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_GT(TFrmMainTesting::ZipArchiver(*w).Count(), 0);
  EXPECT_EQ(TFrmMainTesting::Session(*w).recent, V{other + "/tools.zip"});
  // A copy that fails keeps the archive where it is, open.
  ui.PushBrowse(Pick("/proc"));  // no file can be made there, whoever runs the test
  ui.PushAnswer(plat::MsgResult::OK);
  w->MoveArchiveFile();
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Critical);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), other + "/tools.zip");
  EXPECT_TRUE(fs::exists(other + "/tools.zip"));
  // A copy that fails says so.
  ui.PushBrowse(Pick("/proc"));
  ui.PushAnswer(plat::MsgResult::OK);
  w->mnuCopyArchiveClick();
  EXPECT_EQ(ui.Messages().back(), "Unable to copy " + other + "/tools.zip to /proc/tools.zip.");
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Critical);
  // Copy leaves the archive open where it was.
  ui.PushBrowse(Pick(env.Root()));
  w->mnuCopyArchiveClick();
  EXPECT_EQ(ui.lastFolderDialog.title, "Copy tools.zip to:");
  EXPECT_EQ(testsupport::ReadFile(zip), testsupport::ReadFile(other + "/tools.zip"));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), other + "/tools.zip");
  // The tree's menu runs the same commands by tag.
  ui.PushBrowse(Pick(""));
  EXPECT_TRUE(w->DirtreeMenuClick(2));
}

TEST_F(Ops, DeleteShortcutMailAndProperties) {
  auto w = Window();
  const std::string zip = Demo();
  w->LoadArchive(zip);
  // Shortcut: named after the archive, working folder its folder.
  const std::string links = env.Root() + "/links";
  fs::create_directories(links);
  ui.PushBrowse(Pick(links));
  w->mnuCreateShortcutClick();
  EXPECT_EQ(ui.lastFolderDialog.title, "Create Shortcut to tools.zip in:");
  const std::string lnk = testsupport::ReadFile(links + "/tools.desktop");
  EXPECT_NE(lnk.find("Path=" + env.Root() + "/\n"), std::string::npos) << lnk;
  EXPECT_NE(lnk.find(zip), std::string::npos) << lnk;

  // Mail: the mail program gets the subject and the attachment.
  const std::string bin = env.Root() + "/bin";
  arvoktest::ScratchEnv::Write(bin + "/xdg-email",
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + env.Root() + "/mail.args\"\n");
  ::chmod((bin + "/xdg-email").c_str(), 0755);
  env.Set("PATH", bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : ""));
  w->mnuMailArchiveClick();
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/mail.args"), "--subject\ntools.zip\n--attach\n" + zip + "\n");

  // Entry properties.
  OnDialog("TDlgProperties", [&](QDialog& d) {
    auto& x = static_cast<TDlgProperties&>(d);
    EXPECT_EQ(plat::S(x.windowTitle()), "Readme.txt Properties");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "LblName")->text()), "Readme.txt");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "LblLocation")->text()), "Tools");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "LblSize")->text()), "0.02 KB (23 bytes)");
    EXPECT_FALSE(Widget<QLabel>(x, "LblModified")->text().isEmpty());
    EXPECT_FALSE(Widget<QLabel>(x, "FileIconImage")->pixmap().isNull());
    return 0;
  });
  Select(*w, RowOf(*w, "Readme.txt"));
  w->popPropertiesClick();

  // Delete: after closing, to the Trash, out of the recent list.
  ui.PushAnswer(plat::MsgResult::Yes);
  w->mnuDeleteArchiveClick();
  EXPECT_EQ(ui.Messages().back(), "Delete " + zip + " ?");
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_TRUE(fs::exists(env.Root() + "/home/.local/share/Trash/files/tools.zip"));
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(*w).ZipFilename().empty());
  EXPECT_TRUE(TFrmMainTesting::Session(*w).recent.empty());
  EXPECT_EQ(plat::S(w->windowTitle()), "Arvok");
}
