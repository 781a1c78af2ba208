// The Global Search dialog: its text and its case box.
#include "ReportsTestSupport.h"

#include "reports/GlobalSearchRules.h"

#include "platform/FileIoTesting.h"

#include <sys/stat.h>

using namespace qiv;
using reportstest::Reports;

TEST_F(Reports, GlobalSearchTextAndCaseBox) {
  EXPECT_FALSE(GlobalSearchRules::Ok(st.Search, "").Close);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Search Text Specified"});
  EXPECT_TRUE(GlobalSearchRules::Ok(st.Search, "Dune").Close);
  EXPECT_EQ(st.Search.Text, "Dune");

  // No catalog: only the run's value changes.
  GlobalSearchRules::CaseChanged(st, true);
  EXPECT_EQ(st.Catalog.CurrentSettings.CaseSensitive, -1);
  OpenOnDisk();
  EXPECT_EQ(StoredSettings().CaseFlag, 1);
  GlobalSearchRules::CaseChanged(st, true);
  EXPECT_EQ(StoredSettings().CaseFlag, 0);  // written at once
  st.Program.ViewOnly = -1;
  GlobalSearchRules::CaseChanged(st, false);
  EXPECT_EQ(st.Catalog.CurrentSettings.CaseSensitive, 0);
  EXPECT_EQ(StoredSettings().CaseFlag, 0);  // not in view-only mode
}

// The case box's setting holds for the session when it cannot be stored;
// the user is told once why. A catalog opened read-only is not written and
// not told about again.
TEST_F(Reports, ACaseSettingThatCannotBeStoredHoldsAndSaysWhy) {
  OpenOnDisk();
  const std::string setPath = dir / "BOOKS.SET";
  const std::string set = testsupport::ReadFile(setPath);
  const std::string held = ". The case setting will hold until the catalog is closed, but could not be stored in it.";
  struct Case {
    const char* name;
    bool fullDisk;
    bool readOnlyAtOpen, readOnlyNow;
    std::string said;  // "": nothing said
  };
  const Case cases[] = {{"full disk", true, false, false, "Disk full"},
                        {"made read-only during the session", false, false, true, "Permission denied"},
                        {"read-only when opened", false, true, true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st.Files->CloseAll();
    ::chmod(setPath.c_str(), c.readOnlyAtOpen ? 0444 : 0644);
    st.Catalog.CatalogFileNo = OpenCatalog(st, dir.path(), "BOOKS");
    ASSERT_GT(st.Catalog.CatalogFileNo, 0);
    ::chmod(setPath.c_str(), c.readOnlyNow ? 0444 : 0644);
    st.Catalog.CurrentSettings.ChangeCase(false);
    ui.ClearTranscript();
    {
      plat::io::fault::ScopedFaults faults;
      if (c.fullDisk) plat::io::fault::FailNthCall(1, ENOSPC, true, plat::io::fault::Op::Write);
      GlobalSearchRules::CaseChanged(st, true);
    }
    EXPECT_EQ(st.Catalog.CurrentSettings.CaseSensitive, -1);
    EXPECT_EQ(testsupport::ReadFile(setPath), set);
    EXPECT_EQ(ui.Messages(), c.said.empty()
                                 ? std::vector<std::string>{}
                                 : std::vector<std::string>{"Unable to write " + setPath + ": " + c.said + held});
  }
  ::chmod(setPath.c_str(), 0644);
}
