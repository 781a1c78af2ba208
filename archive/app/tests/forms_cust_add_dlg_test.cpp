// The Add dialog and its CustAddDlg panel, through a dialog handler: what it
// fills, what its choices store, the spanning list, its accept button and
// its folder.
#include "AddFixture.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QTimer>

TEST_F(AddTest, TheAddDialogFillsItsPanelAndFileOKCopiesIt) {
  TFrmMain w;
  const std::string zip = env.Root() + "/out/new.zip";
  w.LoadArchive(zip);
  EXPECT_TRUE(TFrmMainTesting::mnuAdd(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::popAdd(w)->isEnabled());  // no entries yet
  std::string firstDir, secondDir;
  OnDialog("AddDialog", [&](QDialog& d) {
    CustAddDlg* p = Panel(d);
    EXPECT_NE(p, nullptr);
    if (!p) return 0;
    EXPECT_EQ(plat::S(d.windowTitle()), "Add files");
    EXPECT_EQ(AcceptText(d), "Add");
    EXPECT_EQ(Widget<QComboBox>(*p, "cb501")->count(), 4);
    EXPECT_EQ(plat::S(Widget<QComboBox>(*p, "cb501")->itemText(3)), "Update (and Add) Files");
    EXPECT_EQ(plat::S(Widget<QComboBox>(*p, "cb502")->itemText(0)), "Maximum (slowest)");
    EXPECT_EQ(Widget<QComboBox>(*p, "cb503")->count(), 1);
    EXPECT_EQ(plat::S(Widget<QComboBox>(*p, "cb503")->itemText(0)), "Removable media only");
    EXPECT_FALSE(Widget<QComboBox>(*p, "cb503")->isEnabled());
    EXPECT_FALSE(Widget<QCheckBox>(*p, "chk601")->isChecked());
    firstDir = plat::S(dynamic_cast<QFileDialog&>(d).directory().absolutePath());
    Widget<QComboBox>(*p, "cb502")->setCurrentIndex(4);  // None
    Widget<QCheckBox>(*p, "chk601")->setChecked(true);
    Widget<QCheckBox>(*p, "chk604")->setChecked(true);
    dynamic_cast<CustomFileDialog&>(d).AcceptPaths({plat::Q(src)});
    return d.result();
  });
  const std::string cwd = Cwd();
  w.BtnAddToArchiveClick();
  EXPECT_EQ(firstDir, SpecialFolderPath(SpecialFolder::MyComputer));
  EXPECT_EQ(TFrmMainTesting::Session(w).add.AddCompressionIndex, 4);
  EXPECT_TRUE(TFrmMainTesting::Session(w).add.AddIncludeFolders);
  EXPECT_TRUE(TFrmMainTesting::Session(w).add.AddSystemFiles);
  EXPECT_FALSE(TFrmMainTesting::Session(w).add.AddUsePassword);
  // One folder chosen: its files without its name, subfolders and hidden files too.
  EXPECT_EQ(Names(w), (V{".hidden", "a.txt", "sub/b.txt"}));
  for (const auto& e : TFrmMainTesting::ZipArchiver(w).DirEntries) EXPECT_EQ(e.CompressionMethod, 0) << e.FileName;
  EXPECT_EQ(Cwd(), cwd);
  EXPECT_TRUE(TFrmMainTesting::popAdd(w)->isEnabled());
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Password, "");

  // Later dialogs keep what the dialog holds.
  TFrmMainTesting::AddDialog(w)->SetInitialDir(env.Root() + "/");
  plat::ClearDialogHandlers();
  OnDialog("AddDialog", [&](QDialog& d) {
    secondDir = plat::S(dynamic_cast<QFileDialog&>(d).directory().absolutePath());
    return 0;
  });
  w.BtnAddToArchiveClick();
  EXPECT_EQ(secondDir, env.Root());
  EXPECT_EQ(Names(w).size(), 3u);
}

TEST_F(AddTest, ChoicesDecideWhatIsStored) {
  struct Case {
    const char* name;
    bool includeFolders, saveFolderInfo, systemFiles;
    int action;
    V want;
  } cases[] = {
      {"flat", false, false, false, 0, {"a.txt"}},
      {"hidden", false, false, true, 0, {".hidden", "a.txt"}},
      {"full", false, true, false, 0, {}},  // filled below: the full paths
  };
  std::string rel = src.substr(1);
  cases[2].want = {rel + "/a.txt"};
  for (auto& c : cases) {
    TFrmMain w;
    w.LoadArchive(env.Root() + "/out/" + c.name + ".zip");
    TFrmMainTesting::Session(w).add.AddIncludeFolders = c.includeFolders;
    TFrmMainTesting::Session(w).add.AddSaveFolderInfo = c.saveFolderInfo;
    TFrmMainTesting::Session(w).add.AddSystemFiles = c.systemFiles;
    TFrmMainTesting::Session(w).add.AddActionIndex = c.action;
    TFrmMainTesting::Session(w).add.AddSpanIndex = 2;
    const std::string cwd = Cwd();
    w.PerformAdd({src + "/"}, false);
    EXPECT_EQ(Names(w), c.want) << c.name;
    EXPECT_EQ(Cwd(), cwd) << c.name;
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).AddCompLevel, 9) << c.name;
  }
  // Files of two folders keep the folders below the common one; a kept
  // folder name (drop and quick add) keeps the folder's own name.
  TFrmMain w;
  w.LoadArchive(env.Root() + "/out/two.zip");
  TFrmMainTesting::Session(w).add.AddSpanIndex = 2;
  TFrmMainTesting::Session(w).add.AddIncludeFolders = true;
  w.PerformAdd({src + "/a.txt", src + "/sub/b.txt"}, false);
  EXPECT_EQ(Names(w), (V{"a.txt", "sub/b.txt"}));
  TFrmMain k;
  k.LoadArchive(env.Root() + "/out/kept.zip");
  TFrmMainTesting::Session(k).add.AddSpanIndex = 2;
  TFrmMainTesting::Session(k).add.AddIncludeFolders = true;
  k.PerformAdd({src}, true);
  EXPECT_EQ(Names(k), (V{"src/a.txt", "src/sub/b.txt"}));
}

