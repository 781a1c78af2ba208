// Dragging and dropping on and from the main window: the drag source and
// target, what a drop means, entries dragged out, the verbs that add and
// make, and the file browser's drag.
#include "DropsFixture.h"

TEST_F(Drops, UriListsCarryLocalFilesOnly) {
  const V names{env.Root() + "/a b.txt", env.Root() + "/100%.txt", env.Root() + "/x#1", env.Root() + "/Grüße.txt", "/"};
  QMimeData d;
  d.setUrls(UrlsOf(names));
  EXPECT_EQ(LocalFilesOf(d), names);
  QMimeData raw;
  raw.setData("text/uri-list", "file:///tmp/a%20b\r\nfile:///tmp/c%23d\r\n");
  EXPECT_EQ(LocalFilesOf(raw), (V{"/tmp/a b", "/tmp/c#d"}));
  QMimeData web;
  web.setUrls({QUrl::fromLocalFile("/tmp/a"), QUrl("https://example.org/x.zip")});
  EXPECT_FALSE(LocalFilesOf(web));
  EXPECT_FALSE(LocalFilesOf(QMimeData()));
}

TEST_F(Drops, TargetTakesDropsInOrderOnlyWhileEnabled) {
  QListView view;
  TDragFilesTrg t(nullptr, "T");
  int drops = 0;
  t.OnDrop = [&](TDragFilesTrg& s) {
    ++drops;
    EXPECT_EQ(&s, &t);
  };
  t.SetTarget(&view);
  EXPECT_FALSE(DropOn(view.viewport(), {"/b", "/a"}));  // Enabled is false at first
  t.SetEnabled(true);
  EXPECT_TRUE(view.viewport()->acceptDrops());
  EXPECT_TRUE(DropOn(view.viewport(), {"/z/b", "/a", "/m"}));
  EXPECT_EQ(t.Files, (V{"/z/b", "/a", "/m"}));
  EXPECT_EQ(t.FileCount(), 3);
  EXPECT_EQ(drops, 1);
  QMimeData web;
  web.setUrls({QUrl("http://example.org/")});
  EXPECT_FALSE(t.Drop(web));
  EXPECT_EQ(drops, 1);
  t.SetEnabled(false);
  EXPECT_FALSE(DropOn(view.viewport(), {"/c"}));
  EXPECT_EQ(drops, 1);
}

TEST_F(Drops, SourcePreconditionsAndTheDataFiresOnce) {
  TDragFilesSrc s;
  EXPECT_EQ(s.Execute(nullptr), drNone);
  s.AddFile("");
  EXPECT_EQ(s.Execute(nullptr), drNone);
  s.ClearFiles();
  const std::string real = File("real.txt");
  s.AddFile(real);
  s.AddFile(env.Root() + "/missing.txt");
  s.VerifyFiles = true;
  EXPECT_EQ(s.Execute(nullptr), drNone);
  s.VerifyFiles = false;
  EXPECT_TRUE(s.CanStart());

  int fired = 0;
  s.OnDropping = [&](TDragFilesSrc&) { ++fired; };
  std::unique_ptr<QMimeData> data(s.CreateData());
  EXPECT_EQ(data->urls().size(), 2);
  EXPECT_EQ(data->urls().size(), 2);
  EXPECT_EQ(fired, 1);
  // A handler that empties the list cancels: no names at all.
  s.OnDropping = [](TDragFilesSrc& src) { src.ClearFiles(); };
  s.AddFile(real);
  std::unique_ptr<QMimeData> emptied(s.CreateData());
  EXPECT_TRUE(emptied->urls().isEmpty());
  // A scripted drag: dropped when the target took the move and the data.
  s.AddFile(real);
  s.DropEffect = deMove;
  s.OnDropping = nullptr;
  QWidget source;
  s.RunDrag = [](QDrag& d, Qt::DropAction a) {
    d.mimeData()->urls();
    return a;
  };
  EXPECT_EQ(s.Execute(&source), drDropped);
  s.RunDrag = [](QDrag&, Qt::DropAction) { return Qt::IgnoreAction; };  // released over nothing
  EXPECT_EQ(s.Execute(&source), drCancelled);
}

