#pragma once
// Shared fixtures of the reports' widget tests, on the offscreen platform
// with the scripted UI services: the dialogs over a small catalog
// definition (ReportForms) and the report format windows over a scratch
// program folder (ReportFormatForms).
#include "ReportDialog.h"
#include "storage/CatalogFiles.h"
#include "storage/Startup.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace reportsformstest {

using namespace qiv;

class ReportForms : public testsupport::QtUiTest {
protected:
  testsupport::TempDir dir{"reportforms"};
  CatalogState st;
  ReportContext ctx{st};
  void SetUp() override {
    QtUiTest::SetUp();
    ui.answerDefaults = true;
    st.Paths.IniPath = dir / "QIV.INI";
    st.Paths.CatalogDir = dir.path();
    for (int i = 0; i < kLineCount; ++i) st.Catalog.LineDefs[size_t(i)].Name = "Line          ";
    st.Catalog.LineDefs[0] = LineDef{"TITLE         ", kLineKeyed};
    st.Catalog.LineDefs[2] = LineDef{"YEAR          ", kLinePlain};
    st.Catalog.CurrentHeader.LineLengths[0] = 30;
    st.Catalog.CurrentHeader.LineLengths[2] = 4;
    st.Catalog.CurrentHeader.EntryCount = 10;
  }
};

class ReportFormatForms : public testsupport::QtUiTest {
protected:
  testsupport::TempDir dir{"reportformatforms"};
  CatalogState st;
  StartupState ss;
  ReportContext ctx{st, &ss};
  void SetUp() override {
    QtUiTest::SetUp();
    ui.answerDefaults = true;
    st.Paths.ProgramDir = dir.path();
    st.Paths.CatalogDir = dir.path();
    for (int i = 0; i < kLineCount; ++i) st.Catalog.LineDefs[size_t(i)].Name = "Line          ";
    st.Catalog.LineDefs[0].Name = "TITLE         ";
    st.Catalog.LineDefs[1].Name = "AUTHOR        ";
    st.Catalog.CurrentHeader.LineLengths[0] = 30;
    st.Catalog.CurrentHeader.LineLengths[1] = 20;
    ss.AveCharWidth = 8 * 15;  // 8 pixels a column
    ss.CharHeight = 16 * 15;   // 16 pixels a row
  }
};

}  // namespace reportsformstest
