// The macro editor's rules: the keys and Save.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/EditMacroRules.h"
#include "storage/AuxFiles.h"

#include "platform/FileIoTesting.h"

#include <filesystem>
#include <sys/stat.h>

using namespace qiv;
using setuptest::Editors;
using setuptest::Exists;
using setuptest::ReadFile;

namespace {

TEST_F(Editors, MacroKeysAndSave) {
  const auto& keys = MacroKeyTexts();
  ASSERT_EQ(keys.size(), 29u);
  EXPECT_EQ(keys[0], "Alt + 1");
  EXPECT_EQ(keys[9], "Alt + 0");
  EXPECT_EQ(keys[10], "Alt + A");
  EXPECT_EQ(keys[28], "Alt + Z");
  for (const std::string& k : keys) EXPECT_EQ(k.find('E'), std::string::npos) << k;

  OpenBooks();
  EXPECT_FALSE(SaveMacro(st, 3, ""));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Macro Text Specified."});
  EXPECT_FALSE(Exists(Path("BOOKS.MCR")));
  EXPECT_TRUE(SaveMacro(st, 12, "Hi<Enter>"));
  EXPECT_EQ(st.Macro.Macros[12], "Hi{ENTER}");
  const std::string mcr = ReadFile(Path("BOOKS.MCR"));
  ASSERT_EQ(mcr.size(), 2100u);
  EXPECT_EQ(mcr.substr(12 * 70, 9), "Hi{ENTER}");
  EXPECT_EQ(MacroEditText(st.Macro, 12), "Hi<Enter>");
  EXPECT_EQ(MacroEditText(st.Macro, 0), "");
}

// A text within the editor's 64 characters whose stored form does not fit
// a macro: Save says how much fits and stores nothing, so the macro never
// plays a text cut short without its last keys.
TEST_F(Editors, AMacroWhoseStoredFormDoesNotFitIsNotSaved) {
  OpenBooks();
  ASSERT_TRUE(SaveMacro(st, 4, "Old<Enter>"));
  const std::string mcr = ReadFile(Path("BOOKS.MCR"));
  ui.ClearTranscript();
  EXPECT_FALSE(SaveMacro(st, 4, "Smith (ed.) + Jones (ed.) + Brown (ed.) + Green (ed.)<Enter>"));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{
                               "The macro takes 82 places and a macro holds 64 (each of + ^ % ~ { } ( ) takes 3, a "
                               "key such as <Enter> its name and braces). Only \"Smith (ed.) + Jones (ed.) + "
                               "Brown (ed.) + Gree\" fits. The macro was not saved."});
  EXPECT_EQ(ReadFile(Path("BOOKS.MCR")), mcr);
  EXPECT_EQ(MacroEditText(st.Macro, 4), "Old<Enter>");
  // Exactly the room is stored whole.
  const std::string full = std::string(57, 'a') + "<Enter>";
  EXPECT_TRUE(SaveMacro(st, 4, full));
  EXPECT_EQ(MacroEditText(st.Macro, 4), full);
}

// Save on a catalog that cannot keep the macro: the file and the key stay
// as they were and the user is told once (the editor keeps the text). A
// read-only catalog (mode 444, run as root) and a full disk (each write
// failed, once and from there on).
TEST_F(Editors, AMacroThatCannotBeSavedSaysWhyAndChangesNothing) {
  OpenBooks();
  ASSERT_TRUE(SaveMacro(st, 2, "Old"));
  const std::string mcr = ReadFile(Path("BOOKS.MCR"));
  namespace fault = plat::io::fault;
  for (const bool persistent : {false, true})
    for (int64_t nth = 1; nth <= 2; ++nth) {
      ui.ClearTranscript();
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(nth, ENOSPC, persistent, fault::Op::Write);
        EXPECT_FALSE(SaveMacro(st, 2, "New"));
      }
      EXPECT_EQ(ReadFile(Path("BOOKS.MCR")), mcr) << nth;
      EXPECT_EQ(st.Macro.Macros[2], "Old") << nth;
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to write " + Path("BOOKS.MCR") +
                                                        ": Disk full. The macro was not saved."})
          << nth;
    }
  files.CloseAll();
  for (const char* f : {"BOOKS.DAT", "BOOKS.SET", "BOOKS.MCR"}) ::chmod(Path(f).c_str(), 0444);
  Open("BOOKS");
  ASSERT_EQ(st.Catalog.CatalogReadOnly, -1);
  ui.ClearTranscript();
  EXPECT_FALSE(SaveMacro(st, 2, "New"));
  EXPECT_EQ(ReadFile(Path("BOOKS.MCR")), mcr);
  EXPECT_EQ(st.Macro.Macros[2], "Old");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The catalog BOOKS is read-only. The macro was not saved."});
  // The macro file alone of mode 444 in a writable catalog: not replaced
  // either, for root too.
  files.CloseAll();
  for (const char* f : {"BOOKS.DAT", "BOOKS.SET"}) ::chmod(Path(f).c_str(), 0644);
  Open("BOOKS");
  ASSERT_EQ(st.Catalog.CatalogReadOnly, 0);
  ui.ClearTranscript();
  EXPECT_FALSE(SaveMacro(st, 2, "New"));
  EXPECT_EQ(ReadFile(Path("BOOKS.MCR")), mcr);
  EXPECT_EQ(st.Macro.Macros[2], "Old");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to write " + Path("BOOKS.MCR") +
                                                    ": the file is read-only. The macro was not saved."});
}

}  // namespace
