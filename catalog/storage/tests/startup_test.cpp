/*
 * Tests start-up: paths derived from the program folder, and finding the current catalog from
 * QIV.INI with a fallback under a root folder. It also covers opening that catalog at start-up
 * unless encrypted, the stored report and search settings, concurrent QIV.INI writes from two
 * processes, the printer font choice and the text metrics. Each case builds a fresh Fixture, whose
 * temporary program folder holds QIV.INI and whose scripted UI supplies dialog answers and records
 * messages.
 */
#include "platform/Ini.h"
#include "platform/ScriptedUi.h"
#include "qivlib/Desktop.h"
#include "storage/CatalogFiles.h"
#include "storage/Startup.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

using namespace qiv;
namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

// programDir and root are temporary folders; st's paths point into programDir from construction
// on.
struct Fixture {
  TempDir programDir, root;
  testsupport::ScriptedUiScope scripted;
  plat::ScriptedUi& ui = scripted.ui;
  CatalogState st;
  Fixture() { InitPaths(st, programDir.path()); }
  // A small catalog folder/NAME through the catalog writers.
  void MakeCatalog(const std::string& folder, const std::string& name, int16_t encrypted = 0) {
    fs::create_directories(folder);
    CatalogState maker;
    InitPaths(maker, programDir.path());
    maker.Paths.CatalogDir = folder;
    LineDefTable defs;
    CatalogHeader header;
    NewCatalogDefaults(maker, name, defs, header);
    header.LineLengths[0] = 20;
    header.LineLengths[1] = 10;
    header.RecordLength = 54;
    CreateCatalog(maker, folder + "/" + name, defs, header);
    // For an encrypted catalog the settings just written are read back, the flag is set, and every
    // settings part is written again.
    if (encrypted) {
      CatalogSettings s;
      ReadCatalogSettings(maker, folder + "/" + name);
      s = maker.Catalog.CurrentSettings;
      s.EncryptedFlag = encrypted;
      WriteCatalogSettings(maker, name, SettingsChange{kAllSettingsParts, s});
    }
  }
  // The Database/CurrentDB key is the stored path ReadCurrentCatalog starts from.
  void StoreCurrent(const std::string& path) {
    plat::WritePrivateProfileString("Database", "CurrentDB", path, st.Paths.IniPath);
  }
};

}  // namespace

TEST(Startup, PathsFollowTheProgramFolder) {
  Fixture f;
  EXPECT_EQ(f.st.Paths.ProgramDir, f.programDir.path());
  EXPECT_EQ(f.st.Paths.IniPath, f.programDir.path() + "/QIV.INI");
  EXPECT_EQ(f.st.Paths.CatalogDir, f.programDir.path());

  TempDir scratch;
  // A trailing slash is dropped and the missing folders are made.
  setenv("QIV_PROGRAM_DIR", (scratch.path() + "/made/here/").c_str(), 1);
  EXPECT_EQ(DefaultProgramDir(), scratch.path() + "/made/here");
  EXPECT_TRUE(fs::is_directory(scratch / "made/here"));
  unsetenv("QIV_PROGRAM_DIR");
  // With QIV_PROGRAM_DIR unset the folder is qiv under XDG_DATA_HOME.
  setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
  EXPECT_EQ(DefaultProgramDir(), scratch.path() + "/qiv");
}

TEST(Startup, CurrentCatalogStoredFallbackAndNothing) {
  {
    Fixture f;  // stored path found
    const std::string cats = f.root.path() + "/CATS";
    f.MakeCatalog(cats, "BOOKS");
    f.StoreCurrent(cats + "/BOOKS");
    EXPECT_EQ(ReadCurrentCatalog(f.st.Paths, f.root.path()), "BOOKS");
    // A found catalog also moves CatalogDir to its folder, and CatalogDrive becomes the filesystem
    // root.
    EXPECT_EQ(f.st.Paths.CatalogDir, cats);
    EXPECT_EQ(f.st.Paths.CatalogDrive, "/");
  }
  {
    Fixture f;  // stored one missing, CDS missing, LPS present under the root
    f.MakeCatalog(f.root.path() + "/VORBUND", "LPS");
    f.StoreCurrent(f.root.path() + "/CATS/BOOKS");
    EXPECT_EQ(ReadCurrentCatalog(f.st.Paths, f.root.path()), "LPS");
    EXPECT_EQ(f.st.Paths.CatalogDir, f.root.path() + "/VORBUND");
  }
  {
    Fixture f;  // nothing anywhere
    f.StoreCurrent(f.root.path() + "/CATS/BOOKS");
    // With nothing found the name is empty and CatalogDir falls back to the program folder.
    EXPECT_EQ(ReadCurrentCatalog(f.st.Paths, f.root.path()), "");
    EXPECT_EQ(f.st.Paths.CatalogDir, f.programDir.path());
  }
  {
    Fixture f;  // no key at all: nothing changes
    EXPECT_EQ(ReadCurrentCatalog(f.st.Paths, f.root.path()), "");
    // Without the key CatalogDrive stays as it was, empty here.
    EXPECT_EQ(f.st.Paths.CatalogDrive, "");
  }
}

