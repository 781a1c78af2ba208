/*
 * Each fixture builds a CatalogState over its own FileTable and a scratch folder used as both
 * catalog and program folder, and closes every file before the UI base is torn down. The editors'
 * fake main window keeps the attachment text it is given and counts the sets; the setup windows'
 * fake logs its enabling calls in order and reports a settable export prompt.
 */
#pragma once
// Shared fixtures of the setup module's widget tests, on the offscreen
// platform with the scripted UI services: the editors over a small open
// catalog (EditorForm) and the setup, maintenance and transfer windows over
// a scratch catalogs folder (SetupForm), each with a fake main window.
#include "storage/SaveMarkTesting.h"
#include "mainwindow/Services.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/Records.h"
#include "storage/Startup.h"

#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The editors' fixture.
namespace editorforms {

using namespace qiv;

struct FakeMain : MainWindowServices {
  std::string attachments;
  int sets = 0;
  void SetPanel(const std::string&, const std::string&) override {}
  std::string Panel(const std::string&) const override { return {}; }
  std::string AttachmentText() const override { return attachments; }
  void SetAttachmentText(const std::string& t) override {
    attachments = t;
    ++sets;
  }
  void EnableCatalogCommands() override {}
  void DisableBrowse() override {}
  bool SpeedSearchVisible(int) const override { return false; }
  std::string SpeedSearchCaption(int) const override { return {}; }
  void SetMainWindowEnabled(bool) override {}
};

struct EditorForm : testsupport::QtUiTest {
  plat::FileTable files;
  // Members are built in declaration order, so files exists before st is built over it.
  CatalogState st{files};
  testsupport::TempDir scratch{"qiveditors"};
  std::string dir;
  FakeMain main;
  void SetUp() override {
    testsupport::QtUiTest::SetUp();
    // Boxes shown during a test take their default answer.
    ui.answerDefaults = true;
    dir = scratch.path();
    st.Paths.CatalogDir = dir;
    st.Paths.ProgramDir = dir;
    // BOOKS: line 0 (10) and the attachment line (16), two entries.
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "BOOKS", defs, h);
    h.LineLengths[0] = 10;
    h.LineLengths[20] = 16;
    // The record length is recomputed after the widths change, since it follows from them.
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(st, dir + "/BOOKS", defs, h);
    st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "BOOKS");
    ASSERT_GT(st.Catalog.CatalogFileNo, 0);
    st.Catalog.CatalogName = "BOOKS";
    EntryRecord e;
    e.Status = kStatusActive;
    e.Lines[0] = "One";
    // The same record is written as entries 1 and 2; the setup stops at the first write that does
    // not return 0.
    for (float n : {1.0f, 2.0f})
      ASSERT_EQ(WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, n,
                           st.Catalog.CatalogFileNo),
                0);
    // The count goes into the header only after both records exist, and entry 2 then becomes the
    // shown entry.
    st.Catalog.CurrentHeader.EntryCount = 2;
    WriteCatalogHeader(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, st.Catalog.CatalogFileNo,
                       st.Catalog.CurrentHeader);
    ReadEntry(st, st.Catalog.CurrentEntry, st.Catalog.CurrentHeader, 2, st.Catalog.CatalogFileNo);
    st.Catalog.CurrentEntryNo = 2;
  }
  void TearDown() override {
    files.CloseAll();
    testsupport::QtUiTest::TearDown();
  }
};

}  // namespace editorforms

// The setup, maintenance and transfer windows' fixture.
namespace setupforms {

using namespace qiv;

struct FakeMain : MainWindowServices {
  std::vector<std::string> calls;
  void SetPanel(const std::string&, const std::string&) override {}
  std::string Panel(const std::string&) const override { return {}; }
  std::string AttachmentText() const override { return {}; }
  void SetAttachmentText(const std::string&) override {}
  void EnableCatalogCommands() override { calls.push_back("EnableCatalogCommands"); }
  void DisableBrowse() override {}
  bool SpeedSearchVisible(int) const override { return false; }
  std::string SpeedSearchCaption(int) const override { return {}; }
  // Records "Enable" or "Disable" in call order, so a test can check that a window disabled the
  // main window and enabled it again.
  void SetMainWindowEnabled(bool on) override { calls.push_back(on ? "Enable" : "Disable"); }
  bool ExportPromptChecked() const override { return prompt; }
  // Read by ExportPromptChecked; tests set it to steer the export prompt.
  bool prompt = false;
};

struct SetupForm : testsupport::QtUiTest {
  plat::FileTable files;
  CatalogState st{files};
  StartupState ss;
  testsupport::TempDir scratch{"qivforms"};
  std::string dir;
  FakeMain main;
  void SetUp() override {
    testsupport::QtUiTest::SetUp();
    dir = scratch.path();
    st.Paths.CatalogDir = dir;
    st.Paths.ProgramDir = dir;
    st.Paths.IniPath = dir + "/QIV.INI";
  }
  void TearDown() override {
    files.CloseAll();
    testsupport::QtUiTest::TearDown();
  }
  // Creates a catalog NAME in the scratch folder without opening it; widths[i] sets line i, so
  // {10, 6} sets the first two lines and leaves the rest at the defaults, and entries sets only
  // the header's count, with no records written.
  void Make(const std::string& name, std::vector<int> widths, int entries = 0) {
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, name, defs, h);
    for (size_t i = 0; i < widths.size(); ++i) h.LineLengths[i] = int16_t(widths[i]);
    defs[7].Name = "RDV Number    ";
    h.RecordLength = int16_t(RecordLengthFor(h));
    h.EntryCount = float(entries);
    CreateCatalog(st, dir + "/" + name, defs, h);
  }
};

}  // namespace setupforms
