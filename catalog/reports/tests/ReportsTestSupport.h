/*
 * Fixtures for the report rules tests. Reports sets up an in-memory catalog definition with ten
 * entries and can put the same definition on disk and open it. StoredSettings then reads the
 * settings file back through a separate state, so tests can compare what was written with what is
 * held. ReportFormats gives a smaller definition, a designer loaded on a default format, and
 * helpers that create a catalog or a report format file in the scratch folder. FakeMain stands in
 * for the main window and records panel texts.
 */
#pragma once
// Shared fixtures of the reports' rules tests: the dialogs' state over a
// small catalog definition (Reports) and the report formats over a scratch
// program folder (ReportFormats), with a recording main window.
#include "mainwindow/Services.h"
#include "reports/ReportDesignRules.h"
#include "reports/ReportMaintenanceRules.h"

#include "forms/Prompts.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace reportstest {

using namespace qiv;

// Pads or truncates with spaces to kLineNameSize, the width line names are kept at, so names
// compare as the rules see them.
inline std::string Name14(std::string n) {
  n.resize(kLineNameSize, ' ');
  return n;
}

// A recording main window: the panels set and the speed-search items.
class FakeMain : public MainWindowServices {
public:
  // The last text set for each panel key, read back by Panel.
  std::map<std::string, std::string> panels;
  std::vector<std::string> speed;  // visible items' captions
  void SetPanel(const std::string& key, const std::string& text) override { panels[key] = text; }
  std::string Panel(const std::string& key) const override {
    auto it = panels.find(key);
    return it == panels.end() ? "" : it->second;
  }
  std::string AttachmentText() const override { return ""; }
  void SetAttachmentText(const std::string&) override {}
  void EnableCatalogCommands() override {}
  void DisableBrowse() override {}
  // Slot i is visible exactly when speed holds more than i captions, so two captions show the
  // first two speed-search buttons.
  bool SpeedSearchVisible(int i) const override { return i < int(speed.size()); }
  std::string SpeedSearchCaption(int i) const override { return i < int(speed.size()) ? speed[size_t(i)] : ""; }
  void SetMainWindowEnabled(bool) override {}
};

class Reports : public testsupport::UiTest {
protected:
  testsupport::TempDir dir{"reports"};
  CatalogState st;

  void SetUp() override {
    // Scripted prompts take their default answers.
    ui.answerDefaults = true;
    st.Paths.ProgramDir = dir.path();
    st.Paths.IniPath = dir / "QIV.INI";
    st.Paths.CatalogDir = dir.path();
    // Lines 0 TITLE (keyed, 30), 1 AUTHOR (keyed, 20), 2 YEAR (4), 5 NOTES (10), 20 (attachments, 64).
    const struct {
      int line, width;
      int16_t type;
      const char* name;
    } lines[] = {{0, 30, kLineKeyed, "TITLE"},
                 {1, 20, kLineKeyed, "AUTHOR"},
                 {2, 4, kLinePlain, "YEAR"},
                 {5, 10, kLinePlain, "NOTES"},
                 {20, 64, kLinePlain, "FILES"}};
    for (int i = 0; i < kLineCount; ++i) st.Catalog.LineDefs[size_t(i)].Name = Name14("Line " + std::to_string(i + 1));
    for (const auto& l : lines) {
      st.Catalog.CurrentHeader.LineLengths[size_t(l.line)] = int16_t(l.width);
      st.Catalog.LineDefs[size_t(l.line)] = LineDef{Name14(l.name), l.type};
    }
    // The ten entries exist only in memory; no entries are written.
    st.Catalog.CurrentHeader.EntryCount = 10;
  }
  void TearDown() override { st.Files->CloseAll(); }

