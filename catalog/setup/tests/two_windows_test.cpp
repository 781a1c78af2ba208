// Two windows on one catalog: one changes the catalog's lines with Edit
// Catalog (which renames new files over the old ones), the other, which
// read the catalog before, then saves, adds or deletes an entry. Each
// window is a program of its own (its own files and locks).
#include "SetupTestSupport.h"

#include "mainwindow/MainWindowRules.h"
#include "setup/MaintRules.h"
#include "storage/EntrySave.h"

#include <filesystem>
#include <functional>

using namespace qiv;
using setuptest::LineSpec;
using setuptest::SetupTest;

namespace {

// The main window of the program that saves: counts how often it laid its
// lines out again.
struct CountingScreen : HeadlessScreen {
  int laidOut = 0;
  void CatalogChanged() override { ++laidOut; }
};

struct EditHost : MaintHost {
  std::function<void()> edit;
  HeadlessScreen main;
  std::optional<std::string> AskName(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> AskNumber(const std::string&, const std::string&, int) override { return std::nullopt; }
  bool SetupCatalog(const std::string&) override {
    edit();
    return true;
  }
  std::optional<std::string> ChooseTable() override { return std::nullopt; }
  bool CanImport() const override { return false; }
  void Db3Import(const std::string&, const std::string&, const std::string&) override {}
  void RunBackup(const std::string&) override {}
  MainWindowServices* Main() override { return &main; }
};

const std::vector<LineSpec> kBookLines = {{"Title", 10, kLineKeyed}, {"Author", 8, kLineKeyed}, {"Year", 4}};
const std::vector<std::vector<std::string>> kBooks = {{"Alpha", "Ann", "1999"},
                                                      {"Beta", "Bob", "2001"},
                                                      {"Gamma", "Cid", "2002"}};

// The window that saves: a program of its own on folder/BOOKS.
struct WindowA {
  plat::FileTable files;
  CatalogState st{files};
  CountingScreen screen;
  NeighbourServices neighbours;
  MainWindowRules w{st, screen, neighbours};
  explicit WindowA(const std::string& folder) {
    st.Paths.CatalogDir = folder;
    st.Catalog.CatalogFileNo = OpenCatalog(st, folder, "BOOKS");
    st.Catalog.CatalogName = "BOOKS";
    ReadCatalogSettings(st, JoinPath(folder, "BOOKS"));
  }
  ~WindowA() { files.CloseAll(); }
  void Show(float n) {
    ASSERT_EQ(ReadEntry(st, st.Catalog.CurrentEntry, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo), -1);
    st.Catalog.CurrentEntryNo = n;
    w.Entries.ShowEntry(st.Catalog.CurrentEntry);
  }
};

// Entry n of folder/BOOKS as a program opening it now reads it, and the
// header it reads.
std::pair<EntryRecord, CatalogHeader> OnDisk(const std::string& folder, float n) {
  plat::FileTable files;
  CatalogState fresh{files};
  fresh.Paths.CatalogDir = folder;
  const int16_t no = OpenCatalog(fresh, folder, "BOOKS");
  EntryRecord e;
  if (no > 0) ReadEntry(fresh, e, fresh.Catalog.CurrentHeader, n, no);
  files.CloseAll();
  return {e, fresh.Catalog.CurrentHeader};
}

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct TwoWindows : SetupTest {
  // Window B's Edit Catalog of folder/BOOKS with edit applied in the setup
  // window (by the program of state who).
  void EditCatalog(const std::string& folder, const std::function<void(CatalogState&)>& edit) {
    EditCatalog(st, folder, edit);
  }
  void EditCatalog(CatalogState& who, const std::string& folder, const std::function<void(CatalogState&)>& edit) {
    EditHost host;
    host.edit = [&] { edit(who); };
    who.Paths.CatalogDir = folder;
    CatMaintRules maint{who, host};
    maint.Load();
    for (size_t i = 0; i < maint.Items.size(); ++i)
      if (maint.Items[i].Name == "BOOKS") maint.Highlight(int(i));
    ui.answerDefaults = true;
    maint.cmdChangeFormat_Click();
  }
};

void SetWidth(CatalogState& b, size_t line, int16_t width) {
  b.Setup.Header.LineLengths[line] = width;
  b.Setup.Header.RecordLength = int16_t(RecordLengthFor(b.Setup.Header));
}

}  // namespace

// What the other window's Edit Catalog does to what this window then saves:
// a change of the record layout (widths, a line added) refuses the save of
// text typed for the old one, says so and keeps the text, and the next
// save stores it in the new lines; a rename changes no layout and the save
// goes in at once. A delete needs no typed text. Every save lands in the
// catalog's files as they are now: entries, count and keys agree.
TEST_F(TwoWindows, ASaveAfterAnotherWindowsEditCatalogLandsInTheNewFiles) {
  struct Edit {
    const char* name;
    std::function<void(CatalogState&)> apply;
    bool layout;
    const char* savedTitle;  // "Zetawide" as the new lines hold it
  };
  const std::vector<Edit> edits = {
      {"widen Title", [](CatalogState& b) { SetWidth(b, 0, 14); }, true, "Zetawide"},
      {"narrow Title", [](CatalogState& b) { SetWidth(b, 0, 4); }, true, "Zeta"},
      {"add a line",
       [](CatalogState& b) {
         b.Setup.LineDefs[3].Name = "Note          ";
         SetWidth(b, 3, 6);
       },
       true, "Zetawide"},
      {"rename Author", [](CatalogState& b) { b.Setup.LineDefs[1].Name = "Writer        "; }, false, "Zetawide"},
  };
  for (const Edit& edit : edits)
    for (const std::string action : {"new", "edit", "delete"}) {
      SCOPED_TRACE(std::string(edit.name) + ", then " + action);
      const std::string folder = Path(std::string(edit.name).substr(0, 3) + action);
      ASSERT_TRUE(std::filesystem::create_directory(folder));
      MakeCatalog(folder, "BOOKS", kBookLines, kBooks);
      WindowA a(folder);
      const float n = action == "new" ? 4 : 2;
      if (action == "new") a.w.Entries.EraseScreen();
      if (action != "new") a.Show(2);
      EditCatalog(folder, edit.apply);
      const CatalogHeader edited = OnDisk(folder, 1).second;
      ui.ClearTranscript();
      if (action == "delete") {
        a.w.Entries.DeleteEntry();
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{});
        EXPECT_EQ(OnDisk(folder, 2).first.Status, kStatusDeleted);
        EXPECT_EQ(Trim(OnDisk(folder, 2).first.Lines[0]), "Beta");
      } else {
        a.screen.boxes[0] = "Zetawide";
        a.screen.boxes[1] = "Zedekiah";  // fills Author exactly
        a.w.Entries.SaveEntry();
        if (edit.layout) {
          ASSERT_EQ(ui.Messages().size(), 1u);
          EXPECT_NE(ui.Messages()[0].find("Another program changed the lines of the catalog BOOKS"), std::string::npos);
          EXPECT_EQ(ui.Messages()[0].find("Title now holds 4 characters") != std::string::npos,
                    std::string(edit.name) == "narrow Title")
              << ui.Messages()[0];
          EXPECT_EQ(ui.Messages()[0].find("Author now holds"), std::string::npos) << ui.Messages()[0];
          EXPECT_EQ(a.screen.boxes[0], "Zetawide");  // kept as typed
          EXPECT_EQ(OnDisk(folder, 2).first.Lines[0].substr(0, 4), "Beta");
          EXPECT_EQ(OnDisk(folder, 1).second.EntryCount, 3);
          ui.ClearTranscript();
          a.w.Entries.SaveEntry();
        }
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{});
        EXPECT_EQ(Trim(OnDisk(folder, n).first.Lines[0]), edit.savedTitle);
        EXPECT_EQ(Trim(OnDisk(folder, n).first.Lines[1]), "Zedekiah");
        // The window lays out the lines it now holds.
        EXPECT_GE(a.screen.laidOut, 1);
        EXPECT_EQ(a.st.Catalog.CurrentHeader.LineLengths, edited.LineLengths);
        EXPECT_EQ(a.st.Catalog.LineDefs[1].Name,
                  std::string(edit.name) == "rename Author" ? "Writer        " : "Author        ");
      }
      // The other window's lines stay as it made them; keys agree.
      const auto [entry1, header] = OnDisk(folder, 1);
      EXPECT_EQ(header.LineLengths, edited.LineLengths);
      EXPECT_EQ(header.RecordLength, edited.RecordLength);
      EXPECT_EQ(Trim(entry1.Lines[0]), std::string(edit.name) == "narrow Title" ? "Alph" : "Alpha");
      const auto [whole, count] = qiv::WholeAndCount(folder, "BOOKS");
      EXPECT_TRUE(whole);
      EXPECT_EQ(count, action == "new" ? 4 : 3);
    }
}

