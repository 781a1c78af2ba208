// The dBase III export's name prompt as a user answers it.
#include "Db3ExportDialog.h"
#include "frmEnterName.h"

#include "forms/Prompts.h"
#include "testsupport/Files.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <QLabel>
#include <QLineEdit>

using namespace qiv;

namespace {

struct Db3Export : testsupport::QtUiTest {
  plat::FileTable files;
  CatalogState st{files};
  testsupport::TempDir scratch{"db3export"};
  void SetUp() override {
    testsupport::QtUiTest::SetUp();
    st.Paths.ProgramDir = scratch.path();
    st.Catalog.CatalogName = "BOOKS";
  }
  // The prompt answered with text (typed over the suggested name), or
  // cancelled.
  void Answer(std::optional<std::string> text) {
    // Queues a handler for the next frmEnterName. It checks the title, the label and the suggested
    // name, then either cancels (returning 0) or types the given text over the suggestion and
    // presses OK (returning 1).
    OnDialog("frmEnterName", [text](QDialog& d) {
      auto& p = static_cast<frmEnterName&>(d);
      EXPECT_EQ(p.windowTitle(), "DBASE III Export");
      EXPECT_EQ(p.findChild<QLabel*>("lblUserAction")->text(), "Enter DBASEIII File Name, Extension will be .DBF");
      EXPECT_EQ(p.findChild<QLineEdit*>("txtName")->text(), "BOOKS");
      if (!text) {
        p.cmdCancel_Click();
        return 0;
      }
      p.findChild<QLineEdit*>("txtName")->setText(QString::fromStdString(*text));
      p.cmdOK_Click();
      return 1;
    });
  }
};

// Typed "list2" comes back upper-cased as "LIST2"; Cancel empties the name even though it held a
// value.
TEST_F(Db3Export, NameCancelAndOverwrite) {
  std::string name = "x";
  Answer("list2");
  Db3ExportDialog(st, name);
  EXPECT_EQ(name, "LIST2");

  Answer(std::nullopt);
  Db3ExportDialog(st, name);
  EXPECT_EQ(name, "");

  // The existing file goes in ProgramDir, so the overwrite question looks there. No empties the
  // name and Yes keeps it, and in both cases the file still holds "old" because the dialog only
  // chooses the name.
  testsupport::WriteFile(scratch.path() + "/LIST2.DBF", "old");
  const struct {
    plat::MsgResult answer;
    std::string name;
  } cases[] = {{plat::MsgResult::No, ""}, {plat::MsgResult::Yes, "LIST2"}};
  for (const auto& c : cases) {
    Answer("list2");
    ui.PushAnswer(c.answer);
    Db3ExportDialog(st, name);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ui.Messages().back(), "DBASE III File: " + scratch.path() + "/LIST2.DBF already exists, OVERWRITE?");
  }
  EXPECT_EQ(testsupport::ReadFile(scratch.path() + "/LIST2.DBF"), "old");
}

}  // namespace