TEST_F(Drops, WhatADropMeans) {
  TFrmMain w;
  Added added;
  Record(w, added);
  int dialogs = 0;
  std::vector<V> dialogRows;
  std::string dialogDest;
  OnDialog("TDlgDragDrop", [&](QDialog& d) {
    auto& g = static_cast<TDlgDragDrop&>(d);
    ++dialogs;
    V rows;
    for (int r = 0; r < g.FileModel->rowCount(); ++r) rows.push_back(g.FileModel->item(r)->text().toStdString());
    dialogRows.push_back(rows);
    dialogDest = Widget<arvok::TIniCombo>(g, "edDest")->currentText().toStdString();
    Click(&g, "OKBtn");
    return d.result();
  });

  // No archive open and No: nothing.
  ui.PushAnswer(plat::MsgResult::No);
  TFrmMainTesting::DragFilesTrg(w)->Files = {File("notes.txt")};
  w.DragFilesTrgDrop(*TFrmMainTesting::DragFilesTrg(w));
  EXPECT_EQ(ui.Messages().back(), kNoArchiveQuestion);
  EXPECT_EQ(dialogs, 0);

  // One archive, extension in capitals: opened.
  const std::string big = Zip("X.ZIP");
  EXPECT_TRUE(DropOn(TFrmMainTesting::ListStack(w), {big}));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), big);
  EXPECT_EQ(dialogs, 0);

  // Two archives: both offered for adding.
  const std::string a = Zip("a.zip"), b = Zip("b.zip");
  EXPECT_TRUE(DropOn(TFrmMainTesting::ListStack(w), {a, b}));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(dialogRows.back(), (V{"a.zip", "b.zip"}));
  EXPECT_EQ(dialogDest, big);
  EXPECT_EQ(added.files, (V{a, b}));
  EXPECT_EQ(added.choices.AddSpanIndex, 2);
  EXPECT_TRUE(added.choices.AddIncludeFolders);

  // A self-extractor opens; a plain program is offered for adding.
  const std::string sfx = env.Root() + "/setup.exe";
  ASSERT_EQ(arvoktest::RunProgram(ZIPCLI_EXE,
                                  {"sfx", a, QCoreApplication::applicationDirPath().toStdString() + "/ARVOK.SFX"}),
            0);
  fs::rename(env.Root() + "/a.exe", sfx);
  TFrmMainTesting::DragFilesTrg(w)->Files = {sfx};
  w.DragFilesTrgDrop(*TFrmMainTesting::DragFilesTrg(w));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), sfx);
  EXPECT_EQ(dialogs, 1);
  const std::string plain = File("tool.exe", std::string(200, 'M'));
  TFrmMainTesting::DragFilesTrg(w)->Files = {plain};
  w.DragFilesTrgDrop(*TFrmMainTesting::DragFilesTrg(w));
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(ui.Messages().size(), 1u);  // the probe says nothing

  // The history list: a .zip opens that .zip; a text file opens the
  // selected archive first and is added to it.
  w.LoadArchive(big);
  w.LoadArchive(a);
  ASSERT_EQ(TFrmMainTesting::Session(w).recent.front(), a);
  TFrmMainTesting::HistoryList(w)->selectRow(1);  // big
  const std::string other = Zip("other.zip");
  EXPECT_TRUE(DropOn(TFrmMainTesting::HistoryList(w)->viewport(), {other}));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), other);
  TFrmMainTesting::HistoryList(w)->selectRow(1);
  const std::string text = File("readme.txt");
  EXPECT_TRUE(DropOn(TFrmMainTesting::HistoryList(w)->viewport(), {text}));
  EXPECT_EQ(dialogDest, TFrmMainTesting::Session(w).recent[1]);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), TFrmMainTesting::Session(w).recent[1]);
  EXPECT_EQ(added.files, V{text});
  // With no row selected the open archive stays the target.
  TFrmMainTesting::HistoryList(w)->clearSelection();
  const std::string open = TFrmMainTesting::ZipArchiver(w).ZipFilename();
  EXPECT_TRUE(DropOn(TFrmMainTesting::HistoryList(w)->viewport(), {text}));
  EXPECT_EQ(dialogDest, open);
  // A mount root is listed whole.
  TFrmMainTesting::DragFilesTrg(w)->Files = {"/", text};
  w.DragFilesTrgDrop(*TFrmMainTesting::DragFilesTrg(w));
  EXPECT_EQ(dialogRows.back(), (V{"/", "readme.txt"}));
}

