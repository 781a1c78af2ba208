// Every command that writes one entry's record, with another program's
// change of that entry between the command's read (the window showing it)
// and its write: the other program sorted the catalog, added a memo,
// changed a text or deleted the entry. What the other program wrote stays
// (links, memo, status and the lines this command does not change), what
// the command changes is written, and the keys agree with the texts; where
// the command would write over the other's change, the user is asked first.
#include "mainwindow/MainWindowRules.h"
#include "reports/QViewRules.h"
#include "setup/MemoRules.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/EntrySave.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"
#include "storage/SaveMarkTesting.h"

#include "qivlib/KeyIndexTesting.h"

#include "platform/FileIoTesting.h"
#include "platform/FileNumbers.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

using namespace qiv;

namespace {

using KeyItems = std::vector<std::pair<std::string, int32_t>>;

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int Qivdump(const std::string& args) {
  const std::string command = std::string(QIVDUMP) + " " + args + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

// One main window on DIR/BOOKS, with numbered files of its own (as a
// program of its own has).
struct Window {
  plat::FileTable files;
  CatalogState st{files};
  HeadlessScreen screen;
  NeighbourServices nb;
  std::unique_ptr<MainWindowRules> rules;
  std::unique_ptr<QuickView> quick;
  std::unique_ptr<MemoEditor> memo;  // Edit > Memo, open

  explicit Window(const std::string& dir) {
    st.Paths.CatalogDir = dir;
    st.Paths.ProgramDir = dir;
    st.Paths.IniPath = dir + "/QIV.INI";
    st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "BOOKS");
    st.Catalog.CatalogName = "BOOKS";
    ReadCatalogSettings(st, JoinPath(dir, "BOOKS"));
    rules = std::make_unique<MainWindowRules>(st, screen, nb);
  }
  ~Window() { st.Files->CloseAll(); }
  EntryRecord Read(float n) {
    EntryRecord e;
    ReadEntry(st, e, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo);
    return e;
  }
  // Entry n on the screen, as the window shows a found entry.
  void Show(float n) {
    st.Catalog.CurrentEntryNo = n;
    st.Catalog.CurrentEntry = Read(n);
    for (int i = 0; i < kLineCount; ++i) screen.boxes[size_t(i)] = Trim(st.Catalog.CurrentEntry.Lines[size_t(i)]);
  }
};

// The catalog as a fresh program reads it.
struct OnDisk {
  Window w;
  explicit OnDisk(const std::string& dir) : w(dir) {}
  EntryRecord Entry(float n) { return w.Read(n); }
  std::string Memo(float n) { return ReadMemo(w.st, Entry(n).MemoNo); }
  // The sorted walk from the first sorted entry along the links.
  std::vector<int> Walk() {
    std::vector<int> seen;
    float n = w.st.Catalog.CurrentSettings.FirstSorted;
    while (n >= 1 && n <= w.st.Catalog.CurrentHeader.EntryCount && seen.size() <= 10) {
      seen.push_back(int(n));
      n = Entry(n).NextEntry;
    }
    return seen;
  }
};

// Every keyed line's index holds exactly the keys of the active entries.
void ExpectKeysAgree(const std::string& dir, const std::string& where) {
  OnDisk fresh(dir);
  EXPECT_FALSE(testsupport::Exists(SaveMarkPath(dir, "BOOKS"))) << where << ": a mark was left";
  const CurrentCatalog& cat = fresh.w.st.Catalog;
  for (int16_t line : {0, 1}) {
    KeyItems expected;
    for (int n = 1; n <= int(cat.CurrentHeader.EntryCount); ++n) {
      const EntryRecord e = fresh.Entry(float(n));
      if (e.Status != kStatusDeleted) expected.push_back({Trim(EntryKeyOf(cat, line, e.Lines)), n});
    }
    KeyItems held = qivlib::indextest::IndexItems(JoinPath(dir, IndexFileName(line, "BOOKS")));
    for (auto& item : held) item.first = Trim(item.first);
    std::sort(expected.begin(), expected.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, expected) << where << ", line " << line;
  }
}

enum class Other { Sorted, AddedMemo, ChangedMemo, ChangedText, Deleted };

const char* NameOf(Other o) {
  switch (o) {
    case Other::Sorted: return "another program sorted";
    case Other::AddedMemo: return "another program added a memo";
    case Other::ChangedMemo: return "another program changed the memo's text";
    case Other::ChangedText: return "another program changed the title";
    case Other::Deleted: return "another program deleted the entry";
  }
  return "";
}

// The other program's change of entry 2 (qivdump, a process of its own).
void OtherProgram(Other o, const std::string& dir) {
  const std::string at = "'" + dir + "' BOOKS ";
  switch (o) {
    case Other::Sorted: ASSERT_EQ(Qivdump("sort " + at + "0 1"), 0); break;
    case Other::AddedMemo:
    case Other::ChangedMemo: ASSERT_EQ(Qivdump("memo " + at + "2 'Their memo'"), 0); break;
    case Other::ChangedText: ASSERT_EQ(Qivdump("put " + at + "2 'Emma (2nd ed.)|Austen'"), 0); break;
    case Other::Deleted: ASSERT_EQ(Qivdump("delete " + at + "2"), 0); break;
  }
}

// A command that writes entry 2's record: what it reads before the other
// program's change (prepare), and its write (run). It changes the author
// to "Austen J." unless it writes a memo or a status only.
struct Command {
  const char* name;
  std::function<void(Window&)> prepare;
  std::function<void(Window&, const std::string& dir)> run;
  bool asks = false;         // shows the entry: told where another program deleted it
  bool writesTitle = false;  // qivdump put: every line's text
  bool writesAuthor = true;
  bool writesMemo = false;
  float status = kStatusActive;  // unless another program deleted it
  bool removesMemo = false;
};

void ShowSecond(Window& w) { w.Show(2); }

void OpenMemoEditorOn(Window& w, float n) {
  w.Show(n);
  w.memo = std::make_unique<MemoEditor>(w.st);
}

void OpenMemoEditor(Window& w) { OpenMemoEditorOn(w, 2); }

void SaveAuthor(Window& w, const std::string&) {
  w.screen.boxes[1] = "Austen J.";
  w.rules->Entries.SaveEntry();
}

void QuickViewRow(Window& w) {
  w.quick = std::make_unique<QuickView>(w.st, nullptr, nullptr);
  w.quick->ColumnLines = {1};
  w.quick->ColumnLengths = {20};
  w.quick->AddEntryRow(2, w.Read(2));
}

void ReplaceAuthor(Window& w, const std::string&) {
  w.nb.frmSearchReplace = [&w] {
    w.st.Search.Text = "Austen";
    w.st.Search.ReplaceText = "Austen J.";
    w.st.Search.ReplaceLine = 1;
    w.st.Search.ReplaceAllLines = 0;
    w.st.Search.ReplaceFrom = 2;
    return true;
  };
  w.rules->Utilities.Replace();
}

// Entry 2 with a memo of its own, shown.
void MemoAndShown(Window& w) {
  ASSERT_TRUE(SaveEntry(w.st, 2, EntryEdit().WriteMemo("Old memo")).Saved());
  w.Show(2);
}

void DeletedAndShown(Window& w) {
  EntryRecord ignored;
  ASSERT_TRUE(SetEntryStatus(w.st, 2, kStatusDeleted, ignored).Saved());
  w.Show(2);
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"save of an edit", ShowSecond, SaveAuthor, true},
      {"quick view cell edit", QuickViewRow, [](Window& w, const std::string&) { w.quick->Capture(0, 0, "Austen J."); },
       true},
      {"search and replace", [](Window&) {}, ReplaceAuthor},
      {"memo editor", OpenMemoEditor, [](Window& w, const std::string&) { w.memo->Store("My memo"); }, true, false,
       false, true},
      {"remove memo", MemoAndShown, [](Window& w, const std::string&) { w.rules->Entries.RemoveMemo(); }, true, false,
       false, false, kStatusActive, true},
      {"delete", ShowSecond, [](Window& w, const std::string&) { w.rules->Entries.DeleteEntry(); }, false, false, false,
       false, kStatusDeleted},
      {"undelete", DeletedAndShown, [](Window& w, const std::string&) { w.rules->Entries.UndeleteEntry(); }, false,
       false, false},
      {"qivdump put", [](Window&) {},
       [](Window&, const std::string& dir) { EXPECT_EQ(Qivdump("put '" + dir + "' BOOKS 2 'Emma|Austen J.'"), 0); },
       false, true},
      {"qivdump memo", [](Window&) {},
       [](Window&, const std::string& dir) { EXPECT_EQ(Qivdump("memo '" + dir + "' BOOKS 2 'My memo'"), 0); }, false,
       false, false, true},
  };
  return commands;
}

