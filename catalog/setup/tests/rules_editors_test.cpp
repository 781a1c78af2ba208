// The memo and macro editors, the attachment line and the picture
// window's scroll bars.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/EditorRules.h"
#include "storage/AuxFiles.h"

#include <filesystem>

using namespace qiv;
using setuptest::Exists;
using setuptest::ReadFile;
using setuptest::SetupTest;

namespace {

struct Editors : SetupTest {
  void OpenBooks() {
    std::vector<setuptest::LineSpec> lines(kLineCount);
    lines[0] = {"TITLE", 10};
    lines[1] = {"NOTE", 6};
    lines[20] = {"FILES", 40};
    MakeCatalog("BOOKS", lines, {{"One"}, {"Two"}, {"Three"}});
    Open("BOOKS");
  }
  // Shows entry n as the main window does.
  void Show(float n) {
    // ReadEntry returns -1 when it reads the entry. CurrentEntryNo must be set as well, because
    // the editors act on that number.
    ASSERT_EQ(ReadEntry(st, st.CurrentEntry, st.CurrentHeader, n, st.CatalogFileNo), -1);
    st.CurrentEntryNo = n;
  }
  // Reads entry n into a separate record, so tests see the memo number that reached the file
  // rather than the in-memory copy.
  float StoredMemoNo(float n) {
    EntryRecord e;
    ReadEntry(st, e, st.CurrentHeader, n, st.CatalogFileNo);
    return e.MemoNo;
  }
  std::string Mem() { return ReadFile(Path("BOOKS.MEM")); }
};

TEST_F(Editors, MemosAreNumberedInTheOrderTheyAreWritten) {
  OpenBooks();
  std::filesystem::remove(Path("BOOKS.MEM"));
  Show(3);
  st.CurrentEntry.MemoNo = 0;
  // With MemoNo 0 the memo takes record 1 of a fresh MEM file and is padded to 1420 bytes (5 +
  // 1415 blanks).
  EXPECT_EQ(StoreMemo(st, "first"), 0);
  EXPECT_EQ(st.CurrentEntry.MemoNo, 1);
  EXPECT_EQ(StoredMemoNo(3), 1);
  EXPECT_EQ(Mem(), std::string("first") + std::string(1415, ' '));
  // The next new memo takes the next record, whatever its entry.
  Show(1);
  st.CurrentEntry.MemoNo = 0;
  EXPECT_EQ(StoreMemo(st, "line one\nline two"), 0);
  EXPECT_EQ(StoredMemoNo(1), 2);
  // The second memo starts at byte 1420, whatever its entry, and stores the newline as CR LF: 8 +
  // 2 + 8 = 18 bytes.
  EXPECT_EQ(Mem().substr(1420, 18), "line one\r\nline two");
  // An edit rewrites its record in place.
  Show(3);
  EXPECT_EQ(CurrentMemoText(st), "first");
  EXPECT_EQ(StoreMemo(st, "edited"), 0);
  EXPECT_EQ(StoredMemoNo(3), 1);
  // Rewriting record 1 in place keeps the file at 2 × 1420 = 2840 bytes.
  EXPECT_EQ(Mem().size(), 2840u);
  EXPECT_EQ(Mem().substr(0, 7), "edited ");
  Show(1);
  EXPECT_EQ(CurrentMemoText(st), "line one\nline two");
}

TEST_F(Editors, AFullMemoIsStoredWithoutPadding) {
  OpenBooks();
  std::filesystem::remove(Path("BOOKS.MEM"));
  Show(2);
  st.CurrentEntry.MemoNo = 0;
  // A memo of exactly kMemoMaxBytes fills its record, so the file holds it with no blanks after
  // it.
  const std::string full(kMemoMaxBytes, 'm');
  EXPECT_EQ(StoreMemo(st, full), 0);
  EXPECT_EQ(Mem(), full);
  // Any of LF, CR LF or a lone CR becomes CR LF for the file; for the screen, CR LF becomes LF.
  EXPECT_EQ(MemoForFile("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(MemoForScreen("a\r\nb"), "a\nb");
}

TEST_F(Editors, AReadOnlyCatalogStoresNoMemo) {
  OpenBooks();
  std::filesystem::remove(Path("BOOKS.MEM"));
  const std::string dat = ReadFile(Path("BOOKS.DAT"));
  st.CatalogReadOnly = -1;
  Show(1);
  st.CurrentEntry.MemoNo = 0;
  // A read-only catalog refuses with -1. No MEM file is made, the DAT bytes stay the same and
  // MemoNo stays 0.
  EXPECT_EQ(StoreMemo(st, "text"), -1);
  EXPECT_FALSE(Exists(Path("BOOKS.MEM")));
  EXPECT_EQ(ReadFile(Path("BOOKS.DAT")), dat);
  EXPECT_EQ(st.CurrentEntry.MemoNo, 0);
}

TEST_F(Editors, MacroKeysAndSave) {
  // The 29 texts are Alt + 1 to Alt + 9, then Alt + 0 at index 9, then letters from A at index 10
  // to Z at index 28. No text contains E.
  const auto& keys = MacroKeyTexts();
  ASSERT_EQ(keys.size(), 29u);
  EXPECT_EQ(keys[0], "Alt + 1");
  EXPECT_EQ(keys[9], "Alt + 0");
  EXPECT_EQ(keys[10], "Alt + A");
  EXPECT_EQ(keys[28], "Alt + Z");
  for (const std::string& k : keys) EXPECT_EQ(k.find('E'), std::string::npos) << k;

  OpenBooks();
  // Empty macro text is refused with a message, and no MCR file is created.
  EXPECT_FALSE(SaveMacro(st, 3, ""));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Macro Text Specified."});
  EXPECT_FALSE(Exists(Path("BOOKS.MCR")));
  EXPECT_TRUE(SaveMacro(st, 12, "Hi<Enter>"));
  // "<Enter>" is stored as "{ENTER}", both in memory and in the file. MacroEditText turns it back
  // for editing.
  EXPECT_EQ(st.Macros[12], "Hi{ENTER}");
  const std::string mcr = ReadFile(Path("BOOKS.MCR"));
  // The MCR file is 2100 bytes, which is 30 slots of 70 bytes, so macro 12 starts at byte 12 × 70
  // = 840.
  ASSERT_EQ(mcr.size(), 2100u);
  EXPECT_EQ(mcr.substr(12 * 70, 9), "Hi{ENTER}");
  EXPECT_EQ(MacroEditText(st, 12), "Hi<Enter>");
  EXPECT_EQ(MacroEditText(st, 0), "");
}

TEST_F(Editors, TheAttachmentLine) {
  struct Case {
    const char* sound;
    const char* picture;
    int width;
    const char* line;     // nullptr: refused
    const char* message;  // of a refusal
  };
  const std::string longName = "/" + std::string(65, 'n');
  const Case cases[] = {
      {"/snd/a.wav", "b.bmp", 16, "/snd/a.wav\x01" "b.bmp", nullptr},
      {"/snd/a.wav  ", "b.bmp ", 16, "/snd/a.wav\x01" "b.bmp", nullptr},  // trailing blanks go
      {"/snd/a.wav", "b.bmp", 15, nullptr,
       "The length of the file paths are longer than the length of field 21.\n\nPlease increase the size of field "
       "21."},
      {"", "", 1, "\x01", nullptr},
      {longName.c_str(), "", 200, nullptr, "File name is longer than 65 characters."},
  };
  OpenBooks();
  for (const Case& c : cases) {
    ui.ClearTranscript();
    // The check takes the field width from the header's LineLengths[20]; a path pair of 16
    // characters fits 16 but not 15.
    st.CurrentHeader.LineLengths[20] = int16_t(c.width);  // what the editor reads
    const auto line = CheckAttachmentSave(st, c.sound, c.picture);
    if (c.line) {
      ASSERT_TRUE(line) << c.sound;
      EXPECT_EQ(*line, c.line);
      EXPECT_TRUE(ui.Messages().empty());
      const AttachmentNames back = SplitAttachmentLine(*line);
      EXPECT_EQ(back.Picture, std::string(c.picture).substr(0, std::string(c.picture).find(' ')));
    } else {
      EXPECT_FALSE(line);
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
    }
  }
}

TEST_F(Editors, ScrollBarsTable) {
  struct Case {
    int iw, ih;
    bool h, v, corner;
    int hMax, vMax;
  };
  // Client 624 by 441, bars 16 thick.
  const Case cases[] = {
      {300, 200, false, false, false, 0, 0},
      {624, 441, false, false, false, 0, 0},
      {2000, 100, true, false, false, 2000 - 624, 0},
      {2000, 430, true, true, true, 2000 - 608, 430 - 425},  // vertical only because of the horizontal bar
      {615, 900, true, true, true, 615 - 608, 900 - 425},     // horizontal only because of the vertical bar
      {600, 900, false, true, false, 0, 900 - 441},
  };
  for (const Case& c : cases) {
    // Arguments are image width and height, client width and height, and bar thicknesses. For
    // 2000×430, the horizontal bar leaves 441 − 16 = 425 rows, so a vertical bar is needed; HMax
    // is then 2000 − 608 = 1392.
    const ScrollPlaces p = PictureScrollBars(c.iw, c.ih, 624, 441, 16, 16);
    EXPECT_EQ(p.HShown, c.h) << c.iw << "x" << c.ih;
    EXPECT_EQ(p.VShown, c.v) << c.iw << "x" << c.ih;
    EXPECT_EQ(p.CornerShown, c.corner) << c.iw << "x" << c.ih;
    if (c.h) {
      EXPECT_EQ(p.HMax, c.hMax) << c.iw << "x" << c.ih;
      EXPECT_EQ(p.HTop, 441 - 16);
      EXPECT_EQ(p.HWidth, c.v ? 608 : 624);
    }
    if (c.v) {
      EXPECT_EQ(p.VMax, c.vMax) << c.iw << "x" << c.ih;
      EXPECT_EQ(p.VLeft, 624 - 16);
      // Each bar shortens by the other's 16 pixels when both are shown.
      EXPECT_EQ(p.VHeight, c.h ? 425 : 441);
    }
  }
}

}  // namespace