TEST_F(Drops, DraggingEntriesOut) {
  // Real entries: two same-named files in two folders and a folder.
  fs::create_directories(env.Root() + "/pack/Docs/Sub");
  fs::create_directories(env.Root() + "/pack/x");
  fs::create_directories(env.Root() + "/pack/y");
  File("pack/Docs/a.txt", "A");
  File("pack/Docs/Sub/b.txt", "B");
  File("pack/x/readme.txt", "X");
  File("pack/y/readme.txt", "Y");
  const std::string zip = env.Root() + "/out.zip";
  ASSERT_EQ(arvoktest::RunProgram(ZIPCLI_EXE, {"add", zip, "--recurse", "--dirnames", "Docs", "x", "y"},
                                  env.Root() + "/pack"),
            0);
  TFrmMain w;
  w.LoadArchive(zip);
  w.SetClassicStyle(false);
  int docs = -1;
  for (int r = 0; r < TFrmMainTesting::Listing(w).Count(); ++r)
    if (TFrmMainTesting::Listing(w)[r]->Name == "docs") docs = r;
  ASSERT_GE(docs, 0);
  // Explorer style at the root: a folder row; then classic for the files.
  w.SelectRows({docs});
  w.FileDisplayMouseDown(Qt::LeftButton, 10, 10);
  int drags = 0;
  V handedOver;
  bool ownListTookDrops = true;
  TFrmMainTesting::DragFilesSrc(w)->RunDrag = [&](QDrag& d, Qt::DropAction a) {
    ++drags;
    ownListTookDrops = TFrmMainTesting::DragFilesTrg(w)->Enabled();
    EXPECT_TRUE(TFrmMainTesting::Dragging(w));
    for (const QUrl& u : d.mimeData()->urls()) handedOver.push_back(u.toLocalFile().toStdString());
    d.mimeData()->urls();  // asked twice, extracted once
    return a;
  };
  EXPECT_FALSE(w.FileDisplayMouseMove(Qt::LeftButton, 11, 9));  // 1 pixel: no drag
  EXPECT_EQ(drags, 0);
  EXPECT_TRUE(w.FileDisplayMouseMove(Qt::LeftButton, 12, 10));
  EXPECT_EQ(drags, 1);
  EXPECT_FALSE(ownListTookDrops);
  EXPECT_TRUE(TFrmMainTesting::DragFilesTrg(w)->Enabled());
  EXPECT_FALSE(TFrmMainTesting::Dragging(w));
  const std::string temp = TempFolder();
  EXPECT_EQ(handedOver, V{temp + "/Docs"});
  EXPECT_EQ(testsupport::ReadFile(temp + "/Docs/Sub/b.txt"), "B");

  // Classic style: a folder-free list; the two readme.txt give one name.
  w.SetClassicStyle(true);
  std::vector<int> rows;
  for (int r = 0; r < TFrmMainTesting::Listing(w).Count(); ++r)
    if (FileNamePart(TFrmMainTesting::Listing(w)[r]->Name) == "readme.txt" ||
        TFrmMainTesting::Listing(w)[r]->Name == "Docs/a.txt")
      rows.push_back(r);
  ASSERT_EQ(rows.size(), 3u);
  w.SelectRows(rows);
  handedOver.clear();
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_TRUE(w.FileDisplayMouseMove(Qt::LeftButton, 20, 20));
  EXPECT_EQ(handedOver, (V{temp + "/a.txt", temp + "/readme.txt"}));
  EXPECT_EQ(testsupport::ReadFile(temp + "/a.txt"), "A");
  // The file holds the later entry, and the box says which was taken.
  EXPECT_EQ(testsupport::ReadFile(temp + "/readme.txt"), "Y");
  EXPECT_NE(ui.Messages().back().find("x/readme.txt (entry "), std::string::npos) << ui.Messages().back();
  EXPECT_NE(ui.Messages().back().find("was not extracted: readme.txt holds one file"), std::string::npos);
  // No left button, or nothing selected: no drag.
  EXPECT_FALSE(w.FileDisplayMouseMove(Qt::NoButton, 40, 40));
  w.SelectRows({});
  EXPECT_FALSE(w.FileDisplayMouseMove(Qt::LeftButton, 40, 40));
  EXPECT_EQ(drags, 2);
}