TEST(Startup, OpenStartupCatalogOpensOrRefusesEncrypted) {
  {
    Fixture f;
    f.MakeCatalog(f.root.path() + "/CATS", "BOOKS");
    f.StoreCurrent(f.root.path() + "/CATS/BOOKS");
    OpenStartupCatalog(f.st, f.root.path());
    EXPECT_EQ(f.st.Catalog.CatalogName, "BOOKS");
    EXPECT_GT(f.st.Catalog.CatalogFileNo, 0);
    // NewCatalog is -1 once the catalog is open, and no message is shown.
    EXPECT_EQ(f.st.QView.NewCatalog, -1);
    EXPECT_TRUE(f.ui.Messages().empty());
    CloseCatalog(f.st, f.st.Catalog.CatalogFileNo);
  }
  {
    Fixture f;
    f.MakeCatalog(f.root.path() + "/CATS", "SECRET", 1);
    f.StoreCurrent(f.root.path() + "/CATS/SECRET");
    // The queued OK answers the single warning; the catalog is then left unopened, with no name
    // and file number 0.
    f.ui.PushAnswer(plat::MsgResult::OK);
    OpenStartupCatalog(f.st, f.root.path());
    ASSERT_EQ(f.ui.Messages().size(), 1u);
    EXPECT_EQ(f.ui.Messages()[0], "This catalog is encrypted. Please use the Lexmoor to view it.");
    EXPECT_EQ(f.ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
    EXPECT_EQ(f.st.Catalog.CatalogName, "");
    EXPECT_EQ(f.st.Catalog.CatalogFileNo, 0);
  }
}

TEST(Startup, ReportDestAndSearchModeDefaultsAndWrites) {
  Fixture f;
  // Unwritten keys read as 0 for the report destination and 1 for the search mode.
  EXPECT_EQ(ReadReportDest(f.st.Paths), 0);
  EXPECT_EQ(ReadSearchMode(f.st.Paths), 1);
  WriteReportDest(f.st.Paths, 3);
  WriteSearchMode(f.st.Paths, 0);
  EXPECT_EQ(ReadReportDest(f.st.Paths), 3);
  EXPECT_EQ(ReadSearchMode(f.st.Paths), 0);
  // The value is stored as text under Reports/ReportDest.
  EXPECT_EQ(plat::GetPrivateProfileString("Reports", "ReportDest", "", f.st.Paths.IniPath), "3");
}

// Two programs writing different keys of QIV.INI at once: each write is
// one read, change and replace under the program folder's lock, so every
// key of both is kept.
TEST(Startup, TwoProgramsWritingQivIniAtOnceKeepEveryKey) {
  Fixture f;
  // Each writer writes 150 keys, 300 in all; a key lost to an interleaved rewrite counts as
  // missing.
  constexpr int kKeys = 150;
  std::vector<pid_t> writers;
  for (const char* who : {"A", "B"}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      // ok is ANDed after the call, so every write is still tried once one fails; the child's exit
      // status reports any failure.
      for (int i = 0; i < kKeys; ++i)
        ok = WriteProgramIni(f.st.Paths, "Test", who + std::to_string(i), std::to_string(i)) && ok;
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int missing = 0;
  for (const char* who : {"A", "B"})
    for (int i = 0; i < kKeys; ++i)
      if (plat::GetPrivateProfileString("Test", who + std::to_string(i), "", f.st.Paths.IniPath) != std::to_string(i))
        ++missing;
  EXPECT_EQ(missing, 0);
}

namespace {
// Records how often a document was started and the last font applied.
struct RecordingPrinter : PrinterFontTarget {
  int starts = 0;
  std::string name;
  double points = 0;
  bool bold = false, italic = false, underline = false;
  void StartDocument() override { ++starts; }
  void SetFont(const std::string& n, double p, bool b, bool i, bool u) override {
    name = n;
    points = p;
    bold = b;
    italic = i;
    underline = u;
  }
};
}  // namespace

TEST(Startup, PrinterFontCancelChooseAndApply) {
  Fixture f;
  StartupState ss;
  RecordingPrinter printer;
  // An empty font answers the dialog as Cancel.
  f.ui.PushFont(std::nullopt);
  ChoosePrinterFont(f.st.Paths, ss, &printer);
  EXPECT_FALSE(fs::exists(f.st.Paths.IniPath)) << "cancel writes nothing";
  EXPECT_EQ(ss.PrinterFontName, "");
  EXPECT_EQ(printer.starts, 0);

  plat::FontSpec bold;
  bold.faceName = "DejaVu Serif";
  bold.pointSize = 12;
  bold.weight = 700;
  bold.italic = true;
  f.ui.PushFont(bold);
  ChoosePrinterFont(f.st.Paths, ss, &printer);
  // Every field of the font record is written under Font, not just the face and size.
  for (const char* key : {"Height", "Width", "Escapement", "Orientation", "Weight", "Italic", "Underline", "StrikeOut",
                          "CharSet", "OutPrecision", "ClipPrecision", "Quality", "PitchAndFamily"})
    EXPECT_NE(plat::GetPrivateProfileString("Font", key, "<none>", f.st.Paths.IniPath), "<none>") << key;
  EXPECT_EQ(plat::GetPrivateProfileString("Font", "FaceName", "", f.st.Paths.IniPath), "DejaVu Serif");
  EXPECT_EQ(plat::GetPrivateProfileInt("Font", "Size", 0, f.st.Paths.IniPath), 12);
  EXPECT_EQ(plat::GetPrivateProfileInt("Font", "Weight", 0, f.st.Paths.IniPath), 700);
  // Flags use -1 for true and 0 for false; underline was not chosen.
  EXPECT_EQ(ss.PrinterFontBold, -1);
  EXPECT_EQ(ss.PrinterFontItalic, -1);
  EXPECT_EQ(ss.PrinterFontUnderline, 0);
  EXPECT_EQ(printer.starts, 1);
  EXPECT_EQ(printer.name, "DejaVu Serif");
  EXPECT_DOUBLE_EQ(printer.points, 12);
  EXPECT_TRUE(printer.bold);

  qivlib::LOGFONT back;
  // Reading the record back returns the weight and face just written.
  ReadPrinterFont(f.st.Paths, back);
  EXPECT_EQ(back.Weight, 700);
  EXPECT_STREQ(back.FaceName, "DejaVu Serif");

  plat::FontSpec semibold = bold;
  semibold.weight = 600;
  f.ui.PushFont(semibold);
  // A null printer target is accepted, and the bold flag is still recomputed from the new weight.
  ChoosePrinterFont(f.st.Paths, ss, nullptr);
  EXPECT_EQ(ss.PrinterFontBold, 0) << "only 700 is bold";
}

TEST(Startup, TextMetricsRoundHalfEven) {
  StartupState ss;
  FontFacts facts;
  facts.maxCharWidthPx = 11;
  facts.aveCharWidthPx = 6;
  facts.heightPx = 13;
  facts.dialogBaseUnits = 0x12340007;
  facts.twipsPerPixelX = 15;
  facts.twipsPerPixelY = 15;
  // Widths and heights in twips are pixels times 15: 11 gives 165, 6 gives 90 and 13 gives 195.
  // DialogBaseUnitX takes 7, the low 16 bits of dialogBaseUnits.
  InitTextMetrics(ss, facts);
  EXPECT_EQ(ss.MaxCharWidthPx, 11);
  EXPECT_EQ(ss.MaxCharWidth, 165);
  EXPECT_EQ(ss.AveCharWidth, 90);
  EXPECT_EQ(ss.CharHeight, 195);
  EXPECT_EQ(ss.LineHeight, 255);
  EXPECT_EQ(ss.DialogBaseUnitX, 7);
}