class EntryWrites : public testsupport::UiTest {
protected:
  testsupport::TempDir scratch{"entrywrite"};

  // BOOKS, unsorted: Title (line 0) and Author (line 1) keyed; six active
  // entries, entry 2 Emma by Austen.
  std::string Make(const std::string& name) {
    const std::string dir = scratch.path() + "/" + name;
    std::filesystem::create_directories(dir);
    CatalogState st;
    st.Paths.CatalogDir = dir;
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "BOOKS", defs, h);
    h.LineLengths[0] = 20;
    h.LineLengths[1] = 20;
    defs[0] = LineDef{"Title         ", kLineKeyed};
    defs[1] = LineDef{"Author        ", kLineKeyed};
    h.RecordLength = int16_t(RecordLengthFor(h));
    EXPECT_EQ(CreateCatalog(st, JoinPath(dir, "BOOKS"), defs, h), 0);
    EXPECT_TRUE(AppendAsAnotherProgram(dir, "BOOKS",
                                       {{"Ulysses", "Joyce"},
                                        {"Emma", "Austen"},
                                        {"Dune", "Herbert"},
                                        {"Dubliners", "Joyce"},
                                        {"Persuasion", "Austen"},
                                        {"Beloved", "Morrison"}}));
    return dir;
  }
};

