// The main window's help commands, the About and licence boxes and their
// links.
#include "MainFixture.h"
#include "platform/QtUiTesting.h"

TEST_F(Fixture, HelpAboutAndLinks) {
  TFrmMain w;
  // Every desktop open now fails, so each link command shows an error box instead. Each box takes
  // the answer pushed just before it.
  ui.openResult = false;  // the desktop cannot open the help page
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuHelpTopicsClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages().back(), "Cannot locate helpfile.");
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuHomePageClick();
  EXPECT_EQ(ui.Messages().back(), "Unable to launch default browser");
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuMailClick();
  EXPECT_EQ(ui.Messages().back(), "Unable to launch Mail client");
  ui.PushAnswer(plat::MsgResult::No);
  w.IdleImageClick();
  EXPECT_EQ(ui.Messages().back(), "Connect to the Arvok home page now?");
  std::string about;
  // The handler, keyed by dialog name, reads the label and returns 1 in place of showing the
  // dialog.
  plat::RegisterDialogHandler("AboutBox", [&](QDialog& d) {
    about = plat::S(d.findChild<QLabel*>("ProductName")->text());
    return 1;
  });
  w.mnuAboutClick();
  EXPECT_EQ(about, "Arvok Version 2.60");
  bool readOnly = false;
  plat::RegisterDialogHandler("LicenseBox", [&](QDialog& d) {
    auto* text = d.findChild<QPlainTextEdit*>("LicenseText");
    readOnly = text && text->isReadOnly() && !text->toPlainText().isEmpty();
    return 1;
  });
  w.mnuLicenseClick();
  EXPECT_TRUE(readOnly);
  // Clearing the handlers keeps them from applying to later tests.
  plat::ClearDialogHandlers();
}
