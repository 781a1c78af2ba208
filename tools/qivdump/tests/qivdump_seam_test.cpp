// qivdump's commands and the other callers that change entries, counts,
// settings or keys together with the indexes, run in this process so that
// every write can be failed in turn through the file I/O helper's fault
// hook.
#include "AppendCommand.h"
#include "DemoCommands.h"
#include "IndexCommands.h"

#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"
#include "reports/QViewRules.h"
#include "storage/CatalogFiles.h"
#include "storage/EntrySave.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"
#include "storage/SaveMarkTesting.h"

#include "platform/FileIoTesting.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace qiv;
namespace fault = plat::io::fault;

namespace {

using Snapshot = std::map<std::string, std::string>;
using KeyItems = std::vector<std::pair<std::string, int32_t>>;

// The files, each index as the items it holds (a commit whose last step
// failed may have reached the disk, and its undo is a commit of its own).
Snapshot Logical(const std::string& folder) { return qivlib::indextest::FolderByItems(folder); }

std::string Trimmed(std::string s) {
  s.resize(std::min<size_t>(s.size(), kKeyWidth));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class NoWindow : public MainWindowServices {
public:
  void SetPanel(const std::string&, const std::string&) override {}
  std::string Panel(const std::string&) const override { return ""; }
  std::string AttachmentText() const override { return ""; }
  void SetAttachmentText(const std::string&) override {}
  void EnableCatalogCommands() override {}
  void DisableBrowse() override {}
  bool SpeedSearchVisible(int) const override { return false; }
  std::string SpeedSearchCaption(int) const override { return ""; }
  void SetMainWindowEnabled(bool) override {}
  void StopPlayer() override {}
  void PlayInPlayer(const std::string&) override {}
};

// The open catalog, as the main window holds it.
struct Opened {
  CatalogState st;
  explicit Opened(const std::string& dir) {
    st.Paths.CatalogDir = dir;
    st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "BOOKS");
    st.Catalog.CatalogName = "BOOKS";
    ReadCatalogSettings(st, JoinPath(dir, "BOOKS"), st.Catalog.CurrentSettings);
  }
  ~Opened() { st.Files->CloseAll(); }
  EntryRecord Entry(float n) {
    EntryRecord e;
    ReadEntry(st, e, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo);
    return e;
  }
};

// Each caller of the guarded writes, run on DIR/BOOKS: 0 when it says it
// did its work.
using Caller = std::function<int(const std::string& dir)>;

int SaveNew(const std::string& dir) {
  Opened o(dir);
  EntryRecord old, e;
  e.Lines[0] = "Fable";
  e.Lines[1] = "f";
  return SaveEntry(o.st, o.st.Catalog.CurrentHeader.EntryCount + 1, old, e).Saved() ? 0 : 1;
}

int SaveEdit(const std::string& dir) {
  Opened o(dir);
  const EntryRecord old = o.Entry(2);
  EntryRecord e = old;
  e.Lines[0] = "Zorba";
  return SaveEntry(o.st, 2, old, e).Saved() ? 0 : 1;
}

int SetStatus(const std::string& dir, float n, float status) {
  Opened o(dir);
  EntryRecord e;
  return SetEntryStatus(o.st, n, status, e).Saved() ? 0 : 1;
}

int QuickViewCell(const std::string& dir) {
  Opened o(dir);
  NoWindow window;
  QuickView qv(o.st, nullptr, &window);
  qv.ColumnLines = {0};
  qv.ColumnLengths = {20};
  qv.AddEntryRow(3, o.Entry(3));
  return qv.Capture(0, 0, "Ulysses") ? 0 : 1;
}

int AppendTwo(const std::string& dir) {
  const std::string input = dir + "/input.txt";
  {
    const int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string lines = "Gatsby|g\nHamlet|h\n";
    if (fd < 0 || ::write(fd, lines.data(), lines.size()) != ssize_t(lines.size())) return 2;
    ::close(fd);
  }
  const int fd = ::open(input.c_str(), O_RDONLY);
  const int rc = qivdump::Append(dir, "BOOKS", fd);
  ::close(fd);
  ::unlink(input.c_str());
  return rc;
}

const std::vector<std::pair<std::string, Caller>>& Callers() {
  static const std::vector<std::pair<std::string, Caller>> callers = {
      {"save of a new entry (F5, qivdump put)", SaveNew},
      {"save of an edit (F5, qivdump put)", SaveEdit},
      {"delete (the window's Delete)", [](const std::string& d) { return SetStatus(d, 2, kStatusDeleted); }},
      {"undelete (the window's Undelete)", [](const std::string& d) { return SetStatus(d, 4, kStatusActive); }},
      {"quick view cell edit", QuickViewCell},
      {"qivdump append", AppendTwo},
      {"qivdump delete", [](const std::string& d) { return qivdump::RunDemoCommand({"delete", d, "BOOKS", "1"}); }},
      {"qivdump memo", [](const std::string& d) { return qivdump::RunDemoCommand({"memo", d, "BOOKS", "1", "x"}); }},
      {"qivdump reindex", [](const std::string& d) { return qivdump::RunIndexCommand({"reindex", d, "BOOKS"}); }},
  };
  return callers;
}

struct QivDumpSeam : testsupport::UiTest {
  testsupport::TempDir scratch{"qivdumpseam"};

