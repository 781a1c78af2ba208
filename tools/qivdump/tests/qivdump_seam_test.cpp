// qivdump's commands that change entries or settings together with the
// indexes, run in this process so that every write can be failed in turn
// through the file I/O helper's fault hook.
#include "IndexCommands.h"
#include "DemoCommands.h"

#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"

#include "platform/FileIoTesting.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <sys/stat.h>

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
      ASSERT_EQ(WriteEntry(st, r, st.Catalog.CurrentHeader, float(i + 1), f), 0);
    }
    st.Catalog.CurrentHeader.EntryCount = 5;
    ASSERT_EQ(WriteCatalogHeader(st, f, st.Catalog.CurrentHeader), 0);
    ASSERT_TRUE(BuildLineIndex(st, 0, st.Catalog.CurrentHeader, f, "BOOKS"));
    st.Files->CloseAll();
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

}  // namespace
