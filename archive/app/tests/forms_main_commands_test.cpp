// The main window's commands that call the component, where a person meets
// their failures: the archive's folder on a read-only mount, a full disk,
// and the archive replaced by another program while the window shows it.
// Each command says what went wrong, a failed one leaves the archive as it
// was, and afterwards the list shows what the file on disk holds.
#include "OpsFixture.h"
#include "testsupport/ReadOnly.h"
#include "testsupport/SmallDisk.h"

#include <optional>

namespace {

enum class Place { ReadOnly, FullDisk, Replaced };

const char* Named(Place p) {
  switch (p) {
    case Place::ReadOnly: return "read-only mount";
    case Place::FullDisk: return "full disk";
    case Place::Replaced: return "replaced on disk";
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

  // The archive in a folder of the place's own, shown by the window; then
  // the place does its part.
  bool Prepare(TFrmMain& w, Place place) {
    dir = env.Root() + "/place";
    if (place == Place::FullDisk) {
      disk.emplace(256 * 1024);
      if (!disk->Mounted()) return false;
      dir = disk->path();
    }
    fs::create_directories(dir + "/out");
    const std::string tree = Tree({{"Readme.txt", std::string(6000, 'r')}, {"b.txt", "bee\n"}, {"new.txt", "new\n"}});
    zip = Zip(dir + "/a.zip", tree, {"Readme.txt", "b.txt"});
    w.LoadArchive(zip);
    if (place == Place::ReadOnly) {
      readOnly.emplace(dir);
      EXPECT_EQ(readOnly->Error(), "");
    } else if (place == Place::FullDisk) {
      EXPECT_TRUE(disk->Fill());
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
  // needed there).
  const char* readOnly;
  const char* fullDisk;
  const char* replaced;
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
       "Some files could not be deleted:\nno entry of|was changed or replaced"},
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
       "", "", "Unable to extract Readme.txt"},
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
      SCOPED_TRACE(std::string(c.name) + " on a " + Named(place));
      auto w = Window();
      if (!Prepare(*w, place)) {
        skipped = disk->Why();
        disk.reset();
        continue;
      }
      const std::string before = testsupport::ReadFile(zip);
      ui.ClearTranscript();
      ui.answerDefaults = true;
      c.run(*this, *w);
      ui.answerDefaults = false;
      const char* want = place == Place::ReadOnly ? c.readOnly : place == Place::FullDisk ? c.fullDisk : c.replaced;
      if (*want) {
        EXPECT_TRUE(Said(ui, want)) << ::testing::PrintToString(ui.Messages());
      }
      if (place != Place::Replaced) {
        EXPECT_EQ(testsupport::ReadFile(zip), before) << "the archive changed";
      }
      EXPECT_EQ(NamesShown(*w), NamesOnDisk(zip));
      EXPECT_EQ(TFrmMainTesting::Session(*w).itemCount, int(NamesOnDisk(zip).size()));
      w.reset();
      readOnly.reset();
      disk.reset();
      fs::remove_all(env.Root() + "/place");
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