// What the other program left of entry 2, right after its change.
struct Left {
  EntryRecord entry;
  std::vector<int> walk;
};

// The cell (command c after other program's change o): the other's change
// and the command's are both on disk, or (a command that shows the entry,
// after a delete) the user was asked and kept the other's.
// Whether command c, after the other program's change o, asks first (and
// is answered No).
bool Asks(const Command& c, Other o) {
  return c.asks && (o == Other::Deleted || (c.writesMemo && (o == Other::AddedMemo || o == Other::ChangedMemo)));
}

void ExpectBothLand(const Command& c, Other o, const Left& left, OnDisk& disk, const std::string& where) {
  const EntryRecord e = disk.Entry(2);
  const bool declined = Asks(c, o);
  if (declined) {
    EXPECT_EQ(e.Lines, left.entry.Lines) << where;
    EXPECT_EQ(e.Status, left.entry.Status) << where;
    EXPECT_EQ(e.MemoNo, left.entry.MemoNo) << where;
    if (o == Other::AddedMemo || o == Other::ChangedMemo) {
      EXPECT_EQ(disk.Memo(2), "Their memo") << where;
    }
    return;
  }
  if (c.writesAuthor) {
    EXPECT_EQ(Trim(e.Lines[1]), "Austen J.") << where;
  }
  const char* title = o == Other::ChangedText && !c.writesTitle ? "Emma (2nd ed.)" : "Emma";
  EXPECT_EQ(Trim(e.Lines[0]), title) << where;
  EXPECT_EQ(e.Status, o == Other::Deleted && c.status == kStatusActive && std::string(c.name) != "undelete"
                          ? kStatusDeleted
                          : c.status)
      << where;
  if (o == Other::Sorted) {
    EXPECT_EQ(e.NextEntry, left.entry.NextEntry) << where;
    EXPECT_EQ(e.PrevEntry, left.entry.PrevEntry) << where;
    EXPECT_EQ(disk.Walk(), left.walk) << where;
  }
  if (c.removesMemo) {
    EXPECT_EQ(e.MemoNo, 0.0f) << where;
    return;
  }
  if (o == Other::AddedMemo || o == Other::ChangedMemo) {
    EXPECT_EQ(e.MemoNo, left.entry.MemoNo) << where << ": the memo's record";
  }
  if (o == Other::AddedMemo || o == Other::ChangedMemo || c.writesMemo) {
    EXPECT_EQ(disk.Memo(2), c.writesMemo ? "My memo" : "Their memo") << where;
  }
}