// Two Edit Catalogs at once: the one whose setup window was up while the
// other rewrote the catalog reads no entry by the old layout; it says why
// and leaves the other's catalog as that one made it.
TEST_F(TwoWindows, AnEditCatalogOverAnotherOnesRewriteIsRefused) {
  const std::string folder = Path("both");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  MakeCatalog(folder, "BOOKS", kBookLines, kBooks);
  EditCatalog(folder, [&](CatalogState& b) {
    plat::FileTable files;
    CatalogState other{files};
    other.Paths = st.Paths;
    EditCatalog(other, folder, [](CatalogState& c) { SetWidth(c, 0, 14); });
    SetWidth(b, 1, 12);
  });
  ASSERT_FALSE(ui.Messages().empty());
  EXPECT_EQ(ui.Messages().back(),
            "The catalog BOOKS could not be rewritten (another program changed its lines since "
            "they were shown here). It is as it was before.");
  const auto [entry2, header] = OnDisk(folder, 2);
  EXPECT_EQ(header.LineLengths[0], 14);
  EXPECT_EQ(header.LineLengths[1], 8);
  EXPECT_EQ(entry2.Lines[0], "Beta          ");
  EXPECT_EQ(entry2.Lines[1], "Bob     ");
  EXPECT_TRUE(qiv::WholeAndCount(folder, "BOOKS").first);
}