  // BOOKS: line 0 keyed (title), line 1 not (note); five entries, the
  // fourth deleted.
  void Make(const std::string& dir) {
    ui.answerDefaults = true;
    CatalogState st;
    st.Paths.CatalogDir = dir;
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "BOOKS", defs, h);
    h.LineLengths[0] = 20;
    h.LineLengths[1] = 8;
    defs[0].LineType = kLineKeyed;
    h.RecordLength = int16_t(RecordLengthFor(h));
    ASSERT_EQ(CreateCatalog(st, JoinPath(dir, "BOOKS"), defs, h), 0);
    const int16_t f = OpenCatalog(st, dir, "BOOKS");
    ASSERT_GT(f, 0);
    st.Catalog.CatalogName = "BOOKS";
    st.Catalog.CatalogFileNo = f;
    const char* titles[] = {"Emma", "Dune", "Anna", "Carrie", "Beloved"};
    for (int i = 0; i < 5; ++i) {
      EntryRecord r;
      r.Status = i == 3 ? kStatusDeleted : kStatusActive;
      r.Lines[0] = titles[i];
      r.Lines[1] = std::string(1, char('a' + i));
      ASSERT_EQ(WriteEntry(::qiv::TestChange(st, f), st, r, st.Catalog.CurrentHeader, float(i + 1), f), 0);
    }
    st.Catalog.CurrentHeader.EntryCount = 5;
    ASSERT_EQ(WriteCatalogHeader(::qiv::TestChange(st, f), st, f, st.Catalog.CurrentHeader), 0);
    ASSERT_TRUE(BuildLineIndex(::qiv::TestChange(st, f), st, 0, st.Catalog.CurrentHeader, f, "BOOKS"));
    st.Files->CloseAll();
  }

