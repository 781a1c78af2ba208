#pragma once
// The command families' tests on a small catalog on disk (lines 0 TITLE
// keyed, 1 NOTE, 20 FILES) with a scripted window and neighbours: the
// walks, the searches and the sort.
#include "storage/SaveMarkTesting.h"
#include "mainwindow/MainWindowRules.h"

#include "forms/Prompts.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "platform/FileIoTesting.h"
#include "testsupport/Files.h"
#include "testsupport/Mounts.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <map>

namespace qiv::browsetest {

class FakeScreen : public HeadlessScreen {
public:
  std::optional<std::string> text;  // the text prompt's answer
  std::string askedCaption;
  int askedLength = 0;
  std::optional<std::string> AskText(const std::string& caption, const std::string&, int maxLength) override {
    askedCaption = caption;
    askedLength = maxLength;
    return text;
  }
};

// Records what a search sends to the printer or a file.
class RecordingOutput : public SearchOutput {
public:
  std::vector<float> hits;
  float finished = -1;
  bool aborted = false;
  int abortAfter = -1;  // -1 never
  bool ready = true;    // what Prepare answers (false: cancelled or not opened)
  bool Prepare() override { return ready; }
  int16_t Output(float n, const EntryRecord&) override {
    hits.push_back(n);
    return int(hits.size()) == abortAfter ? -1 : 0;
  }
  void Finish(float count) override { finished = count; }
  void Abort() override { aborted = true; }
};

class FakeNeighbours : public NeighbourServices {
public:
  // The setup and search forms: true when accepted.
  std::function<bool()> sortSetup, search;
  int printTag = 0;
  RecordingOutput output;
  int quickViews = 0;
  FakeNeighbours() {
    frmSortSetup = [this] { return sortSetup(); };
    frmSearch = [this] { return search(); };
    frmPrintReport = [this] { return printTag; };
    frmQView = [this] { ++quickViews; };
    SearchOutputFor = [this](int16_t) { return &output; };
  }
};

inline std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

class Browse : public testsupport::UiTest {
protected:
  testsupport::TempDir dir{"browse"};
  CatalogState st;
  FakeScreen screen;
  FakeNeighbours nb;
  std::unique_ptr<MainWindowRules> w;
  std::string folder;  // where Make puts the catalog ("": dir)

  // Lines: 0 TITLE keyed (30), 1 NOTE (10), 20 FILES (64). Entries as
  // {title, note, files, deleted}.
  struct E {
    const char* title;
    const char* note;
    const char* files;
    bool deleted;
  };
  void Make(const std::vector<E>& entries) {
    ui.answerDefaults = true;
    st.Paths.CatalogDir = folder.empty() ? dir.path() : folder;
    st.Paths.ProgramDir = dir.path();
    st.Paths.IniPath = dir / "QIV.INI";
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "BOOKS", defs, h);
    h.LineLengths[0] = 30;
    h.LineLengths[1] = 10;
    h.LineLengths[20] = 64;
    defs[0] = LineDef{Pad("TITLE", 14), kLineKeyed};
    defs[1] = LineDef{Pad("NOTE", 14), kLinePlain};
    defs[20] = LineDef{Pad("FILES", 14), kLinePlain};
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(st, JoinPath(st.Paths.CatalogDir, "BOOKS"), defs, h);
    const int16_t f = OpenCatalog(st, st.Paths.CatalogDir, "BOOKS");
    ASSERT_GT(f, 0);
    st.Catalog.CatalogName = "BOOKS";
    st.Catalog.CatalogFileNo = f;
    ReadCatalogSettings(st, JoinPath(st.Paths.CatalogDir, "BOOKS"));
    float n = 0;
    for (const E& e : entries) {
      EntryRecord r;
      r.Status = e.deleted ? kStatusDeleted : kStatusActive;
      r.Lines[0] = Pad(e.title, 30);
      r.Lines[1] = Pad(e.note, 10);
      r.Lines[20] = Pad(e.files, 64);
      n += 1;
      ASSERT_EQ(WriteEntry(::qiv::TestChange(st, f), st, r, st.Catalog.CurrentHeader, n, f), 0);
    }
    st.Catalog.CurrentHeader.EntryCount = n;
    WriteCatalogHeader(::qiv::TestChange(st, f), st, f, st.Catalog.CurrentHeader);
    BuildLineIndex(::qiv::TestChange(st, f), st, 0, st.Catalog.CurrentHeader, f, "BOOKS");
    w = std::make_unique<MainWindowRules>(st, screen, nb);
  }
  void TearDown() override {
    if (st.Indexes.AlphaIndexHandle >= 0) IdxClose(st.Indexes.AlphaIndexHandle);
    st.Files->CloseAll();
  }
  EntryRecord Read(float n) {
    EntryRecord r;
    ReadEntry(st, r, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo);
    return r;
  }
  void SortSetupLevels(int16_t levels) {
    nb.sortSetup = [this, levels] {
      st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
        v.SortLevelCount = levels;
        v.SortNames[0] = "TITLE";
        if (levels == 0) v.SortFlag = 0;
      });
      st.Catalog.SortLines[0] = 0;
      return true;
    };
  }
  // Shows entry n in mode m.
  void At(float n, int16_t m) {
    st.Catalog.CurrentEntryNo = n;
    st.Catalog.CurrentEntry = Read(n);
    w->State.BrowseMode = m;
  }
};



