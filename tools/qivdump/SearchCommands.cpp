// search, sort and walk: the global search, the sort setup with the sort,
// and the sorted chain, as the catalog manager's menus run them.
#include "Failure.h"
#include "SearchCommands.h"
#include "LineArgs.h"

#include "forms/Prompts.h"
#include "mainwindow/MainWindowRules.h"
#include "reports/SortSetupRules.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/SequentialOrder.h"

#include "platform/Text.h"
#include "platform/UiServices.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using namespace qiv;

namespace qivdump {

namespace {

bool Open(CatalogState& st, const std::string& dir, const std::string& name) {
  st.Paths.CatalogDir = dir;
  st.Paths.ProgramDir = dir;
  st.Paths.IniPath = JoinPath(dir, "QIV.INI");
  const int16_t no = OpenCatalog(st, dir, name);
  if (no == 0) return false;
  st.Catalog.CatalogName = name;
  st.Catalog.CatalogFileNo = no;
  ReadCatalogSettings(st, JoinPath(dir, name));
  st.Catalog.CurrentEntryNo = st.Catalog.CurrentHeader.EntryCount + 1;
  return true;
}

// The main window without a window: panels and boxes go nowhere.
class NoScreen : public HeadlessScreen {};

// The sort setup, filled with the lines given, closed with OK.
class SetupNeighbours : public NeighbourServices {
public:
  SetupNeighbours(CatalogState& st, std::vector<int> lines) : st_(st), lines_(std::move(lines)) {
    frmSortSetup = [this] {
      SortSetupRules setup;
      setup.Load(st_);
      setup.ClearAll();
      for (int l : lines_) setup.Add(l);
      setup.Ok(st_);
      return true;
    };
  }

private:
  CatalogState& st_;
  std::vector<int> lines_;
};

int Search(const std::string& dir, const std::string& name, const std::string& text) {
  CatalogState st;
  if (!Open(st, dir, name)) return Fail("cannot open catalog " + JoinPath(dir, name));
  st.Search.Text = text;
  EntryScanner scan(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
  EntryRecord e;
  std::string out;
  const int64_t count = int64_t(st.Catalog.CurrentHeader.EntryCount);
  for (int64_t n = 1; n <= count; ++n)
    if (scan.Read(e, n) == -1 && GlobalTextTest(st.Search, st.Catalog, e) != 0) out += std::to_string(n) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  st.Files->CloseAll();
  return 0;
}

// The sort's boxes, said afterwards as the tool's other failures are.
class SortUi : public plat::ConsoleUi {
public:
  plat::MsgResult MessageBox(const std::string& text, const std::string& title, plat::MsgButtons buttons, plat::MsgIcon,
                             int defaultButton) override {
    // One line per box: a title of its own (the index's) leads, and the
    // box's lines follow one another ("FILE: reason").
    std::string line = title.empty() || title == kProgramTitle ? text : title + ": " + text;
    for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at)) line.replace(at, 1, ": ");
    said.push_back(plat::AnsiToUtf8(line));
    if (buttons == plat::MsgButtons::RetryCancel) return plat::MsgResult::Cancel;
    return plat::DefaultAnswer(buttons, defaultButton);
  }
  std::vector<std::string> said;
};

bool HasActiveEntry(CatalogState& st) {
  EntryScanner scan(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
  EntryRecord e;
  const int64_t count = int64_t(st.Catalog.CurrentHeader.EntryCount);
  for (int64_t n = 1; n <= count; ++n)
    if (scan.Read(e, n) == -1 && e.Status == kStatusActive) return true;
  return false;
}

int Sort(const std::string& dir, const std::string& name, const std::vector<std::string>& lineArgs) {
  std::vector<int> lines;
  for (const std::string& a : lineArgs) {
    int16_t line = 0;
    if (!ParseLineNumber(a, line)) return Fail(BadLine(a));
    lines.push_back(line);
  }
  CatalogState st;
  if (!Open(st, dir, name)) return Fail("cannot open catalog " + JoinPath(dir, name));
  // Only a line in use is offered as a sort level.
  for (int l : lines) {
    if (const std::string unused = UnusedLine(st.Catalog.CurrentHeader, int16_t(l)); !unused.empty()) {
      st.Files->CloseAll();
      return Fail(unused);
    }
  }
  NoScreen screen;
  SetupNeighbours nb(st, lines);
  MainWindowRules w(st, screen, nb);
  SortUi ui;
  {
    plat::UiGuard guard(ui);
    w.Utilities.Sort();
  }
  const bool sorted = st.Catalog.CurrentSettings.SortFlag == 1.0f;
  // A sort that ends without a box of its own says why here.
  std::string why;
  if (!sorted && ui.said.empty()) {
    if (!w.Entries.MayChangeEntries()) why = "the catalog cannot be changed; it was not sorted";
    else if (st.Catalog.CurrentSettings.SortLevelCount <= 0) why = "no line to sort by; the catalog stays unsorted";
    else if (!HasActiveEntry(st)) why = "the catalog has no active entry to sort; it stays unsorted";
    else why = "the sort did not complete; the catalog stays unsorted";
  }
  // The header stays as the file has it: saves of other programs may have
  // raised the count since the sort.
  st.Files->CloseAll();
  for (const std::string& m : ui.said) Fail(m);
  if (!why.empty()) return Fail(why);
  return sorted && ui.said.empty() ? 0 : 1;
}

int Walk(const std::string& dir, const std::string& name) {
  CatalogState st;
  if (!Open(st, dir, name)) return Fail("cannot open catalog " + JoinPath(dir, name));
  if (st.Catalog.CurrentSettings.SortFlag != 1.0f) return Fail("the catalog is not sorted");
  // The order of the sequential search: the sort chain, then the entries
  // saved since the sort.
  SequentialOrder order(st);
  EntryRecord e;
  std::string out;
  for (float n = order.First(e); n > 0; n = order.After(n, e)) out += std::to_string(int64_t(n)) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  st.Files->CloseAll();
  return 0;
}

}  // namespace

void SearchUsage(std::ostream& out) {
  out << "       qivdump search DIR NAME TEXT\n"
         "       qivdump sort DIR NAME LINE [LINE...]\n"
         "       qivdump walk DIR NAME\n";
}

int RunSearchCommand(const std::vector<std::string>& a) {
  if (a.size() == 4 && a[0] == "search") return Search(a[1], a[2], a[3]);
  if (a.size() >= 4 && a[0] == "sort") return Sort(a[1], a[2], {a.begin() + 3, a.end()});
  if (a.size() == 3 && a[0] == "walk") return Walk(a[1], a[2]);
  return -1;
}

}  // namespace qivdump
