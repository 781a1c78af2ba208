#pragma once
// Shared fixture of the setup tests: a fresh state in a scratch folder, the
// scripted UI services, and small catalogs made through the storage
// procedures.
#include "storage/SaveMarkTesting.h"
#include "setup/CatSetupRules.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"

#include "platform/ScriptedUi.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace setuptest {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

struct LineSpec {
  std::string name;
  int width = 0;
  int16_t type = qiv::kLinePlain;
};

struct SetupTest : ::testing::Test, testsupport::ScriptedUiScope {
  plat::FileTable files;
  qiv::CatalogState st{files};
  testsupport::TempDir scratch{"qivsetup"};
  std::string dir;

  SetupTest() {
    dir = scratch.path();
    st.Paths.CatalogDir = dir;
    st.Paths.ProgramDir = dir;
    st.Paths.IniPath = dir + "/QIV.INI";
    ui.answerDefaults = true;  // OK boxes; questions get explicit answers
  }
  ~SetupTest() override { files.CloseAll(); }
  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // A catalog NAME in folder with the lines given (line i of the list is
  // line i) and entries (each a list of line texts; status 5 unless the
  // first text is "#deleted").
  void MakeCatalog(const std::string& folder, const std::string& name, const std::vector<LineSpec>& lines,
                   const std::vector<std::vector<std::string>>& entries = {},
                   const std::map<int, qiv::LineFormula>& formulas = {}) {
    qiv::LineDefTable defs;
    qiv::CatalogHeader h;
    const std::string saved = st.Paths.CatalogDir;
    const qiv::FormulaTable savedFormulas = st.Catalog.Formulas;
    st.Paths.CatalogDir = folder;
    qiv::NewCatalogDefaults(st, name, defs, h);
    st.Paths.CatalogDir = saved;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string n = lines[i].name;
      n.resize(qiv::kLineNameSize, ' ');
      defs[i].Name = n;
      defs[i].LineType = lines[i].type;
      h.LineLengths[i] = int16_t(lines[i].width);
    }
    st.Catalog.Formulas = {};
    for (auto& [line, f] : formulas) st.Catalog.Formulas[size_t(line)] = f;
    h.EntryCount = float(entries.size());
    h.RecordLength = int16_t(qiv::RecordLengthFor(h));
    qiv::CreateCatalog(st, folder + "/" + name, defs, h);
    const int16_t no = qiv::OpenFileWithPrompt(files, folder + "/" + name + ".DAT", qiv::kModeBinary, 0, 0);
    for (size_t n = 0; n < entries.size(); ++n) {
      qiv::EntryRecord e;
      e.Status = qiv::kStatusActive;
      size_t k = 0;
      if (!entries[n].empty() && entries[n][0] == "#deleted") {
        e.Status = qiv::kStatusDeleted;
        k = 1;
      }
      for (size_t i = 0; i < qiv::kLineCount; ++i) {
        std::string t = (i + k < entries[n].size()) ? entries[n][i + k] : "";
        t.resize(size_t(h.LineLengths[i]), ' ');
        e.Lines[i] = t;
      }
      e.NextEntry = float(n + 2);
      e.PrevEntry = float(n);
      e.MemoNo = float(n % 3);
      qiv::WriteEntry(::qiv::TestChange(st, no), st, e, h, float(n + 1), no);
    }
    // Keyed lines get their index files, as a catalog in use has them.
    if (!entries.empty()) {
      st.Paths.CatalogDir = folder;
      for (int16_t i = 0; i < qiv::kLineCount; ++i)
        if (qiv::IsKeyedLine(defs[size_t(i)].LineType))
          qiv::BuildLineIndex(::qiv::TestChange(st, no), st, i, h, no, name);
      st.Paths.CatalogDir = saved;
    }
    files.Close(no);
    st.Catalog.Formulas = savedFormulas;
  }
  void MakeCatalog(const std::string& name, const std::vector<LineSpec>& lines,
                   const std::vector<std::vector<std::string>>& entries = {},
                   const std::map<int, qiv::LineFormula>& formulas = {}) {
    MakeCatalog(dir, name, lines, entries, formulas);
  }
  void AnotherProgramAppends(const std::string& name, const std::vector<std::vector<std::string>>& entries) {
    ASSERT_TRUE(qiv::AppendAsAnotherProgram(dir, name, entries));
  }
  std::pair<bool, float> WholeAndCount(const std::string& name) { return qiv::WholeAndCount(dir, name); }
  // Opens a catalog of dir as the current one.
  void Open(const std::string& name, const std::string& folder = "") {
    const std::string f = folder.empty() ? dir : folder;
    st.Catalog.CatalogFileNo = qiv::OpenCatalog(st, f, name);
    ASSERT_GT(st.Catalog.CatalogFileNo, 0);
    st.Catalog.CatalogName = name;
    st.Paths.CatalogDir = f;
  }
};

// The memo, macro, attachment and picture rules' tests: a catalog BOOKS
// with a memo line and an attachment line.
struct Editors : SetupTest {
  void OpenBooks() {
    std::vector<LineSpec> lines(qiv::kLineCount);
    lines[0] = {"TITLE", 10};
    lines[1] = {"NOTE", 6};
    lines[20] = {"FILES", 40};
    MakeCatalog("BOOKS", lines, {{"One"}, {"Two"}, {"Three"}});
    Open("BOOKS");
  }
  // Shows entry n as the main window does.
  void Show(float n) {
    ASSERT_EQ(qiv::ReadEntry(st, st.Catalog.CurrentEntry, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo), -1);
    st.Catalog.CurrentEntryNo = n;
  }
  float StoredMemoNo(float n) {
    qiv::EntryRecord e;
    qiv::ReadEntry(st, e, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo);
    return e.MemoNo;
  }
  std::string Mem() { return ReadFile(Path("BOOKS.MEM")); }
};

// The setup and formula rules' tests: the setup window's rules on st,
// every line named "Line n".
struct CatSetup : SetupTest {
  qiv::CatSetupRules r{st};
  CatSetup() {
    for (size_t i = 0; i < qiv::kLineCount; ++i) {
      st.Setup.LineDefs[i].Name = "Line " + std::to_string(i + 1);
      st.Setup.LineDefs[i].Name.resize(qiv::kLineNameSize, ' ');
    }
  }
};

// The copy map that sends every line to itself.
inline std::array<int16_t, qiv::kLineCount> IdentityMap() {
  std::array<int16_t, qiv::kLineCount> m{};
  for (size_t i = 0; i < qiv::kLineCount; ++i) m[i] = int16_t(i);
  return m;
}

}  // namespace setuptest