TEST_F(EntryWrites, EachCommandKeepsWhatAnotherProgramWroteSinceItRead) {
  int round = 0;
  for (const Command& c : Commands()) {
    for (const Other o : {Other::Sorted, Other::AddedMemo, Other::ChangedMemo, Other::ChangedText, Other::Deleted}) {
      const std::string where = std::string(c.name) + " after " + NameOf(o);
      SCOPED_TRACE(where);
      const std::string dir = Make("r" + std::to_string(round++));
      // Entry 2's memo, before the command reads it, that the other
      // program then rewrites in place (the same record).
      if (o == Other::ChangedMemo) {
        ASSERT_EQ(Qivdump("memo '" + dir + "' BOOKS 2 'Old memo'"), 0);
      }
      Window w(dir);
      c.prepare(w);
      OtherProgram(o, dir);
      Left left;
      {
        OnDisk then(dir);
        left = {then.Entry(2), then.Walk()};
      }
      const bool asked = Asks(c, o);
      if (asked) ui.PushAnswer(plat::MsgResult::No);
      ui.ClearTranscript();
      c.run(w, dir);
      // Asked exactly where the command would write over the other's change.
      EXPECT_EQ(ui.Transcript().size(), asked ? 1u : 0u);
      if (asked && !ui.Transcript().empty()) {
        const std::string said = ui.Transcript().front().text;
        EXPECT_NE(said.find("Another program"), std::string::npos) << said;
        EXPECT_NE(said.find("entry 2 (Emma)"), std::string::npos) << said;
      }
      OnDisk disk(dir);
      ExpectBothLand(c, o, left, disk, where);
      if (c.prepare && w.st.Catalog.CurrentEntryNo == 2) {
        EXPECT_EQ(w.st.Catalog.CurrentEntry.Status, disk.Entry(2).Status) << where << ": the window's entry";
      }
      ExpectKeysAgree(dir, where);
    }
  }
}

// The window saves an author another program changed since it was shown,
// or an entry it deleted: the user is asked, the entry named with what
// changed, before anything is written. No keeps theirs (and shows it);
// Yes writes the user's text over it.
TEST_F(EntryWrites, ASaveOverAnotherProgramsChangeOfTheSameLineAsksFirst) {
  const std::string dir = Make("clash");
  const std::string at = "'" + dir + "' BOOKS 2 ";
  Window w(dir);
  w.Show(2);
  ASSERT_EQ(Qivdump("put " + at + "'Emma|Austin'"), 0);
  w.screen.boxes[1] = "Austen J.";
  ui.PushAnswer(plat::MsgResult::No);
  w.rules->Entries.SaveEntry();
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].text,
            "Another program changed entry 2 (Emma) after it was shown here: Author.\n\nYes saves your changes over "
            "theirs. No keeps what is saved now; your changes are not saved.");
  EXPECT_EQ(ui.Transcript()[0].buttons, plat::MsgButtons::YesNo);
  EXPECT_EQ(Trim(OnDisk(dir).Entry(2).Lines[1]), "Austin");
  EXPECT_EQ(w.screen.boxes[1], "Austin") << "the window shows what is saved now";

  // Another program wrote the very text the user types: nothing to ask.
  ASSERT_EQ(Qivdump("put " + at + "'Emma|Austen J.'"), 0);
  w.screen.boxes[1] = "Austen J.";
  ui.ClearTranscript();
  w.rules->Entries.SaveEntry();
  EXPECT_TRUE(ui.Transcript().empty());

  // Yes: the user's text over theirs, keys with it.
  ASSERT_EQ(Qivdump("put " + at + "'Emma|Austine'"), 0);
  w.screen.boxes[1] = "Austen K.";
  ui.PushAnswer(plat::MsgResult::Yes);
  w.rules->Entries.SaveEntry();
  EXPECT_EQ(Trim(OnDisk(dir).Entry(2).Lines[1]), "Austen K.");
  ExpectKeysAgree(dir, "yes over a changed line");

  // Deleted meanwhile: Yes saves the text and undeletes it.
  ASSERT_EQ(Qivdump("delete " + at), 0);
  w.screen.boxes[0] = "Emma (2nd ed.)";
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::Yes);
  w.rules->Entries.SaveEntry();
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].text,
            "Another program deleted entry 2 (Emma) after it was shown here.\n\nYes saves your changes and undeletes "
            "it. No keeps what is saved now; your changes are not saved.");
  const EntryRecord e = OnDisk(dir).Entry(2);
  EXPECT_EQ(e.Status, kStatusActive);
  EXPECT_EQ(Trim(e.Lines[0]), "Emma (2nd ed.)");
  ExpectKeysAgree(dir, "yes over a delete");
}

