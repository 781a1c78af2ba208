// The main window's commands that call the component, where a person meets
// their failures: the archive's folder on a read-only mount, a full disk,
// and the archive replaced by another program while the window shows it.
// Each command says what went wrong, a failed one leaves the archive as it
// was, and afterwards the list shows what the file on disk holds.
#include "OpsFixture.h"
#include "TDlgCheckout.h"
#include "TDlgMakeExe.h"
#include "TdlgWait.h"
#include "app/SfxWizardRules.h"
#include "testsupport/ReadOnly.h"
#include "testsupport/SmallDisk.h"

#include <optional>

namespace {

enum class Place { ReadOnly, FullDisk, Replaced, MovedAway, FolderInPlace, PipeInPlace };

// What the window shows when the command runs: the archive, the same with
// a setup program in it, the archive made a self-extracting program, or a
// set spanned over part files on a fixed disk.
enum class Shown { Zip, WithSetup, SelfExtractor, SpannedSet };

const char* Named(Place p) {
  switch (p) {
    case Place::ReadOnly: return "read-only mount";
    case Place::FullDisk: return "full disk";
    case Place::Replaced: return "replaced on disk";
    case Place::MovedAway: return "moved away";
    case Place::FolderInPlace: return "folder in its place";
    case Place::PipeInPlace: return "pipe in its place";
  }
  return "";
}

// Names of the entries a fresh reading of the file gives.
V NamesOnDisk(const std::string& zip) {
  zip::TZipArchiver z;
  z.Unattended = true;
  z.SetZipFilename(zip);
  V names;
  for (const auto& e : z.DirEntries) names.push_back(e.FileName.str());
  return names;
}

V NamesShown(TFrmMain& w) {
  V names;
  for (const auto& e : TFrmMainTesting::ZipArchiver(w).DirEntries) names.push_back(e.FileName.str());
  return names;
}

struct Commands : Ops {
  std::optional<testsupport::SmallDisk> disk;
  std::optional<testsupport::ReadOnlyPath> readOnly;
  std::string dir, zip;
  Place place = Place::ReadOnly;

