// The attachment editor's rules: the attachment line.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/PicSoundRules.h"
#include "storage/AuxFiles.h"

#include <filesystem>

using namespace qiv;
using setuptest::Editors;
using setuptest::Exists;
using setuptest::ReadFile;

namespace {

TEST_F(Editors, TheAttachmentLine) {
  struct Case {
    const char* sound;
    const char* picture;
    int width;
    const char* line;     // nullptr: refused
    const char* message;  // of a refusal
  };
  // One slash plus 65 letters makes 66 characters, one more than the limit the refusal names.
  const std::string longName = "/" + std::string(65, 'n');
  const Case cases[] = {
      {"/snd/a.wav", "b.bmp", 16,
       "/snd/a.wav\x01"
       "b.bmp",
       nullptr},
      {"/snd/a.wav  ", "b.bmp ", 16,
       "/snd/a.wav\x01"
       "b.bmp",
       nullptr},  // trailing blanks go
      {"/snd/a.wav", "b.bmp", 15, nullptr,
       "The length of the file paths are longer than the length of field 21.\n\nPlease increase the size of field "
       "21."},
      {"", "", 1, "\x01", nullptr},
      {longName.c_str(), "", 200, nullptr, "File name is longer than 65 characters."},
  };
  OpenBooks();
  for (const Case& c : cases) {
    // Clearing the transcript lets each case check only its own messages.
    ui.ClearTranscript();
    // Index 20 is field 21. "/snd/a.wav" (10), the separator (1) and "b.bmp" (5) make 16
    // characters, which fit width 16 but not 15.
    st.Catalog.CurrentHeader.LineLengths[20] = int16_t(c.width);  // what the editor reads
    const auto line = CheckAttachmentSave(st.Catalog, c.sound, c.picture);
    if (c.line) {
      ASSERT_TRUE(line) << c.sound;
      EXPECT_EQ(*line, c.line);
      EXPECT_TRUE(ui.Messages().empty());
      const AttachmentNames back = SplitAttachmentLine(*line);
      // Splitting an accepted line gives the picture name back without the trailing blanks it was
      // typed with.
      EXPECT_EQ(back.Picture, std::string(c.picture).substr(0, std::string(c.picture).find(' ')));
    } else {
      EXPECT_FALSE(line);
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
    }
  }
}

}  // namespace
