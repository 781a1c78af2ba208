// The main window's settings commands: the association question.
#include "SettingsFixture.h"

TEST_F(Settings, TheAssociationQuestionComesOnce) {
  {
    FakeAssociation* fake = nullptr;
    auto w = Window(&fake);
    // Asked once the window is shown, whether or not it gets the focus.
    w->FormActivate();
    EXPECT_TRUE(ui.Messages().empty());
    ui.PushAnswer(plat::MsgResult::Yes);
    w->CommandLineStep();
    QCoreApplication::processEvents();
    w->FormActivate();
    w->OfferZipAssociation();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0],
              "Arvok is not currently associated with ZIP files.\nDo you want to associate Arvok with ZIP files now?");
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"Associate", "Register"}));
  }
  // The real procedures in the scratch store; No leaves it as it was.
  ui.ClearTranscript();
  {
    TFrmMain w;
    ui.PushAnswer(plat::MsgResult::No);
    w.OfferZipAssociation();
    EXPECT_FALSE(IsAssociated());
  }
  {
    TFrmMain w;
    ui.PushAnswer(plat::MsgResult::Yes);
    w.OfferZipAssociation();
    EXPECT_TRUE(IsAssociated());
    EXPECT_TRUE(IsContextMenuRegistered());
    EXPECT_EQ(Key::Open(Hive::ClassesRoot, "Arvok\\Shell\\Open\\Command").ReadString(""),
              "\"" + QCoreApplication::applicationFilePath().toStdString() + "\" \"%1\"");
  }
  TFrmMain again;
  again.OfferZipAssociation();  // associated: no question
  EXPECT_EQ(ui.Messages().size(), 2u);
}
