// Every command that changes a setting the catalog's NAME.SET or QIV.INI
// holds: the user changes it, the program ends (or leaves the catalog for
// another), and the next start finds the setting as the user left it.
#include "ReportsTestSupport.h"

#include "reports/GlobalSearchRules.h"
#include "reports/ReportDestRules.h"
#include "reports/ReportMaintenanceRules.h"
#include "reports/SearchRules.h"
#include "storage/Startup.h"

#include <functional>

using namespace qiv;
using reportstest::ReportFormats;

namespace {

class SettingsKept : public ReportFormats {
protected:
  std::optional<std::string> answer;

  // The report maintenance window with WIDE highlighted (LIST selected).
  ReportMaintenanceRules Maintenance() {
    ReportMaintenanceRules r(st, {[this](const std::string&, const std::string&) { return answer; }, {}});
    r.Load();
    Highlight(r, "WIDE");
    return r;
  }
  static void Highlight(ReportMaintenanceRules& r, const std::string& name) {
    for (size_t i = 0; i < r.Items.size(); ++i)
      if (r.Items[i] == name) r.Selected = int(i);
  }
  // Report Options with the options the window shows, changed by edit.
  void Options(const std::function<void(ReportOptions&)>& edit) {
    ReportOptions o = ReportDestRules::Load(st).Options;
    edit(o);
    ASSERT_TRUE(ReportDestRules::Ok(st, o, nullptr).Close);
  }
  // How the program leaves BOOKS: at its exit, or for OTHER as Catalog
  // Maintenance's Select does (what the session changed is stored, BOOKS
  // closed, OTHER's settings read). Then OTHER is left as it was: nothing
  // of BOOKS' session reaches it.
  void Leave(bool forOther) {
    StoreUnstoredSettings(st, "BOOKS", SessionSettingsNotStored("BOOKS"));
    CloseCatalog(st, st.Catalog.CatalogFileNo);
    st.Catalog.CatalogFileNo = 0;
    if (!forOther) return;
    const std::string other = testsupport::ReadFile(dir / "OTHER.SET");
    st.Catalog.CatalogFileNo = qiv::OpenCatalog(st, dir.path(), "OTHER");
    ASSERT_GT(st.Catalog.CatalogFileNo, 0);
    st.Catalog.CatalogName = "OTHER";
    ReadCatalogSettings(st, dir / "OTHER");
    StoreUnstoredSettings(st, "OTHER", SessionSettingsNotStored("OTHER"));
    CloseCatalog(st, st.Catalog.CatalogFileNo);
    st.Catalog.CatalogFileNo = 0;
    EXPECT_EQ(testsupport::ReadFile(dir / "OTHER.SET"), other);
  }
  // The next start's view of the catalog's settings.
  CatalogState Restarted() {
    CatalogState next;
    next.Paths = st.Paths;
    next.Catalog.LineDefs = st.Catalog.LineDefs;
    ReadCatalogSettings(next, dir / "BOOKS");
    return next;
  }
};

struct Row {
  const char* command;
  std::function<void()> change;
  std::function<void(const CatalogState&, const ProgramPaths&)> check;
};

}  // namespace

TEST_F(SettingsKept, EachSettingIsAsTheUserLeftItAtTheNextStart) {
  const auto report = [](const char* name) {
    return [name](const CatalogState& next, const ProgramPaths&) {
      EXPECT_EQ(next.Catalog.CurrentSettings.CurrentReportName, name);
    };
  };
  const Row rows[] = {
      {"report Select", [this] { Maintenance().Select(); }, report("WIDE")},
      {"report Rename of the selected one",
       [this] {
         ReportMaintenanceRules r = Maintenance();
         r.Select();
         answer = "WIDE2";
         r.Rename();
       },
       report("WIDE2")},
      {"report Rename of the one selected at the start",
       [this] {
         ReportMaintenanceRules r = Maintenance();
         Highlight(r, "LIST");
         answer = "LIST2";
         r.Rename();
       },
       report("LIST2")},
      {"report Delete of the selected one",
       [this] {
         ReportMaintenanceRules r = Maintenance();
         Highlight(r, "LIST");
         ui.PushAnswer(plat::MsgResult::Yes);
         r.Delete();
       },
       report("")},
      {"report Copy (the selection stays)",
       [this] {
         answer = "WIDE3";
         Maintenance().Copy();
       },
       report("LIST")},
      {"Report Options",
       [this] {
         Options([](ReportOptions& o) {
           o.TopMargin = "3";
           o.QVWidth = "40";
           o.Dashed = true;
           o.PageNumbers = true;
         });
       },
       [](const CatalogState& next, const ProgramPaths&) {
         const CatalogSettings& s = next.Catalog.CurrentSettings;
         EXPECT_EQ(s.TopMargin, 3);
         EXPECT_EQ(s.QVColWidth, 40);
         EXPECT_EQ(s.Dashed, 1);
         EXPECT_EQ(s.PageNum, 2);
       }},
      {"the report destination", [this] { Options([](ReportOptions& o) { o.Dest = 3; }); },
       [](const CatalogState&, const ProgramPaths& paths) { EXPECT_EQ(ReadReportDest(paths), 3); }},
      {"the case box", [this] { GlobalSearchRules::CaseChanged(st, true); },
       [](const CatalogState& next, const ProgramPaths&) {
         EXPECT_EQ(next.Catalog.CurrentSettings.CaseSensitive, -1);
       }},
      {"the search mode",
       [this] {
         std::vector<std::string> texts(20);
         texts[1] = "Smith";
         ASSERT_TRUE(SearchRules::StartSearch(st, texts, false, 1).Close);
       },
       [](const CatalogState&, const ProgramPaths& paths) { EXPECT_EQ(ReadSearchMode(paths), 1); }},
  };
  for (const bool forOther : {false, true}) {
    SCOPED_TRACE(forOther ? "then Select of another catalog" : "then File > Exit");
    for (const Row& row : rows) {
      SCOPED_TRACE(row.command);
      OpenCatalog();
      WriteFormat("LIST");
      WriteFormat("WIDE", 99);
      st.Catalog.CurrentSettings.ChangeReport("LIST");
      ASSERT_TRUE(WriteCatalogSettings(st, "BOOKS", SessionChange(st, kReportPart)));
      for (const char* ext : {".DAT", ".SET"})
        testsupport::WriteFile(dir / ("OTHER" + std::string(ext)),
                               testsupport::ReadFile(dir / ("BOOKS" + std::string(ext))));
      st.Search.Kind = 0;
      WriteSearchMode(st.Paths, 0);
      WriteReportDest(st.Paths, 0);
      st.Output.ReportDest = 0;
      ui.ClearTranscript();

      row.change();
      Leave(forOther);
      for (const std::string& m : ui.Messages()) EXPECT_EQ(m.find("Unable to write"), std::string::npos) << m;
      row.check(Restarted(), st.Paths);
      for (const char* f : {"LIST.FMT", "WIDE.FMT", "WIDE2.FMT", "LIST2.FMT", "WIDE3.FMT", "QIV.INI"})
        ::unlink((dir / f).c_str());
    }
  }
}