  // The archive in a folder of the place's own, shown by the window; then
  // the place does its part.
  bool Prepare(TFrmMain& w, Place where, Shown shown) {
    place = where;
    dir = env.Root() + "/place";
    if (place == Place::FullDisk) {
      // Room for the self-extracting program's stub, before the disk is filled.
      disk.emplace(shown == Shown::SelfExtractor ? 4 * 1024 * 1024 : 256 * 1024);
      if (!disk->Mounted()) return false;
      dir = disk->path();
    }
    fs::create_directories(dir + "/out");
    const std::string tree = Tree({{"Readme.txt", std::string(6000, 'r')},
                                   {"b.txt", "bee\n"},
                                   {"new.txt", "new\n"},
                                   {"setup.exe", "not a program\n"}});  // no executable bit
    V specs = {"Readme.txt", "b.txt"};
    if (shown == Shown::WithSetup) specs.push_back("setup.exe");
    if (shown == Shown::SpannedSet) {
      // Stored, so that the set needs more than one part of 40 kB.
      std::string big;
      for (int i = 0; big.size() < 90000; ++i) big += std::to_string(i * 7919u % 100003u) + " ";
      arvoktest::ScratchEnv::Write(tree + "/big.txt", big);
      std::string why;
      plat::ProcessHandle h =
          plat::StartProgram(ZIPCLI_EXE, {"add", dir + "/set.zip", "--level", "0", "--span", "40k", "big.txt", "b.txt"},
                             tree, &why);
      EXPECT_TRUE(h.valid()) << why;
      EXPECT_EQ(plat::WaitForProgram(h, false), 0);
      zip = dir + "/set003.zip";
      EXPECT_TRUE(fs::exists(zip)) << "not spanned over three parts";
    } else {
      zip = Zip(dir + "/a.zip", tree, specs);
    }
    if (shown == Shown::SelfExtractor) {
      zip::TZipArchiver z;
      z.Unattended = true;
      z.SetZipFilename(zip);
      z.SFXPath = QCoreApplication::applicationDirPath().toStdString() + "/" + kSfxStubName;
      EXPECT_EQ(z.MakeSelfExtracting(), 0);
      fs::remove(zip);
      zip = dir + "/a.exe";
    }
    w.LoadArchive(zip);
    if (place == Place::ReadOnly) {
      readOnly.emplace(dir);
      EXPECT_EQ(readOnly->Error(), "");
    } else if (place == Place::FullDisk) {
      EXPECT_TRUE(disk->Fill());
    } else if (place == Place::MovedAway) {
      fs::rename(zip, dir + "/moved.zip");  // as a file manager moves it
    } else if (place == Place::FolderInPlace || place == Place::PipeInPlace) {
      fs::rename(zip, dir + "/moved.zip");
      if (place == Place::FolderInPlace) fs::create_directory(zip);
      else EXPECT_EQ(::mkfifo(zip.c_str(), 0600), 0);
    } else {
      // Another program writes a new archive and renames it over this one.
      Zip(dir + "/other.zip", Tree({{"other.txt", "other\n"}}, "other"), {"other.txt"});
      fs::rename(dir + "/other.zip", zip);
    }
    return true;
  }
};

struct CommandCase {
  const char* name;
  std::function<void(Commands&, TFrmMain&)> run;
  // What one box says, per place (its parts between "|"; "" : no box is
  // needed there; nullptr : the command cannot be met there, said at the
  // row).
  const char* readOnly;
  const char* fullDisk;
  const char* replaced;
  Shown shown = Shown::Zip;
};

void ExtractTo(Commands& t, TFrmMain& w, const std::string& folder) {
  t.OnDialog("TDlgExtract", [folder](QDialog& d) {
    Widget<arvok::TIniCombo>(d, "ExtractDir")->setEditText(plat::Q(folder));
    Widget<QPushButton>(d, "BtnOkay")->click();
    return d.result();
  });
  w.BtnExtractClick();
  plat::ClearDialogHandlers();
}

const std::vector<CommandCase>& Cases() {
  static const std::vector<CommandCase> cases = {
      {"add",
       [](Commands& t, TFrmMain& w) {
         TFrmMainTesting::Session(w).add.AddSpanIndex = 2;
         w.PerformAdd({t.env.Root() + "/tree/new.txt"}, false);
       },
       "Some files could not be added:\n|a.zip", "Some files could not be added:\n|No space left", ""},
      {"delete",
       [](Commands& t, TFrmMain& w) {
         t.Select(w, t.RowOf(w, "Readme.txt"));
         t.OnDialog("TDlgDelete", [](QDialog& d) {
           Widget<QPushButton>(d, "OKBtn")->click();
           return d.result();
         });
         w.DeleteSelected();
         plat::ClearDialogHandlers();
       },
       "Some files could not be deleted:\n|a.zip", "Some files could not be deleted:\n|No space left",
       "was changed or replaced|Select them again"},
      {"extract", [](Commands& t, TFrmMain& w) { ExtractTo(t, w, t.dir + "/out"); },
       "Some files could not be extracted:", "Some files could not be extracted:", "was changed or replaced"},
      {"test",
       [](Commands& t, TFrmMain& w) {
         t.OnDialog("TFrmView", [](QDialog&) { return 0; });
         w.mnuTestClick();
         plat::ClearDialogHandlers();
       },
       "", "", "was changed or replaced"},
      {"view",
       [](Commands& t, TFrmMain& w) {
         t.OnDialog("TFrmView", [](QDialog&) { return 0; });
         w.ViewEntry(t.RowOf(w, "Readme.txt"), 0);
         plat::ClearDialogHandlers();
       },
       "", "", "was changed or replaced|Select them again"},
      {"make a self-extractor",
       [](Commands& t, TFrmMain& w) {
         t.OnDialog("TDlgMakeExe", [](QDialog& d) {
           Widget<QPushButton>(d, "btnCreate")->click();
           return 0;
         });
         w.ShowSfxWizard();
         plat::ClearDialogHandlers();
       },
       "Unable to make the self-extracting archive:\n|a.exe", "Unable to make the self-extracting archive:\n|a.exe",
       "was changed or replaced"},
      {"make a zip of the self-extractor",
       [](Commands& t, TFrmMain& w) {
         // "Create a .ZIP archive from ...", asked of an archive still there.
         const bool there =
             t.place != Place::MovedAway && t.place != Place::FolderInPlace && t.place != Place::PipeInPlace;
         if (there) t.ui.PushAnswer(plat::MsgResult::Yes);
         w.mnuMakeZIPClick();
       },
       "Error while creating .Zip archive:\n|a.zip", "Error while creating .Zip archive:\n|a.zip",
       "was changed or replaced", Shown::SelfExtractor},
      // The add with spanning on, onto a folder of a fixed disk: the set's
      // part files go beside the archive.
      {"spanned add",
       [](Commands& t, TFrmMain& w) {
         TFrmMainTesting::Session(w).add.AddSpanIndex = 0;
         // The engine offers Retry while the folder takes no part file (it
         // is write-protected, or has no room): the user gives up.
         if (t.place == Place::ReadOnly || t.place == Place::FullDisk) t.ui.PushAnswer(plat::MsgResult::Cancel);
         w.PerformAdd({t.env.Root() + "/tree/new.txt"}, false);
       },
       "Creation of output file failed", "This disk has not enough free space available", ""},
      // A spanned set read through its parts, extracted. Its parts come
      // through the disk prompts, so the window never compares a set with
      // what it showed: it is not tried replaced.
      {"join (extract a spanned set)", [](Commands& t, TFrmMain& w) { ExtractTo(t, w, t.dir + "/out"); },
       "Some files could not be extracted:", "Some files could not be extracted:", nullptr, Shown::SpannedSet},
      {"checkout",
       [](Commands& t, TFrmMain& w) {
         t.OnDialog("TDlgCheckout", [](QDialog& d) {
           Widget<QPushButton>(d, "OKBtn")->click();
           return d.result();
         });
         w.mnuCheckoutClick();
         plat::ClearDialogHandlers();
         // A checkout the full disk stopped takes its folder away again.
         if (t.place == Place::FullDisk) {
           EXPECT_FALSE(fs::exists(t.dir + "/a"));
         }
         w.DeleteCheckoutFolders();
       },
       "Unable to create directory|place/a:\n", "Some files could not be extracted:", "was changed or replaced"},
      // Install and the virus scan extract into the temporary folder, not
      // beside the archive: on a read-only mount or a full disk they only
      // read it.
      {"install",
       [](Commands& t, TFrmMain& w) {
         t.OnDialog("TDlgInstall", [](QDialog&) { return int(QDialog::Accepted); });
         w.mnuInstallClick();
         plat::ClearDialogHandlers();
       },
       "Unable to start setup.exe", "Unable to start setup.exe", "was changed or replaced", Shown::WithSetup},
      {"virus scan",
       [](Commands& t, TFrmMain& w) {
         const std::string scanner = t.env.Root() + "/scanner";
         testsupport::WriteFile(scanner, "#!/bin/sh\nexit 0\n");
         fs::permissions(scanner, fs::perms::owner_all);
         WriteVirusSettings({scanner, "", false});
         t.OnDialog("TdlgWait", [](QDialog& d) {
           auto& wait = static_cast<TdlgWait&>(d);
           wait.FormActivate();
           EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return wait.WaitEnded; }));
           return wait.result();
         });
         t.ui.PushAnswer(plat::MsgResult::Yes);  // "Scan the contents of ..."
         w.mnuVirusScanClick();
         plat::ClearDialogHandlers();
       },
       kScanComplete, kScanComplete, "was changed or replaced"},
  };
  return cases;
}