  // Opens the catalog as the program does (a kept mark is repaired), then:
  // the count is the entries the file holds whole, and the title index
  // holds exactly the active entries' keys. The files as then.
  Snapshot ExpectWhole(const std::string& dir, const std::string& where) {
    CatalogState st;
    const int16_t f = OpenCatalog(st, dir, "BOOKS");
    EXPECT_GT(f, 0) << where;
    if (f <= 0) return {};
    EXPECT_FALSE(testsupport::Exists(SaveMarkPath(dir, "BOOKS"))) << where << ": the repair left its mark";
    KeyItems expected;
    for (int n = 1; n <= int(st.Catalog.CurrentHeader.EntryCount); ++n) {
      EntryRecord e;
      EXPECT_EQ(ReadEntry(st, e, st.Catalog.CurrentHeader, float(n), f), -1) << where;
      if (e.Status != kStatusDeleted) expected.push_back({Trimmed(e.Lines[0]), n});
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(qivlib::indextest::SortedIndexItems(JoinPath(dir, IndexFileName(0, "BOOKS"))), expected) << where;
    st.Files->CloseAll();
    // Memos are not entries: a memo written before its entry failed stays
    // as a record no entry names.
    Snapshot files = qivlib::indextest::FolderByItems(dir);
    files.erase("BOOKS.MEM");
    return files;
  }

  std::string Fresh(const std::string& name) {
    const std::string dir = scratch / name;
    EXPECT_EQ(::mkdir(dir.c_str(), 0755), 0);
    Make(dir);
    return dir;
  }

  // Every keyed line's index holds exactly its active entries' keys, and
  // no line that is not keyed keeps an index.
  void ExpectAgree(const std::string& dir, const std::string& where) {
    CatalogState st;
    const int16_t f = OpenCatalog(st, dir, "BOOKS");
    ASSERT_GT(f, 0) << where;
    for (int16_t line = 0; line < kLineCount; ++line) {
      const std::string path = JoinPath(dir, IndexFileName(line, "BOOKS"));
      if (!IsKeyedLine(st.Catalog.LineDefs[size_t(line)].LineType)) {
        EXPECT_FALSE(testsupport::Exists(path)) << where << ", line " << line;
        continue;
      }
      KeyItems expected;
      for (int n = 1; n <= int(st.Catalog.CurrentHeader.EntryCount); ++n) {
        EntryRecord e;
        ASSERT_EQ(ReadEntry(st, e, st.Catalog.CurrentHeader, float(n), f), -1);
        if (e.Status != kStatusDeleted) expected.push_back({Trimmed(e.Lines[size_t(line)]), n});
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(qivlib::indextest::SortedIndexItems(path), expected) << where << ", line " << line;
    }
    st.Files->CloseAll();
  }
};

// Each command failing at each of its writes, once and for good: it exits
// 1 and the files are as before (once: the indexes hold the same items) or
// agree (for good), or it did all of it.
TEST_F(QivDumpSeam, DeleteAndLineTypeFailingAnywhereKeepEntriesSettingsAndIndexesTogether) {
  const std::vector<std::vector<std::string>> commands = {
      {"delete", "2"}, {"type", "1", "3"}, {"type", "0", "2"}, {"type", "1", "5"}};
  int k = 0;
  for (const auto& c : commands) {
    const std::string base = scratch / std::to_string(++k);
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    auto run = [&](const std::string& dir) {
      std::vector<std::string> args{c[0], dir, "BOOKS"};
      args.insert(args.end(), c.begin() + 1, c.end());
      return c[0] == "delete" ? qivdump::RunDemoCommand(args) : qivdump::RunIndexCommand(args);
    };
    const std::string done = base + "/done";
    ASSERT_EQ(::mkdir(done.c_str(), 0755), 0);
    Make(done);
    const Snapshot before = Logical(done);
    fault::ClearFaults();
    ASSERT_EQ(run(done), 0) << c[0];
    const int64_t writes = fault::CallCount(fault::Op::Write);
    const Snapshot after = Logical(done);
    ASSERT_FALSE(before == after);
    ExpectAgree(done, c[0] + " done");
    for (bool persistent : {false, true}) {
      for (int64_t n = 1; n <= writes; ++n) {
        const std::string where = c[0] + " " + c[1] + (persistent ? " for good" : " once") + " at write " + std::to_string(n);
        const std::string dir = base + "/" + (persistent ? "g" : "o") + std::to_string(n);
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        Make(dir);
        int status = 0;
        {
          fault::ScopedFaults faults;
          fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
          status = run(dir);
        }
        const Snapshot now = Logical(dir);
        if (now != after) {
          EXPECT_EQ(status, 1) << where;
        }
        if (!persistent) {
          std::string differ;
          for (const auto& [name, bytes] : now)
            if (!before.count(name) || before.at(name) != bytes) differ += " " + name;
          EXPECT_TRUE(now == before || now == after) << where << "; differ from before:" << differ;
        }
        ExpectAgree(dir, where);
      }
    }
  }
}

// Every command that writes entries, the entry count or keys, failing at
// each of its writes in turn (once, and for good as on a full disk): after
// the next open the count equals the entries and every active entry is once
// in every keyed line's index with its key. A failure once leaves the
// catalog as before or as the command makes it.
TEST_F(QivDumpSeam, EveryCallerFailingAtEachWriteLeavesTheCatalogWholeAfterTheNextOpen) {
  int k = 0;
  for (const auto& [what, run] : Callers()) {
    const std::string base = std::to_string(++k);
    const Snapshot before = ExpectWhole(Fresh(base + "b"), what + " before");
    const std::string done = Fresh(base + "d");
    fault::ClearFaults();
    ASSERT_EQ(run(done), 0) << what;
    const int64_t writes = fault::CallCount(fault::Op::Write);
    ASSERT_GT(writes, 0) << what;
    const Snapshot after = ExpectWhole(done, what + " done");
    for (bool persistent : {false, true}) {
      for (int64_t n = 1; n <= writes; ++n) {
        const std::string where = what + (persistent ? ", for good" : ", once") + " at write " + std::to_string(n);
        const std::string dir = Fresh(base + (persistent ? "g" : "o") + std::to_string(n));
        int status = 0;
        {
          fault::ScopedFaults faults;
          fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
          status = run(dir);
        }
        const Snapshot now = ExpectWhole(dir, where);
        if (now != after) EXPECT_NE(status, 0) << where << ": a failure reported as success";
        if (!persistent) EXPECT_TRUE(now == before || now == after) << where;
      }
    }
  }
}

// A change that failed and cannot be found whole keeps its mark; one whose
// failure left the catalog whole removes it; writes outside a held change
// are refused.
TEST_F(QivDumpSeam, AFailedChangeKeepsItsMarkUnlessTheCatalogIsFoundWhole) {
  const std::string dir = Fresh("mark");
  Opened o(dir);
  {
    CatalogChange change(o.st, MarkedChange::Save);
    ASSERT_TRUE(change.Held());
    change.Failed();  // nothing was written: the catalog is whole
  }
  EXPECT_FALSE(testsupport::Exists(SaveMarkPath(dir, "BOOKS")));
  {
    CatalogChange change(o.st, MarkedChange::Save);
    EntryRecord e = o.Entry(1);
    e.Lines[0] = "Moby";  // the text changes, its key does not follow
    ASSERT_EQ(WriteEntry(change, o.st, e, o.st.Catalog.CurrentHeader, 1, o.st.Catalog.CatalogFileNo), 0);
    change.Failed();
    EXPECT_FALSE(change.End());
  }
  EXPECT_TRUE(testsupport::Exists(SaveMarkPath(dir, "BOOKS")));
  {
    CatalogChange ended(o.st, MarkedChange::Unmarked);
    ended.End();
    EntryRecord e = o.Entry(2);
    EXPECT_EQ(WriteEntry(ended, o.st, e, o.st.Catalog.CurrentHeader, 2, o.st.Catalog.CatalogFileNo),
              plat::rterr::PermissionDenied);
  }
}

}  // namespace
