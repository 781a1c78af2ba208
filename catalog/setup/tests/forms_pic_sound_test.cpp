// The attachment (picture and sound) editor as a user drives it: browse and save.
#include "SetupFormsTestSupport.h"
#include "frmPicSound.h"

#include "forms/Prompts.h"
#include "storage/AuxFiles.h"
#include "testsupport/Files.h"

#include <QLineEdit>

#include <cstdlib>
#include <string>

using namespace qiv;
using namespace editorforms;
using testsupport::Find;

namespace {
// A folder of the test's own right under /tmp, so that a file's name in it
// stays short whatever TMPDIR is.
struct ShortFolder {
  std::string path;
  ShortFolder() {
    char name[] = "/tmp/qp.XXXXXX";
    if (::mkdtemp(name)) path = name;
  }
  ~ShortFolder() {
    if (!path.empty()) testsupport::RemoveTree(path);
  }
  std::string operator/(const std::string& file) const { return path + "/" + file; }
};
}  // namespace

TEST_F(EditorForm, AttachmentEditorBrowsesAndSaves) {
  // A picture's name, its folders included, has at most 65 characters:
  // the chosen picture lies in a short folder of its own, wherever TMPDIR is.
  const ShortFolder pictures;
  main.attachments =
      "a.wav\x01"
      "b.png";
  frmPicSound f(st, main);
  EXPECT_EQ(Find<QLineEdit>(&f, "txtWavFile")->text(), "a.wav");
  EXPECT_EQ(Find<QLineEdit>(&f, "txtBmpFile")->text(), "b.png");
  ui.PushFiles({pictures / "c.png"});
  testsupport::Click(&f, "cmdBrowsePic");
  EXPECT_EQ(ui.Transcript().back().title, "Select Picture File");
  EXPECT_NE(ui.Transcript().back().text.find("*.png"), std::string::npos);
  EXPECT_EQ(Find<QLineEdit>(&f, "txtBmpFile")->text(), QString::fromStdString(pictures / "c.png"));
  ui.PushFiles({});
  testsupport::Click(&f, "cmdBrowseWav");
  EXPECT_EQ(ui.Transcript().back().title, "Select Sound File");
  EXPECT_EQ(Find<QLineEdit>(&f, "txtWavFile")->text(), "a.wav") << "a cancelled dialog changes nothing";
  // Too long for line 21's 16 characters: refused, the editor stays.
  testsupport::Click(&f, "btnOK");
  EXPECT_EQ(ui.Messages().back(),
            "The length of the file paths are longer than the length of field 21.\n\nPlease increase the size of field "
            "21.");
  EXPECT_EQ(main.sets, 0);
  testsupport::Type(&f, "txtWavFile", "/s/sng.wav");
  testsupport::Type(&f, "txtBmpFile", "c.png");
  testsupport::Click(&f, "btnOK");
  EXPECT_TRUE(f.WasAccepted());
  EXPECT_EQ(main.attachments,
            "/s/sng.wav\x01"
            "c.png");
  EXPECT_EQ(f.result(), QDialog::Accepted);
}