  // Makes the catalog BOOKS on disk with the definition above and opens it.
  void OpenOnDisk() {
    // Creation runs on a separate state, so st itself only opens the result.
    CatalogState cs;
    cs.Paths.CatalogDir = dir.path();
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(cs, "BOOKS", defs, h);
    // The header comes from st's definition, with no entries and a record length computed from its
    // line lengths.
    h = st.Catalog.CurrentHeader;
    h.EntryCount = 0;
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(cs, dir / "BOOKS", st.Catalog.LineDefs, h);
    const int16_t f = OpenCatalog(st, dir.path(), "BOOKS");
    ASSERT_GT(f, 0);
    st.Catalog.CatalogName = "BOOKS";
    st.Catalog.CatalogFileNo = f;
    ReadCatalogSettings(st, dir / "BOOKS");
    // After opening, the in-memory count is set to 10 so range checks see ten entries, although
    // the file holds none.
    st.Catalog.CurrentHeader.EntryCount = 10;
  }
  CatalogSettings StoredSettings() {
    // A fresh state with the same line definitions reads the file, so the result reflects the disk
    // and not st's memory.
    CatalogState cs;
    cs.Catalog.LineDefs = st.Catalog.LineDefs;
    CatalogSettings s;
    ReadCatalogSettings(cs, dir / "BOOKS");
    s = cs.Catalog.CurrentSettings;
    return s;
  }
};

class ReportFormats : public testsupport::UiTest {
protected:
  testsupport::TempDir dir{"reportformats"};
  CatalogState st;
  DesignMetrics m{100, 200};  // one column 100 twips, one row 200

  void SetUp() override {
    ui.answerDefaults = true;
    st.Paths.ProgramDir = dir.path();
    st.Paths.CatalogDir = dir.path();
    st.Paths.IniPath = dir / "QIV.INI";
    for (int i = 0; i < kLineCount; ++i) st.Catalog.LineDefs[size_t(i)].Name = Name14("Line " + std::to_string(i + 1));
    st.Catalog.LineDefs[0].Name = Name14("TITLE");
    st.Catalog.LineDefs[1].Name = Name14("AUTHOR");
    st.Catalog.CurrentHeader.LineLengths[0] = 30;
    st.Catalog.CurrentHeader.LineLengths[1] = 10;
    st.Catalog.CurrentHeader.LineLengths[2] = 4;
  }
  void TearDown() override { st.Files->CloseAll(); }

  // A designer on a new format with rows lines per entry.
  ReportDesignRules Designer(int rows = 3) {
    // The work format starts from the catalog's default, then every column gets rows lines per
    // entry before the designer loads it.
    DefaultReportFormat(st.Catalog, st.Report.WorkReport, st.Report.WorkReportOptions);
    for (ReportColumn& c : st.Report.WorkReport) c.LinesPerEntry = int16_t(rows);
    ReportDesignRules d;
    d.Load(st, m);
    return d;
  }
  // Places field at the given column, row and width in the designer's work copy, with no checks.
  void Put(ReportDesignRules& d, int field, int column, int row, int width) {
    d.Work[size_t(field)].Column = int16_t(column);
    d.Work[size_t(field)].Row = int16_t(row);
    d.Work[size_t(field)].Width = int16_t(width);
  }
  void OpenCatalog() {
    CatalogState cs;
    cs.Paths.CatalogDir = dir.path();
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(cs, "BOOKS", defs, h);
    // Unlike Reports::OpenOnDisk, the header keeps st's entry count.
    h = st.Catalog.CurrentHeader;
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(cs, dir / "BOOKS", st.Catalog.LineDefs, h);
    // Qualified because the member OpenCatalog hides the free function of the same name.
    st.Catalog.CatalogFileNo = qiv::OpenCatalog(st, dir.path(), "BOOKS");
    ASSERT_GT(st.Catalog.CatalogFileNo, 0);
    st.Catalog.CatalogName = "BOOKS";
    ReadCatalogSettings(st, dir / "BOOKS");
  }
  void WriteFormat(const std::string& name, int width0 = 30) {
    ReportColumns c{};
    ReportColumn o;
    DefaultReportFormat(st.Catalog, c, o);
    c[0].Width = int16_t(width0);
    c[0].Row = 1;
    c[0].Column = 1;
    WriteReportFormat(st.Paths, name, c, o);
  }
};

}  // namespace reportstest