// One box holds every part of want ("|" between them).
bool Said(const plat::ScriptedUi& ui, const std::string& want) {
  for (const std::string& m : ui.Messages()) {
    bool all = true;
    for (size_t at = 0, bar; all && at <= want.size(); at = bar + 1) {
      bar = std::min(want.find('|', at), want.size());
      all = m.find(want.substr(at, bar - at)) != std::string::npos;
    }
    if (all) return true;
  }
  return false;
}

TEST_F(Commands, EveryCommandSaysWhatFailedAndTheListShowsTheFileOnDisk) {
  std::string skipped;  // the full disk needs root; the other places run without it
  for (Place place : {Place::ReadOnly, Place::FullDisk, Place::Replaced}) {
    for (const CommandCase& c : Cases()) {
      const char* want = place == Place::ReadOnly ? c.readOnly : place == Place::FullDisk ? c.fullDisk : c.replaced;
      if (!want) continue;
      SCOPED_TRACE(std::string(c.name) + " on a " + Named(place));
      auto w = Window();
      if (!Prepare(*w, place, c.shown)) {
        skipped = disk->Why();
        disk.reset();
        continue;
      }
      const std::string before = testsupport::ReadFile(zip);
      ui.ClearTranscript();
      ui.answerDefaults = true;
      c.run(*this, *w);
      ui.answerDefaults = false;
      if (*want) {
        EXPECT_TRUE(Said(ui, want)) << ::testing::PrintToString(ui.Messages());
      }
      if (place != Place::Replaced) {
        EXPECT_EQ(testsupport::ReadFile(zip), before) << "the archive changed";
      }
      // The file the window shows now (Make .ZIP moves it to the archive
      // it made).
      const std::string shownFile = TFrmMainTesting::ZipArchiver(*w).ZipFilename();
      EXPECT_TRUE(fs::is_regular_file(shownFile)) << shownFile;
      EXPECT_EQ(NamesShown(*w), NamesOnDisk(shownFile));
      EXPECT_EQ(TFrmMainTesting::Session(*w).itemCount, int(NamesOnDisk(shownFile).size()));
      w.reset();
      readOnly.reset();
      disk.reset();
      fs::remove_all(env.Root() + "/place");
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The archive shown was moved away by another program: every command says
// so in its first box of a kind that tells (no untrue "no zip file"),
// makes nothing under the old name, leaves the moved file as it was, and
// the list shows that nothing is there. A spanned set is not compared
// with what was shown (its parts come through the disk prompts).
TEST_F(Commands, AnArchiveMovedAwayIsSaidAndNothingIsMadeInItsPlace) {
  for (const CommandCase& c : Cases()) {
    if (c.shown == Shown::SpannedSet) continue;
    SCOPED_TRACE(c.name);
    auto w = Window();
    ASSERT_TRUE(Prepare(*w, Place::MovedAway, c.shown));
    const std::string moved = dir + "/moved.zip";
    const std::string before = testsupport::ReadFile(moved);
    ui.ClearTranscript();
    ui.answerDefaults = true;
    c.run(*this, *w);
    ui.answerDefaults = false;
    const V said = ui.Messages();
    const auto gone = std::find(said.begin(), said.end(), arvok::GoneFromDiskText(zip));
    ASSERT_NE(gone, said.end()) << ::testing::PrintToString(said);
    for (auto m = said.begin(); m != gone; ++m)
      EXPECT_TRUE(m->rfind("Create a .ZIP archive from", 0) == 0 || m->rfind("Scan the contents", 0) == 0) << *m;
    for (const std::string& m : said) {
      EXPECT_EQ(m.find("no zip file specified"), std::string::npos) << m;
      EXPECT_EQ(m.find(kScanComplete), std::string::npos) << m;
    }
    EXPECT_FALSE(fs::exists(zip)) << "a new archive was made in the place of the one moved away";
    EXPECT_EQ(testsupport::ReadFile(moved), before);
    EXPECT_TRUE(NamesShown(*w).empty());
    w.reset();
    fs::remove_all(env.Root() + "/place");
  }
}

void RunTest(Commands& t, TFrmMain& w) {
  for (const CommandCase& c : Cases())
    if (std::string(c.name) == "test") c.run(t, w);
}

// The commands on the archive file itself, which use it without the
// component (their boxes: "" as none is needed in these places).
const std::vector<CommandCase>& FileCases() {
  static const std::vector<CommandCase> cases = {
      {"mail", [](Commands&, TFrmMain& w) { w.mnuMailArchiveClick(); }, "", "", ""},
      {"move", [](Commands&, TFrmMain& w) { w.MoveArchiveFile(); }, "", "", ""},
      {"copy", [](Commands&, TFrmMain& w) { w.mnuCopyArchiveClick(); }, "", "", ""},
      {"rename", [](Commands&, TFrmMain& w) { w.mnuRenameArchiveClick(); }, "", "", ""},
      {"delete the archive", [](Commands&, TFrmMain& w) { w.mnuDeleteArchiveClick(); }, "", "", ""},
      {"shortcut", [](Commands&, TFrmMain& w) { w.mnuCreateShortcutClick(); }, "", "", ""},
      {"information", [](Commands&, TFrmMain& w) { w.mnuArchiveInfoClick(); }, "", "", ""},
  };
  return cases;
}

// What became of the archive shown is said by every command that uses it,
// in one box that tells it, and again by the next command: moved away, a
// folder or a pipe put under its name. No command reads it, hands it on
// (the mail program is never started) or makes anything in its place.
TEST_F(Commands, EveryCommandSaysOnceWhatBecameOfTheArchive) {
  const std::string bin = env.Root() + "/bin";
  arvoktest::ScratchEnv::Write(bin + "/xdg-email", "#!/bin/sh\ntouch \"" + env.Root() + "/mailed\"\n");
  ::chmod((bin + "/xdg-email").c_str(), 0755);
  env.Set("PATH", bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : ""));
  std::vector<CommandCase> all = Cases();
  all.insert(all.end(), FileCases().begin(), FileCases().end());
  using plat::io::PathKind;
  const struct {
    Place place;
    PathKind kind;
    const char* tells;  // what the box says became of it
  } places[] = {{Place::MovedAway, PathKind::Missing, "\nis no longer there: "},
                {Place::FolderInPlace, PathKind::Folder, "\nis a folder now: "},
                {Place::PipeInPlace, PathKind::Other, "\nis no longer a file: "}};
  for (const auto& [place, kind, tells] : places) {
    for (const CommandCase& c : all) {
      if (c.shown == Shown::SpannedSet) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + Named(place));
      auto w = Window();
      ASSERT_TRUE(Prepare(*w, place, c.shown));
      const std::string shown = zip;
      const std::string before = testsupport::ReadFile(dir + "/moved.zip");
      // The command, then Test after it: both say it.
      for (int round = 0; round < 2; ++round) {
        ui.ClearTranscript();
        ui.answerDefaults = true;
        if (round == 0) c.run(*this, *w);
        else RunTest(*this, *w);
        ui.answerDefaults = false;
        V said = ui.Messages();
        std::erase_if(said, [](const std::string& m) { return m.rfind("Scan the contents", 0) == 0; });
        // A folder or pipe: the list is read again and shows no archive,
        // so there is nothing more to test.
        const V want = round == 1 && kind != PathKind::Missing ? V{} : V{arvok::NotAFileText(shown, kind)};
        EXPECT_EQ(said, want) << "round " << round;
        if (!want.empty()) {
          EXPECT_EQ(want[0].rfind(shown + tells, 0), 0u) << want[0];
        }
      }
      EXPECT_EQ(fs::symlink_status(shown).type(), kind == PathKind::Missing  ? fs::file_type::not_found
                                                  : kind == PathKind::Folder ? fs::file_type::directory
                                                                             : fs::file_type::fifo);
      EXPECT_EQ(testsupport::ReadFile(dir + "/moved.zip"), before);
      EXPECT_FALSE(fs::exists(env.Root() + "/mailed"));
      EXPECT_TRUE(NamesShown(*w).empty());
      w.reset();
      fs::remove_all(env.Root() + "/place");
    }
  }
}

}  // namespace