TEST_F(Drops, VerbsAddMakeAndReset) {
  TFrmMain w;
  Added added;
  Record(w, added);
  std::string dest;
  OnDialog("TDlgDragDrop", [&](QDialog& d) {
    auto& g = static_cast<TDlgDragDrop&>(d);
    dest = Widget<arvok::TIniCombo>(g, "edDest")->currentText().toStdString();
    Click(&g, "OKBtn");
    return d.result();
  });
  const std::string report = File("docs/report.doc"), notes = File("docs/notes.txt");
  // -a report.doc notes.txt: into report.zip, new or existing.
  w.AddDialogVerb({report, notes});
  EXPECT_EQ(dest, env.Root() + "/docs/report.zip");
  EXPECT_EQ(added.files, (V{report, notes}));
  Zip("docs/report.zip", {{"old.txt"}});
  w.AddDialogVerb({report, notes});
  EXPECT_EQ(added.count, 2);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Count(), 1);
  // A missing file: the message and nothing added.
  ui.PushAnswer(plat::MsgResult::OK);
  w.AddDialogVerb({report, env.Root() + "/docs/gone.txt"});
  EXPECT_EQ(added.count, 2);
  EXPECT_NE(ui.Messages().back().find("does not exist!"), std::string::npos);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ApplicationTitle, "Arvok - Add to Archive");

  // -x: the wizard for the named archive.
  std::string shown;
  OnDialog("TDlgMakeExe", [&](QDialog& d) {
    shown = Widget<arvok::EllipsisPanel>(d, "pnlInputFile")->FullText().toStdString();
    return 0;
  });
  w.MakeSfxVerb(env.Root() + "/docs/./report.zip");
  EXPECT_EQ(shown, env.Root() + "/docs/report.zip");
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ApplicationTitle, "Arvok - Self-Extracting EXE");

  // -s: the registration made again.
  EXPECT_FALSE(IsAssociated());
  w.ResetRegistrationVerb();
  EXPECT_TRUE(IsAssociated());
  EXPECT_TRUE(IsContextMenuRegistered());
}

TEST_F(Drops, TheFileBrowsersDragAddsItsSelection) {
  TFrmMain w;
  Added added;
  Record(w, added);
  w.LoadArchive(Zip("target.zip"));
  const std::string a = File("browse/a.txt");
  fs::create_directories(env.Root() + "/browse/sub");
  OnDialog("TDlgDragDrop", [&](QDialog& d) {
    Click(&d, "OKBtn");
    return d.result();
  });
  EXPECT_TRUE(w.FileDisplayDragOver(TFrmMainTesting::SysListView(w)));
  EXPECT_FALSE(w.FileDisplayDragOver(TFrmMainTesting::HistoryList(w)));
  QItemSelectionModel* sel = TFrmMainTesting::SysListView(w)->selectionModel();
  sel->select(TFrmMainTesting::FsModel(w)->index(QString::fromStdString(a)), QItemSelectionModel::Select);
  sel->select(TFrmMainTesting::FsModel(w)->index(QString::fromStdString(env.Root() + "/browse/sub")),
              QItemSelectionModel::Select);
  w.FileDisplayDragDrop();
  EXPECT_EQ(added.files, (V{a, env.Root() + "/browse/sub"}));
}