TEST_F(AddTest, TheSpanningListFollowsTheDriveAndTheFile) {
  plat::SimulatedDrive drive(env.Root() + "/floppy", env.Root() + "/store");
  drive.Insert(drive.AddDisk({"DISK1"}));
  plat::SetVolumes(&drive);
  struct Reset {
    ~Reset() { plat::SetVolumes(nullptr); }
  } reset;
  struct Case {
    std::string zip;
    bool exists;
    int items;
    bool enabled;
    int pick;
    int index;
  } cases[] = {
      {env.Root() + "/floppy/new.zip", false, 3, true, 1, 1},
      {env.Root() + "/floppy/old.zip", true, 1, false, 0, 2},
      {env.Root() + "/out/hd.zip", false, 1, false, 0, 2},
  };
  for (const auto& c : cases) {
    if (c.exists) env.Write(c.zip, "");
    TFrmMain w;
    w.LoadArchive(c.zip);
    plat::ClearDialogHandlers();
    OnDialog("AddDialog", [&](QDialog& d) {
      CustAddDlg* p = Panel(d);
      EXPECT_EQ(Widget<QComboBox>(*p, "cb503")->count(), c.items) << c.zip;
      EXPECT_EQ(Widget<QComboBox>(*p, "cb503")->isEnabled(), c.enabled) << c.zip;
      EXPECT_EQ(Widget<QComboBox>(*p, "cb503")->currentIndex(), 0) << c.zip;
      Widget<QComboBox>(*p, "cb503")->setCurrentIndex(c.pick);
      w.AddDialogFileOK(dynamic_cast<CustomFileDialog&>(d).Owner());
      return 0;
    });
    w.BtnAddToArchiveClick();
    EXPECT_EQ(TFrmMainTesting::Session(w).add.AddSpanIndex, c.index) << c.zip;
  }
}

TEST_F(AddTest, TheAcceptButtonTakesFilesAndFolders) {
  // What the dialog's own Add button does with a typed file and a folder.
  struct Case {
    const char* typed;
    V want;
  } cases[] = {{"a.txt", {"a.txt"}}, {"sub", {"b.txt"}}};
  for (const auto& c : cases) {
    TFrmMain w;
    w.LoadArchive(env.Root() + "/out/typed-" + std::string(c.typed) + ".zip");
    plat::ClearDialogHandlers();
    OnDialog("AddDialog", [&](QDialog& d) {
      auto& f = dynamic_cast<CustomFileDialog&>(d);
      f.setDirectory(plat::Q(src));
      f.selectFile(c.typed);
      f.accept();
      return d.result();
    });
    w.BtnAddToArchiveClick();
    EXPECT_EQ(Names(w), c.want) << c.typed;
    ASSERT_EQ(TFrmMainTesting::AddDialog(w)->Files().size(), 1u);
    EXPECT_EQ(TFrmMainTesting::AddDialog(w)->Files()[0], src + "/" + c.typed);
    EXPECT_EQ(TFrmMainTesting::AddDialog(w)->FilterIndex, 1);
  }
}

// A typed name the dialog cannot look at (a loop of links here; a folder
// on the way that may not be searched for a plain user) is not called
// missing: the box says why, and the dialog stays for another choice. A
// name that is not there is still left to the dialog's own "not found".
TEST_F(AddTest, ANameThatCannotBeLookedAtIsNotCalledMissing) {
  const std::string looped = env.Root() + "/looped";
  fs::create_directories(looped);
  fs::create_symlink("loop.txt", looped + "/loop.txt");
  TFrmMain w;
  w.LoadArchive(env.Root() + "/out/looped.zip");
  std::string qtBox;  // a box of the toolkit's own, had it shown one
  plat::ClearDialogHandlers();
  OnDialog("AddDialog", [&](QDialog& d) {
    auto& f = dynamic_cast<CustomFileDialog&>(d);
    f.setDirectory(plat::Q(looped));
    f.findChild<QLineEdit*>("fileNameEdit")->setText("loop.txt");
    QTimer::singleShot(0, &f, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        qtBox = plat::S(box->text());
        box->reject();
      }
    });
    f.accept();
    EXPECT_NE(d.result(), int(QDialog::Accepted));  // the dialog stays
    return int(QDialog::Rejected);
  });
  ui.PushAnswer(plat::MsgResult::OK);
  w.BtnAddToArchiveClick();
  EXPECT_EQ(qtBox, "");
  EXPECT_EQ(ui.Messages(), V{looped + "/loop.txt\ncannot be looked at (Too many levels of symbolic links)."});
  EXPECT_TRUE(Names(w).empty());
}