// A text longer than its line is written cut to the line's width, and
// keyed as written.
TEST_F(EntryWrites, ATextLongerThanItsLineIsKeyedAsWritten) {
  const std::string dir = Make("long");
  ASSERT_EQ(Qivdump("put '" + dir + "' BOOKS 2 'A title far longer than its line|Austen'"), 0);
  EXPECT_EQ(Trim(OnDisk(dir).Entry(2).Lines[0]), "A title far longer t");
  ExpectKeysAgree(dir, "a long title");
}

// The memo editor's save with each of its writes failing once in turn: the memo
// rewritten in place gets its old text back whenever the entry is not
// saved.
TEST_F(EntryWrites, AMemoSaveThatFailsKeepsTheOldMemo) {
  namespace fault = plat::io::fault;
  const std::string dir = Make("memofails");
  ui.answerDefaults = true;  // the file-error boxes
  Window w(dir);
  fault::ScopedFaults clean;
  for (int64_t at = 1; at <= 8; ++at) {
    ASSERT_TRUE(SaveEntry(w.st, 2, EntryEdit().WriteMemo("Old memo")).Saved());
    w.Show(2);
    MemoEditor editor(w.st);
    fault::FailNthCall(at, ENOSPC, false, fault::Op::Write);
    const int16_t stored = editor.Store("New memo");
    fault::ClearFaults();
    OnDisk disk(dir);
    EXPECT_EQ(disk.Memo(2), stored == 0 ? "New memo" : "Old memo") << "write " << at;
    ExpectKeysAgree(dir, "write " + std::to_string(at));
  }
}

// qivdump put and qivdump memo on one entry at once: each reads the entry
// under its lock, so the other's change, made while it waited for the
// lock, stays.
TEST_F(EntryWrites, PutAndMemoOnOneEntryAtOnceBothLand) {
  for (const bool putWaits : {true, false}) {
    const std::string dir = Make(putWaits ? "putwaits" : "memowaits");
    const std::string at = "'" + dir + "' BOOKS 2 ";
    Window other(dir);
    const auto act = [&] {
      EntryEdit edit;
      if (putWaits) edit.WriteMemo("Their memo");
      else edit.SetLine(0, "Emma (2nd ed.)");
      return SaveEntry(other.st, 2, edit).Saved();
    };
    int rc = -1;
    ASSERT_TRUE(ActWhileCommandWaits(dir, "BOOKS", act, [&] {
      rc = Qivdump(putWaits ? "put " + at + "'Emma (2nd ed.)|Austen J.'" : "memo " + at + "'My memo'");
    }));
    EXPECT_EQ(rc, 0);
    OnDisk disk(dir);
    const EntryRecord e = disk.Entry(2);
    EXPECT_EQ(Trim(e.Lines[0]), "Emma (2nd ed.)");
    EXPECT_EQ(disk.Memo(2), putWaits ? "Their memo" : "My memo");
    ExpectKeysAgree(dir, putWaits ? "put waited" : "memo waited");
  }
}

