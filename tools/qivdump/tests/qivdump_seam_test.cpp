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
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"
#include "storage/SaveMarkTesting.h"

#include "platform/FileIoTesting.h"
#include "testsupport/Files.h"
#include "testsupport/SmallDisk.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <map>
#include <tuple>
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
    ReadCatalogSettings(st, JoinPath(dir, "BOOKS"));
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
  const EntryEdit e = EntryEdit().SetLine(0, "Fable").SetLine(1, "f");
  return SaveEntry(o.st, o.st.Catalog.CurrentHeader.EntryCount + 1, e).Saved() ? 0 : 1;
}

int SaveEdit(const std::string& dir) {
  Opened o(dir);
  return SaveEntry(o.st, 2, EntryEdit(o.Entry(2)).SetLine(0, "Zorba").SetStatus(kStatusActive)).Saved() ? 0 : 1;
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
      {"qivdump delete",
       [](const std::string& d) {
         return qivdump::RunDemoCommand({"delete", d, "BOOKS", "1"});
       }},
      {"qivdump memo",
       [](const std::string& d) {
         return qivdump::RunDemoCommand({"memo", d, "BOOKS", "1", "x"});
       }},
      {"qivdump reindex",
       [](const std::string& d) {
         return qivdump::RunIndexCommand({"reindex", d, "BOOKS"});
       }},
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
  const std::vector<std::vector<std::string>> commands = {{"delete", "2"},
                                                          {"type", "1", "3"},
                                                          {"type", "0", "2"},
                                                          {"type", "1", "5"}};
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
        const std::string where =
            c[0] + " " + c[1] + (persistent ? " for good" : " once") + " at write " + std::to_string(n);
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
        if (now != after) {
          EXPECT_NE(status, 0) << where << ": a failure reported as success";
        }
        if (!persistent) {
          EXPECT_TRUE(now == before || now == after) << where;
        }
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

// A catalog is found whole only when the title index holds exactly the
// active entries' keys: one key missing, one too many (of a deleted entry,
// or past the count) or one that does not follow its text is not whole.
TEST_F(QivDumpSeam, TheWholeCheckSeesEveryKeyThatDisagrees) {
  using Edit = std::function<void(Opened&, CatalogChange&, int16_t index)>;
  const std::vector<std::tuple<std::string, Edit, bool>> cases = {
      {"as made", [](Opened&, CatalogChange&, int16_t) {}, true},
      {"a key missing", [](Opened&, CatalogChange& c, int16_t x) { IdxDeleteKey(c, x, "Dune", 2); }, false},
      {"a deleted entry's key", [](Opened&, CatalogChange& c, int16_t x) { IdxAddKey(c, x, "Carrie", 4, 0); }, false},
      {"a key past the count", [](Opened&, CatalogChange& c, int16_t x) { IdxAddKey(c, x, "Fable", 6, 0); }, false},
      {"a second key of an entry", [](Opened&, CatalogChange& c, int16_t x) { IdxAddKey(c, x, "Zorba", 2, 0); }, false},
      {"a key that does not follow its text",
       [](Opened& o, CatalogChange& c, int16_t) {
         EntryRecord e = o.Entry(1);
         e.Lines[0] = "Moby";
         WriteEntry(c, o.st, e, o.st.Catalog.CurrentHeader, 1, o.st.Catalog.CatalogFileNo);
       },
       false},
  };
  int k = 0;
  for (const auto& [what, edit, whole] : cases) {
    const std::string dir = Fresh("whole" + std::to_string(++k));
    {
      Opened o(dir);
      CatalogChange change(o.st, MarkedChange::Unmarked);
      const int16_t index = OpenLineIndex(o.st.Paths, 0, o.st.Catalog.CurrentHeader, "BOOKS", 0);
      ASSERT_GE(index, 0) << what;
      edit(o, change, index);
      ASSERT_EQ(IdxClose(index), 0) << what;
      EXPECT_FALSE(change.HasFailed()) << what;
    }
    CatalogState st;
    const int16_t f = OpenCatalog(st, dir, "BOOKS");
    ASSERT_GT(f, 0) << what;
    EXPECT_EQ(CatalogFoundWhole(*st.Files, dir, "BOOKS", f), whole) << what;
    st.Files->CloseAll();
  }
}

// Each guarded write that fails tells its change: after the entry's text
// changed without its key, a failed write of an entry, the count, a key or
// a block of entries leaves the mark for the next open to repair.
TEST_F(QivDumpSeam, EachGuardedWriteThatFailsKeepsTheMark) {
  // The failing write: its result (0 when it says it worked).
  using Write = std::function<int(Opened&, CatalogChange&)>;
  const std::vector<std::pair<std::string, Write>> cases = {
      {"an entry",
       [](Opened& o, CatalogChange& c) {
         EntryRecord e = o.Entry(2);
         fault::FailNthCall(1, ENOSPC, true, fault::Op::Write);
         return WriteEntry(c, o.st, e, o.st.Catalog.CurrentHeader, 2, o.st.Catalog.CatalogFileNo);
       }},
      {"the count",
       [](Opened& o, CatalogChange& c) {
         fault::FailNthCall(1, ENOSPC, true, fault::Op::Write);
         return WriteCatalogHeader(c, o.st, o.st.Catalog.CatalogFileNo, o.st.Catalog.CurrentHeader);
       }},
      {"a key",
       [](Opened&, CatalogChange& c) {
         return int(IdxAddKey(c, 999, "Moby", 1, 0));  // no such index
       }},
      {"a block of entries",
       [](Opened& o, CatalogChange& c) {
         EntryWriter out(c, o.st, o.st.Catalog.CurrentHeader, o.st.Catalog.CatalogFileNo);
         EntryRecord e = o.Entry(5);
         if (const int rc = out.Put(e, 6); rc != 0) return rc;
         fault::FailNthCall(1, ENOSPC, true, fault::Op::Write);
         return out.Flush();
       }},
  };
  int k = 0;
  for (const auto& [what, write] : cases) {
    const std::string dir = Fresh("fails" + std::to_string(++k));
    {
      Opened o(dir);
      CatalogChange change(o.st, MarkedChange::Save);
      ASSERT_TRUE(change.Held()) << what;
      EntryRecord e = o.Entry(1);
      e.Lines[0] = "Moby";
      ASSERT_EQ(WriteEntry(change, o.st, e, o.st.Catalog.CurrentHeader, 1, o.st.Catalog.CatalogFileNo), 0) << what;
      {
        fault::ScopedFaults faults;
        EXPECT_NE(write(o, change), 0) << what;
      }
      EXPECT_TRUE(change.HasFailed()) << what;
      EXPECT_FALSE(change.End()) << what;
      EXPECT_TRUE(testsupport::Exists(SaveMarkPath(dir, "BOOKS"))) << what;
    }
    ExpectWhole(dir, what + ", after the repair");
  }
}

// Keep() leaves the mark however whole the catalog is; the next open
// repairs the catalog and removes it.
TEST_F(QivDumpSeam, AKeptChangeLeavesItsMarkEvenWhenWhole) {
  const std::string dir = Fresh("kept");
  {
    Opened o(dir);
    CatalogChange change(o.st, MarkedChange::Save);
    ASSERT_TRUE(change.Held());
    change.Keep();
    EXPECT_FALSE(change.End());
  }
  EXPECT_TRUE(testsupport::Exists(SaveMarkPath(dir, "BOOKS")));
  ExpectWhole(dir, "after the repair");
}

// Every guarded write under a change that has ended is refused (error 70)
// and changes no file.
TEST_F(QivDumpSeam, AnEndedChangeRefusesEveryWrite) {
  using Write = std::function<int(Opened&, CatalogChange&)>;
  const std::vector<std::pair<std::string, Write>> cases = {
      {"an entry",
       [](Opened& o, CatalogChange& c) {
         EntryRecord e = o.Entry(2);
         e.Lines[0] = "Moby";
         return WriteEntry(c, o.st, e, o.st.Catalog.CurrentHeader, 2, o.st.Catalog.CatalogFileNo);
       }},
      {"the count",
       [](Opened& o, CatalogChange& c) {
         CatalogHeader h = o.st.Catalog.CurrentHeader;
         h.EntryCount = 2;
         return WriteCatalogHeader(c, o.st, o.st.Catalog.CatalogFileNo, h);
       }},
      {"a block of entries",
       [](Opened& o, CatalogChange& c) {
         EntryWriter out(c, o.st, o.st.Catalog.CurrentHeader, o.st.Catalog.CatalogFileNo);
         EntryRecord e = o.Entry(5);
         const int rc = out.Put(e, 6);
         return rc != 0 ? rc : out.Flush();
       }},
  };
  const std::string dir = Fresh("ended");
  const Snapshot before = Logical(dir);
  for (const auto& [what, write] : cases) {
    for (MarkedChange kind : {MarkedChange::Save, MarkedChange::Unmarked}) {
      Opened o(dir);
      CatalogChange change(o.st, kind);
      ASSERT_TRUE(change.Held()) << what;
      EXPECT_TRUE(change.End()) << what;
      EXPECT_EQ(write(o, change), plat::rterr::PermissionDenied) << what;
      const int16_t index = OpenLineIndex(o.st.Paths, 0, o.st.Catalog.CurrentHeader, "BOOKS", 0);
      ASSERT_GE(index, 0);
      EXPECT_NE(IdxAddKey(change, index, "Moby", 2, 0), qivlib::IDX_OK) << what;
      IdxAbandon(index);
    }
    EXPECT_TRUE(Logical(dir) == before) << what;
  }
}

// On a full disk the mark is still made (empty, read as a save's), and goes
// when the change ends well.
TEST_F(QivDumpSeam, OnAFullDiskTheMarkIsMadeEmpty) {
  testsupport::SmallDisk disk(512 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string dir = disk.path() + "/full";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  Make(dir);
  {
    Opened o(dir);
    ASSERT_TRUE(disk.Fill());
    {
      CatalogChange change(o.st, MarkedChange::Save);
      ASSERT_TRUE(change.Held());
      EXPECT_TRUE(testsupport::Exists(SaveMarkPath(dir, "BOOKS")));
    }
    EXPECT_FALSE(testsupport::Exists(SaveMarkPath(dir, "BOOKS")));
    {
      CatalogChange change(o.st, MarkedChange::Save);
      change.Keep();
    }
    ASSERT_TRUE(testsupport::Exists(SaveMarkPath(dir, "BOOKS")));
    struct stat mark {};
    ASSERT_EQ(::stat(SaveMarkPath(dir, "BOOKS").c_str(), &mark), 0);
    EXPECT_EQ(mark.st_size, 0);
  }
  disk.Unfill();
  ExpectWhole(dir, "after the repair of an empty mark");
}

// A load that could not write all it was given says so, even when the
// catalog is whole afterwards (a key index whose commit failed at its last
// step, say): no failed write of append is reported as success.
TEST_F(QivDumpSeam, AppendFailingAtAnyWriteExitsOne) {
  const std::string done = Fresh("appdone");
  fault::ClearFaults();
  ASSERT_EQ(AppendTwo(done), 0);
  const int64_t writes = fault::CallCount(fault::Op::Write);
  for (bool persistent : {false, true}) {
    for (int64_t n = 1; n <= writes; ++n) {
      const std::string where = std::string(persistent ? "for good" : "once") + " at write " + std::to_string(n);
      const std::string dir = Fresh(std::string("app") + (persistent ? "g" : "o") + std::to_string(n));
      int status = 0;
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
        status = AppendTwo(dir);
      }
      EXPECT_EQ(status, 1) << where;
    }
  }
}

}  // namespace