// A folder typed into the name box, absolute or relative to the folder
// shown, with Add or Enter, is added as a folder picked in the list is;
// the next Add starts where this one took its files from.
TEST_F(AddTest, TypedFoldersAreAddedAndTheDialogKeepsItsFolder) {
  const struct {
    const char* how;
    std::string typed;
    bool modified, enter;
  } cases[] = {
      {"absolute, Add", src + "/sub", true, false},
      {"relative, Enter", "sub", true, true},
      {"relative with a slash, Add", "sub/", true, false},
      {"written by the completer, Enter", src + "/sub", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TFrmMain w;
    fs::remove(env.Root() + "/out/kept.zip");
    w.LoadArchive(env.Root() + "/out/kept.zip");
    std::vector<std::string> startedIn;
    plat::ClearDialogHandlers();
    OnDialog("AddDialog", [&](QDialog& d) {
      auto& f = dynamic_cast<CustomFileDialog&>(d);
      startedIn.push_back(plat::S(f.directory().absolutePath()));
      if (startedIn.size() > 1) return int(QDialog::Rejected);
      f.setDirectory(plat::Q(src));
      auto* edit = f.findChild<QLineEdit*>("fileNameEdit");
      edit->setText(plat::Q(c.typed));
      edit->setModified(c.modified);
      if (c.enter) QTest::keyClick(edit, Qt::Key_Return);
      else f.accept();
      EXPECT_EQ(d.result(), QDialog::Accepted);
      return d.result();
    });
    w.BtnAddToArchiveClick();
    EXPECT_EQ(Names(w), V{"b.txt"});
    ASSERT_EQ(TFrmMainTesting::AddDialog(w)->Files().size(), 1u);
    std::string chosen = TFrmMainTesting::AddDialog(w)->Files()[0];
    if (chosen.back() == '/') chosen.pop_back();
    EXPECT_EQ(chosen, src + "/sub");
    w.BtnAddToArchiveClick();
    ASSERT_EQ(startedIn.size(), 2u);
    EXPECT_EQ(startedIn[1], src);
  }
}

// A name that is not valid UTF-8 (which the toolkit's own list leaves out)
// is listed with a replacement character, once; chosen, the file itself is
// added, by its bytes. The names the toolkit lists are not listed twice.
TEST_F(AddTest, NamesThatAreNotUtf8AreListedAndAddedByTheirBytes) {
  env.Write(src + "/caf\xE9.txt", "latin");
  TFrmMain w;
  w.LoadArchive(env.Root() + "/out/raw.zip");
  std::vector<std::string> shown;
  bool addEnabled = false;
  plat::ClearDialogHandlers();
  OnDialog("AddDialog", [&](QDialog& d) {
    auto& f = dynamic_cast<CustomFileDialog&>(d);
    f.setDirectory(plat::Q(src));
    auto* list = f.findChild<QListView*>("listView");
    QModelIndex raw;
    auto listed = [&] {
      shown.clear();
      const QAbstractItemModel* m = list->model();
      for (int r = 0; r < m->rowCount(list->rootIndex()); ++r) {
        const QModelIndex i = m->index(r, 0, list->rootIndex());
        shown.push_back(plat::S(i.data().toString()));
        if (i.data().toString() == QString::fromUtf8("caf\xEF\xBF\xBD.txt")) raw = i;
      }
      return raw.isValid() && shown.size() >= 3;
    };
    EXPECT_TRUE(QTest::qWaitFor(listed, 5000));
    if (!raw.isValid()) return int(QDialog::Rejected);
    list->selectionModel()->select(raw, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    for (QAbstractButton* b : f.findChild<QDialogButtonBox*>("buttonBox")->buttons())
      if (f.findChild<QDialogButtonBox*>("buttonBox")->buttonRole(b) == QDialogButtonBox::AcceptRole)
        addEnabled = b->isEnabled();
    f.accept();
    return d.result();
  });
  ui.answerDefaults = true;  // the note on the name
  w.BtnAddToArchiveClick();
  ui.answerDefaults = false;
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (V{"a.txt", "caf\xEF\xBF\xBD.txt", "sub"}));
  EXPECT_TRUE(addEnabled);
  EXPECT_EQ(TFrmMainTesting::AddDialog(w)->Files(), V{src + "/caf\xE9.txt"});
  EXPECT_EQ(Names(w), V{"caf\xCE\x98.txt"});
}