// The memo editor open on entry 2's memo while a second window's editor
// stores another text into the same record: each OK asks while the memo
// on disk differs from the one the editor opened with, No keeping theirs
// every time; once the disk holds the opened text again, OK saves without
// a question; Yes writes over theirs.
TEST_F(EntryWrites, EveryMemoOkAfterNoAsksAgainWhileTheMemoDiffers) {
  const std::string dir = Make("memoagain");
  ASSERT_EQ(Qivdump("memo '" + dir + "' BOOKS 2 'Old memo'"), 0);
  Window mine(dir);
  Window other(dir);
  mine.Show(2);
  MemoEditor editor(mine.st);
  other.Show(2);
  ASSERT_EQ(MemoEditor(other.st).Store("Their memo"), 0);
  for (int ok = 1; ok <= 2; ++ok) {
    ui.ClearTranscript();
    ui.PushAnswer(plat::MsgResult::No);
    EXPECT_EQ(editor.Store("My memo"), 1) << "OK " << ok;
    ASSERT_EQ(ui.Transcript().size(), 1u) << "OK " << ok;
    EXPECT_NE(ui.Transcript()[0].text.find("Another program changed entry 2 (Emma) after it was shown here: its memo"),
              std::string::npos)
        << ui.Transcript()[0].text;
    EXPECT_EQ(OnDisk(dir).Memo(2), "Their memo") << "OK " << ok;
  }
  // Back to the text the editor opened with: OK saves without a question.
  other.Show(2);
  ASSERT_EQ(MemoEditor(other.st).Store("Old memo"), 0);
  ui.ClearTranscript();
  EXPECT_EQ(editor.Store("My memo"), 0);
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_EQ(OnDisk(dir).Memo(2), "My memo");
  // The other stored the very text typed here: nothing to ask.
  other.Show(2);
  ASSERT_EQ(MemoEditor(other.st).Store("Same memo"), 0);
  ui.ClearTranscript();
  EXPECT_EQ(editor.Store("Same memo"), 0);
  EXPECT_TRUE(ui.Transcript().empty());

  MemoEditor again(mine.st);
  ASSERT_EQ(Qivdump("memo '" + dir + "' BOOKS 2 'Their second memo'"), 0);
  ui.PushAnswer(plat::MsgResult::Yes);
  EXPECT_EQ(again.Store("My second memo"), 0);
  EXPECT_EQ(OnDisk(dir).Memo(2), "My second memo");
  ExpectKeysAgree(dir, "memo again");
}

// A save whose nth write fails on a full disk, for each write it makes in
// turn: the user is told once that the entry was not saved and the typed
// text kept, and nothing reached the file; a save again once there is
// room stores it, and a question answered Yes before the failure is not
// asked again.
TEST_F(EntryWrites, ASaveOnAFullDiskIsToldOnceAndASaveAgainStoresIt) {
  namespace fault = plat::io::fault;
  fault::ScopedFaults clean;
  ui.answerDefaults = true;  // the message's OK
  bool failedOnce = false;
  for (int64_t at = 1;; ++at) {
    const std::string where = "write " + std::to_string(at);
    const std::string dir = Make("full" + std::to_string(at));
    Window w(dir);
    w.Show(2);
    ASSERT_EQ(Qivdump("put '" + dir + "' BOOKS 2 'Emma|Austin'"), 0);
    w.screen.boxes[1] = "Austen J.";
    ui.ClearTranscript();
    ui.PushAnswer(plat::MsgResult::Yes);
    fault::FailNthCall(at, ENOSPC, false, fault::Op::Write);
    w.rules->Entries.SaveEntry();
    fault::ClearFaults();
    ASSERT_GE(ui.Transcript().size(), 1u) << where;
    EXPECT_EQ(ui.Transcript()[0].buttons, plat::MsgButtons::YesNo) << where;
    if (ui.Transcript().size() == 1) break;  // the save made fewer writes
    failedOnce = true;
    ASSERT_EQ(ui.Transcript().size(), 2u) << where << ": " << ui.Transcript().back().text;
    const std::string told = ui.Transcript()[1].text;
    EXPECT_EQ(told.rfind("Entry 2 was not saved: ", 0), 0u) << where << ": " << told;
    EXPECT_NE(told.find("Disk full"), std::string::npos) << where << ": " << told;
    EXPECT_NE(told.find("The text typed is kept."), std::string::npos) << where << ": " << told;
    EXPECT_EQ(Trim(OnDisk(dir).Entry(2).Lines[1]), "Austin") << where;
    EXPECT_EQ(w.screen.boxes[1], "Austen J.") << where;
    ExpectKeysAgree(dir, where);

    ui.ClearTranscript();
    w.rules->Entries.SaveEntry();
    EXPECT_TRUE(ui.Transcript().empty()) << where << ": " << ui.Transcript().front().text;
    EXPECT_EQ(Trim(OnDisk(dir).Entry(2).Lines[1]), "Austen J.") << where;
    ExpectKeysAgree(dir, where + ", saved again");
  }
  EXPECT_TRUE(failedOnce);
}

