#pragma once
// The command families' tests on a small catalog on disk (lines 0 TITLE
// keyed, 1 NOTE, 20 FILES) with a scripted window and neighbours: the
// walks, the searches and the sort.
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

#include <gtest/gtest.h>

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
  bool ready = true;     // what Prepare answers (false: cancelled or not opened)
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
    st.CatalogDir = folder.empty() ? dir.path() : folder;
    st.ProgramDir = dir.path();
    st.IniPath = dir / "QIV.INI";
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
    CreateCatalog(st, JoinPath(st.CatalogDir, "BOOKS"), defs, h);
    const int16_t f = OpenCatalog(st, st.CatalogDir, "BOOKS");
    ASSERT_GT(f, 0);
    st.CatalogName = "BOOKS";
    st.CatalogFileNo = f;
    ReadCatalogSettings(st, JoinPath(st.CatalogDir, "BOOKS"), st.CurrentSettings);
    float n = 0;
    for (const E& e : entries) {
      EntryRecord r;
      r.Status = e.deleted ? kStatusDeleted : kStatusActive;
      r.Lines[0] = Pad(e.title, 30);
      r.Lines[1] = Pad(e.note, 10);
      r.Lines[20] = Pad(e.files, 64);
      n += 1;
      ASSERT_EQ(WriteEntry(st, r, st.CurrentHeader, n, f), 0);
    }
    st.CurrentHeader.EntryCount = n;
    WriteCatalogHeader(st, f, st.CurrentHeader);
    BuildLineIndex(st, 0, st.CurrentHeader, f, "BOOKS");
    w = std::make_unique<MainWindowRules>(st, screen, nb);
  }
  void TearDown() override {
    if (st.AlphaIndexHandle >= 0) IdxClose(st.AlphaIndexHandle);
    st.Files->CloseAll();
  }
  EntryRecord Read(float n) {
    EntryRecord r;
    ReadEntry(st, r, st.CurrentHeader, n, st.CatalogFileNo);
    return r;
  }
  void SortSetupLevels(int16_t levels) {
    nb.sortSetup = [this, levels] {
      st.CurrentSettings.SortLevelCount = levels;
      st.CurrentSettings.SortNames[0] = "TITLE";
      st.SortLines[0] = 0;
      if (levels == 0) st.CurrentSettings.SortFlag = 0;
      return true;
    };
  }
  // Shows entry n in mode m.
  void At(float n, int16_t m) {
    st.CurrentEntryNo = n;
    st.CurrentEntry = Read(n);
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

}  // namespace qiv::browsetest