// The progress box as the loops drive it: what it showed, whether it is open.
struct RecordingProgress : ProgressView {
  std::vector<std::string> shown;
  bool open = false;
  void ShowProgress(double, double, const std::string& m, bool) override {
    shown.push_back(m);
    open = true;
  }
  void SetProgressValue(double) override {}
  void CloseProgress() override { open = false; }
};

// Checks of a catalog after a failure: its files, its indexes.
using Snapshot = std::map<std::string, std::string>;
using KeyItems = std::vector<std::pair<std::string, int32_t>>;

inline Snapshot FilesIn(const std::string& folder) {
  Snapshot files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = testsupport::ReadFile(e.path().string());
  return files;
}

// The index's items in index order.
inline KeyItems IndexOrder(const std::string& path) { return qivlib::indextest::IndexItems(path); }

inline std::string NoTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The catalog as the program opens it next (a marked catalog is repaired
// then) agrees with itself: every keyed line's index, and the index of a
// sorted catalog's first level, holds exactly the keys its active entries
// give under the settings on disk, and a sorted catalog's chain walks them
// in that index's order.
inline void ExpectIndexesAgreeWithEntries(const std::string& folder, const std::string& where) {
  CatalogState fresh;
  fresh.Paths.CatalogDir = folder;
  const int16_t f = OpenCatalog(fresh, folder, "BOOKS");
  ASSERT_GT(f, 0) << where;
  fresh.Catalog.CatalogName = "BOOKS";
  fresh.Catalog.CatalogFileNo = f;
  ReadCatalogSettings(fresh, JoinPath(folder, "BOOKS"));
  const CatalogSettings& s = fresh.Catalog.CurrentSettings;
  const bool sorted = s.SortFlag == 1.0f && s.SortLevelCount > 0;
  std::vector<std::pair<int64_t, EntryRecord>> active;
  for (int64_t n = 1; n <= int64_t(fresh.Catalog.CurrentHeader.EntryCount); ++n) {
    EntryRecord e;
    ASSERT_EQ(ReadEntry(fresh, e, fresh.Catalog.CurrentHeader, float(n), f), -1) << where;
    if (e.Status != kStatusDeleted) active.push_back({n, e});
  }
  for (int16_t line = 0; line < kLineCount; ++line) {
    const bool sortedFirst = sorted && fresh.Catalog.SortLines[0] == line;
    if (!IsKeyedLine(fresh.Catalog.LineDefs[size_t(line)].LineType) && !sortedFirst) continue;
    KeyItems expected;
    for (const auto& [n, e] : active)
      expected.push_back({NoTrailingBlanks(EntryKeyOf(fresh.Catalog, line, e.Lines)), int32_t(n)});
    KeyItems held = IndexOrder(JoinPath(folder, IndexFileName(line, "BOOKS")));
    const KeyItems inOrder = held;
    std::sort(expected.begin(), expected.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, expected) << where << ", line " << line;
    if (!sortedFirst) continue;
    std::vector<int32_t> chain;
    for (float n = s.FirstSorted; n >= 1 && chain.size() <= active.size();) {
      chain.push_back(int32_t(n));
      EntryRecord e;
      ReadEntry(fresh, e, fresh.Catalog.CurrentHeader, n, f);
      if (e.NextEntry == n) break;
      n = e.NextEntry;
    }
    std::vector<int32_t> order;
    for (const auto& item : inOrder) order.push_back(item.second);
    EXPECT_EQ(chain, order) << where << ": the chain";
  }
  fresh.Files->CloseAll();
}


}  // namespace qiv::browsetest