// The same for a new entry: one message, no entry counted, and a save
// again stores it once.
TEST_F(EntryWrites, ANewEntryOnAFullDiskIsToldOnce) {
  namespace fault = plat::io::fault;
  fault::ScopedFaults clean;
  ui.answerDefaults = true;  // the message's OK
  const std::string dir = Make("fullnew");
  Window w(dir);
  w.rules->Entries.EraseScreen();
  w.screen.boxes[0] = "Middlemarch";
  w.screen.boxes[1] = "Eliot";
  for (int64_t at = 1;; ++at) {
    ui.ClearTranscript();
    fault::FailNthCall(at, ENOSPC, false, fault::Op::Write);
    w.rules->Entries.SaveEntry();
    fault::ClearFaults();
    if (OnDisk(dir).w.st.Catalog.CurrentHeader.EntryCount == 7.0f) break;  // the save made fewer writes
    ASSERT_EQ(ui.Transcript().size(), 1u) << at;
    EXPECT_EQ(ui.Transcript()[0].text.rfind("Entry 7 was not saved: ", 0), 0u) << ui.Transcript()[0].text;
    ExpectKeysAgree(dir, "new entry, write " + std::to_string(at));
    ASSERT_LT(at, 20);
  }
  EXPECT_TRUE(ui.Transcript().empty());
  OnDisk disk(dir);
  EXPECT_EQ(Trim(disk.Entry(7).Lines[0]), "Middlemarch");
  ExpectKeysAgree(dir, "new entry saved");
}

// A command holding an entry number read before another program's
// Eliminate Deleted (entry 3 deleted and erased: 4-6 took new numbers, so
// entry 5 is Beloved, no longer Persuasion): its write is refused and
// told, and nothing reaches the files. After another program's ReIndex,
// which renumbers nothing, the same write lands without a question.
struct NumberedCommand {
  const char* name;
  std::function<void(Window&)> prepare;  // reads the entry it then writes
  std::function<void(Window&)> run;
  std::function<void(OnDisk&)> landed;  // what it wrote, where nothing renumbered
};

void ShowFifth(Window& w) { w.Show(5); }

const std::vector<NumberedCommand>& NumberedCommands() {
  static const std::vector<NumberedCommand> commands = {
      {"save of an edit", ShowFifth,
       [](Window& w) {
         w.screen.boxes[1] = "Austen J.";
         w.rules->Entries.SaveEntry();
       },
       [](OnDisk& d) { EXPECT_EQ(Trim(d.Entry(5).Lines[1]), "Austen J."); }},
      {"save of a title", ShowFifth,
       [](Window& w) {
         w.screen.boxes[0] = "Persuasion (2nd ed.)";
         w.rules->Entries.SaveEntry();
       },
       [](OnDisk& d) { EXPECT_EQ(Trim(d.Entry(5).Lines[0]), "Persuasion (2nd ed.)"); }},
      {"delete", ShowFifth, [](Window& w) { w.rules->Entries.DeleteEntry(); },
       [](OnDisk& d) { EXPECT_EQ(d.Entry(5).Status, kStatusDeleted); }},
      {"undelete", [](Window& w) { w.Show(3); }, [](Window& w) { w.rules->Entries.UndeleteEntry(); },
       [](OnDisk& d) { EXPECT_EQ(d.Entry(3).Status, kStatusActive); }},
      {"memo editor", [](Window& w) { OpenMemoEditorOn(w, 5); }, [](Window& w) { w.memo->Store("My memo"); },
       [](OnDisk& d) { EXPECT_EQ(d.Memo(5), "My memo"); }},
      {"remove memo",
       [](Window& w) {
         ASSERT_TRUE(SaveEntry(w.st, 5, EntryEdit().WriteMemo("Old memo")).Saved());
         w.Show(5);
       },
       [](Window& w) { w.rules->Entries.RemoveMemo(); }, [](OnDisk& d) { EXPECT_EQ(d.Entry(5).MemoNo, 0.0f); }},
      {"quick view cell edit",
       [](Window& w) {
         QuickViewRow(w);
         w.quick->Rows.clear();
         w.quick->AddEntryRow(5, w.Read(5));
       },
       [](Window& w) { w.quick->Capture(0, 0, "Austen J."); },
       [](OnDisk& d) { EXPECT_EQ(Trim(d.Entry(5).Lines[1]), "Austen J."); }},
  };
  return commands;
}

