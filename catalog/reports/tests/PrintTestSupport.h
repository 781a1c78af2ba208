/*
 * Test fixture for printing over a real catalog on disk, generic over the UI test base it derives
 * from. SetUp points every path at a scratch folder and turns off the scripted default answers.
 * Make must run first to create, fill and open the catalog. After it, SimpleFormat installs a
 * report format, Entry reads entries back and StartPrinterJob primes the print state. TearDown
 * closes every open file before the base tears down.
 */
#pragma once
// A small catalog for the print module and listing tests: lines 0 TITLE
// (keyed, 20), 1 AUTHOR (15), 2 PRICE (totaled, 8), 3 QTY (totaled, 4),
// 4 VALUE (totaled, calculated PRICE * QTY, 10), 20 FILES (64), made on disk
// in a scratch folder, with a report format and a recording printer.
#include "storage/SaveMarkTesting.h"
#include "reports/PrintModule.h"
#include "reports/RecordingPrinter.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace printtest {

using namespace qiv;

// Pads with spaces or truncates to exactly n characters, the fixed width each catalog line is
// stored at.
inline std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Reads the whole file in binary mode, so line endings arrive unchanged.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A test entry's raw line texts; deleted entries are written with the deleted status and get no
// index keys.
struct Book {
  const char* title;
  const char* author;
  const char* price;
  const char* qty;
  bool deleted = false;
  const char* files = "";
};

template <class Base>
class PrintTestT : public Base {
protected:
  testsupport::TempDir dir{"qivprint"};
  CatalogState st;
  StartupState ss;
  RecordingPrinter printer;
  // Declared after st, ss and printer, so those members are already constructed when the module
  // receives them.
  PrintModule prn{st, ss, &printer};

  void SetUp() override {
    Base::SetUp();
    this->ui.answerDefaults = false;
    st.Paths.CatalogDir = dir.path();
    st.Paths.ProgramDir = dir.path();
    st.Paths.IniPath = dir / "QIV.INI";
  }
  void TearDown() override {
    st.Files->CloseAll();
    Base::TearDown();
  }

  // The catalog BOOKS with the entries given, open.
  void Make(const std::vector<Book>& books) {
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "BOOKS", defs, h);
    const struct {
      int line, width;
      int16_t type;
      const char* name;
    } lines[] = {{0, 20, kLineKeyed, "TITLE"}, {1, 15, kLinePlain, "AUTHOR"},  {2, 8, kLineTotaled, "PRICE"},
                 {3, 4, kLineTotaled, "QTY"},  {4, 10, kLineTotaled, "VALUE"}, {20, 64, kLinePlain, "FILES"}};
    for (const auto& l : lines) {
      h.LineLengths[size_t(l.line)] = int16_t(l.width);
      defs[size_t(l.line)] = LineDef{Pad(l.name, 14), l.type};
    }
    h.RecordLength = int16_t(RecordLengthFor(h));
    st.Catalog.Formulas = {};
    st.Catalog.Formulas[4] = LineFormula{2, 3, 2, -1};
    CreateCatalog(st, JoinPath(st.Paths.CatalogDir, "BOOKS"), defs, h);
    const int16_t f = OpenCatalog(st, st.Paths.CatalogDir, "BOOKS");
    ASSERT_GT(f, 0);
    st.Catalog.CatalogName = "BOOKS";
    st.Catalog.CatalogFileNo = f;
    ReadCatalogSettings(st, JoinPath(st.Paths.CatalogDir, "BOOKS"));
    IndexTable indexes;
    OpenCatalogIndexes(st, indexes);
    // Entry numbers start at 1 and are incremented before each write.
    float n = 0;
    for (const Book& b : books) {
      EntryRecord r;
      r.Status = b.deleted ? kStatusDeleted : kStatusActive;
      r.Lines[0] = Pad(b.title, 20);
      r.Lines[1] = Pad(b.author, 15);
      r.Lines[2] = Pad(b.price, 8);
      r.Lines[3] = Pad(b.qty, 4);
      r.Lines[20] = Pad(b.files, 64);
      n += 1;
      ASSERT_EQ(WriteEntry(::qiv::TestChange(st, f), st, r, st.Catalog.CurrentHeader, n, f), 0);
      // Only active entries get index keys, so deleted ones are absent from keyed order.
      if (!b.deleted) AddEntryKeys(::qiv::TestChange(st), st, indexes, r.Lines, n);
    }
    CloseAllIndexes(st.Indexes, indexes);
    // The entry count is set once all entries are written, then the header is stored with it.
    st.Catalog.CurrentHeader.EntryCount = n;
    WriteCatalogHeader(::qiv::TestChange(st, f), st, f, st.Catalog.CurrentHeader);
    // Settings of these tests: no separator, no headings, no page numbers.
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
      v.Dashed = 0;
      v.ColHeadings = 0;
      v.PageNum = 1;
      v.TopMargin = 0;
      v.LockTop = 0;
      v.PrintMemos = 1;
    });
  }

  // A format: one row, TITLE at 1 (width 20), AUTHOR at 23 (15), PRICE at 40 (8).
  void SimpleFormat(int rows = 1) {
    st.Report.CurrentReport = {};
    for (auto& c : st.Report.CurrentReport) c.LinesPerEntry = int16_t(rows);
    // Each of the three columns spans rows lines per entry, as every other column does.
    st.Report.CurrentReport[0] = {{' ', ' '}, 20, 1, 1, int16_t(rows), {' ', ' '}};
    st.Report.CurrentReport[1] = {{' ', ' '}, 15, 1, 23, int16_t(rows), {' ', ' '}};
    st.Report.CurrentReport[2] = {{' ', ' '}, 8, 1, 40, int16_t(rows), {' ', ' '}};
    st.Report.CurrentReportOptions = {};
    st.Catalog.CurrentSettings.ChangeReport("SIMPLE");
  }

  EntryRecord Entry(float n) {
    EntryRecord e;
    // ReadEntry must report -1 here; e is returned even when the check fails.
    EXPECT_EQ(ReadEntry(st, e, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo), -1);
    return e;
  }

  // A printer job as the main window starts it.
  void StartPrinterJob(const std::string& title = "") {
    st.Output.ReportDest = 1;
    st.Print.LastGroupText.clear();
    st.Print.Y = 0;
    st.Print.PageNumber = 1;
    st.Print.TopOfPage = -1;
    st.Print.PageNoPending = -1;
    // A title is pending (-1) only when one was given.
    st.Print.TitlePending = title.empty() ? 0 : -1;
    st.Output.ReportTitle = title;
  }
};

using PrintTest = PrintTestT<testsupport::UiTest>;

}  // namespace printtest
