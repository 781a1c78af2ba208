// The macro editor's rules: the keys and Save.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/EditMacroRules.h"
#include "storage/AuxFiles.h"

#include <filesystem>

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

}  // namespace