TEST_F(EntryWrites, NoWriteLandsOnAnotherEntryAfterAnotherProgramsEliminateDeleted) {
  ui.answerDefaults = true;  // the messages' OK
  int round = 0;
  for (const NumberedCommand& c : NumberedCommands()) {
    for (const bool eliminated : {true, false}) {
      const std::string where = std::string(c.name) + (eliminated ? " after Eliminate Deleted" : " after ReIndex");
      SCOPED_TRACE(where);
      const std::string dir = Make("n" + std::to_string(round++));
      ASSERT_EQ(Qivdump("delete '" + dir + "' BOOKS 3"), 0);
      Window w(dir);
      c.prepare(w);
      {
        Window other(dir);
        if (eliminated) {
          ui.PushAnswer(plat::MsgResult::Yes);  // "Proceed?"
          other.rules->Utilities.EliminateDeleted();
        } else {
          other.rules->Utilities.ReIndex();
        }
      }
      ASSERT_EQ(Trim(OnDisk(dir).Entry(5).Lines[0]), eliminated ? "Beloved" : "Persuasion");
      const std::string dat = testsupport::ReadFile(JoinPath(dir, "BOOKS.DAT"));
      const std::string mem = testsupport::ReadFile(JoinPath(dir, "BOOKS.MEM"));
      ui.ClearTranscript();
      c.run(w);
      if (!eliminated) {
        EXPECT_TRUE(ui.Transcript().empty()) << ui.Transcript().front().text;
        OnDisk disk(dir);
        c.landed(disk);
        ExpectKeysAgree(dir, where);
        continue;
      }
      EXPECT_EQ(ui.Transcript().size(), 1u);
      if (!ui.Transcript().empty()) {
        EXPECT_NE(ui.Transcript()[0].text.find("new numbers (Utilities > Eliminate Deleted)"), std::string::npos)
            << ui.Transcript()[0].text;
      }
      EXPECT_EQ(testsupport::ReadFile(JoinPath(dir, "BOOKS.DAT")), dat) << "the entries file changed";
      EXPECT_EQ(testsupport::ReadFile(JoinPath(dir, "BOOKS.MEM")), mem) << "the memo file changed";
      // The entry read again under the new numbering takes the write.
      c.prepare(w);
      ui.ClearTranscript();
      c.run(w);
      EXPECT_TRUE(ui.Transcript().empty()) << "read again: " << ui.Transcript().front().text;
      OnDisk disk(dir);
      c.landed(disk);
    }
  }
}

// A program that read the header before another program's Eliminate
// Deleted and stores its header at Exit leaves the file's numbering as
// the Eliminate Deleted made it: a window that read its entry before is
// still refused.
TEST_F(EntryWrites, AnExitAfterAnotherProgramsEliminateDeletedKeepsTheNewNumbering) {
  ui.answerDefaults = true;  // the messages' OK
  const std::string dir = Make("exit");
  ASSERT_EQ(Qivdump("delete '" + dir + "' BOOKS 3"), 0);
  Window w(dir);
  w.Show(5);
  auto leaving = std::make_unique<Window>(dir);
  {
    Window other(dir);
    ui.PushAnswer(plat::MsgResult::Yes);  // "Proceed?"
    other.rules->Utilities.EliminateDeleted();
  }
  const uint32_t renumbered = NumberingOf(OnDisk(dir).w.st.Catalog.CurrentHeader);
  EXPECT_NE(renumbered, 0u);
  CloseCatalog(leaving->st, leaving->st.Catalog.CatalogFileNo);
  leaving.reset();
  EXPECT_EQ(NumberingOf(OnDisk(dir).w.st.Catalog.CurrentHeader), renumbered);
  ui.ClearTranscript();
  w.screen.boxes[1] = "Austen J.";
  w.rules->Entries.SaveEntry();
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_NE(ui.Transcript()[0].text.find("new numbers"), std::string::npos) << ui.Transcript()[0].text;
  EXPECT_EQ(Trim(OnDisk(dir).Entry(5).Lines[1]), "Morrison");
  // A memo typed for a new entry goes into a new entry: it was read under
  // no numbering.
  w.rules->Entries.EraseScreen();
  EXPECT_EQ(MemoEditor(w.st).Store("A new entry's memo"), 0);
  EXPECT_EQ(OnDisk(dir).Memo(6), "A new entry's memo");
}

}  // namespace
