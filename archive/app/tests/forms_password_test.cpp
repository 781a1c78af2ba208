// TDlgPassword: the password asked for a new archive.
#include "AddFixture.h"

TEST_F(AddTest, PasswordsMustMatchAndCancelAddsNothing) {
  TFrmMain w;
  const std::string zip = env.Root() + "/out/secret.zip";
  w.LoadArchive(zip);
  // The session asks for a password through TDlgPassword; the handler below stands in for the user
  // and returns the result that PerformAdd sees.
  TFrmMainTesting::Session(w).add.AddSpanIndex = 2;
  TFrmMainTesting::Session(w).add.AddUsePassword = true;
  OnDialog("TDlgPassword", [&](QDialog& d) {
    auto& p = dynamic_cast<TDlgPassword&>(d);
    EXPECT_EQ(Widget<QLineEdit>(p, "EdtPassword")->maxLength(), 80);
    EXPECT_EQ(Widget<QLineEdit>(p, "EdtPassword")->echoMode(), QLineEdit::Password);
    Widget<QLineEdit>(p, "EdtPassword")->setText("Secret");
    Widget<QLineEdit>(p, "EdtConfirm")->setText("secret");
    p.OKBtnClick();  // case counts: refused, both emptied, the dialog stays
    EXPECT_EQ(Widget<QLineEdit>(p, "EdtPassword")->text(), "");
    EXPECT_EQ(Widget<QLineEdit>(p, "EdtConfirm")->text(), "");
    // A result of 0 means the dialog was neither accepted nor closed, so the user can try again.
    EXPECT_EQ(p.result(), 0);
    Widget<QLineEdit>(p, "EdtPassword")->setText("Secret");
    Widget<QLineEdit>(p, "EdtConfirm")->setText("Secret");
    p.OKBtnClick();
    return p.result();
  });
  // This one queued OK answers the mismatch message raised by the first OKBtnClick.
  ui.PushAnswer(plat::MsgResult::OK);
  w.PerformAdd({src + "/a.txt"}, false);
  EXPECT_EQ(ui.Messages(), V{"Your password and confirmation do not match, please re-enter."});
  ASSERT_EQ(Names(w), V{"a.txt"});
  // Bit 0 of the entry's general purpose flag is the ZIP encryption bit. The archiver's Password
  // is empty again once the add is over.
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).DirEntries[0].Flag & 1, 1);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Password, "");

  // Cancel: nothing added, nothing said.
  plat::ClearDialogHandlers();
  // Returning 0 rejects the dialog, which is what Cancel does.
  OnDialog("TDlgPassword", [](QDialog&) { return 0; });
  ui.ClearTranscript();
  TFrmMain c;
  const std::string other = env.Root() + "/out/cancelled.zip";
  c.LoadArchive(other);
  TFrmMainTesting::Session(c).add.AddSpanIndex = 2;
  TFrmMainTesting::Session(c).add.AddUsePassword = true;
  c.PerformAdd({src + "/a.txt"}, false);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(ui.Messages().empty());
}
